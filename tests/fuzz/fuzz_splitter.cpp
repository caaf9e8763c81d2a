// Feeds arbitrary text to the statement splitter set up as the main window uses it for each
// family of servers, and checks that no character of the text is lost: the statements, joined,
// hold every non-blank character. Each statement also goes through the test for pieces that hold
// only comments and through the comment clean-up.
#include "core/session/ServerKind.h"
#include "core/sql/StatementSplitter.h"
#include "core/sql/StatementText.h"
#include "platform/SysUtils.h"

#include <cstdint>
#include <cstdlib>

namespace {
QString Squeeze(const QString& s)
{
    QString r;
    r.reserve(s.size());
    for (QChar c : s)
        if (!IsBlankOrControl(c))
            r += c;
    return r;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    if (text.isEmpty())
        return 0;
    // The standard rules, MySQL's (backslashes, "#", back-ticks, executable comments, for a
    // server of unknown version and for MariaDB 10.11, which skips some of them), SQL Server's
    // (brackets, nested comments), PostgreSQL's (E'...' strings, dollar quotes, nested comments)
    // and SQLite's (brackets that end at the first "]", back-ticks).
    const TLexicalRules kinds[] = {LexicalRulesOf(skStandard),
                                   LexicalRulesOf(skMySQL),
                                   LexicalRulesOf(skMySQL, QString(), QStringLiteral("10.11.6-MariaDB")),
                                   LexicalRulesOf(skMSSQL7),
                                   LexicalRulesOf(skStandard, QStringLiteral("POSTGRESQL")),
                                   LexicalRulesOf(skStandard, QStringLiteral("SQLITE"))};
    for (const TLexicalRules& rules : kinds) {
        TQueryParserComp parser;
        SetUpQueryParser(parser, rules);
        QString joined;
        parser.OnStatementDelimiter = [&](TQueryParserComp*, QString s) {
            joined += s;
            // The main window drops the pieces that hold only comments: such a piece is blank or
            // opens a comment.
            if (HoldsOnlyComments(s, rules) && !Squeeze(s).isEmpty() && !s.contains(QLatin1String("--")) &&
                !s.contains(QLatin1String("/*")) && !s.contains(QLatin1Char('#')))
                std::abort();
            // The clean-up reads the statement with the same rules; what it removes is comments,
            // so it never makes a text longer.
            QString stripped = s;
            StripBlockComments(stripped, rules, rules.ExecutableComments);
            if (stripped.size() > s.size())
                std::abort();
        };
        parser.SetTextToParse(text);
        parser.First();
        while (!parser.Eof())
            parser.Next();
        if (Squeeze(joined) != Squeeze(text))
            std::abort();
    }
    return 0;
}
