// The HTML export dialog: its choice at "Export", the standard templates it shows, the custom
// template it builds, the colour edits' key filter and apply-on-leave rules, the colour texts,
// and the hook through which the grid's export shows it.
#include "export/ExportHtmlDialog.h"

#include "export/ExportDialogHooks.h"
#include "export/ExportWriter.h"
#include "platform/SysUtils.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ListBox.h"
#include "tests/support/ListClicks.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QFocusEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

// Initializing this namespace-scope constant makes UseTestApplication run before any test body
// here.
const bool registered = UseTestApplication();

using Panel = TColorPanel* TExportHTMLForm::*;
using Edit = QLineEdit* TExportHTMLForm::*;

// Eleven fields separated by ten semicolons, with the font as the sixth. The untouched panels give
// white everywhere, and Arial comes from the font answer.
const QString kWhiteArial =
    QStringLiteral("FFFFFF;FFFFFF;FFFFFF;FFFFFF;FFFFFF;Arial;FFFFFF;FFFFFF;FFFFFF;FFFFFF;FFFFFF");

// FScripted supplies scripted dialogs. FDialogs queues font, colour and file answers and records
// the messages and questions shown.
class ExportHtmlDialog : public ::testing::Test {
protected:
    // Shows the form modally, does what the user does, then presses the closing button.
    static int Show(TExportHTMLForm& form, const std::function<void()>& act,
                    QPushButton* TExportHTMLForm::*button = &TExportHTMLForm::ExportButton)
    {
        // The action is registered before exec() because exec() blocks until the closing button is
        // clicked. The reference captures stay valid because the callback runs inside exec().
        WhenModal([&form, &act, button](QWidget*) {
            act();
            (form.*button)->click();
        });
        return form.exec();
    }

    // A mouse click on an entry of the standard template list (the form must be showing).
    static void ClickTemplate(TExportHTMLForm& form, THTML_Template entry)
    {
        // The item row is the enum value itself, so the list order must match THTML_Template.
        QListWidget* list = form.ListBox1;
        ClickListItem(list, list->item(entry));
    }

    static void Leave(QLineEdit* edit, Qt::FocusReason reason = Qt::TabFocusReason)
    {
        // Sends only a FocusOut event with the given reason. The tests vary the reason to see when
        // leaving an edit applies its colour.
        QFocusEvent out(QEvent::FocusOut, reason);
        QApplication::sendEvent(edit, &out);
    }

    static void Press(QLineEdit* edit, int key, const QString& text)
    {
        // The key event goes straight to the edit with its text, so the edit's key filter sees it
        // the way it sees typing.
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
        QApplication::sendEvent(edit, &press);
    }

    // FScripted is declared first, so it exists when FDialogs is initialized from it.
    ScriptedDialogsScope FScripted;
    TScriptedDialogs* FDialogs = FScripted.Dialogs;
};

TEST_F(ExportHtmlDialog, ExportUntouchedGivesClassicWithNothingElse)
{
    TExportHTMLForm form;
    EXPECT_EQ(form.windowTitle(), QStringLiteral("HTML Export Options"));
    EXPECT_GE(form.width(), 569);
    EXPECT_GE(form.height(), 377);
    // Equal minimum and maximum sizes mean the dialog cannot be resized.
    EXPECT_EQ(form.minimumSize(), form.maximumSize());
    ASSERT_EQ(form.ListBox1->count(), 9);
    // The htPlain entry keeps its trailing spaces.
    EXPECT_EQ(form.ListBox1->item(htPlain)->text(), QStringLiteral("htPlain                   "));
    EXPECT_EQ(form.ListBox1->item(htBW)->text(), QStringLiteral("htBW"));
    // The custom template group stays disabled until CheckBox1 is ticked.
    EXPECT_FALSE(form.GroupBox1->isEnabled());
    EXPECT_EQ(form.UserTemplatesListBox->count(), 0);
    for (QWidget* w :
         std::initializer_list<QWidget*>{form.UserTemplatesListBox, form.AddButton, form.RemoveButton, form.SaveButton})
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    EXPECT_EQ(form.OddRowColorEdit->text(), QStringLiteral("FFFFFF"));
    EXPECT_EQ(form.OddRowColorEdit->maxLength(), 6);

    // Pressing Export on an untouched form gives htClassic, no custom template, no options and an
    // empty title.
    ASSERT_EQ(Show(form, [] {}), QDialog::Accepted);
    EXPECT_EQ(form.HTMLTemplate, htClassic);
    EXPECT_FALSE(form.UseCustomTemplate);
    EXPECT_TRUE(form.CustomTemplate.isEmpty());
    EXPECT_EQ(form.HTMLOptions, THTML_Options{});
    EXPECT_EQ(form.Options, TExportOptions{});
    EXPECT_TRUE(form.Title.isEmpty());
}

