#include "core/sql/StreamScanner.h"

#include "core/sql/PatternMatcher.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

QStringList Scan(const QString& text, const QString& pattern, int chunkSize = 1024)
{
    QStringList hits;
    TStreamScanner scanner(text, chunkSize, &hits, pattern);
    const bool found = scanner.Scan();
    EXPECT_EQ(found, !hits.isEmpty());
    return hits;
}

TEST(StreamScanner, ReportsLineColumnAndPositionOfTheFirstMatchPerLine)
{
    EXPECT_EQ(Scan("a1\r\nb2\r\nc3\r\n", "b"), QStringList({"2:1:5"}));
    EXPECT_EQ(Scan("select a, b\r\nfrom t\r\nwhere a = b\r\n", "b"), QStringList({"1:11:11", "3:11:32"}));
    EXPECT_EQ(Scan("x\r\ny\r\n", "z"), QStringList());
    // "$" stands on the LF; a rest after the last line break is a line of its own.
    EXPECT_EQ(Scan("the end\r\nend.\r\nend", "end.$"), QStringList({"1:5:5"}));
    EXPECT_EQ(Scan("the end\r\nend.\r\nend", "end$"), QStringList({"3:1:16"}));
}

// Every chunk size from one character to more than the whole text, so that each CR LF, and each
// match, is cut at every place a chunk edge can fall, including a line longer than the chunk.
TEST(StreamScanner, ChunkEdgesChangeNothing)
{
    const QString longLine = QString(60, QLatin1Char('x')) + QStringLiteral("select");
    const QString text = QStringLiteral("create procedure p as\r\n\r\n  SELECT 1\r\n") + longLine +
                         QStringLiteral("\r\nselect\r\n\r\n-- selec t\r\nend\r\n");
    const QStringList expected{"3:3:28", "4:61:98", "5:1:106"};
    for (int chunk = 1; chunk <= text.size() + 2; ++chunk) {
        SCOPED_TRACE(chunk);
        EXPECT_EQ(Scan(text, "select", chunk), expected);
    }
}

TEST(StreamScanner, LfOnlyAndMixedTextsCountAsCrLfTexts)
{
    const QString crlf = QStringLiteral("as\r\n  select a\r\nend\r\n");
    for (const QString& text : {QStringLiteral("as\n  select a\nend\n"), QStringLiteral("as\r\n  select a\nend\r\n")}) {
        for (const char* pattern : {"select", "a$", "a.$", "^end"}) {
            SCOPED_TRACE(pattern);
            EXPECT_EQ(Scan(text, pattern, 3), Scan(crlf, pattern));
        }
    }
    EXPECT_EQ(Scan("as\n  select a\nend\n", "select"), QStringList({"2:3:7"}));
}

TEST(StreamScanner, PatternErrorsRaiseBeforeAnyHit)
{
    QStringList hits{"earlier"};
    TStreamScanner scanner("a\r\nb\r\n", 1024, &hits, "a**");
    EXPECT_THROW(scanner.Scan(), EPatternError);
    EXPECT_EQ(hits, QStringList({"earlier"}));
}

} // namespace
