// The memo viewer ("Memo Contents") of the workbench window (offscreen) on live MariaDB values
// of 1, 5 and 16 MB on one line and of 16 MB in many lines: the time from View Memo to the
// painted viewer, then to its painted end (Ctrl+End), then for one typed character in the
// middle; the edit is posted and the stored value checked byte for byte (md5 on the server).
// Prints each figure, the worst beside the anchor and the goal.
#include "bench/BenchSupport.h"
#include "bench/TextViewBench.h"
#include "core/session/DataModule.h"
#include "core/session/ServerKind.h"
#include "core/session/SessionState.h"
#include "platform/ProcessLocale.h"
#include "platform/data/ZMySql.h"
#include "platform/ui/Application.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DBMemo.h"
#include "workbench/MainWindow.h"
#include "workbench/MemoViewer.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

struct Shape {
    const char* Label;
    QString Value; // an SQL expression of the value
    int Extra;     // stored characters a break of the viewer stands for, less one
};

struct Figure {
    double ShownMs = 0;
    double EndMs = 0;
    double TypedMs = 0;
    double PostedMs = 0;
    double Mb = 0;
};

void Settle()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

void SelectCell(TOveltForm* form, int row, int column)
{
    TDBGrid* grid = form->DBResultsGrid;
    grid->setCurrentIndex(grid->model()->index(row, grid->horizontalHeader()->logicalIndex(column)));
    form->DBResultsGridCellClick(grid, column);
}

Figure Measure(TOveltForm* form, TZMySqlDatabase& admin, const Shape& shape)
{
    // Closed, so that nothing of the value is in it before View Memo.
    if (DBMemoFrm)
        DBMemoFrm->hide();
    BenchExec(admin, QStringLiteral("delete from memo"));
    BenchExec(admin, QStringLiteral("insert into memo values (1, %1), (2, 'other')").arg(shape.Value));
    form->RunQuery(QStringLiteral("select live id, body from memo order by id"));
    while (form->QueryRunning())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    Settle();
    if (!DBMemoFrm || form->DBResultsGrid->DataSet() == nullptr || !form->DBResultsGrid->DataSet()->Active())
        BenchFail(std::string(shape.Label) + ": the result did not show");
    SelectCell(form, 0, 1);
    Settle();
    TDBMemo* memo = DBMemoFrm->DBMemo1;
    Figure f;
    QElapsedTimer t;
    t.start();
    form->ViewMemo1Click();
    memo->viewport()->repaint();
    QCoreApplication::processEvents();
    f.ShownMs = Ms(t);
    if (!DBMemoFrm->isVisible() || memo->isReadOnly())
        BenchFail(std::string(shape.Label) + ": the viewer did not show the value for editing");
    const QString old = memo->Field()->AsString();
    f.Mb = double(old.toUtf8().size()) / (1024 * 1024);

    t.restart();
    memo->moveCursor(QTextCursor::End);
    memo->ensureCursorVisible();
    memo->viewport()->repaint();
    QCoreApplication::processEvents();
    f.EndMs = Ms(t);

    // One character in the middle; where it goes in the stored text follows from the breaks
    // of the viewer before it.
    const int at = (memo->document()->characterCount() - 1) / 2;
    const QString raw = memo->document()->toRawText().left(at);
    const qsizetype breaks = raw.count(QChar::ParagraphSeparator) + raw.count(QChar::LineSeparator);
    QTextCursor cursor(memo->document());
    cursor.setPosition(at);
    memo->setTextCursor(cursor);
    memo->setFocus();
    t.restart();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Z, Qt::NoModifier, QStringLiteral("Z"));
    QCoreApplication::sendEvent(memo, &press);
    memo->viewport()->repaint();
    QCoreApplication::processEvents();
    f.TypedMs = Ms(t);

    t.restart();
    SelectCell(form, 1, 1);
    Settle();
    f.PostedMs = Ms(t);
    QString expected = old;
    expected.insert(at + breaks * shape.Extra, QLatin1Char('Z'));
    const QString md5 =
        QString::fromLatin1(QCryptographicHash::hash(expected.toUtf8(), QCryptographicHash::Md5).toHex());
    if (BenchScalar(admin, QStringLiteral("select md5(body) = '%1' from memo where id = 1").arg(md5)) != 1)
        BenchFail(std::string(shape.Label) + ": the edit did not store the old bytes and the typed character");
    return f;
}

