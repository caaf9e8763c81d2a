/*
 * Tests the file-backed TRegistry: typed values and awkward text survive the hive file, names
 * match without case, keys open by relative or absolute path, and MoveKey copies whole trees. Most
 * tests write through one TRegistry, let CloseKey or the destructor flush it, then check a fresh
 * registry from FromFile that can only know what reached the file. Later groups run several
 * processes at once and check that no write is lost and that LockedUpdate rolls back on failure.
 * The rest cover damaged hives and their ".corrupt" copies, failed writes, links, special files,
 * and the sweep of leftover temporary files.
 */
#include "platform/Registry.h"

#include "platform/Paths.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <climits>
#include <csignal>
#include <functional>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Absolute path used by most tests; the leading backslash makes OpenKey start at the root, not at
// the key that is open.
const QString kKey = QStringLiteral("\\Software\\Varnholt Research\\Tavlo");

// Returns an empty array when the file cannot be opened, so a missing hive and an empty one
// compare equal; tests that compare against an earlier read first assert that the earlier read is
// non-empty.
QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The ASSERT macros in a void helper return only from this helper on failure; the calling test
// carries on, so a bad write shows up later as a failed check on the content.
void WriteAllBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

class RegistryTest : public ::testing::Test {
protected:
    // Resolves the hive path when called, so it follows the settings folder variable; tests that
    // point that variable elsewhere with qputenv get the new location from later calls.
    QString Hive(HKEY root = HKEY_CURRENT_USER) const { return RegistryHiveFileName(root); }

    // A registry that knows only what the hive file holds: it reads a copy under another path,
    // so this process's cached hive cannot answer for the file.
    std::unique_ptr<TRegistry> FromFile(HKEY root = HKEY_CURRENT_USER)
    {
        // Each copy's temporary folder is kept in FCopies until the fixture ends, so the copy
        // stays on disk for as long as the returned registry is used.
        FCopies.push_back(std::make_unique<QTemporaryDir>());
        const QString dir = FCopies.back()->path();
        const QString name = QFileInfo(Hive(root)).fileName();
        // EXPECT rather than ASSERT because this method returns a value; if the hive is missing,
        // the copy fails and the registry sees an empty folder.
        EXPECT_TRUE(QFile::copy(Hive(root), dir + QLatin1Char('/') + name));
        // The settings folder variable points at the copy only while the registry is built and is
        // restored straight after. The copy therefore relies on TRegistry choosing its file when
        // it is constructed, and later Hive() calls still name the real hive.
        const QByteArray old = qgetenv("TAVLO_CONFIG_DIR");
        qputenv("TAVLO_CONFIG_DIR", QFile::encodeName(dir));
        auto reg = std::make_unique<TRegistry>(root);
        qputenv("TAVLO_CONFIG_DIR", old);
        return reg;
    }

    // Per-test environment whose ConfigDir holds the hive and whose WorkDir holds other files;
    // later tests rely on no hive existing when a test starts.
    TempEnvironment FEnv;
    // Owns the temporary folders made by FromFile.
    std::vector<std::unique_ptr<QTemporaryDir>> FCopies;
};

// ---- Values survive the file ----------------------------------------------------------------

struct TextCase {
    // Becomes the instantiated test's name through the name generator passed to
    // INSTANTIATE_TEST_SUITE_P.
    const char* Label;
    // Used at once as a value name, as value data and, where allowed, as a subkey name.
    QString Text;
};

class RegistryTextRoundTrip : public RegistryTest, public ::testing::WithParamInterface<TextCase> {};

TEST_P(RegistryTextRoundTrip, StringNamesAndKeysSurviveTheFileExactly)
{
    const QString text = GetParam().Text;
    {
        TRegistry reg;
        ASSERT_TRUE(reg.OpenKey(kKey, true));
        // Using the text as its own name checks the escaping of names as well as of data.
        reg.WriteString(text, text);
        reg.WriteExpandString(QStringLiteral("expand"), text);
        reg.WriteString(QStringLiteral("x"), text);
        // A backslash separates path parts and an empty relative name means the open key itself,
        // so these texts cannot name a subkey and skip that check.
        if (!text.isEmpty() && !text.contains(QLatin1Char('\\'))) {
            ASSERT_TRUE(reg.CreateKey(text));
        }
        reg.CloseKey();
    }
    auto reg = FromFile();
    ASSERT_TRUE(reg->OpenKey(kKey, false));
    EXPECT_EQ(reg->ReadString(QStringLiteral("x")), text);
    EXPECT_EQ(reg->ReadString(QStringLiteral("expand")), text);
    // The expand-string type must survive as well as the text; a plain-string read of it still
    // returns the text.
    EXPECT_EQ(reg->GetDataType(QStringLiteral("expand")), rdExpandString);
    QStringList names;
    reg->GetValueNames(names);
    // For the Empty case the name is the default value, which GetValueNames must also list.
    EXPECT_TRUE(names.contains(text));
    EXPECT_EQ(reg->ReadString(text), text);
    if (!text.isEmpty() && !text.contains(QLatin1Char('\\'))) {
        // GetKeyNames replaces the list's contents rather than appending, so the value names
        // gathered above do not appear in the result.
        reg->GetKeyNames(names);
        EXPECT_EQ(names, QStringList{text});
    }
}

// Cases include embedded and trailing NULs, line breaks, text that looks like the file's own
// quoting, sections, comments or escapes, control characters, non-ASCII text, surrogate pairs,
// unpaired surrogates with no well-formed UTF-8 form, and blanks at both ends; each must come back
// exactly.
INSTANTIATE_TEST_SUITE_P(
    Texts, RegistryTextRoundTrip,
    ::testing::Values(TextCase{"Empty", QString()}, TextCase{"Plain", QStringLiteral("plain text")},
                      TextCase{"Nul", QStringLiteral("a") + QChar(u'\0') + QStringLiteral("b") + QChar(u'\0')},
                      TextCase{"LineBreaks", QStringLiteral("one\r\ntwo\nthree\r")},
                      TextCase{"Quotes", QStringLiteral("\"quoted\" 'single' =\"=")},
                      TextCase{"Backslashes", QStringLiteral("C:\\path\\ \\\" \\n \\u0041")},
                      TextCase{"Brackets", QStringLiteral("[not a section] ; nor a comment %41 %%")},
                      TextCase{"Controls", QStringLiteral("\t\x01\x1f\x7f")},
                      TextCase{"NonAscii", QStringLiteral("Größe ✓ 日本語 café")},
                      TextCase{"Surrogates", QString::fromUtf16(u"\U0001F600 ok")},
                      TextCase{"LoneSurrogate",
                               QStringLiteral("x") + QChar(0xD800) + QStringLiteral("y") + QChar(0xDC00)},
                      TextCase{"BlanksAtEnds", QStringLiteral("  padded  ")}),
    [](const auto& info) { return std::string(info.param.Label); });

