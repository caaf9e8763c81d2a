/*
 * Implements the export component: the type name and extension tables, the installed choice dialog
 * and progress factory, property setters that normalise their input, the viewer answers, item
 * reading and the run itself. Execute asks the installed dialog for the type and for viewing or
 * saving, then RunExport validates the source, decides between viewing and saving, asks for a file
 * name when needed, makes a writer through CreateExportWriter, fires OnBeginExport and runs the
 * writer. Each path that does not complete fires OnExportFailed, and the export file name is
 * cleared when the run ends. A window minimised for a viewer is restored when the application
 * becomes active again.
 */
#include "export/ExportComponent.h"

#include "export/ExportTexts.h"
#include "export/ExportWriter.h"
#include "export/ExportWriterFactory.h"
#include "platform/Shell.h"
#include "platform/ui/Application.h"
#include "platform/ui/Dialogs.h"

#include <QGuiApplication>
#include <QWidget>

using namespace EC_Strings;

// Indexed by TExportType, so the order must follow the enumeration.
const std::array<QString, ExportTypeCount> ExportTypeNames = {rsNameHTML,     rsNameWord,     rsNameExcel, rsNameText,
                                                              rsNameRichText, rsNameCSV,      rsNameTab,   rsNameDIF,
                                                              rsNameSYLK,     rsNameClipboard};
// Text and tab-delimited share "txt"; the clipboard's empty extension makes PlainViewerAnswer
// answer true.
const std::array<QString, ExportTypeCount> ExportTypeExtensions = {
    QStringLiteral("htm"), QStringLiteral("doc"), QStringLiteral("xls"), QStringLiteral("txt"), QStringLiteral("rtf"),
    QStringLiteral("csv"), QStringLiteral("txt"), QStringLiteral("dif"), QStringLiteral("slk"), QString()};

namespace {

QFont MakeFont(const char* family, int points, bool bold = false, bool italic = false, bool underline = false)
{
    QFont f(QString::fromLatin1(family));
    f.setPointSize(points);
    f.setBold(bold);
    f.setItalic(italic);
    f.setUnderline(underline);
    return f;
}

// Only trailing blank lines go; blank lines between others stay.
QStringList DropTrailingBlankLines(QStringList lines)
{
    while (!lines.isEmpty() && IsBlank(lines.last()))
        lines.removeLast();
    return lines;
}

TExportChoiceDialog& ChoiceDialog()
{
    // An empty function until SetExportChoiceDialog installs one; Execute then fails as cancelled.
    static TExportChoiceDialog dialog;
    return dialog;
}

void Fire(const TExportNotifyEvent& event, TExportXComponent* sender)
{
    if (event)
        event(sender);
}

} // namespace

void SetExportChoiceDialog(TExportChoiceDialog dialog)
{
    ChoiceDialog() = std::move(dialog);
}

namespace {
TExportProgressFactory& ProgressFactory()
{
    static TExportProgressFactory factory;
    return factory;
}
} // namespace

void SetExportProgressFactory(TExportProgressFactory factory)
{
    ProgressFactory() = std::move(factory);
}

std::unique_ptr<TExportProgress> CreateProgressForm(const QString& caption, const QString& panelText,
                                                    const QString& timeFormat, int count)
{
    const TExportProgressFactory& factory = ProgressFactory();
    // Without an installed factory a run gets no progress window.
    return factory ? factory(caption, panelText, timeFormat, count) : nullptr;
}

TPrint_Options::TPrint_Options()
    : DefaultFont(MakeFont("Courier New", 8)), DetailedTitle(MakeFont("Arial", 16, true, false, true)),
      DetailedHeader(MakeFont("Arial", 12, false, true)), DetailedFooter(MakeFont("Arial", 12, false, true)),
      DetailedFont(MakeFont("Courier New", 9))
{
}

TXL_Options::TXL_Options() : PageFooter(rsPageFooter) {}

// ---------------------------------------------------------------------------------------------

TExportXComponent::TExportXComponent(QObject* owner)
    : QObject(owner), FOptions{NumberRows, ShowColHeaders, ShowClipboardMsg, ShowProgress, TimeStamp},
      FHTML_Options{htColHeadersBold, htAutoLink, htOddRowColoring}
{
    // The application comes back by itself when the user leaves the viewer.
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        connect(app, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            // Only a return to the active state restores a window minimised for a viewer.
            if (state == Qt::ApplicationActive)
                ApplicationActivated();
        });
}

TExportXComponent::~TExportXComponent() = default;

void TExportXComponent::Loaded()
{
    // Execute preselects LastChosenType, so the stored export type becomes the first offered
    // choice.
    LastChosenType = FExportType;
}

