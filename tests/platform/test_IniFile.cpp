/*
 * Exercises TIniFile against real files written into a per-test TempEnvironment. It checks reading
 * rules (trimming, quotes, case folding, comments, first match wins), integer and flag parsing,
 * and listing sections and keys. It checks that writes change only their own lines and keep the
 * file's byte-order mark and line endings, and that values that cannot be stored are refused. It
 * also covers new-file modes, writing through links, failed writes and unwritable places. The last
 * two tests feed damaged and random bytes, and the final one checks that ParseIni and SerializeIni
 * round-trip the parsed sections.
 */
#include "platform/IniFile.h"

#include "platform/Paths.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <random>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {

// Sentinel default handed to the readers, so a test can tell "nothing found" from a found empty
// value, as EmptyValueIsNoDefault and LineWithoutEqualsIsEmptyKey do.
const QString kDefault = QStringLiteral("<default>");

// Each test gets its own TempEnvironment, so files and settings from one test never reach another.
class IniFileTest : public ::testing::Test {
protected:
    QString File(const QByteArray& bytes, const QString& name = QStringLiteral("test.ini"))
    {
        // Returns the path of the written file, which tests pass to TIniFile; the default name is
        // the one the failed-write test expects to be the only file left.
        return FEnv.WriteFile(name, bytes);
    }
    TempEnvironment FEnv;
};

// ---- Reading --------------------------------------------------------------------------------

struct ReadCase {
    // Also becomes the generated test name, so each label must be unique and a valid test
    // identifier.
    const char* Label;
    QByteArray File;
    QString Section, Key;
    QString Expected; // kDefault when the default comes back
};

// Each ReadCase writes its own file and opens a fresh reader on it.
class IniFileRead : public IniFileTest, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(IniFileRead, ReadsAsTheProfileFunctionsDo)
{
    const ReadCase& c = GetParam();
    TIniFile ini(File(c.File));
    // Comparing against kDefault separates a missing key from one whose value is empty.
    EXPECT_EQ(ini.ReadString(c.Section, c.Key, kDefault), c.Expected);
}

// Rules shown by the cases: one matching pair of outer quotes is stripped and inner or unmatched
// quotes stay, so ""x"" reads as "x". Backslashes and commas are plain text. Names match
// case-insensitively, also outside ASCII, and lookup names are trimmed. A ';' makes a comment only
// at the start of a line. The first duplicate key or section wins. A line with no '=' is a key
// with an empty value, and keys before the first section cannot be reached.
INSTANTIATE_TEST_SUITE_P(
    Cases, IniFileRead,
    ::testing::Values(ReadCase{"Plain", "[S]\nk=v\n", "S", "k", "v"},
                      ReadCase{"BlanksAroundEverything", "  [  S  ]  \n \t k \t =  v  w \t\n", "S", "k", "v  w"},
                      ReadCase{"DoubleQuotesKeepInnerBlanks", "[S]\nk=\" padded \"\n", "S", "k", " padded "},
                      ReadCase{"SingleQuotes", "[S]\nk='x'\n", "S", "k", "x"},
                      ReadCase{"MismatchedQuotesStay", "[S]\nk=\"x'\n", "S", "k", "\"x'"},
                      ReadCase{"OnlyOnePairGoes", "[S]\nk=\"\"x\"\"\n", "S", "k", "\"x\""},
                      ReadCase{"LoneQuoteStays", "[S]\nk=\"\n", "S", "k", "\""},
                      ReadCase{"InnerQuotesStay", "[S]\nk=a \"b\" c\n", "S", "k", "a \"b\" c"},
                      ReadCase{"NoEscapingOrLists", "[S]\nk=a\\nb, c\\\\d\n", "S", "k", "a\\nb, c\\\\d"},
                      ReadCase{"CaseOfNames", "[SeCtIoN]\nKeY=v\n", "section", "KEY", "v"},
                      ReadCase{"CaseOfNonAsciiNames", "[ÄÖÜ]\nÉtat=v\n", "äöü", "état", "v"},
                      ReadCase{"LookupNamesTrimmed", "[S]\nk=v\n", " S ", " k ", "v"},
                      ReadCase{"CommentIsNoKey", "[S]\n;k=v\n", "S", ";k", kDefault},
                      ReadCase{"IndentedComment", "[S]\n   ; k=v\nk=w\n", "S", "k", "w"},
                      ReadCase{"SemicolonInValueStays", "[S]\nk=v ; note\n", "S", "k", "v ; note"},
                      ReadCase{"FirstDuplicateKeyWins", "[S]\nk=1\nK=2\n", "S", "k", "1"},
                      ReadCase{"FirstDuplicateSectionWins", "[S]\nk=1\n[s]\nk=2\n", "S", "k", "1"},
                      ReadCase{"LineWithoutEqualsIsEmptyKey", "[S]\nflag\n", "S", "flag", ""},
                      ReadCase{"EmptyValueIsNoDefault", "[S]\nk=\n", "S", "k", ""},
                      ReadCase{"EqualsInValue", "[S]\nk=a=b\n", "S", "k", "a=b"},
                      ReadCase{"MissingKey", "[S]\nk=v\n", "S", "other", kDefault},
                      ReadCase{"MissingSection", "[S]\nk=v\n", "T", "k", kDefault},
                      ReadCase{"KeyBeforeAnySectionIsUnreachable", "k=v\n[S]\n", "S", "k", kDefault},
                      ReadCase{"KeyInNextSectionNotFound", "[S]\n[T]\nk=v\n", "S", "k", kDefault},
                      ReadCase{"TextAfterBracketIgnored", "[S] trailing\nk=v\n", "S", "k", "v"},
                      ReadCase{"Bom", "\xEF\xBB\xBF[S]\nk=v\n", "S", "k", "v"},
                      ReadCase{"CrLf", "[S]\r\nk=v\r\n\r\n[T]\r\nj=w\r\n", "T", "j", "w"},
                      ReadCase{"NoBreakAtEnd", "[S]\nk=v", "S", "k", "v"},
                      ReadCase{"Utf8Value", "[S]\nk=Größe ✓\n", "S", "k", "Größe ✓"}),
    [](const auto& info) { return std::string(info.param.Label); });

