#include "platform/Registry.h"

#include "platform/Paths.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStringDecoder>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace RegistryDetail {
namespace {

// First line of every hive file; a file without it is read anyway but counts as damaged.
const QByteArray kFileHeader = "TAVLO-REGISTRY 1";
constexpr int kLockWaitMs = 10000;

// The lock of a hive lies beside the file that is replaced, the one a link leads to, so that
// writers through the link and to the file itself share it.
QString HiveLockFileName(const QString& hive)
{
    const QString target = WriteTargetOf(hive);
    return (target.isEmpty() ? hive : target) + QStringLiteral(".lock");
}

QString Fold(const QString& name)
{
    return name.toCaseFolded();
}

struct RegValue {
    TRegDataType Type = rdUnknown;
    QString Text;      // rdString, rdExpandString
    qint32 Number = 0; // rdInteger
    QByteArray Bytes;  // rdBinary
};

struct NamedValue {
    QString Name;
    RegValue Value;
};

// One key: values and subkeys in insertion order, found by case-folded name.
struct RegKey {
    QString Name;
    std::vector<NamedValue> Values;
    std::vector<std::unique_ptr<RegKey>> SubKeys;
    QHash<QString, size_t> ValueIndex, SubKeyIndex;

    const RegValue* FindValue(const QString& name) const
    {
        const auto it = ValueIndex.constFind(Fold(name));
        return it == ValueIndex.constEnd() ? nullptr : &Values[*it].Value;
    }
    void SetValue(const QString& name, const RegValue& value)
    {
        const QString folded = Fold(name);
        const auto it = ValueIndex.constFind(folded);
        if (it != ValueIndex.constEnd()) {
            Values[*it].Value = value; // the name keeps the case it was created with
            return;
        }
        ValueIndex.insert(folded, Values.size());
        Values.push_back({name, value});
    }
    bool RemoveValue(const QString& name)
    {
        const auto it = ValueIndex.constFind(Fold(name));
        if (it == ValueIndex.constEnd())
            return false;
        Values.erase(Values.begin() + static_cast<std::ptrdiff_t>(*it));
        ValueIndex.clear();
        for (size_t i = 0; i < Values.size(); ++i)
            ValueIndex.insert(Fold(Values[i].Name), i);
        return true;
    }
    RegKey* FindSubKey(const QString& name) const
    {
        const auto it = SubKeyIndex.constFind(Fold(name));
        return it == SubKeyIndex.constEnd() ? nullptr : SubKeys[*it].get();
    }
    RegKey* AddSubKey(const QString& name)
    {
        if (RegKey* existing = FindSubKey(name))
            return existing;
        auto key = std::make_unique<RegKey>();
        key->Name = name;
        SubKeyIndex.insert(Fold(name), SubKeys.size());
        SubKeys.push_back(std::move(key));
        return SubKeys.back().get();
    }
    void AdoptSubKey(std::unique_ptr<RegKey> key)
    {
        SubKeyIndex.insert(Fold(key->Name), SubKeys.size());
        SubKeys.push_back(std::move(key));
    }
    bool RemoveSubKey(const QString& name)
    {
        const auto it = SubKeyIndex.constFind(Fold(name));
        if (it == SubKeyIndex.constEnd())
            return false;
        SubKeys.erase(SubKeys.begin() + static_cast<std::ptrdiff_t>(*it));
        SubKeyIndex.clear();
        for (size_t i = 0; i < SubKeys.size(); ++i)
            SubKeyIndex.insert(Fold(SubKeys[i]->Name), i);
        return true;
    }
    std::unique_ptr<RegKey> Clone() const
    {
        auto copy = std::make_unique<RegKey>();
        copy->Name = Name;
        copy->Values = Values;
        copy->ValueIndex = ValueIndex;
        copy->SubKeyIndex = SubKeyIndex;
        for (const auto& sub : SubKeys)
            copy->SubKeys.push_back(sub->Clone());
        return copy;
    }
};

RegKey* FindKey(RegKey* root, const QStringList& path, QStringList* actualNames = nullptr)
{
    RegKey* key = root;
    for (const QString& part : path) {
        key = key->FindSubKey(part);
        if (!key)
            return nullptr;
        if (actualNames)
            actualNames->append(key->Name);
    }
    return key;
}

RegKey* EnsureKey(RegKey* root, const QStringList& path)
{
    RegKey* key = root;
    for (const QString& part : path)
        key = key->AddSubKey(part);
    return key;
}

// ---- Text form ------------------------------------------------------------------------------

void AppendHex4(QString& out, char16_t u)
{
    out += QStringLiteral("%1").arg(static_cast<uint>(u), 4, 16, QLatin1Char('0')).toUpper();
}

bool IsLoneSurrogate(const QString& s, qsizetype i)
{
    const QChar c = s.at(i);
    if (c.isHighSurrogate())
        return i + 1 >= s.size() || !s.at(i + 1).isLowSurrogate();
    if (c.isLowSurrogate())
        return i == 0 || !s.at(i - 1).isHighSurrogate();
    return false;
}

// A quoted text in which every character survives a line-based UTF-8 file: backslash escapes for
// the quote, the backslash and control characters; \uXXXX also for lone surrogates, which UTF-8
// cannot carry.
QString QuoteText(const QString& s)
{
    QString out;
    out.reserve(s.size() + 2);
    out += QLatin1Char('"');
    for (qsizetype i = 0; i < s.size(); ++i) {
        const char16_t u = s.at(i).unicode();
        switch (u) {
        case u'\\': out += QLatin1String("\\\\"); break;
        case u'"': out += QLatin1String("\\\""); break;
        case u'\0': out += QLatin1String("\\0"); break;
        case u'\n': out += QLatin1String("\\n"); break;
        case u'\r': out += QLatin1String("\\r"); break;
        case u'\t': out += QLatin1String("\\t"); break;
        default:
            if (u < 0x20 || u == 0x7f || IsLoneSurrogate(s, i)) {
                out += QLatin1String("\\u");
                AppendHex4(out, u);
            } else {
                out += QChar(u);
            }
        }
    }
    out += QLatin1Char('"');
    return out;
}

int HexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

std::optional<uint> ParseHex(QStringView s)
{
    if (s.isEmpty() || s.size() > 8)
        return std::nullopt;
    uint v = 0;
    for (QChar c : s) {
        const int d = HexDigit(c);
        if (d < 0)
            return std::nullopt;
        v = v * 16 + static_cast<uint>(d);
    }
    return v;
}

// Reads a text written by QuoteText starting at pos (at the opening quote); pos ends past it.
std::optional<QString> UnquoteText(const QString& line, qsizetype& pos)
{
    if (pos >= line.size() || line.at(pos) != QLatin1Char('"'))
        return std::nullopt;
    QString out;
    for (++pos; pos < line.size(); ++pos) {
        const QChar c = line.at(pos);
        if (c == QLatin1Char('"')) {
            ++pos;
            return out;
        }
        if (c != QLatin1Char('\\')) {
            out += c;
            continue;
        }
        if (++pos >= line.size())
            return std::nullopt;
        switch (line.at(pos).unicode()) {
        case '\\': out += QLatin1Char('\\'); break;
        case '"': out += QLatin1Char('"'); break;
        case '0': out += QChar(u'\0'); break;
        case 'n': out += QLatin1Char('\n'); break;
        case 'r': out += QLatin1Char('\r'); break;
        case 't': out += QLatin1Char('\t'); break;
        case 'u': {
            const auto v = ParseHex(QStringView(line).mid(pos + 1, 4));
            if (!v || pos + 4 >= line.size())
                return std::nullopt;
            out += QChar(static_cast<char16_t>(*v));
            pos += 4;
            break;
        }
        default: return std::nullopt;
        }
    }
    return std::nullopt; // no closing quote: the line was cut off
}

// Key names cannot hold "\", the path separator; in section headers only "%", control
// characters and lone surrogates are escaped, so ordinary paths stay readable.
QString EscapeKeyName(const QString& s)
{
    QString out;
    for (qsizetype i = 0; i < s.size(); ++i) {
        const char16_t u = s.at(i).unicode();
        if (u == '%' || u < 0x20 || u == 0x7f) {
            out += QStringLiteral("%%1").arg(static_cast<uint>(u), 2, 16, QLatin1Char('0')).toUpper();
        } else if (IsLoneSurrogate(s, i)) {
            out += QLatin1String("%u");
            AppendHex4(out, u);
        } else {
            out += QChar(u);
        }
    }
    return out;
}

std::optional<QString> UnescapeKeyName(QStringView s)
{
    QString out;
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (s.at(i) != QLatin1Char('%')) {
            out += s.at(i);
            continue;
        }
        const bool wide = i + 1 < s.size() && s.at(i + 1) == QLatin1Char('u');
        const qsizetype start = i + (wide ? 2 : 1), len = wide ? 4 : 2;
        if (start + len > s.size())
            return std::nullopt;
        const auto v = ParseHex(s.mid(start, len));
        if (!v)
            return std::nullopt;
        out += QChar(static_cast<char16_t>(*v));
        i = start + len - 1;
    }
    if (out.isEmpty())
        return std::nullopt;
    return out;
}

