/*
 * These tests cover the saved-connections combo, which lists a file's sections and ends with a
 * "new" entry, together with saving a connection section into that file. The file to read is set
 * in ConfFile, then RefreshItems rebuilds the list from it. Choosing an item calls OnNew, but only
 * for the "new" entry, and after that OnChange. Where messages are checked, the dialog service is
 * swapped for scripted dialogs that record them, and the old service is put back at the end.
 */
#include "core/connect/SavedConnectionCombo.h"

#include "core/connect/SavedConnections.h"
#include "platform/IniFile.h"
#include "platform/ui/Dialogs.h"
#include "tests/support/TestSupport.h"

#include <QFileInfo>

#include <QStringList>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

const bool registered = UseTestApplication();

// Returns the combo's item texts in list order.
QStringList Items(const QComboBox& combo)
{
    QStringList items;
    for (int i = 0; i < combo.count(); ++i)
        items << combo.itemText(i);
    return items;
}

TEST(TavloAliasCombo, ItemsAreTheSectionsInFileOrderThenNew)
{
    TempEnvironment env;
    const struct {
        const char* name;
        QByteArray file; // empty name of file content: no file at all
        bool exists;
        QStringList items;
    } cases[] = {
        {"missing", {}, false, {QStringLiteral("<new...>")}},
        {"empty", "", true, {QStringLiteral("<new...>")}},
        {"sections",
         "[=zeta]\ndriver=x\n \n[Sample]\ndriver=odbc/ado\n[=alpha]\n[=Zeta]\nhost=y\n",
         true,
         {QStringLiteral("=zeta"), QStringLiteral("Sample"), QStringLiteral("=alpha"), QStringLiteral("<new...>")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The path is built even in the "missing" case, so RefreshItems also meets a file that
        // does not exist.
        const QString path = env.WorkDir() + QLatin1Char('/') + QLatin1String(c.name) + QStringLiteral(".conf");
        if (c.exists)
            env.WriteFile(QLatin1String(c.name) + QStringLiteral(".conf"), c.file);
        TTavloAliasCombo combo;
        // Before ConfFile is set, the combo holds only the "new" entry.
        EXPECT_EQ(Items(combo), QStringList{QStringLiteral("<new...>")});
        EXPECT_EQ(combo.NewItemString, QStringLiteral("<new...>"));
        combo.ConfFile = path;
        combo.RefreshItems();
        EXPECT_EQ(Items(combo), c.items);
        // Refreshing again reads the file afresh and adds nothing twice.
        combo.RefreshItems();
        EXPECT_EQ(Items(combo), c.items);
    }
}

TEST(TavloAliasCombo, RefreshingNotifiesNobodyAndKeepsTheText)
{
    TempEnvironment env;
    TTavloAliasCombo combo;
    combo.ConfFile = env.WriteFile(QStringLiteral("tavlodb.conf"), "[a]\n[b]\n");
    int calls = 0;
    combo.OnChange = [&](QObject*) { ++calls; };
    combo.OnNew = [&](QObject*) { ++calls; };
    combo.setEditText(QStringLiteral("typed"));
    combo.RefreshItems();
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(combo.currentText(), QStringLiteral("typed"));
    // The index stays -1 because "typed" matches no item, yet the edit text survives the rebuild.
    EXPECT_EQ(combo.currentIndex(), -1);
}

TEST(TavloAliasCombo, SelectingNewCallsOnNewThenOnChange)
{
    TempEnvironment env;
    TTavloAliasCombo combo;
    combo.ConfFile = env.WriteFile(QStringLiteral("tavlodb.conf"), "[Sample]\ndriver=odbc/ado\n[=b]\n");
    combo.RefreshItems();
    QStringList calls;
    combo.OnNew = [&](QObject* sender) {
        EXPECT_EQ(sender, &combo);
        calls << QStringLiteral("new");
    };
    combo.OnChange = [&](QObject* sender) {
        EXPECT_EQ(sender, &combo);
        calls << QStringLiteral("change:") + combo.currentText();
    };
    // With the items Sample, =b and <new...>, index 2 is the "new" entry: OnNew comes first and
    // OnChange then sees "<new...>" as the current text. Selecting index 2 a second time, after
    // index 1, calls OnNew again.
    const struct {
        int index;
        QStringList calls;
    } cases[] = {
        {2, {QStringLiteral("new"), QStringLiteral("change:<new...>")}},
        {0, {QStringLiteral("change:Sample")}},
        {1, {QStringLiteral("change:=b")}},
        {2, {QStringLiteral("new"), QStringLiteral("change:<new...>")}},
    };
    for (const auto& c : cases) {
        calls.clear();
        combo.setCurrentIndex(c.index);
        EXPECT_EQ(calls, c.calls) << c.index;
    }

    // Without OnChange, OnNew is still called; without either nothing happens.
    combo.OnChange = nullptr;
    calls.clear();
    combo.setCurrentIndex(0);
    combo.setCurrentIndex(2);
    EXPECT_EQ(calls, QStringList{QStringLiteral("new")});
    combo.OnNew = nullptr;
    // With both callbacks null, selecting an item must simply run without calling anything.
    combo.setCurrentIndex(0);
}

TEST(TavloAliasCombo, AChangedNewItemStringIsTheLastItem)
{
    TempEnvironment env;
    TTavloAliasCombo combo;
    combo.ConfFile = env.WriteFile(QStringLiteral("tavlodb.conf"), "[x]\n");
    // The new string is set before RefreshItems, so the rebuilt list ends with "(add)", and
    // choosing that item calls OnNew.
    combo.NewItemString = QStringLiteral("(add)");
    combo.RefreshItems();
    EXPECT_EQ(Items(combo), (QStringList{QStringLiteral("x"), QStringLiteral("(add)")}));
    bool added = false;
    combo.OnNew = [&](QObject*) { added = true; };
    combo.setCurrentIndex(1);
    EXPECT_TRUE(added);
}

// Something that is not a regular file where the saved connections should be: the combo offers
// only "<new...>" without waiting or reading it, the user is told why, and saving a connection
// is refused with the same reason, leaving it as it was.
class SavedConnectionsFile : public ::testing::TestWithParam<SpecialFileCase> {};

TEST_P(SavedConnectionsFile, IsNeitherReadNorWrittenAndTheUserHearsWhy)
{
    TempEnvironment env;
    auto scripted = std::make_unique<TScriptedDialogs>();
    TScriptedDialogs* dialogs = scripted.get();
    auto old = SetDialogService(std::move(scripted));
    const QString conf = env.WorkDir() + QStringLiteral("/tavlodb.conf");
    GetParam().Make(conf);
    // lstat is used so that a link is examined as the link itself, not its target. The file's type
    // and size must be the same after the failed save.
    struct stat before;
    ASSERT_EQ(::lstat(QFile::encodeName(conf).constData(), &before), 0);
    // The same text, the path followed by the case's Cause, is expected both in the read message
    // and in the exception thrown by the save.
    const QString cause = conf + QLatin1String(GetParam().Cause);

    TTavloAliasCombo combo;
    combo.ConfFile = conf;
    combo.RefreshItems();
    EXPECT_EQ(Items(combo), QStringList{QStringLiteral("<new...>")});
    EXPECT_EQ(dialogs->Texts(), QStringList{QStringLiteral("The saved connections could not be read: ") + cause});

    try {
        SaveConnectionSection(conf, QStringLiteral("=new"), QStringLiteral("MySQL"), QString(), {});
        ADD_FAILURE() << "the connection was saved";
    } catch (const EIniFileException& e) {
        EXPECT_EQ(e.Message(), cause);
    }
    struct stat after;
    ASSERT_EQ(::lstat(QFile::encodeName(conf).constData(), &after), 0);
    EXPECT_EQ(after.st_mode & S_IFMT, before.st_mode & S_IFMT);
    EXPECT_EQ(after.st_size, before.st_size);
    // No lock file was made beside a link's target.
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/dev/.zero.lock")));
    SetDialogService(std::move(old));
}

// Each instantiated test is named after its case's Label.
INSTANTIATE_TEST_SUITE_P(Special, SavedConnectionsFile, ::testing::ValuesIn(SpecialFileCases()),
                         [](const auto& info) { return std::string(info.param.Label); });

} // namespace
