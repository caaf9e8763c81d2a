// Saved grid layouts on a real MariaDB result: saved and restored by name, restored by the query
// hash after the same statement, the refused names, the map entries a removal takes, and the
// layout items of the grid's pop-up menu.
#include "workbench/SavedGridLayouts.h"

#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "tests/workbench/ResultsTestSupport.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSettings>

#include <gtest/gtest.h>

namespace {

const bool registered = UseWorkbenchTestApplication();

const QString kQuery = QStringLiteral("select 1 as id, 'x' as name, 2.5 as price");

class SavedGrids : public ResultsWindowTest {
protected:
    void SetUp() override
    {
        ResultsWindowTest::SetUp();
        FForm_ = new TSavedGridsForm;
    }
    void TearDown() override
    {
        delete FForm_;
        ResultsWindowTest::TearDown();
    }

    // Changes the grid's layout as a user would: order, widths, one column hidden.
    void ArrangeColumns()
    {
        TDBGrid* grid = FForm->DBResultsGrid;
        grid->horizontalHeader()->moveSection(2, 0); // price first
        grid->SetColumnWidth(0, 123);
        grid->SetColumnWidth(1, 45);
        grid->setColumnHidden(1, true); // name
    }

    // Saves the grid under a name through the dialog's own buttons.
    void SaveAs(const QString& name)
    {
        FForm_->Grid = FForm->DBResultsGrid;
        FForm_->Mode = 0;
        FForm_->QueryHash = FForm->LastQueryHash();
        FForm_->LoadLayoutList();
        FDialogs->InputAnswers.push_back(name);
        FForm_->NewButtonClick();
        FForm_->SaveRestoreButtonClick();
    }

    // The map as an independent INI reader sees it.
    QString MapValue(const QString& hash) const
    {
        QSettings map(TSavedGridsForm::MapFile(), QSettings::IniFormat);
        return map.value(QStringLiteral("grids/") + hash).toString();
    }

    TSavedGridsForm* FForm_ = nullptr;
};

} // namespace

TEST_F(SavedGrids, RefusesNamesThatWouldLeaveTheirFolder)
{
    const char* names[] = {"", "   ", "../up", "a/b", "a\\b", ".", "..", "gridmap.map", "GridMap.MAP",
                           // Control characters, the map's lock and the writer's temporary files.
                           ".gridmap.map.lock", "two\nlines", "cr\rin", "tab\tin", "bell\a", "gridmap.map.tmp-Ab12Cd",
                           "old.tmp-xyz789"};
    for (const char* name : names) {
        FDialogs->Messages.clear();
        FDialogs->InputAnswers.push_back(QString::fromLatin1(name));
        FForm_->NewButtonClick();
        EXPECT_EQ(FForm_->GridsListBox->count(), 0) << name;
        if (*name) {
            EXPECT_EQ(FDialogs->Messages.size(), 1u) << name;
        }
    }
    // Names of other files, and a name already listed in another letter case, are taken once.
    FDialogs->InputAnswers.push_back(QStringLiteral("wide.layout"));
    FForm_->NewButtonClick();
    FDialogs->InputAnswers.push_back(QStringLiteral("WIDE.layout"));
    FForm_->NewButtonClick();
    EXPECT_EQ(FForm_->GridsListBox->count(), 1);
    EXPECT_TRUE(FForm_->SaveRestoreButton->isEnabled());

    // A file of such a name put in the folder by other means is listed but never saved to.
    ASSERT_TRUE(QDir().mkpath(TSavedGridsForm::GridsFolder()));
    const QString stray = TSavedGridsForm::LayoutPath(QStringLiteral("old.tmp-xyz789"));
    ASSERT_TRUE(WriteFileAtomic(stray, "stray", 0600));
    FForm_->Mode = 0;
    FForm_->Grid = FForm->DBResultsGrid;
    FForm_->LoadLayoutList();
    FForm_->GridsListBox->setCurrentItem(
        FForm_->GridsListBox->findItems(QStringLiteral("old.tmp-xyz789"), Qt::MatchExactly).value(0));
    FDialogs->Messages.clear();
    FForm_->SaveRestoreButtonClick();
    EXPECT_EQ(FDialogs->Messages.size(), 1u);
    EXPECT_EQ(ReadFileBytes(stray), "stray");
}

