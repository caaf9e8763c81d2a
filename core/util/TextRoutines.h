// Splitting a text at a separator and encoding it for a URL form.
#pragma once

#include <QChar>
#include <QString>
#include <QStringList>

// Adds the pieces of Text cut at Separator to List, a trailing empty piece included.
void SplitToList(QChar Separator, const QString& Text, QStringList* List);

// URL form encoding of the text's UTF-8 bytes: blank as "+", letters and digits as they are.
QString EncodeURLText(const QString& Text);