TEST_F(ExportHtmlDialog, ChoosingAStandardTemplateShowsItsColoursAndFont)
{
    struct Case {
        THTML_Template Entry;
        Panel ThePanel;
        Edit TheEdit;
        QRgb Color;
        const char* Digits;
        const char* Font;
    };
    const Case cases[] = {
        // The template names the link colour.
        {htSimple, &TExportHTMLForm::LinkColorPanel, &TExportHTMLForm::LinkColorEdit, 0x0000FF, "0000FF",
         "Arial,Helvetica"},
        // The odd-row field has no "#".
        {htMS_Money, &TExportHTMLForm::OddRowColorPanel, &TExportHTMLForm::OddRowColorEdit, 0xFFFBF0, "FFFBF0",
         "Arial,Helvetica"},
        {htClassic, &TExportHTMLForm::BGColorPanel, &TExportHTMLForm::BGColorEdit, 0x333399, "333399",
         "Arial,Helvetica"},
        {htPlain, &TExportHTMLForm::ColumnHeadBGColorPanel, &TExportHTMLForm::ColHeadBGColorEdit, 0x068FE6, "068FE6",
         ""},
        {htOlive, &TExportHTMLForm::TableFontColorPanel, &TExportHTMLForm::TableFontColorEdit, 0x5F605F, "5F605F",
         "Verdana,Arial,Helvetica"},
    };
    TExportHTMLForm form;
    form.show();
    // One form is shared, so each click must replace every colour and the font left by the
    // previous template.
    for (const Case& c : cases) {
        SCOPED_TRACE(form.ListBox1->item(c.Entry)->text().toStdString());
        ClickTemplate(form, c.Entry);
        EXPECT_EQ(form.HTMLTemplate, c.Entry);
        EXPECT_EQ((form.*c.ThePanel)->Color(), QColor(c.Color));
        EXPECT_EQ((form.*c.TheEdit)->text(), QLatin1String(c.Digits));
        EXPECT_EQ(form.FontEdit->text(), QLatin1String(c.Font));
    }
}

TEST_F(ExportHtmlDialog, NamedTemplateColoursLeaveEditsThatApplyCleanly)
{
    TExportHTMLForm form;
    form.show();
    // htSimple gives its link colours as names, but the edits hold six hex digits. Leaving them
    // raises no message, and the panels keep purple 800080 and red FF0000.
    ClickTemplate(form, htSimple);
    for (QLineEdit* edit : {form.LinkColorEdit, form.VLinkColorEdit, form.ALinkColorEdit})
        Leave(edit);
    EXPECT_TRUE(FDialogs->Messages.empty()) << FDialogs->Texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(form.LinkColorPanel->Color(), QColor(0x0000FF));
    EXPECT_EQ(form.VLinkColorPanel->Color(), QColor(0x800080));
    EXPECT_EQ(form.ALinkColorEdit->text(), QStringLiteral("FF0000"));
}

