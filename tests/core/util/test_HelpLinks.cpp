// Taking action links of the help pages apart: recognising them, their text, their parameters,
// the control assignments they carry and the URL decoding they go through first.
#include "core/util/HelpLinks.h"

#include "platform/SysUtils.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

// The way the help page hands a link on: decoded, then without its parameters.
QString Prepared(const QString& url)
{
    return StripLinkParams(DecodeActionLink(url));
}

TEST(HelpLinks, RecognisesEitherSchemeAnywhereInAnyCase)
{
    const struct {
        const char* Url;
        bool IsLink;
        const char* Text;
    } cases[] = {
        {"vrhaction://PageControl1.ActivePage:=StatsTab", true, "PageControl1.ActivePage:=StatsTab"},
        {"TAVLO://ShowFontDialog/", true, "ShowFontDialog/"},
        {"VrhAction://ShowMySQLVars", true, "ShowMySQLVars"},
        {"tavlo://ShowFontDialog;x=1", true, "ShowFontDialog;x=1"},
        // Text before the scheme: the page's own address with the link appended.
        {"file:///opt/help/index.html#tavlo://ShowEditorSettings", true, "ShowEditorSettings"},
        // Both schemes: "vrhaction://" wins wherever it stands.
        {"tavlo://ShowFontDialog vrhaction://ShowMySQLStatus", true, "ShowMySQLStatus"},
        {"vrhaction://ShowMySQLStatus tavlo://ShowFontDialog", true, "ShowMySQLStatus tavlo://ShowFontDialog"},
        // Only the first occurrence counts.
        {"tavlo://a/tavlo://b", true, "a/tavlo://b"},
        {"tavlo://", true, ""},
        {"http://example.org/tavlo/ShowFontDialog", false, ""},
        {"tavlo:/ShowFontDialog", false, ""},
        {"", false, ""},
    };
    for (const auto& c : cases) {
        const QString url = QString::fromUtf8(c.Url);
        EXPECT_EQ(IsActionLink(url), c.IsLink) << c.Url;
        EXPECT_EQ(GetActionLinkText(url), QString::fromUtf8(c.Text)) << c.Url;
    }
}

TEST(HelpLinks, LinkTextIsCutAt255Characters)
{
    const QString payload = QString(300, QLatin1Char('x'));
    const QString text = GetActionLinkText(QStringLiteral("tavlo://") + payload);
    EXPECT_EQ(text, payload.left(255));
    EXPECT_EQ(GetActionLinkText(QStringLiteral("vrhaction://") + payload.left(255)).size(), 255);

    // The value of an assignment is what is left of those 255 characters.
    const ControlAssignmentRec rec =
        ParseControlAssignment(QStringLiteral("vrhaction://weblaunch:=") + QString(300, QLatin1Char('v')));
    EXPECT_EQ(rec.Control, QStringLiteral("weblaunch"));
    EXPECT_EQ(rec.Value, QString(255 - 11, QLatin1Char('v')));
}

TEST(HelpLinks, StripLinkParamsCutsAtTheLastSemicolonThenOneSlash)
{
    const struct {
        const char* Url;
        const char* Stripped;
    } cases[] = {
        {"TAVLO://ShowFontDialog/", "TAVLO://ShowFontDialog"},
        {"tavlo://ShowFontDialog;x=1", "tavlo://ShowFontDialog"},
        // Only the last ";" cuts; a "/" before an earlier one stays.
        {"tavlo://ShowFontDialog/;x=1;y=2", "tavlo://ShowFontDialog/;x=1"},
        {"tavlo://ShowFontDialog/;x=1", "tavlo://ShowFontDialog"},
        {"tavlo://ShowFontDialog//", "tavlo://ShowFontDialog/"},
        {"tavlo://ShowFontDialog", "tavlo://ShowFontDialog"},
        {";", ""},
        {"/", ""},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StripLinkParams(QString::fromUtf8(c.Url)), QString::fromUtf8(c.Stripped)) << c.Url;
}

