/*
 * Provides the process-wide dialog service behind Dialogs(): a Qt implementation that shows
 * message, input, file, folder, font, colour and print dialogs over the active window, a base
 * class whose defaults answer every question as cancelled, and a scripted service that records
 * each question and returns answers queued in advance. Dialogs() creates the Qt service on first
 * use under gMutex, and SetDialogService swaps it and hands back the previous one. The kButtons
 * table ties the framework's button flags, Qt's standard buttons and modal results together for
 * both the Qt and scripted services. Free helpers turn MB_ flag words into button lists and cancel
 * results, and '|' separated file filters into Qt's ";;" form.
 */
#include "platform/ui/Dialogs.h"

#include <QApplication>
#include <QColorDialog>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>
#include <QInputDialog>
#include <QMainWindow>
#include <QMessageBox>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QUrl>
#include <QVariant>

#include <mutex>

namespace {

// One row ties a button flag to the Qt button shown for it and the modal result it yields; the
// table's order sets the order buttons are added and which row a lookup meets first.
struct ButtonMap {
    TMsgDlgBtn Button;
    QMessageBox::StandardButton Qt;
    TModalResult Result;
};
const ButtonMap kButtons[] = {
    {mbYes, QMessageBox::Yes, mrYes},
    {mbNo, QMessageBox::No, mrNo},
    {mbOK, QMessageBox::Ok, mrOk},
    {mbCancel, QMessageBox::Cancel, mrCancel},
    {mbAbort, QMessageBox::Abort, mrAbort},
    {mbRetry, QMessageBox::Retry, mrRetry},
    {mbIgnore, QMessageBox::Ignore, mrIgnore},
    {mbAll, QMessageBox::YesAll, mrAll},
    {mbNoToAll, QMessageBox::NoToAll, mrNoToAll},
    {mbYesToAll, QMessageBox::YesToAll, mrYesToAll},
    {mbHelp, QMessageBox::Help, mrNone},
};

// Returns the result of the first flagged row in table order: mbOK|mbCancel gives mrOk, since the
// Ok row comes before Cancel; with no flag set it gives mrOk.
int FirstButtonResult(TMsgDlgButtons buttons)
{
    for (const ButtonMap& b : kButtons)
        if (buttons & b.Button)
            return b.Result;
    return mrOk;
}

// Any id not listed falls back to Ok.
QMessageBox::StandardButton QtButtonOf(TMessageBoxResult id)
{
    switch (id) {
    case IDOK: return QMessageBox::Ok;
    case IDCANCEL: return QMessageBox::Cancel;
    case IDABORT: return QMessageBox::Abort;
    case IDRETRY: return QMessageBox::Retry;
    case IDIGNORE: return QMessageBox::Ignore;
    case IDYES: return QMessageBox::Yes;
    case IDNO: return QMessageBox::No;
    }
    return QMessageBox::Ok;
}

// Messages without a caption of their own carry the application title. It is read as the
// application object's "title" property, so the dialogs need not know the application class.
QString ApplicationTitle()
{
    // With no application object, or no "title" property set, the variant is invalid and the
    // application name is used.
    const QVariant title = QCoreApplication::instance() ? QCoreApplication::instance()->property("title") : QVariant();
    return title.isValid() ? title.toString() : QApplication::applicationName();
}

QWidget* DialogParent()
{
    // The active window can be null, and then the dialog opens without a parent.
    return QApplication::activeWindow();
}

class QtDialogs : public TDialogService {
public:
    int MessageDlg(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons) override
    {
        // Both arrays are indexed by the TMsgDlgType value, so their order must follow that
        // enum's; any value above mtCustom is clamped to it.
        static const QMessageBox::Icon icons[] = {QMessageBox::Warning, QMessageBox::Critical, QMessageBox::Information,
                                                  QMessageBox::Question, QMessageBox::NoIcon};
        static const char* const captions[] = {"Warning", "Error", "Information", "Confirm", ""};
        const int t = type <= mtCustom ? type : mtCustom;
        // Only mtCustom uses the application title; the other types get their fixed caption.
        const QString caption = t == mtCustom ? ApplicationTitle() : QString::fromLatin1(captions[t]);
        QMessageBox box(icons[t], caption, text, QMessageBox::NoButton, DialogParent());
        for (const ButtonMap& b : kButtons)
            if (buttons & b.Button)
                box.addButton(b.Qt);
        // Flags that match no row would leave a box without buttons, so a single OK is added to
        // let it close.
        if (box.buttons().isEmpty())
            box.addButton(QMessageBox::Ok);
        box.exec();
        // The clicked Qt button is mapped back through the table; a button with no row there ends
        // as mrCancel.
        const auto clicked = box.standardButton(box.clickedButton());
        for (const ButtonMap& b : kButtons)
            if (b.Qt == clicked)
                return b.Result;
        return mrCancel;
    }

