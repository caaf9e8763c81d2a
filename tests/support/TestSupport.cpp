#include "tests/support/TestSupport.h"

#include "platform/ui/Application.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {
void SetOrUnset(const char* name, bool had, const QByteArray& old)
{
    if (had)
        qputenv(name, old);
    else
        qunsetenv(name);
}
} // namespace

TempEnvironment::TempEnvironment()
{
    FHadConfig = qEnvironmentVariableIsSet("TAVLO_CONFIG_DIR");
    FOldConfig = qgetenv("TAVLO_CONFIG_DIR");
    FHadSystem = qEnvironmentVariableIsSet("TAVLO_SYSTEM_DIR");
    FOldSystem = qgetenv("TAVLO_SYSTEM_DIR");
    qputenv("TAVLO_CONFIG_DIR", QFile::encodeName(FConfig.path()));
    qputenv("TAVLO_SYSTEM_DIR", QFile::encodeName(FSystem.path()));
}

TempEnvironment::~TempEnvironment()
{
    SetOrUnset("TAVLO_CONFIG_DIR", FHadConfig, FOldConfig);
    SetOrUnset("TAVLO_SYSTEM_DIR", FHadSystem, FOldSystem);
}

QString TempEnvironment::WriteFile(const QString& relativePath, const QByteArray& bytes) const
{
    const QString path = FWork.filePath(relativePath);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        std::abort();
    return path;
}

QString BuildDataDir()
{
    return qEnvironmentVariable("TAVLO_BUILD_DATA_DIR");
}

QString SourceDir()
{
    return qEnvironmentVariable("TAVLO_SOURCE_DIR");
}

QString TdsServer::Start(const QJsonObject& scenario, const QStringList& extraArgs)
{
    const QString script = SourceDir() + QStringLiteral("/tests/tds/tds_server.py");
    if (!QFile::exists(script))
        return QStringLiteral("tests/tds/tds_server.py is missing");
    FScenario = FDir.filePath(QStringLiteral("scenario.json"));
    QFile f(FScenario);
    if (!f.open(QIODevice::WriteOnly))
        return QStringLiteral("cannot write the scenario");
    f.write(QJsonDocument(scenario).toJson());
    f.close();
    FProcess.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    FProcess.start(QStringLiteral("python3"), QStringList{script, QStringLiteral("--port"), QStringLiteral("0"),
                                                          QStringLiteral("--scenario"), FScenario,
                                                          QStringLiteral("--max-seconds"), QStringLiteral("280")} +
                                                  extraArgs);
    if (!FProcess.waitForStarted(10000))
        return QStringLiteral("python3 could not be started");
    QByteArray line;
    while (!line.contains('\n') && FProcess.waitForReadyRead(15000))
        line += FProcess.readAllStandardOutput();
    if (!line.startsWith("PORT "))
        return QStringLiteral("the TDS server did not report its port");
    FPort = line.mid(5).trimmed().toInt();
    return {};
}

void TdsServer::Stop()
{
    if (FProcess.state() == QProcess::NotRunning)
        return;
    FProcess.closeWriteChannel(); // the server ends when its stdin closes
    if (!FProcess.waitForFinished(3000)) {
        FProcess.kill();
        FProcess.waitForFinished(3000);
    }
}

QString TdsServer::ConnectionString(const QString& user, const QString& password, const QString& database) const
{
    QString s = QStringLiteral("Provider=SQLOLEDB.1;Data Source=127.0.0.1,%1;User ID=%2;Password=\"%3\"")
                    .arg(FPort)
                    .arg(user, QString(password).replace(QLatin1Char('"'), QLatin1String("\"\"")));
    if (!database.isEmpty())
        s += QStringLiteral(";Initial Catalog=") + database;
    return s;
}

QString MySqlTestPort()
{
    const QString p = qEnvironmentVariable("TAVLO_TEST_MYSQL_PORT");
    return p.isEmpty() ? QStringLiteral("33306") : p;
}

namespace {
class ApplicationEnvironment : public ::testing::Environment {
public:
    void SetUp() override { FApp = std::make_unique<TApplication>(FArgc, FArgv); }
    void TearDown() override { FApp.reset(); }
    TApplication& App() { return *FApp; }

private:
    int FArgc = 1;
    char FName[8] = "tests";
    char* FArgv[2] = {FName, nullptr};
    std::unique_ptr<TApplication> FApp;
};
ApplicationEnvironment* gApplication = nullptr;
} // namespace

bool UseTestApplication()
{
    if (!gApplication)
        gApplication = static_cast<ApplicationEnvironment*>(
            ::testing::AddGlobalTestEnvironment(new ApplicationEnvironment));
    return true;
}

TApplication& TestApplication()
{
    return gApplication->App();
}
