// Saved connections (tavlodb.conf) and connection types (tavlodrv.conf): the driver kinds, the
// reader of one saved connection, the protected form of its password, and the writer of a section.
#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <cstdint>

enum TDriverKind : std::uint8_t {
    dkODBC = 0,
    dkMySQL = 1,
    dkMSSQL = 2,
    dkPostgreSQL = 3,
    dkAccess = 4,
    dkParadox = 5,
    dkInterbase = 6,
    // 7 is never produced.
    dkOther = 8,
};

// The kind whose name equals the lower-cased driver name; dkOther when none does.
TDriverKind DriverKindOfName(const QString& driverName);
// DriverKindOfName of the driver when its lower-cased name occurs in a line of the "drivers"
// section of the connection-types file; dkOther otherwise (also for a missing file or section).
TDriverKind LookUpDriverKind(const QString& driverName, const QString& driversFile);

// The connection-types file that goes with a saved-connections file: "tavlodrv.conf" beside it
// when there is one there, else the shipped one of SystemDir() (the saved connections live in
// the user's data folder, the connection types are shipped). A bare name stays bare.
QString DriversFileFor(const QString& confFile);

// The connection types of a connection-types file, read once: its section names but "drivers"
// and "global.all" (any case), each with its keys, in file order; and Problem, why a file that is
// there offers none (a special, oversized or damaged file), naming it, empty when it gives types
// or is not there.
struct TConnectionTypes {
    QList<QPair<QString, QStringList>> Types;
    QString Problem;
};
TConnectionTypes ReadConnectionTypes(const QString& driversFile);

// The tag that marks a protected password value.
inline constexpr const char* ProtectedPasswordTag = "enc1:";
// The stored form of a password: "enc1:" + base64 of the scrambled UTF-8 bytes; empty stays empty.
QString ProtectPassword(const QString& password);
// A value with the tag gives the password back; anything else (older files) is clear text.
QString UnprotectPassword(const QString& stored);
// The connection string with its "Password=" and "Pwd=" values protected, or turned back.
QString ProtectConnectionStringPasswords(const QString& connStr);
QString UnprotectConnectionStringPasswords(const QString& connStr);
// Properties that hold a password: "pass", "passw", "password" in any case.
bool IsPasswordKey(const QString& key);

// Writes one saved connection: a section not yet in the file gets a line holding one blank
// before it; then every key of the section is replaced by driver, conn-str (when not blank) and
// the properties in the order given, passwords protected. The file is replaced in one atomic
// write under its lock (created when missing, always 0600); on failure it stays as it was and
// EIniFileException is raised.
void SaveConnectionSection(const QString& confFile, const QString& sectionName, const QString& driver,
                           const QString& connStr, const QList<QPair<QString, QString>>& properties);

// One saved connection as read from the saved-connections file.
class TGenericDriverInfo {
public:
    // Reads the section at once (through the virtual Load of the most derived class).
    static TGenericDriverInfo* Create(const QString& sectionName, const QString& confFile);
    TGenericDriverInfo() = default;
    virtual ~TGenericDriverInfo() = default;

    virtual void Load();

    QString Host;
    QString Password;
    QString ConnectionString;
    QString UserName;
    QString Driver;
    QString Port;
    QString Catalog;
    TDriverKind Kind = dkODBC;
    QString ConfFile;
    QString DriversFile; // beside ConfFile
    QString SectionName;
    QString DSN;
    QString Command;

protected:
    // Stores the names and paths; the caller then runs Load.
    void Init(const QString& sectionName, const QString& confFile);
    template <class T> friend T* CreateDriverInfo(const QString& sectionName, const QString& confFile);
};

class TMSSQLDriverInfo : public TGenericDriverInfo {
public:
    static TMSSQLDriverInfo* Create(const QString& sectionName, const QString& confFile);

    void Load() override;

    bool NTAuth = false;
};

// Creates a driver info of type T for the section and loads it; the caller owns it.
template <class T> T* CreateDriverInfo(const QString& sectionName, const QString& confFile)
{
    T* info = new T;
    info->Init(sectionName, confFile);
    info->Load();
    return info;
}