    void ShowMessage(const QString& text) override
    {
        QMessageBox box(QMessageBox::NoIcon, ApplicationTitle(), text, QMessageBox::Ok, DialogParent());
        box.exec();
    }

    int MessageBox(const QString& text, const QString& caption, unsigned flags) override
    {
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        // Only the MB_ICONMASK bits choose the icon; any other value shows none.
        switch (flags & MB_ICONMASK) {
        case MB_ICONERROR: icon = QMessageBox::Critical; break;
        case MB_ICONQUESTION: icon = QMessageBox::Question; break;
        case MB_ICONWARNING: icon = QMessageBox::Warning; break;
        case MB_ICONINFORMATION: icon = QMessageBox::Information; break;
        default: break;
        }
        QMessageBox box(icon, caption, text, QMessageBox::NoButton, DialogParent());
        // MessageBoxButtons always returns at least one id, so buttons[0] below exists.
        const std::vector<TMessageBoxResult> ids = MessageBoxButtons(flags);
        std::vector<QAbstractButton*> buttons;
        for (TMessageBoxResult id : ids)
            buttons.push_back(box.addButton(QtButtonOf(id)));
        // The default button's index sits in the MB_DEFMASK bits above bit 8: an index of 1 picks
        // the second button, and an index past the last button falls back to the first.
        const std::size_t def = (flags & MB_DEFMASK) >> 8;
        box.setDefaultButton(static_cast<QPushButton*>(buttons[def < buttons.size() ? def : 0]));
        // Escape triggers the button whose id is the cancel result; for a plain OK box that is OK
        // itself.
        const TMessageBoxResult cancel = MessageBoxCancelResult(flags);
        for (std::size_t i = 0; i < ids.size(); ++i)
            if (ids[i] == cancel)
                box.setEscapeButton(buttons[i]);
        box.exec();
        for (std::size_t i = 0; i < ids.size(); ++i)
            if (box.clickedButton() == buttons[i])
                return ids[i];
        // When no listed button was clicked, the box answers as cancelled.
        return cancel;
    }

    bool InputQuery(const QString& caption, const QString& prompt, QString& value) override
    {
        QInputDialog dlg(DialogParent());
        dlg.setInputMode(QInputDialog::TextInput);
        dlg.setWindowTitle(caption);
        dlg.setLabelText(prompt);
        dlg.setTextValue(value);
        // A rejected dialog leaves value as it was.
        if (dlg.exec() != QDialog::Accepted)
            return false;
        value = dlg.textValue();
        return true;
    }

    QString OpenFileDialog(const TFileDialogOptions& options) override
    {
        return RunFileDialog(options, QFileDialog::AcceptOpen, QFileDialog::ExistingFile);
    }

    QString SaveFileDialog(const TFileDialogOptions& options) override
    {
        return RunFileDialog(options, QFileDialog::AcceptSave, QFileDialog::AnyFile);
    }

    QString FolderDialog(const QString& caption, const QString& initialDir) override
    {
        QFileDialog dlg(DialogParent(), caption, initialDir);
        dlg.setFileMode(QFileDialog::Directory);
        dlg.setOption(QFileDialog::ShowDirsOnly);
        if (dlg.exec() != QDialog::Accepted)
            return {};
        // value(0) gives an empty string when nothing was selected.
        return dlg.selectedFiles().value(0);
    }

