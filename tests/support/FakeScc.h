// The test provider of source-code control (FakeSccProvider.cpp) seen from a test: where it keeps
// its files and calls, how its results and project dialog are steered, and its registration as
// the provider in the settings store.
#pragma once

#include "platform/Registry.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QStringList>
#include <QTemporaryDir>

#include <set>
#include <string>

class TFakeScc {
public:
    TFakeScc()
    {
        FDir.setAutoRemove(true);
        QDir(FDir.path()).mkpath(QStringLiteral("repo"));
        Set("TAVLO_FAKE_SCC_DIR", FDir.path());
    }
    ~TFakeScc()
    {
        for (const std::string& name : FSet)
            qunsetenv(name.c_str());
    }
    TFakeScc(const TFakeScc&) = delete;
    TFakeScc& operator=(const TFakeScc&) = delete;

    // Registers the library as the provider, as an installation would.
    static void Register(const QString& library = QStringLiteral(TAVLO_FAKE_SCC_PROVIDER))
    {
        TRegistry reg(HKEY_LOCAL_MACHINE);
        reg.OpenKey(QStringLiteral("SOFTWARE\\Microsoft\\SourceSafe"), true);
        reg.WriteString(QStringLiteral("SCCServerPath"), library);
    }
    // The code the named entry point returns from now on.
    void SetResult(const char* call, int code) { Set(std::string("TAVLO_FAKE_SCC_") + call, QString::number(code)); }
    // What the user picks in the provider's project dialog.
    void ChooseProject(const QString& project, const QString& localPath)
    {
        Set("TAVLO_FAKE_SCC_PROJECT", project);
        Set("TAVLO_FAKE_SCC_LOCALPATH", localPath);
    }
    void SetProviderName(const QString& name) { Set("TAVLO_FAKE_SCC_NAME", name); }
    // One line per call, "Name|argument|...".
    QStringList Calls() const
    {
        QStringList lines =
            QString::fromUtf8(ReadFileBytes(FDir.path() + QStringLiteral("/calls.log"))).split(QLatin1Char('\n'));
        lines.removeAll(QString());
        return lines;
    }
    // The names of the calls alone.
    QStringList CallNames() const
    {
        QStringList names;
        for (const QString& line : Calls())
            names << line.section(QLatin1Char('|'), 0, 0);
        return names;
    }
    void ClearCalls() const { QFile::remove(FDir.path() + QStringLiteral("/calls.log")); }
    // The controlled copy of a file.
    QString Stored(const QString& name) const { return FDir.path() + QStringLiteral("/repo/") + name; }

private:
    void Set(const std::string& name, const QString& value)
    {
        qputenv(name.c_str(), value.toUtf8());
        FSet.insert(name);
    }
    QTemporaryDir FDir;
    std::set<std::string> FSet;
};
