// The file commands of the query editors (open, save, save as, save all, clear) and printing,
// print preview and page set-up.
#include "core/session/DataModule.h"
#include "core/sql/SessionCharsets.h"
#include "core/util/AtomicFile.h"
#include "platform/TextEncoding.h"
#include "platform/data/ADODB.h"
#include "platform/data/MySqlCharset.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/SyntaxMemo.h"
#include "workbench/MainWindow.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPrinter>
#include <QTabWidget>

namespace {

// Files are the same when their canonical paths are (with case: Linux names are case-sensitive).
bool SameFile(const QString& a, const QString& b)
{
    if (a.isEmpty() || b.isEmpty())
        return false;
    const QFileInfo fa(a), fb(b);
    const QString ca = fa.canonicalFilePath(), cb = fb.canonicalFilePath();
    if (!ca.isEmpty() && !cb.isEmpty())
        return ca == cb;
    return fa.absoluteFilePath() == fb.absoluteFilePath();
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Opening

void TOveltForm::Open1Click()
{
    OpenSQLFile();
}

void TOveltForm::OpenScriptBtnClick()
{
    OpenSQLFile();
}

void TOveltForm::OpeninNewTab1Click()
{
    OpenFileInNewTab();
}

void TOveltForm::SetFileCaption(const QString& path)
{
    UpdateCaption(path);
}

void TOveltForm::OpenSQLFile()
{
    // The filter comes from the window's options; an empty path from the dialog means it was
    // cancelled, and nothing happens.
    TFileDialogOptions options;
    options.Filter = Options.FFileFilters;
    const QString path = Dialogs().OpenFileDialog(options);
    // When some editor already holds the chosen file, its page is shown instead of loading a
    // second copy; otherwise the file replaces the active editor's text.
    if (!path.isEmpty() && !OpenFileInTab(path))
        LoadFileIntoMemo(FActiveMemo, path);
}

// Returns false without an editor or when the user keeps the modified text, and true once the file
// is loaded.
bool TOveltForm::LoadFileIntoMemo(TSyntaxMemo* memo, const QString& path)
{
    if (!memo)
        return false;
    // Replacing a modified editor's text needs the user's word.
    if (memo->Modified() &&
        !ConfirmDiscardChanges(QStringLiteral("open ") + QFileInfo(path).fileName() + QStringLiteral(" in its place")))
        return false;
    // LoadFromFile can throw Exception (LoadFileInNewTab catches it); nothing here catches it, so
    // it reaches the caller with the editor's state unchanged.
    memo->LoadFromFile(path);
    // The tooltip is the editor's file path: OpenFileInTab matches against it and SaveMemoToFile
    // writes back to it.
    memo->setToolTip(path);
    memo->SetModified(false);
    StatusPanels[1]->clear();
    SetFileCaption(path);
    return true;
}

void TOveltForm::OpenFileInNewTab()
{
    TFileDialogOptions options;
    options.Filter = Options.FFileFilters;
    const QString path = Dialogs().OpenFileDialog(options);
    if (!path.isEmpty() && !OpenFileInTab(path))
        LoadFileInNewTab(path);
}

void TOveltForm::LoadFileInNewTab(const QString& path)
{
    // QPointer turns null if the page is destroyed meanwhile, so a failed load only goes back to a
    // page that still exists.
    const QPointer<QWidget> before = PageControl1->currentWidget();
    TQueryPage* sheet = NewQueryTab();
    if (!sheet)
        return;
    TSyntaxMemo* memo = FindTabMemo(sheet);
    try {
        memo->LoadFromFile(path);
    } catch (const Exception&) {
        // A file that does not read leaves no empty tab behind, and the user where he was.
        CloseQueryTab(sheet);
        if (before)
            PageControl1->setCurrentWidget(before);
        // Rethrown so the caller still learns that the file did not read.
        throw;
    }
    SetTabCaption(sheet, QFileInfo(path).fileName());
    memo->setToolTip(path);
    // Loading marked the editor modified on its way; the file as loaded is not.
    StatusPanels[1]->clear();
    SetFileCaption(path);
    // The new tab is shown only after the file loaded and its captions are set.
    PageControl1->setCurrentWidget(sheet);
}

void TOveltForm::OpenDroppedFiles(TSyntaxMemo* memo, const QStringList& paths)
{
    // The first file goes into the editor it was dropped on, any further one into a new tab.
    bool first = true;
    for (const QString& path : paths) {
        // A file already open only brings its page forward and does not use up the dropped-on
        // editor. For example, dropping [a (open), b, c] shows a's page, loads b into the target
        // editor and c into a new tab.
        if (OpenFileInTab(path))
            continue;
        if (first)
            LoadFileIntoMemo(memo, path);
        else
            LoadFileInNewTab(path);
        // Cleared even if the user declined to replace the target's text, so later files still go
        // to new tabs.
        first = false;
    }
}

// Looks in the added tabs first, then in the base editor SyntaxMemo1, and returns true if either
// holds FileName.
bool TOveltForm::OpenFileInTab(const QString& FileName)
{
    bool found = false;
    for (TSyntaxMemo* memo : FTabMemos)
        if (SameFile(FileName, memo->toolTip())) {
            // The first matching tab wins and ends the search.
            FindFileTab(memo);
            found = true;
            break;
        }
    // Checked even after a tab matched; if both hold the file, the base page ends up shown.
    if (SameFile(FileName, SyntaxMemo1->toolTip())) {
        PageControl1->setCurrentWidget(QueryTab);
        found = true;
    }
    return found;
}

// Pages are matched by the editor's objectName, not by pointer; the first page with that name is
// selected, and if none has it the current page stays.
void TOveltForm::FindFileTab(TSyntaxMemo* Memo)
{
    if (!Memo)
        return;
    for (int i = 0; i < PageControl1->count(); ++i) {
        TSyntaxMemo* memo = FindTabMemo(PageControl1->widget(i));
        if (memo && memo->objectName() == Memo->objectName()) {
            PageControl1->setCurrentIndex(i);
            return;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Saving

bool TOveltForm::RefuseShownOnlyFile(TSyntaxMemo* memo)
{
    // A file opened read-only (see the UnkeptLine notice below) is never written back.
    if (!memo->FileShownOnly())
        return false;
    Dialogs().MessageDlg(QStringLiteral("\"%1\" is open read-only: the editor cannot keep the file's bytes as they "
                                        "are, so saving it would change them. Nothing was saved.")
                             .arg(QDir::toNativeSeparators(memo->toolTip())),
                         mtError, mbOK);
    // True tells the caller to stop; the error has already been shown.
    return true;
}

// Returns false when nothing was written: the file is read-only or the user declined UTF-8. Its
// callers catch Exception around it and report the message.
bool TOveltForm::WriteMemo(TSyntaxMemo* memo, const QString& path)
{
    if (RefuseShownOnlyFile(memo))
        return false;
    // The text keeps its own line breaks and its file's encoding, so the bytes nobody edited stay
    // as they were.
    const QString text = memo->Text();
    TFileTextFormat format = memo->FileFormat();
    QByteArray bytes;
    // Receives the index in text of the first character the file's encoding cannot hold.
    qsizetype bad = -1;
    if (!EncodeFileText(text, format, bytes, &bad)) {
        // A high surrogate opens a two-unit pair, so both units are taken and the whole character
        // is shown; for example, an emoji at index 10 gives text.mid(10, 2).
        const QString character = text.mid(bad, text.at(bad).isHighSurrogate() ? 2 : 1);
        const int line = memo->PosToCaret(static_cast<int>(bad)).Line + 1;
        if (Dialogs().MessageDlg(QStringLiteral("\"%1\" is kept in %4, which cannot hold the character \"%2\" on "
                                                "line %3. Save the file as UTF-8 instead?\r\rNo saves nothing.")
                                     .arg(QDir::toNativeSeparators(path), character, QString::number(line),
                                          FileEncodingName(format.Encoding)),
                                 mtConfirmation, mbYes | mbNo) != mrYes)
            return false;
        // The message offers UTF-8, and this default format is what the retry encodes with.
        format = TFileTextFormat{};
        EncodeFileText(text, format, bytes);
    }
    // The file is touched only after the whole text has encoded, so a declined save leaves it as
    // it was.
    WriteFileAtomically(path, bytes);
    // The editor adopts the format actually written, so a file switched to UTF-8 is not asked
    // about again on the next save.
    memo->SetFileFormat(format);
    memo->SetModified(false);
    memo->SetFileTitle(QFileInfo(path).fileName());
    return true;
}

namespace {

// What the messages window says of a file as it was read; empty for plain UTF-8.
QString FileReadNotice(const QString& path, const TDecodedFileText& read)
{
    const QString shown = QDir::toNativeSeparators(path);
    const TFileEncoding encoding = read.Format.Encoding;
    const QString name = FileEncodingName(encoding);
    const bool utf16 = encoding == TFileEncoding::Utf16LE || encoding == TFileEncoding::Utf16BE;
    // Checked first because it outweighs the rest; a line number of 0 means none, here and for
    // FirstNulLine and FirstBadLine.
    if (read.UnkeptLine != 0)
        return QStringLiteral(
                   "The file \"%1\" was read as %2, but the editor cannot keep line %3 as the file holds it, "
                   "so the file is open read-only: saving it would change it.")
            .arg(shown, name, QString::number(read.UnkeptLine));
    const QString nul = QString::number(read.FirstNulLine), bad = QString::number(read.FirstBadLine);
    const QString kept = QStringLiteral("They are kept as they are and saved unchanged; a native MySQL connection runs "
                                        "them unchanged, other connections refuse to run them.");
    // For UTF-16 only NUL characters are reported, never invalid bytes, and the encoding notice is
    // always given even without NULs.
    if (utf16) {
        QString text = QStringLiteral("The file \"%1\" is %2 with its byte-order mark. It was read as UTF-16 and is "
                                      "saved in %2 with its byte-order mark.")
                           .arg(shown, name);
        if (read.FirstNulLine != 0)
            text += QStringLiteral(" It holds NUL characters (the first on line %1). ").arg(nul) + kept;
        return text;
    }
    // A Windows-1252 read reports the first non-UTF-8 line and nothing about NULs.
    if (encoding == TFileEncoding::Windows1252)
        return QStringLiteral("The file \"%1\" is not UTF-8 (line %2 is the first line that is not). It was read as "
                              "Windows-1252 and is saved in Windows-1252.")
            .arg(shown, bad);
    // The UTF-8 cases go from both kinds of odd bytes to one kind; each adds the same sentence
    // about how they are kept and run.
    if (read.FirstBadLine != 0 && read.FirstNulLine != 0)
        return QStringLiteral("The file \"%1\" is UTF-8 with bytes that are not (the first on line %2), such as the "
                              "BLOB values of a dump, and with NUL bytes (the first on line %3). ")
                   .arg(shown, bad, nul) +
               kept;
    if (read.FirstBadLine != 0)
        return QStringLiteral("The file \"%1\" is UTF-8 with bytes that are not (the first on line %2), such as the "
                              "BLOB values of a dump. ")
                   .arg(shown, bad) +
               kept;
    if (read.FirstNulLine != 0)
        return QStringLiteral("The file \"%1\" is UTF-8 with NUL bytes (the first on line %2). ").arg(shown, nul) +
               kept;
    // Plain UTF-8 with nothing unusual yields no notice, and ReportFileRead stays silent.
    return {};
}

} // namespace

void TOveltForm::ReportFileRead(TSyntaxMemo* memo, const QString& path, const TDecodedFileText& read)
{
    const QString text = FileReadNotice(path, read);
    if (text.isEmpty())
        return;
    // Into the messages window of the page the file went to.
    QWidget* page = PageOfMemo(memo);
    // The router's last page is pointed at the file's page just for this message and then
    // restored, so later messages still go where they went before.
    const QPointer<QWidget> last = FRouter.LastPage();
    // When PageOfMemo finds no page, the notice goes to the base query page.
    FRouter.SetLastPage(page ? page : QueryTab);
    FRouter.AddMessage(text);
    FRouter.ShowMessagesWindow();
    FRouter.SetLastPage(last);
}

// Returns true when it refused the run and told the user why.
bool TOveltForm::RefuseRawBytes(const QString& text)
{
    // Only the native MySQL client sends a statement's bytes as they are; every other route
    // would change them, so none of the text runs.
    if (!FConnected || FServerKind == skMySQL)
        return false;
    // A negative index means the text holds no raw-byte code point.
    const qsizetype raw = FirstRawByte(text);
    if (raw < 0)
        return false;
    const int line = LineOfPosition(text, raw);
    // A held NUL is the raw-byte code point of byte 0.
    if (text.mid(raw, 2).toUcs4().value(0) == kRawByteBase)
        Dialogs().MessageDlg(QStringLiteral("Line %1 holds a NUL byte. Only a native MySQL connection sends it "
                                            "unchanged, so nothing was run.")
                                 .arg(line),
                             mtError, mbOK);
    else
        Dialogs().MessageDlg(QStringLiteral("Line %1 holds bytes that are not UTF-8, such as the BLOB values of a dump "
                                            "made without --hex-blob or the text of a dump in another character set "
                                            "(--default-character-set=latin1). Only a native MySQL connection sends them "
                                            "unchanged; this connection would change them, so nothing was run. Run it on "
                                            "a native MySQL connection, or make the dump with --hex-blob and "
                                            "--default-character-set=utf8mb4 to run it here.")
                                 .arg(line),
                             mtError, mbOK);
    return true;
}

bool TOveltForm::RefuseCharsetChange(const QString& text)
{
    // This route hands the MariaDB ODBC driver every statement as UTF-8 and reads results as
    // UTF-8; the driver passes both on as they are. A session told to read another character set
    // would store every accent after it wrongly. The driver refuses SET NAMES itself, but not
    // inside an executable comment, nor the other ways to say it.
    if (!FConnected || FServerKind != skStandard || !OveltDM1 ||
        OveltDM1->MainADOConnection->NormalizedDbmsName() != QLatin1String("MYSQL"))
        return false;
    qsizetype from = 0;
    for (qsizetype i = 0; i < FStatements.size(); ++i) {
        const QString& statement = FStatements[i];
        const int line = LineOfStatement(text, statement, from);
        const TSessionCharsets set = SessionCharsetsSetBy(statement, FLexicalRules);
        QString other;
        // An empty name means the statement does not set that side. When both names are
        // non-Unicode, the results name is the one reported because it is checked last.
        for (const QString& name : {set.Client, set.Results})
            if (!name.isEmpty() && !TMySqlCharset(name.toLatin1()).Unicode())
                other = name;
        if (other.isEmpty())
            continue;
        // Statements are numbered from 1 when there are several; a lone statement passes 0.
        QString where = StatementPlace(FStatements.size() > 1 ? static_cast<int>(i) + 1 : 0, line);
        where[0] = where[0].toUpper();
        Dialogs().MessageDlg(
            QStringLiteral("%1 sets the session's character set to %2: %3\nOver ODBC every statement goes as UTF-8, "
                           "which the driver's CHARSET option has the session read (utf8mb4 unless the connection "
                           "string names another), and the driver refuses SET NAMES itself: the text after it would "
                           "be stored or shown wrongly, so nothing was run. Run the script on a native MySQL "
                           "connection, or make the dump with --default-character-set=utf8mb4 to run it here.")
                .arg(where, other, StatementPreview(statement)),
            mtError, mbOK);
        // The check stops at the first statement that changes the character set, and none of the
        // script runs.
        return true;
    }
    return false;
}

bool TOveltForm::SaveMemoToFile(TSyntaxMemo* Memo)
{
    if (!Memo)
        return false;
    const QString path = Memo->toolTip();
    // An editor with no file path yet goes through Save As.
    if (path.isEmpty())
        return SaveMemoAs(Memo);
    try {
        // "Modified" stays when nothing was written.
        if (!WriteMemo(Memo, path))
            return false;
    } catch (const Exception& e) {
        Dialogs().MessageDlg(e.Message(), mtError, mbOK);
        return false;
    }
    // Reached only after a successful write.
    StatusPanels[1]->clear();
    return true;
}

bool TOveltForm::SaveMemoAs(TSyntaxMemo* Memo)
{
    if (!Memo || RefuseShownOnlyFile(Memo))
        return false;
    TFileDialogOptions options;
    // The last save folder is kept across Save As calls in this window.
    if (!FLastSaveDir.isEmpty())
        options.InitialDir = FLastSaveDir;
    options.DefaultExt = QStringLiteral(".sql");
    options.Filter = Options.FFileFilters;
    const QString path = Dialogs().SaveFileDialog(options);
    if (path.isEmpty())
        return false;
    // The folder is remembered even if the user then declines to replace the file or the write
    // fails.
    FLastSaveDir = QFileInfo(path).absolutePath();
    if (QFileInfo::exists(path) &&
        Dialogs().MessageDlg(QStringLiteral("A file named ") + path + QStringLiteral(" already exists.  Replace?"),
                             mtConfirmation, mbYes | mbNo) != mrYes)
        return false;
    try {
        if (!WriteMemo(Memo, path))
            return false;
    } catch (const Exception& e) {
        Dialogs().MessageDlg(e.Message(), mtError, mbOK);
        return false;
    }
    // The editor takes the new path only after the write succeeded, so a failed Save As keeps the
    // old one.
    Memo->setToolTip(path);
    StatusPanels[1]->clear();
    // An added tab is named after the file it now holds; the base page keeps its caption.
    if (IndexOfTabMemo(Memo) >= 0)
        SetTabCaption(PageOfMemo(Memo), QFileInfo(path).fileName());
    SetFileCaption(path);
    return true;
}

void TOveltForm::Save1Click()
{
    SaveMemoToFile(FActiveMemo);
}

void TOveltForm::SaveAs1Click()
{
    SaveMemoAs(FActiveMemo);
}

void TOveltForm::SaveAll1Click()
{
    for (int i = 0; i < PageControl1->count(); ++i) {
        QWidget* page = PageControl1->widget(i);
        // Pages that hold no query editor are skipped.
        if (page == ResultsTab || page == StructureTab || page == HistoryTab || page == SettingsTab || page == HelpTab)
            continue;
        // An editor that only shows its file, unchanged, holds nothing to save: writing would
        // change the file.
        if (TSyntaxMemo* memo = FindTabMemo(page); memo && !(memo->FileShownOnly() && !memo->Modified()))
            SaveMemoToFile(memo);
    }
}

// ---------------------------------------------------------------------------------------------
// Clearing

bool TOveltForm::ConfirmDiscardChanges(const QString& Action)
{
    // "\r" breaks the line in the dialog; only an explicit Yes returns true.
    return Dialogs().MessageDlg(QStringLiteral("Changes have not been saved.\rAre you sure you want to ") + Action +
                                    QStringLiteral("?"),
                                mtConfirmation, mbYes | mbNo) == mrYes;
}

// Path, title and format go back to their defaults, so the next save asks for a name and encodes
// in the default format.
void TOveltForm::ClearQueryMemo(TSyntaxMemo* Memo)
{
    if (!Memo)
        return;
    Memo->Clear();
    Memo->setToolTip(QString());
    Memo->SetFileTitle(QString());
    Memo->SetFileFormat({});
    Memo->SetModified(false);
    StatusPanels[1]->clear();
    UpdateCaption(QString());
}

void TOveltForm::ClearWindow1Click()
{
    if (!FActiveMemo)
        return;
    // Unmodified text is cleared without asking.
    if (!FActiveMemo->Modified() || ConfirmDiscardChanges(QStringLiteral("Clear Memo")))
        FActiveMemo->Clear();
}

// ---------------------------------------------------------------------------------------------
// Printing

void TOveltForm::PrintButtonClick()
{
    // The Structure page has its own printing, which takes over whatever editor is active.
    if (PageControl1->currentWidget() == StructureTab) {
        PrintStructure1Click();
        return;
    }
    if (!FActiveMemo)
        return;
    // Nothing prints if there is no active editor or the dialog is cancelled.
    QPrinter printer(QPrinter::HighResolution);
    if (!Dialogs().PrintDialog(printer))
        return;
    // The physical page less the page set-up's margins (thousandths of an inch).
    const QRect paper = printer.paperRect(QPrinter::DevicePixel).toRect();
    const int dpiX = printer.logicalDpiX();
    const int dpiY = printer.logicalDpiY();
    QRect rect(0, 0, paper.width(), paper.height());
    // Margins are in thousandths of an inch and are turned into device pixels per axis. For
    // example, MarginLeft 1000 at 1200 dpi trims 1200 pixels from the left edge.
    rect.adjust(qRound(FPageSetup.MarginLeft * dpiX / 1000.0), qRound(FPageSetup.MarginTop * dpiY / 1000.0),
                -qRound(FPageSetup.MarginRight * dpiX / 1000.0), -qRound(FPageSetup.MarginBottom * dpiY / 1000.0));
    // A failed print raises an Exception for the caller to report.
    if (!FActiveMemo->Print(printer, rect))
        throw Exception(QStringLiteral("The editor could not be printed."));
}

void TOveltForm::PageSetup()
{
    // Each call replaces the preview printer and resets the margins to their defaults.
    FPreviewPrinter = std::make_unique<TPreviewPrinter>();
    FPageSetup = DefaultPageSetup();
}

void TOveltForm::PreviewButtonClick()
{
    // The preview printer is created on the first preview, and that also sets the default margins.
    if (!FPreviewPrinter)
        PageSetup();
    ShowPrintPreview(FActiveMemo);
}
