#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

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