TEST_F(RegistryTest, IntegersBinaryAndFloatsSurviveTheFile)
{
    // INT_MIN and INT_MAX check that the sign and the full 32-bit range survive, not just small
    // values.
    const QList<int> ints = {0, 1, -1, 42, INT_MIN, INT_MAX};
    QByteArray all;
    // Fills all with every byte value 0 to 255 once, so each byte must round-trip through the
    // file.
    for (int i = 0; i < 256; ++i)
        all.append(static_cast<char>(i));
    // The empty blob and the single zero byte check the two smallest sizes, which a text format
    // could easily mix up with "no value".
    const QList<QByteArray> blobs = {QByteArray(), QByteArray("\0", 1), all};
    {
        TRegistry reg;
        ASSERT_TRUE(reg.OpenKey(kKey, true));
        for (int i = 0; i < ints.size(); ++i)
            reg.WriteInteger(QStringLiteral("int%1").arg(i), ints[i]);
        for (int i = 0; i < blobs.size(); ++i)
            reg.WriteBinaryData(QStringLiteral("bin%1").arg(i), blobs[i]);
        // Read back below with exact equality, so the stored form must keep every bit of the
        // double, not a rounded decimal.
        reg.WriteFloat(QStringLiteral("float"), -1234.5678e-9);
        reg.WriteBool(QStringLiteral("flag"), true);
    } // the destructor writes
    auto reg = FromFile();
    ASSERT_TRUE(reg->OpenKey(kKey, false));
    for (int i = 0; i < ints.size(); ++i) {
        EXPECT_EQ(reg->ReadInteger(QStringLiteral("int%1").arg(i)), ints[i]);
        EXPECT_EQ(reg->GetDataType(QStringLiteral("int%1").arg(i)), rdInteger);
    }
    for (int i = 0; i < blobs.size(); ++i) {
        EXPECT_EQ(reg->ReadBinaryData(QStringLiteral("bin%1").arg(i)), blobs[i]);
        // For binary data GetDataSize is the byte count: 0, 1 and 256 here.
        EXPECT_EQ(reg->GetDataSize(QStringLiteral("bin%1").arg(i)), blobs[i].size());
    }
    EXPECT_EQ(reg->ReadFloat(QStringLiteral("float")), -1234.5678e-9);
    EXPECT_TRUE(reg->ReadBool(QStringLiteral("flag")));
    // A bool is stored as an integer value, not as a type of its own.
    EXPECT_EQ(reg->GetDataType(QStringLiteral("flag")), rdInteger);
}

TEST_F(RegistryTest, WrongTypeAndMissingValuesRaiseTheLibraryMessages)
{
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(kKey, true));
    reg.WriteString(QStringLiteral("Text"), QStringLiteral("12"));
    reg.WriteInteger(QStringLiteral("Number"), 12);

    // Returns the message of the first ERegistryException thrown by f, or a placeholder when
    // nothing is thrown; exceptions of other types escape the lambda and fail the test.
    auto message = [](const std::function<void()>& f) {
        try {
            f();
        } catch (const ERegistryException& e) {
            return e.Message();
        }
        return QStringLiteral("<no exception>");
    };
    // ReadInteger refuses a string value even when its text, "12", would parse as a number; the
    // type check comes first.
    EXPECT_EQ(message([&] { reg.ReadInteger(QStringLiteral("Text")); }),
              QStringLiteral("Invalid data type for 'Text'"));
    EXPECT_EQ(message([&] { reg.ReadString(QStringLiteral("Number")); }),
              QStringLiteral("Invalid data type for 'Number'"));
    EXPECT_EQ(message([&] { reg.ReadBinaryData(QStringLiteral("Text")); }),
              QStringLiteral("Invalid data type for 'Text'"));
    EXPECT_EQ(message([&] { reg.ReadInteger(QStringLiteral("Gone")); }),
              QStringLiteral("Failed to get data for 'Gone'"));
    // Unlike ReadInteger, ReadString and ReadBinaryData return an empty result for a missing value
    // instead of throwing.
    EXPECT_EQ(reg.ReadString(QStringLiteral("Gone")), QString());
    EXPECT_EQ(reg.ReadBinaryData(QStringLiteral("Gone")), QByteArray());
    // -1 and rdUnknown are the missing-value answers, which keeps them apart from an empty value
    // of size 0.
    EXPECT_EQ(reg.GetDataSize(QStringLiteral("Gone")), -1);
    EXPECT_EQ(reg.GetDataType(QStringLiteral("Gone")), rdUnknown);
    EXPECT_EQ(reg.GetDataSize(QStringLiteral("Text")), 6); // two UTF-16 units and the terminator
}

// ---- Names ----------------------------------------------------------------------------------

TEST_F(RegistryTest, NamesMatchWithoutCaseKeepTheirFirstSpellingAndOrder)
{
    {
        // Written in one object and checked in a fresh copy, so order, spelling and case matching
        // are all properties of the file.
        TRegistry reg;
        ASSERT_TRUE(reg.OpenKey(kKey, true));
        // Subkeys are created out of alphabetical order to show they are listed in creation order,
        // not sorted.
        for (const char* k : {"Zeta", "alpha", "Mid"})
            ASSERT_TRUE(reg.CreateKey(QLatin1String(k)));
        reg.WriteString(QStringLiteral("b"), QStringLiteral("1"));
        reg.WriteString(QStringLiteral("Alpha"), QStringLiteral("2"));
        reg.WriteString(QStringLiteral("c"), QStringLiteral("3"));
        reg.WriteString(QStringLiteral("ALPHA"), QStringLiteral("changed")); // same value, new spelling
        ASSERT_TRUE(reg.CreateKey(QStringLiteral("ZETA")));                  // already there
        reg.CloseKey();
    }
    auto reg = FromFile();
    // Every part is spelled in a different case from the stored key, and the open still succeeds.
    ASSERT_TRUE(reg->OpenKey(QStringLiteral("\\SOFTWARE\\varnholt research\\TAVLO"), false));
    // CurrentPath reports the spelling stored when the key was created, with no leading backslash,
    // not the spelling passed to OpenKey.
    EXPECT_EQ(reg->CurrentPath(), QStringLiteral("Software\\Varnholt Research\\Tavlo"));
    QStringList names;
    reg->GetKeyNames(names);
    EXPECT_EQ(names, (QStringList{"Zeta", "alpha", "Mid"}));
    reg->GetValueNames(names);
    // "ALPHA" matched the existing "Alpha", so the value kept its first spelling and its place
    // between "b" and "c"; only its data changed.
    EXPECT_EQ(names, (QStringList{"b", "Alpha", "c"}));
    EXPECT_EQ(reg->ReadString(QStringLiteral("aLpHa")), QStringLiteral("changed"));
    EXPECT_TRUE(reg->KeyExists(QStringLiteral("mid")));
}

TEST_F(RegistryTest, KeyAndValueMayShareANameAndTheEmptyNameIsTheDefaultValue)
{
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(kKey, true));
    reg.WriteString(QStringLiteral("Initialization"), QStringLiteral("value"));
    // The empty name addresses the key's default value, kept apart from every named value.
    reg.WriteString(QString(), QStringLiteral("default"));
    // Keys and values are looked up separately, so a subkey may share a name with a value and
    // neither hides the other.
    ASSERT_TRUE(reg.CreateKey(QStringLiteral("Initialization")));
    reg.CloseKey();
    auto copy = FromFile();
    ASSERT_TRUE(copy->OpenKey(kKey, false));
    EXPECT_EQ(copy->ReadString(QStringLiteral("Initialization")), QStringLiteral("value"));
    EXPECT_EQ(copy->ReadString(QString()), QStringLiteral("default"));
    EXPECT_TRUE(copy->KeyExists(QStringLiteral("Initialization")));
}