TEST_F(ExportHtmlDialog, CustomTemplateIsBuiltFromThePanelsUntilUnticked)
{
    TExportHTMLForm form;
    FDialogs->FontAnswers.push_back(QFont(QStringLiteral("Arial")));
    // Ticking CheckBox1 enables the group, and the font answer Arial fills the font field of the
    // template built on Export.
    ASSERT_EQ(Show(form,
                   [&] {
                       form.CheckBox1->click();
                       EXPECT_TRUE(form.GroupBox1->isEnabled());
                       form.PickFontButton->click();
                   }),
              QDialog::Accepted);
    EXPECT_TRUE(form.UseCustomTemplate);
    EXPECT_EQ(form.CustomTemplate, kWhiteArial);

    // The form reopens with the box still ticked. Choosing a template and then unticking drops the
    // custom template and keeps htGray.
    ASSERT_EQ(Show(form,
                   [&] {
                       ClickTemplate(form, htGray);
                       form.CheckBox1->click();
                       EXPECT_FALSE(form.GroupBox1->isEnabled());
                   }),
              QDialog::Accepted);
    EXPECT_FALSE(form.UseCustomTemplate);
    EXPECT_EQ(form.HTMLTemplate, htGray);
}

TEST_F(ExportHtmlDialog, SemicolonsInTheFontListNeverAddTemplateFields)
{
    TExportHTMLForm form;
    form.CheckBox1->click();
    form.FontEdit->setText(QStringLiteral("Arial;Helvetica"));
    form.ExportButton->click();
    // The semicolon in the font list becomes a comma, so the template keeps ten separators.
    // GetToken counts fields from 1, so field 6 is the font.
    EXPECT_EQ(form.CustomTemplate.count(QLatin1Char(';')), 10);
    EXPECT_EQ(GetToken(form.CustomTemplate, 6), QStringLiteral("Arial,Helvetica"));
}

TEST_F(ExportHtmlDialog, EachOptionBoxGivesItsOption)
{
    struct Case {
        QCheckBox* TExportHTMLForm::*Box;
        THTML_Options Html;
        TExportOptions Export;
    };
    const Case cases[] = {
        {&TExportHTMLForm::cbxShowGridLines, {htShowGridLines}, {}},
        {&TExportHTMLForm::cbxColHeaderBold, {htColHeadersBold}, {}},
        {&TExportHTMLForm::cbxOddRowColoring, {htOddRowColoring}, {}},
        {&TExportHTMLForm::cbxDisplayTitle, {htDisplayTitle}, {}},
        {&TExportHTMLForm::cbxHorizontalRules, {htHorzRules}, {}},
        {&TExportHTMLForm::cbxIgnoreLineBreaks, {htIgnoreLineBreaks}, {}},
        {&TExportHTMLForm::cbxTimeStamp, {}, {TimeStamp}},
    };
    for (const Case& c : cases) {
        // A fresh form per case shows that each box alone gives exactly its option and nothing
        // else.
        TExportHTMLForm form;
        QCheckBox* box = form.*c.Box;
        SCOPED_TRACE(box->text().toStdString());
        EXPECT_FALSE(box->isChecked());
        box->click();
        form.ExportButton->click();
        EXPECT_EQ(form.HTMLOptions, c.Html);
        EXPECT_EQ(form.Options, c.Export);
    }
}

TEST_F(ExportHtmlDialog, ColorFromTextReadsNamesAndHexadecimalPairs)
{
    // Only lowercase names are recognized. Otherwise an optional "#" is followed by pairs read as
    // red, green, blue. "12345" splits into 12, 34 and a one-digit 5, giving 0x123405. Digits
    // beyond six are ignored.
    const std::pair<const char*, QRgb> cases[] = {
        {"red", 0xFF0000},     {"yellow", 0xFFFF00}, {"green", 0x008000},  {"blue", 0x0000FF},    {"purple", 0x800080},
        {"lime", 0x00FF00},    {"gray", 0x808080},   {"black", 0x000000},  {"#FFFBF0", 0xFFFBF0}, {"FFFBF0", 0xFFFBF0},
        {"#abcdef", 0xABCDEF}, {"12345", 0x123405},  {"#12345", 0x123405}, {"1234567", 0x123456},
    };
    for (const auto& [text, rgb] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(ColorFromText(QLatin1String(text)), QColor(rgb));
    }
}