    bool FontDialog(QFont& font) override
    {
        QFontDialog dlg(font, DialogParent());
        if (dlg.exec() != QDialog::Accepted)
            return false;
        font = dlg.selectedFont();
        return true;
    }

    bool ColorDialog(QColor& color) override
    {
        QColorDialog dlg(color, DialogParent());
        if (dlg.exec() != QDialog::Accepted)
            return false;
        color = dlg.selectedColor();
        return true;
    }

    bool PrintDialog(QPrinter& printer) override
    {
        QPrintDialog dlg(&printer, DialogParent());
        return dlg.exec() == QDialog::Accepted;
    }

    bool PrintSetupDialog(QPrinter& printer) override
    {
        QPageSetupDialog dlg(&printer, DialogParent());
        return dlg.exec() == QDialog::Accepted;
    }

    bool ShellOpen(const QString& target) override
    {
        // An empty or whitespace-only target opens nothing.
        if (target.trimmed().isEmpty())
            return false;
        // A scheme of two letters or more is a URL; anything else (also "C:...") is a path.
        static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]+:"));
        // "ab:x" matches the scheme pattern and is opened as a URL; "C:\notes.txt" has a single
        // letter before its colon, fails the pattern, and is opened as a local file made absolute
        // against the current directory.
        const QUrl url = scheme.match(target).hasMatch() ? QUrl(target, QUrl::TolerantMode)
                                                         : QUrl::fromLocalFile(QFileInfo(target).absoluteFilePath());
        return url.isValid() && QDesktopServices::openUrl(url);
    }

    bool StartProgram(const QString& program, const QStringList& arguments) override
    {
        if (program.isEmpty())
            return false;
        // The program is started detached; only whether it started is returned, not how it ends.
        return QProcess::startDetached(program, arguments);
    }

private:
    static QString RunFileDialog(const TFileDialogOptions& options, QFileDialog::AcceptMode mode,
                                 QFileDialog::FileMode fileMode)
    {
        QFileDialog dlg(DialogParent(), options.Title, options.InitialDir);
        dlg.setAcceptMode(mode);
        dlg.setFileMode(fileMode);
        // An empty filter yields no entries, and the dialog then keeps its own default filter.
        const QStringList filters = QtFileFilter(options.Filter).split(QStringLiteral(";;"), Qt::SkipEmptyParts);
        if (!filters.isEmpty()) {
            dlg.setNameFilters(filters);
            // FilterIndex counts from 1 and is clamped to the filters: 0 or a negative value
            // selects the first, 9 with three filters selects the third.
            dlg.selectNameFilter(filters.value(qBound(1, options.FilterIndex, int(filters.size())) - 1));
        }
        QString ext = options.DefaultExt;
        // One leading dot is stripped, so ".txt" and "txt" give the same default suffix.
        if (ext.startsWith(QLatin1Char('.')))
            ext.remove(0, 1);
        dlg.setDefaultSuffix(ext);
        // The overwrite confirmation follows OverwritePrompt, switched off by Qt's reversed
        // option.
        dlg.setOption(QFileDialog::DontConfirmOverwrite, !options.OverwritePrompt);
        if (!options.FileName.isEmpty())
            dlg.selectFile(options.FileName);
        if (dlg.exec() != QDialog::Accepted)
            return {};
        return dlg.selectedFiles().value(0);
    }
};

// gMutex guards both gService and gDataLinkDialog.
std::mutex gMutex;
std::unique_ptr<TDialogService> gService;
TDataLinkDialog gDataLinkDialog;

} // namespace

// Only the MB_TYPEMASK bits count; MB_OK and any unknown type give a single OK.
std::vector<TMessageBoxResult> MessageBoxButtons(unsigned flags)
{
    switch (flags & MB_TYPEMASK) {
    case MB_OKCANCEL: return {IDOK, IDCANCEL};
    case MB_ABORTRETRYIGNORE: return {IDABORT, IDRETRY, IDIGNORE};
    case MB_YESNOCANCEL: return {IDYES, IDNO, IDCANCEL};
    case MB_YESNO: return {IDYES, IDNO};
    case MB_RETRYCANCEL: return {IDRETRY, IDCANCEL};
    default: return {IDOK};
    }
}

