// The query history ring in the settings store: slots "0" to "254" under "Query History", each
// holding a generation digit, ":" and the statement. The "Overwrite Flag" names the digit of the
// entries not yet overwritten in the current pass, so the ring is overwritten in slot order.
#include "core/session/QueryHistory.h"

#include "core/util/SettingsKey.h"
#include "platform/Registry.h"
#include "platform/SysUtils.h"

#include <QListWidget>

#include <vector>

namespace {

const int kMaxSlots = 255;

QString HistoryKey()
{
    return SettingsKey + QStringLiteral("\\Query History");
}

QString OtherDigit(const QString& digit)
{
    return digit == QLatin1String("1") ? QStringLiteral("0") : QStringLiteral("1");
}

// Every value of the ring in the store's order.
std::vector<THistoryEntry> HistoryEntries()
{
    std::vector<THistoryEntry> entries;
    TRegistry reg;
    if (!reg.OpenKeyReadOnly(HistoryKey()))
        return entries;
    QStringList names;
    reg.GetValueNames(names);
    for (const QString& name : names)
        entries.push_back({name, reg.ReadString(name)});
    return entries;
}

// The value that holds the statement (compared without regard to case); none: no name.
THistoryEntry FindHistoryEntry(const QString& Statement)
{
    for (const THistoryEntry& e : HistoryEntries())
        if (GetHistoryStatement(e.Value).compare(Statement, Qt::CaseInsensitive) == 0)
            return e;
    return {};
}

// A line shows at most this much of its statement.
constexpr qsizetype kLineTextLength = 256;

} // namespace

QString GetHistoryGeneration(const QString& Value)
{
    const qsizetype colon = Value.indexOf(QLatin1Char(':'));
    return colon < 0 ? QStringLiteral("0") : Value.left(colon);
}

QString GetHistoryStatement(const QString& Value)
{
    const qsizetype colon = Value.indexOf(QLatin1Char(':'));
    return colon < 0 ? QString() : Value.mid(colon + 1);
}

QString ReadOverwriteFlag()
{
    TRegistry reg;
    if (!reg.OpenKeyReadOnly(InitializationKey()) || !reg.ValueExists(QStringLiteral("Overwrite Flag")))
        return QStringLiteral("0");
    return reg.ReadString(QStringLiteral("Overwrite Flag"));
}

void WriteOverwriteFlag(const QString& Flag)
{
    TRegistry reg;
    OpenInitializationForWriting(reg);
    reg.WriteString(QStringLiteral("Overwrite Flag"), Flag);
    reg.CloseKey();
}

bool FindInQueryHistory(const QString& Statement)
{
    return !FindHistoryEntry(Statement).Name.isEmpty();
}

QString HistoryLineText(const QString& Statement)
{
    QString text = Statement.left(kLineTextLength);
    for (QChar& c : text)
        if (c == u'\n' || c == u'\r' || c == u'\t')
            c = u' ';
    return Statement.size() > kLineTextLength ? text + QStringLiteral("...") : text;
}

void AddHistoryLine(QListWidget* ListBox, const THistoryEntry& Entry, const QString& Statement)
{
    auto* item = new QListWidgetItem(HistoryLineText(Statement));
    item->setData(HistoryNameRole, Entry.Name);
    item->setData(HistoryValueRole, Entry.Value);
    item->setData(HistoryStatementRole, Statement);
    ListBox->addItem(item);
}

void LoadQueryHistory(QListWidget* ListBox)
{
    ListBox->clear();
    // One pass of layout for the whole list, not one per line.
    ListBox->setUpdatesEnabled(false);
    for (const THistoryEntry& e : HistoryEntries())
        AddHistoryLine(ListBox, e, GetHistoryStatement(e.Value));
    ListBox->setUpdatesEnabled(true);
}

bool DeleteQueryHistoryValue(const THistoryEntry& Entry)
{
    if (Entry.Name.isEmpty())
        return false;
    TRegistry reg;
    if (!reg.OpenKey(HistoryKey(), false) || !reg.ValueExists(Entry.Name) || reg.ReadString(Entry.Name) != Entry.Value)
        return false;
    reg.DeleteValue(Entry.Name);
    reg.CloseKey();
    return true;
}

void ClearQueryHistory()
{
    TRegistry reg;
    reg.DeleteKey(HistoryKey());
}

namespace {

THistoryEntry AddToRing(TRegistry& reg, const QString& Statement, int Limit, bool AllowDuplicates)
{
    const QString statement = Trim(Statement);
    if (!AllowDuplicates)
        if (THistoryEntry held = FindHistoryEntry(statement); !held.Name.isEmpty())
            return held;
    QString flag = ReadOverwriteFlag();

    reg.OpenKey(HistoryKey(), true);
    QStringList names;
    reg.GetValueNames(names);
    const int n = static_cast<int>(names.size());
    const int capacity = std::min(Limit, kMaxSlots);
    auto value = [&](int slot) {
        const QString name = QString::number(slot);
        return reg.ValueExists(name) ? reg.ReadString(name) : QString();
    };

    int slot;
    QString digit = flag;
    if (n == 0) {
        slot = 0;
    } else if (n < capacity) {
        int highest = 0;
        for (const QString& name : names) {
            bool ok = false;
            const int number = name.toInt(&ok);
            if (ok)
                highest = std::max(highest, number);
        }
        slot = std::max(highest + 1, 1);
    } else {
        slot = -1;
        for (int i = 0; i < n && slot < 0; ++i)
            if (GetHistoryGeneration(value(i)) == flag) {
                slot = i;
                digit = OtherDigit(flag);
            }
        if (slot < 0) {
            // Every entry was overwritten in this pass: a new pass begins at slot 0.
            const QString first = value(0), last = value(n - 1);
            if (!first.isEmpty() && !last.isEmpty() && first.front() == last.front()) {
                slot = 0;
                flag = OtherDigit(flag);
            } else {
                slot = 1;
            }
        }
    }
    const THistoryEntry written{QString::number(slot), digit + QLatin1Char(':') + statement};
    reg.WriteString(written.Name, written.Value);
    // The flag is written through the same object before anything can raise, so a store that
    // cannot be written keeps slot and flag together, pending for the next write.
    OpenInitializationForWriting(reg);
    reg.WriteString(QStringLiteral("Overwrite Flag"), flag);
    reg.CloseKey();
    return written;
}

} // namespace

THistoryEntry AddToQueryHistory(const QString& Statement, int Limit, bool AllowDuplicates)
{
    // The slot is chosen from the ring as it is and written in one locked update: two windows
    // running statements at once would otherwise take the same slot and one entry be lost.
    TRegistry reg;
    THistoryEntry written;
    try {
        reg.LockedUpdate([&] { written = AddToRing(reg, Statement, Limit, AllowDuplicates); });
        return written;
    } catch (const ERegistryException&) {
        // A store that cannot be locked or written: the entry is kept pending in this process,
        // as any other change, and the write's failure raised again.
    }
    TRegistry pending;
    return AddToRing(pending, Statement, Limit, AllowDuplicates);
}