QString DataText(const RegValue& v)
{
    switch (v.Type) {
    case rdString: return QuoteText(v.Text);
    case rdExpandString: return QLatin1String("expand:") + QuoteText(v.Text);
    case rdInteger: return QStringLiteral("dword:%1").arg(static_cast<quint32>(v.Number), 8, 16, QLatin1Char('0'));
    case rdBinary: {
        QString out = QStringLiteral("hex:");
        const QByteArray hex = v.Bytes.toHex(',');
        out += QLatin1String(hex);
        return out;
    }
    case rdUnknown: break;
    }
    return QString();
}

std::optional<RegValue> ParseData(const QString& line, qsizetype pos)
{
    RegValue v;
    const QStringView rest = QStringView(line).mid(pos);
    if (rest.startsWith(QLatin1Char('"')) || rest.startsWith(QLatin1String("expand:\""))) {
        v.Type = rest.startsWith(QLatin1Char('"')) ? rdString : rdExpandString;
        if (v.Type == rdExpandString)
            pos += 7;
        auto text = UnquoteText(line, pos);
        if (!text || pos != line.size())
            return std::nullopt;
        v.Text = *text;
        return v;
    }
    if (rest.startsWith(QLatin1String("dword:"))) {
        const QStringView digits = rest.mid(6);
        const auto n = digits.size() == 8 ? ParseHex(digits) : std::nullopt;
        if (!n)
            return std::nullopt;
        v.Type = rdInteger;
        v.Number = static_cast<qint32>(*n);
        return v;
    }
    if (rest.startsWith(QLatin1String("hex:"))) {
        const QStringView list = rest.mid(4);
        v.Type = rdBinary;
        if (list.isEmpty())
            return v;
        // Exactly "HH" separated by commas; anything else is a damaged line.
        if ((list.size() + 1) % 3 != 0)
            return std::nullopt;
        for (qsizetype i = 0; i < list.size(); i += 3) {
            const int hi = HexDigit(list.at(i)), lo = HexDigit(list.at(i + 1));
            if (hi < 0 || lo < 0 || (i + 2 < list.size() && list.at(i + 2) != QLatin1Char(',')))
                return std::nullopt;
            v.Bytes.append(static_cast<char>(hi * 16 + lo));
        }
        return v;
    }
    return std::nullopt;
}

