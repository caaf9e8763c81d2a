// A selection model that asks before the current index moves, as the desktop's "changing" and
// "select cell" events do: a refused move leaves the current index and the selection as they were.
#pragma once

#include <QItemSelectionModel>

#include <functional>

class TSelectionGate : public QItemSelectionModel {
public:
    // mayMove is asked with the index the view wants to move to; false refuses the move.
    TSelectionGate(QAbstractItemModel* model, QObject* parent, std::function<bool(const QModelIndex&)> mayMove);

    void setCurrentIndex(const QModelIndex& index, QItemSelectionModel::SelectionFlags command) override;
    void select(const QItemSelection& selection, QItemSelectionModel::SelectionFlags command) override;
    using QItemSelectionModel::select;

    // Replaces the view's selection model with a gate; the old model is deleted.
    template <typename View> static void Install(View* view, std::function<bool(const QModelIndex&)> mayMove)
    {
        QItemSelectionModel* old = view->selectionModel();
        view->setSelectionModel(new TSelectionGate(view->model(), view, std::move(mayMove)));
        delete old;
    }

private:
    std::function<bool(const QModelIndex&)> FMayMove;
    bool FMoving = false;
};
