// "Memo Contents": the tool window, above the main window, that shows the memo field of the result
// grid's current row.
#pragma once

#include <QWidget>

class TDBMemo;

class TDBMemoFrm : public QWidget {
    Q_OBJECT

public:
    explicit TDBMemoFrm(QWidget* owner);
    ~TDBMemoFrm() override;

    TDBMemo* DBMemo1;
    // The user closed the window; the grid's next automatic showing is skipped.
    bool ClosedByUser = false;

protected:
    void closeEvent(QCloseEvent* event) override;
};

extern TDBMemoFrm* DBMemoFrm;