void SerializeKey(const RegKey& key, const QString& path, QByteArray& out)
{
    if (!path.isNull()) {
        out += "\n[";
        out += path.toUtf8();
        out += "]\n";
    }
    for (const NamedValue& nv : key.Values) {
        out += QuoteText(nv.Name).toUtf8();
        out += '=';
        out += DataText(nv.Value).toUtf8();
        out += '\n';
    }
    for (const auto& sub : key.SubKeys) {
        const QString name = EscapeKeyName(sub->Name);
        SerializeKey(*sub, path.isNull() ? name : path + QLatin1Char('\\') + name, out);
    }
}

QByteArray Serialize(const RegKey& root)
{
    QByteArray out = kFileHeader + '\n';
    SerializeKey(root, QString(), out);
    return out;
}

struct ParseResult {
    std::unique_ptr<RegKey> Root = std::make_unique<RegKey>();
    bool Damaged = false;
};

// Reads as much as is sound. A damaged line is skipped; after a damaged section header the
// values up to the next sound header are skipped too, as their key is unknown.
ParseResult Parse(const QByteArray& bytes)
{
    ParseResult r;
    RegKey* current = r.Root.get();
    qsizetype start = 0;
    bool first = true;
    while (start < bytes.size()) {
        qsizetype end = bytes.indexOf('\n', start);
        if (end < 0) {
            // The writer ends every line; a last line without its break was cut off.
            r.Damaged = true;
            break;
        }
        QByteArray raw = bytes.mid(start, end - start);
        start = end + 1;
        if (raw.endsWith('\r'))
            raw.chop(1);
        if (first) {
            first = false;
            if (raw == kFileHeader)
                continue;
            r.Damaged = true;
        }
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString line = decoder(raw);
        if (decoder.hasError()) {
            r.Damaged = true;
            if (raw.startsWith('['))
                current = nullptr;
            continue;
        }
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            current = nullptr;
            if (!line.endsWith(QLatin1Char(']')) || line.size() < 3) {
                r.Damaged = true;
                continue;
            }
            QStringList path;
            bool sound = true;
            for (QStringView part : QStringView(line).mid(1, line.size() - 2).split(QLatin1Char('\\'))) {
                const auto name = UnescapeKeyName(part);
                if (!name) {
                    sound = false;
                    break;
                }
                path.append(*name);
            }
            if (!sound) {
                r.Damaged = true;
                continue;
            }
            current = EnsureKey(r.Root.get(), path);
            continue;
        }
        qsizetype pos = 0;
        const auto name = UnquoteText(line, pos);
        if (!name || pos >= line.size() || line.at(pos) != QLatin1Char('=')) {
            r.Damaged = true;
            continue;
        }
        const auto value = ParseData(line, pos + 1);
        if (!value || !current) {
            r.Damaged = true;
            continue;
        }
        current->SetValue(*name, *value);
    }
    return r;
}

