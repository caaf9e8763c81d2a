// The export options dialog as the grid's begin-export handler uses it: through its hook, with
// the preset it is given, and keeping what the user entered for the next export.
#include "export/ExportOptionsDialog.h"

#include "export/ExportDialogHooks.h"
#include "platform/ui/Colors.h"
#include "platform/ui/Dialogs.h"
#include "tests/support/TestSupport.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// Binding the call's result to a namespace-scope constant makes UseTestApplication run during
// static initialisation, before any test in this file starts.
const bool registered = UseTestApplication();

// The footer "old footer" is a marker: a later check against it shows whether the dialog wrote
// Excel page texts back into the choice.
TExportOptionsChoice Preset(TExportType type)
{
    // As the grid's begin-export handler presets it.
    TExportOptionsChoice choice;
    choice.ExportType = type;
    choice.Options = TExportOptions{ShowColHeaders, ShowProgress};
    choice.XL_Options.PageFooter = QStringLiteral("old footer");
    return choice;
}

// Shows the dialog through its hook; act runs on the showing dialog.
int ShowThroughHook(TExportOptionsChoice& choice, std::function<void(TExportOptionsForm*)> act)
{
    // The callback is registered before the show call, because act is what clicks a button to end
    // the modal run and let ShowExportOptionsDialog return.
    WhenModal([act](QWidget* w) {
        auto* form = qobject_cast<TExportOptionsForm*>(w);
        // ASSERT_NE returns only from this lambda, so a shown widget of another type records a
        // failure and skips act.
        ASSERT_NE(form, nullptr);
        act(form);
    });
    // The modal result comes back as the return value, while the entered values come back through
    // choice.
    return ShowExportOptionsDialog(choice);
}

TEST(ExportOptionsForm, UntouchedExportGetsTheTitleAndColumnHeadersOnly)
{
    // The title is read from a form built here before any export has run.
    TExportOptionsForm form;
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Export Options"));
    TExportOptionsChoice choice = Preset(xText);
    EXPECT_EQ(ShowThroughHook(choice, [](TExportOptionsForm* f) { f->ExportBtn->click(); }), mrOk);
    // The preset leaves Title empty, so this is the text the dialog supplies when the user types
    // none.
    EXPECT_EQ(choice.Title, QStringLiteral("My Title"));
    // No box was touched, so the preset's options come back with nothing added or removed.
    EXPECT_EQ(choice.Options, (TExportOptions{ShowColHeaders, ShowProgress}));
    EXPECT_TRUE(choice.HeaderLines.isEmpty());
    EXPECT_TRUE(choice.FooterLines.isEmpty());
    // Not an Excel export: its page texts stay as they were.
    EXPECT_EQ(choice.XL_Options.PageFooter, QStringLiteral("old footer"));
}

TEST(ExportOptionsForm, BoxesAddOrRemoveAndTheEntriesStayForTheNextExport)
{
    TExportOptionsForm form;
    TExportOptionsChoice choice = Preset(xMicrosoft_Excel);
    EXPECT_EQ(ShowThroughHook(choice,
                              [](TExportOptionsForm* f) {
                                  // For an Excel export the footer edit holds the dialog's own
                                  // default page footer, not the preset's "old footer".
                                  EXPECT_TRUE(f->ExcelPanel->isEnabled());
                                  EXPECT_EQ(f->ExcelFooterEdit->text(), QStringLiteral("Page &P of &N"));
                                  EXPECT_TRUE(f->ExcelHeaderEdit->text().isEmpty());
                                  f->TitleEdit->setText(QStringLiteral("Orders ä"));
                                  f->cbxNumberRows->setChecked(true);
                                  f->cbxTimestamp->setChecked(true);
                                  // Ticking this box removes ShowColHeaders, as the expected
                                  // options below show, while the other two boxes add NumberRows
                                  // and TimeStamp.
                                  f->cbxSuppressColHeaders->setChecked(true);
                                  f->HeaderMemo->setPlainText(QStringLiteral("one\ntwo"));
                                  f->FooterMemo->setPlainText(QStringLiteral("end"));
                                  f->ExcelHeaderEdit->setText(QStringLiteral("&D"));
                                  f->ExportBtn->click();
                              }),
              mrOk);
    EXPECT_EQ(choice.Title, QStringLiteral("Orders ä"));
    EXPECT_EQ(choice.Options, (TExportOptions{NumberRows, TimeStamp, ShowProgress}));
    EXPECT_EQ(choice.HeaderLines, (QStringList{"one", "two"}));
    EXPECT_EQ(choice.FooterLines, QStringList{"end"});
    EXPECT_EQ(choice.XL_Options.PageHeader, QStringLiteral("&D"));
    // The footer edit was left unchanged, so its default text replaces the preset's footer.
    EXPECT_EQ(choice.XL_Options.PageFooter, QStringLiteral("Page &P of &N"));

    // A Word export next: the entries are back, the Excel panel is not for it.
    choice = Preset(xMicrosoft_Word);
    EXPECT_EQ(ShowThroughHook(choice,
                              [](TExportOptionsForm* f) {
                                  // For a non-Excel type the panel is disabled and its edits take
                                  // the inactive-caption colour as their base.
                                  EXPECT_FALSE(f->ExcelPanel->isEnabled());
                                  EXPECT_EQ(f->ExcelHeaderEdit->palette().color(QPalette::Base),
                                            ColorToQColor(clInactiveCaption, f->palette()));
                                  // Preset built a fresh choice with an empty Title, so this text
                                  // can only come from the dialog's previous run.
                                  EXPECT_EQ(f->TitleEdit->text(), QStringLiteral("Orders ä"));
                                  // Only the header memo is cleared; the footer memo keeps "end"
                                  // from the previous run.
                                  f->HeaderClearBtn->click();
                                  f->ExportBtn->click();
                              }),
              mrOk);
    EXPECT_TRUE(choice.HeaderLines.isEmpty());
    EXPECT_EQ(choice.FooterLines, QStringList{"end"});
    // The fresh preset had an empty page header, and a Word export writes neither page text, so
    // the "&D" entered earlier does not reach the choice.
    EXPECT_EQ(choice.XL_Options.PageHeader, QString());
    EXPECT_EQ(choice.XL_Options.PageFooter, QStringLiteral("old footer"));
}

