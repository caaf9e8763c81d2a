#include "platform/ui/TreeView.h"

#include "platform/ui/SelectionGate.h"

TTreeView::TTreeView(QWidget* parent) : QTreeWidget(parent)
{
    TSelectionGate::Install(this, [this](const QModelIndex& index) {
        QTreeWidgetItem* node = itemFromIndex(index.sibling(index.row(), 0));
        return !OnChanging || !node || OnChanging(node);
    });
}
