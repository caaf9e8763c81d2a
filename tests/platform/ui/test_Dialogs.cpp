// The dialog service: the scripted one that headless tests use, and the Qt one driven through its
// real dialogs (answered by a timer that acts on the modal dialog once it shows).
#include "platform/ui/Dialogs.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QInputDialog>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPrinter>
#include <QPushButton>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

#include <memory>

#include <functional>

namespace {

// Static initialisation makes sure the test application is set up before any dialog is created.
const bool registered = UseTestApplication();

QApplication& App()
{
    return TestApplication();
}

// The key press is delivered synchronously to the dialog. A QMessageBox answers Escape with its
// escape button, and that is the result the tests then check.
void Escape(QWidget* w)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
}

// Receives the URLs the desktop would open.
class UrlSink : public QObject {
    Q_OBJECT
public:
    // The URLs that were delivered, in the order they arrived.
    QList<QUrl> Urls;
public slots:
    // The name of this slot must match the "Open" string passed to
    // QDesktopServices::setUrlHandler, which invokes it by name.
    void Open(const QUrl& url) { Urls << url; }
};

// SetUpTestSuite makes sure the application exists once before the suite's tests run. googletest
// builds a new fixture for each test, so every test starts with an empty FScripted.
class DialogsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { App(); }
    TScriptedDialogs FScripted;
};

// ---- scripted service

TEST_F(DialogsTest, MessageDlgAnswersFromTheQueueThenWithTheFirstButton)
{
    // The first question takes the queued mrNo. Once the queue is empty, each answer is the first
    // button of the set: mrYes for Yes/No/Cancel and mrOk for OK. Texts() lists every message
    // shown, including ShowMessage.
    FScripted.Answers = {mrNo};
    EXPECT_EQ(FScripted.MessageDlg(QStringLiteral("Save?"), mtConfirmation, mbYes | mbNo | mbCancel), mrNo);
    EXPECT_EQ(FScripted.MessageDlg(QStringLiteral("Again?"), mtConfirmation, mbYes | mbNo | mbCancel), mrYes);
    EXPECT_EQ(FScripted.MessageDlg(QStringLiteral("Oops"), mtError, mbOK), mrOk);
    FScripted.ShowMessage(QStringLiteral("Done"));
    EXPECT_EQ(FScripted.Texts(), (QStringList{QStringLiteral("Save?"), QStringLiteral("Again?"), QStringLiteral("Oops"),
                                              QStringLiteral("Done")}));
    EXPECT_EQ(FScripted.Messages[2].Type, mtError);
    EXPECT_EQ(FScripted.Messages[2].Buttons, mbOK);
}

// The low bits of the flags pick the button set; icon and default-button bits do not change it,
// and an unknown set such as 0xE falls back to OK alone. The cancel answer is Cancel when the set
// has it, otherwise Abort, No or OK.
TEST_F(DialogsTest, MessageBoxButtonSetsAndTheirCancelAnswer)
{
    const struct {
        unsigned flags;
        std::vector<TMessageBoxResult> buttons;
        TMessageBoxResult cancel;
        TMsgDlgButtons dlgButtons;
    } cases[] = {
        {MB_OK, {IDOK}, IDOK, mbOK},
        {MB_OKCANCEL | MB_ICONQUESTION, {IDOK, IDCANCEL}, IDCANCEL, mbOK | mbCancel},
        {MB_ABORTRETRYIGNORE | MB_ICONERROR, {IDABORT, IDRETRY, IDIGNORE}, IDABORT, mbAbort | mbRetry | mbIgnore},
        {MB_YESNOCANCEL | MB_DEFBUTTON3, {IDYES, IDNO, IDCANCEL}, IDCANCEL, mbYes | mbNo | mbCancel},
        {MB_YESNO | MB_ICONWARNING, {IDYES, IDNO}, IDNO, mbYes | mbNo},
        {MB_RETRYCANCEL, {IDRETRY, IDCANCEL}, IDCANCEL, mbRetry | mbCancel},
        {0xE, {IDOK}, IDOK, mbOK}, // no such set
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MessageBoxButtons(c.flags), c.buttons) << c.flags;
        EXPECT_EQ(MessageBoxCancelResult(c.flags), c.cancel) << c.flags;
        // Unscripted, the scripted service closes the box.
        EXPECT_EQ(FScripted.MessageBox(QStringLiteral("text"), QStringLiteral("caption"), c.flags), c.cancel);
        EXPECT_EQ(FScripted.Messages.back().Buttons, c.dlgButtons) << c.flags;
        EXPECT_EQ(FScripted.Messages.back().BoxFlags, c.flags);
    }
}