// ---- Journal --------------------------------------------------------------------------------

struct Op {
    enum Kind { SetValue, DeleteValue, CreateKey, DeleteKey, MoveKey } What;
    QStringList Path, Path2;
    QString Name;
    RegValue Value;
    bool Flag = false;
};

bool MoveKeyIn(RegKey* root, const QStringList& from, const QStringList& to, bool deleteOld)
{
    if (from.isEmpty() || to.isEmpty())
        return false;
    RegKey* old = FindKey(root, from);
    if (!old || FindKey(root, to))
        return false;
    // Copy first: the new key may lie below the old one.
    std::unique_ptr<RegKey> copy = old->Clone();
    RegKey* target = EnsureKey(root, to);
    for (const NamedValue& nv : copy->Values)
        target->SetValue(nv.Name, nv.Value);
    for (auto& sub : copy->SubKeys)
        target->AdoptSubKey(std::move(sub));
    if (deleteOld) {
        RegKey* parent = FindKey(root, from.mid(0, from.size() - 1));
        if (parent)
            parent->RemoveSubKey(from.last());
    }
    return true;
}

bool ApplyOp(RegKey* root, const Op& op)
{
    switch (op.What) {
    case Op::SetValue:
        // A key that another process deleted meanwhile comes back rather than lose the write.
        EnsureKey(root, op.Path)->SetValue(op.Name, op.Value);
        return true;
    case Op::DeleteValue: {
        RegKey* key = FindKey(root, op.Path);
        return key && key->RemoveValue(op.Name);
    }
    case Op::CreateKey: EnsureKey(root, op.Path); return true;
    case Op::DeleteKey: {
        if (op.Path.isEmpty())
            return false;
        RegKey* parent = FindKey(root, op.Path.mid(0, op.Path.size() - 1));
        return parent && parent->RemoveSubKey(op.Path.last());
    }
    case Op::MoveKey: return MoveKeyIn(root, op.Path, op.Path2, op.Flag);
    }
    return false;
}

// ---- Files ----------------------------------------------------------------------------------

struct FileSignature {
    bool Exists = false;
    dev_t Dev = 0;
    ino_t Ino = 0;
    off_t Size = 0;
    long long MTimeNs = 0, CTimeNs = 0;
    bool operator==(const FileSignature&) const = default;
};

FileSignature SignatureOf(const struct stat& st)
{
    FileSignature s;
    s.Exists = true;
    s.Dev = st.st_dev;
    s.Ino = st.st_ino;
    s.Size = st.st_size;
    s.MTimeNs = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
    s.CTimeNs = static_cast<long long>(st.st_ctim.tv_sec) * 1000000000LL + st.st_ctim.tv_nsec;
    return s;
}

FileSignature StatSignature(const QByteArray& path)
{
    struct stat st;
    if (::stat(path.constData(), &st) != 0)
        return {};
    return SignatureOf(st);
}

// Reads the whole file; the signature is taken from the open file, so it belongs to exactly
// the bytes read even when the file is replaced meanwhile.
TFileReadOutcome ReadWholeFile(const QString& path, QByteArray& bytes, FileSignature& sig, QString& error)
{
    sig = {};
    struct stat st;
    const TFileReadOutcome outcome = ReadRegularFile(path, bytes, &error, &st);
    if (outcome == TFileReadOutcome::Ok)
        sig = SignatureOf(st);
    return outcome;
}

} // namespace

// One hive file as this process sees it: the file's last known content with this process's
// pending changes applied, and those changes as a journal to replay on a newer file.
class Hive {
public:
    explicit Hive(QString path) : FPath(std::move(path)), FNative(QFile::encodeName(FPath)) {}

    // Recursive, so that a locked update can hold it while its work calls into TRegistry.
    std::recursive_mutex Mutex;

    RegKey* Root() { return FRoot.get(); }

    // Picks up a change made by another process. Called with Mutex held.
    void Refresh()
    {
        // During an update the file is locked and was read when the update began.
        if (FUpdateLock || (FLoaded && StatSignature(FNative) == FSignature))
            return;
        Load(false);
    }

    // Changes the in-memory hive; an operation that changed nothing is not journalled.
    bool Apply(Op op)
    {
        if (!ApplyOp(FRoot.get(), op))
            return false;
        FJournal.push_back(std::move(op));
        return true;
    }