// ---- Keys -----------------------------------------------------------------------------------

TEST_F(RegistryTest, OpenKeyIsRelativeToTheOpenKeyUnlessItStartsWithABackslash)
{
    // One call to OpenKey: Opens is the expected result and PathAfter is the CurrentPath expected
    // afterwards, whether or not the open succeeded.
    struct Step {
        QString Key;
        bool CanCreate;
        bool Opens;
        QString PathAfter;
    };
    // The first path has a doubled leading backslash, a doubled separator and a trailing
    // backslash; the empty parts are dropped, so it ends up at a two-part path. The failed
    // "Missing" open keeps the current key. The empty name reopens the current key, and the
    // relative open in lower case still reports the stored spelling.
    const QList<Step> steps = {
        {QStringLiteral("\\\\Software\\\\Varnholt Research\\"), true, true,
         QStringLiteral("Software\\Varnholt Research")},
        {QStringLiteral("Tavlo"), true, true, QStringLiteral("Software\\Varnholt Research\\Tavlo")},
        {QStringLiteral("Initialization"), true, true,
         QStringLiteral("Software\\Varnholt Research\\Tavlo\\Initialization")},
        {QStringLiteral("Missing"), false, false, QStringLiteral("Software\\Varnholt Research\\Tavlo\\Initialization")},
        {QStringLiteral("\\Software"), false, true, QStringLiteral("Software")},
        {QStringLiteral("varnholt research\\tavlo"), false, true, QStringLiteral("Software\\Varnholt Research\\Tavlo")},
        {QString(), false, true, QStringLiteral("Software\\Varnholt Research\\Tavlo")},
        {QStringLiteral("\\Other"), true, true, QStringLiteral("Other")},
    };
    // A single object runs every step, so each relative step starts from the key left open by the
    // step before it.
    TRegistry reg;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.Key.toStdString());
        EXPECT_EQ(reg.OpenKey(s.Key, s.CanCreate), s.Opens);
        EXPECT_EQ(reg.CurrentPath(), s.PathAfter);
    }
    reg.CloseKey();
    // With no key open a relative name starts at the root.
    EXPECT_TRUE(reg.OpenKey(QStringLiteral("Software\\Varnholt Research"), false));
}

// Only reading calls, a refused open and a read-only open are made, so no hive file may appear.
TEST_F(RegistryTest, KeyExistsAndFailedOpenCreateNothing)
{
    {
        TRegistry reg;
        EXPECT_FALSE(reg.KeyExists(QStringLiteral("\\A\\B")));
        EXPECT_FALSE(reg.OpenKey(QStringLiteral("\\A\\B"), false));
        EXPECT_FALSE(reg.OpenKeyReadOnly(QStringLiteral("\\A")));
        // With no key open there are no subkeys to report, and GetKeyNames gives an empty list
        // rather than failing.
        EXPECT_FALSE(reg.HasSubKeys());
        QStringList names;
        reg.GetKeyNames(names);
        EXPECT_TRUE(names.isEmpty());
    }
    EXPECT_FALSE(QFile::exists(Hive()));
}

TEST_F(RegistryTest, DeleteKeyRemovesEverythingBelow)
{
    TRegistry reg;
    // One call creates all three levels of the path.
    ASSERT_TRUE(reg.OpenKey(QStringLiteral("\\A\\B\\C"), true));
    reg.WriteString(QStringLiteral("v"), QStringLiteral("deep"));
    ASSERT_TRUE(reg.OpenKey(QStringLiteral("\\A"), false));
    reg.WriteString(QStringLiteral("v"), QStringLiteral("top"));
    EXPECT_TRUE(reg.HasSubKeys());
    reg.CloseKey();

    // A missing key makes DeleteKey return false rather than throw.
    EXPECT_FALSE(reg.DeleteKey(QStringLiteral("\\Missing")));
    EXPECT_TRUE(reg.DeleteKey(QStringLiteral("a"))); // relative to the root, any case
    EXPECT_FALSE(reg.KeyExists(QStringLiteral("\\A\\B\\C")));
    EXPECT_FALSE(reg.KeyExists(QStringLiteral("\\A")));
    // A key created again under the same name starts empty.
    ASSERT_TRUE(reg.OpenKey(QStringLiteral("\\A"), true));
    EXPECT_FALSE(reg.HasSubKeys());
    EXPECT_FALSE(reg.ValueExists(QStringLiteral("v")));
    reg.CloseKey();
    // The copy shows that both the recursive delete and the empty re-creation reached the file.
    auto copy = FromFile();
    EXPECT_FALSE(copy->KeyExists(QStringLiteral("\\A\\B")));
    EXPECT_TRUE(copy->KeyExists(QStringLiteral("\\A")));
}

TEST_F(RegistryTest, ReadOnlyKeyAndNoOpenKeyRefuseWrites)
{
    {
        TRegistry reg;
        ASSERT_TRUE(reg.OpenKey(kKey, true));
        reg.WriteString(QStringLiteral("Keep"), QStringLiteral("me"));
    }
    TRegistry reg;
    // With no key open there is nowhere to write, so the write throws instead of being ignored.
    EXPECT_THROW(reg.WriteString(QStringLiteral("Loose"), QStringLiteral("x")), ERegistryException);
    ASSERT_TRUE(reg.OpenKeyReadOnly(kKey));
    EXPECT_EQ(reg.ReadString(QStringLiteral("Keep")), QStringLiteral("me"));
    try {
        reg.WriteString(QStringLiteral("Keep"), QStringLiteral("changed"));
        ADD_FAILURE() << "write to a read-only key went through";
    } catch (const ERegistryException& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Failed to set data for 'Keep'"));
    }
    // Each typed write on a read-only key throws; DeleteValue below instead reports the refusal as
    // false.
    EXPECT_THROW(reg.WriteInteger(QStringLiteral("N"), 1), ERegistryException);
    EXPECT_THROW(reg.WriteBinaryData(QStringLiteral("B"), QByteArray("x")), ERegistryException);
    EXPECT_FALSE(reg.DeleteValue(QStringLiteral("Keep")));
    EXPECT_EQ(reg.ReadString(QStringLiteral("Keep")), QStringLiteral("me"));
    // Opening for writing lifts it.
    ASSERT_TRUE(reg.OpenKey(kKey, false));
    EXPECT_NO_THROW(reg.WriteString(QStringLiteral("Keep"), QStringLiteral("changed")));
    // The name is matched without case: "keep" deletes "Keep".
    EXPECT_TRUE(reg.DeleteValue(QStringLiteral("keep")));
    EXPECT_FALSE(reg.ValueExists(QStringLiteral("Keep")));
}

// ---- MoveKey --------------------------------------------------------------------------------

