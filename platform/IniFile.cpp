/*
 * Reads and edits INI files as lists of lines that keep each line's original bytes, so a write
 * changes only the lines it touches. ParseIni splits the file into classified lines and
 * SerializeIni joins their raw bytes back together. IniDocument answers lookups through a lazily
 * built index of sections and keys, and every edit clears that index. TIniFile caches one parsed
 * document and re-reads it when the file's stat signature or the process-wide write counter
 * changes. Each write goes through UpdateIniFile, which locks a side file, re-reads the file under
 * the lock, applies the change and replaces the file only when the change reports one.
 */
#include "platform/IniFile.h"

#include "platform/Paths.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Only the six ASCII white-space characters count; other Unicode spaces are kept as text.
bool IsBlank(QChar c)
{
    const char16_t u = c.unicode();
    return u == ' ' || u == '\t' || u == '\r' || u == '\n' || u == '\v' || u == '\f';
}

QStringView TrimBlanks(QStringView s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && IsBlank(s.at(b)))
        ++b;
    while (e > b && IsBlank(s.at(e - 1)))
        --e;
    return s.mid(b, e - b);
}

// Case folding gives the case-insensitive comparison used for every section and key name.
QString Fold(QStringView s)
{
    return s.toString().toCaseFolded();
}

IniLine ClassifyLine(const QString& text, QByteArray raw)
{
    IniLine line;
    line.Text = text;
    line.Raw = std::move(raw);
    const QStringView t = TrimBlanks(text);
    if (t.isEmpty()) {
        line.What = IniLine::Kind::Blank;
        return line;
    }
    // Only ';' starts a comment; a line starting with '#' is read as a key.
    if (t.front() == QLatin1Char(';')) {
        line.What = IniLine::Kind::Comment;
        return line;
    }
    if (t.front() == QLatin1Char('[')) {
        // Text after the last "]" is ignored; without any "]" the line is read as a key.
        const qsizetype close = t.lastIndexOf(QLatin1Char(']'));
        // close > 0 needs a ']' after the '['; "[]" becomes a section with an empty name.
        if (close > 0) {
            line.What = IniLine::Kind::Section;
            line.Name = TrimBlanks(t.mid(1, close - 1)).toString();
            return line;
        }
    }
    // A line without '=' is a key with an empty value, its whole trimmed text being the name.
    const qsizetype eq = t.indexOf(QLatin1Char('='));
    const QStringView key = eq < 0 ? t : TrimBlanks(t.left(eq));
    if (key.isEmpty()) {
        // "=value" names no key; it is kept but not read.
        line.What = IniLine::Kind::Other;
        return line;
    }
    line.What = IniLine::Kind::Entry;
    line.Name = key.toString();
    if (eq >= 0)
        line.Value = IniValueText(t.mid(eq + 1));
    return line;
}

IniLine NewLine(const QString& text, bool crLf)
{
    // Raw keeps the document's line break style: a CR is added for CR LF files, and SerializeIni
    // adds the LF.
    return ClassifyLine(text, crLf ? text.toUtf8() + '\r' : text.toUtf8());
}

bool NeedsQuotes(const QString& value)
{
    // Blanks at either end would be trimmed on reading, and a value wrapped in one matching quote
    // pair would lose it; quoting keeps both, so 'x' is written as "'x'" and reads back as 'x'.
    if (value.isEmpty())
        return false;
    if (IsBlank(value.front()) || IsBlank(value.back()))
        return true;
    const QChar q = value.front();
    return value.size() >= 2 && (q == QLatin1Char('"') || q == QLatin1Char('\'')) && value.back() == q;
}

bool HasLineBreak(const QString& s)
{
    return s.contains(QLatin1Char('\n')) || s.contains(QLatin1Char('\r'));
}

// Any write in this process makes every reader re-read: a file signature alone can repeat when
// two replacements land within one timestamp tick and reuse an inode.
std::atomic<unsigned long long> gWriteGeneration{0};

} // namespace

QString IniValueText(QStringView raw)
{
    QStringView v = TrimBlanks(raw);
    // Only one outer pair of the same quote is removed: "a" reads as a, while a lone quote or a
    // mismatched pair stays.
    if (v.size() >= 2 && (v.front() == QLatin1Char('"') || v.front() == QLatin1Char('\'')) && v.back() == v.front())
        v = v.mid(1, v.size() - 2);
    return v.toString();
}