// All cases share section [N] as keys k0, k1 and so on. Expected 99 marks a text that fails to
// parse, so the default comes back. Hex is accepted with 0x or $, and "0xFFFFFFFF" wraps to -1. A
// decimal past the int range, trailing letters, fractions or a blank after the sign are refused.
// Outer quotes are stripped before parsing.
TEST_F(IniFileTest, IntegersAndFlagsReadAsTheClassLibraryDoes)
{
    struct Case {
        const char* Text;
        int Expected; // with default 99
    };
    const QList<Case> cases = {
        {"42", 42},
        {"-7", -7},
        {"+8", 8},
        {" 5 ", 5},
        {"0x1F", 31},
        {"0X1f", 31},
        {"$10", 16},
        {"0xFFFFFFFF", -1},
        {"2147483647", INT_MAX},
        {"-2147483648", INT_MIN},
        {"2147483648", 99},
        {"0x100000000", 99},
        {"12abc", 99},
        {"", 99},
        {"0x", 99},
        {"1.5", 99},
        {"- 1", 99},
        {"\"12\"", 12},
    };
    // Key index and list index are the same, which lets the second loop rebuild each key name from
    // i.
    QByteArray file = "[N]\n";
    for (int i = 0; i < cases.size(); ++i)
        file += "k" + QByteArray::number(i) + "=" + cases[i].Text + "\n";
    TIniFile ini(File(file));
    for (int i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].Text);
        const QString key = QStringLiteral("k%1").arg(i);
        EXPECT_EQ(ini.ReadInteger(QStringLiteral("N"), key, 99), cases[i].Expected);
        // ReadBool is expected true only for a text that parses to a nonzero integer; refused
        // texts give the false default. For example "0x" is refused and reads false, and "-7"
        // reads true. No case parses to 99 itself, so 99 can safely mark a refusal.
        EXPECT_EQ(ini.ReadBool(QStringLiteral("N"), key, false), cases[i].Expected != 0 && cases[i].Expected != 99);
    }
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("N"), QStringLiteral("missing"), 99), 99);
    // A true default comes back for a missing key, so ReadBool passes the default through rather
    // than forcing false.
    EXPECT_TRUE(ini.ReadBool(QStringLiteral("N"), QStringLiteral("missing"), true));
}