// Old: Quenby { Version="3", N=7, Intialization { Font="Courier" { Sub { deep=1 } } } }
class RegistryMoveKey : public RegistryTest {
protected:
    // Builds the old tree that ExpectOldTreeAt checks, with two values on the top key, one value
    // on the middle key and one on the innermost key.
    void SetUp() override
    {
        TRegistry reg;
        ASSERT_TRUE(reg.OpenKey(QStringLiteral("\\Software\\Varnholt Research\\Quenby"), true));
        reg.WriteString(QStringLiteral("Version"), QStringLiteral("3"));
        reg.WriteInteger(QStringLiteral("N"), 7);
        // A relative path creates both missing levels below the open key in one call.
        ASSERT_TRUE(reg.OpenKey(QStringLiteral("Intialization\\Sub"), true));
        reg.WriteInteger(QStringLiteral("deep"), 1);
        // Returns to the middle key by an absolute path to give it its own value after the
        // innermost key was filled.
        ASSERT_TRUE(reg.OpenKey(QStringLiteral("\\Software\\Varnholt Research\\Quenby\\Intialization"), false));
        reg.WriteString(QStringLiteral("Font"), QStringLiteral("Courier"));
        reg.CloseKey();
    }
    // Walks the tree by relative read-only opens, so the check writes nothing; the expected value
    // order also checks that a copy keeps the order of its source.
    static void ExpectOldTreeAt(TRegistry& reg, const QString& key)
    {
        SCOPED_TRACE(key.toStdString());
        // ASSERT inside this helper returns only from the helper, so a missing key ends this check
        // while the calling test goes on.
        ASSERT_TRUE(reg.OpenKeyReadOnly(key));
        QStringList names;
        reg.GetValueNames(names);
        EXPECT_EQ(names, (QStringList{"Version", "N"}));
        EXPECT_EQ(reg.ReadString(QStringLiteral("Version")), QStringLiteral("3"));
        EXPECT_EQ(reg.ReadInteger(QStringLiteral("N")), 7);
        ASSERT_TRUE(reg.OpenKeyReadOnly(QStringLiteral("Intialization")));
        EXPECT_EQ(reg.ReadString(QStringLiteral("Font")), QStringLiteral("Courier"));
        ASSERT_TRUE(reg.OpenKeyReadOnly(QStringLiteral("Sub")));
        EXPECT_EQ(reg.ReadInteger(QStringLiteral("deep")), 1);
        reg.CloseKey();
    }
};

TEST_F(RegistryMoveKey, MovesValuesAndSubkeysAndDeletesTheOld)
{
    {
        TRegistry reg;
        ASSERT_TRUE(reg.OpenKey(QStringLiteral("\\Software\\Varnholt Research"), false));
        reg.MoveKey(QStringLiteral("Quenby"), QStringLiteral("Tavlo"), true); // relative to the open key
        reg.CloseKey();
    }
    // The copy shows that both the new tree and the deletion of the old one reached the file.
    auto reg = FromFile();
    EXPECT_FALSE(reg->KeyExists(QStringLiteral("\\Software\\Varnholt Research\\Quenby")));
    ExpectOldTreeAt(*reg, kKey);
}

TEST_F(RegistryMoveKey, KeepsTheOldWithoutDeleteFlag)
{
    TRegistry reg;
    // Absolute paths let MoveKey work with no key open; without the delete flag the source stays
    // as it was.
    reg.MoveKey(QStringLiteral("\\Software\\Varnholt Research\\Quenby"), kKey, false);
    ExpectOldTreeAt(reg, kKey);
    ExpectOldTreeAt(reg, QStringLiteral("\\Software\\Varnholt Research\\Quenby"));
}

TEST_F(RegistryMoveKey, DoesNothingWhenOldIsMissingOrNewExists)
{
    TRegistry reg;
    // A missing source does nothing, and not even an empty target key is created.
    reg.MoveKey(QStringLiteral("\\Software\\Varnholt Research\\Nothing"), kKey, true);
    EXPECT_FALSE(reg.KeyExists(kKey));

    ASSERT_TRUE(reg.OpenKey(kKey, true));
    reg.WriteString(QStringLiteral("Mine"), QStringLiteral("1"));
    reg.CloseKey();
    // The target exists already, so nothing is merged into it: the source keeps its tree and the
    // target keeps only its own value and no subkeys.
    reg.MoveKey(QStringLiteral("\\Software\\Varnholt Research\\Quenby"), kKey, true);
    ExpectOldTreeAt(reg, QStringLiteral("\\Software\\Varnholt Research\\Quenby"));
    ASSERT_TRUE(reg.OpenKeyReadOnly(kKey));
    QStringList names;
    reg.GetValueNames(names);
    EXPECT_EQ(names, QStringList{"Mine"});
    EXPECT_FALSE(reg.HasSubKeys());
}

TEST_F(RegistryMoveKey, MoveBelowItselfFinishes)
{
    TRegistry reg;
    const QString old = QStringLiteral("\\Software\\Varnholt Research\\Quenby");
    // The target lies inside the source; the call must end rather than copy what it has just
    // copied.
    reg.MoveKey(old, old + QStringLiteral("\\Inner"), false);
    ExpectOldTreeAt(reg, old + QStringLiteral("\\Inner"));
    ASSERT_TRUE(reg.OpenKeyReadOnly(old + QStringLiteral("\\Inner")));
    QStringList names;
    reg.GetKeyNames(names);
    EXPECT_EQ(names, QStringList{"Intialization"}); // the copy holds no copy of itself
}

// ---- Sharing ----------------------------------------------------------------------------------

TEST_F(RegistryTest, ObjectsInOneProcessSeeEachOthersWritesAtOnce)
{
    // Two objects in one process share the same in-memory settings, so neither has to close a key
    // for the other to see a change.
    TRegistry writer, reader;
    ASSERT_TRUE(writer.OpenKey(kKey, true));
    writer.WriteString(QStringLiteral("A"), QStringLiteral("1"));
    ASSERT_TRUE(reader.OpenKey(kKey, false));
    EXPECT_EQ(reader.ReadString(QStringLiteral("A")), QStringLiteral("1"));
    // The sharing works in both directions: a delete through the reader hides the value from the
    // writer.
    ASSERT_TRUE(reader.DeleteValue(QStringLiteral("A")));
    EXPECT_FALSE(writer.ValueExists(QStringLiteral("A")));
}

TEST_F(RegistryTest, ManyWritesReachTheFileOnlyWhenTheKeyCloses)
{
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(kKey, true));
    for (int i = 0; i < 200; ++i)
        reg.WriteString(QStringLiteral("Option%1").arg(i), QString::number(i));
    // Writes are held in memory while the key stays open; even 200 of them create no file.
    EXPECT_FALSE(QFile::exists(Hive()));
    reg.CloseKey();
    auto copy = FromFile();
    ASSERT_TRUE(copy->OpenKey(kKey, false));
    QStringList names;
    copy->GetValueNames(names);
    EXPECT_EQ(names.size(), 200);
    EXPECT_EQ(copy->ReadString(QStringLiteral("Option199")), QStringLiteral("199"));
}

