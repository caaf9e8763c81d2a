// The find/replace history file: sections newest first, at most 20 entries, CR LF, other lines
// kept, a rewritten section moved to the end, and failures reported with the old file kept.
#include "core/session/SessionState.h"
#include "platform/SysUtils.h"
#include "tests/support/TestSupport.h"
#include "workbench/SearchHistory.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

// Each test works on EdData.dat in its own temporary folder; WriteFile puts the starting bytes in
// place before a store is built on that file.
class SearchHistory : public ::testing::Test {
protected:
    QString FilePath() const { return QDir(FEnv.WorkDir()).filePath(QStringLiteral("EdData.dat")); }
    void WriteFile(const QByteArray& bytes) const { FEnv.WriteFile(QStringLiteral("EdData.dat"), bytes); }
    QByteArray FileBytes() const { return ReadFileBytes(FilePath(), "<missing>"); }
    TempEnvironment FEnv;
};

TEST_F(SearchHistory, AMissingFileIsCreatedEmptyInTheDataFolder)
{
    // InstallDir is global, so it is pointed at the work folder only for the inner block. The
    // checks are all EXPECT, so the old value is always put back.
    const QString old = InstallDir;
    InstallDir = FEnv.WorkDir();
    {
        // Default construction takes its path from InstallDir. Building the store creates the file
        // empty, and an empty file reads as no history, no options and no text.
        TEdPersistent store;
        EXPECT_EQ(store.FileName, FilePath());
        EXPECT_EQ(FileBytes(), QByteArray());
        EXPECT_TRUE(store.FindHistory().isEmpty());
        EXPECT_EQ(store.SearchOptions, 0u);
        EXPECT_TRUE(store.SearchText.isEmpty());
    }
    InstallDir = old;
}

struct WriteCase {
    const char* Label;
    QByteArray Before;
    bool Find; // else the replace section
    QStringList Items;
    QByteArray After;
};

TEST_F(SearchHistory, WritingASectionTable)
{
    // There are 25 items and only t1 to t20 are expected: items are written in the order given, up
    // to the limit of 20.
    QStringList many;
    for (int i = 1; i <= 25; ++i)
        many << QStringLiteral("t%1").arg(i);
    QByteArray first20 = "[FindHistory]\r\n";
    for (int i = 1; i <= 20; ++i)
        first20 += "t" + QByteArray::number(i) + "\r\n";
    first20 += "\r\n";

    // A rewritten section is removed from where it stood and appended at the end under its
    // standard spelling, while other lines and blank lines stay where they were. In the "other
    // lines stay" case, the old section goes, the extra blank line remains after "; mine", and the
    // new section follows it.
    const WriteCase cases[] = {
        {"into an empty file", "", true, {"b", "a"}, "[FindHistory]\r\nb\r\na\r\n\r\n"},
        {"only the first 20 items", "", true, many, first20},
        {"replace first, find second: find is rewritten after it",
         "[ReplaceHistory]\r\nr1\r\n\r\n[FindHistory]\r\nf1\r\n\r\n",
         true,
         {"new", "f1"},
         "[ReplaceHistory]\r\nr1\r\n\r\n[FindHistory]\r\nnew\r\nf1\r\n\r\n"},
        {"a section rewritten moves to the end, no empty line at the top",
         "[FindHistory]\r\nf1\r\n\r\n[ReplaceHistory]\r\nr1\r\n\r\n",
         true,
         {"n"},
         "[ReplaceHistory]\r\nr1\r\n\r\n[FindHistory]\r\nn\r\n\r\n"},
        {"the header is found whatever its case",
         "[findhistory]\r\nold\r\n\r\n",
         true,
         {"n"},
         "[FindHistory]\r\nn\r\n\r\n"},
        {"other lines stay",
         "; mine\r\n[FindHistory]\r\nx\r\n\r\n\r\n",
         true,
         {"y"},
         "; mine\r\n\r\n[FindHistory]\r\ny\r\n\r\n"},
        {"empty, multi-line and header-like entries are not stored",
         "",
         false,
         {"", "one\ntwo", "[FindHistory]", "kept"},
         "[ReplaceHistory]\r\nkept\r\n\r\n"},
        {"non-ASCII text is written as UTF-8",
         "",
         true,
         {QStringLiteral("Grüße 名")},
         "[FindHistory]\r\nGr\xc3\xbc\xc3\x9f"
         "e \xe5\x90\x8d\r\n\r\n"},
    };
    for (const WriteCase& c : cases) {
        // The file is overwritten for each case and a new store is built on it, so each case reads
        // only its own Before bytes.
        WriteFile(c.Before);
        TEdPersistent store(FilePath());
        if (c.Find)
            store.SaveFindHistory(c.Items);
        else
            store.SaveReplaceHistory(c.Items);
        EXPECT_EQ(FileBytes(), c.After) << c.Label;
    }
}

