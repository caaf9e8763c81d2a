// The user's ODBC data sources as the driver manager knows them, the combo box that lists them,
// the administrator commands of the main window, and dotted version numbers.
#pragma once

#include "platform/Registry.h"

#include <QComboBox>
#include <QString>
#include <QStringList>

#include <compare>
#include <cstdint>

// The names of the data sources the driver manager lists (SQLDataSources): the user's
// (ODBCINI, else ~/.odbc.ini) then the system's (ODBCSYSINI/odbc.ini, else /etc/odbc.ini), each
// name once, in the driver manager's order.
QStringList OdbcDataSourceNames();
// The names of the installed ODBC drivers (SQLDrivers), in the driver manager's order.
QStringList OdbcDriverNames();

// The settings of one data source.
class TOdbcDsn {
public:
    TOdbcDsn() = default;

    QString DSNName;
    // One "name=value" line per setting, in the file's order.
    QStringList Values;
    // HKEY_CURRENT_USER: the user's data source, else the system's of that name (the driver
    // manager's own precedence); HKEY_LOCAL_MACHINE: only the system's.
    HKEY RootKey = HKEY_CURRENT_USER;

    // When no data source of that name is found, Values keeps what it held.
    void LoadValues();
    // The value of the first line whose name matches regardless of case; empty when none does.
    QString Value(const QString& name) const;
};

// A drop-down of the data-source names, filled once when created.
class TODBCAliasCombo : public QComboBox {
    Q_OBJECT
public:
    explicit TODBCAliasCombo(QWidget* parent = nullptr);
    void LoadDataSources();
};

// The settings value under SettingsKey\Initialization naming the ODBC administrator command line.
extern const QString ODBCAdministratorValue;

// The configured command, else the first known administrator program found on PATH; empty
// when there is none.
QString ODBCAdministratorCommand();
// Starts the administrator, or says it could not be found.
void RunODBCAdministrator();

// There is no BDE on this platform: always empty, and the administrator command does nothing.
QString GetBDEDLLPath();
bool BDEAdministratorAvailable();
void RunBDEAdministrator();

struct TVersionNumbers {
    std::int32_t Major = 0;
    std::int32_t Minor = 0;
    std::int32_t Release = 0;
    std::int32_t Build = 0;

    // Part by part, Major first.
    friend auto operator<=>(const TVersionNumbers&, const TVersionNumbers&) = default;
    friend bool operator==(const TVersionNumbers&, const TVersionNumbers&) = default;
};

// "4.1" gives 4.0.1.0 (a two-part text puts its second part into Release); a part that is not
// all digits gives 0.
TVersionNumbers ParseVersionNumbers(const QString& text);
