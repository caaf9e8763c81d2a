/*
 * Builds the connection-string dialog and the helpers that fill it. Picking an ODBC driver or data
 * source writes a starting string into the edit box, the test button opens and closes a throwaway
 * connection with that string, and OK hands the trimmed text back through ExecuteDataLinkForm.
 * InstallDataLinkDialog registers that function once with the dialog service. FreeTDS and mdbtools
 * drivers get provider strings; any other driver is named in a Driver clause with its closing
 * braces doubled.
 */
#include "core/connect/ConnectionStringDialog.h"

#include "platform/data/ADODB.h"
#include "platform/data/OdbcEnvironment.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/UiScale.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <mutex>

QString OleDbValue(const QString& value)
{
    // Blanks at either end count too: " x" trims to "x", so it differs and gets quoted.
    const bool plain = !value.contains(QLatin1Char(';')) && !value.contains(QLatin1Char('"')) &&
                       !value.contains(QLatin1Char('\'')) && value.trimmed() == value;
    if (plain)
        return value;
    QString quoted = value;
    // Only double quotes are doubled inside the quotes; once enclosed, ";" and single quotes need
    // nothing. Example: a"b becomes "a""b".
    quoted.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString ConnectionStringForDriver(const QString& driver)
{
    const QString lower = driver.toLower();
    // Matched on the lowercased name, so "FreeTDS" and "libtdsodbc.so" both get the SQLOLEDB form,
    // with empty login fields for the user to fill.
    if (lower.contains(QLatin1String("freetds")) || lower.contains(QLatin1String("tdsodbc")))
        return QStringLiteral("Provider=SQLOLEDB.1;Persist Security Info=False;User ID=;Password=;Data Source=;"
                              "Application Name=tavlo");
    if (lower.contains(QLatin1String("mdbtools")))
        return QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=;Persist Security Info=False");
    QString braced = driver;
    // Doubling "}" keeps a name such as a}b from closing the braces early: Driver={a}}b};.
    braced.replace(QLatin1String("}"), QLatin1String("}}"));
    return QStringLiteral("Driver={%1};").arg(braced);
}

QString ConnectionStringForDataSource(const QString& dataSource)
{
    return QStringLiteral("Provider=MSDASQL.1;Persist Security Info=False;Data Source=%1").arg(OleDbValue(dataSource));
}

QString TestConnectionString(const QString& connectionString)
{
    TADOConnection connection;
    try {
        connection.SetConnectionString(connectionString);
        connection.Open();
        // The trim drops the trailing blank or newline when the DBMS name or version comes back
        // empty.
        const QString answer = QStringLiteral("Test connection succeeded.\n%1 %2")
                                   .arg(connection.DbmsName(), connection.DbmsVersion())
                                   .trimmed();
        connection.Close();
        return answer;
    } catch (const Exception& e) {
        // An Exception from setting the string, opening or closing ends here. The fixed prefixes
        // of both answers are what TestButtonClick checks to choose the icon.
        return QStringLiteral("Test connection failed.\n") + e.Message();
    }
}

TDataLinkForm::TDataLinkForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("DataLinkForm"));
    setWindowTitle(QStringLiteral("Connection String"));
    ConnStrEdit = new QLineEdit(this);
    DriverCombo = new QComboBox(this);
    DriverCombo->addItems(OdbcDriverNames());
    // No item starts selected, so the edit keeps the initial string until the user picks one.
    DriverCombo->setCurrentIndex(-1);
    DataSourceCombo = new QComboBox(this);
    DataSourceCombo->addItems(OdbcDataSourceNames());
    DataSourceCombo->setCurrentIndex(-1);
    TestButton = new QPushButton(QStringLiteral("Test Connection"), this);
    // Only OK is the default button, so Enter in the edit accepts the dialog instead of running a
    // test.
    TestButton->setAutoDefault(false);
    OKButton = new QPushButton(QStringLiteral("OK"), this);
    OKButton->setDefault(true);
    CancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    CancelButton->setAutoDefault(false);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("ODBC Driver:"), DriverCombo);
    form->addRow(QStringLiteral("ODBC Data Source:"), DataSourceCombo);
    form->addRow(QStringLiteral("Connection String:"), ConnStrEdit);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(TestButton);
    buttons->addStretch();
    buttons->addWidget(OKButton);
    buttons->addWidget(CancelButton);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    resize(Scaled(520), sizeHint().height());

    // activated fires only on a user's pick, not on setCurrentIndex in code, so the -1 start
    // writes nothing.
    connect(DriverCombo, &QComboBox::activated, this, [this](int) { DriverComboChange(); });
    connect(DataSourceCombo, &QComboBox::activated, this, [this](int) { DataSourceComboChange(); });
    connect(TestButton, &QPushButton::clicked, this, [this] { TestButtonClick(); });
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

void TDataLinkForm::DriverComboChange()
{
    if (DriverCombo->currentIndex() >= 0)
        ConnStrEdit->setText(ConnectionStringForDriver(DriverCombo->currentText()));
}

void TDataLinkForm::DataSourceComboChange()
{
    if (DataSourceCombo->currentIndex() >= 0)
        ConnStrEdit->setText(ConnectionStringForDataSource(DataSourceCombo->currentText()));
}

void TDataLinkForm::TestButtonClick()
{
    const QString answer = TestConnectionString(ConnStrEdit->text().trimmed());
    Dialogs().MessageDlg(answer,
                         answer.startsWith(QLatin1String("Test connection succeeded")) ? mtInformation : mtError, mbOK);
}

QString ExecuteDataLinkForm(QWidget* parent, const QString& initial)
{
    TDataLinkForm form(parent);
    form.ConnStrEdit->setText(initial);
    if (form.exec() != QDialog::Accepted)
        return {};
    return form.ConnStrEdit->text().trimmed();
}

void InstallDataLinkDialog()
{
    static std::once_flag once;
    // std::call_once registers the dialog a single time, even when several threads call this.
    std::call_once(once, [] { SetDataLinkDialog(&ExecuteDataLinkForm); });
}
