// Splits generated scripts of 10 and 50 MB (statements, quoted strings, comments, GO lines)
// with the splitter as the main window sets it up for each family of servers, and prints the
// throughput of each size. Equal figures for both sizes mean the time grows linearly.
#include "core/session/ServerKind.h"
#include "core/sql/StatementSplitter.h"

#include <QElapsedTimer>

#include <cstdio>
#include <random>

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
    std::printf("%-10s %-10s %12s %12s %10s\n", "kind", "size", "statements", "best ms", "MB/s");
    for (qsizetype mb : {10, 50}) {
        const QString text = GenerateScript(mb * 1000 * 1000);
        const double megabytes = text.toUtf8().size() / 1e6;
        for (TServerKind kind : {skStandard, skMySQL, skMSSQL7}) {
            Result best{1e9, 0};
            for (int run = 0; run < 3; ++run) {
                const Result r = SplitOnce(text, kind);
                if (r.seconds < best.seconds)
                    best = r;
            }
            std::printf("%-10s %-10s %12lld %12.1f %10.1f\n", ServerKindName(kind).toUtf8().constData(),
                        (QString::number(mb) + QStringLiteral(" MB")).toUtf8().constData(),
                        static_cast<long long>(best.statements), best.seconds * 1000, megabytes / best.seconds);
        }
    }
    return 0;
}
