// The export component: exports the rows of a tabular source to one of ten formats, to a file
// the user names, to a temporary file opened in the program registered for the format, or to
// the clipboard. The component knows nothing of the source; descendants implement the item
// interface (DataSetExportSource, GridExportSource). Each run creates one writer (ExportWriter.h
// and its descendants, made by ExportWriterFactory), fires OnBeginExport, runs it and frees it.
#pragma once

#include "platform/SysUtils.h"

#include <QFile>
#include <QFont>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <vector>

class QWidget;

// A set of a small enumeration, one bit per element from 0.
template <class E> class TEnumSet {
public:
    constexpr TEnumSet() = default;
    constexpr TEnumSet(std::initializer_list<E> elements)
    {
        for (E e : elements)
            FBits |= Bit(e);
    }
    static constexpr TEnumSet FromBits(std::uint32_t bits)
    {
        TEnumSet s;
        s.FBits = bits;
        return s;
    }
    constexpr bool Contains(E e) const { return (FBits & Bit(e)) != 0; }
    constexpr TEnumSet& Include(E e) { return FBits |= Bit(e), *this; }
    constexpr TEnumSet& Exclude(E e) { return FBits &= ~Bit(e), *this; }
    constexpr TEnumSet operator+(TEnumSet o) const { return FromBits(FBits | o.FBits); }
    constexpr TEnumSet operator-(TEnumSet o) const { return FromBits(FBits & ~o.FBits); }
    constexpr bool operator==(const TEnumSet&) const = default;
    constexpr bool Empty() const { return FBits == 0; }
    constexpr std::uint32_t Bits() const { return FBits; }

private:
    static constexpr std::uint32_t Bit(E e) { return 1u << static_cast<unsigned>(e); }
    std::uint32_t FBits = 0;
};

enum TExportType : std::uint8_t {
    xHTML,
    xMicrosoft_Word,
    xMicrosoft_Excel,
    xText,
    xRichText,
    xText_Comma_Delimited,
    xText_Tab_Delimited,
    xDIF,
    xSYLK,
    xClipboard,
};
constexpr int ExportTypeCount = 10;
using TExportTypeSet = TEnumSet<TExportType>;
constexpr TExportTypeSet AllExportTypes = TExportTypeSet::FromBits((1u << ExportTypeCount) - 1);

enum TExportOption : std::uint8_t {
    DetailedMode,
    ExportAllWhenNoneSelected,
    ExportInvisibleCols,
    NumberRows,
    SelectedRowsOnly,
    ShowColHeaders,
    ShowClipboardMsg,
    ShowProgress,
    TimeStamp,
    TimeDisplaySeconds,
    Time24HourFormat,
};
using TExportOptions = TEnumSet<TExportOption>;

enum THTML_Option : std::uint8_t {
    htShowGridLines,
    htColHeadersBold,
    htAutoLink,
    htOddRowColoring,
    htDisplayTitle,
    htHorzRules,
    htIgnoreLineBreaks,
};
using THTML_Options = TEnumSet<THTML_Option>;

enum THTML_Template : std::uint8_t {
    htClassic,
    htSimple,
    htPlain,
    htMurky,
    htMS_Money,
    htColorful,
    htGray,
    htOlive,
    htBW
};

// Display names and extensions per type (the clipboard has none).
extern const std::array<QString, ExportTypeCount> ExportTypeNames;
extern const std::array<QString, ExportTypeCount> ExportTypeExtensions;

struct TPrint_Options {
    TPrint_Options();
    QFont DefaultFont, DetailedTitle, DetailedHeader, DetailedFooter, DetailedFont;
};

struct TXL_Options {
    bool PrintGridlines = false;
    bool PrintHeadings = false;
    QString PageHeader;
    QString PageFooter;
    TXL_Options();
};

struct TRTF_Options {
    std::uint16_t LeftMargin = 1250;
    std::uint16_t RightMargin = 1250;
    std::uint16_t TopMargin = 1000;
    std::uint16_t BottomMargin = 1000;
};

// The kind of an exported column.
enum TExportColumnKind : std::uint8_t {
    ckOther,
    ckText,
    ckMemo,
    ckFormattedMemo,
    ckNumber,
    ckMoney,
    ckBoolean,
    ckDate,
    ckTime,
    ckDateTime,
    ckDateOnly,
    ckTimeOnly,
};

