// An in-process SQL Server catalogue for tests that only need the management objects' results:
// plain in-memory facts behind the real object model (platform/dmo/SQLDMO.h).
#pragma once

#include "platform/dmo/SQLDMO.h"

#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

struct TFakeDMODatabase {
    QString Name;
    // Full facts: the fake hands out the list level and fills the details on their load.
    std::vector<dmo::TDMOTableFacts> Tables;
    std::vector<dmo::TDMOViewFacts> Views;
    std::vector<dmo::TDMOProcedureFacts> Procedures;
    std::vector<dmo::TDMOFunctionFacts> Functions;
};

// What the fake server holds and what it was asked. Shared by every catalogue made from it, so
// a test fills it first and reads the calls afterwards.
struct TFakeDMOServer {
    std::vector<TFakeDMODatabase> Databases;
    std::vector<dmo::TDMOLoginFacts> Logins;
    // Login name (compared without regard to case) to password; an SQL login must be in here.
    QMap<QString, QString> AcceptedLogins;
    // The account an integrated login maps to; empty refuses integrated logins.
    QString IntegratedLogin = QStringLiteral("TAVLO\\tester");
    // A non-empty text makes every connect fail with it.
    QString ConnectError;
    // Object or database name (without regard to case) to the message its lists or loads fail with.
    QMap<QString, QString> Failures;
    // Every call made, e.g. "Connect srv sa integrated=0", "Tables Sales", "LoadTable Sales dbo.Orders".
    QStringList Calls;

    TFakeDMODatabase& AddDatabase(const QString& name);
    TFakeDMODatabase* FindDatabase(const QString& name);
    // Makes lists and loads of the named object (or database) fail with the message.
    void Fail(const QString& name, const QString& message) { Failures.insert(name.toLower(), message); }
};

class TFakeDMOCatalog : public dmo::TDMOCatalog {
public:
    explicit TFakeDMOCatalog(std::shared_ptr<TFakeDMOServer> server) : FServer(std::move(server)) {}

    void Connect(const QString& serverName, const QString& login, const QString& password, bool integrated) override;
    void Disconnect() override;
    bool Connected() const override { return FConnected; }
    QString TrueLogin() override;

    std::vector<dmo::TDMOLoginFacts> Logins() override;
    QStringList Databases() override;
    std::vector<dmo::TDMOTableFacts> Tables(const QString& database) override;
    void LoadTable(const QString& database, dmo::TDMOTableFacts& table) override;
    std::vector<dmo::TDMOViewFacts> Views(const QString& database) override;
    void LoadView(const QString& database, dmo::TDMOViewFacts& view) override;
    std::vector<dmo::TDMOProcedureFacts> Procedures(const QString& database) override;
    void LoadProcedure(const QString& database, dmo::TDMOProcedureFacts& procedure) override;
    std::vector<dmo::TDMOFunctionFacts> Functions(const QString& database) override;
    void LoadFunction(const QString& database, dmo::TDMOFunctionFacts& function) override;

private:
    void Require(const QString& call, const QString& name);
    TFakeDMODatabase& Database(const QString& name);

    std::shared_ptr<TFakeDMOServer> FServer;
    bool FConnected = false;
    QString FLogin;
};

// Installs the fake as the catalogue of every server object made while it lives; restores the
// default on destruction.
class TFakeDMOInstall {
public:
    TFakeDMOInstall();
    ~TFakeDMOInstall();
    TFakeDMOInstall(const TFakeDMOInstall&) = delete;
    TFakeDMOInstall& operator=(const TFakeDMOInstall&) = delete;

    TFakeDMOServer& Server() { return *FServer; }
    const std::shared_ptr<TFakeDMOServer>& Shared() const { return FServer; }

private:
    std::shared_ptr<TFakeDMOServer> FServer = std::make_shared<TFakeDMOServer>();
};

// Small fact builders for test tables.
dmo::TDMOColumnFacts FakeColumn(const QString& name, const QString& type, int length, bool allowNulls = true,
                                bool inPrimaryKey = false, const QString& defaultText = {});
dmo::TDMOTableFacts FakeTable(const QString& name, std::vector<dmo::TDMOColumnFacts> columns = {},
                              const QString& owner = QStringLiteral("dbo"));

// The message of the EDMOError that f raises, or "(no error)".
QString DMOErrorOf(const std::function<void()>& f);