TMessageBoxResult MessageBoxCancelResult(unsigned flags)
{
    // Cancel is preferred, then No, then Abort: MB_YESNO gives IDNO, MB_ABORTRETRYIGNORE gives
    // IDABORT, and an OK-only box gives IDOK.
    const std::vector<TMessageBoxResult> ids = MessageBoxButtons(flags);
    for (TMessageBoxResult wanted : {IDCANCEL, IDNO, IDABORT})
        for (TMessageBoxResult id : ids)
            if (id == wanted)
                return id;
    return IDOK;
}

QString QtFileFilter(const QString& filter)
{
    // The filter alternates descriptions and mask lists, so pieces are taken in pairs from even
    // indexes.
    QStringList parts = filter.split(QLatin1Char('|'));
    // "a|*.a|" ends in an empty piece, which is no filter of its own.
    while (!parts.isEmpty() && parts.back().trimmed().isEmpty())
        parts.pop_back();
    static const QRegularExpression trailingPatterns(QStringLiteral("\\s*\\([^()]*\\)\\s*$"));
    QStringList out;
    for (qsizetype i = 0; i < parts.size(); i += 2) {
        QString description = parts[i].trimmed();
        QStringList masks;
        // A description with no mask piece after it matches everything.
        const QString maskText = i + 1 < parts.size() ? parts[i + 1] : QStringLiteral("*");
        for (QString mask : maskText.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            mask = mask.trimmed();
            // "*.*" is written "*", and repeated masks are kept once, compared case-sensitively.
            if (mask == QLatin1String("*.*"))
                mask = QStringLiteral("*");
            if (!mask.isEmpty() && !masks.contains(mask))
                masks << mask;
        }
        if (masks.isEmpty())
            masks << QStringLiteral("*");
        // Qt takes the patterns from the parentheses of the text, so those must be the real masks.
        description.remove(trailingPatterns);
        if (description.isEmpty())
            description = masks.join(QLatin1Char(' '));
        // "Text files (*.txt)|*.txt;*.TXT|All|*.*" comes out as "Text files (*.txt *.TXT);;All
        // (*)".
        out << QStringLiteral("%1 (%2)").arg(description, masks.join(QLatin1Char(' ')));
    }
    return out.join(QStringLiteral(";;"));
}

void ApplyPrintChoice(const TPrintChoice& choice, QPrinter& printer)
{
    // A non-empty output file name turns printing into a PDF written to that file.
    if (!choice.OutputFileName.isEmpty()) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(choice.OutputFileName);
    }
    if (choice.Orientation)
        printer.setPageOrientation(*choice.Orientation);
    if (choice.PageSize)
        printer.setPageSize(*choice.PageSize);
    // A copy count below 1 is raised to 1.
    printer.setCopyCount(qMax(1, choice.Copies));
    // A page range is set only when FromPage is positive and ToPage not below it; otherwise the
    // printer's range is left as it was.
    if (choice.FromPage > 0 && choice.ToPage >= choice.FromPage) {
        printer.setPrintRange(QPrinter::PageRange);
        printer.setFromTo(choice.FromPage, choice.ToPage);
    }
}

// Defaults of a service that offers only the two messages: every question is cancelled.
int TDialogService::MessageBox(const QString&, const QString&, unsigned flags)
{
    // The base service answers a MessageBox with the result that the box's Escape would give.
    return MessageBoxCancelResult(flags);
}
bool TDialogService::InputQuery(const QString&, const QString&, QString&)
{
    return false;
}
QString TDialogService::InputBox(const QString& caption, const QString& prompt, const QString& defaultValue)
{
    QString value = defaultValue;
    // A rejected query returns the default unchanged; with the base InputQuery that is every time.
    return InputQuery(caption, prompt, value) ? value : defaultValue;
}
QString TDialogService::OpenFileDialog(const TFileDialogOptions&)
{
    return {};
}
QString TDialogService::SaveFileDialog(const TFileDialogOptions&)
{
    return {};
}
QString TDialogService::FolderDialog(const QString&, const QString&)
{
    return {};
}
bool TDialogService::FontDialog(QFont&)
{
    return false;
}
bool TDialogService::ColorDialog(QColor&)
{
    return false;
}
bool TDialogService::PrintDialog(QPrinter&)
{
    return false;
}
bool TDialogService::PrintSetupDialog(QPrinter&)
{
    return false;
}
bool TDialogService::ShellOpen(const QString&)
{
    return false;
}
bool TDialogService::StartProgram(const QString&, const QStringList&)
{
    return false;
}
QString TDialogService::PromptDataLink(QWidget* parent, const QString& initial)
{
    // The callback is copied under the lock and called outside it, so it may call
    // SetDataLinkDialog without blocking on the non-recursive mutex.
    TDataLinkDialog dialog;
    {
        std::lock_guard lock(gMutex);
        dialog = gDataLinkDialog;
    }
    // With no callback set the prompt answers with an empty string.
    return dialog ? dialog(parent, initial) : QString();
}

