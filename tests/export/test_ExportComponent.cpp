// The export component's properties, its viewer test and choice step.
#include "export/ExportComponent.h"

#include "tests/export/ExportTestSupport.h"

using namespace exporttest;

namespace {

// Initializing this namespace-scope constant makes UseTestApplication run before any test body in
// this file.
const bool registered = UseTestApplication();

TEST(ExportComponent, StartsWithItsDefaults)
{
    TExportDBGrid e;
    EXPECT_EQ(e.Options(), (TExportOptions{NumberRows, ShowColHeaders, ShowClipboardMsg, ShowProgress, TimeStamp}));
    EXPECT_EQ(e.HTML_Options(), (THTML_Options{htColHeadersBold, htAutoLink, htOddRowColoring}));
    EXPECT_TRUE(e.ViewOnly());
    EXPECT_EQ(e.ExportType(), xMicrosoft_Excel);
    EXPECT_EQ(e.AllowedTypes(), AllExportTypes);
    EXPECT_EQ(e.HTML_Template(), htSimple);
    EXPECT_EQ(e.TruncateSymbol(), QStringLiteral("-"));
    EXPECT_EQ(e.XL_Options().PageFooter, QStringLiteral("Page &P of &N"));
    EXPECT_FALSE(e.XL_Options().PrintGridlines);
    EXPECT_EQ(e.Word_RTF_Options().LeftMargin, 1250);
    EXPECT_EQ(e.Word_RTF_Options().TopMargin, 1000);
    EXPECT_EQ(e.Print_Options().DetailedTitle.family(), QStringLiteral("Arial"));
    EXPECT_EQ(e.Print_Options().DetailedTitle.pointSize(), 16);
    EXPECT_TRUE(e.Print_Options().DetailedTitle.bold() && e.Print_Options().DetailedTitle.underline());
    // Before Loaded, LastChosenType is HTML. After Loaded it matches the default ExportType,
    // Excel.
    EXPECT_EQ(e.LastChosenType, xHTML);
    e.Loaded();
    EXPECT_EQ(e.LastChosenType, xMicrosoft_Excel);
}

TEST(ExportComponent, PropertiesStoreCleanedValues)
{
    TExportDBGrid e;
    // Blank and whitespace-only entries at the end are dropped, but an empty entry between
    // non-empty ones stays, as a null string.
    e.SetHeader({QStringLiteral("a"), QStringLiteral(""), QStringLiteral("b"), QStringLiteral("  "), QString()});
    EXPECT_EQ(e.Header(), (QStringList{QStringLiteral("a"), QString(), QStringLiteral("b")}));
    e.SetFooter({QStringLiteral(" "), QStringLiteral("\t")});
    EXPECT_TRUE(e.Footer().isEmpty());
    // The truncate symbol is trimmed, and the title loses its CR, LF and tab characters without
    // replacing them.
    e.SetTruncateSymbol(QStringLiteral("  ~  "));
    EXPECT_EQ(e.TruncateSymbol(), QStringLiteral("~"));
    e.SetTitle(QStringLiteral("Line\r\none\ttab"));
    EXPECT_EQ(e.Title(), QStringLiteral("Lineonetab"));

    struct Case {
        const char* Template;
        int Found; // -1: accepted
    };
    // A template needs exactly ten semicolons. Nine or eleven are rejected with the count found,
    // and "a;b" reports 1.
    const Case cases[] = {{";;;;;;;;;;", -1}, {";;;;;;;;;", 9}, {";;;;;;;;;;;", 11}, {"a;b", 1}};
    for (const Case& c : cases) {
        // Each case first stores a valid template, so a rejected value can be seen to leave the
        // previous one in place.
        e.SetHTML_CustomTemplate(QStringLiteral("1;2;3;4;5;6;7;8;9;10;11"));
        QString error;
        try {
            e.SetHTML_CustomTemplate(QString::fromLatin1(c.Template));
        } catch (const Exception& ex) {
            error = ex.Message();
        }
        if (c.Found < 0) {
            EXPECT_TRUE(error.isEmpty());
            EXPECT_EQ(e.HTML_CustomTemplate(), QString::fromLatin1(c.Template));
        } else {
            EXPECT_EQ(error, QStringLiteral("Invalid Template! Please correct it.\r\n\r\nYou should have \"10\" "
                                            "semicolons but instead you have \"%1\"")
                                 .arg(c.Found));
            EXPECT_EQ(e.HTML_CustomTemplate(), QStringLiteral("1;2;3;4;5;6;7;8;9;10;11"));
        }
    }
    // A whitespace-only template is stored as empty, without any error.
    e.SetHTML_CustomTemplate(QStringLiteral("   "));
    EXPECT_TRUE(e.HTML_CustomTemplate().isEmpty());

    QStringList names;
    // Names come back in a fixed order rather than the order given: Clipboard is passed first but
    // listed last.
    e.SetAllowedTypes({xClipboard, xHTML, xText});
    e.AllowedTypeNames(names);
    EXPECT_EQ(names, (QStringList{QStringLiteral("HTML"), QStringLiteral("Text"), QStringLiteral("Clipboard")}));
    EXPECT_EQ(TExportXComponent::ExportTypeFromName(QStringLiteral("Tab-Delimited Text")), xText_Tab_Delimited);
    // A name that matches no entry exactly, such as lowercase "html", gives xText.
    EXPECT_EQ(TExportXComponent::ExportTypeFromName(QStringLiteral("html")), xText);
}

TEST(ExportComponent, AViewerIsRegisteredWhenTheClassOpensTheFile)
{
    ExportEnvironment env;
    ExportEnvironment::RegisterViewer(QStringLiteral("htm"), QStringLiteral("htmlfile"));
    // The rtf class has no open command, so RichText counts as unregistered. xls is never
    // registered here, so Excel is false too.
    ExportEnvironment::RegisterViewer(QStringLiteral("rtf"), QStringLiteral("rtffile"), /*withOpen=*/false);
    ExportEnvironment::RegisterViewer(QStringLiteral("dif"), QStringLiteral("quicktime.DIF"));
    ExportEnvironment::RegisterViewer(QStringLiteral("csv"), QStringLiteral("csvfile"));
    {
        // ".slk" names a class that does not exist.
        TRegistry reg(HKEY_CLASSES_ROOT);
        // The .slk extension points at a class that is never created, so SYLK counts as
        // unregistered.
        ASSERT_TRUE(reg.OpenKey(QStringLiteral("\\.slk"), true));
        reg.WriteString(QString(), QStringLiteral("nosuchclass"));
    }
    const std::pair<TExportType, bool> cases[] = {
        {xHTML, true},  {xRichText, false},        {xDIF, false},      {xText_Comma_Delimited, true},
        {xSYLK, false}, {xMicrosoft_Excel, false}, {xClipboard, true},
    };
    // Clipboard is expected true even though nothing is registered for it.
    for (const auto& [type, registered] : cases)
        EXPECT_EQ(TExportXComponent::IsViewerRegistered(type), registered) << ExportTypeNames[type].toStdString();
}

TEST(ExportComponent, ExecuteTakesTheChoiceAndRunsOrFails)
{
    ExportEnvironment env;
    SqliteBackend db;
    ASSERT_TRUE(db.Open(env.Env.WorkDir(), QStringLiteral("select id, name from %1 order by id")).isEmpty());
    ResultGrid grid(db.DataSet());
    TExportDBGrid e;
    e.SetDBGrid(&grid.View);
    int failed = 0, finished = 0;
    e.OnExportFailed = [&](TExportXComponent*) { ++failed; };
    e.OnExportFinished = [&](TExportXComponent*) { ++finished; };
    const QString target = env.Env.WorkDir() + QStringLiteral("/chosen.htm");

    // Without a choice dialog nothing is chosen.
    SetExportChoiceDialog({});
    // With no choice dialog, Execute returns false and OnExportFailed fires once.
    EXPECT_FALSE(e.Execute());
    EXPECT_EQ(failed, 1);

    TExportChoice seen;
    // The fake dialog records the choice it was offered, then asks for HTML written to a file.
    SetExportChoiceDialog([&](TExportXComponent*, TExportChoice& choice) {
        seen = choice;
        choice.ExportType = xHTML;
        choice.ViewChosen = false;
        return true;
    });
    e.SetAllowedTypes({xHTML, xText});
    env.Dialogs->FileAnswers.push_back(target);
    EXPECT_TRUE(e.Execute());
    SetExportChoiceDialog({});
    EXPECT_EQ(seen.ExportType, xHTML); // LastChosenType of a component made in code
    // ItemCount arrives as -1 in this test.
    EXPECT_EQ(seen.ItemCount, -1);
    EXPECT_EQ(seen.TypeNames, (QStringList{QStringLiteral("HTML"), QStringLiteral("Text")}));
    EXPECT_FALSE(e.ViewOnly());
    EXPECT_EQ(e.ExportType(), xHTML);
    EXPECT_EQ(e.LastChosenType, xHTML);
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(failed, 1);
    // The written file ends with the HTML closing tags, showing the export ran through to the end.
    EXPECT_TRUE(ReadBytes(target).endsWith("</font></body></html>"));
}

} // namespace