TEST_F(ExportHtmlDialog, ColorFromTextFailsWithTheIntegerConversionError)
{
    // The message quotes the pair that failed, or '' when a pair is missing. "FFFF" has no third
    // pair. "Red" fails on "Re". After one "#", "##FFFF" fails on "#F".
    const std::pair<const char*, const char*> cases[] = {
        {"", "''"},       {"#", "''"},        {"FFFF", "''"},     {"xy0000", "'xy'"}, {"Red", "'Re'"},
        {"BLUE", "'BL'"}, {"##FFFF", "'#F'"}, {"+F0000", "'+F'"}, {" F0000", "' F'"},
    };
    for (const auto& [text, quoted] : cases) {
        SCOPED_TRACE(text);
        try {
            ColorFromText(QLatin1String(text));
            ADD_FAILURE() << "no error";
        } catch (const EConvertError& e) {
            EXPECT_EQ(e.Message(), QLatin1String(quoted) + QStringLiteral(" is not a valid integer value"));
        }
    }
}

TEST_F(ExportHtmlDialog, TemplateRecordCutsLongColoursAndNeedsElevenFields)
{
    // Colour fields are cut to seven characters, "#" plus six digits, while the font field is kept
    // whole.
    const TSimpleHTMLTemplate wide(QStringLiteral("#12345678;b;c;d;e;A Font Face Longer Than Seven;g;h;i;j;#ABCDEFAB"));
    EXPECT_EQ(wide.BGColor, QStringLiteral("#123456"));
    EXPECT_EQ(wide.FontFace, QStringLiteral("A Font Face Longer Than Seven"));
    EXPECT_EQ(wide.TableFontColor, QStringLiteral("j"));
    EXPECT_EQ(wide.OddRowColor, QStringLiteral("#ABCDEF"));

    // Ten fields are one short, so reading token 11 fails and the message names that token and the
    // whole string.
    const QString short10 = QStringLiteral("1;2;3;4;5;6;7;8;9;10");
    try {
        TSimpleHTMLTemplate{short10};
        ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("There is no Token \"11\" in the String \"%1\"").arg(short10));
    }
}

TEST_F(ExportHtmlDialog, ColorToHexGivesSixUpperCaseDigitsRedFirst)
{
    const std::pair<QColor, const char*> cases[] = {
        {QColor(0xFF, 0xFB, 0xF0), "FFFBF0"},
        {QColor(1, 2, 3), "010203"},
        {QColor(Qt::black), "000000"},
        {QColor(0xAB, 0xCD, 0xEF), "ABCDEF"},
    };
    for (const auto& [color, digits] : cases) {
        EXPECT_EQ(ColorToHex(color), QLatin1String(digits));
        // Reading back the digits gives the same colour, so ColorToHex and ColorFromText
        // round-trip.
        EXPECT_EQ(ColorFromText(ColorToHex(color)), color);
    }
}

