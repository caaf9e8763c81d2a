// The workbench's own commands typed in the query editor, one row each, run as the user runs
// them (Run), on a SQLite connection or off-line; every command leaves a node in the session tree.
#include "platform/data/DataSetModel.h"
#include "platform/ui/SyntaxMemo.h"
#include "tests/support/TestSupport.h"
#include "tests/workbench/WorkbenchTestSupport.h"
#include "workbench/MessagesWindow.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QListWidget>
#include <QLocale>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

const bool registered = UseWorkbenchTestApplication();

// The version line as a reader of the program file sees it: its version section and its date.
QString ExpectedVersionAndDate()
{
    // The date is the running test binary's modification date in local time, and the C locale with
    // "d-MMM-yyyy" gives an unpadded day and an English month abbreviation whatever the system
    // locale, so the expected text follows whichever build is being tested.
    const QDate day = QFileInfo(QCoreApplication::applicationFilePath()).lastModified().toLocalTime().date();
    return QStringLiteral("Version " TAVLO_FILE_VERSION " (Build Date: ") +
           QLocale::c().toString(day, QStringLiteral("d-MMM-yyyy")) + QLatin1Char(')');
}

// The text is hashed 16 times over, so "select 1" (8 bytes) becomes 128 bytes before MD5, and
// toHex gives lowercase hex; both spellings in the test below expect the hash of the lowercase
// "select 1".
QString Md5Of16(const QByteArray& text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text.repeated(16), QCryptographicHash::Md5).toHex());
}

class UtilityCommands : public WorkbenchWindowTest {
protected:
    UtilityCommands() : WorkbenchWindowTest(false) {}

    // Empty parts are skipped, so a trailing newline in the memo adds no entry and a cleared memo
    // gives an empty list.
    QStringList Messages() const
    {
        return FForm->MessagesForm->Memo1->toPlainText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    // Holds the working directory where each test's SQLite files are created.
    TempEnvironment FEnv;
};

TEST_F(UtilityCommands, EachCommandDoesItsOwnThing)
{
    // One path serves every case; it is removed before each case so no case sees tables left by
    // the one before.
    const QString db = QDir(FEnv.WorkDir()).filePath(QStringLiteral("u.db"));
    // Command set to false marks text the workbench does not take as its own command; such text
    // must leave the session tree's node count unchanged.
    struct Case {
        const char* Text;
        bool Connected;
        std::function<void(TOveltForm*, TScriptedDialogs*)> Check;
        bool Command = true; // else: goes to the server
    };
    const QString version = ExpectedVersionAndDate();
    // The cases vary letter case, surrounding blanks, a trailing semicolon and whether a
    // connection is open; "exit now" has an extra word, so it is not taken as exit and the window
    // stays visible.
    const Case cases[] = {
        {"EXIT;", false, [](TOveltForm* f, TScriptedDialogs*) { EXPECT_FALSE(f->isVisible()); }},
        {"  close ", true, [](TOveltForm* f, TScriptedDialogs*) { EXPECT_FALSE(f->isVisible()); }},
        {"exit now", false, [](TOveltForm* f, TScriptedDialogs*) { EXPECT_TRUE(f->isVisible()); }, false},
        {"disconnect", true, [](TOveltForm* f, TScriptedDialogs*) { EXPECT_FALSE(f->Connected()); }},
        {"connect", true,
         [](TOveltForm* f, TScriptedDialogs*) {
             // Connect while already connected keeps the connection and writes no "Initiating
             // connection." line to the session log.
             EXPECT_TRUE(f->Connected());
             for (const auto& line : f->SessionLog())
                 EXPECT_FALSE(line.Text.endsWith(QStringLiteral("Initiating connection.")));
         }},
        {"Connect", false,
         [](TOveltForm* f, TScriptedDialogs*) {
             // Off-line, the initiation line must be the second to last in the log, so exactly one
             // further line follows it.
             EXPECT_TRUE(
                 f->SessionLog()[f->SessionLog().size() - 2].Text.endsWith(QStringLiteral("Initiating connection.")));
         }},
        {"version", false,
         [&](TOveltForm* f, TScriptedDialogs*) {
             // The typed text stays in the editor, followed by a blank line and a one-line
             // comment; "about" below uses a multi-line comment whose version line ends in a
             // space.
             EXPECT_EQ(f->SyntaxMemo1->Text(),
                       QStringLiteral("version\n\n/* Tavlo Utility ") + version + QStringLiteral(" */"));
         }},
        {"about;", true,
         [&](TOveltForm* f, TScriptedDialogs*) {
             EXPECT_EQ(f->SyntaxMemo1->Text(),
                       QStringLiteral("about;\n\n/*\n  Tavlo Utility ") + version + QStringLiteral(" \n*/"));
         }},
        {"http://tavlo.example/help?q=1", false,
         [](TOveltForm*, TScriptedDialogs* d) {
             // The address goes to the dialogs stub's Opened list instead of the server; a
             // trailing semicolon is dropped but the letter case is kept.
             EXPECT_EQ(d->Opened, QStringList{QStringLiteral("http://tavlo.example/help?q=1")});
         }},
        {"HTTP://TAVLO.EXAMPLE/;", true,
         [](TOveltForm*, TScriptedDialogs* d) {
             EXPECT_EQ(d->Opened, QStringList{QStringLiteral("HTTP://TAVLO.EXAMPLE/")});
         }},
        {"help", false,
         [](TOveltForm* f, TScriptedDialogs*) { EXPECT_EQ(f->PageControl1->currentWidget(), f->HelpTab); }},
        {"refresh", true,
         [](TOveltForm* f, TScriptedDialogs*) {
             // "later" was created after the window connected, so it only appears if refresh
             // reloads the table list.
             EXPECT_FALSE(f->TablesListBox->findItems(QStringLiteral("later"), Qt::MatchExactly).isEmpty());
         }},
        {"cls", false, [](TOveltForm* f, TScriptedDialogs*) { EXPECT_TRUE(f->SyntaxMemo1->Text().isEmpty()); }},
        {"CLEAR", true, [](TOveltForm* f, TScriptedDialogs*) { EXPECT_TRUE(f->SyntaxMemo1->Text().isEmpty()); }},
    };
    // Every case gets a fresh window through TearDown and SetUp, because cases such as EXIT close
    // the form the next case would use.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text);
        TearDown();
        SetUp();
        QFile::remove(db);
        if (c.Connected) {
            UseSQLiteFile(FForm, db);
            // The table is created through the data module, not through the editor, so only
            // refresh can make the list show it.
            OveltDM1->MainADOConnection->Run(QStringLiteral("create table later (x integer)"), 0, nullptr);
        }
        // Taken before Run so a non-command case can prove that no node was added.
        const int nodes = FForm->SessionTree->topLevelItemCount();
        FForm->SyntaxMemo1->SetText(QString::fromLatin1(c.Text));
        // The typed command leaves the editor modified: closing asks to save it first.
        FDialogs->Answers.push_back(mrNo);
        FForm->RunButtonClick();
        c.Check(FForm, FDialogs);
        if (!c.Command) {
            EXPECT_EQ(FForm->SessionTree->topLevelItemCount(), nodes);
            continue;
        }
        // The newest node is the last top-level item.
        QTreeWidgetItem* node = FForm->SessionTree->topLevelItem(FForm->SessionTree->topLevelItemCount() - 1);
        ASSERT_NE(node, nullptr);
        EXPECT_TRUE(node->text(0).endsWith(QStringLiteral(": Executed Query ")));
        EXPECT_EQ(node->data(0, Qt::UserRole + 1).toInt(), 10);
        ASSERT_EQ(node->childCount(), 1);
        // The child holds the trimmed text without one trailing semicolon: "  close " gives
        // "close", "EXIT;" gives "EXIT".
        QString expected = QString::fromLatin1(c.Text).trimmed();
        if (expected.endsWith(QLatin1Char(';')))
            expected.chop(1);
        EXPECT_EQ(node->child(0)->text(0), expected);
    }
}