TEST_F(SavedGrids, SavedByNameRestoredByNameAndByTheQueryHash)
{
    if (!ConnectMySQL())
        GTEST_SKIP() << "MariaDB test server not reachable";
    Run(kQuery);
    ArrangeColumns();
    const QList<TColumn> arranged = FForm->DBResultsGrid->Columns();
    SaveAs(QStringLiteral("prices"));
    ASSERT_TRUE(QFile::exists(TSavedGridsForm::LayoutPath(QStringLiteral("prices"))));
    EXPECT_EQ(MapValue(FForm->LastQueryHash()), QStringLiteral("prices"));
    EXPECT_TRUE(FDialogs->Messages.empty());

    // Reset, then restored by name.
    FForm->ResetGrid1Click();
    EXPECT_NE(FForm->DBResultsGrid->Columns(), arranged);
    FForm_->Mode = 1;
    FForm_->LoadLayoutList();
    FForm_->GridsListBox->setCurrentRow(0);
    FForm_->SaveRestoreButtonClick();
    EXPECT_EQ(FForm->DBResultsGrid->Columns(), arranged);

    // The same statement again, with "Auto-Restore Grids" ticked: restored by its hash.
    Run(kQuery);
    EXPECT_NE(FForm->DBResultsGrid->Columns(), arranged) << "a new result starts with its own columns";
    FForm->Options.AutoRestoreGrids = true;
    Run(kQuery);
    EXPECT_EQ(FForm->DBResultsGrid->Columns(), arranged);
    Run(QStringLiteral("select 2 as other"));
    EXPECT_EQ(FForm->DBResultsGrid->ColumnCount(), 1);
    EXPECT_FALSE(FForm->DBResultsGrid->isColumnHidden(0));
}

TEST_F(SavedGrids, RemovingALayoutTakesExactlyTheMapEntriesNamingIt)
{
    if (!ConnectMySQL())
        GTEST_SKIP() << "MariaDB test server not reachable";
    Run(kQuery);
    SaveAs(QStringLiteral("one"));
    const QString firstHash = FForm->LastQueryHash();
    Run(QStringLiteral("select 3 as id"));
    SaveAs(QStringLiteral("two"));
    const QString secondHash = FForm->LastQueryHash();
    // A third statement mapped to "one" by hand.
    TIniFile(TSavedGridsForm::MapFile())
        .WriteString(QStringLiteral("grids"), QStringLiteral("0123"), QStringLiteral("one"));

    // The dialog's hash is the last saved statement's ("two"), yet removing "one" takes only its own.
    FForm_->LoadLayoutList();
    FForm_->GridsListBox->setCurrentItem(
        FForm_->GridsListBox->findItems(QStringLiteral("one"), Qt::MatchExactly).front());
    FForm_->RemoveButtonClick();
    EXPECT_FALSE(QFile::exists(TSavedGridsForm::LayoutPath(QStringLiteral("one"))));
    EXPECT_TRUE(MapValue(firstHash).isEmpty());
    EXPECT_TRUE(MapValue(QStringLiteral("0123")).isEmpty());
    EXPECT_EQ(MapValue(secondHash), QStringLiteral("two"));
    EXPECT_EQ(FForm_->GridsListBox->count(), 1);
}