TEST_F(ExportHtmlDialog, LeavingAColourEditAppliesItOrReportsWithoutThrowing)
{
    struct Case {
        const char* Label;
        Edit TheEdit;
        Panel ThePanel;
        const char* Text;
        Qt::FocusReason Reason;
        QRgb Color;
        const char* Message; // empty: none
    };
    // Only the link edit left by Tab with four digits reports an error (type mtError), and its
    // panel stays white. The same text in the background edit, or the link edit losing focus to
    // another window, gives no message. Five background digits left by mouse keep white, while
    // five text digits give 0x123405.
    const Case cases[] = {
        {"link, four digits", &TExportHTMLForm::LinkColorEdit, &TExportHTMLForm::LinkColorPanel, "ABCD",
         Qt::TabFocusReason, 0xFFFFFF, "'' is not a valid integer value"},
        {"background, four digits", &TExportHTMLForm::BGColorEdit, &TExportHTMLForm::BGColorPanel, "ABCD",
         Qt::TabFocusReason, 0xFFFFFF, ""},
        {"background, five digits", &TExportHTMLForm::BGColorEdit, &TExportHTMLForm::BGColorPanel, "12345",
         Qt::MouseFocusReason, 0xFFFFFF, ""},
        {"background, six digits", &TExportHTMLForm::BGColorEdit, &TExportHTMLForm::BGColorPanel, "00FF00",
         Qt::TabFocusReason, 0x00FF00, ""},
        {"text, five digits", &TExportHTMLForm::TextColorEdit, &TExportHTMLForm::TextColorPanel, "12345",
         Qt::MouseFocusReason, 0x123405, ""},
        {"odd row, six digits", &TExportHTMLForm::OddRowColorEdit, &TExportHTMLForm::OddRowColorPanel, "abcdef",
         Qt::BacktabFocusReason, 0xABCDEF, ""},
        {"link, another window in front", &TExportHTMLForm::LinkColorEdit, &TExportHTMLForm::LinkColorPanel, "ABCD",
         Qt::ActiveWindowFocusReason, 0xFFFFFF, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Label);
        FDialogs->Messages.clear();
        TExportHTMLForm form;
        (form.*c.TheEdit)->setText(QLatin1String(c.Text));
        // The conversion error must show as a message, not escape from the focus event.
        EXPECT_NO_THROW(Leave(form.*c.TheEdit, c.Reason));
        EXPECT_EQ((form.*c.ThePanel)->Color(), QColor(c.Color));
        if (*c.Message) {
            ASSERT_EQ(FDialogs->Messages.size(), 1u);
            EXPECT_EQ(FDialogs->Messages[0].Text, QLatin1String(c.Message));
            EXPECT_EQ(FDialogs->Messages[0].Type, mtError);
        } else {
            EXPECT_TRUE(FDialogs->Messages.empty());
        }
    }
}

TEST_F(ExportHtmlDialog, ColourEditsTakeOnlyBackspaceAndHexadecimalDigits)
{
    struct Case {
        int Key;
        const char* Text;
        const char* After;
    };
    // Lowercase hex letters are stored in upper case, and Backspace removes one character. Return,
    // Enter, "#", "-", space and non-ASCII letters leave "12" unchanged.
    const Case cases[] = {
        {Qt::Key_A, "a", "12A"},
        {Qt::Key_F, "F", "12F"},
        {Qt::Key_5, "5", "125"},
        {Qt::Key_G, "g", "12"},
        {Qt::Key_Space, " ", "12"},
        {Qt::Key_NumberSign, "#", "12"},
        {Qt::Key_Backspace, "\b", "1"},
        {Qt::Key_Return, "\r", "12"},
        {Qt::Key_Enter, "\r", "12"},
        {Qt::Key_Minus, "-", "12"},
        {Qt::Key_Udiaeresis, "\u00fc", "12"},
    };
    TExportHTMLForm form;
    // The edits take keys only while the custom template is open.
    form.CheckBox1->click();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text);
        form.LinkColorEdit->setText(QStringLiteral("12"));
        Press(form.LinkColorEdit, c.Key, QString::fromUtf8(c.Text));
        EXPECT_EQ(form.LinkColorEdit->text(), QLatin1String(c.After));
    }
    // Text that comes in without keys is held to the same digits.
    form.LinkColorEdit->clear();
    // Inserted text is filtered and upper-cased too: "a-b;cd" becomes "ABCD".
    form.LinkColorEdit->insert(QStringLiteral("a-b;cd"));
    EXPECT_EQ(form.LinkColorEdit->text(), QStringLiteral("ABCD"));
}

