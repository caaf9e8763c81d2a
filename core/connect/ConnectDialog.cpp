/*
 * Implements the connect dialog, which offers four ways to reach a database, chosen by a radio
 * index from 0 to 3, or -1 for none. The ways are a SQL Server name, an ODBC data source, a file
 * path (MS Access opens, Paradox is refused) and a saved connection from a configuration file.
 * When nothing is chosen the dialog asks for a whole connection string instead. Giving focus to an
 * input selects its way, and RadioGroup1Click resets the other inputs. ConnectBtnClick clears
 * earlier findings and dispatches to one Connect method, which ends in OpenADOConnection or the
 * native MySQL client; these set Connected, ServerKind, ServerVersion and DefaultDatabase for the
 * caller. Two public entry points reach the same openers without showing the dialog.
 */
#include "core/connect/ConnectDialog.h"

#include "core/catalog/ServerVersion.h"
#include "core/catalog/SqlServerLoginAndScripts.h"
#include "core/connect/ConnectionStringDialog.h"
#include "core/connect/OdbcDataSources.h"
#include "core/connect/SavedConnectionCombo.h"
#include "core/connect/SavedConnectionEditor.h"
#include "core/connect/StoredLogins.h"
#include "core/session/DataModule.h"
#include "core/session/ServerKind.h"
#include "platform/data/ADODB.h"
#include "platform/data/ZMySql.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/UiScale.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

TSQLConnectForm* SQLConnectForm = nullptr;

// The placeholders also mean that nothing was entered. NothingChosen compares the trimmed texts
// with their words, so the leading blanks play no part there.
const QString ServerEditPlaceholder = QStringLiteral("            MSSQL Only");
const QString DirectoryEditPlaceholder = QStringLiteral("  Paradox or MS Access");
const QString ParadoxNotSupportedText = QStringLiteral("Paradox tables are not supported on this platform.");