// The queued IDRETRY answers the first box. Each icon bit then maps to a message type, and flags
// with no icon give mtCustom.
TEST_F(DialogsTest, MessageBoxRecordsCaptionAndIconAndTakesScriptedAnswers)
{
    FScripted.Answers = {IDRETRY};
    EXPECT_EQ(FScripted.MessageBox(QStringLiteral("Disk busy"), QStringLiteral("Tavlo"), MB_RETRYCANCEL | MB_ICONERROR),
              IDRETRY);
    const struct {
        unsigned icon;
        TMsgDlgType type;
    } icons[] = {{0, mtCustom},
                 {MB_ICONERROR, mtError},
                 {MB_ICONQUESTION, mtConfirmation},
                 {MB_ICONWARNING, mtWarning},
                 {MB_ICONINFORMATION, mtInformation}};
    for (const auto& i : icons) {
        FScripted.MessageBox(QStringLiteral("x"), QStringLiteral("y"), MB_OK | i.icon);
        EXPECT_EQ(FScripted.Messages.back().Type, i.type) << i.icon;
    }
    EXPECT_EQ(FScripted.Messages.front().Caption, QStringLiteral("Tavlo"));
    EXPECT_EQ(FScripted.Messages.front().Text, QStringLiteral("Disk busy"));
}

// A queued string accepts and std::nullopt cancels. An empty queue also counts as cancel, so
// InputBox then returns its default. A queued empty QString is an accepted empty answer, not a
// cancel.
TEST_F(DialogsTest, InputQueryAndInputBoxKeepTheValueOnCancel)
{
    FScripted.InputAnswers = {QStringLiteral("Grüße 名"), std::nullopt};
    QString value = QStringLiteral("start");
    EXPECT_TRUE(FScripted.InputQuery(QStringLiteral("Rename"), QStringLiteral("New name:"), value));
    EXPECT_EQ(value, QStringLiteral("Grüße 名"));
    EXPECT_FALSE(FScripted.InputQuery(QStringLiteral("Rename"), QStringLiteral("New name:"), value));
    EXPECT_EQ(value, QStringLiteral("Grüße 名"));
    EXPECT_EQ(FScripted.InputBox(QStringLiteral("Box"), QStringLiteral("Value:"), QStringLiteral("default")),
              QStringLiteral("default")); // the queue is empty: cancelled
    FScripted.InputAnswers = {QString()};
    EXPECT_EQ(FScripted.InputBox(QStringLiteral("Box"), QStringLiteral("Value:"), QStringLiteral("default")),
              QString());
    // Each of the four calls is recorded with the value it started from, so Questions[2].Value
    // holds the default offered to the cancelled InputBox.
    ASSERT_EQ(FScripted.Questions.size(), 4u);
    EXPECT_EQ(FScripted.Questions[0].Kind, TScriptedDialogs::TKind::InputQuery);
    EXPECT_EQ(FScripted.Questions[0].Caption, QStringLiteral("Rename"));
    EXPECT_EQ(FScripted.Questions[0].Prompt, QStringLiteral("New name:"));
    EXPECT_EQ(FScripted.Questions[0].Value, QStringLiteral("start"));
    EXPECT_EQ(FScripted.Questions[2].Value, QStringLiteral("default"));
}

