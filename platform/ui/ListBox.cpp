/*
 * Calls OnKeyPick when a key press moves the current row to an item.
 */
#include "platform/ui/ListBox.h"

void TListBox::keyPressEvent(QKeyEvent* e)
{
    const int before = currentRow();
    QListWidget::keyPressEvent(e);
    if (currentRow() >= 0 && currentRow() != before && OnKeyPick)
        OnKeyPick();
}
