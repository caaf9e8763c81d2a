/*
 * Tests the updater that moves an earlier installation's settings key under the current key and
 * marks its options section with EncryptVer = "1", whether it runs as the separate program or is
 * called as UpdateRegistryKeys in-process. Each case writes a store through TRegistry into the
 * temporary settings folder of a TempEnvironment, runs the updater and reads the result back
 * twice, through TRegistry and by parsing the hive file's text. Both readings become a Tree and
 * then one text through Describe, so a failure prints the whole store. Further tests cover a
 * second run, a read-only or full folder, and a concurrent writer.
 */
#include "updater/RegUpdateMain.h"

#include "platform/Registry.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QVariant>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

namespace {

// "Quenby Tools" below this prefix starts with the same text as kQuenby, so the cases can check
// that only the exact key moves.
const QString kMaker = QStringLiteral("Software\\Varnholt Research");
const QString kTavlo = kMaker + QStringLiteral("\\Tavlo");
const QString kQuenby = kMaker + QStringLiteral("\\Quenby");

// The status texts UpdateRegistryKeys hands to StatusSink; the cases compare their sequence
// exactly.
const QString kChecking = QStringLiteral("Checking registry entries...");
const QString kCurrentFound = QStringLiteral("Tavlo 2.x key found, checking for encryption...");
const QString kEarlierFound = QStringLiteral("Pre Tavlo 2.x key found, updating...");

// A value of the store; Data holds a QString or an int.
struct Value {
    QString Name;
    QVariant Data;
};
// A key with its values in order; Path is taken from the root, without the leading "\".
struct Key {
    QString Path;
    QList<Value> Values;
};
using Store = QList<Key>;

// A store as its hive file lists it: every key's path, spelt as stored, with the lines of its
// values in order.
using Tree = QMap<QString, QStringList>;

QString ValueLine(const QString& name, const QVariant& data)
{
    // Integers take the hive file's form of eight lowercase hex digits, e.g. Height 13 gives
    // "Height"=dword:0000000d, so these lines equal those ThroughFile reads.
    if (data.typeId() == QMetaType::Int)
        return QStringLiteral("\"%1\"=dword:%2").arg(name).arg(data.toInt(), 8, 16, QLatin1Char('0'));
    return QStringLiteral("\"%1\"=\"%2\"").arg(name, data.toString());
}

// Every ancestor of a key gets an entry with no lines, since both readings list parent keys too:
// "Software\Varnholt Research\Tavlo" also adds "Software" and "Software\Varnholt Research". QMap
// sorts by path, so the order of a Store does not matter.
Tree TreeOf(const Store& store)
{
    Tree tree;
    for (const Key& key : store) {
        const QStringList parts = key.Path.split(QLatin1Char('\\'));
        for (qsizetype n = 1; n < parts.size(); ++n) {
            const QString parent = parts.mid(0, n).join(QLatin1Char('\\'));
            // The check keeps the lines of a parent that an earlier Key of the store already
            // filled.
            if (!tree.contains(parent))
                tree.insert(parent, {});
        }
        // operator[] creates the entry or joins it, so a path listed twice gets the values of both
        // in order.
        QStringList& lines = tree[key.Path];
        for (const Value& v : key.Values)
            lines.append(ValueLine(v.Name, v.Data));
    }
    return tree;
}

// Writes "[path]" and then each value line, key by key in path order.
std::string Describe(const Tree& tree)
{
    QString out;
    for (auto it = tree.cbegin(); it != tree.cend(); ++it) {
        out += QLatin1Char('[') + it.key() + QLatin1String("]\n");
        for (const QString& line : it.value())
            out += line + QLatin1Char('\n');
    }
    return out.toStdString();
}

// Writes the store as tavlo would, through the settings store.
void Prepare(const Store& store)
{
    TRegistry reg;
    for (const Key& key : store) {
        // ASSERT_TRUE only leaves Prepare, which is why each caller wraps it in
        // ASSERT_NO_FATAL_FAILURE.
        ASSERT_TRUE(reg.OpenKey(QLatin1Char('\\') + key.Path, true));
        for (const Value& v : key.Values) {
            if (v.Data.typeId() == QMetaType::Int)
                reg.WriteInteger(v.Name, v.Data.toInt());
            else
                reg.WriteString(v.Name, v.Data.toString());
        }
    }
    reg.CloseKey();
}

// Walks the store recursively from the top and records every key it reaches, even one without
// values, like TreeOf's ancestors.
Tree ThroughRegistry()
{
    TRegistry reg;
    Tree tree;
    // A std::function rather than a plain lambda so that the walk can call itself.
    std::function<void(const QString&)> walk = [&](const QString& path) {
        // The empty path is the top: its values are not read, only its subkeys are visited.
        if (!path.isEmpty()) {
            if (!reg.OpenKeyReadOnly(QLatin1Char('\\') + path)) {
                ADD_FAILURE() << "cannot open " << path.toStdString();
                return;
            }
            QStringList& lines = tree[path];
            QStringList names;
            reg.GetValueNames(names);
            for (const QString& name : names) {
                // A value of any type but integer or string becomes a line no expected store
                // contains, so the comparison fails.
                if (reg.GetDataType(name) == rdInteger)
                    lines.append(ValueLine(name, reg.ReadInteger(name)));
                else if (reg.GetDataType(name) == rdString)
                    lines.append(ValueLine(name, reg.ReadString(name)));
                else
                    lines.append(QStringLiteral("\"%1\" of another type").arg(name));
            }
        }
        // Lists the subkeys of the key opened last, or, at the top, of the key reg starts at.
        QStringList subKeys;
        reg.GetKeyNames(subKeys);
        for (const QString& sub : subKeys)
            walk(path.isEmpty() ? sub : path + QLatin1Char('\\') + sub);
    };
    walk(QString());
    return tree;
}

// The hive file read as text, without the settings store.
Tree ThroughFile(const QString& path)
{
    Tree tree;
    const QList<QByteArray> lines = ReadFileBytes(path).split('\n');
    QString key;
    // A line "[...]" starts a key; any other non-empty line is a value of the key started last.
    for (qsizetype i = 1; i < lines.size(); ++i) { // after the header line
        const QString line = QString::fromUtf8(lines[i]);
        if (line.isEmpty())
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            key = line.mid(1, line.size() - 2);
            tree.insert(key, {});
        } else {
            tree[key].append(line);
        }
    }
    return tree;
}

