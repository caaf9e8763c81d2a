// Splits generated scripts of 10 and 50 MB with the splitter as the main window sets it up for each
// family of servers, and prints the throughput of each size: a mix of statements, quoted strings,
// comments and GO lines, and beside it a text shaped like real install scripts (long comment
// blocks, many short literals, bracketed and quoted names, GO every few lines). Equal figures for
// both sizes mean the time grows linearly.
#include "bench/BenchSupport.h"
#include "core/session/ServerKind.h"
#include "core/sql/StatementSplitter.h"

#include <QElapsedTimer>

#include <cstdio>
#include <random>
#include <string>
#include <utility>

namespace {

QString GenerateScript(qsizetype bytes)
{
    static const char* const pieces[] = {
        "select a.id, a.name, b.total from customers a join orders b on a.id = b.customer_id where a.name like "
        "'O''Brien%';\r\n",
        "insert into log (msg, at) values ('it''s done; really', '2026-12-16 08:00:00');\r\n",
        "update t set note = \"semi;colon\" where id = 42;\r\n",
        "-- a line comment; with a delimiter inside\r\n",
        "/* a block comment\r\n   GO\r\n   spanning lines; */\r\n",
        "create procedure p_report @from datetime, @to datetime as\r\nbegin\r\n  select count(*) from orders where at "
        "between @from and @to\r\nend\r\nGO\r\n",
        "select N'Grüße aus Köln', x.y := (1.5) from dual // trailing\r\n",
        "delete from t where name in ('a', 'b', 'c', 'd', 'e', 'f', 'g')\r\ngo\r\n",
    };
    std::mt19937 rng(42);
    std::uniform_int_distribution<size_t> pick(0, std::size(pieces) - 1);
    QString text;
    text.reserve(bytes + 512);
    while (text.size() < bytes)
        text += QString::fromUtf8(pieces[pick(rng)]);
    return text;
}

// What install scripts look like: a licence block and object banners, SET lines, table
// definitions with bracketed names, and runs of inserts made of short literals, with GO after
// every few statements.
QString GenerateInstallScript(qsizetype bytes)
{
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> number(1, 99999);
    QString text;
    text.reserve(bytes + 4096);
    text += QStringLiteral("/*\r\n");
    for (int i = 0; i < 40; ++i)
        text += QStringLiteral(" * This file is part of the sample installation. It may be copied and changed under "
                               "the terms of its licence; see the notice line %1.\r\n")
                    .arg(i);
    text += QStringLiteral(" */\r\nSET NOCOUNT ON\r\nGO\r\n");
    int table = 0;
    while (text.size() < bytes) {
        const QString name = QStringLiteral("Table_%1").arg(++table);
        text += QStringLiteral("/****** Object:  Table [dbo].[%1]    Script Date: 2026-12-16 08:00:00 ******/\r\n"
                               "-- Drops and re-creates [dbo].[%1]; keep the order of the columns, the loader\r\n"
                               "-- reads them by position. Do not edit by hand: made by the schema tool.\r\n"
                               "IF EXISTS (SELECT * FROM sys.objects WHERE object_id = OBJECT_ID(N'[dbo].[%1]') AND "
                               "type in (N'U'))\r\nDROP TABLE [dbo].[%1]\r\nGO\r\n"
                               "SET ANSI_NULLS ON\r\nGO\r\nSET QUOTED_IDENTIFIER ON\r\nGO\r\n"
                               "CREATE TABLE [dbo].[%1](\r\n\t[Id] [int] IDENTITY(1,1) NOT NULL,\r\n"
                               "\t[Code] [nvarchar](10) NOT NULL,\r\n\t[Label] [nvarchar](40) NULL,\r\n"
                               "\t[Amount] [decimal](12, 2) NULL CONSTRAINT [DF_%1_Amount] DEFAULT ((0)),\r\n"
                               "\t[Note] [nvarchar](max) NULL,\r\n CONSTRAINT [PK_%1] PRIMARY KEY CLUSTERED ([Id] ASC)\r\n"
                               ") ON [PRIMARY]\r\nGO\r\n")
                    .arg(name);
        for (int batch = 0; batch < 6; ++batch) {
            for (int row = 0; row < 4; ++row) {
                const int n = number(rng);
                text += QStringLiteral("INSERT INTO [dbo].[%1] ([Code], [Label], [Amount], [Note]) VALUES (N'C%2', "
                                       "N'Label %2', %3.50, N'it''s \"%2\"')\r\n")
                            .arg(name)
                            .arg(n)
                            .arg(n % 1000);
            }
            text += QStringLiteral("INSERT INTO `legacy_%1` (`code`, \"label\") VALUES ('a', 'b'), ('c', 'd'), ('e', "
                                   "'f'), ('g', 'h'); -- mirrored for the old reports\r\nGO\r\n")
                        .arg(table);
        }
    }
    return text;
}

struct Result {
    double seconds;
    qsizetype statements;
};

Result SplitOnce(const QString& text, TServerKind kind)
{
    TQueryParserComp parser;
    SetUpQueryParser(parser, kind);
    QStringList statements;
    parser.OnStatementDelimiter = [&](TQueryParserComp*, QString s) { statements << std::move(s); };
    QElapsedTimer timer;
    timer.start();
    parser.SetTextToParse(text);
    parser.First();
    while (!parser.Eof())
        parser.Next();
    return {timer.nsecsElapsed() / 1e9, statements.size()};
}

} // namespace

int main()
{
    constexpr double GoalMBs = 300;
    std::printf("%-16s %-10s %-10s %12s %12s %10s   goal >= %.0f MB/s\n", "text", "kind", "size", "statements",
                "best ms", "MB/s", GoalMBs);
    for (qsizetype mb : {10, 50}) {
        const std::pair<const char*, QString> texts[] = {
            {"generated mix", GenerateScript(mb * 1000 * 1000)},
            {"install script", GenerateInstallScript(mb * 1000 * 1000)},
        };
        for (const auto& [label, text] : texts) {
            const double megabytes = text.toUtf8().size() / 1e6;
            for (TServerKind kind : {skStandard, skMySQL, skMSSQL7}) {
                Result best{1e9, 0};
                for (int run = 0; run < 3; ++run) {
                    const Result r = SplitOnce(text, kind);
                    if (r.seconds < best.seconds)
                        best = r;
                }
                if (best.statements < 1000)
                    BenchFail(std::string(label) + ": the splitter found only " + std::to_string(best.statements) +
                              " statements");
                const double rate = megabytes / best.seconds;
                std::printf("%-16s %-10s %-10s %12lld %12.1f %10.1f   %s\n", label,
                            ServerKindName(kind).toUtf8().constData(),
                            (QString::number(mb) + QStringLiteral(" MB")).toUtf8().constData(),
                            static_cast<long long>(best.statements), best.seconds * 1000, rate,
                            GoalVerdict(rate >= GoalMBs));
                std::fflush(stdout);
            }
        }
    }
    return 0;
}
