// The settings of the user's ODBC data sources, the combo box that lists them and the
// administrator commands of the main window.
#pragma once

#include "platform/Registry.h"

#include <QComboBox>
#include <QString>
#include <QStringList>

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