IniDocument ParseIni(const QByteArray& bytes)
{
    IniDocument doc;
    QByteArrayView data(bytes);
    // The BOM is noted here and put back in front by SerializeIni.
    if (data.startsWith(QByteArrayView("\xEF\xBB\xBF"))) {
        doc.Bom = true;
        data = data.sliced(3);
    }
    const qsizetype firstBreak = data.indexOf('\n');
    // The line break style is judged by the first line only, and it decides only how new lines are
    // written.
    doc.CrLf = firstBreak > 0 && data.at(firstBreak - 1) == '\r';
    qsizetype start = 0;
    // A final LF ends the last line without adding an empty one, and an empty file has no lines.
    while (start < data.size()) {
        qsizetype end = data.indexOf('\n', start);
        if (end < 0)
            end = data.size();
        const QByteArrayView raw = data.sliced(start, end - start);
        QByteArrayView text = raw;
        // The CR is dropped from the decoded text but stays in Raw.
        if (text.endsWith('\r'))
            text.chop(1);
        // Undecodable bytes read as replacement characters; the bytes themselves are kept, and
        // so is each line's own break, even in a file that mixes them.
        // A BOM inside the file is a character of its line: plain fromUtf8 would drop it at each
        // line's start and change what the line means.
        QStringDecoder decode(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
        doc.Lines.append(ClassifyLine(decode(text), raw.toByteArray()));
        start = end + 1;
    }
    return doc;
}

QByteArray SerializeIni(const IniDocument& doc)
{
    QByteArray out;
    if (doc.Bom)
        out += "\xEF\xBB\xBF";
    // Every line, the last one too, gets an LF, so a file that ended without a break gains one
    // when written.
    for (const IniLine& line : doc.Lines) {
        out += line.Raw;
        out += '\n';
    }
    return out;
}

void IniDocument::BuildIndex() const
{
    // The index lasts until an edit sets FIndexed back to false; it is filled in from const
    // readers.
    if (FIndexed)
        return;
    FSections.clear();
    FSectionIndex.clear();
    qsizetype current = -1; // index into FSections; the list may reallocate while growing
    for (int i = 0; i < Lines.size(); ++i) {
        const IniLine& line = Lines.at(i);
        if (line.What == IniLine::Kind::Section) {
            // Each section ends where the next header starts, and the last one at the end of the
            // document, so End is one past its last line.
            if (current >= 0)
                FSections[current].End = i;
            FSections.append(SectionInfo{line.Name, i, static_cast<int>(Lines.size()), {}, {}});
            current = FSections.size() - 1;
        } else if (line.What == IniLine::Kind::Entry && current >= 0) {
            SectionInfo& info = FSections[current];
            const QString folded = Fold(line.Name);
            // Within a section the first of a repeated key wins, and its spelling is the one Keys
            // reports.
            if (!info.KeyLines.contains(folded)) {
                info.KeyLines.insert(folded, i);
                info.KeyOrder.append(line.Name);
            }
        }
    }
    // The first section of a name wins; later ones of the same name are not read.
    for (int s = static_cast<int>(FSections.size()) - 1; s >= 0; --s)
        FSectionIndex.insert(Fold(FSections.at(s).Name), s);
    FIndexed = true;
}

const IniDocument::SectionInfo* IniDocument::Find(const QString& section) const
{
    BuildIndex();
    // Section names are trimmed and folded, so " Main " finds [main].
    const auto it = FSectionIndex.constFind(Fold(TrimBlanks(section)));
    return it == FSectionIndex.constEnd() ? nullptr : &FSections.at(*it);
}

QStringList IniDocument::Sections() const
{
    BuildIndex();
    QStringList names;
    // Lists each name once, in file order, by keeping only the section the index points to.
    for (int s = 0; s < FSections.size(); ++s)
        if (FSectionIndex.value(Fold(FSections.at(s).Name)) == s)
            names.append(FSections.at(s).Name);
    return names;
}

bool IniDocument::HasSection(const QString& section) const
{
    return Find(section) != nullptr;
}

QStringList IniDocument::Keys(const QString& section) const
{
    const SectionInfo* info = Find(section);
    return info ? info->KeyOrder : QStringList();
}

std::optional<QString> IniDocument::Value(const QString& section, const QString& key) const
{
    const SectionInfo* info = Find(section);
    if (!info)
        return std::nullopt;
    // The key is trimmed and folded like the section, and the value comes from the key's first
    // line.
    const auto it = info->KeyLines.constFind(Fold(TrimBlanks(key)));
    if (it == info->KeyLines.constEnd())
        return std::nullopt;
    return Lines.at(*it).Value;
}

void IniDocument::SetValue(const QString& section, const QString& key, const QString& value)
{
    const QString s = TrimBlanks(section).toString();
    const QString k = TrimBlanks(key).toString();
    // A key holding '=' would be split at it, one starting with ';' or '[' would read back as a
    // comment or section, and line breaks would spread a name or value over several lines.
    if (s.isEmpty() || HasLineBreak(s))
        throw EIniFileException(QStringLiteral("Invalid section name '%1'").arg(section));
    if (k.isEmpty() || HasLineBreak(k) || k.contains(QLatin1Char('=')) || k.startsWith(QLatin1Char(';')) ||
        k.startsWith(QLatin1Char('[')))
        throw EIniFileException(QStringLiteral("Invalid key name '%1'").arg(key));
    if (HasLineBreak(value))
        throw EIniFileException(QStringLiteral("Invalid value for '%1': line breaks cannot be stored").arg(key));

    const QString raw = NeedsQuotes(value) ? QLatin1Char('"') + value + QLatin1Char('"') : value;
    const SectionInfo* info = Find(s);
    if (info) {
        const auto it = info->KeyLines.constFind(Fold(k));
        if (it != info->KeyLines.constEnd()) {
            // The key keeps the spelling it has in the file.
            Lines[*it] = NewLine(Lines.at(*it).Name + QLatin1Char('=') + raw, CrLf);
        } else {
            // After the section's last non-blank line, so a blank separator stays in place.
            int pos = info->End;
            // Steps back over trailing blank lines but never past the header; with the header at
            // 3, an entry at 4 and a blank at 5 (End 6), the new key goes to 5 and the blank
            // follows it.
            while (pos - 1 > info->Header && Lines.at(pos - 1).What == IniLine::Kind::Blank)
                --pos;
            Lines.insert(pos, NewLine(k + QLatin1Char('=') + raw, CrLf));
        }
    } else {
        // A new section goes at the end, after one blank line unless the document is empty or
        // already ends blank.
        if (!Lines.isEmpty() && Lines.last().What != IniLine::Kind::Blank)
            Lines.append(NewLine(QString(), CrLf));
        Lines.append(NewLine(QLatin1Char('[') + s + QLatin1Char(']'), CrLf));
        Lines.append(NewLine(k + QLatin1Char('=') + raw, CrLf));
    }
    // Line indices have shifted, so the index must be rebuilt before the next lookup.
    FIndexed = false;
}

bool IniDocument::EraseSection(const QString& section)
{
    BuildIndex();
    const QString folded = Fold(TrimBlanks(section));
    bool erased = false;
    // Every section of that name is removed, from its header up to the next header including
    // comments and blank lines; going from the last backwards keeps the earlier Header and End
    // indices valid.
    for (qsizetype s = FSections.size() - 1; s >= 0; --s) {
        const SectionInfo& info = FSections.at(s);
        if (Fold(info.Name) != folded)
            continue;
        Lines.remove(info.Header, info.End - info.Header);
        erased = true;
    }
    FIndexed = false;
    return erased;
}

bool IniDocument::DeleteKey(const QString& section, const QString& key)
{
    const SectionInfo* info = Find(section);
    if (!info)
        return false;
    const QString folded = Fold(TrimBlanks(key));
    bool deleted = false;
    // Only the first section of the name is searched, but every entry of the key in it is removed,
    // from the bottom up so the remaining indices hold.
    for (int i = info->End - 1; i > info->Header; --i) {
        if (Lines.at(i).What == IniLine::Kind::Entry && Fold(Lines.at(i).Name) == folded) {
            Lines.removeAt(i);
            deleted = true;
        }
    }
    FIndexed = false;
    // The result tells Update whether the file must be written.
    return deleted;
}

std::optional<int> ParseIniInteger(QStringView text)
{
    QStringView t = text;
    bool negative = false;
    // An optional sign, then "$" or "0x" in any case for hexadecimal; no blanks are allowed.
    if (!t.isEmpty() && (t.front() == QLatin1Char('-') || t.front() == QLatin1Char('+'))) {
        negative = t.front() == QLatin1Char('-');
        t = t.mid(1);
    }
    int base = 10;
    if (t.startsWith(QLatin1Char('$'))) {
        base = 16;
        t = t.mid(1);
    } else if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        base = 16;
        t = t.mid(2);
    }
    if (t.isEmpty())
        return std::nullopt;
    unsigned long long v = 0;
    for (QChar c : t) {
        const char16_t u = c.unicode();
        int d;
        if (u >= '0' && u <= '9')
            d = u - '0';
        else if (base == 16 && u >= 'a' && u <= 'f')
            d = u - 'a' + 10;
        else if (base == 16 && u >= 'A' && u <= 'F')
            d = u - 'A' + 10;
        else
            return std::nullopt;
        v = v * static_cast<unsigned>(base) + static_cast<unsigned>(d);
        // Checked after each digit, so the value never grows past 32 bits before the range tests.
        if (v > 0xFFFFFFFFull)
            return std::nullopt;
    }
    if (base == 16) {
        // Hexadecimal covers the whole 32 bits: "$FFFFFFFF" is -1.
        const int n = static_cast<int>(static_cast<quint32>(v));
        // A minus negates the 32-bit pattern, so "-$1" is -1 and "-$FFFFFFFF" is 1.
        return negative ? static_cast<int>(0u - static_cast<quint32>(n)) : n;
    }
    // Decimal stays within int: -2147483648 is accepted, 2147483648 is not.
    if (negative ? v > 2147483648ull : v > 2147483647ull)
        return std::nullopt;
    // Negated in long long, so -2147483648 is formed without overflowing int.
    const long long s = negative ? -static_cast<long long>(v) : static_cast<long long>(v);
    return static_cast<int>(s);
}

