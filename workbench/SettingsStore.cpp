/*
 * Maps each option member of TWorkbenchOptions to a named value of the settings store, and reads
 * or writes all of them through one static table. Each table entry holds the value's name, its
 * kind and a pointer to the member it fills. Convert turns stored text into the member and
 * StoredForm turns the member back into text, so reading and writing share one description.
 * ReadOptions falls back to the default-constructed options one value at a time, and WriteOptions
 * can skip values unchanged since they were read. SplitFilterPairs is a separate helper for
 * file-dialog filter texts.
 */
#include "workbench/SettingsStore.h"

#include "platform/Registry.h"
#include "platform/ui/UiScale.h"
#include "workbench/FontText.h"

#include <optional>

namespace {

using O = TWorkbenchOptions;
using K = TOptionKind;

// Builders for the table's entries: each fills Name, Kind and the member pointer, and leaves Read
// and Written true and Pixels and EmptyIsDefault false unless a wrapper below changes them.
TOptionValue Flag(const char* name, bool O::*field)
{
    return {name, K::Flag, field};
}
// pixels marks a size whose built-in default ReadOptions stretches with Scaled.
TOptionValue Int(const char* name, int O::*field, bool pixels = false)
{
    TOptionValue v{name, K::Integer, field};
    v.Pixels = pixels;
    return v;
}
// Fonts use this builder too, with K::Font as kind, because a font is kept as text in a QString
// member.
TOptionValue Text(const char* name, QString O::*field, K kind = K::Text)
{
    return {name, kind, field};
}
TOptionValue Color(const char* name, int O::*field)
{
    return {name, K::Color, field};
}
// A value read from the store but skipped by WriteOptions.
TOptionValue ReadOnly(TOptionValue v)
{
    v.Written = false;
    return v;
}
TOptionValue NotEmpty(TOptionValue v)
{
    v.EmptyIsDefault = true;
    return v;
}

// Blanks around the number are ignored and only base 10 is accepted: " 12 " gives 12, while "0x10"
// and "" give none.
std::optional<int> DecimalOf(const QString& text)
{
    bool ok = false;
    const int n = text.trimmed().toInt(&ok, 10);
    return ok ? std::optional<int>(n) : std::nullopt;
}

// The stored text of v converted into options; false when it does not convert.
bool Convert(const TOptionValue& v, const QString& text, O& options)
{
    switch (v.Kind) {
    case K::Flag: {
        const std::optional<int> n = DecimalOf(text);
        if (!n)
            return false;
        // Any non-zero integer counts as on, so "2" reads as true and is written back as "1".
        options.*std::get<bool O::*>(v.Field) = *n != 0;
        return true;
    }
    case K::Integer: {
        const std::optional<int> n = DecimalOf(text);
        if (!n)
            return false;
        options.*std::get<int O::*>(v.Field) = *n;
        return true;
    }
    case K::Color: {
        TColor color = 0;
        if (!StringToColor(text, color))
            return false;
        options.*std::get<int O::*>(v.Field) = color;
        return true;
    }
    // The text is parsed only to check that it is a font; the member keeps the stored text itself,
    // not a form rebuilt from the parsed font.
    case K::Font: {
        TFontSpec font;
        if (!StringToFont(text, font))
            return false;
        options.*std::get<QString O::*>(v.Field) = text;
        return true;
    }
    case K::Text:
        // Returns success without touching the member, so the field keeps whatever the caller's
        // options held before.
        if (v.EmptyIsDefault && text.isEmpty())
            return true;
        options.*std::get<QString O::*>(v.Field) = text;
        return true;
    }
    return false;
}

// The inverse of Convert: the text that WriteOptions both stores and compares. Fonts and texts go
// as they stand.
QString StoredForm(const TOptionValue& v, const O& options)
{
    switch (v.Kind) {
    case K::Flag: return options.*std::get<bool O::*>(v.Field) ? QStringLiteral("1") : QStringLiteral("0");
    case K::Integer: return QString::number(options.*std::get<int O::*>(v.Field));
    case K::Color: return ColorToString(options.*std::get<int O::*>(v.Field));
    case K::Font:
    case K::Text: return options.*std::get<QString O::*>(v.Field);
    }
    return {};
}

} // namespace

