// The statement history of the run road when the settings folder cannot take it: a read-only or
// full disk. The statements still run; the user is told once, with the cause.
#include "core/session/DataModule.h"
#include "core/session/ServerKind.h"
#include "platform/data/ADODB.h"
#include "platform/ui/Dialogs.h"
#include "tests/support/TestSupport.h"
#include "tests/workbench/WorkbenchTestSupport.h"

#include <QDir>
#include <QListWidget>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Runs at static initialisation, so the workbench test application is in place before any test of
// this file starts.
const bool registered = UseWorkbenchTestApplication();

class HistoryOnASpoiledFolder : public WorkbenchWindowTest, public ::testing::WithParamInterface<SpoiledFolder::Kind> {
protected:
    void SetUp() override
    {
        // The folder is made and TAVLO_CONFIG_DIR pointed at it before the base SetUp runs, so
        // everything the base set-up creates already sees this folder as its settings folder.
        FFolder = std::make_unique<SpoiledFolder>(GetParam());
        qputenv("TAVLO_CONFIG_DIR", QFile::encodeName(FFolder->Path()));
        WorkbenchWindowTest::SetUp();
        // A SQLite file in the temporary work folder, reached over ODBC, gives the window a real
        // connection to run statements on.
        const QString db = QDir(FEnv.WorkDir()).filePath(QStringLiteral("run.db"));
        OveltDM1->MainADOConnection->SetConnectionString(
            QStringLiteral("Provider=MSDASQL.1;Extended Properties=\"Driver=SQLite3;Database=%1\"").arg(db));
        OveltDM1->MainADOConnection->Open();
        FForm->UseConnection(skStandard);
    }
    void TearDown() override
    {
        // The base is torn down first, so the window is gone before the spoiled folder is removed.
        WorkbenchWindowTest::TearDown();
        FFolder.reset();
    }

    qint64 Rows()
    {
        auto rs = OveltDM1->MainADOConnection->Run(QStringLiteral("select count(*) from t"), 0, nullptr);
        // Gives -1 when the count brings back no recordset, so a failed count never passes as 4.
        return rs && rs->Current() ? rs->Current()->Int64At(0, 0) : -1;
    }

    TempEnvironment FEnv;
    std::unique_ptr<SpoiledFolder> FFolder;
};

TEST_P(HistoryOnASpoiledFolder, StatementsRunAndTheUserIsToldOnceWhy)
{
    ASSERT_TRUE(FForm->Options.KeepQueryHistory);
    // The history was written while the folder was sound.
    FForm->RunQuery(QStringLiteral("create table t (x integer)"));
    ASSERT_TRUE(QFileInfo::exists(FFolder->Path() + QStringLiteral("/hkcu.reg")));
    // Spoil can fail on some machines; the test is then skipped with the helper's reason rather
    // than failed.
    if (!FFolder->Spoil())
        GTEST_SKIP() << FFolder->Problem().toStdString();

    FForm->RunQuery(QStringLiteral("insert into t values (1)"));
    FForm->RunQuery(QStringLiteral("insert into t values (2)"));
    FForm->RunQuery(QStringLiteral("insert into t values (3);\ninsert into t values (4)"));

    EXPECT_EQ(Rows(), 4);
    const QStringList texts = FDialogs->Texts();
    // One message in all over three runs after the spoiling: the user is told once, not once per
    // statement.
    ASSERT_EQ(texts.size(), 1) << texts.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(texts[0].startsWith(QStringLiteral("The statement history could not be saved: ")));
    EXPECT_TRUE(texts[0].contains(FFolder->Path() + QStringLiteral("/hkcu.reg")));
    EXPECT_TRUE(texts[0].endsWith(FFolder->Cause())) << texts[0].toStdString();
    // Five entries: the create, the two single inserts and the two statements of the last run, 1 +
    // 1 + 1 + 2.
    EXPECT_EQ(FForm->HistoryListBox->count(), 5);
}

INSTANTIATE_TEST_SUITE_P(Folders, HistoryOnASpoiledFolder,
                         ::testing::Values(SpoiledFolder::ReadOnly, SpoiledFolder::Full),
                         [](const auto& info) { return info.param == SpoiledFolder::ReadOnly ? "ReadOnly" : "Full"; });

} // namespace
