// The statement history ring in the settings store.
#pragma once

#include <QString>

class QListWidget;

// A stored value of the ring: its name (the slot number) and its text (generation digit, ":" and
// the statement).
struct THistoryEntry {
    QString Name;
    QString Value;
};

// The data of a history line: the name and text of the value it shows, and the whole statement
// (the line itself shows only the start of a long one).
constexpr int HistoryNameRole = Qt::UserRole + 1;
constexpr int HistoryValueRole = Qt::UserRole + 2;
constexpr int HistoryStatementRole = Qt::UserRole + 3;

// The ring of run statements kept in the settings store ("Query History"), at most 255 slots.
// Returns the stored value that holds the statement (the one written, or without duplicates the
// one that held it already); Name is empty when none does.
THistoryEntry AddToQueryHistory(const QString& Statement, int Limit, bool AllowDuplicates);
bool FindInQueryHistory(const QString& Statement);
// One line per stored value, in the store's order.
void LoadQueryHistory(QListWidget* ListBox);
// Appends the line of a stored value (an entry without a name shows the statement alone).
void AddHistoryLine(QListWidget* ListBox, const THistoryEntry& Entry, const QString& Statement);
// The text a line shows: the statement's start, on one line.
QString HistoryLineText(const QString& Statement);
// Deletes the value when it still holds the text the line was made from; false otherwise (the
// ring has overwritten it, or it was deleted).
bool DeleteQueryHistoryValue(const THistoryEntry& Entry);
void ClearQueryHistory();
QString ReadOverwriteFlag();
void WriteOverwriteFlag(const QString& Flag);
// The generation digit before the first ":" ("0" without one) and the statement behind it.
QString GetHistoryGeneration(const QString& Value);
QString GetHistoryStatement(const QString& Value);