struct TExportColumnInfo {
    std::uint8_t Kind = ckOther;
};

struct TExportItemInfo {
    bool HasText = true;
    QString DisplayText;
    std::uint8_t BoolState = 0; // 0 no value, 1 False, 2 True
};

// One caption of the current export with its column information (none for the row number).
struct TExportColumn {
    QString Caption;
    std::optional<TExportColumnInfo> Info;
};
using TExportColumnList = std::vector<TExportColumn>;

// One value of an item: the field's plain string value with its cell information.
struct TExportValue {
    QString Value;
    std::optional<TExportItemInfo> Info;
};
// The values of one item; clearing it drops their information with them.
using TAutoCleanupStringList = std::vector<TExportValue>;

// Ends a writer's construction without a message (the source has already said why).
class EExportAbort : public Exception {
public:
    EExportAbort() : Exception(QString()) {}
};

class TExportXComponent;
using TExportNotifyEvent = std::function<void(TExportXComponent* Sender)>;
using TWriteFooterEvent = std::function<void(TExportXComponent* Sender, int NumItemsExported)>;

// What the export choice dialog is given and returns.
struct TExportChoice {
    int ItemCount = -1;
    TExportType ExportType = xHTML;
    QStringList TypeNames;
    bool ViewChosen = true;
};
// The export choice dialog; true when the user confirmed. Installed by the dialog's own unit;
// without one Execute offers nothing and ends as cancelled.
using TExportChoiceDialog = std::function<bool(TExportXComponent* Owner, TExportChoice& Choice)>;
void SetExportChoiceDialog(TExportChoiceDialog dialog);

// The progress window of one run: shown by the header step, stepped after every item with the
// number of items exported, hidden before the clipboard's message; the writer frees it.
class TExportProgress {
public:
    virtual ~TExportProgress() = default;
    virtual void Show() = 0;
    virtual void StepProgress(int itemsExported) = 0;
    virtual void Hide() = 0;
};
// Creates the progress window (caption, panel text, time format, item count; below 0 when
// unknown). Installed by the window's own unit; without one a run shows no progress.
using TExportProgressFactory = std::function<std::unique_ptr<TExportProgress>(
    const QString& caption, const QString& panelText, const QString& timeFormat, int count)>;
void SetExportProgressFactory(TExportProgressFactory factory);
std::unique_ptr<TExportProgress> CreateProgressForm(const QString& caption, const QString& panelText,
                                                    const QString& timeFormat, int count);

class TCustomExport;

class TExportXComponent : public QObject {
    Q_OBJECT

public:
    explicit TExportXComponent(QObject* owner = nullptr);
    ~TExportXComponent() override;

    // Called once the component's settings have been read from a stored layout.
    virtual void Loaded();

    TExportOptions Options() const { return FOptions; }
    void SetOptions(TExportOptions value);
    THTML_Options HTML_Options() const { return FHTML_Options; }
    void SetHTML_Options(THTML_Options value) { FHTML_Options = value; }
    const QString& ExportFile() const { return FExportFile; }
    void SetExportFile(const QString& value) { FExportFile = value; }
    const QString& Title() const { return FTitle; }
    void SetTitle(const QString& value);
    const QStringList& Header() const { return FHeader; }
    void SetHeader(const QStringList& value);
    const QStringList& Footer() const { return FFooter; }
    void SetFooter(const QStringList& value);
    bool ViewOnly() const { return FViewOnly; }
    void SetViewOnly(bool value) { FViewOnly = value; }
    TExportType ExportType() const { return FExportType; }
    void SetExportType(TExportType value) { FExportType = value; }
    TExportTypeSet AllowedTypes() const { return FAllowedTypes; }
    void SetAllowedTypes(TExportTypeSet value) { FAllowedTypes = value; }
    const QStringList& Captions() const { return FCaptions; }
    void SetCaptions(const QStringList& value);
    const QString& HTML_CustomTemplate() const { return FHTML_CustomTemplate; }
    // Raises when the text does not hold exactly ten ";"; the old value stays then.
    void SetHTML_CustomTemplate(const QString& value);
    THTML_Template HTML_Template() const { return FHTML_Template; }
    void SetHTML_Template(THTML_Template value) { FHTML_Template = value; }
    const QString& TruncateSymbol() const { return FTruncateSymbol; }
    void SetTruncateSymbol(const QString& value);
    const TPrint_Options& Print_Options() const { return FPrint_Options; }
    void SetPrint_Options(const TPrint_Options& value) { FPrint_Options = value; }
    const TXL_Options& XL_Options() const { return FXL_Options; }
    void SetXL_Options(const TXL_Options& value) { FXL_Options = value; }
    const TRTF_Options& Word_RTF_Options() const { return FWord_RTF_Options; }
    void SetWord_RTF_Options(const TRTF_Options& value) { FWord_RTF_Options = value; }
    bool ExportCancelled() const { return FExportCancelled; }
    void SetExportCancelled(bool value) { FExportCancelled = value; }