TEST_F(SavedGrids, MapAndOddNamesInTheFolder)
{
    if (!ConnectMySQL())
        GTEST_SKIP() << "MariaDB test server not reachable";
    // Without a statement the layout is saved but mapped to nothing.
    Run(kQuery);
    FForm_->Grid = FForm->DBResultsGrid;
    FForm_->Mode = 0;
    FForm_->QueryHash.clear();
    FDialogs->InputAnswers.push_back(QStringLiteral("a&b"));
    FForm_->NewButtonClick();
    FForm_->SaveRestoreButtonClick();
    EXPECT_TRUE(QFile::exists(TSavedGridsForm::LayoutPath(QStringLiteral("a&b"))));
    EXPECT_FALSE(QFile::exists(TSavedGridsForm::MapFile()));
    // The map file itself is never listed.
    TIniFile(TSavedGridsForm::MapFile()).WriteString(QStringLiteral("grids"), QStringLiteral("x"), QStringLiteral("y"));
    FForm_->LoadLayoutList();
    EXPECT_EQ(FForm_->GridsListBox->count(), 1);
    EXPECT_EQ(FForm_->GridsListBox->item(0)->text(), QStringLiteral("a&b"));

    // A layout whose name holds "&" restores from the pop-up menu's item.
    SelectCell(0, 1);
    FForm->ResultsGridPopUpPopup();
    QAction* item = nullptr;
    for (QAction* a : FForm->RestoreGridLayout1->actions())
        if (!a->isSeparator() && a != FForm->Select1)
            item = a;
    ASSERT_TRUE(item);
    FForm->DBResultsGrid->setColumnHidden(0, true);
    item->trigger();
    EXPECT_FALSE(FForm->DBResultsGrid->isColumnHidden(0));
    EXPECT_TRUE(FDialogs->Messages.empty()) << FDialogs->Texts().join('|').toStdString();

    // A layout file that is not one: the error box, the grid as it was.
    QFile bad(TSavedGridsForm::LayoutPath(QStringLiteral("bad")));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("not a layout\n");
    bad.close();
    FForm_->LoadLayoutList();
    FForm_->Mode = 1;
    FForm_->GridsListBox->setCurrentItem(
        FForm_->GridsListBox->findItems(QStringLiteral("bad"), Qt::MatchExactly).front());
    FForm_->SaveRestoreButtonClick();
    EXPECT_EQ(FDialogs->Texts(), QStringList{QStringLiteral("Error restoring grid layout.")});
    EXPECT_FALSE(FForm->DBResultsGrid->isColumnHidden(0));
}

TEST_F(SavedGrids, SpecialLayoutAndMapFilesAreRefusedUnreadWithTheirName)
{
    ASSERT_TRUE(QDir().mkpath(TSavedGridsForm::GridsFolder()));
    auto remove = [](const QString& path) {
        const QFileInfo info(path);
        return info.isDir() && !info.isSymLink() ? QDir(path).removeRecursively() : QFile::remove(path);
    };
    for (const SpecialFileCase& c : SpecialFileCases()) {
        SCOPED_TRACE(c.Label);
        // Restored by name from the dialog.
        const QString layout = TSavedGridsForm::LayoutPath(QLatin1String(c.Label));
        c.Make(layout);
        FForm_->Mode = 1;
        FForm_->LoadLayoutList();
        FForm_->GridsListBox->setCurrentItem(
            FForm_->GridsListBox->findItems(QLatin1String(c.Label), Qt::MatchExactly).value(0));
        FDialogs->Messages.clear();
        FForm_->SaveRestoreButtonClick();
        EXPECT_EQ(FDialogs->Texts(),
                  QStringList{QStringLiteral("Error restoring grid layout.\n") + layout + QLatin1String(c.Cause)});
        // Restored by the map, which names it.
        QFile::remove(TSavedGridsForm::MapFile());
        TIniFile(TSavedGridsForm::MapFile())
            .WriteString(QStringLiteral("grids"), QStringLiteral("h"), QLatin1String(c.Label));
        FDialogs->Messages.clear();
        FForm_->RestoreMappedLayout(QStringLiteral("h"));
        EXPECT_EQ(FDialogs->Texts().size(), 1);
        ASSERT_TRUE(remove(layout));

        // The map itself: said once, however many statements run meanwhile.
        QFile::remove(TSavedGridsForm::MapFile());
        c.Make(TSavedGridsForm::MapFile());
        FDialogs->Messages.clear();
        FForm_->RestoreMappedLayout(QStringLiteral("h"));
        FForm_->RestoreMappedLayout(QStringLiteral("h"));
        EXPECT_EQ(FDialogs->Texts(), QStringList{QStringLiteral("Error restoring grid layout.\n") +
                                                 TSavedGridsForm::MapFile() + QLatin1String(c.Cause)});
        ASSERT_TRUE(remove(TSavedGridsForm::MapFile()));
    }
}