// Only a nonempty all-digit text that converts to a positive int is used, so "3307" gives 3307. An
// empty text, "0", "-1", "33x" or a digit string too long for int (toInt fails) all give 3306
// instead.
std::int32_t MySQLPortOf(const QString& port)
{
    bool ok = false;
    const bool digits =
        !port.isEmpty() && std::all_of(port.begin(), port.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    const int value = digits ? port.toInt(&ok) : 0;
    return ok && value > 0 ? value : 3306;
}

// The name is matched lower-cased, and SQL Server is split into two kinds by the version number.
// Any unlisted name, including "unknown", gives skStandard.
TServerKind ServerKindOfDbmsName(const QString& dbmsName, std::int32_t serverVersion)
{
    const QString name = dbmsName.toLower();
    if (name == QLatin1String("microsoft sql server"))
        return serverVersion > 0x6FFFF ? skMSSQL7 : skMSSQL;
    // MDB Tools names itself where Jet said "MS Jet".
    if (name == QLatin1String("ms jet") || name == QLatin1String("access") || name == QLatin1String("mdbtools"))
        return skAccess;
    return skStandard;
}

// A native MySQL handle decides alone, even when an ODBC connection is passed too. For ODBC the
// DBMS name picks the kind, and only a SQL Server name needs a version: the caller's when given,
// otherwise one queried from the server.
TServerKind ConnectionKindOf(const TZMySqlDatabase* nativeMySQL, const TADOConnection* odbc,
                             std::optional<std::int32_t> sqlServerVersion)
{
    if (nativeMySQL)
        return nativeMySQL->Connected() ? skMySQL : skUnknown;
    if (!odbc || !odbc->Connected())
        return skUnknown;
    QString dbms = odbc->DbmsName();
    if (dbms.isEmpty())
        dbms = QStringLiteral("unknown");
    // MDB Tools gives no DBMS name of its own on every version; the data layer still knows it.
    if (odbc->NormalizedDbmsName() == QLatin1String("MDBTOOLS"))
        dbms = QStringLiteral("MDBTOOLS");
    const bool sqlServer = dbms.toLower() == QLatin1String("microsoft sql server");
    std::int32_t version = 0;
    if (sqlServer)
        version = sqlServerVersion ? *sqlServerVersion : GetSQLServerVersionNumber();
    return ServerKindOfDbmsName(dbms, version);
}

bool IsMySQLDriverName(const QString& driver)
{
    // Matching is by substring. "myodbc" is looked for in the text as given, and the other names
    // in the lower-cased text.
    const QString lower = driver.toLower();
    return driver.contains(QLatin1String("myodbc")) || lower.contains(QLatin1String("mysql")) ||
           lower.contains(QLatin1String("maodbc")) || lower.contains(QLatin1String("mariadb"));
}

bool IsSQLServerDriverName(const QString& driver)
{
    // "sql server", "mssql" and "SQLSRV32" are looked for in the text as given, and tdsodbc and
    // freetds in the lower-cased text.
    const QString lower = driver.toLower();
    return driver.contains(QLatin1String("sql server")) || driver.contains(QLatin1String("mssql")) ||
           driver.contains(QLatin1String("SQLSRV32")) || lower.contains(QLatin1String("tdsodbc")) ||
           lower.contains(QLatin1String("freetds"));
}

// The position of a way in RadioItems is also its button id and the FItemIndex value, so the order
// is fixed: 0 server, 1 ODBC data source, 2 file, 3 saved connection.
TSQLConnectForm::TSQLConnectForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("SQLConnectForm"));
    setWindowTitle(QStringLiteral("Tavlo Connect"));
    InstallDataLinkDialog();

    RadioGroup1 = new QGroupBox(QStringLiteral(" Database "), this);
    FRadioButtons = new QButtonGroup(this);
    const char* const items[] = {"MSSQL Server", "By Alias", "By Directory", "Tavlo"};
    for (int i = 0; i < 4; ++i) {
        RadioItems[i] = new QRadioButton(QLatin1String(items[i]), RadioGroup1);
        FRadioButtons->addButton(RadioItems[i], i);
    }
    ServerEdit = new QLineEdit(ServerEditPlaceholder, RadioGroup1);
    ServerEdit->setEnabled(false);
    AliasCombo = new TODBCAliasCombo(RadioGroup1);
    AliasCombo->setCurrentIndex(-1);
    DirectoryEdit = new QLineEdit(DirectoryEditPlaceholder, RadioGroup1);
    DirectoryEdit->setEnabled(false);
    DirOpenButton = new QPushButton(QStringLiteral("..."), RadioGroup1);
    DirOpenButton->setEnabled(false);
    DirOpenButton->setAutoDefault(false);
    // The browse button is sized to its text plus a scaled margin instead of stretching across its
    // grid column.
    DirOpenButton->setFixedWidth(DirOpenButton->fontMetrics().horizontalAdvance(QStringLiteral("...")) + Scaled(24));
    TavloAliasCombo1 = new TTavloAliasCombo(RadioGroup1);
    TavloAliasCombo1->ConfFile = QStringLiteral("tavlodb.conf");
    TavloAliasCombo1->setEnabled(false);

    auto* ways = new QGridLayout(RadioGroup1);
    ways->addWidget(RadioItems[0], 0, 0);
    ways->addWidget(ServerEdit, 0, 1, 1, 2);
    ways->addWidget(RadioItems[1], 1, 0);
    ways->addWidget(AliasCombo, 1, 1, 1, 2);
    ways->addWidget(RadioItems[2], 2, 0);
    ways->addWidget(DirectoryEdit, 2, 1);
    ways->addWidget(DirOpenButton, 2, 2);
    ways->addWidget(RadioItems[3], 3, 0);
    ways->addWidget(TavloAliasCombo1, 3, 1, 1, 2);

    LogonGroup = new QGroupBox(QStringLiteral(" Logon Information "), this);
    UserEdit = new QLineEdit(LogonGroup);
    PasswordEdit = new QLineEdit(LogonGroup);
    PasswordEdit->setEchoMode(QLineEdit::Password);
    RememberPasswdCheck = new QCheckBox(QStringLiteral("Remember Username/Password"), LogonGroup);
    cbxUseNTSecurity = new QCheckBox(QStringLiteral("NT Authentication (MSSQL Only)"), LogonGroup);
    auto* logon = new QGridLayout(LogonGroup);
    auto* userLabel = new QLabel(QStringLiteral("User Name:"), LogonGroup);
    userLabel->setBuddy(UserEdit);
    auto* passwordLabel = new QLabel(QStringLiteral("Password:"), LogonGroup);
    passwordLabel->setBuddy(PasswordEdit);
    logon->addWidget(userLabel, 0, 0);
    logon->addWidget(UserEdit, 0, 1);
    logon->addWidget(passwordLabel, 1, 0);
    logon->addWidget(PasswordEdit, 1, 1);
    logon->addWidget(RememberPasswdCheck, 2, 0, 1, 2);
    logon->addWidget(cbxUseNTSecurity, 3, 0, 1, 2);

    ConnectBtn = new QPushButton(QStringLiteral("Connect"), this);
    ConnectBtn->setDefault(true);
    ConnectBtn->setEnabled(false);
    CancelBtn = new QPushButton(QStringLiteral("Cancel"), this);
    CancelBtn->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ConnectBtn);
    buttons->addWidget(CancelBtn);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(RadioGroup1);
    layout->addWidget(LogonGroup);
    layout->addLayout(buttons);
    setMinimumWidth(Scaled(400));

    // Focus on any of these four inputs selects its way through eventFilter, so the user need not
    // click its radio button first.
    for (QWidget* w : {static_cast<QWidget*>(ServerEdit), static_cast<QWidget*>(AliasCombo),
                       static_cast<QWidget*>(DirectoryEdit), static_cast<QWidget*>(TavloAliasCombo1)})
        w->installEventFilter(this);
    connect(FRadioButtons, &QButtonGroup::idClicked, this, [this](int id) { SetItemIndex(id); });
    connect(AliasCombo, &QComboBox::currentIndexChanged, this, [this](int) { AliasComboChange(); });
    connect(DirOpenButton, &QPushButton::clicked, this, [this] { DirOpenButtonClick(); });
    connect(ConnectBtn, &QPushButton::clicked, this, [this] { ConnectBtnClick(); });
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    // The saved-connection combo reports through callback members rather than Qt signals, so the
    // QSignalBlocker uses further down rely on the combo routing those callbacks through its own
    // signals.
    TavloAliasCombo1->OnChange = [this](QObject*) { TavloAliasCombo1Change(); };
    TavloAliasCombo1->OnNew = [this](QObject*) { TavloAliasCombo1New(); };
}

