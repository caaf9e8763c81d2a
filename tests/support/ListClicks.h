// A click on a list entry as the mouse makes it: press and release over the entry's middle.
#pragma once

#include <QApplication>
#include <QListWidget>
#include <QMouseEvent>

inline void ClickListItem(QListWidget* list, QListWidgetItem* item)
{
    list->scrollToItem(item);
    const QPointF at = list->visualItemRect(item).center();
    const QPointF global = list->viewport()->mapToGlobal(at);
    QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(list->viewport(), &press);
    QApplication::sendEvent(list->viewport(), &release);
}