QStringList FilesIn(const QString& dir)
{
    // Hidden and system entries are included and the list is sorted by name, so two listings
    // compare equal only when no leftover file of any kind appeared.
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// Runs tavloru as a session does: no arguments, the settings folder of the environment.
void RunUpdater()
{
    // QProcess passes on this process's environment, so the updater sees the settings folder
    // TempEnvironment chose.
    QProcess p;
    p.start(QStringLiteral(TAVLORU_PATH), QStringList());
    // waitForFinished is also false when the program could not start; errorString tells which.
    ASSERT_TRUE(p.waitForFinished(60000)) << p.errorString().toStdString();
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0);
    // It shows nothing, on the console neither.
    EXPECT_EQ(p.readAllStandardOutput().toStdString(), "");
    EXPECT_EQ(p.readAllStandardError().toStdString(), "");
}

// The settings of the earlier installation below root, its options section named options;
// marked: that section holds EncryptVer = "1" last.
Store EarlierSettings(const QString& root, const QString& options, bool marked)
{
    QList<Value> optionValues = {{QStringLiteral("Font"), QStringLiteral("Courier New")},
                                 {QStringLiteral("Height"), 13}};
    if (marked)
        optionValues.append({QStringLiteral("EncryptVer"), QStringLiteral("1")});
    const QString section = root + QLatin1Char('\\') + options;
    // Four keys: the root with Version and Logins, the options section, its Colors subkey and
    // History.
    return {
        {root, {{QStringLiteral("Version"), QStringLiteral("3")}, {QStringLiteral("Logins"), 2}}},
        {section, optionValues},
        {section + QStringLiteral("\\Colors"), {{QStringLiteral("Keyword"), QStringLiteral("Navy")}}},
        {root + QStringLiteral("\\History"), {{QStringLiteral("0"), QStringLiteral("select 1")}}},
    };
}

// Before is written, After is the expected store after the update, and Statuses the texts the
// in-process call must pass.
struct UpdateCase {
    const char* Label;
    Store Before, After;
    QStringList Statuses;
};
void PrintTo(const UpdateCase& c, std::ostream* os)
{
    *os << c.Label;
}