void SetDataLinkDialog(TDataLinkDialog dialog)
{
    std::lock_guard lock(gMutex);
    gDataLinkDialog = std::move(dialog);
}

TDialogService& Dialogs()
{
    std::lock_guard lock(gMutex);
    // The Qt service is created on the first call only.
    if (!gService)
        gService = std::make_unique<QtDialogs>();
    return *gService;
}

std::unique_ptr<TDialogService> SetDialogService(std::unique_ptr<TDialogService> service)
{
    std::lock_guard lock(gMutex);
    // The previous service is handed back, null if Dialogs() was never called, so a caller can put
    // it back later.
    std::unique_ptr<TDialogService> old = std::move(gService);
    gService = std::move(service);
    return old;
}

std::unique_ptr<TDialogService> CreateQtDialogService()
{
    // A new instance, separate from the one Dialogs() holds.
    return std::make_unique<QtDialogs>();
}

int TScriptedDialogs::MessageDlg(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons)
{
    // Every message is recorded; queued answers are taken front first, and with none left the
    // first flagged button's result is returned.
    Messages.push_back({text, type, buttons, {}, 0});
    if (Answers.empty())
        return FirstButtonResult(buttons);
    const int answer = Answers.front();
    Answers.pop_front();
    return answer;
}

void TScriptedDialogs::ShowMessage(const QString& text)
{
    // A plain message is recorded as mtCustom with only OK.
    Messages.push_back({text, mtCustom, mbOK, {}, 0});
}

int TScriptedDialogs::MessageBox(const QString& text, const QString& caption, unsigned flags)
{
    // The icon field, shifted down by 4, indexes this table; a value of 5 or more records
    // mtCustom.
    static const TMsgDlgType types[] = {mtCustom, mtError, mtConfirmation, mtWarning, mtInformation};
    const unsigned icon = (flags & MB_ICONMASK) >> 4;
    TMsgDlgButtons buttons = 0;
    // Each button id is matched to a table row by the integer value of its modal result, which
    // turns the MB_ flags into button flags.
    for (TMessageBoxResult id : MessageBoxButtons(flags))
        for (const ButtonMap& b : kButtons)
            if (static_cast<int>(b.Result) == static_cast<int>(id))
                buttons |= b.Button;
    Messages.push_back({text, icon < 5 ? types[icon] : mtCustom, buttons, caption, flags});
    if (Answers.empty())
        return MessageBoxCancelResult(flags);
    const int answer = Answers.front();
    Answers.pop_front();
    return answer;
}

bool TScriptedDialogs::InputQuery(const QString& caption, const QString& prompt, QString& value)
{
    // An empty answer queue and a queued nullopt both count as a rejected query and leave value
    // untouched.
    Questions.push_back({TKind::InputQuery, caption, prompt, value, {}, {}, {}});
    if (InputAnswers.empty())
        return false;
    const std::optional<QString> answer = InputAnswers.front();
    InputAnswers.pop_front();
    if (!answer)
        return false;
    value = *answer;
    return true;
}

QString TScriptedDialogs::FileQuestion(TKind kind, const TFileDialogOptions& options)
{
    // File questions record the options they were asked with; no queued answer returns an empty
    // string, as a cancelled dialog does.
    Questions.push_back(
        {kind, options.Title, {}, options.FileName, options.Filter, options.InitialDir, options.DefaultExt});
    if (FileAnswers.empty())
        return {};
    const QString answer = FileAnswers.front();
    FileAnswers.pop_front();
    return answer;
}

