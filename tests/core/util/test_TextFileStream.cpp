#include "core/util/TextFileStream.h"

#include "core/catalog/GridRoutines.h"
#include "core/util/CommandLine.h"
#include "core/util/ElapsedTime.h"
#include "core/util/FileVersion.h"
#include "core/util/JoinPath.h"
#include "core/util/NumericText.h"
#include "core/util/ScreenCursor.h"
#include "core/util/TextRoutines.h"
#include "platform/ui/StringGrid.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QCursor>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <elf.h>

#include <cstddef>
#include <random>
#include <vector>

namespace {

// Shows QStrings readably in failure messages.
std::string S(const QString& s)
{
    return s.toStdString();
}

// ---------------------------------------------------------------------------------------------
// Numeric text

TEST(NumericChars, OnlyAsciiDigitsPointsAndAllowedSignsCount)
{
    struct Case {
        char16_t c;
        bool digit, number, numberWithSign;
    };
    const Case cases[] = {
        {u'0', true, true, true},
        {u'5', true, true, true},
        {u'9', true, true, true},
        {u'.', false, true, true},
        {u'+', false, false, true},
        {u'-', false, false, true},
        {u',', false, false, false},
        {u'a', false, false, false},
        {u' ', false, false, false},
        {u'/', false, false, false},
        {u':', false, false, false},
        {u'\0', false, false, false},
        // Digits of other scripts and full-width digits are not numbers here.
        {u'\u0663', false, false, false},
        {u'\uFF15', false, false, false},
        {u'\u00B2', false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.c));
        EXPECT_EQ(IsDigitChar(QChar(c.c)), c.digit);
        EXPECT_EQ(IsNumberChar(QChar(c.c), false), c.number);
        EXPECT_EQ(IsNumberChar(QChar(c.c), true), c.numberWithSign);
    }
}

struct NumericStrCase {
    const char16_t* text;
    bool allowDecimal, allowSign, expected;
};

class IsNumericStrTest : public testing::TestWithParam<NumericStrCase> {};