TEST_F(RegistryTest, ConcurrentProcessesLoseNoWrites)
{
    // Four children write 40 values each, 160 values that must all end up in the file next to the
    // parent's value.
    constexpr int kChildren = 4, kValues = 40;
    {
        TRegistry warm; // the parent holds a cached copy that the children outdate
        ASSERT_TRUE(warm.OpenKey(kKey, true));
        warm.WriteString(QStringLiteral("parent"), QStringLiteral("before"));
        warm.CloseKey();
    }
    std::vector<pid_t> children;
    for (int c = 0; c < kChildren; ++c) {
        // Each child reports false if an OpenKey fails, and ReapChild's result must be true for
        // every child.
        children.push_back(SpawnChild([c] {
            TRegistry reg;
            for (int i = 0; i < kValues; ++i) {
                // Opening and closing the key on each round makes every value its own write, which
                // must merge with what the other children have written since.
                if (!reg.OpenKey(kKey, true))
                    return false;
                reg.WriteString(QStringLiteral("c%1_%2").arg(c).arg(i), QStringLiteral("%1").arg(i));
                reg.CloseKey();
            }
            return true;
        }));
    }
    for (pid_t pid : children)
        EXPECT_TRUE(ReapChild(pid));

    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(kKey, false));
    for (int c = 0; c < kChildren; ++c)
        for (int i = 0; i < kValues; ++i)
            EXPECT_EQ(reg.ReadString(QStringLiteral("c%1_%2").arg(c).arg(i)), QString::number(i)) << c << " " << i;
    // The parent's value from before the children ran must survive their rewrites of the file.
    EXPECT_EQ(reg.ReadString(QStringLiteral("parent")), QStringLiteral("before"));
}

TEST_F(RegistryTest, PendingWritesSurviveAnotherProcessWritingFirst)
{
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(kKey, true));
    // Held in memory only: the key is still open, so nothing has been written yet.
    reg.WriteString(QStringLiteral("mine"), QStringLiteral("pending"));
    // The other program replaces the file while this one still holds unwritten changes.
    const pid_t pid = SpawnChild([] {
        // A whole hive in the file's own format: a header line, one bracketed section per key, and
        // quoted name=quoted value lines.
        QByteArray other = "TAVLO-REGISTRY 1\n\n[Software]\n\n[Software\\Varnholt Research]\n\n"
                           "[Software\\Varnholt Research\\Tavlo]\n\"theirs\"=\"written\"\n";
        return WriteFileAtomic(RegistryHiveFileName(HKEY_CURRENT_USER), other, 0600);
    });
    ASSERT_TRUE(ReapChild(pid));
    // Reading after the other process replaced the file sees its value and this object's pending
    // one together.
    EXPECT_EQ(reg.ReadString(QStringLiteral("theirs")), QStringLiteral("written"));
    EXPECT_EQ(reg.ReadString(QStringLiteral("mine")), QStringLiteral("pending"));
    reg.CloseKey();
    // After the close the file holds both values: the pending write was merged into the new file,
    // not written over it.
    auto copy = FromFile();
    ASSERT_TRUE(copy->OpenKey(kKey, false));
    EXPECT_EQ(copy->ReadString(QStringLiteral("theirs")), QStringLiteral("written"));
    EXPECT_EQ(copy->ReadString(QStringLiteral("mine")), QStringLiteral("pending"));
}

// ---- Locked updates ---------------------------------------------------------------------------

TEST_F(RegistryTest, LockedUpdatesOfConcurrentProcessesDecideOnTheCurrentContent)
{
    // Four children each add one 25 times, so the count must end at exactly 100 if no increment
    // was lost.
    constexpr int kChildren = 4, kRounds = 25;
    {
        TRegistry warm; // the children start from this copy, which the others outdate
        ASSERT_TRUE(warm.OpenKey(kKey, true));
        warm.WriteInteger(QStringLiteral("Counter"), 0);
        warm.CloseKey();
    }
    std::vector<pid_t> children;
    for (int c = 0; c < kChildren; ++c) {
        // kRounds is a constexpr int read only for its value, so the lambda needs no capture for
        // it.
        children.push_back(SpawnChild([] {
            TRegistry reg;
            bool opened = true;
            for (int i = 0; i < kRounds; ++i) {
                // Read, decide, write: an increment made on a stale count loses another's.
                reg.LockedUpdate([&] {
                    // Once an open fails, opened stays false for the rest of the child's rounds.
                    opened = opened && reg.OpenKey(kKey, false);
                    reg.WriteInteger(QStringLiteral("Counter"), reg.ReadInteger(QStringLiteral("Counter")) + 1);
                    reg.CloseKey();
                });
            }
            return opened;
        }));
    }
    for (pid_t pid : children)
        EXPECT_TRUE(ReapChild(pid));
    auto copy = FromFile();
    ASSERT_TRUE(copy->OpenKey(kKey, false));
    EXPECT_EQ(copy->ReadInteger(QStringLiteral("Counter")), kChildren * kRounds);
}