TSQLConnectForm::~TSQLConnectForm() = default;

int TSQLConnectForm::ItemIndex() const
{
    return FItemIndex;
}

// Out-of-range values become -1. Exclusivity is lifted for a moment because an exclusive group
// refuses to have every button unchecked. The buttons are synced even when the index is unchanged,
// but RadioGroup1Click runs only on a real change, so focusing the same input again keeps what was
// typed.
void TSQLConnectForm::SetItemIndex(int index)
{
    if (index < -1 || index > 3)
        index = -1;
    // The buttons follow the index; none is checked for -1.
    FRadioButtons->setExclusive(false);
    for (int i = 0; i < 4; ++i)
        RadioItems[i]->setChecked(i == index);
    FRadioButtons->setExclusive(true);
    if (index == FItemIndex)
        return;
    FItemIndex = index;
    RadioGroup1Click();
}

void TSQLConnectForm::showEvent(QShowEvent* event)
{
    // FormShow runs before the base handler, so each showing starts with no command, default
    // database, connection or kind left from an earlier one.
    FormShow();
    QDialog::showEvent(event);
}

bool TSQLConnectForm::eventFilter(QObject* watched, QEvent* event)
{
    // Only focus-in switches ways. Focus-out matters only for the server name, whose stored login
    // is then loaded. Every event is passed on to the base filter.
    if (event->type() == QEvent::FocusIn) {
        if (watched == ServerEdit)
            ServerEditEnter();
        else if (watched == AliasCombo)
            AliasComboEnter();
        else if (watched == DirectoryEdit)
            DirectoryEditEnter();
        else if (watched == TavloAliasCombo1)
            TavloAliasCombo1Enter();
    } else if (event->type() == QEvent::FocusOut && watched == ServerEdit) {
        ServerEditExit();
    }
    return QDialog::eventFilter(watched, event);
}

void TSQLConnectForm::FormShow()
{
    OnConnectCommand.clear();
    DefaultDatabase.clear();
    IgnoreNextChange = false;
    Connected = false;
    ServerKind = skUnknown;
}

