// Every modal question and message of the system goes through one replaceable service, so that a
// headless test scripts the answers and reads the texts. Never call QMessageBox::exec, QFileDialog,
// QInputDialog, QFontDialog, QColorDialog, QPrintDialog, QDesktopServices or QProcess::startDetached
// directly: ask Dialogs().
#pragma once

#include <QColor>
#include <QFont>
#include <QPageLayout>
#include <QPageSize>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QPrinter;
class QWidget;

enum TMsgDlgType : std::uint8_t { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };

enum TMsgDlgBtn : std::uint16_t {
    mbYes = 1 << 0,
    mbNo = 1 << 1,
    mbOK = 1 << 2,
    mbCancel = 1 << 3,
    mbAbort = 1 << 4,
    mbRetry = 1 << 5,
    mbIgnore = 1 << 6,
    mbAll = 1 << 7,
    mbNoToAll = 1 << 8,
    mbYesToAll = 1 << 9,
    mbHelp = 1 << 10,
};
using TMsgDlgButtons = std::uint16_t;

// Results of modal dialogs.
enum TModalResult : int {
    mrNone = 0,
    mrOk = 1,
    mrCancel = 2,
    mrAbort = 3,
    mrRetry = 4,
    mrIgnore = 5,
    mrYes = 6,
    mrNo = 7,
    mrAll = 8,
    mrNoToAll = 9,
    mrYesToAll = 10,
};

// Flags of the Windows-style message box: one button set, one icon and the default button, or-ed.
enum TMessageBoxFlag : unsigned {
    MB_OK = 0x0,
    MB_OKCANCEL = 0x1,
    MB_ABORTRETRYIGNORE = 0x2,
    MB_YESNOCANCEL = 0x3,
    MB_YESNO = 0x4,
    MB_RETRYCANCEL = 0x5,
    MB_ICONERROR = 0x10,
    MB_ICONHAND = MB_ICONERROR,
    MB_ICONSTOP = MB_ICONERROR,
    MB_ICONQUESTION = 0x20,
    MB_ICONWARNING = 0x30,
    MB_ICONEXCLAMATION = MB_ICONWARNING,
    MB_ICONINFORMATION = 0x40,
    MB_ICONASTERISK = MB_ICONINFORMATION,
    MB_DEFBUTTON1 = 0x000,
    MB_DEFBUTTON2 = 0x100,
    MB_DEFBUTTON3 = 0x200,
};
constexpr unsigned MB_TYPEMASK = 0xF;
constexpr unsigned MB_ICONMASK = 0xF0;
constexpr unsigned MB_DEFMASK = 0xF00;

// Answers of the message box; the same numbers as the modal results.
enum TMessageBoxResult : int {
    IDOK = 1,
    IDCANCEL = 2,
    IDABORT = 3,
    IDRETRY = 4,
    IDIGNORE = 5,
    IDYES = 6,
    IDNO = 7,
};

// The buttons of a message box's set, left to right (an unknown set counts as MB_OK).
std::vector<TMessageBoxResult> MessageBoxButtons(unsigned flags);
// What closing the box without a button means: Cancel when the set has it, else No, else Abort, else OK.
TMessageBoxResult MessageBoxCancelResult(unsigned flags);

// An open or save dialog. The filter is in description|mask pairs ("Text files (*.txt)|*.txt|All
// files (*.*)|*.*", a trailing "|" allowed, masks separated by ";"); FilterIndex counts from 1.
struct TFileDialogOptions {
    QString Title;
    QString Filter;
    int FilterIndex = 1;
    QString InitialDir;
    QString FileName;
    // Appended when the typed name has no extension; a leading "." is ignored.
    QString DefaultExt;
    // Save dialog only: the dialog itself asks before replacing a file (off: the caller asks).
    bool OverwritePrompt = false;
};

// The same filter as Qt's file dialogs take it ("Text files (*.txt);;All files (*)").
QString QtFileFilter(const QString& filter);

// What the user chose in a print or page set-up dialog, applied to the caller's printer.
struct TPrintChoice {
    // Not empty: print into this PDF file instead of the printer.
    QString OutputFileName;
    std::optional<QPageLayout::Orientation> Orientation;
    // The paper chosen, when another than the printer's.
    std::optional<QPageSize> PageSize;
    int Copies = 1;
    // Only pages From..To (from 1) when set.
    int FromPage = 0, ToPage = 0;
};
// Sets the printer up as the choice says.
void ApplyPrintChoice(const TPrintChoice& choice, QPrinter& printer);

class TDialogService {
public:
    virtual ~TDialogService() = default;
    // A message with an icon of its type and the given buttons; returns the button chosen.
    virtual int MessageDlg(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons) = 0;
    // A plain message with one OK button.
    virtual void ShowMessage(const QString& text) = 0;

    // The remaining questions answer "cancel" unless a service implements them.

