#include "core/sql/SessionCharsets.h"

#include "core/session/ServerKind.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

struct TCharsetCase {
    const char* Statement;
    const char* Client;  // as the reader names it; "" when the statement names none
    const char* Results; // the same
    // Run on the server to see the session take what the reader says (not for the global one, nor
    // for SET STATEMENT, whose setting ends with its statement).
    bool Run = true;
};

class SessionCharsets : public ::testing::TestWithParam<TCharsetCase> {};

// The character sets a session reads and writes after a statement, as the server says (the last
// line the client prints): the mariadb client's own session, set to utf8mb4 first.
QStringList ServerCharsetsAfter(const QString& statement)
{
    return QString::fromUtf8(MariaDbTool(QStringLiteral("mariadb"),
                                         {QStringLiteral("--batch"), QStringLiteral("--skip-column-names")},
                                         QStringLiteral("set names utf8mb4;\n%1;\nselect @@character_set_client, "
                                                        "ifnull(@@character_set_results, 'null');\n")
                                             .arg(statement)
                                             .toUtf8()))
        .trimmed()
        .split(u'\n')
        .last()
        .split(u'\t');
}

TEST_P(SessionCharsets, AreReadFromTheStatementAsTheServerTakesThem)
{
    const TCharsetCase& c = GetParam();
    const TLexicalRules rules = LexicalRulesOf(skMySQL, QString(), QStringLiteral("10.11.19-MariaDB"));
    const TSessionCharsets set = SessionCharsetsSetBy(QString::fromUtf8(c.Statement), rules);
    EXPECT_EQ(set.Client, QString::fromLatin1(c.Client));
    EXPECT_EQ(set.Results, QString::fromLatin1(c.Results));
    if (!c.Run || !PortOpen(MySqlTestPort().toInt()))
        return;
    // The server's name of utf8 is utf8mb3.
    auto server = [](const char* name, const char* before) {
        const QString n = QString::fromLatin1(*name ? name : before);
        return n == QLatin1String("utf8") ? QStringLiteral("utf8mb3") : n;
    };
    EXPECT_EQ(ServerCharsetsAfter(QString::fromUtf8(c.Statement)),
              QStringList({server(c.Client, "utf8mb4"), server(c.Results, "utf8mb4")}));
}

INSTANTIATE_TEST_SUITE_P(
    Statements, SessionCharsets,
    ::testing::Values(TCharsetCase{"/*!40101 SET NAMES latin1 */", "latin1", "latin1"},
                      TCharsetCase{"SET NAMES 'cp1251' COLLATE 'cp1251_bin'", "cp1251", "cp1251"},
                      TCharsetCase{"set character set koi8r", "koi8r", "koi8r"},
                      TCharsetCase{"SET CHARSET greek", "greek", "greek"},
                      TCharsetCase{"SET @@session.character_set_client = latin2, @a := concat('x', 'y'), "
                                   "character_set_results = 'latin1'",
                                   "latin2", "latin1"},
                      TCharsetCase{"SET SESSION character_set_results = NULL", "", "null"},
                      TCharsetCase{"set @x = 'set names latin1', local character_set_client = utf8", "utf8", ""},
                      TCharsetCase{"/*!40101 SET character_set_client = @@character_set_client */", "", ""},
                      TCharsetCase{"/*!99999 SET NAMES latin1 */ select 1", "", ""},
                      TCharsetCase{"select 'SET NAMES latin1'", "", ""},
                      TCharsetCase{"-- SET NAMES latin1\nset @a = 1", "", ""},
                      TCharsetCase{"SET NAMES DEFAULT", "", "", false},
                      TCharsetCase{"SET GLOBAL character_set_client = latin1", "", "", false},
                      TCharsetCase{"SET STATEMENT character_set_client = latin1 FOR select 1", "latin1", "", false}));

} // namespace