void TSQLConnectForm::RadioGroup1Click()
{
    // Clearing IgnoreNextChange here means a change after any way switch is handled even if a
    // cancelled new-connection form had set the flag.
    IgnoreNextChange = false;
    const int item = FItemIndex;
    // The saved-connection combo is cleared with its signals blocked, so that clearing it does not
    // run TavloAliasCombo1Change and select way 3 again.
    auto commonReset = [this] {
        {
            const QSignalBlocker quiet(TavloAliasCombo1);
            TavloAliasCombo1->setCurrentIndex(-1);
            TavloAliasCombo1->setEditText(QString());
        }
        UserEdit->clear();
        PasswordEdit->clear();
        cbxUseNTSecurity->setChecked(false);
    };
    switch (item) {
    case 0:
        ServerEdit->setEnabled(true);
        ServerEdit->clear();
        ServerEdit->setFocus();
        AliasCombo->setEnabled(false);
        DirectoryEdit->setEnabled(false);
        DirOpenButton->setEnabled(false);
        DirectoryEdit->setText(DirectoryEditPlaceholder);
        cbxUseNTSecurity->setEnabled(true);
        commonReset();
        break;
    case 1:
        AliasCombo->setEnabled(true);
        AliasCombo->setFocus();
        ServerEdit->setEnabled(false);
        DirectoryEdit->setEnabled(false);
        DirOpenButton->setEnabled(false);
        ServerEdit->setText(ServerEditPlaceholder);
        DirectoryEdit->setText(DirectoryEditPlaceholder);
        commonReset();
        break;
    case 2:
        AliasCombo->setEnabled(false);
        ServerEdit->setEnabled(false);
        DirectoryEdit->setEnabled(true);
        DirectoryEdit->clear();
        DirOpenButton->setEnabled(true);
        DirOpenButton->setFocus();
        ServerEdit->setText(ServerEditPlaceholder);
        commonReset();
        break;
    // Way 3 skips commonReset, which would clear the very combo being chosen. It clears only the
    // password and the NT check, and keeps the user name.
    case 3:
        TavloAliasCombo1->setEnabled(true);
        TavloAliasCombo1->setFocus();
        AliasCombo->setEnabled(false);
        ServerEdit->setEnabled(false);
        DirectoryEdit->setEnabled(false);
        DirOpenButton->setEnabled(false);
        ServerEdit->setText(ServerEditPlaceholder);
        DirectoryEdit->setText(DirectoryEditPlaceholder);
        PasswordEdit->clear();
        cbxUseNTSecurity->setChecked(false);
        break;
    default: break;
    }
    // Connect is enabled for every chosen way and disabled for -1.
    ConnectBtn->setEnabled(item >= 0);
}

void TSQLConnectForm::ServerEditEnter()
{
    SetItemIndex(0);
}

void TSQLConnectForm::ServerEditExit()
{
    // The stored login is looked up under the typed server name. The remember box is ticked when a
    // user is found, and never unticked here.
    const TUserInfo login = LoadLogin(false, ServerEdit->text());
    UserEdit->setText(login.UserName);
    PasswordEdit->setText(login.Password);
    if (!login.UserName.isEmpty())
        RememberPasswdCheck->setChecked(true);
}

void TSQLConnectForm::AliasComboEnter()
{
    SetItemIndex(1);
}

void TSQLConnectForm::AliasComboChange()
{
    const QString source = AliasCombo->currentText();
    // The stored login comes first, and the data source's own User and Password fill only the
    // boxes it left empty. The NT option is offered only when the source's driver name looks like
    // SQL Server.
    const TUserInfo login = LoadLogin(true, source);
    UserEdit->setText(login.UserName);
    PasswordEdit->setText(login.Password);
    if (!login.UserName.isEmpty())
        RememberPasswdCheck->setChecked(true);
    TOdbcDsn dsn;
    dsn.DSNName = source;
    dsn.LoadValues();
    cbxUseNTSecurity->setEnabled(IsSQLServerDriverName(dsn.Value(QStringLiteral("driver"))));
    if (UserEdit->text().isEmpty())
        UserEdit->setText(dsn.Value(QStringLiteral("User")));
    if (PasswordEdit->text().isEmpty())
        PasswordEdit->setText(dsn.Value(QStringLiteral("Password")));
}

void TSQLConnectForm::DirectoryEditEnter()
{
    SetItemIndex(2);
}

void TSQLConnectForm::DirOpenButtonClick()
{
    TFileDialogOptions options;
    options.Filter = QStringLiteral("Paradox Files|*.db|MS Access Files|*.mdb");
    const QString chosen = Dialogs().OpenFileDialog(options);
    // A cancelled file dialog returns an empty path and leaves the typed text as it was.
    if (!chosen.isEmpty())
        DirectoryEdit->setText(chosen);
}

void TSQLConnectForm::TavloAliasCombo1Enter()
{
    SetItemIndex(3);
}

