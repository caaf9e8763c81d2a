// The dialog that asks what the column and procedure searches look for: the text, remembered
// for the rest of the run, and whether to search every database, leave out the system objects
// and list the columns' types.
#pragma once

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;

class TFindObjectForm : public QDialog {
    Q_OBJECT
public:
    explicit TFindObjectForm(QWidget* parent = nullptr);

    QLabel* Label1;
    QComboBox* FindCombo;
    QCheckBox* cbxSearchAll;
    QCheckBox* cbxExcludeSystem;
    QCheckBox* cbxIncludeColDef;
    QPushButton* Button1;
    QPushButton* Button2;

    // 0: a column search, 1: a procedure search; any other kind changes nothing.
    void SetSearchKind(int Kind);
    void Button1Click();

protected:
    void showEvent(QShowEvent* e) override;
};

extern TFindObjectForm* FindObjectForm;
