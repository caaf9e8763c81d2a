// The connection-string dialog: where the desktop offered its data-link dialog, the user types
// or assembles a connection string here, picking an installed ODBC driver or a data source, and
// can test it before taking it.
#pragma once

#include <QDialog>
#include <QString>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class TDataLinkForm : public QDialog {
    Q_OBJECT

public:
    explicit TDataLinkForm(QWidget* parent = nullptr);

    QLineEdit* ConnStrEdit;
    QComboBox* DriverCombo;     // the installed ODBC drivers
    QComboBox* DataSourceCombo; // the ODBC data sources
    QPushButton* TestButton;
    QPushButton* OKButton;
    QPushButton* CancelButton;

    // A picked driver or data source becomes the start of a connection string.
    void DriverComboChange();
    void DataSourceComboChange();
    // Opens and closes a connection with the string and tells what the server answered.
    void TestButtonClick();
};

// A value for an OLE DB connection string: quoted when it would otherwise end or change the
// string (";", quotes, blanks at its ends), else as it is.
QString OleDbValue(const QString& value);
// The connection string a picked driver starts with: the forms the data layer knows for SQL
// Server and Access, else an ODBC string naming the driver.
QString ConnectionStringForDriver(const QString& driver);
// The connection string of an ODBC data source.
QString ConnectionStringForDataSource(const QString& dataSource);
// The message the test button shows for a connection string.
QString TestConnectionString(const QString& connectionString);

// Shows the dialog modally; the trimmed string, or empty when cancelled.
QString ExecuteDataLinkForm(QWidget* parent, const QString& initial);
// Makes the dialog service show this dialog (once; later calls do nothing).
void InstallDataLinkDialog();