void TSQLConnectForm::TavloAliasCombo1Change()
{
    // The flag is set by a cancelled TavloAliasCombo1New. Only the first change after it is
    // swallowed, because swallowing it also clears the flag.
    if (IgnoreNextChange) {
        IgnoreNextChange = false;
        return;
    }
    SetItemIndex(3);
    const int index = TavloAliasCombo1->currentIndex();
    if (index < 0 || TavloAliasCombo1->itemText(index).trimmed().isEmpty())
        return;
    const QString section = TavloAliasCombo1->itemText(index);
    if (section == TavloAliasCombo1->NewItemString)
        return; // the new-connection handler has dealt with it
    // DriverInfo keeps this section's settings for ConnectSavedConnection, and each handled change
    // replaces them.
    DriverInfo.reset(TGenericDriverInfo::Create(section, TavloAliasCombo1->ConfFile));
    switch (DriverInfo->Kind) {
    case dkODBC:
    case dkMySQL:
    case dkPostgreSQL:
        UserEdit->setText(DriverInfo->UserName);
        PasswordEdit->setText(DriverInfo->Password);
        break;
    // A SQL Server entry also brings its host and NT choice. An empty host leaves the server box
    // as it was.
    case dkMSSQL: {
        UserEdit->setText(DriverInfo->UserName);
        PasswordEdit->setText(DriverInfo->Password);
        std::unique_ptr<TMSSQLDriverInfo> mssql(TMSSQLDriverInfo::Create(section, TavloAliasCombo1->ConfFile));
        if (!mssql->Host.trimmed().isEmpty())
            ServerEdit->setText(mssql->Host.trimmed());
        cbxUseNTSecurity->setChecked(mssql->NTAuth);
        break;
    }
    default: break;
    }
    // A stored login under the section name overrides the configured user and password.
    const TUserInfo login = LoadLogin(true, section);
    if (!login.UserName.isEmpty()) {
        UserEdit->setText(login.UserName);
        PasswordEdit->setText(login.Password);
        RememberPasswdCheck->setChecked(true);
    }
}

void TSQLConnectForm::TavloAliasCombo1New()
{
    // The shared form is used when one exists. Otherwise a temporary one is created, held by own
    // and destroyed on return.
    std::unique_ptr<TNewConnectionForm> own;
    TNewConnectionForm* form = NewConnectionForm;
    if (!form) {
        own = std::make_unique<TNewConnectionForm>(this);
        form = own.get();
    }
    form->ConfFile = TavloAliasCombo1->ConfFile;
    form->ConnectionCombo->ConfFile = TavloAliasCombo1->ConfFile;
    form->ConnectionCombo->RefreshItems();
    form->DriversFile = DriversFileFor(TavloAliasCombo1->ConfFile);
    if (form->exec() == QDialog::Accepted) {
        const QString name = form->ConnectionCombo->currentText().trimmed();
        // The combo is rebuilt with its signals blocked, so the rebuild does not fire the change
        // handler. The new name is then looked up without regard to case, giving -1 when it is
        // absent.
        const QSignalBlocker quiet(TavloAliasCombo1);
        TavloAliasCombo1->RefreshItems();
        int found = -1;
        for (int i = 0; i < TavloAliasCombo1->count() && found < 0; ++i)
            if (TavloAliasCombo1->itemText(i).compare(name, Qt::CaseInsensitive) == 0)
                found = i;
        TavloAliasCombo1->setCurrentIndex(found);
    } else {
        {
            // On cancel every trace of way 3 is undone: no way is selected and Connect is
            // disabled. IgnoreNextChange also makes the handler swallow the next change report.
            const QSignalBlocker quiet(TavloAliasCombo1);
            TavloAliasCombo1->setCurrentIndex(-1);
            TavloAliasCombo1->setEditText(QString());
        }
        FRadioButtons->setExclusive(false);
        for (QRadioButton* item : RadioItems)
            item->setChecked(false);
        FRadioButtons->setExclusive(true);
        FItemIndex = -1;
        IgnoreNextChange = true;
        ConnectBtn->setEnabled(false);
    }
}

bool TSQLConnectForm::NothingChosen() const
{
    // True only when every input still shows its placeholder or is empty. The alias combo is
    // judged by its text, not by its index.
    return ServerEdit->text().trimmed() == QLatin1String("MSSQL Only") &&
           AliasCombo->currentText().trimmed().isEmpty() &&
           DirectoryEdit->text().trimmed() == QLatin1String("Paradox or MS Access") &&
           TavloAliasCombo1->currentText().trimmed().isEmpty();
}

void TSQLConnectForm::CloseUnconnected()
{
    // Only the ADO connection is closed here; the native MySQL one is not touched.
    if (ADOConnection && ADOConnection->Connected())
        ADOConnection->Close();
}