TEST_F(IniFileTest, ListsSectionsAndKeysInFileOrderOnce)
{
    // The lowercase [commands] block repeats the first section name, [Empty] holds only a comment,
    // "select" has no '=', ";drop=1" is a comment, and USE repeats Use.
    TIniFile ini(File("; header\n"
                      "[Commands]\nselect\nUse=x\n;drop=1\ninsert=\"a b\"\nUSE=dup\n"
                      "[Empty]\n; only a comment\n"
                      "[commands]\nlater=1\n"
                      "[Queries]\nshow=1\n"));
    QStringList list;
    ini.ReadSections(list);
    // Sections are listed once, in the order they first appear; the repeated [commands] adds no
    // entry.
    EXPECT_EQ(list, (QStringList{"Commands", "Empty", "Queries"}));
    ini.ReadSection(QStringLiteral("COMMANDS"), list);
    // "later" is missing because the whole second [commands] block loses to the first, and USE=dup
    // loses to Use.
    EXPECT_EQ(list, (QStringList{"select", "Use", "insert"}));
    ini.ReadSectionValues(QStringLiteral("commands"), list);
    // Values come back unquoted, and the key without '=' is listed as "select=".
    EXPECT_EQ(list, (QStringList{"select=", "Use=x", "insert=a b"}));
    ini.ReadSection(QStringLiteral("Missing"), list);
    // The list is cleared even when the section does not exist.
    EXPECT_TRUE(list.isEmpty());

    EXPECT_TRUE(ini.SectionExists(QStringLiteral("queries")));
    EXPECT_FALSE(ini.SectionExists(QStringLiteral("Empty"))); // no keys counts as absent
    EXPECT_FALSE(ini.SectionExists(QStringLiteral("Missing")));
    EXPECT_TRUE(ini.ValueExists(QStringLiteral("Commands"), QStringLiteral("SELECT")));
    EXPECT_FALSE(ini.ValueExists(QStringLiteral("Commands"), QStringLiteral("drop")));
    // A key that lives only in the losing duplicate section does not exist for lookups either.
    EXPECT_FALSE(ini.ValueExists(QStringLiteral("Commands"), QStringLiteral("later")));
}

// Readers return their defaults for a file that does not exist, the stale list entry is cleared,
// and erasing from the missing file must not create it.
TEST_F(IniFileTest, MissingFileReadsAsEmptyAndIsNotCreated)
{
    const QString path = FEnv.WorkDir() + QStringLiteral("/none.ini");
    TIniFile ini(path);
    EXPECT_EQ(ini.ReadString(QStringLiteral("S"), QStringLiteral("k"), kDefault), kDefault);
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("S"), QStringLiteral("k"), 7), 7);
    QStringList list{"stale"};
    ini.ReadSections(list);
    EXPECT_TRUE(list.isEmpty());
    ini.EraseSection(QStringLiteral("S"));
    ini.DeleteKey(QStringLiteral("S"), QStringLiteral("k"));
    EXPECT_FALSE(QFile::exists(path));
}

// A name with no folder part resolves to the environment's system folder, both for reading and for
// writing. A relative path that has a folder part is kept exactly as given.
TEST_F(IniFileTest, BareNameLivesInTheSystemFolder)
{
    const QString inSystem = FEnv.SystemDir() + QStringLiteral("/tavlocq.ini");
    {
        QFile f(inSystem);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[Commands]\nuse\n");
    }
    TIniFile bare(QStringLiteral("tavlocq.ini"));
    EXPECT_EQ(bare.FileName(), inSystem);
    QStringList keys;
    bare.ReadSection(QStringLiteral("Commands"), keys);
    EXPECT_EQ(keys, QStringList{"use"});
    bare.WriteString(QStringLiteral("Queries"), QStringLiteral("select"), QString());
    // The new section is appended after a blank line, the existing bytes stay as they were, and an
    // empty QString is written as "select=".
    EXPECT_EQ(ReadFileBytes(inSystem), QByteArray("[Commands]\nuse\n\n[Queries]\nselect=\n"));

    const QString relative = QStringLiteral("sub/tavlocq.ini");
    EXPECT_EQ(TIniFile(relative).FileName(), relative);
}

// ---- Writing --------------------------------------------------------------------------------

struct StyleCase {
    const char* Label;
    QByteArray Bom, Eol;
};

