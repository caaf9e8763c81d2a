// INI files with the semantics of the Windows profile functions: case-insensitive sections and
// keys, trimmed names and values, one pair of enclosing quotes dropped from a value, ";"
// comments, the first of duplicate keys winning. Values are raw text (no escaping, no lists).
// Every write goes to the file at once, replacing it atomically under the file's lock; comments,
// blank lines and the order of everything else stay as they were. Only regular files of at most
// 64 MB are read.
#pragma once

#include "platform/SysUtils.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

#include <sys/types.h>

class EIniFileException : public Exception {
public:
    using Exception::Exception;
};

// One line of an INI file as read.
struct IniLine {
    enum class Kind { Blank, Comment, Section, Entry, Other };
    Kind What = Kind::Blank;
    QString Text;   // the line as in the file, without its line break
    QByteArray Raw; // the line's bytes up to its LF (a CR included), written back unchanged
    QString Name;   // Section: the section name; Entry: the key (both trimmed)
    QString Value;  // Entry: the value as read (trimmed, enclosing quotes removed)
};

// A parsed INI file that keeps every line, so writing it back changes only what was changed.
class IniDocument {
public:
    QList<IniLine> Lines;
    bool Bom = false;  // the file began with a UTF-8 byte order mark
    bool CrLf = false; // new lines end in CR LF (taken from the file's first line break)

    // Section names in file order, each once (the first spelling).
    QStringList Sections() const;
    bool HasSection(const QString& section) const;
    // Keys of the section in file order, each once (the first spelling).
    QStringList Keys(const QString& section) const;
    std::optional<QString> Value(const QString& section, const QString& key) const;

    // Replaces the value of the key's first line in the section, or adds the key at the end of
    // the section, or adds the section at the end. Names are trimmed as on reading; the value
    // is written raw unless it would not read back (blanks at its ends, enclosing quotes), in
    // which case it is put in double quotes. Raises EIniFileException for what no INI line can
    // hold: line breaks anywhere, an empty key, a key with "=" or beginning with ";" or "[",
    // a section name that is empty.
    void SetValue(const QString& section, const QString& key, const QString& value);
    // Removes every section of that name with all its lines. False when there was none.
    bool EraseSection(const QString& section);
    // Removes the key's lines from the section. False when there were none.
    bool DeleteKey(const QString& section, const QString& key);

private:
    struct SectionInfo {
        QString Name;
        int Header = -1;              // line index of the header
        int End = 0;                  // one past the section's last line
        QStringList KeyOrder;         // first spelling of each key
        QHash<QString, int> KeyLines; // folded key -> line index of its first entry
    };
    void BuildIndex() const;
    const SectionInfo* Find(const QString& section) const;

    mutable bool FIndexed = false;
    mutable QList<SectionInfo> FSections;
    mutable QHash<QString, int> FSectionIndex; // folded name -> first section of that name
};

// Parses any bytes: damaged, truncated or binary input gives what can be read; never fails.
IniDocument ParseIni(const QByteArray& bytes);
QByteArray SerializeIni(const IniDocument& doc);

// Trimmed value text as the profile functions read it: one pair of matching enclosing single or
// double quotes removed.
QString IniValueText(QStringView raw);

// Writes the document to the file atomically, with the given mode, else keeping the file's own
// (0644 for a new file); through a link, to its target. Raises EIniFileException "Unable to write
// to <path>" and leaves the old file on failure.
void WriteIniDocument(const QString& path, const IniDocument& doc, std::optional<mode_t> mode = std::nullopt);

// The lock file that INI writes of path take: ".<name>.lock" beside the file (beside a link's
// target).
QString IniLockFileName(const QString& path);

// One read-modify-write of an INI file under its lock (IniLockFileName),
// so that writers in several processes lose nothing: change gets the document as the file holds
// it now (empty when missing) and returns whether to write it back. Raises EIniFileException,
// leaving the file as it was, when it is not a regular file, is larger than 64 MB, cannot be
// read or locked, or cannot be written.
void UpdateIniFile(const QString& path, const std::function<bool(IniDocument&)>& change,
                   std::optional<mode_t> mode = std::nullopt);

class TIniFile {
public:
    // A bare file name (without "/") lies in SystemDir(), the stand-in for the Windows folder.
    explicit TIniFile(const QString& fileName);

    const QString& FileName() const { return FFileName; }

    QString ReadString(const QString& section, const QString& ident, const QString& defaultValue);
    void WriteString(const QString& section, const QString& ident, const QString& value);
    // Decimal, or hexadecimal after "0x" or "$"; unparsable or out of range gives the default.
    int ReadInteger(const QString& section, const QString& ident, int defaultValue);
    void WriteInteger(const QString& section, const QString& ident, int value);
    bool ReadBool(const QString& section, const QString& ident, bool defaultValue);
    void WriteBool(const QString& section, const QString& ident, bool value);
    void ReadSection(const QString& section, QStringList& keys);
    void ReadSections(QStringList& sections);
    // "key=value" for each key of the section, values as ReadString gives them.
    void ReadSectionValues(const QString& section, QStringList& values);
    // True when the section has at least one key (as the class library decides it).
    bool SectionExists(const QString& section);
    bool ValueExists(const QString& section, const QString& ident);
    void EraseSection(const QString& section);
    void DeleteKey(const QString& section, const QString& ident);
    // Writes go to the file at once, so there is nothing left to write.
    void UpdateFile() {}
    // Why the file could not be read ("... is not a regular file", "... is larger than 64 MB",
    // ...); empty when it was read or is missing. Reads of such a file give the defaults.
    QString ReadError();

private:
    const IniDocument& Document();
    void Update(const std::function<bool(IniDocument&)>& change);

    QString FFileName;
    IniDocument FDoc;
    bool FLoaded = false;
    QString FReadError;
    struct Signature {
        bool Exists = false;
        unsigned long long Dev = 0, Ino = 0, Size = 0;
        long long MTimeNs = 0, CTimeNs = 0;
        unsigned long long Generation = 0;
        bool operator==(const Signature&) const = default;
    } FSignature;
};

// Parses an INI integer the way the class library does; nullopt when it is not one.
std::optional<int> ParseIniInteger(QStringView text);