QList<UpdateCase> UpdateCases()
{
    // The earlier installation spells its section "Intialization"; after the move it is
    // "Initialization" under kTavlo, marked.
    const Store earlier = EarlierSettings(kQuenby, QStringLiteral("Intialization"), false);
    const Store moved = EarlierSettings(kTavlo, QStringLiteral("Initialization"), true);
    const Key sibling{kMaker + QStringLiteral("\\Quenby Tools"), {{QStringLiteral("Keep"), QStringLiteral("1")}}};
    const Key current{kTavlo, {{QStringLiteral("Mine"), QStringLiteral("1")}}};
    const Key currentMisspelt{kTavlo + QStringLiteral("\\Intialization"),
                              {{QStringLiteral("Stale"), QStringLiteral("x")}}};
    const QString currentOptions = kTavlo + QStringLiteral("\\Initialization");
    const QString earlierOptions = kQuenby + QStringLiteral("\\Initialization");
    const Key arial{earlierOptions, {{QStringLiteral("Font"), QStringLiteral("Arial")}}};
    const Key earlierRoot{kQuenby, {{QStringLiteral("Version"), QStringLiteral("3")}}};
    const Key earlierHistory{kQuenby + QStringLiteral("\\History"),
                             {{QStringLiteral("0"), QStringLiteral("select 1")}}};
    const Key movedRoot{kTavlo, earlierRoot.Values};
    const Key movedHistory{kTavlo + QStringLiteral("\\History"), earlierHistory.Values};
    // The mark is appended after the values the section already had.
    const Key movedArial{
        currentOptions,
        {{QStringLiteral("Font"), QStringLiteral("Arial")}, {QStringLiteral("EncryptVer"), QStringLiteral("1")}}};
    // Where the current key exists, the earlier one stays and only an existing Initialization
    // section gets the string mark (an integer 0 is replaced). Otherwise the earlier key moves: a
    // misspelt section in any letter case is renamed unless Initialization exists, and only a
    // section present afterwards is marked.
    return {
        {"NeitherKeyInAnEmptyStore", {}, {}, {kChecking}},
        {"NeitherKeyBesideOtherSettings",
         {sibling, {QStringLiteral("Software\\Other Maker\\Tool"), {{QStringLiteral("A"), 1}}}},
         {sibling, {QStringLiteral("Software\\Other Maker\\Tool"), {{QStringLiteral("A"), 1}}}},
         {kChecking}},
        // The earlier key and the current key's misspelt section stay; a mark of another type
        // becomes the string.
        {"BothKeysAndTheCurrentHasInitialization",
         Store{current,
               {currentOptions, {{QStringLiteral("Font"), QStringLiteral("Arial")}, {QStringLiteral("EncryptVer"), 0}}},
               currentMisspelt} +
             earlier,
         Store{
             current,
             {currentOptions,
              {{QStringLiteral("Font"), QStringLiteral("Arial")}, {QStringLiteral("EncryptVer"), QStringLiteral("1")}}},
             currentMisspelt} +
             earlier,
         {kChecking, kCurrentFound}},
        {"BothKeysAndTheCurrentLacksInitialization",
         Store{current, currentMisspelt} + earlier,
         Store{current, currentMisspelt} + earlier,
         {kChecking, kCurrentFound}},
        {"EarlierKeyWithTheMisspeltSection",
         earlier + Store{sibling},
         moved + Store{sibling},
         {kChecking, kEarlierFound}},
        {"EarlierKeyWithTheMisspeltSectionInOtherCase",
         EarlierSettings(kQuenby, QStringLiteral("INTIALIZATION"), false),
         moved,
         {kChecking, kEarlierFound}},
        {"EarlierKeyWithoutEitherSection",
         {earlierRoot, earlierHistory},
         {movedRoot, movedHistory},
         {kChecking, kEarlierFound}},
        // An existing "Initialization" is kept and marked; the misspelt one stays beside it.
        {"EarlierKeyWithBothSections",
         earlier + Store{arial},
         EarlierSettings(kTavlo, QStringLiteral("Intialization"), false) + Store{movedArial},
         {kChecking, kEarlierFound}},
        {"EarlierKeyWithInitializationOnly", {earlierRoot, arial}, {movedRoot, movedArial}, {kChecking, kEarlierFound}},
    };
}

class UpdaterTest : public ::testing::Test {
protected:
    // The file holding HKEY_CURRENT_USER for the settings folder of the current environment.
    static QString HiveFile() { return RegistryHiveFileName(HKEY_CURRENT_USER); }