    // Writes the pending changes merged with the file's current content. Called with Mutex held.
    void Flush()
    {
        if (FJournal.empty())
            return;
        const std::unique_ptr<TFileLock> lock = LockFile();
        // Under the lock always compare the content itself: a signature can repeat.
        Load(true);
        WriteLocked();
    }

    bool Updating() const { return FUpdateLock != nullptr; }

    // Locks the file and reads it, so that what is decided until EndUpdate is decided on the
    // file's current content and nobody else writes it meanwhile. Called with Mutex held.
    void BeginUpdate()
    {
        std::unique_ptr<TFileLock> lock = LockFile();
        Load(true);
        if (!FReadError.isEmpty())
            throw ERegistryException(FReadError);
        FUpdateLock = std::move(lock);
        FUpdateStart = FJournal.size();
    }

    // Writes everything pending and releases the lock. Without commit, or when the write fails,
    // the changes made since BeginUpdate are dropped instead: replayed later without the lock,
    // they could rest on decisions the file no longer supports. Earlier changes stay pending.
    void EndUpdate(bool commit)
    {
        const std::unique_ptr<TFileLock> lock = std::move(FUpdateLock);
        if (!commit) {
            DropUpdate();
            return;
        }
        try {
            if (!FJournal.empty())
                WriteLocked();
        } catch (...) {
            DropUpdate();
            throw;
        }
    }

    TRegistryFileState State()
    {
        TRegistryFileState state;
        state.FileName = FPath;
        state.ReadError = FReadError;
        state.Damaged = FEverDamaged;
        state.DamagedCopy = FDamagedCopy;
        state.CopyError = FDamagedCopy.isEmpty() ? FCopyError : QString();
        return state;
    }

private:
    std::unique_ptr<TFileLock> LockFile()
    {
        // Refused before the lock file is made: beside a link to a device it would land in /dev.
        const QString special = NotRegularFileError(FPath);
        if (!special.isEmpty())
            throw ERegistryException(special);
        const QString dir = QFileInfo(FPath).absolutePath();
        if (!EnsureDirectory(dir, 0700))
            throw ERegistryException(QStringLiteral("Unable to write to %1: cannot create folder %2").arg(FPath, dir));
        auto lock = std::make_unique<TFileLock>(HiveLockFileName(FPath), kLockWaitMs);
        if (!lock->Locked())
            throw ERegistryException(QStringLiteral("Unable to lock %1: %2").arg(FPath, lock->Error()));
        return lock;
    }

    // Writes the hive over the file; the caller holds the lock and has just read the file.
    void WriteLocked()
    {
        if (!FReadError.isEmpty())
            throw ERegistryException(FReadError);
        // The rewrite drops what could not be read, so it waits until the original is kept.
        if (FLastDamaged && FCopyOfLastBytes.isEmpty()) {
            KeepDamagedCopy(true);
            if (FCopyOfLastBytes.isEmpty())
                throw ERegistryException(FCopyError);
        }
        const QByteArray out = Serialize(*FRoot);
        QString why;
        if (!WriteFileAtomic(FPath, out, 0600, &why))
            throw ERegistryException(QStringLiteral("Unable to write to %1: %2").arg(FPath, why));
        FLastBytes = out;
        FLastDamaged = false;
        FCopyOfLastBytes.clear();
        FSignature = StatSignature(FNative);
        FJournal.clear();
    }

    // Rebuilds the hive from the content read under the update's lock and the changes that were
    // pending before it began.
    void DropUpdate()
    {
        FJournal.erase(FJournal.begin() + static_cast<std::ptrdiff_t>(FUpdateStart), FJournal.end());
        ParseResult parsed = Parse(FLastBytes);
        for (const Op& op : FJournal)
            ApplyOp(parsed.Root.get(), op);
        FRoot = std::move(parsed.Root);
    }

    // locked: the caller holds the file's lock.
    void Load(bool locked)
    {
        QByteArray bytes;
        FileSignature sig;
        QString error;
        const TFileReadOutcome outcome = ReadWholeFile(FPath, bytes, sig, error);
        if (outcome == TFileReadOutcome::Failed) {
            // Keep what is known; a flush refuses to overwrite a file it cannot read.
            FReadError = error;
            FLoaded = false;
            return;
        }
        FReadError.clear();
        if (FLoaded && bytes == FLastBytes) {
            FSignature = sig;
            return;
        }
        ParseResult parsed = Parse(bytes);
        for (const Op& op : FJournal)
            ApplyOp(parsed.Root.get(), op);
        FRoot = std::move(parsed.Root);
        FLastBytes = bytes;
        FLastDamaged = parsed.Damaged;
        FCopyOfLastBytes.clear();
        FSignature = sig;
        FLoaded = true;
        if (FLastDamaged) {
            // Kept at once, not only before a rewrite, so that the user can be told where it is
            // even when nothing is written.
            FEverDamaged = true;
            KeepDamagedCopy(locked);
        }
    }