void TSQLConnectForm::ConnectBtnClick()
{
    // With NT authentication the boxes are emptied before they are read, so no user name or
    // password reaches the connection string or the stored login.
    if (cbxUseNTSecurity->isChecked()) {
        UserEdit->clear();
        PasswordEdit->clear();
    }
    // Each attempt decides afresh: a failed one leaves no kind or version behind for the next.
    ServerKind = skUnknown;
    ServerVersion = 0;
    LoginByAlias = false;
    UserName = UserEdit->text();
    Password = PasswordEdit->text();
    // ConnectionName comes from the selected alias item; way 3 overwrites it after connecting.
    ConnectionName = AliasCombo->currentIndex() >= 0 ? AliasCombo->itemText(AliasCombo->currentIndex()) : QString();
    ServerName = ServerEdit->text();

    if (NothingChosen()) {
        // A data-link prompt supplies a whole connection string. An empty answer returns with the
        // dialog still open, while a failed open closes it as rejected.
        const QString connStr = Dialogs().PromptDataLink(this, QString());
        if (connStr.isEmpty())
            return;
        ServerName.clear();
        if (OpenADOConnection(false, connStr)) {
            accept();
        } else {
            CloseUnconnected();
            reject();
        }
        return;
    }

    QString keyName;
    switch (FItemIndex) {
    case 0:
        ConnectMSSQLServer();
        keyName = ServerName;
        break;
    case 1:
        ConnectODBCDataSource();
        keyName = ConnectionName;
        LoginByAlias = true;
        break;
    case 2:
        ConnectFileDatabase();
        ServerName = DirectoryEdit->text();
        keyName = DirectoryEdit->text();
        break;
    case 3:
        ConnectSavedConnection();
        ConnectionName = TavloAliasCombo1->currentText();
        keyName = TavloAliasCombo1->currentText();
        LoginByAlias = true;
        break;
    default: break;
    }

    if (!Connected) {
        CloseUnconnected();
        reject();
        return;
    }
    // The login is stored under the key of the way used: the server name, the data source, the
    // file path or the saved section. Unticking the box deletes it under the alias name or the
    // server name.
    if (RememberPasswdCheck->isChecked())
        SaveLogin(keyName, UserName, Password, LoginByAlias);
    else
        DeleteLogin(LoginByAlias ? ConnectionName : ServerName, UserName, LoginByAlias);
    accept();
}

void TSQLConnectForm::ConnectMSSQLServer()
{
    // The server name is trimmed here, so the login is later stored under the trimmed name.
    ServerName = ServerEdit->text().trimmed();
    QString connStr;
    // Each value goes through OleDbValue before it is placed in the connection string.
    if (cbxUseNTSecurity->isChecked())
        connStr = QStringLiteral("Provider=SQLOLEDB.1;Integrated Security=SSPI;Persist Security Info=False;Data "
                                 "Source=%1;Application Name=tavlo")
                      .arg(OleDbValue(ServerName));
    else
        connStr = QStringLiteral("Provider=SQLOLEDB.1;Persist Security Info=False;User ID=%1;Password=%2;Data "
                                 "Source=%3;Application Name=tavlo")
                      .arg(OleDbValue(UserName), OleDbValue(Password), OleDbValue(ServerName));
    OpenADOConnection(false, connStr);
}

void TSQLConnectForm::ConnectODBCDataSource()
{
    TOdbcDsn dsn;
    dsn.DSNName = ConnectionName;
    dsn.LoadValues();
    // The data source's Server and Database are kept even when the connection then goes through
    // the ODBC provider.
    ServerName = dsn.Value(QStringLiteral("Server"));
    DefaultDatabase = dsn.Value(QStringLiteral("Database"));
    if (IsMySQLDriverName(dsn.Value(QStringLiteral("driver")))) {
        // The native client, on the data source's own port, not on one an earlier attempt left.
        MySQLPort = MySQLPortOf(dsn.Value(QStringLiteral("Port")));
        ConnectMySQL();
        return;
    }
    // Every other driver goes through the ODBC provider, with the login from the boxes and the
    // data source named in the string.
    const QString connStr =
        QStringLiteral(
            "Provider=MSDASQL.1;Persist Security Info=False;User ID=%1;Pwd=%2;Data Source=%3;Initial Catalog=")
            .arg(OleDbValue(UserEdit->text()), OleDbValue(PasswordEdit->text()), OleDbValue(ConnectionName));
    OpenADOConnection(false, connStr);
}