    // Both readings are compared with the same text, so a hive file that disagrees with the
    // settings store also fails.
    static void ExpectStore(const Store& expected)
    {
        const std::string want = Describe(TreeOf(expected));
        EXPECT_EQ(Describe(ThroughRegistry()), want) << "read through the settings store";
        EXPECT_EQ(Describe(ThroughFile(HiveFile())), want) << "read from the hive file's text";
    }

    // Built before each test body, so every test starts with an empty store in its own folders.
    TempEnvironment FEnv;
};

class UpdaterRun : public UpdaterTest, public ::testing::WithParamInterface<UpdateCase> {};

TEST_P(UpdaterRun, LeavesTheStoreAsDecidedAndEndsWithZero)
{
    const UpdateCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(Prepare(c.Before));
    // "<missing>" stands for a hive that does not exist yet, as in the empty-store case, so the
    // later comparison still means something.
    const QByteArray before = ReadFileBytes(HiveFile(), "<missing>");
    const QStringList files = FilesIn(FEnv.ConfigDir());
    ASSERT_NO_FATAL_FAILURE(RunUpdater());
    ExpectStore(c.After);
    // No temporary file stays behind, and a user without either key gets no lock file either.
    EXPECT_EQ(FilesIn(FEnv.ConfigDir()), files);
    // When the case expects no change, the hive's bytes must be identical; in the empty-store case
    // this means no hive was created at all.
    if (TreeOf(c.Before) == TreeOf(c.After)) {
        EXPECT_EQ(ReadFileBytes(HiveFile(), "<missing>").toStdString(), before.toStdString()) << "not even rewritten";
    }
}

class UpdaterStatus : public UpdaterTest, public ::testing::WithParamInterface<UpdateCase> {};

TEST_P(UpdaterStatus, PassesTheStatusOfEachStepItTakes)
{
    const UpdateCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(Prepare(c.Before));
    QStringList statuses;
    // StatusSink is reset right after the call so no later code reaches the captured local list.
    StatusSink = [&statuses](const QString& text) { statuses.append(text); };
    UpdateRegistryKeys();
    StatusSink = nullptr;
    EXPECT_EQ(statuses, c.Statuses);
    ExpectStore(c.After);
}

// Labels become parts of the test names, so each must be a valid identifier.
const auto CaseName = [](const ::testing::TestParamInfo<UpdateCase>& info) { return std::string(info.param.Label); };
INSTANTIATE_TEST_SUITE_P(Stores, UpdaterRun, ::testing::ValuesIn(UpdateCases()), CaseName);
INSTANTIATE_TEST_SUITE_P(Stores, UpdaterStatus, ::testing::ValuesIn(UpdateCases()), CaseName);

TEST_F(UpdaterTest, ASecondRunAfterAMoveOnlyWritesTheMarkAgain)
{
    const Store earlier = EarlierSettings(kQuenby, QStringLiteral("Intialization"), false);
    const Store moved = EarlierSettings(kTavlo, QStringLiteral("Initialization"), true);
    ASSERT_NO_FATAL_FAILURE(Prepare(earlier));
    ASSERT_NO_FATAL_FAILURE(RunUpdater());
    ExpectStore(moved);

    // The mark goes, and the earlier installation writes its key once more.
    {
        TRegistry reg;
        // Opened without create: after the move the section must already exist.
        ASSERT_TRUE(reg.OpenKey(QLatin1Char('\\') + kTavlo + QStringLiteral("\\Initialization"), false));
        ASSERT_TRUE(reg.DeleteValue(QStringLiteral("EncryptVer")));
        reg.CloseKey();
    }
    ASSERT_NO_FATAL_FAILURE(Prepare(earlier));
    ASSERT_NO_FATAL_FAILURE(RunUpdater());
    // On the second run the current key exists, so only the mark is written again and the earlier
    // key stays.
    ExpectStore(moved + earlier);
}

class UpdaterOnASpoiledFolder : public UpdaterTest, public ::testing::WithParamInterface<SpoiledFolder::Kind> {};

