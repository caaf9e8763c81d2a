/*
 * Reads the version text from an ELF executable without loading it. TFileBytes does every file
 * read with bounds checks. TElfFields decodes integer fields in the file's byte order, and
 * TElfLayout supplies the field offsets for the 32-bit or 64-bit class. ElfVersionText runs in a
 * fixed order: identification bytes, file header, section 0 when the counts are extended, the
 * whole section table, the section-name string table, and then a search by name. ValidVersionText
 * accepts the bytes only as four dotted numbers.
 */
#include "core/util/FileVersion.h"

#include <QFile>
#include <QFileInfo>

#include <elf.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {
// The name is compared by its length and bytes, without its terminating NUL.
constexpr char kVersionSection[] = ".tavlo_version";
// Limits that no well-formed executable of ours comes near; they keep a corrupt header from
// making us read the whole disk.
constexpr uint64_t kMaxTableBytes = 64ull << 20;
// Only this many bytes of the section are read; anything after the first NUL is dropped anyway.
constexpr uint64_t kMaxVersionBytes = 64;

// Bounds-checked reads of a file's bytes.
class TFileBytes {
public:
    // If the file cannot be opened, FSize stays 0 and ReadAt refuses every read.
    explicit TFileBytes(const QString& fileName) : FFile(fileName)
    {
        if (FFile.open(QIODevice::ReadOnly))
            FSize = static_cast<uint64_t>(std::max<qint64>(0, FFile.size()));
    }
    uint64_t Size() const { return FSize; }
    bool ReadAt(uint64_t offset, uint64_t length, QByteArray& out)
    {
        // The bounds are checked by subtraction, so offset + length can never wrap around. For
        // example, offset 10 with length UINT64_MAX fails because length > FSize - 10.
        if (!FFile.isOpen() || offset > FSize || length > FSize - offset || length > static_cast<uint64_t>(INT_MAX))
            return false;
        if (!FFile.seek(static_cast<qint64>(offset)))
            return false;
        out = FFile.read(static_cast<qint64>(length));
        // A short read counts as a failure, for example when the file shrank after it was opened.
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
        // The subtraction form avoids overflow, as in ReadAt. The width may be at most 8 because
        // the value is 64 bits.
        if (offset > static_cast<size_t>(b.size()) || width > static_cast<size_t>(b.size()) - offset)
            return false;
        value = 0;
        // For the bytes 01 02 with width 2, little-endian order reads offset+1 first and gives
        // 0x0201; big-endian gives 0x0102.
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

// The offsets come from offsetof on the <elf.h> structures, so the layouts follow the platform's
// definitions.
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
    // Asks for up to the 64-bit header size, the larger of the two. A shorter file gives a shorter
    // ehdr, which is checked against the class's EhdrSize below.
    if (!file.ReadAt(0, std::min<uint64_t>(file.Size(), sizeof(Elf64_Ehdr)), ehdr) || ehdr.size() < EI_NIDENT ||
        std::memcmp(ehdr.constData(), ELFMAG, SELFMAG) != 0)
        return QString();
    const char cls = ehdr[EI_CLASS], data = ehdr[EI_DATA];
    if ((cls != ELFCLASS32 && cls != ELFCLASS64) || (data != ELFDATA2LSB && data != ELFDATA2MSB))
        return QString();
    const TElfLayout& L = cls == ELFCLASS64 ? kElf64 : kElf32;
    const TElfFields f(data == ELFDATA2MSB);

    uint64_t shoff = 0, shentsize = 0, shnum = 0, shstrndx = 0;
    // An shoff of 0 means the file has no section table. Requiring shentsize >= ShdrSize keeps
    // every field of an entry inside that entry and makes shentsize nonzero for the division
    // below.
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
        // Only entry 0 is read here, since the full count is not yet known.
        if (!file.ReadAt(shoff, shentsize, first) || !readHeader(first, 0, h0))
            return QString();
        if (shnum == 0)
            shnum = h0.Size;
        if (shstrndx == SHN_XINDEX)
            shstrndx = h0.Link;
    }
    // The division rejects a table larger than kMaxTableBytes without forming a product that could
    // overflow.
    if (shnum == 0 || shstrndx >= shnum || shnum > kMaxTableBytes / shentsize)
        return QString();

    QByteArray table;
    if (!file.ReadAt(shoff, shnum * shentsize, table))
        return QString();
    auto header = [&](uint64_t index, TSectionHeader& h) {
        // This is always in range of table, because index < shnum and the table holds shnum
        // entries.
        return readHeader(table, static_cast<size_t>(index * shentsize), h);
    };

    TSectionHeader strHdr;
    QByteArray names;
    // SHT_NOBITS sections occupy no bytes in the file, so their offset cannot be read.
    if (!header(shstrndx, strHdr) || strHdr.Type == SHT_NOBITS || strHdr.Size > kMaxTableBytes ||
        !file.ReadAt(strHdr.Offset, strHdr.Size, names))
        return QString();

    for (uint64_t i = 0; i < shnum; ++i) {
        TSectionHeader h;
        // An entry that cannot be read or whose name offset is out of range is skipped; it does
        // not end the search.
        if (!header(i, h) || h.Name >= static_cast<uint64_t>(names.size()))
            continue;
        const char* name = names.constData() + h.Name;
        const size_t room = static_cast<size_t>(names.size()) - static_cast<size_t>(h.Name);
        // strnlen is bounded by room, so a name without a NUL at the end of the table cannot
        // overrun it. The length must match exactly, so a longer name that shares the prefix is
        // not taken.
        if (strnlen(name, room) != sizeof(kVersionSection) - 1 ||
            std::memcmp(name, kVersionSection, sizeof(kVersionSection) - 1) != 0)
            continue;
        QByteArray raw;
        // The first section with the name decides the result; if it cannot be read, the search
        // does not go on.
        if (h.Type == SHT_NOBITS || !file.ReadAt(h.Offset, std::min<uint64_t>(h.Size, kMaxVersionBytes), raw))
            return QString();
        return ValidVersionText(raw);
    }
    return QString();
}
} // namespace

QString GetFileVersionText(const QString& FileName)
{
    // A directory also gives "File not found"; an existing file that is not ELF gives "".
    if (FileName.isEmpty() || !QFileInfo(FileName).isFile())
        return QStringLiteral("File not found");
    return ElfVersionText(FileName);
}