// A queued empty string and an empty queue both mean cancel. Each question records its kind and
// the options it was given: filter, folder, title and default extension.
TEST_F(DialogsTest, FileAndFolderDialogsRecordTheirSetUpAndAnswerInOrder)
{
    TFileDialogOptions open;
    open.Title = QStringLiteral("Open");
    open.Filter = QStringLiteral("SQL (*.sql)|*.sql|All Files (*.*)|*.*|");
    open.InitialDir = QStringLiteral("/data");
    TFileDialogOptions save = open;
    save.Title = QStringLiteral("Save As");
    save.DefaultExt = QStringLiteral(".sql");
    FScripted.FileAnswers = {QStringLiteral("/data/a.sql"), QString(), QStringLiteral("/data")};
    EXPECT_EQ(FScripted.OpenFileDialog(open), QStringLiteral("/data/a.sql"));
    EXPECT_EQ(FScripted.SaveFileDialog(save), QString());
    EXPECT_EQ(FScripted.FolderDialog(QStringLiteral("Folder"), QStringLiteral("/")), QStringLiteral("/data"));
    EXPECT_EQ(FScripted.OpenFileDialog(open), QString()); // nothing scripted: cancelled
    ASSERT_EQ(FScripted.Questions.size(), 4u);
    using K = TScriptedDialogs::TKind;
    EXPECT_EQ(FScripted.Questions[0].Kind, K::OpenFile);
    EXPECT_EQ(FScripted.Questions[0].Filter, open.Filter);
    EXPECT_EQ(FScripted.Questions[0].InitialDir, QStringLiteral("/data"));
    EXPECT_EQ(FScripted.Questions[1].Kind, K::SaveFile);
    EXPECT_EQ(FScripted.Questions[1].Caption, QStringLiteral("Save As"));
    EXPECT_EQ(FScripted.Questions[1].DefaultExt, QStringLiteral(".sql"));
    EXPECT_EQ(FScripted.Questions[2].Kind, K::Folder);
    EXPECT_EQ(FScripted.Questions[2].InitialDir, QStringLiteral("/"));
}

// Font, colour and print answers follow the same rule: std::nullopt or an empty queue cancels and
// leaves the argument as it was. PrintSetupDialog takes its answer from the same PrintAnswers
// queue as PrintDialog.
TEST_F(DialogsTest, FontColourAndPrintChangeTheirArgumentOnlyOnOk)
{
    QFont font(QStringLiteral("Courier New"), 10);
    QFont chosen(QStringLiteral("DejaVu Sans Mono"), 12);
    FScripted.FontAnswers = {std::nullopt, chosen};
    EXPECT_FALSE(FScripted.FontDialog(font));
    EXPECT_EQ(font.family(), QStringLiteral("Courier New"));
    EXPECT_TRUE(FScripted.FontDialog(font));
    EXPECT_EQ(font, chosen);
    EXPECT_FALSE(FScripted.FontDialog(font));
    EXPECT_EQ(font, chosen);

    QColor color(Qt::white);
    FScripted.ColorAnswers = {QColor(Qt::blue)};
    EXPECT_TRUE(FScripted.ColorDialog(color));
    EXPECT_EQ(color, QColor(Qt::blue));
    EXPECT_FALSE(FScripted.ColorDialog(color));
    EXPECT_EQ(color, QColor(Qt::blue));

    TempEnvironment env;
    QPrinter printer;
    TPrintChoice choice;
    choice.OutputFileName = QDir(env.WorkDir()).filePath(QStringLiteral("out.pdf"));
    choice.Orientation = QPageLayout::Landscape;
    choice.Copies = 2;
    choice.FromPage = 2;
    choice.ToPage = 3;
    FScripted.PrintAnswers = {std::nullopt, choice};
    EXPECT_FALSE(FScripted.PrintDialog(printer));
    EXPECT_TRUE(printer.outputFileName().isEmpty());
    // The choice carries a file name, so the printer switches to PDF output. Setting a first and
    // last page selects a page range.
    EXPECT_TRUE(FScripted.PrintSetupDialog(printer));
    EXPECT_EQ(printer.outputFormat(), QPrinter::PdfFormat);
    EXPECT_EQ(printer.outputFileName(), choice.OutputFileName);
    EXPECT_EQ(printer.pageLayout().orientation(), QPageLayout::Landscape);
    EXPECT_EQ(printer.copyCount(), 2);
    EXPECT_EQ(printer.printRange(), QPrinter::PageRange);
    EXPECT_EQ(printer.fromPage(), 2);
    EXPECT_EQ(printer.toPage(), 3);
    EXPECT_FALSE(FScripted.PrintDialog(printer));

    using K = TScriptedDialogs::TKind;
    // The recorded kinds must follow the call order exactly: three font questions, two colour
    // questions, then print, print setup, print.
    std::vector<K> kinds;
    for (const auto& q : FScripted.Questions)
        kinds.push_back(q.Kind);
    EXPECT_EQ(kinds,
              (std::vector<K>{K::Font, K::Font, K::Font, K::Color, K::Color, K::Print, K::PrintSetup, K::Print}));
}