TEST_F(UtilityCommands, GenerateQueryHashRunsItAsASelectExceptOnAccess)
{
    const QString hash = Md5Of16("select 1");
    UseSQLiteFile(FForm, QDir(FEnv.WorkDir()).filePath(QStringLiteral("g.db")));
    // The command name is matched without regard to case, and both spellings must give the same
    // hash.
    for (const char* text : {"generatequeryhash:Select 1", "GenerateQueryHash:select 1"}) {
        SCOPED_TRACE(text);
        FForm->MessagesForm->Memo1->clear();
        FForm->RunQuery(QString::fromLatin1(text));
        // On failure the messages are printed joined with "|".
        EXPECT_TRUE(Messages().contains(hash)) << Messages().join(QLatin1Char('|')).toStdString();
        // On SQLite the hash also comes back as a one-row, one-column result.
        ASSERT_EQ(FForm->DBResultsModel->rowCount(), 1);
        EXPECT_EQ(FForm->DBResultsModel->index(0, 0).data().toString(), hash);
    }
    // Each of the two runs counts as one session query.
    EXPECT_EQ(FForm->SessionQueryCount(), 2);

    // On Access the hash only goes to the messages window.
    FForm->UseConnection(skAccess);
    // Cleared so that Messages() holds only this run's output.
    FForm->MessagesForm->Memo1->clear();
    FForm->RunQuery(QStringLiteral("generatequeryhash:select 2"));
    EXPECT_EQ(Messages(), QStringList{Md5Of16("select 2")});
    // The count stays at 2, so on Access no session query is added, and nothing is left running.
    EXPECT_EQ(FForm->SessionQueryCount(), 2);
    EXPECT_FALSE(FForm->QueryRunning());
}

} // namespace