// A name without '/' is taken to be in SystemDir().
TIniFile::TIniFile(const QString& fileName)
    : FFileName(fileName.contains(QLatin1Char('/')) ? fileName : SystemDir() + QLatin1Char('/') + fileName)
{
}

const IniDocument& TIniFile::Document()
{
    // The signature covers device, inode, size and both change times, so a replaced file is
    // noticed even at the same size.
    Signature now;
    struct stat st;
    if (::stat(QFile::encodeName(FFileName).constData(), &st) == 0) {
        now.Exists = true;
        now.Dev = st.st_dev;
        now.Ino = st.st_ino;
        now.Size = static_cast<unsigned long long>(st.st_size);
        now.MTimeNs = st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec;
        now.CTimeNs = st.st_ctim.tv_sec * 1000000000LL + st.st_ctim.tv_nsec;
    }
    now.Generation = gWriteGeneration.load();
    // Equal only when nothing observed has changed, the write counter included, so any write in
    // this process forces a re-read.
    if (FLoaded && now == FSignature)
        return FDoc;

    QByteArray bytes;
    // A missing or unreadable file reads as empty; the reason an existing one was not read is
    // kept for ReadError.
    QString error;
    // A failed read still replaces the cache and records the signature, so an unchanged file is
    // not read again on every call.
    FReadError = ReadRegularFile(FFileName, bytes, &error) == TFileReadOutcome::Failed ? error : QString();
    FDoc = ParseIni(bytes);
    FSignature = now;
    FLoaded = true;
    return FDoc;
}

