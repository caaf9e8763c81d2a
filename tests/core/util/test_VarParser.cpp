/*
 * Tests TVarParser, which replaces the known $names in a text with values from a callback. A
 * helper parses a text with two known names and a callback that echoes the name and its arguments.
 * The tests then compare Result() and Replacements() with expected strings, and check parsing with
 * no callback and parsing twice.
 */
#include "core/util/VarParser.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// gtest prints std::string values in its failure messages, so QStrings are converted first.
std::string S(const QString& s)
{
    return s.toStdString();
}

// Expands with $date and $getdate known; a value shows the name and the arguments it was asked for.
TVarParser Expand(const char16_t* text)
{
    TVarParser p(QString::fromUtf16(text));
    p.KnownNames << QStringLiteral("$date") << QStringLiteral("$getdate");
    // The value is written through the reference, and the <name|args> form makes both the name and
    // its arguments visible in the expected results.
    p.OnValue = [](const QString& name, const QString& args, QString& value) {
        value = QStringLiteral("<%1|%2>").arg(name, args);
    };
    p.Parse();
    return p;
}

TEST(VarParser, ExpandsKnownNamesAndLeavesTheRest)
{
    const std::pair<const char16_t*, const char*> cases[] = {
        {u"", ""},
        {u"on $date", "on <$date|>"},
        // A full stop right behind belongs to the name, which is then unknown.
        {u"on $date.", "on $date."},
        {u"on $date .", "on <$date|> ."},
        {u"$getdate(yy-mm)x", "<$getdate|yy-mm>x"},
        {u"$getdate()", "<$getdate|>"},
        {u"$foo(bar) end", "$foo end"},
        {u"$getdate(yy", "<$getdate|yy>"},
        {u"$getdate(a(b)c)", "<$getdate|a(b>c)"},
        {u"\\$date", "$date"},
        {u"\\\\$date", "\\<$date|>"},
        {u"a\\", "a"},
        {u"  $date  ", "<$date|>"},
        {u"$DATE", "<$DATE|>"},
        {u"$date,$date", "$date,$date"},
        {u"$a$b", "$a$b"},
        {u"$", "$"},
        {u"$date\t$date\u00e9", "<$date|>\t<$date|>\u00e9"},
        {u"x$date\ny", "x<$date|>\ny"},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(S(Expand(text).Result()), expected) << S(QString::fromUtf16(text));
}

TEST(VarParser, RecordsEachReplacementInOrder)
{
    const TVarParser p = Expand(u"$date $foo $GetDate(x)");
    // Each entry reads name=value, with the name in the case it was written; the unknown $foo adds
    // no entry.
    EXPECT_EQ(S(p.Replacements().join(u'\n')), "$date=<$date|>\n$GetDate=<$GetDate|x>");
}

TEST(VarParser, WithoutHandlerTheValueIsTheName)
{
    TVarParser p(QStringLiteral("a $date(x) b"));
    p.KnownNames << QStringLiteral("$date");
    p.Parse();
    // The arguments are dropped here too, even though no callback asked for them.
    EXPECT_EQ(S(p.Result()), "a $date b");
    // A second parse starts afresh.
    p.Parse();
    EXPECT_EQ(p.Replacements(), QStringList{"$date=$date"});
}

} // namespace