    // Writes FLastBytes beside the file as "<file>.corrupt" (".corrupt.1", ... when that name
    // holds another damaged version), unless a copy with these bytes exists.
    void KeepDamagedCopy(bool locked)
    {
        std::optional<TFileLock> lock;
        if (!locked) {
            FCopyError = NotRegularFileError(FPath);
            if (!FCopyError.isEmpty())
                return;
            lock.emplace(HiveLockFileName(FPath), kLockWaitMs);
            if (!lock->Locked()) {
                FCopyError = QStringLiteral("Unable to lock %1: %2").arg(FPath, lock->Error());
                return;
            }
        }
        QString copy = FPath + QStringLiteral(".corrupt");
        for (int n = 1; QFileInfo::exists(copy) || QFileInfo(copy).isSymLink(); ++n) {
            QByteArray existing;
            if (ReadRegularFile(copy, existing) == TFileReadOutcome::Ok && existing == FLastBytes) {
                FCopyOfLastBytes = FDamagedCopy = copy;
                return;
            }
            copy = FPath + QStringLiteral(".corrupt.%1").arg(n);
        }
        QString why;
        if (!WriteFileAtomic(copy, FLastBytes, 0600, &why)) {
            FCopyError = QStringLiteral("Unable to write to %1: %2").arg(copy, why);
            return;
        }
        FCopyOfLastBytes = FDamagedCopy = copy;
    }

    QString FPath;
    QByteArray FNative;
    std::unique_ptr<RegKey> FRoot = std::make_unique<RegKey>();
    std::vector<Op> FJournal;
    QByteArray FLastBytes;
    bool FLastDamaged = false;
    QString FCopyOfLastBytes;  // the copy kept of FLastBytes when they are damaged
    bool FEverDamaged = false; // this process found the file damaged at some time
    QString FDamagedCopy;      // the last copy kept of a damaged version
    QString FCopyError;        // why the last copy could not be kept
    bool FLoaded = false;
    QString FReadError;
    FileSignature FSignature;
    std::unique_ptr<TFileLock> FUpdateLock; // held from BeginUpdate to EndUpdate
    size_t FUpdateStart = 0;                // journal entries before it are not the update's
};

namespace {
std::shared_ptr<Hive> HiveFor(const QString& path)
{
    static std::mutex mutex;
    // Never destroyed: a TRegistry may still flush while static objects are torn down.
    static auto* hives = new QHash<QString, std::shared_ptr<Hive>>;
    const QString key = QFileInfo(path).absoluteFilePath();
    std::lock_guard guard(mutex);
    auto& hive = (*hives)[key];
    if (!hive)
        hive = std::make_shared<Hive>(key);
    return hive;
}

int StringDataSize(const QString& s)
{
    return static_cast<int>((s.size() + 1) * 2);
}
} // namespace
} // namespace RegistryDetail

using namespace RegistryDetail;

QString RegistryHiveFileName(HKEY root)
{
    const char* name = "hkcu.reg";
    if (root == HKEY_LOCAL_MACHINE)
        name = "hklm.reg";
    else if (root == HKEY_CLASSES_ROOT)
        name = "hkcr.reg";
    return ConfigDir() + QLatin1Char('/') + QLatin1String(name);
}

TRegistryFileState RegistryFileState(HKEY root)
{
    const std::shared_ptr<Hive> hive = HiveFor(RegistryHiveFileName(root));
    std::lock_guard guard(hive->Mutex);
    hive->Refresh();
    return hive->State();
}

int RemoveStaleRegistryTempFiles()
{
    int removed = 0;
    for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE, HKEY_CLASSES_ROOT}) {
        const QString hive = RegistryHiveFileName(root);
        removed += RemoveStaleTempFiles(hive, HiveLockFileName(hive));
    }
    return removed;
}

namespace {
std::optional<RegValue> LookUp(Hive& hive, bool open, const QStringList& path, const QString& name)
{
    std::lock_guard guard(hive.Mutex);
    hive.Refresh();
    const RegKey* key = open ? FindKey(hive.Root(), path) : hive.Root();
    const RegValue* v = key ? key->FindValue(name) : nullptr;
    if (!v)
        return std::nullopt;
    return *v;
}

QString InvalidType(const QString& name)
{
    return QStringLiteral("Invalid data type for '%1'").arg(name);
}

QString GetFailed(const QString& name)
{
    return QStringLiteral("Failed to get data for '%1'").arg(name);
}
} // namespace

TRegistry::TRegistry() : TRegistry(HKEY_CURRENT_USER) {}