QString TIniFile::ReadError()
{
    // Refreshes the document first, so the error describes the file as it is now.
    Document();
    return FReadError;
}

QString IniLockFileName(const QString& path)
{
    const QString target = WriteTargetOf(path);
    const QFileInfo info(target.isEmpty() ? path : target);
    // The lock is a hidden file beside the file actually written: /a/b.ini gets /a/.b.ini.lock.
    return info.absolutePath() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".lock");
}

void WriteIniDocument(const QString& path, const IniDocument& doc, std::optional<mode_t> mode)
{
    // Through a link, the linked file keeps its mode and is the one replaced.
    mode_t fileMode = 0644;
    struct stat st;
    // An explicit mode wins; otherwise the existing file's permission bits are kept, read through
    // any link, and a new file gets 0644.
    if (mode)
        fileMode = *mode;
    else if (::stat(QFile::encodeName(path).constData(), &st) == 0)
        fileMode = st.st_mode & 07777;
    QString error;
    // The cause is the user's only clue: a full disk and a read-only folder need different help.
    if (!WriteFileAtomic(path, SerializeIni(doc), fileMode, &error))
        throw EIniFileException(QStringLiteral("Unable to write to %1: %2").arg(path, error));
}

void UpdateIniFile(const QString& path, const std::function<bool(IniDocument&)>& change, std::optional<mode_t> mode)
{
    QByteArray bytes;
    QString error;
    // Looked at before the lock file is made: a link to a device must not leave one beside it.
    if (ReadRegularFile(path, bytes, &error) == TFileReadOutcome::Failed)
        throw EIniFileException(error);
    TFileLock lock(IniLockFileName(path));
    if (!lock.Locked())
        throw EIniFileException(QStringLiteral("Unable to write to %1: %2").arg(path, lock.Error()));
    // Under the lock, the file as it is now: another process may have written it meanwhile.
    if (ReadRegularFile(path, bytes, &error) == TFileReadOutcome::Failed)
        throw EIniFileException(error);
    IniDocument doc = ParseIni(bytes);
    // The file is rewritten only when the change reports an edit.
    if (change(doc))
        WriteIniDocument(path, doc, mode);
}

