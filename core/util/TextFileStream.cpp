#include "core/util/TextFileStream.h"

#include "platform/ui/StringGrid.h"

#include <QCoreApplication>
#include <QCursor>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>

#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstring>

// ---------------------------------------------------------------------------------------------
// Numeric text

bool IsDigitChar(QChar c)
{
    return c >= u'0' && c <= u'9';
}

bool IsNumberChar(QChar c, bool AllowSign)
{
    return IsDigitChar(c) || c == u'.' || (AllowSign && (c == u'+' || c == u'-'));
}

bool IsNumericStr(const QString& Text, bool AllowDecimal, bool AllowSign)
{
    if (Text.isEmpty())
        return false;
    // Only the character classes are checked: "1.2.3" passes with AllowDecimal on purpose.
    return std::all_of(Text.begin(), Text.end(),
                       [&](QChar c) { return AllowDecimal ? IsNumberChar(c, AllowSign) : IsDigitChar(c); });
}

int StrToIntIfNumeric(const QString& Text)
{
    if (!IsNumericStr(Text, false, false))
        return 0;
    long long value = 0;
    for (QChar c : Text) {
        value = value * 10 + (c.unicode() - u'0');
        if (value > INT_MAX)
            throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(Text));
    }
    return static_cast<int>(value);
}

QString ExtractNumberChars(const QString& Text)
{
    QString result;
    for (QChar c : Text)
        if (IsDigitChar(c) || c == u'.' || c == u',')
            result += c;
    return result;
}

// ---------------------------------------------------------------------------------------------
// Grids

void ClearStringGrid(TStringGrid* Grid, int Col, int Row, bool Shrink)
{
    if (!Grid)
        return;
    for (int c = std::max(0, Col); c < Grid->ColCount(); ++c)
        for (int r = std::max(0, Row); r < Grid->RowCount(); ++r)
            Grid->SetCells(c, r, QString());
    if (Shrink) {
        Grid->SetColCount(Col + 1);
        Grid->SetRowCount(Row + 1);
    }
}

// ---------------------------------------------------------------------------------------------
// Time formatting

namespace {
// The four texts of an elapsed time. DecodeTime rounds to whole milliseconds, so the
// hundredths come from an exact count and 65070 ms never shows as .06.
QString FormatTimeOfDay(const QString& Fmt, TDateTime t)
{
    int hour = 0, min = 0, sec = 0, msec = 0;
    DecodeTime(t, hour, min, sec, msec);
    return Format(Fmt, {PadTwoDigits(QString::number(hour)), PadTwoDigits(QString::number(min)),
                        PadTwoDigits(QString::number(sec)), PadTwoDigits(QString::number(msec / 10))});
}
} // namespace

QString FormatTimeDiff(const QString& Fmt, TDateTime T1, TDateTime T2)
{
    return FormatTimeOfDay(Fmt, T2 - T1);
}

double MSecsBetween(TDateTime T1, TDateTime T2)
{
    return std::round(TimeStampToMSecs(DateTimeToTimeStamp(T2))) - TimeStampToMSecs(DateTimeToTimeStamp(T1));
}

QString FormatMSecs(const QString& Fmt, double MSecs)
{
    return FormatTimeOfDay(Fmt, MSecs / 1000 / 60 / 60 / 24);
}

QString FormatSecondsDHMS(const QString& Fmt, int64_t Seconds)
{
    // Keeps the day count within what the callers' layouts were made for.
    const int64_t s = Seconds >= 3500000000LL ? 3499999999LL : Seconds;
    const long long days = s / 86400;
    const long long hours = s % 86400 / 3600;
    const long long minutes = s % 86400 % 3600 / 60;
    const long long seconds = s % 86400 % 3600 % 60;
    return Format(Fmt, {days, hours, minutes, seconds});
}

int GetTimePart(unsigned char Part, TDateTime Time)
{
    int hour = 0, min = 0, sec = 0, msec = 0;
    DecodeTime(Time, hour, min, sec, msec);
    switch (Part) {
    case 0: return hour;
    case 1: return min;
    case 2: return sec;
    case 3: return msec;
    default: return 0;
    }
}

QString PadTwoDigits(const QString& Text)
{
    if (!IsNumericStr(Text, false, false))
        return Text;
    // The value is at most 9 when at most one digit is left after the leading zeros; this
    // needs no conversion, so an over-long digit string cannot overflow.
    qsizetype firstNonZero = 0;
    while (firstNonZero < Text.size() && Text[firstNonZero] == u'0')
        ++firstNonZero;
    return Text.size() - firstNonZero <= 1 ? u'0' + Text : Text;
}

