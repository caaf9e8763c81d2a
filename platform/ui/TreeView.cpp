/*
 * Hooks OnChanging into the selection gate and re-emits the tree's current-item and selection
 * signals from the selection model. The tree's own signals would otherwise stay tied to the model
 * that the gate replaced.
 */
#include "platform/ui/TreeView.h"

#include "platform/ui/SelectionGate.h"

TTreeView::TTreeView(QWidget* parent) : QTreeWidget(parent)
{
    TSelectionGate::Install(this, [this](const QModelIndex& index) {
        // The column-0 sibling stands for the whole row, so the same node is found whichever cell
        // the index names.
        QTreeWidgetItem* node = itemFromIndex(index.sibling(index.row(), 0));
        // No hook, or an index with no node, lets the move go ahead.
        return !OnChanging || !node || OnChanging(node);
    });
    // The tree's own signals were bound to the model replaced above.
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current, const QModelIndex& previous) {
                emit currentItemChanged(itemFromIndex(current), itemFromIndex(previous));
            });
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { emit itemSelectionChanged(); });
}
