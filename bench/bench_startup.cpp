// Start-up of tavlo: the time from starting the process to the main window's first paint
// (offscreen) and the process's peak memory at that moment (VmHWM), over several runs. The anchor,
// started the same way in the same run and in turn with tavlo: a bare Qt main window holding one
// QScintilla editor (this program with --bare-window).
//   bench_startup [path/to/tavlo] [runs]
// Both programs report their first paint themselves when TAVLO_REPORT_FIRST_PAINT is set.
#include "bench/BenchSupport.h"
#include "platform/ui/FirstPaintProbe.h"

#include <Qsci/qsciscintilla.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// The anchor: what any Qt program with one editor pays to show itself, at tavlo's window size.
int BareWindow(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.setCentralWidget(new QsciScintilla(&window));
    window.resize(649, 527);
    TFirstPaintProbe probe;
    window.installEventFilter(&probe);
    window.show();
    return app.exec();
}

struct Figures {
    std::vector<double> Ms;
    std::vector<long> Kb;

    double MedianMs() const { return Sorted(Ms)[Ms.size() / 2]; }
    double MedianMb() const { return Sorted(Kb)[Kb.size() / 2] / 1024.0; }
    template <class T> static std::vector<T> Sorted(std::vector<T> v)
    {
        std::sort(v.begin(), v.end());
        return v;
    }
};

// One start of program; fails the benchmark when it does not report its first paint.
void StartOnce(const QString& program, const QStringList& args, const QProcessEnvironment& env, Figures& f)
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::SeparateChannels);
    QElapsedTimer t;
    t.start();
    p.start(program, args);
    QByteArray out;
    double paintedAt = -1;
    while (p.waitForReadyRead(30000)) {
        out += p.readAllStandardOutput();
        if (out.contains("first-paint")) {
            paintedAt = double(t.nsecsElapsed()) / 1e6;
            break;
        }
    }
    const bool finished = p.waitForFinished(30000);
    out += p.readAllStandardOutput();
    const qsizetype at = out.indexOf("first-paint ");
    if (paintedAt < 0 || at < 0 || !finished || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        std::fprintf(stderr, "error: %s %s did not report its first paint and end cleanly\n%s\n", qPrintable(program),
                     qPrintable(args.join(QLatin1Char(' '))), p.readAllStandardError().constData());
        std::exit(1);
    }
    f.Ms.push_back(paintedAt);
    f.Kb.push_back(out.mid(at + 12).split('\n').value(0).trimmed().toLong());
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc > 1 && std::strcmp(argv[1], "--bare-window") == 0)
        return BareWindow(argc, argv);
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    const QString program =
        args.value(1, QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("tavlo")));
    const int runs = std::max(1, args.value(2, QStringLiteral("7")).toInt());

    // A fresh settings folder, so no user's settings slow down or change the start.
    QTemporaryDir config;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("TAVLO_REPORT_FIRST_PAINT"), QStringLiteral("1"));
    env.insert(QStringLiteral("TAVLO_CONFIG_DIR"), config.path());

    Figures tavlo, bare;
    // In turn, so that the machine's load falls on both alike.
    for (int i = 0; i < runs; ++i) {
        StartOnce(program, {}, env, tavlo);
        StartOnce(QCoreApplication::applicationFilePath(), {QStringLiteral("--bare-window")}, env, bare);
    }
    const double timeRatio = tavlo.MedianMs() / bare.MedianMs();
    const double memoryRatio = tavlo.MedianMb() / bare.MedianMb();
    std::printf("start-up to first paint, median of %d runs each, offscreen:\n", runs);
    std::printf("  tavlo                          %7.1f ms   peak memory %6.1f MB\n", tavlo.MedianMs(),
                tavlo.MedianMb());
    std::printf("  anchor: bare window + editor   %7.1f ms   peak memory %6.1f MB\n", bare.MedianMs(),
                bare.MedianMb());
    std::printf("  ratio tavlo / anchor           %7.2f x (goal <= 2: %s)   %6.2f x (goal <= 1.3: %s)\n", timeRatio,
                GoalVerdict(timeRatio <= 2), memoryRatio, GoalVerdict(memoryRatio <= 1.3));
    std::printf("  tavlo min %.1f ms, max %.1f ms; anchor min %.1f ms, max %.1f ms\n",
                Figures::Sorted(tavlo.Ms).front(), Figures::Sorted(tavlo.Ms).back(), Figures::Sorted(bare.Ms).front(),
                Figures::Sorted(bare.Ms).back());
    return 0;
}