class IniFileWriteStyle : public IniFileTest, public ::testing::WithParamInterface<StyleCase> {
protected:
    // Takes text by value so replace edits a copy. Every "\n" becomes the case's line ending and
    // the BOM goes in front, so each expected text is written once in LF form.
    QByteArray Styled(QByteArray text) const { return GetParam().Bom + text.replace("\n", GetParam().Eol); }
};

TEST_P(IniFileWriteStyle, WritesChangeOnlyTheirLinesAndKeepTheFileStyle)
{
    const QString path = File(Styled("; saved connections\n"
                                     "\n"
                                     "[First]\n"
                                     "; the server\n"
                                     "Server = old\n"
                                     "User=sa\n"
                                     "\n"
                                     "[Second]\n"
                                     "x=1\n"));
    TIniFile ini(path);
    // Lookup ignores case, and the existing line is rewritten in the file's own key spelling
    // without the blanks around '='. Its comment line above stays.
    ini.WriteString(QStringLiteral("first"), QStringLiteral("SERVER"), QStringLiteral("new"));
    // A new key goes right after the section's last key, before the blank line that separates
    // sections.
    ini.WriteString(QStringLiteral("First"), QStringLiteral("Database"), QStringLiteral("pubs"));
    // A missing section is added at the end, after a blank separator line.
    ini.WriteInteger(QStringLiteral("Third"), QStringLiteral("n"), -5);
    // WriteBool false stores "0".
    ini.WriteBool(QStringLiteral("Second"), QStringLiteral("flag"), false);
    EXPECT_EQ(ReadFileBytes(path), Styled("; saved connections\n"
                                          "\n"
                                          "[First]\n"
                                          "; the server\n"
                                          "Server=new\n"
                                          "User=sa\n"
                                          "Database=pubs\n"
                                          "\n"
                                          "[Second]\n"
                                          "x=1\n"
                                          "flag=0\n"
                                          "\n"
                                          "[Third]\n"
                                          "n=-5\n"));
    // Another reader sees the writes.
    TIniFile other(path);
    EXPECT_EQ(other.ReadString(QStringLiteral("First"), QStringLiteral("Server"), kDefault), QStringLiteral("new"));
    EXPECT_EQ(other.ReadInteger(QStringLiteral("Third"), QStringLiteral("n"), 0), -5);
}

// EraseSection removes every section whose name matches in any case, together with its comment and
// blank lines. DeleteKey removes every duplicate of the key, so both c=3 and C=dup go.
TEST_P(IniFileWriteStyle, EraseSectionAndDeleteKeyRemoveAllTheirLines)
{
    const QString path = File(Styled("[Keep]\na=1\n"
                                     "[Drop]\n; about drop\nb=2\n\n"
                                     "[Keep2]\nc=3\nC=dup\nd=4\n"
                                     "[drop]\ne=5\n"));
    TIniFile ini(path);
    ini.EraseSection(QStringLiteral("DROP"));
    ini.DeleteKey(QStringLiteral("keep2"), QStringLiteral("c"));
    EXPECT_EQ(ReadFileBytes(path), Styled("[Keep]\na=1\n[Keep2]\nd=4\n"));
    // The same object's view reflects the deletion.
    EXPECT_EQ(ini.ReadString(QStringLiteral("Keep2"), QStringLiteral("c"), kDefault), kDefault);
}

INSTANTIATE_TEST_SUITE_P(Styles, IniFileWriteStyle,
                         ::testing::Values(StyleCase{"Lf", "", "\n"}, StyleCase{"CrLf", "", "\r\n"},
                                           StyleCase{"BomCrLf", "\xEF\xBB\xBF", "\r\n"}),
                         [](const auto& info) { return std::string(info.param.Label); });

// Values that would otherwise be trimmed, unquoted or taken for comments or sections must
// round-trip through a write and a fresh reader. This includes leading and trailing blanks, outer
// quotes, a lone quote, ';' and '[' at the start, and backslashes.
TEST_F(IniFileTest, WrittenValuesReadBackAsWritten)
{
    const QList<QString> values = {
        QStringLiteral("plain"),
        QString(),
        QStringLiteral("  lead"),
        QStringLiteral("trail\t"),
        QStringLiteral("\"quoted\""),
        QStringLiteral("'single'"),
        QStringLiteral("\""),
        QStringLiteral("a=b"),
        QStringLiteral("; not a comment"),
        QStringLiteral("[x]"),
        QStringLiteral("C:\\dir\\file"),
        QStringLiteral("Größe ✓"),
        QStringLiteral("a|b|"),
    };
    const QString path = FEnv.WorkDir() + QStringLiteral("/values.ini");
    {
        // The writer lives in its own block, so the second TIniFile reads the file only after the
        // writer is gone.
        TIniFile ini(path);
        for (int i = 0; i < values.size(); ++i)
            ini.WriteString(QStringLiteral("V"), QStringLiteral("k%1").arg(i), values[i]);
    }
    TIniFile ini(path);
    for (int i = 0; i < values.size(); ++i)
        EXPECT_EQ(ini.ReadString(QStringLiteral("V"), QStringLiteral("k%1").arg(i), kDefault), values[i]);
    EXPECT_TRUE(ReadFileBytes(path).contains("\nk0=plain\n")); // raw where raw reads back
}

