// The application of the workbench tests: titled as tavlo is, with the keyword lists of the
// shipped keyword file loaded, since the statement classifier needs them.
#pragma once

#include "core/session/DataModule.h"
#include "core/session/ServerKind.h"
#include "core/session/SessionState.h"
#include "core/sql/StatementText.h"
#include "platform/ProcessLocale.h"
#include "platform/data/ADODB.h"
#include "platform/data/ZMySql.h"
#include "platform/dmo/SQLDMO.h"
#include "platform/ui/Dialogs.h"
#include "tests/support/TestSupport.h"
#include "workbench/MainWindow.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>

#include <memory>

inline bool UseWorkbenchTestApplication()
{
    return UseTestApplication(
        "Tavlo Utility",
        [] {
            UseProcessLocale();
            const QByteArray old = qgetenv("TAVLO_SYSTEM_DIR");
            qputenv("TAVLO_SYSTEM_DIR", (SourceDir() + QStringLiteral("/data")).toUtf8());
            InitOveltCommon();
            qputenv("TAVLO_SYSTEM_DIR", old);
        },
        [] { DoneOveltCommon(); });
}

// What a message box asked: its text and the captions of its default and Esc buttons, "&" left out.
struct TAskedBox {
    QString Text, DefaultButton, EscapeButton;
};

// Reads the box, then presses key where the focus is, as the user's key goes.
inline TAskedBox AnswerBoxWithKey(QMessageBox* box, int key)
{
    const auto caption = [](QAbstractButton* b) { return b ? b->text().remove(u'&') : QString(); };
    TAskedBox asked{box->text(), caption(box->defaultButton()), caption(box->escapeButton())};
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : box;
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
    QApplication::sendEvent(target, &release);
    return asked;
}

// Opens a SQLite file (made when missing) through its ODBC driver on the data module and hands
// the connection to the window.
inline void UseSQLiteFile(TOveltForm* form, const QString& path)
{
    OveltDM1->MainADOConnection->SetConnectionString(
        QStringLiteral("Provider=MSDASQL.1;Extended Properties=\"Driver=SQLite3;Database=%1\"").arg(path));
    OveltDM1->MainADOConnection->Open();
    form->UseConnection(skStandard);
}

// Connects the window to a database of the MariaDB test server, natively or through the ODBC
// driver as the connect dialog does (a MariaDB data source is a standard connection); false when
// the server cannot be reached.
inline bool ConnectWindowToMariaDb(TOveltForm* form, const QString& database, bool odbc)
{
    CurrentDatabase = database;
    if (odbc) {
        OveltDM1->MainADOConnection->SetConnectionString(
            MariaDbOdbcConnectionString(QStringLiteral(";CHARSET=utf8mb4"))
                .replace(QStringLiteral("Database=tavlo_test"), QStringLiteral("Database=") + database));
        try {
            OveltDM1->MainADOConnection->Open();
        } catch (const Exception&) {
            return false;
        }
        form->UseConnection(skStandard);
        return true;
    }
    TZMySqlDatabase* db = OveltDM1->MySQLDatabase1;
    if (!ConnectMySQLTestServer(db))
        return false;
    db->Disconnect();
    db->SetDatabase(database);
    db->Connect();
    form->UseConnection(skMySQL);
    return true;
}

// Connects the window to the PostgreSQL test server's database through its ODBC driver, a
// standard connection; false when the server does not answer, which is a failure when the test
// run started it.
inline bool ConnectWindowToPostgreSql(TOveltForm* form)
{
    if (const QString why = PostgreSqlTestServerProblem(); !why.isEmpty()) {
        if (PostgreSqlTestServerStarted())
            ADD_FAILURE() << why.toStdString();
        return false;
    }
    OveltDM1->MainADOConnection->SetConnectionString(PostgreSqlOdbcConnectionString());
    OveltDM1->MainADOConnection->Open();
    form->UseConnection(skStandard);
    return true;
}

// Starts the TDS test server and connects the window to it as SQL Server 7 or later; empty, or
// why the server cannot run here.
inline QString ConnectWindowToTds(TOveltForm* form, TdsServer& tds, const QJsonObject& scenario,
                                  const QStringList& extraArgs = {})
{
    const QString problem = tds.Start(scenario, extraArgs);
    if (!problem.isEmpty())
        return problem;
    OveltDM1->MainADOConnection->SetConnectionString(tds.ConnectionString(QStringLiteral("sa"), QStringLiteral("pw")));
    OveltDM1->MainADOConnection->Open();
    form->UseConnection(skMSSQL7);
    return {};
}

// Logs the management layer in to the running TDS test server (sa / secret), as the connect
// dialog does, and hands it to the window.
inline dmo::TSQLServerPtr ManageWindowOverTds(TOveltForm* form, const TdsServer& tds)
{
    auto server = std::make_shared<dmo::TSQLServer>(dmo::CreateOdbcCatalog());
    server->Connect(QStringLiteral("127.0.0.1,%1").arg(tds.Port()), QStringLiteral("sa"), QStringLiteral("secret"));
    form->SetDMOServer(server);
    return server;
}

// A data module and a shown main window with scripted dialogs, made anew for each test; a
// statement still running at the end is cancelled and waited for.
class WorkbenchWindowTest : public ::testing::Test {
protected:
    explicit WorkbenchWindowTest(bool activate = true) : FActivate(activate) {}

    void SetUp() override
    {
        auto scripted = std::make_unique<TScriptedDialogs>();
        FDialogs = scripted.get();
        FOldDialogs = SetDialogService(std::move(scripted));
        OveltDM1 = new TOveltDM1();
        CurrentDatabase.clear();
        // The window's own files (the find/replace history) go to a scratch data folder.
        FOldInstallDir = InstallDir;
        InstallDir = FDataDir.path();
        FForm = new TOveltForm(FArguments);
        FForm->show();
        if (FActivate)
            FForm->FormActivate();
    }
    void TearDown() override
    {
        if (FForm->QueryThread()) {
            FForm->CancelButtonClick();
            WaitFor([&] { return !FForm->QueryRunning(); });
        }
        delete FForm;
        delete OveltDM1;
        OveltDM1 = nullptr;
        InstallDir = FOldInstallDir;
        SetDialogService(std::move(FOldDialogs));
    }

    // The window reads its options from the settings store: never the user's own.
    TempEnvironment FWindowEnv;
    QTemporaryDir FDataDir;
    QString FOldInstallDir;
    TScriptedDialogs* FDialogs = nullptr;
    std::unique_ptr<TDialogService> FOldDialogs;
    TOveltForm* FForm = nullptr;
    // The command line the window is made with.
    QStringList FArguments{QStringLiteral("tavlo")};

private:
    bool FActivate;
};