TEST_F(RegistryTest, FailedLockedUpdateKeepsNoneOfItsChangesAndWritesNothingBeforeItsEnd)
{
    const QString old = QStringLiteral("\\Software\\Varnholt Research\\Quenby");
    const QString elsewhere = QStringLiteral("\\Software\\Elsewhere");
    // Each case makes the locked update fail in its own way; the same checks then apply to both.
    struct Case {
        const char* Label;
        // Runs the update around changes so that it fails.
        std::function<void(TRegistry& reg, const std::function<void()>& changes)> Fail;
    };
    const QList<Case> cases = {
        {"WorkThrows",
         [](TRegistry& reg, const std::function<void()>& changes) {
             // The work's own exception leaves LockedUpdate with its type unchanged.
             EXPECT_THROW(reg.LockedUpdate([&] {
                 changes();
                 throw std::runtime_error("stop");
             }),
                          std::runtime_error);
         }},
        {"WriteFails",
         [](TRegistry& reg, const std::function<void()>& changes) {
             // The limit is in force for the whole update, so the write at its end fails and
             // raises a registry exception.
             FileSizeLimit limit(64);
             EXPECT_THROW(reg.LockedUpdate(changes), ERegistryException);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Label);
        // Each case gets its own environment, so it starts from a hive holding only the old key's
        // value.
        TempEnvironment env;
        {
            TRegistry reg;
            ASSERT_TRUE(reg.OpenKey(old, true));
            reg.WriteString(QStringLiteral("Version"), QStringLiteral("3"));
        }
        const QByteArray before = ReadAll(Hive());
        // A non-empty starting file makes the byte comparisons below meaningful.
        ASSERT_FALSE(before.isEmpty());

        TRegistry reg;
        ASSERT_TRUE(reg.OpenKey(elsewhere, true));
        // Pending before the update starts; the update's rollback must not take this change with
        // it.
        reg.WriteString(QStringLiteral("earlier"), QStringLiteral("pending")); // from before the update
        c.Fail(reg, [&] {
            reg.MoveKey(old, kKey, true);
            ASSERT_TRUE(reg.OpenKey(kKey + QStringLiteral("\\Initialization"), true));
            // A large value makes the write at the update's end much bigger than the starting
            // file.
            reg.WriteString(QStringLiteral("big"), QString(4096, QLatin1Char('x')));
            reg.CloseKey();
            EXPECT_TRUE(reg.KeyExists(kKey));
            EXPECT_EQ(ReadAll(Hive()), before); // closing a key inside the update writes nothing yet
        });
        // After the failure the file is byte for byte as before, and the in-memory state is back
        // too: the moved key is at its old path again.
        EXPECT_EQ(ReadAll(Hive()), before);
        EXPECT_FALSE(reg.KeyExists(kKey));
        EXPECT_TRUE(reg.KeyExists(old));

        // The change from before is still delivered; the update's are not.
        reg.CloseKey();
        // Closing the key now delivers the earlier pending write, and only that one.
        auto copy = FromFile();
        EXPECT_FALSE(copy->KeyExists(kKey));
        ASSERT_TRUE(copy->OpenKey(old, false));
        EXPECT_EQ(copy->ReadString(QStringLiteral("Version")), QStringLiteral("3"));
        ASSERT_TRUE(copy->OpenKey(elsewhere, false));
        EXPECT_EQ(copy->ReadString(QStringLiteral("earlier")), QStringLiteral("pending"));
    }
}

TEST_F(RegistryTest, HivesAreSeparateFilesWithPrivateModes)
{
    // The folder does not exist yet, so writing must create it and the folder above it.
    const QString nested = FEnv.ConfigDir() + QStringLiteral("/new/settings");
    qputenv("TAVLO_CONFIG_DIR", QFile::encodeName(nested));
    {
        // The local-machine root uses a hive file of its own, hklm.reg.
        TRegistry reg(HKEY_LOCAL_MACHINE);
        ASSERT_TRUE(reg.OpenKey(QStringLiteral("\\SOFTWARE\\Engine"), true));
        reg.WriteString(QStringLiteral("DLLPath"), QStringLiteral("/opt/engine"));
    }
    struct stat st;
    ASSERT_EQ(::stat(QFile::encodeName(nested + QStringLiteral("/hklm.reg")).constData(), &st), 0);
    // The hive is readable and writable by its owner only, and the folder just created is private
    // to its owner as well.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(QFile::encodeName(nested).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    TRegistry user;
    // Opened on the user root, the same path is not found; SetRootKey switches to the other hive.
    EXPECT_FALSE(user.KeyExists(QStringLiteral("\\SOFTWARE\\Engine")));
    user.SetRootKey(HKEY_LOCAL_MACHINE);
    EXPECT_TRUE(user.KeyExists(QStringLiteral("\\SOFTWARE\\Engine")));
}

// Settings kept with the user's other dotfiles and linked in: the linked file is written, under a
// lock beside it, and the link stays.
TEST_F(RegistryTest, AHiveThatIsALinkIsWrittenWhereItLeads)
{
    const QString target = FEnv.WorkDir() + QStringLiteral("/dotfiles/hkcu.reg");
    ASSERT_TRUE(QDir().mkpath(QFileInfo(target).path()));
    // The target hive holds only the header and one section, with no sections for parent keys.
    WriteAllBytes(target, "TAVLO-REGISTRY 1\n[T]\n\"a\"=\"ok\"\n");
    // The link names its target relative to the settings folder.
    ASSERT_TRUE(QFile::link(QDir(FEnv.ConfigDir()).relativeFilePath(target), Hive()));
    {
        TRegistry reg;
        ASSERT_TRUE(reg.OpenKey(QStringLiteral("\\T"), true));
        EXPECT_EQ(reg.ReadString(QStringLiteral("a")), QStringLiteral("ok"));
        reg.WriteString(QStringLiteral("b"), QStringLiteral("ok"));
    }
    // The write replaced what the link leads to while the link itself stayed a link to the same
    // target.
    EXPECT_TRUE(QFileInfo(Hive()).isSymLink());
    EXPECT_EQ(QFileInfo(Hive()).symLinkTarget(), target);
    EXPECT_TRUE(ReadAll(target).contains("\"b\"=\"ok\"")) << ReadAll(target).toStdString();
    // The lock file sits next to the target, not next to the link.
    EXPECT_TRUE(QFileInfo::exists(target + QStringLiteral(".lock")));
    EXPECT_FALSE(QFileInfo::exists(Hive() + QStringLiteral(".lock")));
    auto copy = FromFile();
    ASSERT_TRUE(copy->OpenKey(QStringLiteral("\\T"), false));
    EXPECT_EQ(copy->ReadString(QStringLiteral("b")), QStringLiteral("ok"));
}

// ---- Damaged files ------------------------------------------------------------------------------

struct DamageCase {
    // Used as the instantiated test's name.
    const char* Label;
    // The exact bytes written as the hive before the registry first reads it.
    QByteArray File;
    QStringList Readable;   // values of [T] that read back as "ok"
    QStringList Unreadable; // values of [T] that are skipped
};

class RegistryDamagedFile : public RegistryTest, public ::testing::WithParamInterface<DamageCase> {};

TEST_P(RegistryDamagedFile, ReadsWhatIsSoundAndKeepsTheOriginalBeforeRewriting)
{
    const DamageCase& c = GetParam();
    // The damaged bytes are written straight to the hive, so the registry's first read is of them.
    WriteAllBytes(Hive(), c.File);
    {
        TRegistry reg;
        ASSERT_TRUE(reg.OpenKey(QStringLiteral("\\T"), true));
        for (const QString& name : c.Readable)
            EXPECT_EQ(reg.ReadString(name), QStringLiteral("ok")) << name.toStdString();
        for (const QString& name : c.Unreadable)
            EXPECT_FALSE(reg.ValueExists(name)) << name.toStdString();
        // Reading alone reports the damage and keeps the copy, so the user can be told where.
        const TRegistryFileState state = RegistryFileState(HKEY_CURRENT_USER);
        EXPECT_TRUE(state.Damaged);
        // The copy sits beside the hive, named with ".corrupt", and matches the damaged file byte
        // for byte.
        EXPECT_EQ(state.DamagedCopy, Hive() + QStringLiteral(".corrupt"));
        EXPECT_EQ(ReadAll(state.DamagedCopy), c.File);
        reg.WriteString(QStringLiteral("new"), QStringLiteral("ok"));
        reg.CloseKey();
    }
    // Rewriting the hive leaves the ".corrupt" copy as it was.
    EXPECT_EQ(ReadAll(Hive() + QStringLiteral(".corrupt")), c.File);
    auto copy = FromFile();
    ASSERT_TRUE(copy->OpenKey(QStringLiteral("\\T"), false));
    // The sound values and the new one are all in the rewritten file.
    for (const QString& name : c.Readable + QStringList{"new"})
        EXPECT_EQ(copy->ReadString(name), QStringLiteral("ok")) << name.toStdString();
}

// Raw bytes with NULs and non-text bytes around a usable section; sizeof - 1 drops only the
// closing terminator and keeps the embedded NULs, which a plain char* constructor would stop at.
const char kBinary[] = "\x00\x01[T]\x00\n\xff\n[T]\n\"a\"=\"ok\"\n\x89PNG\r\n";
// A valid header and section whose value "a" reads as "ok"; most cases add their damage after it.
const QByteArray kHead = "TAVLO-REGISTRY 1\n[T]\n\"a\"=\"ok\"\n";

// Cases: text cut mid-string, a dword with too few hex digits, a hex list ending in half a byte,
// bad lines between good ones that are each skipped, a section header that cannot be decoded and
// hides values until the next good header, a missing file header, and binary bytes. Every case
// counts as damage.
INSTANTIATE_TEST_SUITE_P(
    Files, RegistryDamagedFile,
    ::testing::Values(
        DamageCase{"TruncatedString", kHead + "\"b\"=\"o", {"a"}, {"b"}},
        DamageCase{"TruncatedInteger", kHead + "\"n\"=dword:0000", {"a"}, {"n"}},
        DamageCase{"TruncatedBinaryAtLineEnd", kHead + "\"h\"=hex:01,0", {"a"}, {"h"}},
        DamageCase{"BadLinesBetween",
                   kHead + "garbage\n\"n\"=dword:zzzzzzzz\n\"e\"=\"bad \\q escape\"\n\"x\"=\xff\xfe\n\"b\"=\"ok\"\n",
                   {"a", "b"},
                   {"n", "e", "x"}},
        DamageCase{
            "BadSectionHidesItsValues", kHead + "[T\\%zz]\n\"lost\"=\"ok\"\n[T]\n\"b\"=\"ok\"\n", {"a", "b"}, {"lost"}},
        DamageCase{"NoFileHeader", "[T]\n\"a\"=\"ok\"\n", {"a"}, {}},
        DamageCase{"Binary", QByteArray(kBinary, sizeof kBinary - 1), {"a"}, {}}),
    [](const auto& info) { return std::string(info.param.Label); });

TEST_F(RegistryTest, DamagedFileThatCannotBeCopiedIsNeverRewritten)
{
    // The folder is made read-only after the damaged hive is written into it, so no ".corrupt"
    // copy can be made beside it.
    SpoiledFolder folder(SpoiledFolder::ReadOnly);
    qputenv("TAVLO_CONFIG_DIR", QFile::encodeName(folder.Path()));
    const QByteArray damaged = kHead + "\"b\"=\"cut off";
    WriteAllBytes(Hive(), damaged);
    // When the folder cannot be spoiled here, the test is skipped with the reason.
    if (!folder.Spoil())
        GTEST_SKIP() << folder.Problem().toStdString();
    const TRegistryFileState state = RegistryFileState(HKEY_CURRENT_USER);
    EXPECT_TRUE(state.Damaged);
    // No copy path is given, and CopyError ends with the cause the folder reports.
    EXPECT_TRUE(state.DamagedCopy.isEmpty());
    EXPECT_TRUE(state.CopyError.endsWith(folder.Cause())) << state.CopyError.toStdString();
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(QStringLiteral("\\T"), false));
    EXPECT_EQ(reg.ReadString(QStringLiteral("a")), QStringLiteral("ok"));
    reg.WriteString(QStringLiteral("new"), QStringLiteral("1"));
    // Without a copy of the damaged file the close refuses to write and throws, so the only copy
    // of the original is never replaced.
    EXPECT_THROW(reg.CloseKey(), ERegistryException);
    EXPECT_EQ(ReadAll(Hive()), damaged);
}