TEST_F(ExportHtmlDialog, EnterAppliesAColourEditOnlyWithSixDigits)
{
    // Return applies the colour only with six digits. Five or none leave the panel white, and no
    // message is shown either way.
    const std::pair<const char*, QRgb> cases[] = {
        {"00FF00", 0x00FF00},
        {"00FF0", 0xFFFFFF},
        {"", 0xFFFFFF},
    };
    for (const auto& [text, rgb] : cases) {
        SCOPED_TRACE(text);
        TExportHTMLForm form;
        form.CheckBox1->click();
        form.TableBGColorEdit->setText(QLatin1String(text));
        Press(form.TableBGColorEdit, Qt::Key_Return, QStringLiteral("\r"));
        EXPECT_EQ(form.TableBGColorPanel->Color(), QColor(rgb));
        EXPECT_TRUE(FDialogs->Messages.empty());
    }
}

TEST_F(ExportHtmlDialog, PickFontAndPanelClicksTakeTheDialogsAnswers)
{
    TExportHTMLForm form;
    form.CheckBox1->click();
    // The nullopt answers stand for a cancelled dialog, which leaves the font and the colour
    // unchanged.
    FDialogs->FontAnswers = {QFont(QStringLiteral("Verdana")), std::nullopt};
    form.PickFontButton->click();
    EXPECT_EQ(form.FontEdit->text(), QStringLiteral("Verdana"));
    form.PickFontButton->click();
    EXPECT_EQ(form.FontEdit->text(), QStringLiteral("Verdana"));

    FDialogs->ColorAnswers = {QColor(0x12, 0x34, 0x56), std::nullopt};
    form.TableBGColorPanel->click();
    EXPECT_EQ(form.TableBGColorPanel->Color(), QColor(0x12, 0x34, 0x56));
    EXPECT_EQ(form.TableBGColorEdit->text(), QStringLiteral("123456"));
    form.TableBGColorPanel->click();
    EXPECT_EQ(form.TableBGColorPanel->Color(), QColor(0x12, 0x34, 0x56));
    EXPECT_EQ(form.TableBGColorEdit->text(), QStringLiteral("123456"));

    // Four questions are recorded, two font and two colour. The second colour question starts from
    // the panel's colour in #AARRGGBB form.
    ASSERT_EQ(FDialogs->Questions.size(), 4u);
    EXPECT_EQ(FDialogs->Questions[0].Kind, TScriptedDialogs::TKind::Font);
    EXPECT_EQ(FDialogs->Questions[2].Kind, TScriptedDialogs::TKind::Color);
    // The colour dialog starts from the panel's colour.
    EXPECT_EQ(FDialogs->Questions[3].Value, QColor(0x12, 0x34, 0x56).name(QColor::HexArgb));

    form.ExportButton->click();
    // Field 6 is the font and field 9 the table background, both taken from the answers above.
    EXPECT_EQ(GetToken(form.CustomTemplate, 6), QStringLiteral("Verdana"));
    EXPECT_EQ(GetToken(form.CustomTemplate, 9), QStringLiteral("123456"));
}

TEST_F(ExportHtmlDialog, CancelLeavesTheLastChoiceAndEveryEntryStays)
{
    TExportHTMLForm form;
    ASSERT_EQ(Show(form,
                   [&] {
                       ClickTemplate(form, htMurky);
                       form.cbxOddRowColoring->click();
                       form.cbxTimeStamp->click();
                       form.TitleEdit->setText(QStringLiteral("Orders"));
                   }),
              QDialog::Accepted);

    // In the cancelled showing, choosing htBW is kept, while the ticks and title wait for Export
    // and are dropped.
    ASSERT_EQ(Show(
                  form,
                  [&] {
                      ClickTemplate(form, htBW);
                      form.CheckBox1->click();
                      form.cbxOddRowColoring->click();
                      form.cbxShowGridLines->click();
                      form.TitleEdit->setText(QStringLiteral("Not this"));
                  },
                  &TExportHTMLForm::CancelButton),
              QDialog::Rejected);
    // Choosing an entry is remembered at once; the rest waits for "Export".
    EXPECT_EQ(form.HTMLTemplate, htBW);
    EXPECT_FALSE(form.UseCustomTemplate);
    EXPECT_EQ(form.HTMLOptions, THTML_Options{htOddRowColoring});
    EXPECT_EQ(form.Options, TExportOptions{TimeStamp});
    EXPECT_EQ(form.Title, QStringLiteral("Orders"));

    // The next showing starts from what the user left, cancelled entries included.
    ASSERT_EQ(Show(form, [] {}), QDialog::Accepted);
    EXPECT_TRUE(form.UseCustomTemplate);
    EXPECT_EQ(form.HTMLOptions, THTML_Options{htShowGridLines});
    EXPECT_EQ(form.Options, TExportOptions{TimeStamp});
    EXPECT_EQ(form.Title, QStringLiteral("Not this"));
    EXPECT_EQ(GetToken(form.CustomTemplate, 7), QStringLiteral("000000"));
}

