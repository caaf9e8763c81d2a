// Names and texts quoted for the SQL of each connection kind.
#include "core/session/ServerKind.h"
#include "core/sql/Quoting.h"

#include <gtest/gtest.h>

#include <utility>

namespace {

TEST(QuoteIdentifier, QuotesPerKind)
{
    EXPECT_EQ(QuoteIdentifier(QStringLiteral("a]b c"), skMSSQL7), QStringLiteral("[a]]b c]"));
    EXPECT_EQ(QuoteIdentifier(QStringLiteral("a]b"), skAccess), QStringLiteral("[a]]b]"));
    EXPECT_EQ(QuoteIdentifier(QStringLiteral("a`b"), skMySQL), QStringLiteral("`a``b`"));
    EXPECT_EQ(QuoteIdentifier(QStringLiteral("a\"b"), skStandard), QStringLiteral("\"a\"\"b\""));
    EXPECT_EQ(QuoteIdentifier(QStringLiteral("a`b"), skStandard, QStringLiteral("`")), QStringLiteral("`a``b`"));
}

TEST(QuoteObjectName, BracketsOnlyNamesThatAreNotRegularIdentifiers)
{
    const std::pair<const char*, const char*> names[] = {
        {"Orders", "Orders"},
        {"Order Details", "[Order Details]"},
        {"odd]name", "[odd]]name]"},
        {"O'Brien", "[O'Brien]"},
        {"1st", "[1st]"},
        {"_tmp@#$9", "_tmp@#$9"},
        {"dbo.Orders", "[dbo.Orders]"},
        {"Grüße", "Grüße"},
    };
    for (const auto& [name, quoted] : names)
        EXPECT_EQ(QuoteObjectName(QString::fromUtf8(name)), QString::fromUtf8(quoted));
    EXPECT_EQ(QuoteStringLiteral(QStringLiteral("Order's")), QStringLiteral("'Order''s'"));
}

} // namespace