TEST_F(RegistryTest, SoundFileIsRewrittenWithoutACorruptCopy)
{
    {
        TRegistry reg;
        ASSERT_TRUE(reg.OpenKey(kKey, true));
        reg.WriteString(QStringLiteral("a"), QStringLiteral("1"));
    }
    {
        // This second object reads a sound file, so rewriting it must not produce a ".corrupt"
        // copy.
        TRegistry reg;
        ASSERT_TRUE(reg.OpenKey(kKey, true));
        reg.WriteString(QStringLiteral("b"), QStringLiteral("2"));
    }
    EXPECT_FALSE(QFile::exists(Hive() + QStringLiteral(".corrupt")));
}

// ---- Failed writes ----------------------------------------------------------------------------

TEST_F(RegistryTest, FailedWriteRaisesAndLeavesTheOldFileIntact)
{
    {
        TRegistry reg;
        ASSERT_TRUE(reg.OpenKey(kKey, true));
        reg.WriteString(QStringLiteral("old"), QStringLiteral("kept"));
    }
    const QByteArray before = ReadAll(Hive());
    ASSERT_FALSE(before.isEmpty());

    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(kKey, false));
    // A value large enough that the close under the size limit below fails.
    reg.WriteString(QStringLiteral("new"), QString(4096, QLatin1Char('x')));
    {
        // The limit holds only inside this scope, so the later close in this test is not limited.
        FileSizeLimit limit(64);
        EXPECT_THROW(reg.CloseKey(), ERegistryException);
    }
    EXPECT_EQ(ReadAll(Hive()), before);
    QStringList files = QDir(FEnv.ConfigDir()).entryList(QDir::Files);
    // The lock file may remain; any other extra file would be a temporary file left behind.
    files.removeAll(QStringLiteral("hkcu.reg.lock"));
    EXPECT_EQ(files, QStringList{"hkcu.reg"}); // no temp file left behind

    // The change is not dropped: the next write delivers it.
    ASSERT_TRUE(reg.OpenKey(kKey, false));
    reg.WriteString(QStringLiteral("later"), QStringLiteral("1"));
    reg.CloseKey();
    auto copy = FromFile();
    ASSERT_TRUE(copy->OpenKey(kKey, false));
    EXPECT_EQ(copy->ReadString(QStringLiteral("old")), QStringLiteral("kept"));
    // The large value was kept in memory after its failed write and went out with the next close.
    EXPECT_EQ(copy->ReadString(QStringLiteral("new")).size(), 4096);
}