TEST_P(UpdaterOnASpoiledFolder, EndsWithZeroAndLeavesTheStoreAsItWas)
{
    SpoiledFolder folder(GetParam());
    // Points the settings folder at the spoiled one; TempEnvironment restores the variable when
    // the test ends.
    qputenv("TAVLO_CONFIG_DIR", QFile::encodeName(folder.Path()));
    const Store earlier = EarlierSettings(kQuenby, QStringLiteral("Intialization"), false);
    // Written before Spoil(), since files put there before stay readable.
    ASSERT_NO_FATAL_FAILURE(Prepare(earlier));
    const QByteArray before = ReadFileBytes(HiveFile());
    QStringList files = FilesIn(folder.Path());
    if (!folder.Spoil())
        GTEST_SKIP() << folder.Problem().toStdString();
    ASSERT_NO_FATAL_FAILURE(RunUpdater());
    // The move and the mark are written together or not at all: the earlier key never goes
    // while its copy is missing.
    EXPECT_EQ(ReadFileBytes(HiveFile()).toStdString(), before.toStdString());
    ExpectStore(earlier);
    QStringList after = FilesIn(folder.Path());
    // Apart from an entry named filler, the folder must hold the same entries as before the
    // spoiling.
    after.removeAll(QStringLiteral("filler"));
    EXPECT_EQ(after, files);
}

INSTANTIATE_TEST_SUITE_P(Kinds, UpdaterOnASpoiledFolder,
                         ::testing::Values(SpoiledFolder::ReadOnly, SpoiledFolder::Full),
                         [](const ::testing::TestParamInfo<SpoiledFolder::Kind>& info) {
                             return std::string(info.param == SpoiledFolder::ReadOnly ? "ReadOnly" : "Full");
                         });

// tavlo saving its options while tavloru runs: whichever comes first decides. Before tavlo's
// first save the earlier key moves; after it the current key stands and the earlier one stays
// untouched. Either way every value tavlo saved is there, and nothing of a half decision is.
TEST_F(UpdaterTest, RunsBesideATavloSavingItsOptionsAndNothingIsLost)
{
    // Each round, three updater runs race a child that saves 20 times with 10 new values each, 200
    // options in all.
    constexpr int kRounds = 8, kRunsPerRound = 3, kSaves = 20, kValuesPerSave = 10;
    const Store earlier = EarlierSettings(kQuenby, QStringLiteral("Intialization"), false);
    QList<Value> options;
    for (int n = 0; n < kSaves * kValuesPerSave; ++n)
        options.append({QStringLiteral("Option%1").arg(n), QString::number(n)});
    Store moved = EarlierSettings(kTavlo, QStringLiteral("Initialization"), true);
    // The first key of EarlierSettings is the root kTavlo, so the saved options follow Version and
    // Logins.
    moved[0].Values += options; // after the values the move brought
    const std::string whenMoved = Describe(TreeOf(moved));
    // The outcome where tavlo saved first: the earlier key untouched and kTavlo holding only the
    // options.
    const std::string whenLeft = Describe(TreeOf(earlier + Store{{kTavlo, options}}));

    int roundsWithAMove = 0;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(round);
        // A fresh store each round; the forked child inherits its environment and so writes to the
        // same hive.
        TempEnvironment env;
        ASSERT_NO_FATAL_FAILURE(Prepare(earlier));
        // tavlo starts a little later each round, so that its saves meet the runs at other points.
        const int pid = SpawnChild([round] {
            // The delay grows by one millisecond per round, from 0 to 7.
            std::this_thread::sleep_for(std::chrono::milliseconds(round));
            TRegistry reg;
            for (int s = 0; s < kSaves; ++s) {
                // A failed open ends the child with failure, which ReapChild reports.
                if (!reg.OpenKey(QLatin1Char('\\') + kTavlo, true))
                    return false;
                for (int i = 0; i < kValuesPerSave; ++i) {
                    const int n = s * kValuesPerSave + i;
                    reg.WriteString(QStringLiteral("Option%1").arg(n), QString::number(n));
                }
                reg.CloseKey();
            }
            return true;
        });
        for (int run = 0; run < kRunsPerRound; ++run)
            RunUpdater();
        EXPECT_TRUE(ReapChild(pid));
        // The hive text and the settings store must agree and match exactly one of the two whole
        // outcomes.
        const std::string found = Describe(ThroughFile(HiveFile()));
        EXPECT_EQ(Describe(ThroughRegistry()), found);
        EXPECT_TRUE(found == whenMoved || found == whenLeft) << found;
        roundsWithAMove += found == whenMoved ? 1 : 0;
    }
    // How many rounds the move won is recorded, not checked, since it depends on timing.
    RecordProperty("RoundsWithAMove", roundsWithAMove);
}

} // namespace
