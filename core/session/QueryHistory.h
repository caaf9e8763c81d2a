// The statement history ring in the settings store.
#pragma once

#include <QString>

class QListWidget;

// The ring of run statements kept in the settings store ("Query History"), at most 255 slots.
void AddToQueryHistory(const QString& Statement, int Limit, bool AllowDuplicates);
bool FindInQueryHistory(const QString& Statement);
void LoadQueryHistory(QListWidget* ListBox);
void ClearQueryHistory();
QString ReadOverwriteFlag();
void WriteOverwriteFlag(const QString& Flag);
// The generation digit before the first ":" ("0" without one) and the statement behind it.
QString GetHistoryGeneration(const QString& Value);
QString GetHistoryStatement(const QString& Value);
