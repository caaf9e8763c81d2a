// Asks for the number of the page to show in the print preview.
#pragma once

#include <QDialog>

class QPushButton;
class QSpinBox;

class TGoPageForm : public QDialog {
    Q_OBJECT
public:
    explicit TGoPageForm(QWidget* parent = nullptr);
    QSpinBox* PageNum;
    QPushButton* OKButton;
    QPushButton* CancelButton;
};
