// The export options dialog: title, row numbers, time stamp, column headers, header and footer
// lines and, for Excel, the page header and footer, asked before every grid export but HTML. It
// lives for the whole run, so each control keeps what the user entered last.
#pragma once

#include "export/ExportComponent.h"

#include <QDialog>
#include <QStringList>

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QWidget;

class TExportOptionsForm : public QDialog {
    Q_OBJECT

public:
    explicit TExportOptionsForm(QWidget* parent = nullptr);
    ~TExportOptionsForm() override;

    // Set by the caller before showing; the Excel panel is usable for xMicrosoft_Excel only.
    TExportType ExportType = xText;
    // Preset by the caller; "Export" only adds and removes what its boxes say.
    TExportOptions Options;
    // The component's Excel options, edited in place on "Export"; not owned.
    TXL_Options* XLOptions = nullptr;
    QStringList FooterLines;
    QStringList HeaderLines;
    QString Title;

    QLineEdit* TitleEdit;
    QCheckBox* cbxNumberRows;
    QCheckBox* cbxTimestamp;
    QCheckBox* cbxSuppressColHeaders;
    QWidget* StandardHeaderPanel;
    QPlainTextEdit* HeaderMemo;
    QPlainTextEdit* FooterMemo;
    QPushButton* HeaderClearBtn;
    QPushButton* FooterClearBtn;
    QWidget* ExcelPanel;
    QLineEdit* ExcelHeaderEdit;
    QLineEdit* ExcelFooterEdit;
    QPushButton* CancelBtn;
    QPushButton* ExportBtn;

    void FormShow();
    void ExportBtnClick();

protected:
    void showEvent(QShowEvent* e) override;
};

extern TExportOptionsForm* ExportOptionsForm;