// Line breaks can't be stored in any part, and a key can't contain '=' or start with ';' or '['.
// Names are trimmed, so blank ones count as empty. Each case must throw EIniFileException, and
// after all eight the file's bytes must be unchanged.
TEST_F(IniFileTest, UnstorableNamesAndValuesRaiseAndLeaveTheFile)
{
    const QByteArray original = "[S]\nk=v\n";
    const QString path = File(original);
    TIniFile ini(path);
    struct Case {
        const char* Label;
        QString Section, Key, Value;
    };
    const QList<Case> cases = {
        {"BreakInValue", "S", "k", "two\nlines"}, {"CrInValue", "S", "k", "a\rb"},
        {"EqualsInKey", "S", "a=b", "v"},         {"EmptyKey", "S", "  ", "v"},
        {"CommentKey", "S", ";k", "v"},           {"BracketKey", "S", "[k", "v"},
        {"EmptySection", " ", "k", "v"},          {"BreakInSection", "S\nT", "k", "v"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Label);
        EXPECT_THROW(ini.WriteString(c.Section, c.Key, c.Value), EIniFileException);
    }
    EXPECT_EQ(ReadFileBytes(path), original);
}

// A file created by a write gets mode 0644, while a file that already exists keeps its mode
// through the replacement, here 0600.
TEST_F(IniFileTest, NewFilesAre0644AndExistingModesStay)
{
    const QString fresh = FEnv.WorkDir() + QStringLiteral("/fresh.ini");
    TIniFile(fresh).WriteString(QStringLiteral("S"), QStringLiteral("k"), QStringLiteral("v"));
    const QString priv = File("[S]\n", QStringLiteral("private.ini"));
    ASSERT_TRUE(QFile::setPermissions(priv, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    TIniFile(priv).WriteString(QStringLiteral("S"), QStringLiteral("k"), QStringLiteral("v"));
    struct stat st;
    ASSERT_EQ(::stat(QFile::encodeName(fresh).constData(), &st), 0);
    // The mask 07777 also covers the setuid, setgid and sticky bits, so none of them may be set.
    EXPECT_EQ(st.st_mode & 07777, 0644u);
    ASSERT_EQ(::stat(QFile::encodeName(priv).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
}

// After a write through a symbolic link, the path must still be a link and the linked file must
// hold the new text.
TEST_F(IniFileTest, WriteThroughALinkReplacesTheTarget)
{
    const QString target = File("[S]\nk=old\n", QStringLiteral("real.ini"));
    const QString link = FEnv.WorkDir() + QStringLiteral("/link.ini");
    ASSERT_TRUE(QFile::link(target, link));
    TIniFile(link).WriteString(QStringLiteral("S"), QStringLiteral("k"), QStringLiteral("new"));
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(ReadFileBytes(target), QByteArray("[S]\nk=new\n"));
}

// ---- Failures and damage ----------------------------------------------------------------------

TEST_F(IniFileTest, FailedWriteRaisesAndLeavesTheOldFileIntact)
{
    const QByteArray original = "; keep\n[S]\nk=old\n";
    const QString path = File(original);
    TIniFile ini(path);
    // Reading first loads the old content into the object, and the last check shows that this view
    // survives the failed write.
    EXPECT_EQ(ini.ReadString(QStringLiteral("S"), QStringLiteral("k"), kDefault), QStringLiteral("old"));
    try {
        // Under this limit of 8 bytes the write fails with EFBIG, as the expected message shows,
        // in the form "Unable to write to <path>: <system error text>".
        FileSizeLimit limit(8);
        ini.WriteString(QStringLiteral("S"), QStringLiteral("k"), QStringLiteral("new"));
        ADD_FAILURE() << "the write went through";
    } catch (const EIniFileException& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Unable to write to ") + path + QStringLiteral(": ") +
                                   QString::fromLocal8Bit(std::strerror(EFBIG)));
    }
    EXPECT_EQ(ReadFileBytes(path), original);
    // The temporary file made for the write must be removed when the write fails.
    EXPECT_EQ(QDir(FEnv.WorkDir()).entryList(QDir::Files), QStringList{"test.ini"}); // no temp file left
    EXPECT_EQ(ini.ReadString(QStringLiteral("S"), QStringLiteral("k"), kDefault), QStringLiteral("old"));
}

// Three places where no file can be written: an existing folder, a path under a regular file, and
// a name inside /proc. Each reads as empty and each write throws, and the folder's contents stay.
TEST_F(IniFileTest, UnwritablePlacesRaiseAndReadAsEmpty)
{
    const QString folder = FEnv.WorkDir() + QStringLiteral("/folder.ini");
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/inside")));
    const QString underFile = File("x", QStringLiteral("plain")) + QStringLiteral("/a.ini");
    for (const QString& path : {folder, underFile, QStringLiteral("/proc/tavlo-no-such.ini")}) {
        SCOPED_TRACE(path.toStdString());
        TIniFile ini(path);
        EXPECT_EQ(ini.ReadString(QStringLiteral("S"), QStringLiteral("k"), kDefault), kDefault);
        EXPECT_THROW(ini.WriteString(QStringLiteral("S"), QStringLiteral("k"), QStringLiteral("v")), EIniFileException);
    }
    EXPECT_TRUE(QFileInfo(folder + QStringLiteral("/inside")).isDir());
}

TEST_F(IniFileTest, DamagedBytesDoNotStopReadingAndSurviveAWrite)
{
    static const char kJunk[] = "\x00\xff\xfe\x80 junk [\x00]\n";
    // kJunk contains NUL bytes, so its length comes from sizeof minus the terminator and not from
    // strlen.
    const QByteArray junk(kJunk, sizeof kJunk - 1);
    // After the junk line, the bytes hold an unclosed section name with a broken UTF-8 byte, a
    // line with an empty key, and binary image-header bytes with a lone CR.
    const QByteArray original = junk + "[S]\nk=v\n[\xc3\n=novalue\n\x89PNG\r\n\x1a\n";
    const QString path = File(original);
    TIniFile ini(path);
    // The intact [S] section is still found in spite of the lines around it.
    EXPECT_EQ(ini.ReadString(QStringLiteral("S"), QStringLiteral("k"), kDefault), QStringLiteral("v"));
    ini.WriteString(QStringLiteral("T"), QStringLiteral("new"), QStringLiteral("1"));
    // The undecodable lines keep their bytes.
    EXPECT_EQ(ReadFileBytes(path), original + "\n[T]\nnew=1\n");
}

TEST_F(IniFileTest, RandomBinaryFilesParseWithoutHarm)
{
    // A fixed seed makes all 200 rounds repeat exactly from run to run.
    std::mt19937 rng(20240611);
    for (int round = 0; round < 200; ++round) {
        // Each file is 0 to 599 bytes long.
        QByteArray bytes(static_cast<qsizetype>(rng() % 600), '\0');
        for (char& b : bytes) {
            // Draws 0 to 9 pick one of the ten characters the parser treats specially, and draws
            // 10 to 15 take a raw byte.
            const unsigned r = rng() % 16;
            // Mostly the characters that matter to the parser, some raw bytes.
            b = r < 10 ? "[]=;\"' \r\n\t"[r] : static_cast<char>(rng());
        }
        const QString path = File(bytes, QStringLiteral("r.ini"));
        TIniFile ini(path);
        QStringList sections, keys;
        ini.ReadSections(sections);
        for (const QString& s : sections) {
            ini.ReadSection(s, keys);
            for (const QString& k : keys)
                (void)ini.ReadString(s, k, QString());
        }
        const IniDocument doc = ParseIni(bytes);
        // Serializing the parsed document and parsing it again must give the same sections. This
        // checks the structure, not byte equality.
        EXPECT_EQ(ParseIni(SerializeIni(doc)).Sections(), doc.Sections());
    }
}

} // namespace