// Neither call opens or starts anything. ShellOpen reports success, StartProgram returns the
// configured StartProgramResult, and both requests are recorded.
TEST_F(DialogsTest, ShellOpenAndStartProgramAreRecordedNotRun)
{
    FScripted.StartProgramResult = false;
    EXPECT_TRUE(FScripted.ShellOpen(QStringLiteral("https://example.org/a b")));
    EXPECT_FALSE(FScripted.StartProgram(QStringLiteral("odbcad32"), {QStringLiteral("-x")}));
    EXPECT_EQ(FScripted.Opened, QStringList{QStringLiteral("https://example.org/a b")});
    ASSERT_EQ(FScripted.Programs.size(), 1u);
    EXPECT_EQ(FScripted.Programs[0].Program, QStringLiteral("odbcad32"));
    EXPECT_EQ(FScripted.Programs[0].Arguments, QStringList{QStringLiteral("-x")});
}

// A service written before the other questions existed must cancel them all, never block.
TEST_F(DialogsTest, ABareServiceCancelsEveryOtherQuestion)
{
    // Bare overrides only MessageDlg and ShowMessage. Every other call uses TDialogService's own
    // behaviour, which must cancel: MessageBox gives the set's cancel answer (IDNO for Yes/No),
    // InputBox gives its default, and the reference arguments are left unchanged.
    struct Bare : TDialogService {
        int MessageDlg(const QString&, TMsgDlgType, TMsgDlgButtons) override { return mrOk; }
        void ShowMessage(const QString&) override {}
    } bare;
    QString value = QStringLiteral("v");
    QFont font;
    QColor color(Qt::red);
    QPrinter printer;
    EXPECT_EQ(bare.MessageBox({}, {}, MB_YESNO), IDNO);
    EXPECT_FALSE(bare.InputQuery({}, {}, value));
    EXPECT_EQ(bare.InputBox({}, {}, QStringLiteral("d")), QStringLiteral("d"));
    EXPECT_EQ(bare.OpenFileDialog({}), QString());
    EXPECT_EQ(bare.SaveFileDialog({}), QString());
    EXPECT_EQ(bare.FolderDialog({}, {}), QString());
    EXPECT_FALSE(bare.FontDialog(font));
    EXPECT_FALSE(bare.ColorDialog(color));
    EXPECT_FALSE(bare.PrintDialog(printer));
    EXPECT_FALSE(bare.PrintSetupDialog(printer));
    EXPECT_FALSE(bare.ShellOpen(QStringLiteral("x")));
    EXPECT_FALSE(bare.StartProgram(QStringLiteral("true"), {}));
    EXPECT_EQ(value, QStringLiteral("v"));
    EXPECT_EQ(color, QColor(Qt::red));
}

// SetDialogService returns the service it replaces. Passing nullptr installs a service that is not
// the scripted one.
TEST_F(DialogsTest, SetDialogServiceSwapsAndNullRestoresTheQtOne)
{
    auto scripted = std::make_unique<TScriptedDialogs>();
    TScriptedDialogs* raw = scripted.get();
    std::unique_ptr<TDialogService> old = SetDialogService(std::move(scripted));
    EXPECT_EQ(&Dialogs(), raw);
    Dialogs().ShowMessage(QStringLiteral("hello"));
    EXPECT_EQ(raw->Texts(), QStringList{QStringLiteral("hello")});
    std::unique_ptr<TDialogService> back = SetDialogService(nullptr);
    EXPECT_EQ(back.get(), raw);
    EXPECT_EQ(dynamic_cast<TScriptedDialogs*>(&Dialogs()), nullptr);
    // The service that was in place before the test is put back so that later tests see it.
    SetDialogService(std::move(old));
}

// ---- filters

