// Each test gets its own settings and system folders, so no test touches the user's files.
#pragma once

#include <QString>
#include <QTemporaryDir>

#include <memory>

class TempEnvironment {
public:
    // Points TAVLO_CONFIG_DIR and TAVLO_SYSTEM_DIR at fresh temporary folders; restores on exit.
    TempEnvironment();
    ~TempEnvironment();
    TempEnvironment(const TempEnvironment&) = delete;
    TempEnvironment& operator=(const TempEnvironment&) = delete;

    QString ConfigDir() const { return FConfig.path(); }
    QString SystemDir() const { return FSystem.path(); }
    // A scratch folder for files of the test's own.
    QString WorkDir() const { return FWork.path(); }

    // Writes a file (bytes as given) below WorkDir and returns its path.
    QString WriteFile(const QString& relativePath, const QByteArray& bytes) const;

private:
    QTemporaryDir FConfig, FSystem, FWork;
    QByteArray FOldConfig, FOldSystem;
    bool FHadConfig = false, FHadSystem = false;
};

// The folder of the shipped data files in the build tree.
QString BuildDataDir();
// The source tree's root.
QString SourceDir();