TEST_P(IsNumericStrTest, ChecksEveryCharacter)
{
    const NumericStrCase& c = GetParam();
    EXPECT_EQ(IsNumericStr(QString::fromUtf16(c.text), c.allowDecimal, c.allowSign), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, IsNumericStrTest,
    testing::Values(NumericStrCase{u"", false, false, false}, NumericStrCase{u"", true, true, false},
                    NumericStrCase{u"0", false, false, true}, NumericStrCase{u"0123456789", false, false, true},
                    NumericStrCase{u"12a", false, false, false}, NumericStrCase{u"a12", true, true, false},
                    // Without AllowDecimal the sign is not allowed even when asked for.
                    NumericStrCase{u"-5", false, true, false}, NumericStrCase{u"1.5", false, false, false},
                    NumericStrCase{u"1.2.3", true, false, true}, NumericStrCase{u"...", true, false, true},
                    NumericStrCase{u"-5", true, false, false}, NumericStrCase{u"1-2", true, true, true},
                    NumericStrCase{u"+-+", true, true, true}, NumericStrCase{u"1,5", true, true, false},
                    NumericStrCase{u" 5", true, true, false}, NumericStrCase{u"\u0663", false, false, false}));

TEST(StrToIntIfNumeric, ValueOfAllDigitTextsElseZero)
{
    const std::pair<const char*, int> cases[] = {
        {"42", 42},
        {"042", 42},
        {"0", 0},
        {"", 0},
        {"-5", 0},
        {"+5", 0},
        {"1.5", 0},
        {" 5", 0},
        {"5 ", 0},
        {"x", 0},
        {"2147483647", 2147483647},
        {"0000000000000000000007", 7},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(StrToIntIfNumeric(QString::fromLatin1(text)), expected);
    }
}

TEST(StrToIntIfNumeric, DigitsBeyond32BitsRaiseConvertError)
{
    for (const char* text : {"2147483648", "4294967296", "99999999999", "184467440737095516160"}) {
        SCOPED_TRACE(text);
        try {
            StrToIntIfNumeric(QString::fromLatin1(text));
            ADD_FAILURE() << "no exception";
        } catch (const EConvertError& e) {
            EXPECT_EQ(S(e.Message()), "'" + std::string(text) + "' is not a valid integer value");
        }
    }
}

TEST(ExtractNumberChars, KeepsDigitsPointsAndCommasInOrder)
{
    const std::pair<const char16_t*, const char16_t*> cases[] = {
        {u"4.0.20-nt", u"4.0.20"},
        {u"5.0.45-community-log", u"5.0.45"},
        {u"1,5 + 2.5", u"1,52.5"},
        {u"", u""},
        {u"abc", u""},
        {u"v\u0663.1", u".1"},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(ExtractNumberChars(QString::fromUtf16(text)), QString::fromUtf16(expected))
            << S(QString::fromUtf16(text));
}

TEST(PadTwoDigits, PrefixesZeroToSingleDigitValues)
{
    const std::pair<const char*, const char*> cases[] = {
        {"0", "00"},
        {"7", "07"},
        {"9", "09"},
        {"10", "10"},
        {"700", "700"},
        // The value, not the length, decides.
        {"07", "007"},
        {"", ""},
        {"x", "x"},
        {"-5", "-5"},
        {"1.5", "1.5"},
        // Over-long digit strings must neither overflow nor raise.
        {"00000000000000000000009", "000000000000000000000009"},
        {"99999999999999999999999", "99999999999999999999999"},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(S(PadTwoDigits(QString::fromLatin1(text))), expected) << text;
}

// ---------------------------------------------------------------------------------------------
// Time formatting

const QString kTimeFormat = QStringLiteral("%s:%s:%s.%s");

TEST(FormatMSecs, ShowsTimeOfDayWithHundredths)
{
    const std::pair<double, const char*> cases[] = {
        {0, "00:00:00.00"},
        {7, "00:00:00.00"},
        {70, "00:00:00.07"},
        {700, "00:00:00.70"},
        {999, "00:00:00.99"},
        {1005, "00:00:01.00"},
        {65007, "00:01:05.00"},
        {65070, "00:01:05.07"},
        {3599999, "00:59:59.99"},
        {3600000, "01:00:00.00"},
        {45296780, "12:34:56.78"},
        {86399990, "23:59:59.99"},
        // Only the time of day is shown: 25 hours read as 1 hour.
        {90000000, "01:00:00.00"},
        // Fractions of a millisecond round to the nearest one before anything is cut.
        {65069.9999, "00:01:05.07"},
        {59999.6, "00:01:00.00"},
        {1004.4, "00:00:01.00"},
    };
    for (const auto& [ms, expected] : cases)
        EXPECT_EQ(S(FormatMSecs(kTimeFormat, ms)), expected) << ms;
}

// Dividing down to days and back leaves counts like 65069.99999; truncating those showed
// 65070 ms as .06. Every millisecond of the first minutes and the last of the day is checked.
TEST(FormatMSecs, HundredthsNotLostToInexactDayFraction)
{
    auto expected = [](long long ms) {
        ms %= MSecsPerDay;
        return QString::asprintf("%02lld:%02lld:%02lld.%02lld", ms / 3600000, ms / 60000 % 60, ms / 1000 % 60,
                                 ms % 1000 / 10);
    };
    std::vector<long long> counts;
    for (long long ms = 0; ms < 130000; ++ms)
        counts.push_back(ms);
    for (long long ms = MSecsPerDay - 3000; ms < MSecsPerDay; ++ms)
        counts.push_back(ms);
    int failures = 0;
    for (long long ms : counts) {
        const QString got = FormatMSecs(kTimeFormat, static_cast<double>(ms));
        if (got != expected(ms) && ++failures <= 5)
            ADD_FAILURE() << ms << " ms gave " << S(got) << ", expected " << S(expected(ms));
    }
}

TEST(FormatTimeDiff, ShowsTimeOfDayOfTheDifference)
{
    const TDateTime day = EncodeDate(2004, 3, 1);
    struct Case {
        TDateTime t1, t2;
        const char* expected;
    };
    const Case cases[] = {
        {day + EncodeTime(10, 0, 0, 0), day + EncodeTime(11, 2, 3, 450), "01:02:03.45"},
        {day + EncodeTime(10, 0, 0, 0), day + EncodeTime(10, 0, 0, 0), "00:00:00.00"},
        {day + EncodeTime(10, 0, 0, 0), day + EncodeTime(10, 1, 5, 70), "00:01:05.07"},
        {day + EncodeTime(10, 0, 0, 0), day + EncodeTime(10, 0, 1, 5), "00:00:01.00"},
        // Across midnight, and more than a day apart.
        {day + EncodeTime(23, 0, 0, 0), day + 1 + EncodeTime(1, 30, 0, 0), "02:30:00.00"},
        {day + EncodeTime(8, 0, 0, 0), day + 1 + EncodeTime(9, 0, 0, 0), "01:00:00.00"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(S(FormatTimeDiff(kTimeFormat, c.t1, c.t2)), c.expected);
}

TEST(MSecsBetween, CountsWholeMillisecondsFromT1ToT2)
{
    const TDateTime day = EncodeDate(2010, 6, 15);
    struct Case {
        TDateTime t1, t2;
        double expected;
    };
    const Case cases[] = {
        {day + EncodeTime(12, 0, 0, 0), day + EncodeTime(12, 0, 0, 1), 1},
        {day + EncodeTime(12, 0, 0, 0), day + EncodeTime(12, 1, 5, 70), 65070},
        {day + EncodeTime(12, 0, 0, 1), day + EncodeTime(12, 0, 0, 0), -1},
        {day + EncodeTime(23, 59, 59, 999), day + 1, 1},
        {day, day + 3, 3.0 * MSecsPerDay},
        {EncodeDate(1899, 12, 30), EncodeDate(1899, 12, 30), 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MSecsBetween(c.t1, c.t2), c.expected);
}

TEST(FormatSecondsDHMS, SplitsIntoDaysHoursMinutesSeconds)
{
    const QString fmt = QStringLiteral("%.2d:%.2d:%.2d:%.2d");
    const std::pair<int64_t, const char*> cases[] = {
        {0, "00:00:00:00"},
        {59, "00:00:00:59"},
        {86399, "00:23:59:59"},
        {86400, "01:00:00:00"},
        {90061, "01:01:01:01"},
        // Large counts are capped just below 3,500,000,000 seconds.
        {3499999998LL, "40509:06:13:18"},
        {3499999999LL, "40509:06:13:19"},
        {3500000000LL, "40509:06:13:19"},
        {3600000000LL, "40509:06:13:19"},
        {INT64_MAX, "40509:06:13:19"},
        // Beyond 32 bits but under the cap: no 32-bit truncation on the way.
        {3000000000LL, "34722:05:20:00"},
    };
    for (const auto& [seconds, expected] : cases)
        EXPECT_EQ(S(FormatSecondsDHMS(fmt, seconds)), expected) << seconds;
}

TEST(GetTimePart, PicksOnePartOfTheTimeOfDay)
{
    const TDateTime t = EncodeDate(2001, 2, 3) + EncodeTime(13, 24, 35, 467);
    const std::pair<int, int> cases[] = {{0, 13}, {1, 24}, {2, 35}, {3, 467}, {4, 0}, {9, 0}, {255, 0}};
    for (const auto& [part, expected] : cases)
        EXPECT_EQ(GetTimePart(static_cast<unsigned char>(part), t), expected) << part;
}

// ---------------------------------------------------------------------------------------------
// File version

// A minimal ELF file: a null section, the section-name table, and one section of our choice,
// with the section headers last as linkers place them.
struct ElfSpec {
    bool is64 = true;
    bool bigEndian = false;
    QByteArray sectionName = ".tavlo_version";
    QByteArray content = QByteArray("3.1.4.1", 8);
    uint32_t sectionType = SHT_PROGBITS;
};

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
    const int word = sizeof(Shdr::sh_size);
    const QByteArray names = QByteArray("\0.shstrtab\0", 11) + s.sectionName + '\0';
    const size_t namesAt = sizeof(Ehdr);
    const size_t contentAt = namesAt + names.size();
    const size_t shoff = (contentAt + s.content.size() + 7) / 8 * 8;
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
    Put(b, offsetof(Ehdr, e_shstrndx), 1, 2, big);
    b.replace(static_cast<qsizetype>(namesAt), names.size(), names);
    b.replace(static_cast<qsizetype>(contentAt), s.content.size(), s.content);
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
    EXPECT_EQ(S(GetFileVersionText(OwnExecutable())), TAVLO_FILE_VERSION);
    EXPECT_EQ(S(GetFileVersionText(QStringLiteral("/proc/self/exe"))), TAVLO_FILE_VERSION);
}

TEST_F(FileVersionTest, FilesWithoutOurSectionHaveNoVersion)
{
    EXPECT_EQ(S(GetFileVersionText(Write("notes.txt", "2.0.0.0\r\nnot a program\r\n"))), "");
    EXPECT_EQ(S(GetFileVersionText(Write("empty.bin", QByteArray()))), "");
    EXPECT_EQ(S(GetFileVersionText(Write("magic.bin", QByteArray(ELFMAG, SELFMAG)))), "");
    if (QFileInfo::exists(QStringLiteral("/bin/ls"))) {
        EXPECT_EQ(S(GetFileVersionText(QStringLiteral("/bin/ls"))), "");
    }
}

TEST_F(FileVersionTest, TruncatedOwnExecutableGivesEmptyText)
{
    QFile self(OwnExecutable());
    ASSERT_TRUE(self.open(QIODevice::ReadOnly));
    const QByteArray bytes = self.readAll();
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

ElfSpec Spec(bool is64, bool big, QByteArray content = QByteArray("3.1.4.1", 8), QByteArray name = ".tavlo_version",
             uint32_t type = SHT_PROGBITS)
{
    return ElfSpec{is64, big, name, content, type};
}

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
    const size_t shoff = good.size() - 3 * sizeof(Elf64_Shdr);
    const size_t strHdr = shoff + sizeof(Elf64_Shdr), verHdr = shoff + 2 * sizeof(Elf64_Shdr);
    struct Patch {
        const char* label;
        size_t offset;
        uint64_t value;
        int width;
    };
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
        Put(bad, p.offset, p.value, p.width, false);
        if (std::string(p.label).rfind("shnum zero", 0) == 0)
            Put(bad, shoff + offsetof(Elf64_Shdr, sh_size), ~uint64_t(0), 8, false);
        if (std::string(p.label).rfind("shstrndx extended", 0) == 0)
            Put(bad, shoff + offsetof(Elf64_Shdr, sh_link), 0xFFFFFFFF, 4, false);
        EXPECT_EQ(S(GetFileVersionText(Write("bad", bad))), "");
    }
}

TEST_F(FileVersionTest, EveryTruncationOfASmallElfGivesEmptyText)
{
    for (bool is64 : {true, false}) {
        const QByteArray good = BuildElf(Spec(is64, false));
        for (qsizetype length = 0; length < good.size(); ++length)
            ASSERT_EQ(S(GetFileVersionText(Write("cut", good.left(length)))), "")
                << (is64 ? "ELF64 " : "ELF32 ") << length;
    }
}

TEST_F(FileVersionTest, RandomlyDamagedElfNeverYieldsAMalformedVersion)
{
    const QRegularExpression valid(QStringLiteral("^(\\d{1,5}\\.){3}\\d{1,5}$"));
    std::mt19937 random(20240611);
    for (bool is64 : {true, false}) {
        const QByteArray good = BuildElf(Spec(is64, random() % 2 == 0));
        std::uniform_int_distribution<qsizetype> at(0, good.size() - 1);
        for (int round = 0; round < 1500; ++round) {
            QByteArray bad = good;
            for (int flips = 1 + random() % 4; flips > 0; --flips)
                bad[at(random)] = static_cast<char>(random());
            const QString got = GetFileVersionText(Write("fuzz", bad));
            ASSERT_TRUE(got.isEmpty() || valid.match(got).hasMatch()) << S(got);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Command line

class FindCmdSwitchTest : public testing::Test {
protected:
    FindCmdSwitchTest()
    {
        for (int i = 1; i <= ParamCount(); ++i)
            FSaved << ParamStr(i);
    }
    ~FindCmdSwitchTest() override { SetCommandLineParams(FSaved); }
    QStringList FSaved;
};

TEST_F(FindCmdSwitchTest, FindsFirstMatchingParameter)
{
    struct Case {
        QStringList params;
        const char16_t* sw;
        const char16_t* chars;
        bool ignoreCase;
        short expected;
    };
    const Case cases[] = {
        {{"file.sql", "/SCC"}, u"scc", u"-/", true, 2},
        {{"file.sql", "/SCC"}, u"scc", u"-/", false, -1},
        {{"file.sql", "/SCC"}, u"SCC", u"-/", false, 2},
        {{"--scc"}, u"scc", u"-/", true, 1},
        // "--" is only shortened when "-" introduces switches.
        {{"--scc"}, u"scc", u"/", true, -1},
        {{"--scc"}, u"-scc", u"", true, 1},
        {{"---x"}, u"-x", u"-", true, 1},
        {{"/scc"}, u"scc", u"-", true, -1},
        {{"scc"}, u"scc", u"-/", true, -1},
        // Without switch characters any first character introduces a switch.
        {{"xscc"}, u"scc", u"", true, 1},
        {{"", "-a"}, u"a", u"", true, 2},
        {{"-a", "-a"}, u"a", u"-", true, 1},
        {{"-ab"}, u"a", u"-", true, -1},
        {{"-"}, u"", u"-", true, 1},
        {{}, u"a", u"-/", true, -1},
        {{"/\u00C4BC"}, u"\u00E4bc", u"/", true, 1},
        {{"/\u00C4BC"}, u"\u00E4bc", u"/", false, -1},
    };
    for (const Case& c : cases) {
        SetCommandLineParams(c.params);
        EXPECT_EQ(FindCmdSwitch(QString::fromUtf16(c.sw), QString::fromUtf16(c.chars), c.ignoreCase), c.expected)
            << S(c.params.join(u' ')) << " / " << S(QString::fromUtf16(c.sw));
    }
}

// ---------------------------------------------------------------------------------------------
// Text

TEST(SplitToList, AppendsEveryPieceTrailingEmptyOneIncluded)
{
    const std::pair<const char*, QStringList> cases[] = {
        {"a|b|", {"a", "b", ""}}, {"", {""}}, {"abc", {"abc"}}, {"|", {"", ""}}, {"||a", {"", "", "a"}},
        {"a b|c", {"a b", "c"}},
    };
    for (const auto& [text, expected] : cases) {
        QStringList list{"kept"};
        SplitToList(u'|', QString::fromLatin1(text), &list);
        EXPECT_EQ(list, QStringList{"kept"} + expected) << text;
    }
    SplitToList(u'|', QStringLiteral("a|b"), nullptr);
}

TEST(EncodeURLText, EncodesUtf8BytesForForms)
{
    const std::pair<const char16_t*, const char*> cases[] = {
        {u"a b/c", "a+b%2Fc"},           {u"", ""},
        {u"AZaz09", "AZaz09"},           {u"-_.~*", "%2D%5F%2E%7E%2A"},
        {u"%+&=", "%25%2B%26%3D"},       {u"\t\r\n", "%09%0D%0A"},
        {u"\u00E4", "%C3%A4"},           {u"\u20AC 1", "%E2%82%AC+1"},
        {u"\U0001F600", "%F0%9F%98%80"}, {u"\u007F", "%7F"},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(S(EncodeURLText(QString::fromUtf16(text))), expected);
}

struct JoinCase {
    QStringList parts;
    const char* expected;
};

class JoinPathTest : public testing::TestWithParam<JoinCase> {};

TEST_P(JoinPathTest, JoinsWithSingleSlashes)
{
    EXPECT_EQ(S(JoinPath(GetParam().parts)), GetParam().expected) << S(GetParam().parts.join(u'|'));
}

INSTANTIATE_TEST_SUITE_P(Cases, JoinPathTest,
                         testing::Values(JoinCase{{"C:\\data\\", "\\grids", "x.map"}, "C:\\data/grids/x.map"},
                                         JoinCase{{"a", "", "b"}, "a/b"}, JoinCase{{"a", "b/"}, "a/b/"},
                                         JoinCase{{"a", "b\\"}, "a/b\\"}, JoinCase{{"/", "etc"}, "/etc"},
                                         JoinCase{{"a//\\", "\\//b"}, "a/b"}, JoinCase{{"a", "///", "b"}, "a/b"},
                                         JoinCase{{"a", "\\"}, "a/"}, JoinCase{{"a"}, "a"},
                                         JoinCase{{"\\a\\"}, "\\a\\"}, JoinCase{{}, ""}, JoinCase{{"", ""}, ""},
                                         JoinCase{{"", "/b"}, "b"}, JoinCase{{"a", "b", "c"}, "a/b/c"},
                                         JoinCase{{"/usr/", "/share/", "/tavlo/", "x.ini"}, "/usr/share/tavlo/x.ini"}));

TEST(JoinPath, TakesABracedListOfParts)
{
    EXPECT_EQ(S(JoinPath({QStringLiteral("/tmp/"), QStringLiteral("t.sql")})), "/tmp/t.sql");
}

// ---------------------------------------------------------------------------------------------
// Widgets: string grid and screen cursor need an application object.

class GuiTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        static int argc = 1;
        static char name[] = "test_kbUtils";
        static char* argv[] = {name, nullptr};
        FApp = new QApplication(argc, argv);
    }
    static void TearDownTestSuite()
    {
        delete FApp;
        FApp = nullptr;
    }
    static QApplication* FApp;
};
QApplication* GuiTest::FApp = nullptr;

class StringGridTest : public GuiTest {
protected:
    // Every cell holds its own "col,row".
    void Fill(int cols, int rows)
    {
        FGrid.SetColCount(cols);
        FGrid.SetRowCount(rows);
        for (int c = 0; c < cols; ++c)
            for (int r = 0; r < rows; ++r)
                FGrid.SetCells(c, r, QStringLiteral("%1,%2").arg(c).arg(r));
    }
    TStringGrid FGrid;
};

TEST_F(StringGridTest, CellsAreAddressedColumnFirst)
{
    FGrid.SetColCount(3);
    FGrid.SetRowCount(2);
    EXPECT_EQ(S(FGrid.Cells(2, 1)), "");
    FGrid.SetCells(2, 1, QStringLiteral("x"));
    EXPECT_EQ(S(FGrid.Cells(2, 1)), "x");
    EXPECT_EQ(FGrid.item(1, 2)->text(), QStringLiteral("x"));
    // Outside the grid: reads are empty and writes vanish.
    FGrid.SetCells(5, 0, QStringLiteral("y"));
    FGrid.SetCells(-1, 0, QStringLiteral("y"));
    EXPECT_EQ(S(FGrid.Cells(5, 0)), "");
    EXPECT_EQ(S(FGrid.Cells(0, -1)), "");
    EXPECT_EQ(FGrid.ColCount(), 3);
    FGrid.SetRowCount(-4);
    EXPECT_EQ(FGrid.RowCount(), 0);
}

TEST_F(StringGridTest, ClearWithShrinkKeepsCellsBeforeTheStart)
{
    Fill(6, 5);
    ClearStringGrid(&FGrid, 0, 1, true);
    EXPECT_EQ(FGrid.ColCount(), 1);
    EXPECT_EQ(FGrid.RowCount(), 2);
    EXPECT_EQ(S(FGrid.Cells(0, 0)), "0,0");
    EXPECT_EQ(S(FGrid.Cells(0, 1)), "");
    // Cells that come back into view after a shrink were blanked too.
    FGrid.SetColCount(6);
    FGrid.SetRowCount(5);
    EXPECT_EQ(S(FGrid.Cells(3, 1)), "");
}

TEST_F(StringGridTest, ClearWithoutShrinkBlanksOnlyTheLowerRightBlock)
{
    Fill(6, 5);
    ClearStringGrid(&FGrid, 2, 3, false);
    EXPECT_EQ(FGrid.ColCount(), 6);
    EXPECT_EQ(FGrid.RowCount(), 5);
    for (int c = 0; c < 6; ++c)
        for (int r = 0; r < 5; ++r)
            EXPECT_EQ(S(FGrid.Cells(c, r)), c >= 2 && r >= 3 ? "" : S(QStringLiteral("%1,%2").arg(c).arg(r)))
                << c << "," << r;
}

TEST_F(StringGridTest, ClearTakesOddArgumentsCalmly)
{
    Fill(3, 3);
    ClearStringGrid(&FGrid, 5, 5, false); // starts beyond the grid: nothing to blank
    EXPECT_EQ(S(FGrid.Cells(2, 2)), "2,2");
    ClearStringGrid(&FGrid, -1, -1, false);
    EXPECT_EQ(S(FGrid.Cells(0, 0)), "");
    ClearStringGrid(nullptr, 0, 0, true);
}

class ScreenCursorTest : public GuiTest {
protected:
    ~ScreenCursorTest() override { RestoreDefaultCursor(); }
    static Qt::CursorShape Current()
    {
        const QCursor* c = QGuiApplication::overrideCursor();
        return c ? c->shape() : Qt::ArrowCursor;
    }
};

TEST_F(ScreenCursorTest, SetAndRestore)
{
    SaveAndSetCursor(Qt::WaitCursor);
    EXPECT_EQ(Current(), Qt::WaitCursor);
    SetScreenCursor(Qt::IBeamCursor);
    EXPECT_EQ(Current(), Qt::IBeamCursor);
    RestoreDefaultCursor();
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

// The screen cursor is one setting: setting it twice and restoring once must not leave an
// hourglass behind, as stacking override cursors would.
TEST_F(ScreenCursorTest, RepeatedSetsDoNotStack)
{
    SaveAndSetCursor(Qt::WaitCursor);
    SaveAndSetCursor(Qt::WaitCursor);
    SetScreenCursor(Qt::BusyCursor);
    RestoreDefaultCursor();
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST(ScreenCursorWithoutApplication, DoesNothing)
{
    if (QCoreApplication::instance())
        GTEST_SKIP() << "an application object exists";
    SaveAndSetCursor(Qt::WaitCursor);
    SetScreenCursor(Qt::IBeamCursor);
    RestoreDefaultCursor();
}

// ---------------------------------------------------------------------------------------------
// TTextFileStream

class TextFileStreamTest : public testing::Test {
protected:
    QString Path(const QString& name) const { return FEnv.WorkDir() + u'/' + name; }
    QString Write(const QByteArray& bytes) { return FEnv.WriteFile(QStringLiteral("t.txt"), bytes); }
    static QByteArray Contents(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
    }
    // Every line until the end of the stream.
    static QStringList Lines(TTextFileStream& s)
    {
        QStringList lines;
        while (!s.EndOfStream()) {
            QString line;
            s.ReadLine(line);
            lines << line;
        }
        return lines;
    }
    TempEnvironment FEnv;
};

TEST_F(TextFileStreamTest, ReadLineEndsOnlyAtCrLfAndKeepsTheCr)
{
    const std::pair<QByteArray, QStringList> cases[] = {
        {"ab\r\ncd", {"ab\r", "cd"}},
        {"ab\r", {"ab\r"}},
        {"ab\r\n", {"ab\r"}},
        {"a\rb\r\n", {"a\rb\r"}},
        {"a\nb\r\nc\n", {"a\nb\r", "c\n"}},
        {"ab\r\r\n", {"ab\r\r"}},
        {"\r\n\r\n", {"\r", "\r"}},
        {"\r", {"\r"}},
        {"\n\r", {"\n\r"}},
        {"", {}},
        {"gr\xC3\xB6\xC3\x9F"
         "e\r\n",
         {QString::fromUtf8("gr\xC3\xB6\xC3\x9F"
                            "e\r")}},
    };
    for (const auto& [bytes, expected] : cases) {
        TTextFileStream s(Write(bytes), fmOpenRead);
        EXPECT_EQ(Lines(s), expected) << bytes.toStdString();
        QString line = QStringLiteral("stale");
        s.ReadLine(line);
        EXPECT_TRUE(line.isEmpty());
    }
}

// The read buffer must not change what a line is where a CR LF pair, a lone CR or a
// multi-byte character straddles a buffer boundary.
TEST_F(TextFileStreamTest, LinesAcrossBufferBoundariesMatchByteByByteReading)
{
    std::mt19937 random(7);
    const char alphabet[] = {'a', 'b', '\r', '\n', '\r', '\xC3', '\xA9'};
    QByteArray bytes;
    while (bytes.size() < 300000)
        bytes += alphabet[random() % sizeof(alphabet)];
    // Runs of plain text make some lines longer than any buffer.
    bytes.insert(1000, QByteArray(200000, 'x'));

    QStringList expected;
    QByteArray line;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        line += bytes[i];
        if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') {
            expected << QString::fromUtf8(line);
            line.clear();
            ++i;
        }
    }
    if (!line.isEmpty())
        expected << QString::fromUtf8(line);

    TTextFileStream s(Write(bytes), fmOpenRead);
    const QStringList got = Lines(s);
    ASSERT_EQ(got.size(), expected.size());
    for (qsizetype i = 0; i < got.size(); ++i)
        ASSERT_EQ(got[i], expected[i]) << "line " << i;
}

TEST_F(TextFileStreamTest, PositionFollowsTheReaderNotTheBuffer)
{
    TTextFileStream s(Write("ab\r\ncd\r\nef"), fmOpenReadWrite);
    QString line;
    s.ReadLine(line);
    EXPECT_EQ(s.Position(), 4);
    char two[2] = {};
    EXPECT_EQ(s.Read(two, 2), 2);
    EXPECT_EQ(std::string(two, 2), "cd");
    EXPECT_EQ(s.Seek(2, TSeekOrigin::soCurrent), 8);
    s.ReadLine(line);
    EXPECT_EQ(S(line), "ef");
    EXPECT_TRUE(s.EndOfStream());

    // A write after a read lands where the reader stood.
    s.SetPosition(0);
    s.ReadLine(line);
    EXPECT_EQ(s.Write("XY", 2), 2);
    s.ReadLine(line);
    EXPECT_EQ(line, QStringLiteral("\r"));
    EXPECT_EQ(Contents(s.FileName()), QByteArray("ab\r\nXY\r\nef"));
}

TEST_F(TextFileStreamTest, WriteLineWritesUtf8AndCrLf)
{
    const QString path = Path(QStringLiteral("out.txt"));
    {
        TTextFileStream s(path, fmCreate);
        s.WriteLine(QStringLiteral("ab"));
        s.WriteLine(QString());
        s.WriteLine(QString::fromUtf8("gr\xC3\xB6\xC3\x9F"
                                      "e"));
        EXPECT_EQ(s.Size(), 15);
        EXPECT_TRUE(s.EndOfStream());
    }
    EXPECT_EQ(Contents(path), QByteArray("ab\r\n\r\ngr\xC3\xB6\xC3\x9F"
                                         "e\r\n"));
    TTextFileStream s(path, fmOpenRead);
    EXPECT_EQ(Lines(s), (QStringList{"ab\r", "\r",
                                     QString::fromUtf8("gr\xC3\xB6\xC3\x9F"
                                                       "e\r")}));
}

TEST_F(TextFileStreamTest, ModesCreateTruncateOrKeepTheFile)
{
    const QString path = Write("0123456789");
    {
        TTextFileStream s(path, fmOpenWrite);
        EXPECT_EQ(s.Write("ab", 2), 2);
    }
    EXPECT_EQ(Contents(path), QByteArray("ab23456789"));
    {
        TTextFileStream s(path, fmOpenRead);
        EXPECT_EQ(s.Size(), 10);
        EXPECT_EQ(s.Write("zz", 2), 0);
        EXPECT_EQ(s.Seek(0, TSeekOrigin::soEnd), 10);
        EXPECT_TRUE(s.EndOfStream());
        EXPECT_EQ(s.Seek(100, TSeekOrigin::soBeginning), 100);
        EXPECT_TRUE(s.EndOfStream());
        char c;
        EXPECT_EQ(s.Read(&c, 1), 0);
    }
    {
        TTextFileStream s(path, fmOpenReadWrite);
        s.SetSize(4);
        EXPECT_EQ(s.Size(), 4);
    }
    EXPECT_EQ(Contents(path), QByteArray("ab23"));
    {
        TTextFileStream s(path, fmCreate);
    }
    EXPECT_EQ(Contents(path), QByteArray());
}

TEST_F(TextFileStreamTest, OpenAndCreateFailuresRaiseFileStreamErrors)
{
    const QString missing = Path(QStringLiteral("missing.txt"));
    const QString inMissingFolder = Path(QStringLiteral("no/such/folder/x.txt"));
    struct Case {
        QString path;
        uint16_t mode;
        bool create;
    };
    const Case cases[] = {
        {missing, fmOpenRead, false},      {missing, fmOpenReadWrite, false}, {FEnv.WorkDir(), fmOpenRead, false},
        {inMissingFolder, fmCreate, true}, {FEnv.WorkDir(), fmCreate, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(S(c.path));
        const QString prefix =
            (c.create ? QStringLiteral("Cannot create file \"%1\". ") : QStringLiteral("Cannot open file \"%1\". "))
                .arg(c.path);
        try {
            TTextFileStream s(c.path, c.mode);
            ADD_FAILURE() << "no exception";
        } catch (const EFileStreamError& e) {
            EXPECT_EQ(c.create, dynamic_cast<const EFCreateError*>(&e) != nullptr);
            EXPECT_EQ(c.create, dynamic_cast<const EFOpenError*>(&e) == nullptr);
            EXPECT_TRUE(e.Message().startsWith(prefix)) << S(e.Message());
            EXPECT_GT(e.Message().size(), prefix.size()) << "the reason is missing";
        }
    }
    EXPECT_FALSE(QFileInfo::exists(missing));
}

} // namespace