void TSQLConnectForm::ConnectFileDatabase()
{
    const QString text = DirectoryEdit->text();
    const QString suffix = QFileInfo(text).suffix().toLower();
    // Only the .mdb extension, in any case, opens through the Jet provider. The boxes' login is
    // appended only when a user name was typed.
    if (suffix == QLatin1String("mdb")) {
        Directory = text; // MDB Tools' DBMS name makes it skAccess
        ADOConnection->SetConnectionString(
            QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=%1;Persist Security Info=False")
                .arg(OleDbValue(Directory)));
        OpenADOConnection(!UserEdit->text().trimmed().isEmpty());
        return;
    }
    // A Paradox folder or table: no driver for them exists here, so nothing is opened.
    ServerKind = skStandard;
    // For a .db file the folder is kept, and for any other text the text itself.
    Directory = suffix == QLatin1String("db") ? QFileInfo(text).path() : text;
    Connected = false;
    Dialogs().MessageDlg(ParadoxNotSupportedText, mtError, mbOK);
}

void TSQLConnectForm::ConnectSavedConnection()
{
    // Without a saved connection read by the change handler nothing is tried, and the click ends
    // rejected.
    if (!DriverInfo) {
        Connected = false;
        return;
    }
    // The saved command is kept for the caller before the connection is opened.
    OnConnectCommand = DriverInfo->Command;
    // A saved connection string wins over the settings of each kind.
    if (!DriverInfo->ConnectionString.trimmed().isEmpty()) {
        ServerName.clear();
        OpenADOConnection(false, DriverInfo->ConnectionString);
        return;
    }
    switch (DriverInfo->Kind) {
    case dkODBC:
        ServerName.clear();
        // An ODBC entry takes the data-source path, so a MySQL driver still goes to the native
        // client.
        ConnectionName = DriverInfo->DSN;
        ConnectODBCDataSource();
        break;
    case dkMySQL:
        ServerName = DriverInfo->Host;
        DefaultDatabase = DriverInfo->Catalog;
        MySQLPort = MySQLPortOf(DriverInfo->Port);
        ConnectMySQL();
        break;
    case dkMSSQL:
        ConnectMSSQLServer(); // the server's version decides between the two kinds
        break;
    // Kinds with no case here, PostgreSQL among them, end unconnected.
    default: Connected = false; break;
    }
}

void TSQLConnectForm::ConnectMySQL()
{
    OpenNativeMySQL(UserEdit->text(), PasswordEdit->text());
}

void TSQLConnectForm::OpenNativeMySQL(const QString& user, const QString& password)
{
    // This is the native MySQL database of the shared data module. Host, user and password are cut
    // to 255 characters.
    TZMySqlDatabase* db = OveltDM1->MySQLDatabase1;
    db->SetHostName(ServerName.left(255));
    db->SetPort(QString::number(MySQLPort));
    db->SetLogin(user.left(255));
    db->SetPassword(password.left(255));
    // The database is set only when one is named.
    if (!DefaultDatabase.trimmed().isEmpty())
        db->SetDatabase(DefaultDatabase);
    db->Connect();
    Connected = db->Connected();
    // The kind is read from the native handle, so ServerKind is skMySQL after a success and
    // skUnknown after a failure.
    ServerKind = ConnectionKindOf(db, nullptr);
}

void TSQLConnectForm::ResetFindings()
{
    // These are FormShow's resets plus every field an attempt in the dialog fills, so the two
    // entry points start with no findings from an earlier attempt.
    FormShow();
    ServerVersion = 0;
    LoginByAlias = false;
    UserName.clear();
    Password.clear();
    ConnectionName.clear();
    ServerName.clear();
    Directory.clear();
}

bool TSQLConnectForm::ConnectByConnectionString(const QString& connStr)
{
    ResetFindings();
    // The Connect button's way with a typed string: the login comes from the string, not the boxes.
    if (OpenADOConnection(false, connStr))
        return true;
    CloseUnconnected();
    return false;
}

bool TSQLConnectForm::ConnectByMySQLLogin(const QString& host, const QString& port, const QString& user,
                                          const QString& password, const QString& database)
{
    ResetFindings();
    ServerName = host;
    MySQLPort = MySQLPortOf(port);
    DefaultDatabase = database;
    OpenNativeMySQL(user, password);
    return Connected;
}

