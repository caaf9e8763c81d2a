// Names and texts quoted for the SQL of each connection kind.
#include "core/session/ServerKind.h"
#include "core/sql/Quoting.h"

#include <gtest/gtest.h>

namespace {

TEST(QuoteIdentifier, QuotesPerKind)
{
    EXPECT_EQ(QuoteIdentifier(QStringLiteral("a]b c"), skMSSQL7), QStringLiteral("[a]]b c]"));
    EXPECT_EQ(QuoteIdentifier(QStringLiteral("a]b"), skAccess), QStringLiteral("[a]]b]"));
    EXPECT_EQ(QuoteIdentifier(QStringLiteral("a`b"), skMySQL), QStringLiteral("`a``b`"));
    EXPECT_EQ(QuoteIdentifier(QStringLiteral("a\"b"), skStandard), QStringLiteral("\"a\"\"b\""));
    EXPECT_EQ(QuoteIdentifier(QStringLiteral("a`b"), skStandard, QStringLiteral("`")), QStringLiteral("`a``b`"));
}

// Plain names stay bare where bare and quoted mean the same; any other name, reserved words
// included, is quoted the kind's way. Other ODBC sources always quote, with their own character.
TEST(QuoteObjectName, BareOnlyWhatEachKindReadsAsTheSameName)
{
    const struct {
        const char* name;
        const char* msSql;
        const char* access;
        const char* mySql;
        const char* odbc; // the driver's quote character being the back-tick
    } cases[] = {
        {"Orders", "Orders", "Orders", "Orders", "`Orders`"},
        {"Order Details", "[Order Details]", "[Order Details]", "`Order Details`", "`Order Details`"},
        {"order", "[order]", "[order]", "`order`", "`order`"},
        {"USER", "[USER]", "[USER]", "`USER`", "`USER`"},
        {"odd]name", "[odd]]name]", "[odd]]name]", "`odd]name`", "`odd]name`"},
        {"a`b", "[a`b]", "[a`b]", "`a``b`", "`a``b`"},
        {"O'Brien", "[O'Brien]", "[O'Brien]", "`O'Brien`", "`O'Brien`"},
        {"1st", "[1st]", "[1st]", "`1st`", "`1st`"},
        {"_tmp@#$9", "_tmp@#$9", "[_tmp@#$9]", "`_tmp@#$9`", "`_tmp@#$9`"},
        {"cost$", "cost$", "[cost$]", "cost$", "`cost$`"},
        {"#temp", "#temp", "[#temp]", "`#temp`", "`#temp`"},
        {"@v", "[@v]", "[@v]", "`@v`", "`@v`"},
        {"dbo.Orders", "[dbo.Orders]", "[dbo.Orders]", "`dbo.Orders`", "`dbo.Orders`"},
        {"Grüße", "Grüße", "Grüße", "Grüße", "`Grüße`"},
        {"", "[]", "[]", "``", "``"},
    };
    for (const auto& c : cases) {
        const QString name = QString::fromUtf8(c.name);
        SCOPED_TRACE(c.name);
        EXPECT_EQ(QuoteObjectName(name, skMSSQL), QString::fromUtf8(c.msSql));
        EXPECT_EQ(QuoteObjectName(name, skMSSQL7), QString::fromUtf8(c.msSql));
        EXPECT_EQ(QuoteObjectName(name, skAccess), QString::fromUtf8(c.access));
        EXPECT_EQ(QuoteObjectName(name, skMySQL), QString::fromUtf8(c.mySql));
        EXPECT_EQ(QuoteObjectName(name, skStandard, QStringLiteral("`")), QString::fromUtf8(c.odbc));
    }
    // A driver that names no usable quote character gets the standard's double quote.
    EXPECT_EQ(QuoteObjectName(QStringLiteral("Orders"), skStandard, QStringLiteral(" ")), QStringLiteral("\"Orders\""));
    EXPECT_EQ(QuoteStringLiteral(QStringLiteral("Order's")), QStringLiteral("'Order''s'"));
    // Unicode literals only where the server reads them: SQL Server 7 and later.
    const struct {
        TServerKind Kind;
        const char* Literal;
    } literals[] = {{skMSSQL7, "N'Order''s'"}, {skMSSQL, "'Order''s'"}, {skMySQL, "'Order''s'"},
                    {skAccess, "'Order''s'"},  {skStandard, "'Order''s'"}};
    for (const auto& l : literals)
        EXPECT_EQ(QuoteStringLiteral(QStringLiteral("Order's"), l.Kind), QString::fromUtf8(l.Literal)) << int(l.Kind);
}

} // namespace