TRegistry::TRegistry(HKEY root) : FRootKey(root), FHive(HiveFor(RegistryHiveFileName(root))) {}

TRegistry::~TRegistry()
{
    TryFlush();
}

void TRegistry::TryFlush() noexcept
{
    try {
        Flush();
    } catch (const Exception& e) {
        qWarning().noquote() << e.Message();
    } catch (...) {
        qWarning("Settings could not be written");
    }
}

void TRegistry::SetRootKey(HKEY root)
{
    CloseKey();
    FRootKey = root;
    FHive = HiveFor(RegistryHiveFileName(root));
}

QStringList TRegistry::Resolve(const QString& key) const
{
    QStringList path = (key.startsWith(QLatin1Char('\\')) || !FOpen) ? QStringList() : FPath;
    path.append(key.split(QLatin1Char('\\'), Qt::SkipEmptyParts));
    return path;
}

void TRegistry::Flush()
{
    if (!FChanged)
        return;
    std::lock_guard guard(FHive->Mutex);
    // An update writes everything when it ends, in one replace, or keeps what was pending before
    // it when it fails; either way the changes stay this object's to deliver until then.
    if (FHive->Updating())
        return;
    FHive->Flush();
    FChanged = false;
}

void TRegistry::RequireWritable(const QString& name) const
{
    if (!FOpen || FReadOnly)
        throw ERegistryException(QStringLiteral("Failed to set data for '%1'").arg(name));
}

bool TRegistry::OpenKey(const QString& key, bool canCreate)
{
    const QStringList path = Resolve(key);
    // Changing keys writes what is pending; a failure keeps it pending for CloseKey to report,
    // so that reading goes on working.
    TryFlush();
    QStringList actual;
    {
        std::lock_guard guard(FHive->Mutex);
        FHive->Refresh();
        if (!FindKey(FHive->Root(), path, &actual)) {
            if (!canCreate)
                return false;
            FHive->Apply({Op::CreateKey, path, {}, {}, {}, false});
            FChanged = true;
            actual.clear();
            FindKey(FHive->Root(), path, &actual);
        }
    }
    FPath = actual;
    FOpen = true;
    FReadOnly = false;
    return true;
}

bool TRegistry::OpenKeyReadOnly(const QString& key)
{
    if (!OpenKey(key, false))
        return false;
    FReadOnly = true;
    return true;
}

void TRegistry::CloseKey()
{
    FOpen = false;
    FReadOnly = false;
    FPath.clear();
    Flush();
}

bool TRegistry::CreateKey(const QString& key)
{
    const QStringList path = Resolve(key);
    std::lock_guard guard(FHive->Mutex);
    FHive->Refresh();
    if (FindKey(FHive->Root(), path))
        return true;
    FHive->Apply({Op::CreateKey, path, {}, {}, {}, false});
    FChanged = true;
    return true;
}

bool TRegistry::DeleteKey(const QString& key)
{
    const QStringList path = Resolve(key);
    if (path.isEmpty())
        return false;
    std::lock_guard guard(FHive->Mutex);
    FHive->Refresh();
    if (!FindKey(FHive->Root(), path))
        return false;
    FHive->Apply({Op::DeleteKey, path, {}, {}, {}, false});
    FChanged = true;
    return true;
}

bool TRegistry::KeyExists(const QString& key)
{
    const QStringList path = Resolve(key);
    std::lock_guard guard(FHive->Mutex);
    FHive->Refresh();
    return FindKey(FHive->Root(), path) != nullptr;
}

bool TRegistry::HasSubKeys()
{
    std::lock_guard guard(FHive->Mutex);
    FHive->Refresh();
    const RegKey* key = FOpen ? FindKey(FHive->Root(), FPath) : FHive->Root();
    return key && !key->SubKeys.empty();
}

void TRegistry::GetKeyNames(QStringList& names)
{
    names.clear();
    std::lock_guard guard(FHive->Mutex);
    FHive->Refresh();
    const RegKey* key = FOpen ? FindKey(FHive->Root(), FPath) : FHive->Root();
    if (key)
        for (const auto& sub : key->SubKeys)
            names.append(sub->Name);
}

void TRegistry::GetValueNames(QStringList& names)
{
    names.clear();
    std::lock_guard guard(FHive->Mutex);
    FHive->Refresh();
    const RegKey* key = FOpen ? FindKey(FHive->Root(), FPath) : FHive->Root();
    if (key)
        for (const NamedValue& nv : key->Values)
            names.append(nv.Name);
}

bool TRegistry::ValueExists(const QString& name)
{
    return LookUp(*FHive, FOpen, FPath, name).has_value();
}