    // A message box with a caption of its own; returns the IDOK... of the button chosen.
    virtual int MessageBox(const QString& text, const QString& caption, unsigned flags);
    // Asks for one line of text, starting from value; true and the new value on OK.
    virtual bool InputQuery(const QString& caption, const QString& prompt, QString& value);
    // The text entered, or the default when the user cancelled.
    QString InputBox(const QString& caption, const QString& prompt, const QString& defaultValue);
    // The chosen path, or empty when cancelled.
    virtual QString OpenFileDialog(const TFileDialogOptions& options);
    virtual QString SaveFileDialog(const TFileDialogOptions& options);
    virtual QString FolderDialog(const QString& caption, const QString& initialDir);
    // Edits the font or colour in place; false (unchanged) when cancelled.
    virtual bool FontDialog(QFont& font);
    virtual bool ColorDialog(QColor& color);
    // Asks how to print and sets the printer up; false when the user cancelled.
    virtual bool PrintDialog(QPrinter& printer);
    virtual bool PrintSetupDialog(QPrinter& printer);
    // Opens a file, folder or URL with the desktop's default action; false when that failed.
    virtual bool ShellOpen(const QString& target);
    // Starts a program without waiting for it; false when it could not be started.
    virtual bool StartProgram(const QString& program, const QStringList& arguments);
    // Asks for a connection string, starting from initial, in the dialog SetDataLinkDialog
    // installed (shown over parent); the string chosen, or empty when cancelled or when none is
    // installed.
    virtual QString PromptDataLink(QWidget* parent, const QString& initial);
};

// The connection-string dialog lives above this layer and installs itself here.
using TDataLinkDialog = std::function<QString(QWidget* parent, const QString& initial)>;
void SetDataLinkDialog(TDataLinkDialog dialog);

// Places a window that is about to show over the middle of the program's main window (the
// shown QMainWindow); where there is none it stays where the window system puts it.
void CentreOnMainWindow(QWidget* window);

// The service in use: the Qt one unless a test or the start-up replaced it.
TDialogService& Dialogs();
// Installs a service (null restores the Qt one); returns the previous one.
std::unique_ptr<TDialogService> SetDialogService(std::unique_ptr<TDialogService> service);
// A new service over the real Qt dialogs.
std::unique_ptr<TDialogService> CreateQtDialogService();

// A service for tests: records every question and answers from queues. Messages of MessageDlg
// without a scripted answer get the first button; every other unscripted question gets its
// "cancel" answer and is still recorded, so nothing ever blocks.
class TScriptedDialogs : public TDialogService {
public:
    struct Shown {
        QString Text;
        TMsgDlgType Type;
        TMsgDlgButtons Buttons;
        QString Caption;       // MessageBox only
        unsigned BoxFlags = 0; // MessageBox only
    };
    enum class TKind { InputQuery, OpenFile, SaveFile, Folder, Font, Color, Print, PrintSetup, DataLink };
    struct Question {
        TKind Kind;
        QString Caption;
        QString Prompt;
        QString Value; // input: the starting text; file dialogs: the file name
        QString Filter;
        QString InitialDir;
        QString DefaultExt;
    };
    struct Started {
        QString Program;
        QStringList Arguments;
    };

    // Answers of MessageDlg and MessageBox, shared (mrOk == IDOK, ...).
    std::deque<int> Answers;
    std::vector<Shown> Messages;

    std::deque<std::optional<QString>> InputAnswers; // nullopt: Cancel
    std::deque<QString> FileAnswers;                 // open, save and folder dialogs; empty: Cancel
    std::deque<std::optional<QFont>> FontAnswers;
    std::deque<std::optional<QColor>> ColorAnswers;
    std::deque<std::optional<TPrintChoice>> PrintAnswers; // print and print set-up dialogs
    std::deque<QString> DataLinkAnswers;                  // empty: Cancel
    std::vector<Question> Questions;

    bool ShellOpenResult = true;
    bool StartProgramResult = true;
    QStringList Opened;
    std::vector<Started> Programs;

    int MessageDlg(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons) override;
    void ShowMessage(const QString& text) override;
    int MessageBox(const QString& text, const QString& caption, unsigned flags) override;
    bool InputQuery(const QString& caption, const QString& prompt, QString& value) override;
    QString OpenFileDialog(const TFileDialogOptions& options) override;
    QString SaveFileDialog(const TFileDialogOptions& options) override;
    QString FolderDialog(const QString& caption, const QString& initialDir) override;
    bool FontDialog(QFont& font) override;
    bool ColorDialog(QColor& color) override;
    bool PrintDialog(QPrinter& printer) override;
    bool PrintSetupDialog(QPrinter& printer) override;
    bool ShellOpen(const QString& target) override;
    bool StartProgram(const QString& program, const QStringList& arguments) override;
    QString PromptDataLink(QWidget* parent, const QString& initial) override;

    // The texts of every message, in order.
    QStringList Texts() const;

private:
    QString FileQuestion(TKind kind, const TFileDialogOptions& options);
    bool PrintQuestion(TKind kind, QPrinter& printer);
};
