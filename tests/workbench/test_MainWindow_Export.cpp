// The whole road of an export from the result grid: "Export..." on a MariaDB result, the choice
// dialog, the options or HTML dialog, and the file saved or viewed, for every type the window
// allows. The files are read back by independent readers where one is at hand.
#include "workbench/MainWindow.h"

#include "export/ExportChoiceDialog.h"
#include "export/ExportHtmlDialog.h"
#include "export/ExportOptionsDialog.h"
#include "export/GridExportSource.h"
#include "platform/Registry.h"
#include "platform/Shell.h"
#include "tests/workbench/ResultsTestSupport.h"

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <gtest/gtest.h>

namespace {

// The value is kept only so that the call happens when this file's statics are initialised.
const bool registered = UseWorkbenchTestApplication();

QString S(const char* text)
{
    return QString::fromUtf8(text);
}

// Runs a Python snippet over a file and returns what it printed.
QString PythonReads(const char* script, const QString& file)
{
    // With -c, the arguments after the script become sys.argv[1:], so the file reaches the snippet
    // as sys.argv[1].
    QProcess p;
    p.start(QStringLiteral("python3"), {QStringLiteral("-c"), QString::fromUtf8(script), file});
    // A timeout after 30 seconds or a non-zero exit returns Python's error instead of output, so
    // the comparing check fails and prints why.
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return QStringLiteral("python failed: ") + QString::fromUtf8(p.readAllStandardError());
    // Trimming drops the newline that print adds.
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// A results window on MariaDB showing a two-row result, with registry-backed file associations and
// a registered viewer for each extension the export writes.
class ExportRoad : public ResultsWindowTest {
protected:
    void SetUp() override
    {
        ResultsWindowTest::SetUp();
        // The associations in force before are kept in FOldAssoc and put back in TearDown.
        FOldAssoc = SetFileAssociations(CreateRegistryFileAssociations());
        // GTEST_SKIP returns from SetUp, so the forms stay null and TearDown's deletes of null
        // pointers do nothing.
        if (!ConnectMySQL())
            GTEST_SKIP() << "MariaDB test server not reachable";
        // As the program's start-up makes them.
        UseExportWindows();
        // Both forms are deleted in TearDown.
        FOptionsForm = new TExportOptionsForm;
        FHtmlForm = new TExportHTMLForm;
        // Every format can be viewed by a registered program.
        for (const char* ext : {"htm", "doc", "xls", "txt", "rtf", "csv"}) {
            // For "csv", for example, the default value of ".csv" becomes "viewer.csv" and the key
            // "viewer.csv\shell\open" is created; the true argument creates keys that are missing.
            TRegistry reg(HKEY_CLASSES_ROOT);
            ASSERT_TRUE(reg.OpenKey(QStringLiteral("\\.") + QLatin1String(ext), true));
            reg.WriteString(QString(), QStringLiteral("viewer.") + QLatin1String(ext));
            reg.CloseKey();
            ASSERT_TRUE(
                reg.OpenKey(QStringLiteral("\\viewer.") + QLatin1String(ext) + QStringLiteral("\\shell\\open"), true));
            reg.CloseKey();
        }
        // The first name holds non-ASCII letters, a comma and double quotes, so quoting and UTF-8
        // are tested, and 2.50 keeps its trailing zero for the tab-delimited check.
        Run(S("select 1 as id, 'Grüße, \"A\"' as name, 2.50 as amount union all select 2, 'plain', 3.75"));
        // UNION ALL keeps both rows, so the grid must show exactly two.
        ASSERT_EQ(FForm->DBResultsModel->rowCount(), 2);
    }
    void TearDown() override
    {
        delete FHtmlForm;
        delete FOptionsForm;
        // The export hooks get empty values before the associations are restored and the base
        // fixture is torn down.
        SetExportChoiceDialog({});
        SetExportProgressFactory({});
        SetFileAssociations(std::move(FOldAssoc));
        ResultsWindowTest::TearDown();
    }
    // "Export..." with the type chosen in the choice dialog, viewed or saved; then the options
    // dialog of the type gets the title.
    bool Export(TExportType type, bool view, const QString& title)
    {
        // Both flags are set inside the handlers and checked after Execute, so a dialog that never
        // appeared fails the test.
        bool choiceSeen = false, optionsSeen = false;
        // Only the choice form is handled; any other modal widget is ignored. The flags are
        // captured by reference and the arguments by value.
        WhenModal([&, type, view, title](QWidget* w) {
            auto* choice = qobject_cast<TExportChoiceForm*>(w);
            if (!choice)
                return;
            choiceSeen = true;
            // If no entry has the type's name, findText gives -1 and the combo is left with no
            // selection.
            choice->ExportTypeComboBox->setCurrentIndex(choice->ExportTypeComboBox->findText(ExportTypeNames[type]));
            (view ? choice->ViewRadioButton : choice->FileRadioButton)->click();
            // This handler is registered before OK is clicked, so it is in place when the next
            // dialog opens.
            WhenModal([&, type, title](QWidget* next) {
                // HTML has its own dialog, where the title is shown only with the checkbox ticked;
                // every other type uses the shared options form.
                if (type == xHTML) {
                    auto* html = qobject_cast<TExportHTMLForm*>(next);
                    if (!html)
                        return;
                    optionsSeen = true;
                    html->TitleEdit->setText(title);
                    html->cbxDisplayTitle->setChecked(true);
                    html->ExportButton->click();
                    return;
                }
                auto* options = qobject_cast<TExportOptionsForm*>(next);
                if (!options)
                    return;
                optionsSeen = true;
                options->TitleEdit->setText(title);
                options->ExportBtn->click();
            });
            choice->OKBtn->click();
        });
        // Execute drives the whole chain; the cancel test expects false from it when nothing is
        // exported.
        const bool done = FForm->ExportDBGrid1->Execute();
        EXPECT_TRUE(choiceSeen && optionsSeen) << ExportTypeNames[type].toStdString();
        return done;
    }
    std::unique_ptr<TFileAssociations> FOldAssoc;
    TExportOptionsForm* FOptionsForm = nullptr;
    TExportHTMLForm* FHtmlForm = nullptr;
};

TEST_F(ExportRoad, EveryAllowedTypeSavedToAFile)
{
    struct Case {
        TExportType Type;
        const char* Ext;
    };
    // Tab-delimited uses "tab.txt", so its file does not overwrite the plain text one.
    const Case cases[] = {
        {xHTML, "htm"},     {xMicrosoft_Word, "doc"},       {xMicrosoft_Excel, "xls"},        {xText, "txt"},
        {xRichText, "rtf"}, {xText_Comma_Delimited, "csv"}, {xText_Tab_Delimited, "tab.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(ExportTypeNames[c.Type].toStdString());
        const QString file = QDir(FEnv.WorkDir()).filePath(QStringLiteral("out.") + QLatin1String(c.Ext));
        // The save dialog's answer is queued before each export.
        FDialogs->FileAnswers.push_back(file);
        // Messages are cleared so each type is checked only against its own messages.
        FDialogs->Messages.clear();
        EXPECT_TRUE(Export(c.Type, false, S("Shop ä")));
        EXPECT_TRUE(FDialogs->Messages.empty()) << FDialogs->Texts().join('|').toStdString();
        EXPECT_GT(QFileInfo(file).size(), 0);
    }
    // Read back by Python's own readers.
    EXPECT_EQ(PythonReads("import csv,sys\nrows=list(csv.reader(open(sys.argv[1],encoding='utf-8',newline='')))\n"
                          "print(rows[-2][1]+'|'+rows[-1][2])",
                          QDir(FEnv.WorkDir()).filePath(QStringLiteral("out.csv"))),
              S("Grüße, \"A\"|3.75"));
    // In C++ the delimiter is written '\\t', so Python receives '\t'.
    EXPECT_EQ(PythonReads("import csv,sys\nrows=list(csv.reader(open(sys.argv[1],encoding='utf-8',newline=''),"
                          "delimiter='\\t'))\nprint(rows[-1][1])",
                          QDir(FEnv.WorkDir()).filePath(QStringLiteral("out.tab.txt"))),
              S("plain"));
    // Tab-delimited: a TAB after the last caption, none after the last value of a row.
    QFile tab(QDir(FEnv.WorkDir()).filePath(QStringLiteral("out.tab.txt")));
    ASSERT_TRUE(tab.open(QIODevice::ReadOnly));
    // Splitting on CRLF leaves a final empty string, which shows that the file ends with a line
    // break.
    EXPECT_EQ(QString::fromUtf8(tab.readAll()).split(QStringLiteral("\r\n")),
              (QStringList{S("id\tname\tamount\t"), S("1\tGrüße, \"A\"\t2.50"), S("2\tplain\t3.75"), QString()}));
    // The parser collects every stripped text node and keeps only the known values, so their order
    // is the order in the page; errors='replace' keeps bytes that are not UTF-8 from stopping the
    // read.
    EXPECT_EQ(PythonReads("import html.parser,sys\nclass P(html.parser.HTMLParser):\n"
                          "  t=[]\n  def handle_data(self,d):\n    self.t.append(d.strip())\n"
                          "p=P();p.feed(open(sys.argv[1],encoding='utf-8',errors='replace').read())\n"
                          "print('|'.join(x for x in p.t if x in ('Shop ä','plain','Grüße, \"A\"')))",
                          QDir(FEnv.WorkDir()).filePath(QStringLiteral("out.htm"))),
              // The page's title and the title shown above the table, then the cells.
              S("Shop ä|Shop ä|Grüße, \"A\"|plain"));
}

TEST_F(ExportRoad, ViewedFormatsOpenWithTheirProgramAndTheClipboardTakesTheRows)
{
    // Each viewed type must hand exactly one file to the opener, and that file's name must start
    // with "exp".
    for (TExportType type : {xHTML, xText_Comma_Delimited}) {
        SCOPED_TRACE(ExportTypeNames[type].toStdString());
        FDialogs->Opened.clear();
        EXPECT_TRUE(Export(type, true, S("Viewed")));
        ASSERT_EQ(FDialogs->Opened.size(), 1);
        EXPECT_TRUE(QFileInfo(FDialogs->Opened.first()).fileName().startsWith(S("exp")));
    }
    FDialogs->Messages.clear();
    // A clipboard export writes no file and is confirmed by a single message.
    EXPECT_TRUE(Export(xClipboard, true, S("Clip")));
    EXPECT_EQ(FDialogs->Texts(), QStringList{S("Successfully Exported to Clipboard")});
    EXPECT_TRUE(QGuiApplication::clipboard()->text().contains(S("plain")));
}

TEST_F(ExportRoad, CancelInEitherDialogExportsNothing)
{
    const QString file = QDir(FEnv.WorkDir()).filePath(QStringLiteral("never.csv"));
    // A save answer is queued, but neither cancelled path may use it.
    FDialogs->FileAnswers.push_back(file);
    WhenModal([](QWidget* w) {
        if (auto* choice = qobject_cast<TExportChoiceForm*>(w))
            choice->CancelBtn->click();
    });
    // The first run is cancelled in the choice dialog; the second gets past it and is cancelled in
    // the options dialog.
    EXPECT_FALSE(FForm->ExportDBGrid1->Execute());
    WhenModal([](QWidget* w) {
        auto* choice = qobject_cast<TExportChoiceForm*>(w);
        if (!choice)
            return;
        choice->ExportTypeComboBox->setCurrentIndex(
            choice->ExportTypeComboBox->findText(ExportTypeNames[xText_Comma_Delimited]));
        choice->FileRadioButton->click();
        WhenModal([](QWidget* next) {
            if (auto* options = qobject_cast<TExportOptionsForm*>(next))
                options->CancelBtn->click();
        });
        choice->OKBtn->click();
    });
    EXPECT_FALSE(FForm->ExportDBGrid1->Execute());
    // Neither cancelled path may have created the queued file.
    EXPECT_FALSE(QFileInfo::exists(file));
}

} // namespace
