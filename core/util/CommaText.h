// Comma text: a list of strings as one text, the items joined by ","; an item that holds a blank,
// a control character, a comma or a double quote is enclosed in double quotes with its double
// quotes doubled.
#pragma once

#include <QString>
#include <QStringList>

QString CommaText(const QStringList& items);
// The items of a comma text. As the desktop's string lists read it, a blank outside quotes ends an
// item too, and blanks between items are skipped.
QStringList CommaTextItems(const QString& text);
