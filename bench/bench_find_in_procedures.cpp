// "Find in Procedures" over 2,000 procedure texts of 200 lines each on the TDS test server: the
// fetch of the texts through the management objects and the scan of them, timed apart, then the
// whole search as the workbench runs it.
#include "bench/BenchSupport.h"
#include "core/search/DMOSearchers.h"
#include "core/sql/StreamScanner.h"
#include "platform/dmo/SQLDMO.h"
#include "tests/support/DmoTdsScenario.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>

using namespace dmotds;

namespace {

// With LinesPerProcedure, sets the count checked after the whole search: 2,000 × 19 hit lines.
constexpr int Procedures = 2000;
constexpr int LinesPerProcedure = 200;

// One line in ten reads from orders, so every text has 20 hits of "orders".
QString ProcedureText()
{
    // The header line plus l = 1 to 199 makes 200 lines; l = 10, 20, …, 190 are the 19 select
    // lines naming orders.
    QString text = QStringLiteral("create procedure p as\r\n");
    for (int l = 1; l < LinesPerProcedure; ++l) {
        if (l % 10 == 0)
            text += QStringLiteral("  select c%1, name, total from orders where id = @id -- step %1\r\n").arg(l);
        else
            text += QStringLiteral("  set @total = @total + %1 * @rate -- running sum of line %1\r\n").arg(l);
    }
    return text;
}

QJsonObject Scenario(const QString& text)
{
    TRules r;
    r.Server(QStringLiteral("15.0.2000.5"), 15 << 16, {QStringLiteral("master"), QStringLiteral("Bench")});
    TRows procedures;
    for (int i = 0; i < Procedures; ++i)
        procedures.push_back(QJsonArray{QStringLiteral("proc_%1").arg(i, 4, 10, QLatin1Char('0')), "dbo", 0});
    r.Objects(QStringLiteral("'P'"), procedures);
    TRows rows;
    // The text goes out in rows of at most 4000 characters: a text of 12,345 characters gives
    // 4000, 4000, 4000 and 345.
    for (qsizetype i = 0; i < text.size(); i += 4000)
        rows.push_back(QJsonArray{text.mid(i, 4000)});
    // The text rows are tied to statements matching this pattern, so each procedure is served the
    // same text.
    r.Regex(QStringLiteral(".*m\\.number < 2.*"), ResultSet(TextColumns, rows));
    r.EmptyDetails();
    return QJsonObject{{"databases", QJsonArray{"master", "Bench"}}, {"statements", r.Rules()}};
}

std::unique_ptr<dmo::TSQLServer> Connect(const TdsServer& tds)
{
    auto server = std::make_unique<dmo::TSQLServer>(dmo::CreateOdbcCatalog());
    // The "host,port" form carries the test server's port in the server name.
    server->Connect(QStringLiteral("127.0.0.1,%1").arg(tds.Port()), QStringLiteral("sa"), QStringLiteral("x"));
    return server;
}

void ScanFigures(const char* label, const QStringList& texts, const QString& pattern)
{
    // The +2 counts the CR LF appended to each text in the scan loop, so MB/s covers exactly the
    // characters scanned.
    qint64 characters = 0;
    for (const QString& t : texts)
        characters += t.size() + 2;
    QStringList hits;
    QElapsedTimer timer;
    timer.start();
    for (const QString& t : texts) {
        // The appended CR LF ends the last line like the others; hits from all texts collect in
        // one list.
        TStreamScanner scanner(t + QStringLiteral("\r\n"), 1024, &hits, pattern);
        scanner.Scan();
    }
    const double seconds = timer.nsecsElapsed() / 1e9;
    std::printf("scan %-22s %8.3f s  %8.1f MB/s  %10.0f hits/s  (%lld hits, %.1f MB)\n", label, seconds,
                characters / 1e6 / seconds, hits.size() / seconds, static_cast<long long>(hits.size()),
                characters / 1e6);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // A source folder given in the environment wins over the one built in.
    if (qEnvironmentVariableIsEmpty("TAVLO_SOURCE_DIR"))
        qputenv("TAVLO_SOURCE_DIR", TAVLO_BENCH_SOURCE_DIR);
    const QString text = ProcedureText();
    TdsServer tds;
    // An empty reason means the server started.
    const QString reason = tds.Start(Scenario(text));
    if (!reason.isEmpty())
        BenchFail("the TDS test server cannot run: " + reason.toStdString());
    std::printf("%d procedures of %d lines (%lld characters each; no goals set)\n", Procedures, LinesPerProcedure,
                static_cast<long long>(text.size()));

    // The fetch alone: the list and every text, as the search reads them.
    QStringList texts;
    {
        // This connection lives only in this block, so the whole search below starts on a fresh
        // one.
        auto server = Connect(tds);
        QElapsedTimer timer;
        timer.start();
        auto& procedures = server->Databases().Item(QStringLiteral("Bench")).StoredProcedures();
        // Items are numbered from 1, so i runs from 1 to Count inclusive.
        for (int i = 1, n = procedures.Count(); i <= n; ++i)
            texts << procedures.Item(i).Text();
        const double seconds = timer.nsecsElapsed() / 1e9;
        if (texts.size() != Procedures)
            BenchFail("the procedure texts were not all fetched");
        std::printf("fetch                       %8.3f s  %8.1f procedures/s\n", seconds, texts.size() / seconds);
    }

    // The scan alone, over the fetched texts in memory.
    ScanFigures("literal \"orders\"", texts, QStringLiteral("orders"));
    // Anchored at the line start, this matches only the select lines.
    ScanFigures("\"^ *select.*orders\"", texts, QStringLiteral("^ *select.*orders"));
    // With no hits, this figure shows the scanning cost alone.
    ScanFigures("no match \"zzz\"", texts, QStringLiteral("zzz"));

    // The whole search as the workbench runs it, on a fresh connection.
    auto server = Connect(tds);
    TMSSQLDMOProcSearcher searcher(QStringLiteral("orders"), QStringLiteral("Bench"));
    searcher.SQLServer = server.get();
    searcher.PartialMatch = true;
    searcher.ExcludeSystemObjects = true;
    searcher.SearchProcedureText = true;
    QElapsedTimer timer;
    timer.start();
    searcher.Run();
    const double seconds = timer.nsecsElapsed() / 1e9;
    // Expects one result per select line: 2,000 × (199 / 10) = 2,000 × 19 = 38,000.
    if (searcher.Results.size() != static_cast<std::size_t>(Procedures) * ((LinesPerProcedure - 1) / 10))
        BenchFail("the search found " + std::to_string(searcher.Results.size()) + " hit lines, not one per tenth line");
    std::printf("whole search                %8.3f s  %10.0f hits/s  (%zu hit lines)\n", seconds,
                searcher.Results.size() / seconds, searcher.Results.size());
    return 0;
}