TEST(ExportOptionsForm, MemoLinesAsTheUserSeesThem)
{
    // A final line break starts no line; a blank line typed before it stays.
    const struct {
        const char* Memo;
        QStringList Lines;
    } cases[] = {
        {"", {}},
        {"one\n", {"one"}},
        {"one\ntwo\n", {"one", "two"}},
        {"one\n\n", {"one", ""}},
        {"\n", {""}},
        {"one\ntwo", {"one", "two"}},
    };
    TExportOptionsForm form;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Memo);
        TExportOptionsChoice choice = Preset(xText);
        // The return value is not checked here; each case looks only at the lines written back
        // after the Export click.
        ShowThroughHook(choice, [&](TExportOptionsForm* f) {
            f->HeaderMemo->setPlainText(QString::fromUtf8(c.Memo));
            f->FooterMemo->setPlainText(QString::fromUtf8(c.Memo));
            f->ExportBtn->click();
        });
        EXPECT_EQ(choice.HeaderLines, c.Lines);
        EXPECT_EQ(choice.FooterLines, c.Lines);
    }
}

TEST(ExportOptionsForm, ShowsOverTheMiddleOfTheMainWindow)
{
    QMainWindow main;
    main.setGeometry(20, 30, 700, 540);
    main.show();
    TExportOptionsForm form;
    TExportOptionsChoice choice = Preset(xText);
    QPoint centre;
    ShowThroughHook(choice, [&](TExportOptionsForm* f) {
        // The centre is taken while the dialog is shown, before Cancel closes it.
        centre = f->frameGeometry().center();
        f->CancelBtn->click();
    });
    const QPoint expected = main.frameGeometry().center();
    // A tolerance of one pixel allows for the integer rounding of a rectangle's centre.
    EXPECT_LE(std::abs(centre.x() - expected.x()), 1) << centre.x() << " " << expected.x();
    EXPECT_LE(std::abs(centre.y() - expected.y()), 1) << centre.y() << " " << expected.y();
}

TEST(ExportOptionsForm, CancelLeavesTheChoiceUntouched)
{
    TExportOptionsForm form;
    TExportOptionsChoice choice = Preset(xMicrosoft_Excel);
    choice.Title = QStringLiteral("given");
    EXPECT_EQ(ShowThroughHook(choice,
                              [](TExportOptionsForm* f) {
                                  f->cbxNumberRows->setChecked(true);
                                  // These edits are made and then dropped by Cancel, so neither
                                  // NumberRows nor the page header reaches the choice.
                                  f->ExcelHeaderEdit->setText(QStringLiteral("x"));
                                  f->CancelBtn->click();
                              }),
              mrCancel);
    // Cancel keeps even a title set by the caller, rather than the dialog's default.
    EXPECT_EQ(choice.Title, QStringLiteral("given"));
    EXPECT_EQ(choice.Options, (TExportOptions{ShowColHeaders, ShowProgress}));
    EXPECT_EQ(choice.XL_Options.PageHeader, QString());
}

} // namespace