bool TRegistry::DeleteValue(const QString& name)
{
    if (!FOpen || FReadOnly)
        return false;
    std::lock_guard guard(FHive->Mutex);
    FHive->Refresh();
    const RegKey* key = FindKey(FHive->Root(), FPath);
    if (!key || !key->FindValue(name))
        return false;
    FHive->Apply({Op::DeleteValue, FPath, {}, name, {}, false});
    FChanged = true;
    return true;
}

TRegDataType TRegistry::GetDataType(const QString& name)
{
    const auto v = LookUp(*FHive, FOpen, FPath, name);
    return v ? v->Type : rdUnknown;
}

int TRegistry::GetDataSize(const QString& name)
{
    const auto v = LookUp(*FHive, FOpen, FPath, name);
    if (!v)
        return -1;
    switch (v->Type) {
    case rdString:
    case rdExpandString: return StringDataSize(v->Text);
    case rdInteger: return 4;
    case rdBinary: return static_cast<int>(v->Bytes.size());
    case rdUnknown: break;
    }
    return 0;
}

QString TRegistry::ReadString(const QString& name)
{
    const auto v = LookUp(*FHive, FOpen, FPath, name);
    if (!v)
        return QString();
    if (v->Type != rdString && v->Type != rdExpandString)
        throw ERegistryException(InvalidType(name));
    return v->Text;
}

namespace {
void Store(Hive& hive, const QStringList& path, const QString& name, RegValue value)
{
    std::lock_guard guard(hive.Mutex);
    hive.Apply({Op::SetValue, path, {}, name, std::move(value), false});
}
} // namespace

void TRegistry::WriteString(const QString& name, const QString& value)
{
    RequireWritable(name);
    RegValue v;
    v.Type = rdString;
    v.Text = value;
    Store(*FHive, FPath, name, std::move(v));
    FChanged = true;
}

void TRegistry::WriteExpandString(const QString& name, const QString& value)
{
    RequireWritable(name);
    RegValue v;
    v.Type = rdExpandString;
    v.Text = value;
    Store(*FHive, FPath, name, std::move(v));
    FChanged = true;
}

int TRegistry::ReadInteger(const QString& name)
{
    const auto v = LookUp(*FHive, FOpen, FPath, name);
    if (!v)
        throw ERegistryException(GetFailed(name));
    if (v->Type != rdInteger)
        throw ERegistryException(InvalidType(name));
    return v->Number;
}

void TRegistry::WriteInteger(const QString& name, int value)
{
    RequireWritable(name);
    RegValue v;
    v.Type = rdInteger;
    v.Number = value;
    Store(*FHive, FPath, name, std::move(v));
    FChanged = true;
}

bool TRegistry::ReadBool(const QString& name)
{
    return ReadInteger(name) != 0;
}

void TRegistry::WriteBool(const QString& name, bool value)
{
    WriteInteger(name, value ? 1 : 0);
}

double TRegistry::ReadFloat(const QString& name)
{
    const auto v = LookUp(*FHive, FOpen, FPath, name);
    if (!v)
        throw ERegistryException(GetFailed(name));
    if (v->Type != rdBinary || v->Bytes.size() != static_cast<qsizetype>(sizeof(double)))
        throw ERegistryException(InvalidType(name));
    double d;
    std::memcpy(&d, v->Bytes.constData(), sizeof d);
    return d;
}

void TRegistry::WriteFloat(const QString& name, double value)
{
    WriteBinaryData(name, QByteArray(reinterpret_cast<const char*>(&value), sizeof value));
}

QByteArray TRegistry::ReadBinaryData(const QString& name)
{
    const auto v = LookUp(*FHive, FOpen, FPath, name);
    if (!v)
        return QByteArray();
    if (v->Type != rdBinary)
        throw ERegistryException(InvalidType(name));
    return v->Bytes;
}

void TRegistry::WriteBinaryData(const QString& name, const QByteArray& value)
{
    RequireWritable(name);
    RegValue v;
    v.Type = rdBinary;
    v.Bytes = value;
    Store(*FHive, FPath, name, std::move(v));
    FChanged = true;
}

void TRegistry::MoveKey(const QString& oldName, const QString& newName, bool deleteOld)
{
    const QStringList from = Resolve(oldName), to = Resolve(newName);
    std::lock_guard guard(FHive->Mutex);
    FHive->Refresh();
    if (FHive->Apply({Op::MoveKey, from, to, {}, {}, deleteOld}))
        FChanged = true;
}

void TRegistry::LockedUpdate(const std::function<void()>& work)
{
    std::lock_guard guard(FHive->Mutex);
    if (FHive->Updating()) {
        work();
        return;
    }
    FHive->BeginUpdate();
    try {
        work();
    } catch (...) {
        FHive->EndUpdate(false);
        throw;
    }
    FHive->EndUpdate(true);
    FChanged = false;
}
