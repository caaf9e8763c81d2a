// The connection-string dialog: the strings a picked driver or data source starts with, the
// test button against real drivers, and the dialog as the service shows it.
#include "core/connect/ConnectionStringDialog.h"
#include "platform/ProcessLocale.h"

#include "platform/data/ADODB.h"
#include "platform/data/OdbcEnvironment.h"
#include "platform/ui/Dialogs.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Calls UseTestApplication during static initialization, before any test runs; the bool exists
// only so that the call can sit at namespace scope.
const bool registered = UseTestApplication();

// The inner ODBC string sits in double quotes because it holds its own ';' and '=', which keeps
// the whole of it one Extended Properties value; the database file lives under BuildDataDir.
QString SampleDbString()
{
    return QStringLiteral("Provider=MSDASQL.1;Extended Properties=\"Driver=SQLite3;Database=%1/sample.db\"")
        .arg(BuildDataDir());
}

// On failure, the driver-list check prints every name the driver manager reported.
TEST(DataLink, PickedDriversGiveStringsTheDataLayerTakes)
{
    const QStringList drivers = OdbcDriverNames();
    EXPECT_TRUE(drivers.contains(QStringLiteral("SQLite3"))) << drivers.join(QLatin1Char(',')).toStdString();
    // Each case pairs a driver name with the exact string the dialog starts from; the "odd}name"
    // case shows a '}' inside a name being doubled, so odd}name becomes {odd}}name}.
    const struct {
        const char* driver;
        const char* start;
    } cases[] = {
        {"FreeTDS",
         "Provider=SQLOLEDB.1;Persist Security Info=False;User ID=;Password=;Data Source=;Application Name=tavlo"},
        {"MDBTools", "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=;Persist Security Info=False"},
        {"SQLite3", "Driver={SQLite3};"},
        {"odd}name", "Driver={odd}}name};"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ConnectionStringForDriver(QLatin1String(c.driver)), QLatin1String(c.start)) << c.driver;
    // Completed, each translates for the driver manager.
    EXPECT_NO_THROW(TranslateConnectionString(ConnectionStringForDriver(QStringLiteral("FreeTDS"))));
    // The SQLite3 start already ends in ';', so appending "Database=..." gives a complete string
    // for TranslateConnectionString.
    EXPECT_NO_THROW(TranslateConnectionString(ConnectionStringForDriver(QStringLiteral("SQLite3")) +
                                              QStringLiteral("Database=/tmp/x.db")));
    EXPECT_EQ(ConnectionStringForDataSource(QStringLiteral("Shop")),
              QStringLiteral("Provider=MSDASQL.1;Persist Security Info=False;Data Source=Shop"));
    // Values go into strings whole, whatever they hold.
    const QString values[] = {QStringLiteral("plain"),
                              QStringLiteral("a;b\"c"),
                              QStringLiteral("\"q\""),
                              QStringLiteral(" sp "),
                              QStringLiteral("it's"),
                              QStringLiteral("x=y;Pwd=z"),
                              QString()};
    // Round trip: whatever a value holds, including ';', quotes, padding spaces, an embedded
    // "Pwd=" or nothing at all, reading it back gives exactly the value written. The key is looked
    // up regardless of case, so "data source" finds "Data Source".
    for (const QString& v : values) {
        EXPECT_EQ(ConnectionStringValue(ConnectionStringForDataSource(v), QStringLiteral("data source")), v)
            << v.toStdString();
        EXPECT_EQ(ConnectionStringValue(QStringLiteral("Provider=SQLOLEDB.1;Password=%1;User ID=u").arg(OleDbValue(v)),
                                        QStringLiteral("password")),
                  v)
            << v.toStdString();
    }
    // Quoting is added only where a value needs it, so a plain word stays unquoted.
    EXPECT_EQ(OleDbValue(QStringLiteral("plain")), QStringLiteral("plain")) << "ordinary values stay as written";
}

TEST(DataLink, TestButtonTellsTheServersAnswer)
{
    // The locale is set first because the results below are compared against exact English texts.
    UseProcessLocale();
    // A success message is a fixed heading line followed by what the server reported, which for
    // the sample database begins with "SQLite".
    const QString ok = TestConnectionString(SampleDbString());
    EXPECT_TRUE(ok.startsWith(QStringLiteral("Test connection succeeded.\nSQLite"))) << ok.toStdString();
    const QString failed = TestConnectionString(QStringLiteral("Provider=Nobody.1;Data Source=x"));
    EXPECT_EQ(failed,
              QStringLiteral("Test connection failed.\nProvider \"Nobody.1\" is not supported on this platform."));
    // An unclosed quote still comes back as a failure message, not as an exception out of
    // TestConnectionString.
    EXPECT_TRUE(TestConnectionString(QStringLiteral("Provider=MSDASQL.1;Data Source=\"open"))
                    .startsWith(QStringLiteral("Test connection failed.\n")));
}

TEST(DataLink, TheQtServiceShowsTheDialog)
{
    // The dialog is installed before the service is replaced; the previous service is kept and put
    // back at the end.
    InstallDataLinkDialog();
    auto old = SetDialogService(CreateQtDialogService());
    // Pick the SQLite3 driver, complete the string and take it.
    QTimer::singleShot(0, [] {
        auto* form = qobject_cast<TDataLinkForm*>(QApplication::activeModalWidget());
        ASSERT_TRUE(form);
        const int sqlite = form->DriverCombo->findText(QStringLiteral("SQLite3"));
        ASSERT_GE(sqlite, 0);
        form->DriverCombo->setCurrentIndex(sqlite);
        // The change handler is called directly so that the edit gets the driver's starting
        // string, "Driver={SQLite3};".
        form->DriverComboChange();
        // The two trailing spaces are absent from the expected result, so the dialog trims the
        // string it returns.
        form->ConnStrEdit->setText(form->ConnStrEdit->text() + QStringLiteral("Database=/tmp/a.db  "));
        form->OKButton->click();
    });
    EXPECT_EQ(Dialogs().PromptDataLink(nullptr, QString()), QStringLiteral("Driver={SQLite3};Database=/tmp/a.db"));

    // The second prompt must show the string it was given, and Cancel makes PromptDataLink return
    // an empty string.
    QTimer::singleShot(0, [] {
        auto* form = qobject_cast<TDataLinkForm*>(QApplication::activeModalWidget());
        ASSERT_TRUE(form);
        EXPECT_EQ(form->ConnStrEdit->text(), QStringLiteral("start"));
        form->CancelButton->click();
    });
    EXPECT_EQ(Dialogs().PromptDataLink(nullptr, QStringLiteral("start")), QString());
    SetDialogService(std::move(old));
}

} // namespace
