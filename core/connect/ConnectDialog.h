// The connect dialog: every connection of the workbench is opened here, by SQL Server name, ODBC
// data source, Access file or saved connection, or by a connection string when nothing is
// given. It decides the kind of the connection, logs in to the management objects for SQL
// Server 7.0 and later, remembers or forgets the login, and leaves its findings in the public
// fields for the main window.
#pragma once

#include "core/connect/OdbcDataSources.h"
#include "core/connect/SavedConnections.h"
#include "core/session/ServerKind.h"
#include "platform/dmo/SQLDMO.h"

#include <QDialog>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class TADOConnection;
class TODBCAliasCombo;
class TTavloAliasCombo;
class TZMySqlDatabase;

class TSQLConnectForm : public QDialog {
    Q_OBJECT

public:
    explicit TSQLConnectForm(QWidget* parent = nullptr);
    ~TSQLConnectForm() override;

    // ---- Controls ----
    QGroupBox* RadioGroup1;
    QRadioButton* RadioItems[4];
    QLineEdit* ServerEdit;
    TODBCAliasCombo* AliasCombo;
    QLineEdit* DirectoryEdit;
    QPushButton* DirOpenButton;
    TTavloAliasCombo* TavloAliasCombo1;
    QGroupBox* LogonGroup;
    QLineEdit* UserEdit;
    QLineEdit* PasswordEdit;
    QCheckBox* RememberPasswdCheck;
    QCheckBox* cbxUseNTSecurity;
    QPushButton* ConnectBtn;
    QPushButton* CancelBtn;

    // The chosen radio item, -1 when none; setting it runs RadioGroup1Click when it changes.
    int ItemIndex() const;
    void SetItemIndex(int index);

    // ---- Results and state, kept between showings ----
    TADOConnection* ADOConnection = nullptr; // set by the caller before every showing
    dmo::TSQLServerPtr SQLServer;
    TServerKind ServerKind = skUnknown;
    std::int32_t ServerVersion = 0; // SQL Server only; major version in the high 16 bits
    QString ServerName;
    QString UserName;
    QString Password;
    QString ConnectionName;
    QString Directory;
    QString DefaultDatabase;
    QString OnConnectCommand;
    bool Connected = false;
    std::unique_ptr<TGenericDriverInfo> DriverInfo; // the saved connection last chosen
    std::int32_t MySQLPort = 3306;                  // set by every native MySQL attempt
    bool LoginByAlias = false;
    bool IgnoreNextChange = false;

    // ---- Event handlers ----
    void FormShow();
    void RadioGroup1Click();
    void ServerEditEnter();
    void ServerEditExit();
    void AliasComboEnter();
    void AliasComboChange();
    void DirectoryEditEnter();
    void DirOpenButtonClick();
    void TavloAliasCombo1Enter();
    void TavloAliasCombo1Change();
    void TavloAliasCombo1New();
    // Connects by the chosen way; closes with OK when connected, with cancel when the attempt
    // opened nothing. Failures of the drivers pass on and leave the dialog open.
    void ConnectBtnClick();

    // ---- Working operations ----
    void ConnectMSSQLServer();
    void ConnectODBCDataSource();
    void ConnectFileDatabase();
    void ConnectSavedConnection();
    void ConnectMySQL();
    // Opens a connection given outside the dialog (the command line) as the Connect button does:
    // a connection string as when nothing is chosen, a MySQL login as a saved MySQL connection.
    // The findings are left in the public fields as after OK; false when nothing was opened.
    bool ConnectByConnectionString(const QString& connStr);
    bool ConnectByMySQLLogin(const QString& host, const QString& port, const QString& user, const QString& password,
                             const QString& database);
    // Opens ADOConnection: with connStr when given, else with the boxes' login when withLogin.
    bool OpenADOConnection(bool withLogin = false, const QString& connStr = {});
    bool CheckSQLServerLogin();
    void DecideServerKind();
    bool NothingChosen() const;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // A connection that did not become ours is not left open behind a cancel.
    void CloseUnconnected();
    // Every attempt decides afresh: nothing of an earlier one is left for the main window.
    void ResetFindings();
    void OpenNativeMySQL(const QString& user, const QString& password);

    QButtonGroup* FRadioButtons;
    int FItemIndex = -1;
};

// The SQL Server 7.0 product version: from it on the management objects are used.
inline constexpr std::int32_t SQLServer7Version = 0x70000;

// The placeholders the boxes show while their way is not chosen.
extern const QString ServerEditPlaceholder;
extern const QString DirectoryEditPlaceholder;

// The text Paradox folders and tables get: there is no driver for them here.
extern const QString ParadoxNotSupportedText;

// The port of a saved MySQL connection or data source: the digits-only text above 0, else 3306.
std::int32_t MySQLPortOf(const QString& port);
// The kind a connection's DBMS name gives (the version decides between the SQL Server kinds).
// A MySQL server reached over ODBC is a standard connection: skMySQL means the native client.
TServerKind ServerKindOfDbmsName(const QString& dbmsName, std::int32_t serverVersion);
// The kind of the connection an attempt opened, for the connect dialog and the command-line
// switches alike: skMySQL for the native MySQL client when it is connected, an open ODBC
// connection by its DBMS name (ServerKindOfDbmsName), skUnknown when the one given is not open.
// SQL Server's product version is asked of the data module's connection when not given.
TServerKind ConnectionKindOf(const TZMySqlDatabase* nativeMySQL, const TADOConnection* odbc,
                             std::optional<std::int32_t> sqlServerVersion = std::nullopt);
// Driver names of MySQL and MariaDB clients ("myodbc", "mysql", MariaDB's "maodbc" or "mariadb").
bool IsMySQLDriverName(const QString& driver);
// Driver names of SQL Server clients ("sql server", "mssql", "SQLSRV32", FreeTDS's "tdsodbc"
// or "freetds").
bool IsSQLServerDriverName(const QString& driver);

extern TSQLConnectForm* SQLConnectForm;