bool TSQLConnectForm::OpenADOConnection(bool withLogin, const QString& connStr)
{
    // A given string replaces the connection string whole. An empty one keeps the string already
    // set, and appends the boxes' login when asked, adding a ';' first if the string lacks one:
    // "Provider=X;Data Source=a.mdb" gets ";User ID=...;Password=...".
    if (!connStr.isEmpty()) {
        ADOConnection->SetConnectionString(connStr);
    } else if (withLogin) {
        QString base = ADOConnection->ConnectionString();
        if (!base.trimmed().endsWith(QLatin1Char(';')))
            base += QLatin1Char(';');
        ADOConnection->SetConnectionString(base +
                                           QStringLiteral("User ID=%1;Password=%2")
                                               .arg(OleDbValue(UserEdit->text()), OleDbValue(PasswordEdit->text())));
    }
    ADOConnection->Open();
    // A connection that did not open returns false, with Connected cleared and ServerKind left as
    // it was.
    if (!ADOConnection->Connected()) {
        Connected = false;
        return false;
    }
    try {
        // Only SQL Server gets the login check and the database lookup, and the ServerVersion
        // stored by CheckSQLServerLogin gates both.
        if (ADOConnection->DbmsName().toLower() == QLatin1String("microsoft sql server")) {
            if (!CheckSQLServerLogin()) {
                Connected = false;
                return false;
            }
            // The session's own database, whichever setting chose it (the connection string, the
            // data source, FreeTDS's configuration, the login's default): the lists, the searches
            // and the management connection must work where the statements run.
            const QString session = ServerVersion >= SQLServer7Version ? GetSessionDatabaseName() : QString();
            // A session database that is found wins. Otherwise the login's default fills
            // DefaultDatabase only when nothing else has set it, such as the connection string's
            // catalogue.
            if (!session.isEmpty())
                DefaultDatabase = session;
            else if (DefaultDatabase.trimmed().isEmpty() && ServerVersion >= SQLServer7Version)
                DefaultDatabase = GetLoginDefaultDatabase(SQLServer.get());
        }
    } catch (...) {
        // The failure is shown and the dialog stays open; the connection must not stay open
        // behind it, or a cancel would leave the workbench off-line on an open connection.
        ADOConnection->Close();
        throw;
    }
    // The kind is decided after the SQL Server check, so ServerVersion is already known and
    // ConnectionKindOf does not query the version again.
    DecideServerKind();
    Connected = true;
    return true;
}

bool TSQLConnectForm::CheckSQLServerLogin()
{
    // The version is stored before anything else, so that OpenADOConnection and DecideServerKind
    // can reuse it.
    ServerVersion = GetSQLServerVersionNumber();
    if (ServerVersion < SQLServer7Version)
        return true; // skMSSQL, without the management objects
    const QString connStr = ADOConnection->ConnectionString();
    // The string's catalogue, when it names one; the data source's own stays otherwise.
    for (const char* key : {"initial catalog", "database"})
        if (const QString named = ConnectionStringValue(connStr, QLatin1String(key)); !named.trimmed().isEmpty()) {
            DefaultDatabase = named;
            break;
        }
    QString given; // the address the string reached the server at
    // Only when no server name was typed, as with a data-link string or a saved string, is the
    // name asked of the server and the login taken from the string. With NT authentication the
    // user name and password stay empty.
    if (ServerName.trimmed().isEmpty()) {
        ServerName = GetServerName();
        given = SqlServerAddressOf(connStr).trimmed();
        if (!cbxUseNTSecurity->isChecked()) {
            UserName = ConnectionStringValue(connStr, QStringLiteral("user id"));
            Password = ConnectionStringValue(connStr, QStringLiteral("password"));
            // A password written as two double quotes is taken as an empty password.
            if (Password.trimmed() == QLatin1String("\"\""))
                Password.clear();
        }
    }
    try {
        return ConnectDMOServer(SQLServer, ServerName, UserName, Password);
    } catch (const EvhMSSQLError&) {
        // The name the server gives itself need not answer from here (a name no resolver here
        // knows, another network); the address the user gave reached the server just now.
        if (given.isEmpty() || given.compare(ServerName.trimmed(), Qt::CaseInsensitive) == 0)
            throw;
    }
    // The retry uses the address taken from the connection string, and a failure here passes on to
    // the caller.
    return ConnectDMOServer(SQLServer, given, UserName, Password);
}

void TSQLConnectForm::DecideServerKind()
{
    // The kind is decided only once: one set earlier, such as skStandard from the Paradox path, is
    // kept. Without an open ADO connection nothing is decided.
    if (ServerKind != skUnknown || !ADOConnection || !ADOConnection->Connected())
        return;
    ServerKind = ConnectionKindOf(nullptr, ADOConnection, ServerVersion);
}