QString TScriptedDialogs::OpenFileDialog(const TFileDialogOptions& options)
{
    return FileQuestion(TKind::OpenFile, options);
}

QString TScriptedDialogs::SaveFileDialog(const TFileDialogOptions& options)
{
    return FileQuestion(TKind::SaveFile, options);
}

QString TScriptedDialogs::FolderDialog(const QString& caption, const QString& initialDir)
{
    // A folder question is recorded as a file question carrying only its caption and start
    // directory.
    TFileDialogOptions options;
    options.Title = caption;
    options.InitialDir = initialDir;
    return FileQuestion(TKind::Folder, options);
}

bool TScriptedDialogs::FontDialog(QFont& font)
{
    // The current font is recorded as its toString text.
    Questions.push_back({TKind::Font, {}, {}, font.toString(), {}, {}, {}});
    if (FontAnswers.empty())
        return false;
    const std::optional<QFont> answer = FontAnswers.front();
    FontAnswers.pop_front();
    if (!answer)
        return false;
    font = *answer;
    return true;
}

bool TScriptedDialogs::ColorDialog(QColor& color)
{
    // The current colour is recorded as #AARRGGBB, keeping its alpha.
    Questions.push_back({TKind::Color, {}, {}, color.name(QColor::HexArgb), {}, {}, {}});
    if (ColorAnswers.empty())
        return false;
    const std::optional<QColor> answer = ColorAnswers.front();
    ColorAnswers.pop_front();
    if (!answer)
        return false;
    color = *answer;
    return true;
}

bool TScriptedDialogs::PrintQuestion(TKind kind, QPrinter& printer)
{
    // The printer's output file name is recorded; an accepted answer is applied to the printer
    // through ApplyPrintChoice.
    Questions.push_back({kind, {}, {}, printer.outputFileName(), {}, {}, {}});
    if (PrintAnswers.empty())
        return false;
    const std::optional<TPrintChoice> answer = PrintAnswers.front();
    PrintAnswers.pop_front();
    if (!answer)
        return false;
    ApplyPrintChoice(*answer, printer);
    return true;
}

bool TScriptedDialogs::PrintDialog(QPrinter& printer)
{
    return PrintQuestion(TKind::Print, printer);
}

bool TScriptedDialogs::PrintSetupDialog(QPrinter& printer)
{
    return PrintQuestion(TKind::PrintSetup, printer);
}

bool TScriptedDialogs::ShellOpen(const QString& target)
{
    Opened << target;
    // Every target is recorded, and the answer is the configured result, whatever the target.
    return ShellOpenResult;
}

bool TScriptedDialogs::StartProgram(const QString& program, const QStringList& arguments)
{
    Programs.push_back({program, arguments});
    return StartProgramResult;
}

QString TScriptedDialogs::PromptDataLink(QWidget*, const QString& initial)
{
    // The scripted prompt answers from its own queue and never calls the callback set by
    // SetDataLinkDialog.
    Questions.push_back({TKind::DataLink, {}, {}, initial, {}, {}, {}});
    if (DataLinkAnswers.empty())
        return {};
    const QString answer = DataLinkAnswers.front();
    DataLinkAnswers.pop_front();
    return answer;
}

QStringList TScriptedDialogs::Texts() const
{
    // Message texts come in the order the messages were shown.
    QStringList texts;
    for (const Shown& m : Messages)
        texts << m.Text;
    return texts;
}

void CentreOnMainWindow(QWidget* window)
{
    // The window is centred on the first visible main window other than itself; with none it stays
    // where it is.
    for (QWidget* top : QApplication::topLevelWidgets()) {
        auto* main = qobject_cast<QMainWindow*>(top);
        if (!main || !main->isVisible() || main == window)
            continue;
        const QSize size = window->frameGeometry().size();
        // Both frame geometries are used, so the outer frames share a centre, title bars included.
        window->move(main->frameGeometry().center() - QPoint(size.width() / 2, size.height() / 2));
        return;
    }
}
