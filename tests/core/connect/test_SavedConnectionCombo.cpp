#include "core/connect/SavedConnectionCombo.h"

#include "tests/support/TestSupport.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace {

const bool registered = UseTestApplication();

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
        {"sections", "[=zeta]\ndriver=x\n \n[Sample]\ndriver=odbc/ado\n[=alpha]\n[=Zeta]\nhost=y\n", true,
         {QStringLiteral("=zeta"), QStringLiteral("Sample"), QStringLiteral("=alpha"), QStringLiteral("<new...>")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = env.WorkDir() + QLatin1Char('/') + QLatin1String(c.name) + QStringLiteral(".conf");
        if (c.exists)
            env.WriteFile(QLatin1String(c.name) + QStringLiteral(".conf"), c.file);
        TTavloAliasCombo combo;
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
    combo.setCurrentIndex(0);
}

TEST(TavloAliasCombo, AChangedNewItemStringIsTheLastItem)
{
    TempEnvironment env;
    TTavloAliasCombo combo;
    combo.ConfFile = env.WriteFile(QStringLiteral("tavlodb.conf"), "[x]\n");
    combo.NewItemString = QStringLiteral("(add)");
    combo.RefreshItems();
    EXPECT_EQ(Items(combo), (QStringList{QStringLiteral("x"), QStringLiteral("(add)")}));
    bool added = false;
    combo.OnNew = [&](QObject*) { added = true; };
    combo.setCurrentIndex(1);
    EXPECT_TRUE(added);
}

} // namespace