void TIniFile::Update(const std::function<bool(IniDocument&)>& change)
{
    try {
        UpdateIniFile(FFileName, change);
    } catch (...) {
        // A failed update drops the cache as well, so the next read sees whatever is on disk.
        FLoaded = false;
        throw;
    }
    // Counted even when nothing was written; every TIniFile of the process then re-reads on its
    // next access.
    ++gWriteGeneration;
    FLoaded = false;
}

QString TIniFile::ReadString(const QString& section, const QString& ident, const QString& defaultValue)
{
    return Document().Value(section, ident).value_or(defaultValue);
}

void TIniFile::WriteString(const QString& section, const QString& ident, const QString& value)
{
    // From the file as it is now, not from a cache another program may have outdated.
    Update([&](IniDocument& doc) {
        doc.SetValue(section, ident, value);
        return true;
    });
}

int TIniFile::ReadInteger(const QString& section, const QString& ident, int defaultValue)
{
    const auto text = Document().Value(section, ident);
    if (!text)
        return defaultValue;
    // A value that is not an integer gives the default too.
    return ParseIniInteger(*text).value_or(defaultValue);
}

void TIniFile::WriteInteger(const QString& section, const QString& ident, int value)
{
    WriteString(section, ident, QString::number(value));
}

bool TIniFile::ReadBool(const QString& section, const QString& ident, bool defaultValue)
{
    // Any non-zero integer is true; text such as "true" is not an integer and gives the default.
    return ReadInteger(section, ident, defaultValue ? 1 : 0) != 0;
}

void TIniFile::WriteBool(const QString& section, const QString& ident, bool value)
{
    // Stored as 1 or 0, which ReadBool reads back.
    WriteString(section, ident, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void TIniFile::ReadSection(const QString& section, QStringList& keys)
{
    keys = Document().Keys(section);
}

void TIniFile::ReadSections(QStringList& sections)
{
    sections = Document().Sections();
}

void TIniFile::ReadSectionValues(const QString& section, QStringList& values)
{
    const IniDocument& doc = Document();
    values.clear();
    // Each key appears once, with its first spelling, and a key written without '=' shows as
    // "key=".
    for (const QString& key : doc.Keys(section))
        values.append(key + QLatin1Char('=') + doc.Value(section, key).value_or(QString()));
}

bool TIniFile::SectionExists(const QString& section)
{
    // A section with no entries, only comments or blank lines, counts as missing here, unlike
    // HasSection.
    return !Document().Keys(section).isEmpty();
}

bool TIniFile::ValueExists(const QString& section, const QString& ident)
{
    return Document().Value(section, ident).has_value();
}

void TIniFile::EraseSection(const QString& section)
{
    // The file is written only when a section was actually removed.
    Update([&](IniDocument& doc) { return doc.EraseSection(section); });
}

void TIniFile::DeleteKey(const QString& section, const QString& ident)
{
    Update([&](IniDocument& doc) { return doc.DeleteKey(section, ident); });
}
