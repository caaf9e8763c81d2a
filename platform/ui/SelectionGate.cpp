/*
 * Stops moves of the current index that FMayMove refuses, and lets a selection made outside a move
 * through only when every index it holds is the current one.
 */
#include "platform/ui/SelectionGate.h"

TSelectionGate::TSelectionGate(QAbstractItemModel* model, QObject* parent,
                               std::function<bool(const QModelIndex&)> mayMove)
    : QItemSelectionModel(model, parent), FMayMove(std::move(mayMove))
{
}

void TSelectionGate::setCurrentIndex(const QModelIndex& index, QItemSelectionModel::SelectionFlags command)
{
    // Invalid indexes and staying on the same index are never put to FMayMove.
    if (index.isValid() && index != currentIndex() && FMayMove && !FMayMove(index))
        return;
    // FMoving lets select() pass the selection the base class makes during an allowed move.
    FMoving = true;
    QItemSelectionModel::setCurrentIndex(index, command);
    FMoving = false;
}

void TSelectionGate::select(const QItemSelection& selection, QItemSelectionModel::SelectionFlags command)
{
    // A click selects after it tried to move: what it could not move to stays unselected.
    if (!FMoving && FMayMove)
        for (const QModelIndex& index : selection.indexes())
            if (index != currentIndex())
                return;
    QItemSelectionModel::select(selection, command);
}
