// The export choice dialog: the format, and whether the result is viewed on screen or saved to a
// file, asked by the export component's Execute.
#pragma once

#include "export/ExportComponent.h"

#include <QDialog>

class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;

class TExportChoiceForm : public QDialog {
    Q_OBJECT

public:
    // typeNames: the display names of the allowed types, in their order.
    explicit TExportChoiceForm(const QStringList& typeNames, QWidget* parent = nullptr);

    // The source's item count (-1 when it cannot tell), set before showing.
    int ItemCount = -1;
    bool ViewChosen = true;
    // The preselected type before showing; the chosen one after OK.
    TExportType ExportType = xHTML;

    QGroupBox* GroupBox1;
    QComboBox* ExportTypeComboBox;
    QRadioButton* ViewRadioButton;
    QRadioButton* FileRadioButton;
    QLabel* Image1;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;

    void FormShow();
    void ViewRadioButtonClick(QRadioButton* Sender);
    void OKBtnClick();
    void ExportTypeComboBoxChange();

protected:
    void showEvent(QShowEvent* e) override;

private:
    // Asks the desktop for the viewers of the offered types not known yet, off the GUI thread.
    void LookUpViewers();
    bool FLookingUp = false;
};

// The icon of the program registered for the type's files (the clipboard's own for xClipboard);
// an empty icon when there is none.
QIcon ExportTypeIcon(TExportType type);

// Lets the export component ask through these windows: the choice dialog of Execute and the
// progress window of a run. The program's start-up calls it once.
void UseExportWindows();