// ---------------------------------------------------------------------------------------------
// File version

namespace {
constexpr char kVersionSection[] = ".tavlo_version";
// Limits that no well-formed executable of ours comes near; they keep a corrupt header from
// making us read the whole disk.
constexpr uint64_t kMaxTableBytes = 64ull << 20;
constexpr uint64_t kMaxVersionBytes = 64;

// Bounds-checked reads of a file's bytes.
class TFileBytes {
public:
    explicit TFileBytes(const QString& fileName) : FFile(fileName)
    {
        if (FFile.open(QIODevice::ReadOnly))
            FSize = static_cast<uint64_t>(std::max<qint64>(0, FFile.size()));
    }
    uint64_t Size() const { return FSize; }
    bool ReadAt(uint64_t offset, uint64_t length, QByteArray& out)
    {
        if (!FFile.isOpen() || offset > FSize || length > FSize - offset || length > static_cast<uint64_t>(INT_MAX))
            return false;
        if (!FFile.seek(static_cast<qint64>(offset)))
            return false;
        out = FFile.read(static_cast<qint64>(length));
        return static_cast<uint64_t>(out.size()) == length;
    }

private:
    QFile FFile;
    uint64_t FSize = 0;
};

// Integer fields of an ELF structure in the file's own byte order.
class TElfFields {
public:
    explicit TElfFields(bool bigEndian) : FBig(bigEndian) {}
    bool Get(const QByteArray& b, size_t offset, size_t width, uint64_t& value) const
    {
        if (offset > static_cast<size_t>(b.size()) || width > static_cast<size_t>(b.size()) - offset)
            return false;
        value = 0;
        for (size_t i = 0; i < width; ++i) {
            const auto byte =
                static_cast<unsigned char>(b[static_cast<qsizetype>(offset + (FBig ? i : width - 1 - i))]);
            value = (value << 8) | byte;
        }
        return true;
    }

private:
    bool FBig;
};

struct TSectionHeader {
    uint64_t Name = 0, Type = 0, Offset = 0, Size = 0, Link = 0;
};

// Field offsets and widths of the two ELF classes, taken from <elf.h>'s structures.
struct TElfLayout {
    size_t ShOff, ShOffWidth, ShEntSize, ShNum, ShStrNdx, EhdrSize;
    size_t ShName, ShType, ShOffset, ShSize, ShLink, ShWordWidth, ShdrSize;
};

template <typename Ehdr, typename Shdr> constexpr TElfLayout MakeLayout()
{
    return {offsetof(Ehdr, e_shoff),
            sizeof(Ehdr::e_shoff),
            offsetof(Ehdr, e_shentsize),
            offsetof(Ehdr, e_shnum),
            offsetof(Ehdr, e_shstrndx),
            sizeof(Ehdr),
            offsetof(Shdr, sh_name),
            offsetof(Shdr, sh_type),
            offsetof(Shdr, sh_offset),
            offsetof(Shdr, sh_size),
            offsetof(Shdr, sh_link),
            sizeof(Shdr::sh_size),
            sizeof(Shdr)};
}
constexpr TElfLayout kElf32 = MakeLayout<Elf32_Ehdr, Elf32_Shdr>();
constexpr TElfLayout kElf64 = MakeLayout<Elf64_Ehdr, Elf64_Shdr>();

// Four decimal numbers of at most 16 bits, as a version resource holds them; else "".
QString ValidVersionText(const QByteArray& raw)
{
    const QByteArray text = raw.left(raw.indexOf('\0') < 0 ? raw.size() : raw.indexOf('\0'));
    const QList<QByteArray> parts = text.split('.');
    if (parts.size() != 4)
        return QString();
    QStringList numbers;
    for (const QByteArray& part : parts) {
        if (part.isEmpty() || part.size() > 5 ||
            !std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return QString();
        const int value = part.toInt();
        if (value > 0xFFFF)
            return QString();
        numbers << QString::number(value);
    }
    return numbers.join(u'.');
}

QString ElfVersionText(const QString& fileName)
{
    TFileBytes file(fileName);
    QByteArray ehdr;
    if (!file.ReadAt(0, std::min<uint64_t>(file.Size(), sizeof(Elf64_Ehdr)), ehdr) || ehdr.size() < EI_NIDENT ||
        std::memcmp(ehdr.constData(), ELFMAG, SELFMAG) != 0)
        return QString();
    const char cls = ehdr[EI_CLASS], data = ehdr[EI_DATA];
    if ((cls != ELFCLASS32 && cls != ELFCLASS64) || (data != ELFDATA2LSB && data != ELFDATA2MSB))
        return QString();
    const TElfLayout& L = cls == ELFCLASS64 ? kElf64 : kElf32;
    const TElfFields f(data == ELFDATA2MSB);

    uint64_t shoff = 0, shentsize = 0, shnum = 0, shstrndx = 0;
    if (static_cast<size_t>(ehdr.size()) < L.EhdrSize || !f.Get(ehdr, L.ShOff, L.ShOffWidth, shoff) ||
        !f.Get(ehdr, L.ShEntSize, 2, shentsize) || !f.Get(ehdr, L.ShNum, 2, shnum) ||
        !f.Get(ehdr, L.ShStrNdx, 2, shstrndx) || shoff == 0 || shentsize < L.ShdrSize)
        return QString();

    auto readHeader = [&](const QByteArray& bytes, size_t at, TSectionHeader& h) {
        return f.Get(bytes, at + L.ShName, 4, h.Name) && f.Get(bytes, at + L.ShType, 4, h.Type) &&
               f.Get(bytes, at + L.ShOffset, L.ShWordWidth, h.Offset) &&
               f.Get(bytes, at + L.ShSize, L.ShWordWidth, h.Size) && f.Get(bytes, at + L.ShLink, 4, h.Link);
    };

    // Many sections keep their true count and string-table index in section 0.
    if (shnum == 0 || shstrndx == SHN_XINDEX) {
        QByteArray first;
        TSectionHeader h0;
        if (!file.ReadAt(shoff, shentsize, first) || !readHeader(first, 0, h0))
            return QString();
        if (shnum == 0)
            shnum = h0.Size;
        if (shstrndx == SHN_XINDEX)
            shstrndx = h0.Link;
    }
    if (shnum == 0 || shstrndx >= shnum || shnum > kMaxTableBytes / shentsize)
        return QString();

    QByteArray table;
    if (!file.ReadAt(shoff, shnum * shentsize, table))
        return QString();
    auto header = [&](uint64_t index, TSectionHeader& h) {
        return readHeader(table, static_cast<size_t>(index * shentsize), h);
    };

    TSectionHeader strHdr;
    QByteArray names;
    if (!header(shstrndx, strHdr) || strHdr.Type == SHT_NOBITS || strHdr.Size > kMaxTableBytes ||
        !file.ReadAt(strHdr.Offset, strHdr.Size, names))
        return QString();

    for (uint64_t i = 0; i < shnum; ++i) {
        TSectionHeader h;
        if (!header(i, h) || h.Name >= static_cast<uint64_t>(names.size()))
            continue;
        const char* name = names.constData() + h.Name;
        const size_t room = static_cast<size_t>(names.size()) - static_cast<size_t>(h.Name);
        if (strnlen(name, room) != sizeof(kVersionSection) - 1 ||
            std::memcmp(name, kVersionSection, sizeof(kVersionSection) - 1) != 0)
            continue;
        QByteArray raw;
        if (h.Type == SHT_NOBITS || !file.ReadAt(h.Offset, std::min<uint64_t>(h.Size, kMaxVersionBytes), raw))
            return QString();
        return ValidVersionText(raw);
    }
    return QString();
}
} // namespace

QString GetFileVersionText(const QString& FileName)
{
    if (FileName.isEmpty() || !QFileInfo(FileName).isFile())
        return QStringLiteral("File not found");
    return ElfVersionText(FileName);
}

// ---------------------------------------------------------------------------------------------
// Command line and text

short FindCmdSwitch(const QString& Switch, const QString& SwitchChars, bool IgnoreCase)
{
    const int count = std::min(ParamCount(), static_cast<int>(SHRT_MAX));
    for (int i = 1; i <= count; ++i) {
        QString param = ParamStr(i);
        // "--name" is the same switch as "-name".
        if (SwitchChars.contains(u'-') && param.startsWith(QLatin1String("--")))
            param.remove(0, 1);
        if (param.isEmpty() || (!SwitchChars.isEmpty() && !SwitchChars.contains(param[0])))
            continue;
        if (QStringView(param).mid(1).compare(Switch, IgnoreCase ? Qt::CaseInsensitive : Qt::CaseSensitive) == 0)
            return static_cast<short>(i);
    }
    return -1;
}

void SplitToList(QChar Separator, const QString& Text, QStringList* List)
{
    if (!List)
        return;
    // QString::split keeps empty pieces, a trailing one too, exactly as callers expect.
    List->append(Text.split(Separator, Qt::KeepEmptyParts));
}

QString EncodeURLText(const QString& Text)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    const QByteArray bytes = Text.toUtf8();
    QString result;
    result.reserve(bytes.size());
    for (char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        if (b == ' ')
            result += u'+';
        else if ((b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z'))
            result += QChar(b);
        else {
            result += u'%';
            result += QChar(hex[b >> 4]);
            result += QChar(hex[b & 0xF]);
        }
    }
    return result;
}

namespace {
bool IsPathSeparator(QChar c)
{
    return c == u'/' || c == u'\\';
}
} // namespace

QString JoinPath(const QStringList& Parts)
{
    QString result;
    const qsizetype last = Parts.size() - 1;
    for (qsizetype i = 0; i <= last; ++i) {
        QString part = Parts[i];
        if (i < last && !part.isEmpty()) {
            qsizetype end = part.size();
            while (end > 0 && IsPathSeparator(part[end - 1]))
                --end;
            part.truncate(end);
            part += u'/';
        }
        if (i > 0 && !part.isEmpty()) {
            qsizetype start = 0;
            while (start < part.size() && IsPathSeparator(part[start]))
                ++start;
            part.remove(0, start);
        }
        result += part;
    }
    return result;
}

QString JoinPath(std::initializer_list<QString> Parts)
{
    return JoinPath(QStringList(Parts));
}

// ---------------------------------------------------------------------------------------------
// Screen cursor

namespace {
bool HaveGuiApplication()
{
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
}
} // namespace

void SetScreenCursor(Qt::CursorShape Cursor)
{
    if (!HaveGuiApplication())
        return;
    // The screen cursor is one setting, not a stack: change the override when there is one.
    if (QGuiApplication::overrideCursor())
        QGuiApplication::changeOverrideCursor(QCursor(Cursor));
    else
        QGuiApplication::setOverrideCursor(QCursor(Cursor));
}

void SaveAndSetCursor(Qt::CursorShape Cursor)
{
    SetScreenCursor(Cursor);
}

void RestoreDefaultCursor()
{
    if (!HaveGuiApplication())
        return;
    while (QGuiApplication::overrideCursor())
        QGuiApplication::restoreOverrideCursor();
}

// ---------------------------------------------------------------------------------------------
// TTextFileStream

namespace {
constexpr int64_t kReadBufferSize = 64 * 1024;

QString SystemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}
} // namespace

TTextFileStream::TTextFileStream(const QString& FileName, uint16_t Mode) : FFileName(FileName)
{
    const QByteArray path = QFile::encodeName(FileName);
    if (Mode == fmCreate) {
        FHandle = ::open(path.constData(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (FHandle < 0)
            throw EFCreateError(QStringLiteral("Cannot create file \"%1\". %2").arg(FileName, SystemReason(errno)));
        return;
    }
    int flags = 0;
    switch (Mode & 0x3) {
    case fmOpenRead: flags = O_RDONLY; break;
    case fmOpenWrite: flags = O_WRONLY; break;
    case fmOpenReadWrite: flags = O_RDWR; break;
    default: throw EFOpenError(QStringLiteral("Cannot open file \"%1\". %2").arg(FileName, SystemReason(EINVAL)));
    }
    FHandle = ::open(path.constData(), flags | O_CLOEXEC);
    int error = errno;
    if (FHandle >= 0) {
        // A folder opens for reading here but is no file to stream.
        struct stat st {};
        if (::fstat(FHandle, &st) != 0 || S_ISDIR(st.st_mode)) {
            error = S_ISDIR(st.st_mode) ? EISDIR : errno;
            ::close(FHandle);
            FHandle = -1;
        }
    }
    if (FHandle < 0)
        throw EFOpenError(QStringLiteral("Cannot open file \"%1\". %2").arg(FileName, SystemReason(error)));
}

TTextFileStream::~TTextFileStream()
{
    if (FHandle >= 0)
        ::close(FHandle);
}

void TTextFileStream::DropReadBuffer()
{
    if (FBufEnd > FBufPos)
        ::lseek(FHandle, -(FBufEnd - FBufPos), SEEK_CUR);
    FBufPos = FBufEnd = 0;
}

bool TTextFileStream::FillReadBuffer()
{
    if (FBuffer.size() != kReadBufferSize)
        FBuffer.resize(kReadBufferSize);
    FBufPos = FBufEnd = 0;
    ssize_t n;
    do
        n = ::read(FHandle, FBuffer.data(), static_cast<size_t>(kReadBufferSize));
    while (n < 0 && errno == EINTR);
    if (n <= 0)
        return false;
    FBufEnd = n;
    return true;
}

int64_t TTextFileStream::Read(void* Buffer, int64_t Count)
{
    if (!Buffer || Count <= 0)
        return 0;
    auto* out = static_cast<char*>(Buffer);
    int64_t done = 0;
    while (done < Count) {
        if (FBufPos < FBufEnd) {
            const int64_t take = std::min(Count - done, FBufEnd - FBufPos);
            std::memcpy(out + done, FBuffer.constData() + FBufPos, static_cast<size_t>(take));
            FBufPos += take;
            done += take;
            continue;
        }
        if (Count - done >= kReadBufferSize) {
            // Large reads go straight to the caller's memory.
            const ssize_t n = ::read(FHandle, out + done, static_cast<size_t>(Count - done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            done += n;
            continue;
        }
        if (!FillReadBuffer())
            break;
    }
    return done;
}

int64_t TTextFileStream::Write(const void* Buffer, int64_t Count)
{
    if (!Buffer || Count <= 0)
        return 0;
    DropReadBuffer();
    const auto* in = static_cast<const char*>(Buffer);
    int64_t done = 0;
    while (done < Count) {
        const ssize_t n = ::write(FHandle, in + done, static_cast<size_t>(Count - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += n;
    }
    return done;
}

int64_t TTextFileStream::Seek(int64_t Offset, TSeekOrigin Origin)
{
    // A move relative to the current position counts from where the reader is, not from
    // where the buffer left the file.
    if (Origin == TSeekOrigin::soCurrent) {
        const int64_t target = Position() + Offset;
        DropReadBuffer();
        return ::lseek(FHandle, target, SEEK_SET);
    }
    DropReadBuffer();
    return ::lseek(FHandle, Offset, Origin == TSeekOrigin::soEnd ? SEEK_END : SEEK_SET);
}

int64_t TTextFileStream::Position() const
{
    const off_t pos = ::lseek(FHandle, 0, SEEK_CUR);
    return pos < 0 ? 0 : pos - (FBufEnd - FBufPos);
}

int64_t TTextFileStream::Size() const
{
    struct stat st {};
    return ::fstat(FHandle, &st) == 0 ? st.st_size : 0;
}

void TTextFileStream::SetSize(int64_t NewSize)
{
    const int64_t pos = Position();
    DropReadBuffer();
    if (NewSize >= 0 && ::ftruncate(FHandle, NewSize) == 0 && pos > NewSize)
        ::lseek(FHandle, NewSize, SEEK_SET);
}

void TTextFileStream::ReadLine(QString& Line)
{
    QByteArray bytes;
    for (;;) {
        if (FBufPos >= FBufEnd && !FillReadBuffer())
            break;
        const char* start = FBuffer.constData() + FBufPos;
        const auto* cr = static_cast<const char*>(std::memchr(start, '\r', static_cast<size_t>(FBufEnd - FBufPos)));
        if (!cr) {
            bytes.append(start, FBufEnd - FBufPos);
            FBufPos = FBufEnd;
            continue;
        }
        // The CR stays in the line; only a following LF ends it.
        bytes.append(start, cr - start + 1);
        FBufPos += cr - start + 1;
        if (FBufPos >= FBufEnd && !FillReadBuffer())
            break; // the CR was the last byte
        if (FBuffer[FBufPos] == '\n') {
            ++FBufPos;
            break;
        }
    }
    Line = QString::fromUtf8(bytes);
}

void TTextFileStream::WriteLine(const QString& Text)
{
    QByteArray bytes = Text.toUtf8();
    bytes.append("\r\n", 2);
    Write(bytes.constData(), bytes.size());
}

bool TTextFileStream::EndOfStream() const
{
    return Position() >= Size();
}