TEST_F(SearchHistory, ReadingStopsAtAnEmptyLineAtTheLimitAndAtTheEnd)
{
    // This section uses LF line ends and holds 30 entries, so reading has to accept bare LF and
    // stop at 20.
    QByteArray many = "[ReplaceHistory]\n";
    for (int i = 1; i <= 30; ++i)
        many += "r" + QByteArray::number(i) + "\n";
    // The empty line after "b" ends the find section, so "c" is not read; the replace section
    // follows it directly.
    WriteFile("[FindHistory]\r\na\r\nb\r\n\r\nc\r\n" + many);
    TEdPersistent store(FilePath());
    EXPECT_EQ(store.FindHistory(), (QStringList{"a", "b"}));
    const QStringList replaced = store.ReplaceHistory();
    ASSERT_EQ(replaced.size(), 20);
    EXPECT_EQ(replaced.first(), QStringLiteral("r1"));
    EXPECT_EQ(replaced.last(), QStringLiteral("r20"));

    // A file of another program's code page still reads.
    WriteFile("[FindHistory]\r\nstra\xdf"
              "e\r\n\r\n");
    TEdPersistent latin(FilePath());
    EXPECT_EQ(latin.FindHistory(), QStringList{QStringLiteral("straße")});
}

TEST_F(SearchHistory, AFailedWriteRaisesAndKeepsTheOldFile)
{
    // The file is written while the folder is still writable; Spoil then makes it read-only, and
    // the test is skipped where that cannot be done.
    SpoiledFolder folder(SpoiledFolder::ReadOnly);
    const QString path = QDir(folder.Path()).filePath(QStringLiteral("EdData.dat"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[FindHistory]\r\nold\r\n\r\n");
    }
    if (!folder.Spoil())
        GTEST_SKIP() << folder.Problem().toStdString();
    TEdPersistent store(path);
    EXPECT_EQ(store.FindHistory(), QStringList{QStringLiteral("old")});
    // The failed save must throw and leave the old bytes on disk, not an empty or part-written
    // file.
    EXPECT_THROW(store.SaveFindHistory({QStringLiteral("new")}), Exception);
    EXPECT_EQ(ReadFileBytes(path), QByteArray("[FindHistory]\r\nold\r\n\r\n"));
    // A missing file that cannot be created raises at creation.
    EXPECT_THROW(TEdPersistent(QDir(folder.Path()).filePath(QStringLiteral("other.dat"))), Exception);
}

TEST_F(SearchHistory, SpecialAndOversizedFilesAreRefusedUnreadAndKept)
{
    // Each special case makes a path that the store must refuse when it is constructed, with the
    // message being the path followed by the case's cause.
    for (const SpecialFileCase& c : SpecialFileCases()) {
        SCOPED_TRACE(c.Label);
        const QString path = QDir(FEnv.WorkDir()).filePath(QLatin1String(c.Label));
        c.Make(path);
        const QFileInfo before(path);
        try {
            TEdPersistent store(path);
            // Reaching this line means the constructor returned instead of throwing.
            ADD_FAILURE() << "read";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), path + QLatin1String(c.Cause));
        }
        // Nothing was written in its place.
        const QFileInfo after(path);
        // Kind and size are compared before and after, so a refused file must not be replaced,
        // followed or truncated.
        EXPECT_EQ(after.isSymLink(), before.isSymLink());
        EXPECT_EQ(after.isFile(), before.isFile());
        EXPECT_EQ(after.size(), before.size());
    }
}

} // namespace