// A value of integer type becomes decimal text, so it converts just as a stored "1" would. Any
// other type, such as binary, gives none, and ReadOptions counts it as unreadable when it is
// present.
std::optional<QString> StoredText(TRegistry& reg, const QString& name)
{
    switch (reg.GetDataType(name)) {
    case rdString:
    case rdExpandString: return reg.ReadString(name);
    case rdInteger: return QString::number(reg.ReadInteger(name));
    default: return std::nullopt;
    }
}

const std::vector<TOptionValue>& OptionValues()
{
    // Built once, on first use. The order of the list is the order in which values are read and
    // written.
    static const std::vector<TOptionValue> values = {
        Text("LastVersionRun", &O::LastVersionRun),
        Text("BaseFont", &O::BaseFont, K::Font),
        Int("WindowPos", &O::WindowPos),
        Int("WindowTop", &O::WindowTop),
        Int("WindowWidth", &O::WindowWidth, true),
        Int("WindowHeight", &O::WindowHeight, true),
        Flag("Auto Run On", &O::AutoRunOn),
        Flag("LimitQueryHistory", &O::LimitQueryHistory),
        Int("QueryHistoryLimit", &O::FQueryHistoryLimit),
        Flag("ClearOnClose", &O::FClearHistoryOnClose),
        Flag("Synch Colours", &O::SynchColours),
        Flag("Keep Query History", &O::KeepQueryHistory),
        Flag("Insert Tab Preference", &O::InsertTabPreference),
        Int("Default Tab Location", &O::DefaultTabLocation),
        Int("Default Settings Tab Pos", &O::DefaultSettingsTabPos),
        Int("Default Tables Tab Pos", &O::DefaultTablesTabPos),
        Text("User File Filters", &O::FFileFilters),
        NotEmpty(Text("Default Tab", &O::DefaultTab)),
        Flag("BlankTabsonStart", &O::BlankTabsonStart),
        Int("N Blank Tabs", &O::NBlankTabs),
        Flag("ShowTableHints", &O::ShowTableHints),
        Flag("ShowTableHintName", &O::ShowTableHintName),
        Flag("ShowTableHintCount", &O::ShowTableHintCount),
        Flag("ShowTableHintStructure", &O::ShowTableHintStructure),
        Flag("AutoHideTableHints", &O::AutoHideTableHints),
        Flag("AutoPositionTableHints", &O::AutoPositionTableHints),
        Flag("LeaveHintFocus", &O::LeaveHintFocus),
        Int("HistoryListWidth", &O::HistoryListWidth, true),
        Flag("Filter MSSQL Sys Tables", &O::FFilterSystemTables),
        Flag("Suppress Info Messages", &O::SuppressInfoMessages),
        Flag("Escape Key Clear Active", &O::EscapeClearsActiveMemo),
        Flag("Auto Display Connect Dialog", &O::AutoConnectDialog),
        Flag("No Connect Dialog on File Open", &O::NoConnectDialogOnFileOpen),
        Int("TablesListWidth", &O::TablesListWidth),
        Int("AdminTreeWidth", &O::AdminTreeWidth, true),
        Int("AdminVertHeight", &O::AdminVertHeight, true),
        Text("HelpIndexPage", &O::HelpIndexPage),
        Flag("AutoShowMemos", &O::AutoShowMemos),
        Flag("AutoShowBlobs", &O::AutoShowBlobs),
        Flag("AutoRestoreGrids", &O::AutoRestoreGrids),
        Flag("AutoRunKeyOn", &O::AutoRunKeyOn),
        Text("AutoRunKey", &O::AutoRunKey),
        Text("QuoteChar", &O::QuoteChar),
        Flag("FilterNullColumns", &O::FilterNullColumns),
        Text("DiplayNullsAs", &O::DiplayNullsAs),
        Flag("KeepSessionLog", &O::KeepSessionLog),
        Int("CommandTimeout", &O::CommandTimeout),
        Int("AutoSizeMax", &O::AutoSizeMax),
        Text("spIncludeMasks", &O::ProcIncludeMasks),
        Text("spExcludeMasks", &O::ProcExcludeMasks),
        Color("OutputParamColor", &O::OutputParamColor),
        Text("MessagesWindowFont", &O::MessagesWindowFont, K::Font),
        Color("MessagesWindowColor", &O::MessagesWindowColor),
        Color("MessagesWindowSelectColor", &O::MessagesWindowSelectColor),
        ReadOnly(Flag("ShowAlterQueries", &O::ShowAlterQueries)),
        Int("IndexPanelHeight", &O::IndexPanelHeight, true),
        Int("MsgPanelHeight", &O::MsgPanelHeight, true),
        Flag("ShowMessagesWindows", &O::ShowMessagesWindows),
        Int("LogLevel", &O::LogLevel),
    };
    return values;
}