TEST_F(DialogsTest, BarSeparatedFiltersBecomeQtFilters)
{
    // Description and pattern alternate between bars, and a trailing bar adds nothing. "*.*"
    // becomes "*", patterns separated by ";" are joined with spaces inside parentheses, and a
    // missing description is replaced by the pattern. Text that holds only bars gives an empty
    // filter.
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"Text files (*.txt)|*.txt|All files (*.*)|*.*", "Text files (*.txt);;All files (*)"},
        {"SQL (*.sql)|*.sql|Text (*.txt)|*.txt|All Files (*.*)|*.*|", "SQL (*.sql);;Text (*.txt);;All Files (*)"},
        {"Scripts|*.sql;*.ddl", "Scripts (*.sql *.ddl)"},
        {"Wrong text (*.x)|*.sql", "Wrong text (*.sql)"}, // Qt reads the patterns from the text
        {"Lonely", "Lonely (*)"},
        {"|*.csv", "*.csv (*.csv)"},
        {"", ""},
        {"|||", ""},
        {"Grüße (*.名)|*.名", "Grüße (*.名)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QtFileFilter(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

// ---- the Qt service through its real dialogs

TEST_F(DialogsTest, QtMessageBoxReturnsTheButtonClickedAndCancelOnEscape)
{
    // The Qt service opens real modal dialogs. WhenModal is set up before each blocking call, and
    // its callback answers the dialog once it shows inside that call's event loop.
    std::unique_ptr<TDialogService> qt = CreateQtDialogService();
    const struct {
        unsigned flags;
        QMessageBox::StandardButton click; // NoButton: press Escape
        int result;
    } cases[] = {
        {MB_YESNOCANCEL, QMessageBox::No, IDNO},
        {MB_YESNOCANCEL, QMessageBox::NoButton, IDCANCEL},
        {MB_YESNO | MB_ICONQUESTION, QMessageBox::NoButton, IDNO},
        {MB_ABORTRETRYIGNORE, QMessageBox::Ignore, IDIGNORE},
        {MB_RETRYCANCEL, QMessageBox::Retry, IDRETRY},
        {MB_OKCANCEL, QMessageBox::Ok, IDOK},
        {MB_OK, QMessageBox::NoButton, IDOK},
    };
    // Escape gives the set's cancel answer: IDCANCEL when Cancel exists, IDNO for Yes/No, and IDOK
    // for OK alone.
    for (const auto& c : cases) {
        QString title, text;
        int buttonCount = 0;
        WhenModal([&](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            ASSERT_NE(box, nullptr);
            title = box->windowTitle();
            text = box->text();
            buttonCount = static_cast<int>(box->buttons().size());
            if (c.click == QMessageBox::NoButton)
                Escape(box);
            else
                box->button(c.click)->click();
        });
        EXPECT_EQ(qt->MessageBox(QStringLiteral("Replace 名?"), QStringLiteral("Tavlo"), c.flags), c.result) << c.flags;
        EXPECT_EQ(title, QStringLiteral("Tavlo"));
        EXPECT_EQ(text, QStringLiteral("Replace 名?"));
        // The real box must show as many buttons as MessageBoxButtons lists for the same flags.
        EXPECT_EQ(buttonCount, static_cast<int>(MessageBoxButtons(c.flags).size()));
    }
}

// For mtConfirmation the box takes "Confirm" as its title, and the clicked No to All button must
// come back as mrNoToAll.
TEST_F(DialogsTest, QtMessageDlgMapsTheClickedButtonToItsResult)
{
    std::unique_ptr<TDialogService> qt = CreateQtDialogService();
    QString title;
    WhenModal([&](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        title = box->windowTitle();
        box->button(QMessageBox::NoToAll)->click();
    });
    EXPECT_EQ(qt->MessageDlg(QStringLiteral("Save changes to Query 1?"), mtConfirmation,
                             mbYes | mbNo | mbCancel | mbYesToAll | mbNoToAll),
              mrNoToAll);
    EXPECT_EQ(title, QStringLiteral("Confirm"));
}

// The dialog shows the prompt as its label and starts from the caller's value. Accepting it writes
// back the edited text, including non-Latin characters and an emoji.
TEST_F(DialogsTest, QtInputQueryReturnsTheEditedText)
{
    std::unique_ptr<TDialogService> qt = CreateQtDialogService();
    QString label, initial;
    WhenModal([&](QWidget* w) {
        auto* dlg = qobject_cast<QInputDialog*>(w);
        label = dlg->labelText();
        initial = dlg->textValue();
        dlg->setTextValue(QStringLiteral("Grüße 😀"));
        dlg->accept();
    });
    QString value = QStringLiteral("old");
    EXPECT_TRUE(qt->InputQuery(QStringLiteral("Caption"), QStringLiteral("Prompt:"), value));
    EXPECT_EQ(value, QStringLiteral("Grüße 😀"));
    EXPECT_EQ(label, QStringLiteral("Prompt:"));
    EXPECT_EQ(initial, QStringLiteral("old"));

    // Rejecting the dialog returns false and leaves the value as the previous accept set it.
    WhenModal([](QWidget* w) { qobject_cast<QDialog*>(w)->reject(); });
    EXPECT_FALSE(qt->InputQuery(QStringLiteral("Caption"), QStringLiteral("Prompt:"), value));
    EXPECT_EQ(value, QStringLiteral("Grüße 😀"));
}

// FilterIndex 2 selects the second filter. The default extension ".sql" becomes the dialog's
// suffix "sql" without the dot, so the bare name "query" comes back as "query.sql".
TEST_F(DialogsTest, QtSaveDialogUsesFilterFolderAndDefaultExtension)
{
    TempEnvironment env;
    std::unique_ptr<TDialogService> qt = CreateQtDialogService();
    TFileDialogOptions o;
    o.Title = QStringLiteral("Save As");
    o.Filter = QStringLiteral("SQL (*.sql)|*.sql|Text (*.txt)|*.txt|All Files (*.*)|*.*|");
    o.FilterIndex = 2;
    o.InitialDir = env.WorkDir();
    o.DefaultExt = QStringLiteral(".sql");
    QStringList filters;
    QString selectedFilter, dir, suffix, title;
    bool confirms = true;
    WhenModal([&](QWidget* w) {
        auto* dlg = qobject_cast<QFileDialog*>(w);
        filters = dlg->nameFilters();
        selectedFilter = dlg->selectedNameFilter();
        dir = dlg->directory().absolutePath();
        suffix = dlg->defaultSuffix();
        title = dlg->windowTitle();
        confirms = !dlg->testOption(QFileDialog::DontConfirmOverwrite);
        dlg->selectFile(QStringLiteral("query"));
        // The dialog's accept slot is invoked by name on the dialog object.
        QMetaObject::invokeMethod(dlg, "accept");
    });
    const QString chosen = qt->SaveFileDialog(o);
    EXPECT_EQ(filters, (QStringList{QStringLiteral("SQL (*.sql)"), QStringLiteral("Text (*.txt)"),
                                    QStringLiteral("All Files (*)")}));
    EXPECT_EQ(selectedFilter, QStringLiteral("Text (*.txt)"));
    EXPECT_EQ(dir, QDir(env.WorkDir()).absolutePath());
    EXPECT_EQ(suffix, QStringLiteral("sql"));
    EXPECT_EQ(title, QStringLiteral("Save As"));
    // The dialog's own overwrite check is switched off.
    EXPECT_FALSE(confirms); // the caller asks before replacing
    EXPECT_EQ(QFileInfo(chosen).fileName(), QStringLiteral("query.sql"));

    // Rejecting the open dialog gives an empty string.
    WhenModal([](QWidget* w) { qobject_cast<QDialog*>(w)->reject(); });
    EXPECT_EQ(qt->OpenFileDialog(o), QString());
}

// Handlers for "file" and "https" send the URLs to the sink, so nothing is opened on the desktop.
// They are removed before the assertions, so a failed check does not leave them installed.
TEST_F(DialogsTest, QtShellOpenHandsPathsAndUrlsToTheDesktop)
{
    UrlSink sink;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &sink, "Open");
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &sink, "Open");
    std::unique_ptr<TDialogService> qt = CreateQtDialogService();
    TempEnvironment env;
    const QString file = env.WriteFile(QStringLiteral("read me 名.html"), "x");
    EXPECT_TRUE(qt->ShellOpen(file));
    EXPECT_TRUE(qt->ShellOpen(QStringLiteral("https://example.org/a?b=1")));
    // A whitespace-only target is refused and never reaches a handler, which is why the sink
    // expects exactly two URLs.
    EXPECT_FALSE(qt->ShellOpen(QStringLiteral("  ")));
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    ASSERT_EQ(sink.Urls.size(), 2);
    // The local path was handed over as a file URL, and it converts back to the same path.
    EXPECT_EQ(sink.Urls[0].toLocalFile(), file);
    EXPECT_EQ(sink.Urls[1].toString(), QStringLiteral("https://example.org/a?b=1"));
}

// The result reports only whether the process could be started. A program that does not exist and
// an empty program name both return false.
TEST_F(DialogsTest, QtStartProgramReportsWhetherItStarted)
{
    std::unique_ptr<TDialogService> qt = CreateQtDialogService();
    EXPECT_TRUE(qt->StartProgram(QStringLiteral("true"), {QStringLiteral("ignored")}));
    EXPECT_FALSE(qt->StartProgram(QStringLiteral("/no/such/program"), {}));
    EXPECT_FALSE(qt->StartProgram(QString(), {}));
}

} // namespace

#include "test_Dialogs.moc"
