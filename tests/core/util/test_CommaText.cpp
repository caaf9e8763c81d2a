// Comma text written and read back, with the items that would split or blur.
#include "core/util/CommaText.h"

#include <gtest/gtest.h>

namespace {

QString S(const char* text)
{
    return QString::fromUtf8(text);
}

TEST(CommaText, QuotesWhatWouldSplitOrBlurAndReadsItBack)
{
    const struct {
        QStringList items;
        const char* text;
    } cases[] = {
        {{S("Order Details"), S("Customers")}, "\"Order Details\",Customers"},
        {{S("a,b"), S("say \"hi\""), S("tab\there")}, "\"a,b\",\"say \"\"hi\"\"\",\"tab\there\""},
        {{S("x"), S(""), S("y")}, "x,,y"},
        {{S("Owner=dbo"), S("File Group=PRIMARY"), S("Rows=12")}, "Owner=dbo,\"File Group=PRIMARY\",Rows=12"},
        {{S("")}, "\"\""},
        {{}, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CommaText(c.items), S(c.text)) << c.text;
        EXPECT_EQ(CommaTextItems(S(c.text)), c.items) << c.text;
    }
}

TEST(CommaText, ReadsTextsItDidNotWrite)
{
    const struct {
        const char* text;
        QStringList items;
    } cases[] = {
        // A blank outside quotes ends an item, as the desktop's lists read it.
        {"a b,c", {S("a"), S("b"), S("c")}}, {"  a , b ", {S("a"), S("b")}}, {"a,", {S("a"), S("")}},
        {"\"unclosed", {S("unclosed")}},     {"\"x\"y", {S("x"), S("y")}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CommaTextItems(S(c.text)), c.items) << c.text;
}

} // namespace
