// Start-up of tavlo: the time from starting the process to the main window's first paint
// (offscreen) and the process's peak memory at that moment (VmHWM), over several runs.
//   bench_startup [path/to/tavlo] [runs]
// The program reports its first paint itself when TAVLO_REPORT_FIRST_PAINT is set.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    const QString program =
        args.value(1, QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("tavlo")));
    const int runs = std::max(1, args.value(2, QStringLiteral("5")).toInt());

    // A fresh settings folder, so no user's settings slow down or change the start.
    QTemporaryDir config;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("TAVLO_REPORT_FIRST_PAINT"), QStringLiteral("1"));
    env.insert(QStringLiteral("TAVLO_CONFIG_DIR"), config.path());

    std::vector<double> ms;
    std::vector<long> kb;
    for (int i = 0; i < runs; ++i) {
        QProcess p;
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::SeparateChannels);
        QElapsedTimer t;
        t.start();
        p.start(program, {});
        QByteArray out;
        double paintedAt = -1;
        while (p.waitForReadyRead(30000)) {
            out += p.readAllStandardOutput();
            if (out.contains("first-paint")) {
                paintedAt = double(t.nsecsElapsed()) / 1e6;
                break;
            }
        }
        p.waitForFinished(30000);
        out += p.readAllStandardOutput();
        const qsizetype at = out.indexOf("first-paint ");
        if (paintedAt < 0 || at < 0) {
            std::fprintf(stderr, "%s did not report its first paint\n", qPrintable(program));
            return 1;
        }
        ms.push_back(paintedAt);
        kb.push_back(out.mid(at + 12).split('\n').value(0).trimmed().toLong());
    }
    std::sort(ms.begin(), ms.end());
    std::sort(kb.begin(), kb.end());
    std::printf(
        "tavlo start-up to first paint over %d runs: min %.1f ms, median %.1f ms, max %.1f ms (goal < 400 ms)\n", runs,
        ms.front(), ms[ms.size() / 2], ms.back());
    std::printf("peak memory (VmHWM): median %.1f MB, max %.1f MB (goal < 80 MB)\n", kb[kb.size() / 2] / 1024.0,
                kb.back() / 1024.0);
    return 0;
}