TEST_F(RegistryTest, UnusableStoreRaisesOnWriteAndDestructorStaysQuiet)
{
    struct Case {
        const char* Label;
        // Spoils the store and returns the settings folder to use.
        std::function<QString(const TempEnvironment& env)> Spoil;
    };
    const QList<Case> cases = {
        {"ConfigDirIsAFile", [](const TempEnvironment& env) { return env.WriteFile(QStringLiteral("plain"), "x"); }},
        {"ConfigDirBelowAFile",
         [](const TempEnvironment& env) {
             // The settings folder would lie below a regular file, so it can never be created.
             return env.WriteFile(QStringLiteral("file"), "x") + QStringLiteral("/cfg");
         }},
        {"HiveIsAFolder",
         [](const TempEnvironment& env) {
             // The hive path is a folder with content, so it can be neither read nor replaced.
             QDir(env.ConfigDir()).mkpath(QStringLiteral("hkcu.reg/inside"));
             return env.ConfigDir();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Label);
        TempEnvironment env;
        qputenv("TAVLO_CONFIG_DIR", QFile::encodeName(c.Spoil(env)));
        // The wrapped block includes the registry's destructor, which runs with a pending write it
        // cannot deliver and must not throw.
        EXPECT_NO_THROW({
            TRegistry reg;
            ASSERT_TRUE(reg.OpenKey(kKey, true));
            reg.WriteString(QStringLiteral("v"), QStringLiteral("1"));
            EXPECT_THROW(reg.CloseKey(), ERegistryException);
            ASSERT_TRUE(reg.OpenKey(kKey, true));
            reg.WriteString(QStringLiteral("w"), QStringLiteral("2"));
        }); // destroyed with a write it cannot deliver
    }
    // What stood in the way is untouched.
    EXPECT_TRUE(QFileInfo(FEnv.ConfigDir()).isDir());
}

// ---- Special files and leftovers -------------------------------------------------------------

class RegistrySpecialHive : public RegistryTest, public ::testing::WithParamInterface<SpecialFileCase> {};

TEST_P(RegistrySpecialHive, IsNeitherReadNorReplacedAndTheStateSaysWhy)
{
    // A lock made beside what the link leads to would land in /dev; one left by an older build
    // cannot be told from a new one, so only its absence before is checked against.
    const QString lockBesideDevice = QStringLiteral("/dev/zero.lock");
    const bool lockBesideDeviceBefore = QFileInfo::exists(lockBesideDevice);
    // Puts the special file at the hive path; lstat then records the hive path itself, not
    // anything a link leads to.
    GetParam().Make(Hive());
    struct stat before;
    ASSERT_EQ(::lstat(QFile::encodeName(Hive()).constData(), &before), 0);
    // The expected message is the hive path followed by the case's cause text.
    const QString cause = Hive() + QLatin1String(GetParam().Cause);

    TRegistry reg;
    EXPECT_FALSE(reg.KeyExists(kKey));
    // The unreadable hive is treated as empty, and its read error is reported through
    // RegistryFileState.
    EXPECT_EQ(RegistryFileState(HKEY_CURRENT_USER).ReadError, cause);
    ASSERT_TRUE(reg.OpenKey(kKey, true));
    reg.WriteString(QStringLiteral("v"), QStringLiteral("1"));
    try {
        reg.CloseKey();
        ADD_FAILURE() << "the settings were written";
    } catch (const ERegistryException& e) {
        EXPECT_EQ(e.Message(), cause);
    }
    struct stat after;
    ASSERT_EQ(::lstat(QFile::encodeName(Hive()).constData(), &after), 0);
    // The hive keeps its file type and size: it was neither written to nor replaced.
    EXPECT_EQ(after.st_mode & S_IFMT, before.st_mode & S_IFMT);
    EXPECT_EQ(after.st_size, before.st_size);
    // For the "not a regular file" cases, LockedUpdate is refused too, and after the sweep the
    // settings folder holds only the hive entry, with no lock or temporary files.
    if (QByteArray(GetParam().Cause) == " is not a regular file") {
        EXPECT_THROW(reg.LockedUpdate([] {}), ERegistryException);
        RemoveStaleRegistryTempFiles();
        EXPECT_EQ(
            QDir(FEnv.ConfigDir()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System),
            QStringList{QFileInfo(Hive()).fileName()});
        if (!lockBesideDeviceBefore) {
            EXPECT_FALSE(QFileInfo::exists(lockBesideDevice)) << "a lock file was made in /dev";
        }
    }
}

// Whatever the link leads to, a special file is refused before a lock file is made beside it.
TEST_F(RegistryTest, ALinkToASpecialFileGetsNoLockFileBesideIt)
{
    QTemporaryDir elsewhere;
    ASSERT_TRUE(elsewhere.isValid());
    const QString fifo = elsewhere.filePath(QStringLiteral("fifo"));
    const QString folder = elsewhere.filePath(QStringLiteral("folder"));
    const QString hop = elsewhere.filePath(QStringLiteral("hop"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(QFile::link(fifo, hop));
    // A FIFO, a folder, and a link that leads on to the FIFO; the chain shows that the final
    // target is what gets checked.
    const struct {
        const char* Label;
        QString Target;
    } cases[] = {{"FIFO", fifo}, {"folder", folder}, {"link to a FIFO", hop}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Label);
        // Removes the link left by the case before so a new one can be made.
        QFile::remove(Hive());
        ASSERT_TRUE(QFile::link(c.Target, Hive()));
        TRegistry reg;
        ASSERT_TRUE(reg.OpenKey(kKey, true));
        reg.WriteString(QStringLiteral("v"), QStringLiteral("1"));
        try {
            reg.CloseKey();
            ADD_FAILURE() << "the settings were written";
        } catch (const ERegistryException& e) {
            // The message names the hive path, not the link's target.
            EXPECT_EQ(e.Message(), Hive() + QStringLiteral(" is not a regular file"));
        }
        EXPECT_THROW(reg.LockedUpdate([] {}), ERegistryException);
        RemoveStaleRegistryTempFiles();
        // The target's folder is unchanged, so no lock or temporary file was made beside the
        // target.
        EXPECT_EQ(
            QDir(elsewhere.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System),
            (QStringList{QStringLiteral("fifo"), QStringLiteral("folder"), QStringLiteral("hop")}));
        EXPECT_TRUE(QDir(folder).isEmpty());
        // The settings folder holds only the link.
        EXPECT_EQ(
            QDir(FEnv.ConfigDir()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System),
            QStringList{QFileInfo(Hive()).fileName()});
    }
}

// The special-file cases and their expected causes come from SpecialFileCases.
INSTANTIATE_TEST_SUITE_P(Special, RegistrySpecialHive, ::testing::ValuesIn(SpecialFileCases()),
                         [](const auto& info) { return std::string(info.param.Label); });

TEST_F(RegistryTest, TempFilesOfKilledWritersGoButNotThoseOfALiveOne)
{
    const QDir dir(FEnv.ConfigDir());
    // Stale names are the hive name, or its ".corrupt" copy with or without a number, followed by
    // ".tmp-" and exactly six characters.
    const QStringList stale = {"hkcu.reg.tmp-a1B2c3", "hkcu.reg.corrupt.tmp-Q9w8E7", "hkcu.reg.corrupt.2.tmp-abcdef",
                               "hklm.reg.tmp-zzzzzz"};
    // Kept names: the hive and its copy themselves, "short" with five characters and "abcdefg"
    // with seven after ".tmp-", and base names that are not hive names.
    const QStringList others = {"hkcu.reg",           "hkcu.reg.corrupt",
                                "hkcu.reg.tmp-short", "hkcu.reg.tmp-abcdefg",
                                "other.tmp-abcdef",   "hkcu.registry.tmp-abcdef"};
    for (const QString& name : stale + others)
        WriteAllBytes(dir.filePath(name), "x\n");
    auto present = [&](const QStringList& names) {
        QStringList found;
        for (const QString& name : names)
            if (QFileInfo::exists(dir.filePath(name)))
                found << name;
        return found;
    };
    {
        // A writer of hkcu.reg holds its lock right now: its temporary files are its own.
        TFileLock writer(Hive() + QStringLiteral(".lock"));
        ASSERT_TRUE(writer.Locked());
        EXPECT_EQ(RemoveStaleRegistryTempFiles(), 1);
        EXPECT_EQ(present(stale), stale.mid(0, 3));
    }
    // With the lock released, the three hkcu leftovers are removed, and every name in others
    // remains.
    EXPECT_EQ(RemoveStaleRegistryTempFiles(), 3);
    EXPECT_EQ(present(stale), QStringList());
    EXPECT_EQ(present(others), others);
}

} // namespace