// The anchor: the text put into a plain-text editor as it is, as the viewer showed it before. A
// line of 64 KB is enough to show the square growth; a 1 MB line takes minutes.
double AnchorMs(qsizetype length)
{
    const QString line(length, QLatin1Char('x'));
    return PaintedAfterPutMs<QPlainTextEdit>(QSize(400, 300), [&](QPlainTextEdit& e) { e.setPlainText(line); });
}

} // namespace

int main(int argc, char** argv)
{
    UseProcessLocale();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir config;
    if (!config.isValid())
        BenchFail("no temporary folder");
    qputenv("TAVLO_CONFIG_DIR", config.path().toUtf8());
    InitOveltCommon();
    InstallDir = config.path();
    const QString unit = QStringLiteral("convert(x'%1' using utf8mb4)")
                             .arg(QString::fromLatin1(QStringLiteral("abcdefg\u20ac").toUtf8().toHex())); // 10 bytes
    const std::vector<Shape> shapes = {
        {"1 MB, one line", QStringLiteral("repeat(%1, 104857)").arg(unit), -1},
        {"5 MB, one line", QStringLiteral("repeat(%1, 524288)").arg(unit), -1},
        {"16 MB, one line", QStringLiteral("repeat(%1, 1677721)").arg(unit), -1},
        {"16 MB, lines of 80 (CR LF)", QStringLiteral("repeat(concat(repeat('y', 78), x'0d0a'), 209715)"), 1},
        {"16 MB, LF line ends only", QStringLiteral("repeat(x'0a', 16777216)"), 0},
    };
    std::vector<Figure> figures;
    double anchor = 0;
    qint64 packet = 0;
    {
        TApplication app(argc, argv);
        TZMySqlDatabase admin;
        ConnectBenchServer(admin);
        try {
            // The statement that writes 16 MB back is larger than the server's default packet.
            packet = BenchScalar(admin, QStringLiteral("select @@global.max_allowed_packet"));
            BenchExec(admin, QStringLiteral("set global max_allowed_packet = 67108864"));
            BenchExec(admin, QStringLiteral("create database if not exists tavlo_bench"));
            BenchExec(admin, QStringLiteral("drop table if exists tavlo_bench.memo"));
            BenchExec(admin, QStringLiteral("create table tavlo_bench.memo (id int primary key, body longtext "
                                            "character set utf8mb4)"));
            admin.Disconnect();
            ConfigureBenchDatabase(admin, QStringLiteral("tavlo_bench"));
            admin.Connect();
        } catch (const std::exception& e) {
            BenchFail(std::string("could not prepare tavlo_bench.memo: ") + e.what());
        }
        OveltDM1 = new TOveltDM1();
        auto* form = new TOveltForm({QStringLiteral("bench_memo_viewer")});
        form->resize(1000, 700);
        form->show();
        form->FormActivate();
        try {
            ConfigureBenchDatabase(*OveltDM1->MySQLDatabase1, QStringLiteral("tavlo_bench"));
            OveltDM1->MySQLDatabase1->Connect();
            form->UseConnection(skMySQL);
            Settle();
            for (const Shape& shape : shapes)
                figures.push_back(Measure(form, admin, shape));
            anchor = AnchorMs(64 * 1024);
            BenchExec(admin, QStringLiteral("drop table memo"));
            BenchExec(admin, QStringLiteral("set global max_allowed_packet = %1").arg(packet));
        } catch (const std::exception& e) {
            BenchFail(e.what());
        }
        delete form;
        delete OveltDM1;
        OveltDM1 = nullptr;
    }
    DoneOveltCommon();

    std::printf("Memo viewer on live MariaDB values (ms)\n");
    std::printf("  %-28s %8s %10s %10s %10s %10s\n", "value", "MB", "shown", "to its end", "one typed", "posted");
    double worst = 0;
    for (std::size_t i = 0; i < shapes.size(); ++i) {
        const Figure& f = figures[i];
        std::printf("  %-28s %8.1f %10.1f %10.1f %10.1f %10.1f\n", shapes[i].Label, f.Mb, f.ShownMs, f.EndMs, f.TypedMs,
                    f.PostedMs);
        worst = std::max({worst, f.ShownMs, f.EndMs, f.TypedMs});
    }
    std::printf("  worst of shown, end and typed: %.3f s (anchor: a 64 KB line put into a plain-text editor as it "
                "is, %.3f s, growing with the square of its length: about %.0f s for a 1 MB one; goal < 1 s: %s)\n",
                worst / 1000, anchor / 1000, anchor / 1000 * 256, GoalVerdict(worst < 1000));
    std::printf("  every edit stored the old bytes and the typed character (md5 on the server)\n");
    return 0;
}
