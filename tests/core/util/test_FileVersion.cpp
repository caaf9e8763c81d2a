/*
 * Tests GetFileVersionText, which reads a four-number version from a named section of an ELF file.
 * BuildElf assembles minimal ELF images in any class and byte order from an ElfSpec, writing each
 * field with Put, and the fixture writes the images into a temporary folder. A missing path gives
 * "File not found". Non-ELF files, truncated or patched images and randomly damaged bytes must
 * give either the empty text or a well-formed version.
 */
#include "core/util/FileVersion.h"

#include "tests/support/TestSupport.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <elf.h>

#include <cstddef>
#include <random>
#include <string>
#include <vector>

namespace {

// Shows QStrings readably in failure messages.
std::string S(const QString& s)
{
    return s.toStdString();
}

// A minimal ELF file: a null section, the section-name table, and one section of our choice,
// with the section headers last as linkers place them.
struct ElfSpec {
    bool is64 = true;
    bool bigEndian = false;
    QByteArray sectionName = ".tavlo_version";
    // The 8 bytes are the 7 characters plus their terminating NUL.
    QByteArray content = QByteArray("3.1.4.1", 8);
    // This is a section type whose bytes are stored in the file. The NoBitsSection case checks
    // that SHT_NOBITS is refused.
    uint32_t sectionType = SHT_PROGBITS;
};

// Writes the low `width` bytes of value at offset, least significant first unless big is set. For
// example, 0x0102 with width 2 and big gives 01 02. The array is never grown, so offset + width
// must lie inside it.
void Put(QByteArray& b, size_t offset, uint64_t value, int width, bool big)
{
    for (int i = 0; i < width; ++i) {
        const int shift = 8 * (big ? width - 1 - i : i);
        b[static_cast<qsizetype>(offset) + i] = static_cast<char>((value >> shift) & 0xFF);
    }
}

template <typename Ehdr, typename Shdr> QByteArray BuildElfOf(const ElfSpec& s)
{
    const bool big = s.bigEndian;
    // Offset and size fields are 8 bytes wide in ELF64 and 4 bytes in ELF32. sizeof does not
    // evaluate the member access.
    const int word = sizeof(Shdr::sh_size);
    // The name table has an empty name at index 0, ".shstrtab" at 1 and the chosen name at 1 + 9 +
    // 1 = 11. These are the indexes passed to section() below.
    const QByteArray names = QByteArray("\0.shstrtab\0", 11) + s.sectionName + '\0';
    const size_t namesAt = sizeof(Ehdr);
    const size_t contentAt = namesAt + names.size();
    // Headers are aligned up to 8. For ELF64 with the defaults: 64 + 26 = 90 for the content, 90 +
    // 8 = 98, so shoff is 104 and the image is 104 + 3 × 64 = 296 bytes.
    const size_t shoff = (contentAt + s.content.size() + 7) / 8 * 8;
    // The array is zero-filled, so the section 0 header stays all zero as the null section
    // requires, and so do all fields that are never set.
    QByteArray b(static_cast<qsizetype>(shoff + 3 * sizeof(Shdr)), '\0');
    std::memcpy(b.data(), ELFMAG, SELFMAG);
    b[EI_CLASS] = s.is64 ? ELFCLASS64 : ELFCLASS32;
    b[EI_DATA] = big ? ELFDATA2MSB : ELFDATA2LSB;
    b[EI_VERSION] = EV_CURRENT;
    Put(b, offsetof(Ehdr, e_type), ET_EXEC, 2, big);
    Put(b, offsetof(Ehdr, e_version), EV_CURRENT, 4, big);
    Put(b, offsetof(Ehdr, e_shoff), shoff, word, big);
    Put(b, offsetof(Ehdr, e_ehsize), sizeof(Ehdr), 2, big);
    Put(b, offsetof(Ehdr, e_shentsize), sizeof(Shdr), 2, big);
    Put(b, offsetof(Ehdr, e_shnum), 3, 2, big);
    // The section names are looked up in section 1, the name table.
    Put(b, offsetof(Ehdr, e_shstrndx), 1, 2, big);
    b.replace(static_cast<qsizetype>(namesAt), names.size(), names);
    b.replace(static_cast<qsizetype>(contentAt), s.content.size(), s.content);
    // Only name, type, offset and size are set. Flags, addresses, link and alignment stay zero.
    auto section = [&](int index, uint32_t name, uint32_t type, size_t at, size_t size) {
        const size_t h = shoff + index * sizeof(Shdr);
        Put(b, h + offsetof(Shdr, sh_name), name, 4, big);
        Put(b, h + offsetof(Shdr, sh_type), type, 4, big);
        Put(b, h + offsetof(Shdr, sh_offset), at, word, big);
        Put(b, h + offsetof(Shdr, sh_size), size, word, big);
    };
    section(1, 1, SHT_STRTAB, namesAt, names.size());
    section(2, 11, s.sectionType, contentAt, s.content.size());
    return b;
}

QByteArray BuildElf(const ElfSpec& s)
{
    return s.is64 ? BuildElfOf<Elf64_Ehdr, Elf64_Shdr>(s) : BuildElfOf<Elf32_Ehdr, Elf32_Shdr>(s);
}

QString OwnExecutable()
{
    // Resolving the /proc link gives the real path of the running test binary on Linux.
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
}

class FileVersionTest : public testing::Test {
protected:
    QString Write(const QString& name, const QByteArray& bytes) { return FEnv.WriteFile(name, bytes); }
    TempEnvironment FEnv;
};

TEST_F(FileVersionTest, MissingFileOrFolderIsNotFound)
{
    EXPECT_EQ(S(GetFileVersionText(FEnv.WorkDir() + "/missing.exe")), "File not found");
    EXPECT_EQ(S(GetFileVersionText(FEnv.WorkDir())), "File not found");
    EXPECT_EQ(S(GetFileVersionText(QString())), "File not found");
}

TEST_F(FileVersionTest, OwnExecutableCarriesTheBuildVersion)
{
    // The test binary must carry the build's version, whether it is reached by its real path or
    // through the /proc link.
    EXPECT_EQ(S(GetFileVersionText(OwnExecutable())), TAVLO_FILE_VERSION);
    EXPECT_EQ(S(GetFileVersionText(QStringLiteral("/proc/self/exe"))), TAVLO_FILE_VERSION);
}

TEST_F(FileVersionTest, FilesWithoutOurSectionHaveNoVersion)
{
    // Existing files without the section give the empty text, not "File not found".
    EXPECT_EQ(S(GetFileVersionText(Write("notes.txt", "2.0.0.0\r\nnot a program\r\n"))), "");
    EXPECT_EQ(S(GetFileVersionText(Write("empty.bin", QByteArray()))), "");
    EXPECT_EQ(S(GetFileVersionText(Write("magic.bin", QByteArray(ELFMAG, SELFMAG)))), "");
    // A system program serves as a real ELF file without the section. The check is skipped where
    // that program is absent.
    if (QFileInfo::exists(QStringLiteral("/bin/ls"))) {
        EXPECT_EQ(S(GetFileVersionText(QStringLiteral("/bin/ls"))), "");
    }
}

TEST_F(FileVersionTest, TruncatedOwnExecutableGivesEmptyText)
{
    QFile self(OwnExecutable());
    ASSERT_TRUE(self.open(QIODevice::ReadOnly));
    const QByteArray bytes = self.readAll();
    // The file must be over 4096 bytes so that every cut length below is shorter than the whole
    // file.
    ASSERT_GT(bytes.size(), 4096);
    for (qsizetype length :
         {qsizetype(4), qsizetype(63), qsizetype(64), qsizetype(4096), bytes.size() / 2, bytes.size() - 1}) {
        SCOPED_TRACE(length);
        EXPECT_EQ(S(GetFileVersionText(Write("cut.bin", bytes.left(length)))), "");
    }
}

struct ElfCase {
    const char* label;
    ElfSpec spec;
    const char* expected;
};

class ElfVersionTest : public FileVersionTest, public testing::WithParamInterface<ElfCase> {};

TEST_P(ElfVersionTest, ReadsOnlyAWellFormedVersionSection)
{
    EXPECT_EQ(S(GetFileVersionText(Write("prog", BuildElf(GetParam().spec)))), GetParam().expected);
}

// The arguments follow ElfSpec's field order, except that content comes before name here so that
// cases can vary content alone.
ElfSpec Spec(bool is64, bool big, QByteArray content = QByteArray("3.1.4.1", 8), QByteArray name = ".tavlo_version",
             uint32_t type = SHT_PROGBITS)
{
    return ElfSpec{is64, big, name, content, type};
}

// The version is read up to the first NUL and must be exactly four dot-separated unsigned numbers,
// each at most 65535. The section name must match exactly. Each label becomes the test's name
// suffix.
INSTANTIATE_TEST_SUITE_P(
    Cases, ElfVersionTest,
    testing::Values(ElfCase{"Elf64Little", Spec(true, false), "3.1.4.1"},
                    ElfCase{"Elf32Little", Spec(false, false), "3.1.4.1"},
                    ElfCase{"Elf64Big", Spec(true, true), "3.1.4.1"}, ElfCase{"Elf32Big", Spec(false, true), "3.1.4.1"},
                    ElfCase{"NoTerminatingNul", Spec(true, false, "65535.0.12.9"), "65535.0.12.9"},
                    ElfCase{"PaddedAfterNul", Spec(true, false, QByteArray("1.2.3.4\0\0\0\0", 11)), "1.2.3.4"},
                    ElfCase{"ThreeNumbers", Spec(true, false, "2.0.0"), ""},
                    ElfCase{"FiveNumbers", Spec(true, false, "2.0.0.0.0"), ""},
                    ElfCase{"TrailingText", Spec(true, false, "2.0.0.0beta"), ""},
                    ElfCase{"EmptyNumber", Spec(true, false, "2..0.0"), ""},
                    ElfCase{"Signed", Spec(true, false, "-2.0.0.0"), ""},
                    ElfCase{"Beyond16Bits", Spec(true, false, "65536.0.0.0"), ""},
                    ElfCase{"EmptySection", Spec(true, false, ""), ""},
                    ElfCase{"OtherSectionName", Spec(true, false, "2.0.0.0", ".tavlo_versio"), ""},
                    ElfCase{"LongerSectionName", Spec(true, false, "2.0.0.0", ".tavlo_version2"), ""},
                    ElfCase{"NoBitsSection", Spec(true, false, "2.0.0.0", ".tavlo_version", SHT_NOBITS), ""}),
    [](const testing::TestParamInfo<ElfCase>& info) { return std::string(info.param.label); });

// Header fields pointing anywhere must give the empty text, never a read out of bounds.
TEST_F(FileVersionTest, CorruptHeaderFieldsGiveEmptyText)
{
    const QByteArray good = BuildElf(ElfSpec());
    ASSERT_EQ(S(GetFileVersionText(Write("good", good))), "3.1.4.1");
    // The three section headers are placed last in the image. strHdr is the name table's header
    // and verHdr is the version section's header.
    const size_t shoff = good.size() - 3 * sizeof(Elf64_Shdr);
    const size_t strHdr = shoff + sizeof(Elf64_Shdr), verHdr = shoff + 2 * sizeof(Elf64_Shdr);
    struct Patch {
        const char* label;
        size_t offset;
        uint64_t value;
        int width;
    };
    // Each patch changes one field of a copy of the good image so that it points out of range,
    // wraps around or is invalid.
    const Patch patches[] = {
        {"class", EI_CLASS, 7, 1},
        {"byte order", EI_DATA, 0, 1},
        {"shoff beyond end", offsetof(Elf64_Ehdr, e_shoff), uint64_t(good.size()), 8},
        {"shoff huge", offsetof(Elf64_Ehdr, e_shoff), ~uint64_t(0) - 8, 8},
        {"shoff zero", offsetof(Elf64_Ehdr, e_shoff), 0, 8},
        {"shentsize small", offsetof(Elf64_Ehdr, e_shentsize), 8, 2},
        {"shnum huge", offsetof(Elf64_Ehdr, e_shnum), 0xFFFF, 2},
        {"shnum zero, section 0 size huge", offsetof(Elf64_Ehdr, e_shnum), 0, 2},
        {"shstrndx out of range", offsetof(Elf64_Ehdr, e_shstrndx), 3, 2},
        {"shstrndx extended, link huge", offsetof(Elf64_Ehdr, e_shstrndx), SHN_XINDEX, 2},
        {"name table beyond end", strHdr + offsetof(Elf64_Shdr, sh_offset), ~uint64_t(0), 8},
        {"name table size huge", strHdr + offsetof(Elf64_Shdr, sh_size), ~uint64_t(0), 8},
        {"name table size wraps", strHdr + offsetof(Elf64_Shdr, sh_size), ~uint64_t(0) - 100, 8},
        {"name index beyond table", verHdr + offsetof(Elf64_Shdr, sh_name), 0x7FFFFFFF, 4},
        {"version beyond end", verHdr + offsetof(Elf64_Shdr, sh_offset), ~uint64_t(0) - 3, 8},
    };
    for (const Patch& p : patches) {
        SCOPED_TRACE(p.label);
        QByteArray bad = good;
        // Little-endian 64-bit widths match the default ElfSpec used to build good.
        Put(bad, p.offset, p.value, p.width, false);
        // With e_shnum 0, ELF takes the section count from section 0's sh_size, so that size is
        // made huge as well.
        if (std::string(p.label).rfind("shnum zero", 0) == 0)
            Put(bad, shoff + offsetof(Elf64_Shdr, sh_size), ~uint64_t(0), 8, false);
        // With SHN_XINDEX, ELF takes the name table index from section 0's sh_link, so it is set
        // out of range.
        if (std::string(p.label).rfind("shstrndx extended", 0) == 0)
            Put(bad, shoff + offsetof(Elf64_Shdr, sh_link), 0xFFFFFFFF, 4, false);
        EXPECT_EQ(S(GetFileVersionText(Write("bad", bad))), "");
    }
}

TEST_F(FileVersionTest, EveryTruncationOfASmallElfGivesEmptyText)
{
    for (bool is64 : {true, false}) {
        const QByteArray good = BuildElf(Spec(is64, false));
        // Every prefix, from empty up to one byte short of the full image, must give the empty
        // text.
        for (qsizetype length = 0; length < good.size(); ++length)
            ASSERT_EQ(S(GetFileVersionText(Write("cut", good.left(length)))), "")
                << (is64 ? "ELF64 " : "ELF32 ") << length;
    }
}

TEST_F(FileVersionTest, RandomlyDamagedElfNeverYieldsAMalformedVersion)
{
    // A valid version is four dot-separated runs of one to five digits.
    const QRegularExpression valid(QStringLiteral("^(\\d{1,5}\\.){3}\\d{1,5}$"));
    // The fixed seed makes any failure repeat on every run.
    std::mt19937 random(20240611);
    for (bool is64 : {true, false}) {
        const QByteArray good = BuildElf(Spec(is64, random() % 2 == 0));
        std::uniform_int_distribution<qsizetype> at(0, good.size() - 1);
        for (int round = 0; round < 1500; ++round) {
            QByteArray bad = good;
            // Each round overwrites one to four random bytes. The damage may empty the result, but
            // it must never produce a malformed version.
            for (int flips = 1 + random() % 4; flips > 0; --flips)
                bad[at(random)] = static_cast<char>(random());
            const QString got = GetFileVersionText(Write("fuzz", bad));
            ASSERT_TRUE(got.isEmpty() || valid.match(got).hasMatch()) << S(got);
        }
    }
}

} // namespace