    TExportNotifyEvent OnBeginExport;
    TExportNotifyEvent OnExportFinished;
    TExportNotifyEvent OnExportFailed;
    TExportNotifyEvent OnPrintFailed; // kept for stored layouts; never fired
    TWriteFooterEvent OnWriteFooter;

    // Asks for the format and the destination, then exports; true when the export completed.
    bool Execute();
    // Exports with the current property values; true when the export completed.
    bool RunExport();

    QString GetColumnCaption(int i);
    // False, after a warning, when no column of the source has a caption.
    bool HasDataToExport();
    void AllowedTypeNames(QStringList& list) const;
    static bool IsViewerRegistered(TExportType type);
    // Its answer when known without asking the desktop; none while only that can tell.
    static std::optional<bool> KnownViewerRegistered(TExportType type);
    static TExportType ExportTypeFromName(const QString& name);

    // The item interface.
    virtual int GetColumnWidth(int i);
    virtual void OpenSource() {}
    virtual void CloseSource();
    virtual void GetDefaultColumnCaption(int i, QString& caption) = 0;
    virtual int GetItemCount() = 0;
    virtual bool IsItemSelected() { return true; }
    virtual void GetColumns(TExportColumnList& list) { list.clear(); }
    // The captions of the columns that would be exported but hold values no writer can write
    // (binary ones): the writers report them after the export.
    virtual void GetLeftOutColumns(QStringList& captions) { captions.clear(); }
    virtual void ResetCounters();
    virtual void SkipItem() { ++ItemsRead; }
    // Fills values with the next item. The entries of the item before are filled again in
    // place, so their texts keep their buffers from item to item.
    virtual void GetNextItem(TAutoCleanupStringList& values);
    // Adds the item's values, each through NextValue.
    virtual void ReadItemValues(TAutoCleanupStringList& values) = 0;
    virtual bool HasMoreItems() { return ItemsExported < ItemCount; }
    // True once the source has no record left to skip to.
    virtual bool EndOfSource() { return false; }
    virtual bool ValidateSource() = 0;
    // The width a source was told to give exported column k; 0 for its own.
    virtual int ConfiguredColumnWidth(int /*k*/) const { return 0; }

    // State of the current export.
    TExportColumnList Columns;
    QStringList FooterLines;
    int ItemsRead = 0;
    int ItemsExported = 0;
    int ItemCount = 0;
    int OpenedItemCount = 0;
    int CaptionPadding = 0;
    TExportType LastChosenType = xHTML;
    TExportOptions UnsupportedOptions;
    bool MinimizedForViewer = false;

    // The next entry of the item being read: one left from the item before, or a new one.
    TExportValue& NextValue(TAutoCleanupStringList& values)
    {
        if (FValuesFilled < values.size())
            return values[FValuesFilled++];
        ++FValuesFilled;
        return values.emplace_back();
    }

    // The window a viewing writer minimised while the viewer has the foreground.
    void MinimizeForViewer(QWidget* window);
    void RestoreAfterViewer();

private:
    void ApplicationActivated();

    TExportOptions FOptions;
    THTML_Options FHTML_Options;
    QString FExportFile;
    QString FTitle;
    QStringList FHeader, FFooter, FCaptions;
    bool FViewOnly = true;
    TExportType FExportType = xMicrosoft_Excel;
    TExportTypeSet FAllowedTypes = AllExportTypes;
    QString FHTML_CustomTemplate;
    THTML_Template FHTML_Template = htSimple;
    QString FTruncateSymbol = QStringLiteral("-");
    TPrint_Options FPrint_Options;
    TXL_Options FXL_Options;
    TRTF_Options FWord_RTF_Options;
    bool FExportCancelled = false;
    QPointer<QWidget> FMinimizedWindow;
    std::size_t FValuesFilled = 0;
};