TEST(HelpLinks, PreparedLinksNameTheirCommand)
{
    const struct {
        const char* Url;
        const char* Text;
    } cases[] = {
        {"TAVLO://ShowFontDialog/", "ShowFontDialog"},
        {"tavlo://ShowFontDialog;x=1", "ShowFontDialog"},
        {"tavlo://ShowFontDialog/;x=1", "ShowFontDialog"},
        // Decoding leaves the command's letter case alone.
        {"vrhaction://Show%4DySQLVars", "ShowMySQLVars"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetActionLinkText(Prepared(QString::fromUtf8(c.Url))), QString::fromUtf8(c.Text)) << c.Url;
}

TEST(HelpLinks, ParsesControlAssignments)
{
    const struct {
        const char* Url;
        const char* Control;
        const char* Property;
        const char* Value;
    } cases[] = {
        {"vrhaction://PageControl1.ActivePage:=StatsTab", "PageControl1", "ActivePage", "StatsTab"},
        {"vrhaction:// weblaunch :=  http://example.org/ ", "weblaunch", "", "http://example.org/"},
        {"tavlo://WebLaunch:=http://example.org/a:=b", "WebLaunch", "", "http://example.org/a:=b"},
        // Only the first "." splits; the parts are not trimmed again.
        {"tavlo://A.B.C:=v", "A", "B.C", "v"},
        {"tavlo://PageControl1 . ActivePage:=QueryTab", "PageControl1 ", " ActivePage", "QueryTab"},
        {"tavlo://.ActivePage:=x", "", "ActivePage", "x"},
        {"tavlo://weblaunch:=", "weblaunch", "", ""},
        {"tavlo://:=x", "", "", "x"},
        // No ":=": nothing at all, also when there is a "." or a lone ":" or "=".
        {"tavlo://PageControl1.ActivePage", "", "", ""},
        {"tavlo://weblaunch=http://example.org", "", "", ""},
        {"tavlo://weblaunch:http://example.org", "", "", ""},
        {"ShowFontDialog:=x", "", "", ""},
        {"", "", "", ""},
    };
    for (const auto& c : cases) {
        const ControlAssignmentRec rec = ParseControlAssignment(QString::fromUtf8(c.Url));
        EXPECT_EQ(rec.Control, QString::fromUtf8(c.Control)) << c.Url;
        EXPECT_EQ(rec.PropertyName, QString::fromUtf8(c.Property)) << c.Url;
        EXPECT_EQ(rec.Value, QString::fromUtf8(c.Value)) << c.Url;
    }
}

TEST(HelpLinks, DecodesPercentEscapesAndPlusOnTheRawText)
{
    const struct {
        const char* Url;
        const char* Decoded;
    } cases[] = {
        {"vrhaction://weblaunch:=http%3A%2F%2Fexample.org%2Fsearch%3Fq%3Dsql%26page%3D2",
         "vrhaction://weblaunch:=http://example.org/search?q=sql&page=2"},
        {"tavlo://weblaunch:=a+b%20c", "tavlo://weblaunch:=a b c"},
        {"tavlo://%2B", "tavlo://+"},
        // Escapes of either letter case; bytes read as UTF-8.
        {"tavlo://%c3%a9%C3%A9", "tavlo://\xc3\xa9\xc3\xa9"},
        {"tavlo://\xc3\xa9", "tavlo://\xc3\xa9"},
        // The host part keeps its letter case.
        {"TAVLO://ShowFontDialog", "TAVLO://ShowFontDialog"},
        // A "%" without two hex digits stays.
        {"tavlo://100%", "tavlo://100%"},
        {"tavlo://%4", "tavlo://%4"},
        {"tavlo://%zz%4g", "tavlo://%zz%4g"},
        {"%%41", "%A"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DecodeActionLink(QString::fromUtf8(c.Url)), QString::fromUtf8(c.Decoded)) << c.Url;

    // Bytes that are not UTF-8 do not stop the decoding.
    EXPECT_EQ(DecodeActionLink(QStringLiteral("a%FFb")).front(), QLatin1Char('a'));
    EXPECT_EQ(DecodeActionLink(QStringLiteral("a%FFb")).back(), QLatin1Char('b'));
}

TEST(HelpLinks, PercentEncodedWeblaunchYieldsTheDecodedTarget)
{
    const QString url = QStringLiteral("vrhaction://weblaunch:=https%3A%2F%2Fexample.org%2Fdocs%2Findex.html%23top/");
    ASSERT_TRUE(IsActionLink(url));
    const ControlAssignmentRec rec = ParseControlAssignment(Prepared(url));
    EXPECT_EQ(Trim(rec.Control).toLower(), QStringLiteral("weblaunch"));
    EXPECT_EQ(rec.Value, QStringLiteral("https://example.org/docs/index.html#top"));
}

} // namespace