TEST_F(ExportHtmlDialog, HookShowsTheFormAndFillsTheChoiceOnExport)
{
    TExportHTMLForm form;
    TExportHTMLChoice choice;
    choice.Title = QStringLiteral("from the grid");
    choice.HTMLTemplate = htSimple;
    // ShowExportHTMLDialog shows this existing form rather than a new one, and Export copies the
    // form's values into choice.
    WhenModal([&](QWidget* shown) {
        EXPECT_EQ(shown, &form);
        ClickTemplate(form, htOlive);
        form.CheckBox1->click();
        form.cbxDisplayTitle->click();
        form.cbxTimeStamp->click();
        form.TitleEdit->setText(QStringLiteral("Sales"));
        form.ExportButton->click();
    });
    ASSERT_EQ(ShowExportHTMLDialog(choice), mrOk);
    EXPECT_EQ(choice.HTMLTemplate, htOlive);
    EXPECT_TRUE(choice.UseCustomTemplate);
    EXPECT_EQ(choice.CustomTemplate, form.CustomTemplate);
    EXPECT_EQ(GetToken(choice.CustomTemplate, 6), QStringLiteral("Verdana,Arial,Helvetica"));
    EXPECT_EQ(choice.HTMLOptions, THTML_Options{htDisplayTitle});
    EXPECT_EQ(choice.Options, TExportOptions{TimeStamp});
    EXPECT_EQ(choice.Title, QStringLiteral("Sales"));

    TExportHTMLChoice untouched;
    untouched.Title = QStringLiteral("kept");
    WhenModal([&](QWidget*) {
        form.TitleEdit->setText(QStringLiteral("dropped"));
        form.CancelButton->click();
    });
    // Cancel leaves the choice as given: the title is unchanged and HTMLTemplate keeps the
    // struct's starting value.
    EXPECT_EQ(ShowExportHTMLDialog(untouched), mrCancel);
    EXPECT_EQ(untouched.Title, QStringLiteral("kept"));
    EXPECT_EQ(untouched.HTMLTemplate, htClassic);
}

TEST_F(ExportHtmlDialog, HookGoesWithItsFormButNotWithAnOlderOne)
{
    auto older = std::make_unique<TExportHTMLForm>();
    auto newer = std::make_unique<TExportHTMLForm>();
    // Destroying the older form leaves the hook with the newer one, so the newer form is the one
    // shown.
    older.reset();
    TExportHTMLChoice choice;
    WhenModal([&](QWidget* shown) {
        EXPECT_EQ(shown, newer.get());
        newer->TitleEdit->setText(QStringLiteral("newer"));
        newer->ExportButton->click();
    });
    ASSERT_EQ(ShowExportHTMLDialog(choice), mrOk);
    EXPECT_EQ(choice.Title, QStringLiteral("newer"));

    newer.reset();
    // Without a dialog the request is answered at once with what it was given.
    TExportHTMLChoice alone;
    alone.Title = QStringLiteral("as given");
    // With every form destroyed, the call returns mrOk at once and leaves the choice as it was
    // given.
    EXPECT_EQ(ShowExportHTMLDialog(alone), mrOk);
    EXPECT_EQ(alone.Title, QStringLiteral("as given"));
}

} // namespace