void TExportXComponent::SetOptions(TExportOptions value)
{
    // Options in UnsupportedOptions are dropped: with TimeStamp unsupported, setting {NumberRows,
    // TimeStamp} keeps only NumberRows.
    FOptions = value - UnsupportedOptions;
}

void TExportXComponent::SetTitle(const QString& value)
{
    FTitle = StripControlChars(value);
}

void TExportXComponent::SetHeader(const QStringList& value)
{
    FHeader = DropTrailingBlankLines(value);
}

void TExportXComponent::SetFooter(const QStringList& value)
{
    FFooter = DropTrailingBlankLines(value);
}

void TExportXComponent::SetCaptions(const QStringList& value)
{
    FCaptions = DropTrailingBlankLines(value);
}

void TExportXComponent::SetHTML_CustomTemplate(const QString& value)
{
    if (IsBlank(value)) {
        FHTML_CustomTemplate.clear();
        return;
    }
    // Ten semicolons means eleven template parts; a blank text clears the template instead.
    const int count = static_cast<int>(value.count(QLatin1Char(';')));
    if (count != 10)
        throw Exception(Format(QStringLiteral("Invalid Template! Please correct it.\r\n\r\n"
                                              "You should have \"%d\" semicolons but instead you have \"%d\""),
                               {10, count}));
    // Assigned only after the check, so a rejected text leaves the old template.
    FHTML_CustomTemplate = value;
}

void TExportXComponent::SetTruncateSymbol(const QString& value)
{
    FTruncateSymbol = value.trimmed();
}

QString TExportXComponent::GetColumnCaption(int i)
{
    // Captions past the given list, or a negative index, come from the source's default.
    if (i >= 0 && i < FCaptions.size())
        return FCaptions[i];
    QString caption;
    GetDefaultColumnCaption(i, caption);
    return caption;
}

bool TExportXComponent::HasDataToExport()
{
    TExportColumnList list;
    GetColumns(list);
    // One column with caption text is enough to export.
    for (const TExportColumn& c : list)
        if (HasText(c.Caption))
            return true;
    Dialogs().MessageDlg(rsNoData + rsNoVisibleData, mtWarning, mbOK);
    return false;
}

void TExportXComponent::AllowedTypeNames(QStringList& list) const
{
    list.clear();
    for (int t = 0; t < ExportTypeCount; ++t)
        if (FAllowedTypes.Contains(static_cast<TExportType>(t)))
            list << ExportTypeNames[t];
}

namespace {

// The answer that needs no asking: none when only the association's viewer lookup can tell.
std::optional<bool> PlainViewerAnswer(TExportType type, TFileAssociations& assoc)
{
    const QString& ext = ExportTypeExtensions[type];
    if (ext.isEmpty())
        return true;
    // A movie player that claims DIF files cannot show a spreadsheet.
    if (type == xDIF && assoc.FileClass(ext).compare(QLatin1String("QuickTime.dif"), Qt::CaseInsensitive) == 0)
        return false;
    return std::nullopt;
}

} // namespace

bool TExportXComponent::IsViewerRegistered(TExportType type)
{
    TFileAssociations& assoc = FileAssociations();
    if (const std::optional<bool> plain = PlainViewerAnswer(type, assoc))
        return *plain;
    // The full answer, which may take as long as the desktop's lookup.
    return assoc.CanOpen(ExportTypeExtensions[type]);
}

std::optional<bool> TExportXComponent::KnownViewerRegistered(TExportType type)
{
    TFileAssociations& assoc = FileAssociations();
    if (const std::optional<bool> plain = PlainViewerAnswer(type, assoc))
        return plain;
    // Gives none while the association has no cached answer; it never asks the desktop.
    return assoc.KnownCanOpen(ExportTypeExtensions[type]);
}

TExportType TExportXComponent::ExportTypeFromName(const QString& name)
{
    for (int t = 0; t < ExportTypeCount; ++t)
        if (ExportTypeNames[t] == name)
            return static_cast<TExportType>(t);
    // A name not in the table gives plain text.
    return xText;
}

int TExportXComponent::GetColumnWidth(int i)
{
    // Caption length plus padding: "Name" with CaptionPadding 2 gives 6.
    return static_cast<int>(GetColumnCaption(i).size()) + CaptionPadding;
}

void TExportXComponent::CloseSource()
{
    for (TExportColumn& c : Columns)
        c.Info.reset();
}

void TExportXComponent::ResetCounters()
{
    ItemsRead = 0;
    ItemsExported = 0;
}

