// The export choice dialog over file associations kept in the settings store, and the progress
// window's steps.
#include "export/ExportChoiceDialog.h"

#include "export/ExportTexts.h"
#include "export/ProgressForm.h"
#include "tests/export/ExportTestSupport.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>

#include <gtest/gtest.h>

namespace {

using namespace exporttest;

// Initializing this namespace-scope constant makes UseTestApplication run during static
// initialization, before any test body in this file.
const bool registered = UseTestApplication();

// Copies every entry of ExportTypeNames, in that order, into a list, so a form can be built that
// offers every format.
QStringList AllNames()
{
    QStringList names;
    for (const QString& n : ExportTypeNames)
        names << n;
    return names;
}

// Each test gets its own ExportEnvironment in FEnv, and SetUp adds viewer registrations and icon
// entries to it.
class ExportChoice : public ::testing::Test {
protected:
    void SetUp() override
    {
        // HTML has a viewer with an icon of its own, Excel one without; CSV none at all.
        ExportEnvironment::RegisterViewer(QStringLiteral("htm"), QStringLiteral("htmlfile"));
        ExportEnvironment::RegisterViewer(QStringLiteral("xls"), QStringLiteral("Excel.Sheet"));
        // The false argument registers the Word class without an open command, so the viewing test
        // expects Word to be offered for saving only.
        ExportEnvironment::RegisterViewer(QStringLiteral("doc"), QStringLiteral("Word.Doc"), false);
        // A 32x32 red PNG in the work directory is the one file that both DefaultIcon values point
        // at.
        QImage icon(32, 32, QImage::Format_ARGB32);
        icon.fill(Qt::red);
        const QString iconFile = FEnv.Env.WorkDir() + QStringLiteral("/viewer.png");
        // If the icon cannot be written, the ASSERT stops SetUp, and the icon checks below would
        // mean nothing.
        ASSERT_TRUE(icon.save(iconFile));
        TRegistry reg(HKEY_CLASSES_ROOT);
        ASSERT_TRUE(reg.OpenKey(QStringLiteral("\\htmlfile\\DefaultIcon"), true));
        // The htmlfile value carries a ",0" index after the path. The Excel.Sheet value below
        // names the file alone, which the viewing test expects to show no icon.
        reg.WriteString(QString(), iconFile + QStringLiteral(",0"));
        reg.CloseKey();
        ASSERT_TRUE(reg.OpenKey(QStringLiteral("\\Excel.Sheet\\DefaultIcon"), true));
        reg.WriteString(QString(), iconFile);
        reg.CloseKey();
    }
    // ExportType and ItemCount are set before show(), because the caption and preselected entry
    // are checked right after showing.
    void Show(TExportChoiceForm& form, TExportType type, int count)
    {
        form.ExportType = type;
        form.ItemCount = count;
        form.show();
    }
    // Selects by display text. A type missing from the combo makes findText return -1, and
    // setCurrentIndex(-1) leaves nothing selected.
    void Pick(TExportChoiceForm& form, TExportType type)
    {
        form.ExportTypeComboBox->setCurrentIndex(form.ExportTypeComboBox->findText(ExportTypeNames[type]));
    }
    // True when Image1 holds a non-null pixmap, i.e. the form found an icon for the current
    // format.
    static bool HasIcon(const TExportChoiceForm& form) { return !form.Image1->pixmap().isNull(); }
    ExportEnvironment FEnv;
};

TEST_F(ExportChoice, CaptionsAndPreselection)
{
    struct Case {
        int Count;
        TExportType Type;
        const char* Caption;
        const char* Selected;
    };
    // Counts of 0 and -1 both give the plain caption, while a positive count goes into it: 5 gives
    // "Export 5 Items". The preselected entry is the requested type's name, if listed.
    const Case cases[] = {
        {0, xMicrosoft_Excel, "Export Items", "Microsoft Excel"},
        {-1, xText, "Export Items", "Text"},
        {5, xHTML, "Export 5 Items", "HTML"},
        // Not among the listed formats: the first one.
        {2, xDIF, "Export 2 Items", "HTML"},
    };
    for (const Case& c : cases) {
        // Each case uses a fresh form offering only HTML, Excel and Text, so xDIF is absent and
        // the first entry, HTML, is selected instead.
        TExportChoiceForm form({ExportTypeNames[xHTML], ExportTypeNames[xMicrosoft_Excel], ExportTypeNames[xText]});
        Show(form, c.Type, c.Count);
        EXPECT_EQ(form.windowTitle(), QLatin1String(c.Caption));
        EXPECT_EQ(form.ExportTypeComboBox->currentText(), QLatin1String(c.Selected));
    }
    // With every format offered, the buttons carry "&" accelerators, the group title keeps a
    // trailing space, and ViewChosen starts true before any user action.
    TExportChoiceForm form(AllNames());
    EXPECT_EQ(form.OKBtn->text(), QStringLiteral("&Ok"));
    EXPECT_EQ(form.CancelBtn->text(), QStringLiteral("&Cancel"));
    EXPECT_EQ(form.GroupBox1->title(), QStringLiteral("Please choose an Export Format "));
    EXPECT_EQ(form.ViewRadioButton->text(), QStringLiteral("&View on Screen"));
    EXPECT_EQ(form.FileRadioButton->text(), QStringLiteral("Export to &File"));
    EXPECT_TRUE(form.ViewChosen);
}

TEST_F(ExportChoice, ViewingOnlyWhereAProgramShowsTheFormat)
{
    // One form is used for all cases, so each pick starts from the state the previous pick left.
    TExportChoiceForm form(AllNames());
    Show(form, xHTML, 3);
    struct Case {
        TExportType Type;
        bool FileEnabled, ViewEnabled, ViewChosen, Icon;
    };
    // Clipboard disables both radio buttons yet keeps View checked and shows an icon. The final
    // HTML row checks that leaving the clipboard re-enables both buttons.
    const Case cases[] = {
        {xHTML, true, true, true, true},
        // Registered with an icon file but no index: no icon.
        {xMicrosoft_Excel, true, true, true, false},
        // A class without "shell\open", and no class at all.
        {xMicrosoft_Word, true, false, false, false},
        {xText_Comma_Delimited, true, false, false, false},
        {xClipboard, false, false, true, true},
        {xHTML, true, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(ExportTypeNames[c.Type].toStdString());
        Pick(form, c.Type);
        EXPECT_EQ(form.FileRadioButton->isEnabled(), c.FileEnabled);
        EXPECT_EQ(form.ViewRadioButton->isEnabled(), c.ViewEnabled);
        EXPECT_EQ(form.ViewRadioButton->isChecked(), c.ViewChosen);
        EXPECT_EQ(form.ViewChosen, c.ViewChosen);
        EXPECT_EQ(HasIcon(form), c.Icon);
    }
    // The user may still save what a viewer could show.
    form.FileRadioButton->click();
    // Clicking File clears ViewChosen even though HTML has a viewer, and OK keeps HTML as the
    // ExportType.
    EXPECT_FALSE(form.ViewChosen);
    form.OKBtn->click();
    EXPECT_EQ(form.ExportType, xHTML);
}

TEST_F(ExportChoice, NoFormatNoExport)
{
    // An empty name list leaves nothing to choose, so OK and both radio buttons are disabled.
    TExportChoiceForm form({});
    Show(form, xHTML, 1);
    EXPECT_FALSE(form.OKBtn->isEnabled());
    EXPECT_FALSE(form.ViewRadioButton->isEnabled() || form.FileRadioButton->isEnabled());
}

TEST_F(ExportChoice, ExecuteAsksThroughTheDialog)
{
    UseExportWindows();
    SqliteBackend db;
    // Open's result is compared with an empty string, so success returns no error text.
    ASSERT_TRUE(db.Open(FEnv.Env.WorkDir(), QStringLiteral("select id, name from %1 order by id")).isEmpty());
    ResultGrid grid(db.DataSet());
    TExportDBGrid e;
    e.SetDBGrid(&grid.View);
    // Only HTML and CSV are allowed, so the combo lists just those two, and LastChosenType makes
    // CSV the preselected entry.
    e.SetAllowedTypes({xHTML, xText_Comma_Delimited});
    e.LastChosenType = xText_Comma_Delimited;
    const QString target = FEnv.Env.WorkDir() + QStringLiteral("/chosen.csv");
    // The queued answer stands in for the save dialog's path, so the file export writes to target.
    FEnv.Dialogs->FileAnswers.push_back(target);
    QStringList seen;
    // The callback runs once the choice form is modal. It records each entry, then the current
    // one, then presses OK.
    WhenModal([&](QWidget* w) {
        auto* form = qobject_cast<TExportChoiceForm*>(w);
        ASSERT_NE(form, nullptr);
        for (int i = 0; i < form->ExportTypeComboBox->count(); ++i)
            seen << form->ExportTypeComboBox->itemText(i);
        seen << form->ExportTypeComboBox->currentText();
        form->OKBtn->click();
    });
    EXPECT_TRUE(e.Execute());
    EXPECT_EQ(seen, (QStringList{"HTML", "Comma-Delimited Text (CSV)", "Comma-Delimited Text (CSV)"}));
    // CSV has no viewer registered in the fixture, so accepting the preselection means exporting
    // to a file, not viewing.
    EXPECT_FALSE(e.ViewOnly());
    EXPECT_TRUE(QFileInfo(target).size() > 0);

    // Cancelling the dialog makes Execute return false.
    WhenModal([](QWidget* w) { qobject_cast<TExportChoiceForm*>(w)->CancelBtn->click(); });
    EXPECT_FALSE(e.Execute());
    // Both hooks are cleared so later tests do not see this test's dialog or progress window.
    SetExportChoiceDialog({});
    SetExportProgressFactory({});
}

// Over the desktop's associations, whose viewer lookup runs a program that may take seconds:
// arrowing through the formats never waits on it, each format is asked once, and each answer
// shows as it comes in.
TEST(ExportChoiceDesktop, FormatsAreLookedUpOnceAndNeverInTheGuiThread)
{
    // The work directory holds the fake program, the log of what was asked, and the release file
    // the program waits for.
    TempEnvironment env;
    const QString bin = QDir(env.WorkDir()).filePath(QStringLiteral("bin"));
    ASSERT_TRUE(QDir().mkpath(bin));
    const QString log = QDir(env.WorkDir()).filePath(QStringLiteral("asked.log"));
    const QString release = QDir(env.WorkDir()).filePath(QStringLiteral("release"));
    // A desktop that answers only once the test lets it: a program for every type.
    const QString script = QDir(bin).filePath(QStringLiteral("xdg-mime"));
    {
        QFile f(script);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The script appends its third argument to the log, polls every 0.05 s until the release
        // file exists, then prints a desktop entry name. Every lookup therefore blocks until the
        // test creates that file.
        f.write(QStringLiteral("#!/bin/sh\necho \"$3\" >> '%1'\nwhile [ ! -e '%2' ]; do sleep 0.05; done\n"
                               "echo viewer.desktop\n")
                    .arg(log, release)
                    .toUtf8());
        // The script needs the owner execute bit, so it can run when found through PATH.
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    const QByteArray oldPath = qgetenv("PATH");
    // Putting bin first in PATH makes this script shadow any system xdg-mime. The old value is
    // restored at the end.
    qputenv("PATH", bin.toUtf8() + ':' + oldPath);
    // SetFileAssociations returns the service it replaces, which is kept here to put back after
    // the form is gone.
    auto oldService = SetFileAssociations(CreateDesktopFileAssociations());

    // The clipboard is included so the count of four below shows that it is never looked up.
    const QStringList names{ExportTypeNames[xHTML], ExportTypeNames[xMicrosoft_Word], ExportTypeNames[xRichText],
                            ExportTypeNames[xText_Comma_Delimited], ExportTypeNames[xClipboard]};
    {
        TExportChoiceForm form(names);
        form.ExportType = xHTML;
        form.show();
        // Two passes over all five entries while every lookup is still blocked. The loop finishing
        // at all shows that changing the selection does not wait for an answer.
        for (int round = 0; round < 2; ++round)
            for (int i = 0; i < names.size(); ++i)
                form.ExportTypeComboBox->setCurrentIndex(i);
        // Nothing answered yet: every format still offers both choices.
        form.ExportTypeComboBox->setCurrentIndex(0);
        EXPECT_TRUE(form.ViewRadioButton->isEnabled());
        EXPECT_TRUE(form.FileRadioButton->isEnabled());

        // Creating the release file lets every waiting script print its answer and exit.
        QFile(release).open(QIODevice::WriteOnly);
        // WaitFor polls until the cached answer for CSV exists; has_value() means the lookup for
        // that type has finished.
        ASSERT_TRUE(
            WaitFor([&] { return TExportXComponent::KnownViewerRegistered(xText_Comma_Delimited).has_value(); }));
        // HTML, still selected, shows View enabled and checked once its answer arrives, without
        // any further user action.
        EXPECT_TRUE(form.ViewRadioButton->isEnabled());
        EXPECT_TRUE(form.ViewRadioButton->isChecked());
        QFile asked(log);
        ASSERT_TRUE(asked.open(QIODevice::ReadOnly));
        // Each log line is one lookup. Removing duplicates and comparing the sizes shows that no
        // type was asked twice, even after two passes.
        QStringList types = QString::fromUtf8(asked.readAll()).split(u'\n', Qt::SkipEmptyParts);
        const qsizetype all = types.size();
        types.removeDuplicates();
        EXPECT_EQ(types.size(), all) << "each type asked once: " << types.join(u',').toStdString();
        EXPECT_EQ(all, 4) << "all but the clipboard";
    }
    SetFileAssociations(std::move(oldService));
    qputenv("PATH", oldPath);
}

TEST(ProgressForm, StepsByTheItemCount)
{
    struct Case {
        int Count;
        int StepSize;
        int Maximum;
    };
    // Up to 24 items step one per item. Larger counts step further, and the maximum is count /
    // step in integer division: 1000 items step by 41 giving 24, and 25 items step by 2 giving 12.
    const Case cases[] = {{1000, 41, 24}, {10, 1, 10}, {24, 1, 24}, {25, 2, 12}, {0, 1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Count);
        TProgressForm form(QStringLiteral("Exporting..."), QString(), EC_Strings::rsProgressTime, c.Count);
        EXPECT_EQ(form.StepSize, c.StepSize);
        EXPECT_EQ(form.ProgressBar->maximum(), c.Maximum);
        EXPECT_FALSE(form.CountMissing);
        // Stepping through every item number from 1 to the count fills the bar exactly to its
        // maximum.
        for (int n = 1; n <= c.Count; ++n)
            form.StepProgress(n);
        EXPECT_EQ(form.ProgressBar->value(), c.Maximum);
    }
    // With a step of 41, calling with 40 leaves the bar at 0, while 41 and 82 each advance it by
    // one.
    TProgressForm form(QStringLiteral("Exporting..."), QString(), EC_Strings::rsProgressTime, 1000);
    form.StepProgress(40);
    EXPECT_EQ(form.ProgressBar->value(), 0);
    form.StepProgress(41);
    form.StepProgress(82);
    EXPECT_EQ(form.ProgressBar->value(), 2);
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Exporting..."));
}

TEST(ProgressForm, WithoutACountItSaysHowManyAndHowLong)
{
    // A count of -1 sets CountMissing. The bar is hidden, and the text panel reports the number of
    // items and the elapsed seconds with two decimals.
    TProgressForm form(QStringLiteral("Exporting..."), QString(), EC_Strings::rsProgressTime, -1);
    EXPECT_TRUE(form.CountMissing);
    EXPECT_EQ(form.StepSize, 1);
    EXPECT_TRUE(form.ProgressBar->isHidden());
    EXPECT_FALSE(form.ExportPanel->isHidden());
    form.StepProgress(250);
    const QRegularExpression text(QStringLiteral("^250 Items Exported in \\d+\\.\\d\\d Seconds\\.$"));
    EXPECT_TRUE(text.match(form.ExportPanel->text()).hasMatch()) << form.ExportPanel->text().toStdString();

    // Esc hides it; the export goes on stepping it.
    form.Show();
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&form, &esc);
    EXPECT_FALSE(form.isVisible());
    form.StepProgress(251);
    EXPECT_TRUE(form.ExportPanel->text().startsWith(QStringLiteral("251 Items")));
}

} // namespace
