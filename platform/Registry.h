// A file-backed settings store with the semantics of the Windows registry as the system uses it:
// hives of keys, each key holding named, typed values and subkeys.
//
// Each hive is one text file in ConfigDir() ("hkcu.reg", "hklm.reg", "hkcr.reg"). Both programs
// of the system share it, so every process keeps its own changes in a journal and writes the file
// under a lock, after merging whatever the other process wrote meanwhile; changes that depend on
// what the store holds go through LockedUpdate. Within one process all TRegistry objects share
// one copy of each hive and see each other's changes at once.
//
// Changes reach the file when the key is closed or changed, or when the TRegistry that made them
// is destroyed; saving many values under one open key costs one file write.
#pragma once

#include "platform/SysUtils.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

enum HKEY { HKEY_CLASSES_ROOT, HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE };

enum TRegDataType { rdUnknown, rdString, rdExpandString, rdInteger, rdBinary };

class ERegistryException : public Exception {
public:
    using Exception::Exception;
};

namespace RegistryDetail {
class Hive;
}

class TRegistry {
public:
    TRegistry();
    explicit TRegistry(HKEY root);
    // Writes what this object changed; a failure here is only logged (destructors do not throw).
    ~TRegistry();
    TRegistry(const TRegistry&) = delete;
    TRegistry& operator=(const TRegistry&) = delete;

    HKEY RootKey() const { return FRootKey; }
    // Closes the open key first.
    void SetRootKey(HKEY root);
    // Path of the open key below the root, components joined by "\", without a leading "\".
    QString CurrentPath() const { return FPath.join(QLatin1Char('\\')); }
    bool KeyIsOpen() const { return FOpen; }

    // key beginning with "\" is taken from the root, otherwise from the open key (from the root
    // when none is open). Empty components are ignored. On failure the open key stays open.
    bool OpenKey(const QString& key, bool canCreate);
    bool OpenKeyReadOnly(const QString& key);
    // Writes pending changes; raises ERegistryException when the file cannot be written, keeping
    // them pending for the next attempt.
    void CloseKey();
    bool CreateKey(const QString& key);
    // Deletes the key with everything below it; false when it does not exist.
    bool DeleteKey(const QString& key);
    bool KeyExists(const QString& key);
    bool HasSubKeys();
    void GetKeyNames(QStringList& names);
    void GetValueNames(QStringList& names);

    // Values of the open key (of the root when no key is open). The empty name is the default
    // value. Writing needs a key opened for writing.
    bool ValueExists(const QString& name);
    bool DeleteValue(const QString& name);
    TRegDataType GetDataType(const QString& name);
    // Size in bytes as the Windows registry reports it: strings as UTF-16 with the terminating
    // zero, integers 4, binary data its length; -1 when the value is missing.
    int GetDataSize(const QString& name);

    QString ReadString(const QString& name);
    void WriteString(const QString& name, const QString& value);
    void WriteExpandString(const QString& name, const QString& value);
    int ReadInteger(const QString& name);
    void WriteInteger(const QString& name, int value);
    bool ReadBool(const QString& name);
    void WriteBool(const QString& name, bool value);
    // An IEEE double kept as 8 bytes of binary data.
    double ReadFloat(const QString& name);
    void WriteFloat(const QString& name, double value);
    QByteArray ReadBinaryData(const QString& name);
    void WriteBinaryData(const QString& name, const QByteArray& value);

    // Does nothing unless oldName exists and newName does not; otherwise creates newName, copies
    // every value and then every subkey (recursively) into it and, when deleteOld, deletes oldName
    // with everything below it. Paths as for OpenKey.
    void MoveKey(const QString& oldName, const QString& newName, bool deleteOld);

    // Runs work, which uses this and other TRegistry objects of the root, as one read-modify-write
    // of the hive file: the file is locked and read before work runs and stays locked until what
    // work changed is written in one atomic replace. So no other process writes in between and
    // what work decides from the keys it finds holds for what is written; threads of this process
    // wait meanwhile. When work throws or the file cannot be locked, read or written, nothing work
    // changed is kept and the exception passes on (ERegistryException for the file). A call
    // inside work joins the update around it.
    void LockedUpdate(const std::function<void()>& work);

private:
    QStringList Resolve(const QString& key) const;
    void Flush();
    void TryFlush() noexcept;
    void RequireWritable(const QString& name) const;

    HKEY FRootKey = HKEY_CURRENT_USER;
    std::shared_ptr<RegistryDetail::Hive> FHive;
    QStringList FPath;
    bool FOpen = false;
    bool FReadOnly = false;
    bool FChanged = false;
};

// The hive file of a root in the current ConfigDir().
QString RegistryHiveFileName(HKEY root);

// What this process found when it read a hive file.
struct TRegistryFileState {
    QString FileName;
    // Why the file could not be read ("... is not a regular file", ...); empty when it could.
    // Values then read as missing and writes are refused.
    QString ReadError;
    // The file held lines that could not be read; what they held reads as missing.
    bool Damaged = false;
    // Where the file was kept as found, before anything rewrote it.
    QString DamagedCopy;
    // Why no copy could be kept, when none was.
    QString CopyError;
};
TRegistryFileState RegistryFileState(HKEY root);

// Removes the temporary files of hive writes that a killed process left in ConfigDir(); a
// process writing at this moment keeps its own. Returns how many were removed.
int RemoveStaleRegistryTempFiles();