void TExportXComponent::GetNextItem(TAutoCleanupStringList& values)
{
    // Unselected items are skipped unless ExportAllWhenNoneSelected is set and OpenedItemCount is
    // 0, when every item is taken.
    if (FOptions.Contains(SelectedRowsOnly) &&
        (OpenedItemCount != 0 || !FOptions.Contains(ExportAllWhenNoneSelected))) {
        while (!IsItemSelected() && !EndOfSource())
            SkipItem();
    }
    // Restarts the fill index so the entries of the item before are reused.
    FValuesFilled = 0;
    // The running number leads the values; it is the count this item will make.
    if (FOptions.Contains(NumberRows)) {
        TExportValue& v = NextValue(values);
        // After four exported items the fifth reads "5".
        v.Value = QString::number(ItemsExported + 1);
        v.Info.reset();
    }
    ReadItemValues(values);
    // Entries left from a longer item before are dropped; the list holds exactly this item's
    // values.
    values.resize(FValuesFilled);
    ++ItemsExported;
    ++ItemsRead;
}

bool TExportXComponent::Execute()
{
    if (!ValidateSource())
        return false;
    TExportChoice choice;
    choice.ExportType = LastChosenType;
    choice.ItemCount = GetItemCount();
    AllowedTypeNames(choice.TypeNames);
    const TExportChoiceDialog& dialog = ChoiceDialog();
    // No installed dialog fails the same way as a cancel.
    if (dialog && dialog(this, choice)) {
        FViewOnly = choice.ViewChosen;
        // A file name set earlier is discarded, so a file choice always asks for one.
        FExportFile.clear();
        LastChosenType = choice.ExportType;
        FExportType = choice.ExportType;
        return RunExport();
    }
    Fire(OnExportFailed, this);
    return false;
}

bool TExportXComponent::RunExport()
{
    bool result = false;
    try {
        // A throwing check also fires OnExportFailed, then the exception goes on.
        if (!ValidateSource()) {
            Fire(OnExportFailed, this);
            return false;
        }
    } catch (...) {
        Fire(OnExportFailed, this);
        throw;
    }
    TApplication::ProcessMessages();

    bool viewing;
    if (FExportType == xClipboard)
        viewing = true;
    else {
        // View asked for without a registered viewer falls back to saving and forgets any name, so
        // the save dialog asks.
        viewing = FViewOnly && IsViewerRegistered(FExportType);
        if (!viewing && FViewOnly)
            FExportFile.clear();
    }

    // Whatever happens from here on, the file name does not survive the run.
    struct ClearFile {
        QString& file;
        ~ClearFile() { file.clear(); }
    } clearFile{FExportFile};

    // A name set beforehand through SetExportFile skips the save dialog.
    if (!viewing && IsBlank(FExportFile)) {
        const QString& name = ExportTypeNames[FExportType];
        const QString& ext = ExportTypeExtensions[FExportType];
        TFileDialogOptions options;
        options.DefaultExt = ext;
        options.Title = Format(rsSaveTitle, {name});
        options.Filter = Format(rsSaveFilter, {name, ext, ext});
        options.OverwritePrompt = true;
        const QString chosen = Dialogs().SaveFileDialog(options);
        if (chosen.isEmpty()) {
            FExportFile.clear();
            Fire(OnExportFailed, this);
            return false;
        }
        FExportFile = chosen;
    }
    // An empty target means the writer makes its output for viewing.
    const QString target = viewing ? QString() : FExportFile;
    ItemCount = GetItemCount();

    std::unique_ptr<TCustomExport> writer;
    try {
        writer = CreateExportWriter(this, FExportType, target);
    } catch (const EExportAbort&) {
        FExportFile.clear();
        Fire(OnExportFailed, this);
        return false;
    } catch (...) {
        FExportFile.clear();
        Fire(OnExportFailed, this);
        throw;
    }
    try {
        // An OnBeginExport handler may set ExportCancelled; Run is skipped, result stays false and
        // OnExportFailed fires.
        FExportCancelled = false;
        Fire(OnBeginExport, this);
        if (!FExportCancelled)
            result = writer->Run();
    } catch (...) {
        // The writer is freed before OnExportFailed fires and the exception goes on.
        writer.reset();
        FExportFile.clear();
        Fire(OnExportFailed, this);
        throw;
    }
    // The writer is freed before either closing event fires.
    writer.reset();
    if (result)
        Fire(OnExportFinished, this);
    FExportFile.clear();
    if (!result)
        Fire(OnExportFailed, this);
    return result;
}

void TExportXComponent::MinimizeForViewer(QWidget* window)
{
    if (!window)
        return;
    // The guarded pointer becomes null if the window is destroyed meanwhile, so the restore skips
    // it.
    FMinimizedWindow = window;
    window->showMinimized();
    MinimizedForViewer = true;
}

void TExportXComponent::RestoreAfterViewer()
{
    if (FMinimizedWindow)
        FMinimizedWindow->showNormal();
    FMinimizedWindow = nullptr;
    MinimizedForViewer = false;
}

void TExportXComponent::ApplicationActivated()
{
    if (MinimizedForViewer)
        RestoreAfterViewer();
}
