// The data-aware navigator: buttons that move through, insert, delete, edit, post and cancel the
// records of the data set behind a data source. A button is enabled only where its command can
// act on the data set's state.
#pragma once

#include "platform/data/DB.h"

#include <QPointer>
#include <QWidget>

#include <array>

class QToolButton;

class TDBNavigator : public QWidget {
    Q_OBJECT

public:
    enum TNavigateBtn { nbFirst, nbPrior, nbNext, nbLast, nbInsert, nbDelete, nbEdit, nbPost, nbCancel };
    static constexpr int ButtonCount = 9;

    explicit TDBNavigator(QWidget* parent = nullptr);

    TDataSource* DataSource() const { return FSource; }
    void SetDataSource(TDataSource* source);
    // Ask before a record is deleted ("Delete record?").
    bool ConfirmDelete = true;

    // Runs a button's command as a click would, once an open cell editor has put its value into
    // the record; failures are shown in the error box.
    void BtnClick(TNavigateBtn button);
    QToolButton* Button(TNavigateBtn button) const { return FButtons[button]; }
    // Sets the buttons from the data set's state; called on every data set event.
    void UpdateButtons();

private:
    QPointer<TDataSource> FSource;
    QMetaObject::Connection FEvents, FChanged;
    std::array<QToolButton*, ButtonCount> FButtons{};
};