QStringList ReadOptions(TRegistry& reg, TWorkbenchOptions& options)
{
    // A default-constructed copy supplies the fallback for each value that cannot be used.
    const TWorkbenchOptions defaults;
    QStringList unreadable;
    for (const TOptionValue& v : OptionValues()) {
        if (!v.Read)
            continue;
        const QString name = QLatin1String(v.Name);
        // A missing value gives no text and is not reported. A present value whose text does not
        // convert is reported and reset.
        const std::optional<QString> text = reg.ValueExists(name) ? StoredText(reg, name) : std::nullopt;
        if (text && Convert(v, *text, options))
            continue;
        if (text)
            unreadable << name;
        // std::visit picks the member pointer's type out of the variant, so one line copies the
        // default for flags, integers and strings alike.
        std::visit([&](auto field) { options.*field = defaults.*field; }, v.Field);
        // Only the built-in default reaches this point. A stored size that converted has already
        // left through continue, so it stays unscaled.
        if (v.Pixels) {
            int& field = options.*std::get<int O::*>(v.Field);
            field = Scaled(field);
        }
    }
    return unreadable;
}

void WriteOptions(TRegistry& reg, const TWorkbenchOptions& options, const TWorkbenchOptions* asRead)
{
    for (const TOptionValue& v : OptionValues()) {
        if (!v.Written)
            continue;
        // Compares the variant with one holding the NBlankTabs member pointer; the count is left
        // out while blank tabs at start are off.
        if (v.Field == decltype(v.Field)(&O::NBlankTabs) && !options.BlankTabsonStart)
            continue;
        const QString name = QLatin1String(v.Name);
        const QString stored = StoredForm(v, options);
        // Unchanged here and held in a form that reads: left as the store has it now.
        if (asRead && StoredForm(v, *asRead) == stored) {
            // Convert only checks that the stored text reads; scratch takes the result and is
            // discarded.
            O scratch;
            const std::optional<QString> text = reg.ValueExists(name) ? StoredText(reg, name) : std::nullopt;
            if (text && Convert(v, *text, scratch))
                continue;
        }
        // Every kind is written as a string, flags and integers included.
        reg.WriteString(name, stored);
    }
}

// Appends to list without clearing it. "Text|*.txt|All|*.*|" adds "Text|*.txt" and "All|*.*". A
// text with no bar adds nothing.
void SplitFilterPairs(QString text, QStringList& list)
{
    while (!text.isEmpty()) {
        const qsizetype bar = text.indexOf(QLatin1Char('|'));
        if (bar < 0)
            break;
        const QString description = text.left(bar);
        text.remove(0, bar + 1);
        const qsizetype next = text.indexOf(QLatin1Char('|'));
        QString mask;
        if (next >= 0) {
            mask = text.left(next);
            text.remove(0, next + 1);
        }
        list << description + QLatin1Char('|') + mask;
        if (next < 0)
            break;
    }
}
