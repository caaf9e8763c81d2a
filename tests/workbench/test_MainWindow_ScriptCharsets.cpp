// Scripts that set their session's character set, on the MariaDB test server: a real dump made
// with --default-character-set=latin1, opened with File Open and run through the window natively
// and over the MariaDB ODBC driver beside the server's own client, and what a session reading
// latin1 shows and stores.
#include "core/session/DataModule.h"
#include "core/session/ServerKind.h"
#include "core/session/SessionState.h"
#include "platform/data/ZMySql.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/SyntaxMemo.h"
#include "tests/support/TestSupport.h"
#include "tests/workbench/WorkbenchTestSupport.h"
#include "workbench/MainWindow.h"
#include "workbench/MessagesWindow.h"

#include <QAction>
#include <QHeaderView>

#include <gtest/gtest.h>

namespace {

const bool registered = UseWorkbenchTestApplication();

QString S(const char* text)
{
    return QString::fromUtf8(text);
}

// The UTF-8 bytes of a text as the server's hex() writes them.
QString Utf8Hex(const char* text)
{
    return QString::fromLatin1(QByteArray(text).toHex().toUpper());
}

void ClientRun(const QString& sql)
{
    MariaDbTool(QStringLiteral("mariadb"), {QStringLiteral("--execute"), sql});
}

// Accents in a utf8mb4 and a latin1 column, among them Windows-1252's own (€ is 0x80 in
// MariaDB's latin1); %1 is the database, %2 the table's comment.
const char* const kPeople = R"sql(
drop database if exists %1;
create database %1 character set utf8mb4;
create table %1.people (id int primary key, name varchar(40), old varchar(40) character set latin1, note text)
  comment '%2';
insert into %1.people values
  (1, 'Jürgen € Œuvre „quoted“', 'Jürgen € Œuvre „quoted“', 'ÿ¡ Žž ‰'),
  (2, 'café crème', 'café crème', null);
)sql";

// What the server holds, every text as hex.
QStringList Contents(const QString& database)
{
    QStringList out = MariaDbClientRows(
        QStringLiteral("select hex(table_comment) from information_schema.tables where table_schema = '%1'")
            .arg(database));
    out << MariaDbClientRows(
        QStringLiteral("select id, hex(name), hex(old), hex(note) from %1.people order by id").arg(database));
    return out;
}

enum class TDumpKind {
    // Nothing but latin1 in the file: it reads as Windows-1252.
    Windows1252,
    // The table's comment comes UTF-8 (mariadb-dump writes CREATE TABLE so), the rows latin1:
    // the file reads as UTF-8 with raw bytes.
    Utf8WithLatin1Rows,
};

struct TDumpCase {
    TDumpKind Kind;
    bool Odbc;
};

class LatinDump : public WorkbenchWindowTest, public ::testing::WithParamInterface<TDumpCase> {
protected:
    void SetUp() override
    {
        WorkbenchWindowTest::SetUp();
        if (!PortOpen(MySqlTestPort().toInt()))
            GTEST_SKIP() << "MariaDB test server not reachable";
        const bool utf8 = GetParam().Kind == TDumpKind::Utf8WithLatin1Rows;
        MariaDbTool(QStringLiteral("mariadb"), {},
                    QString::fromUtf8(kPeople).arg(FSource, utf8 ? S("Jürgen''s people") : S("people")).toUtf8());
        FDump =
            MariaDbTool(QStringLiteral("mariadb-dump"), {QStringLiteral("--default-character-set=latin1"), FSource});
        ASSERT_TRUE(FDump.contains("/*!40101 SET NAMES latin1 */")) << FDump.left(2000).toStdString();
        ASSERT_TRUE(FDump.contains("'J\xFCrgen \x80 \x8Cuvre \x84quoted\x93'")) << "the rows come in latin1";
        ASSERT_EQ(FDump.contains("J\xC3\xBCrgen''s"), utf8);
        FPath = FEnv.WriteFile(QStringLiteral("latin1.sql"), FDump);
        for (const QString& db : {FByClient, FByWindow})
            ClientRun(QStringLiteral("drop database if exists %1; create database %1").arg(db));
    }
    void TearDown() override
    {
        if (PortOpen(MySqlTestPort().toInt()))
            for (const QString& db : {FSource, FByClient, FByWindow})
                ClientRun(QStringLiteral("drop database if exists ") + db);
        WorkbenchWindowTest::TearDown();
    }

    const QString FSource = QStringLiteral("tavlo_latin_source");
    const QString FByClient = QStringLiteral("tavlo_latin_client");
    const QString FByWindow = QStringLiteral("tavlo_latin_window");
    QByteArray FDump;
    QString FPath;
    TempEnvironment FEnv;
};

// Regression: the dump was read as Windows-1252, rightly, and then sent as UTF-8 to a session
// told its bytes were latin1, so every accent was stored double-encoded without a word; over
// ODBC the same happened. Natively it now loads as the client loads it; over ODBC it is stopped
// before anything runs and the user is told why and what helps.
TEST_P(LatinDump, LoadsAsTheServersClientLoadsItOrIsStoppedOverOdbc)
{
    const bool utf8 = GetParam().Kind == TDumpKind::Utf8WithLatin1Rows;
    MariaDbTool(QStringLiteral("mariadb"), {QStringLiteral("--database=") + FByClient}, FDump);
    const QStringList expected = Contents(FByClient);
    ASSERT_EQ(
        expected,
        QStringList(
            {Utf8Hex(utf8 ? "Jürgen's people" : "people"),
             QStringLiteral("1\t%1\t%2\t%3")
                 .arg(Utf8Hex("Jürgen € Œuvre „quoted“"),
                      QStringLiteral("4AFC7267656E2080208C75767265208471756F74656493"), Utf8Hex("ÿ¡ Žž ‰")),
             QStringLiteral("2\t%1\t%2\tNULL").arg(Utf8Hex("café crème"), QStringLiteral("636166E9206372E86D65"))}));

    ASSERT_TRUE(ConnectWindowToMariaDb(FForm, FByWindow, GetParam().Odbc)) << "no MariaDB route";
    FDialogs->FileAnswers.assign({FPath});
    FForm->Open1->trigger();
    const QString notice = FForm->MessagesWindowOf(FForm->QueryTab)->MessagesText();
    EXPECT_TRUE(notice.contains(utf8 ? S("UTF-8 with bytes") : S("read as Windows-1252"))) << notice.toStdString();
    FForm->RunButtonClick();

    if (!GetParam().Odbc) {
        EXPECT_TRUE(FDialogs->Messages.empty()) << FDialogs->Texts().join('|').toStdString();
        EXPECT_EQ(Contents(FByWindow), expected);
        return;
    }
    ASSERT_EQ(FDialogs->Texts().size(), 1) << FDialogs->Texts().join('|').toStdString();
    const QString refusal = FDialogs->Texts().first();
    EXPECT_EQ(FDialogs->Messages[0].Type, mtError);
    EXPECT_TRUE(refusal.contains(S("nothing was run")) && refusal.contains(S("--default-character-set=utf8mb4")) &&
                refusal.contains(S("native MySQL connection")))
        << refusal.toStdString();
    if (utf8)
        EXPECT_TRUE(refusal.contains(S("--hex-blob"))) << refusal.toStdString();
    else
        EXPECT_TRUE(refusal.contains(S("(line 11) sets the session's character set to latin1: /*!40101 SET NAMES "
                                       "latin1 */")) &&
                    refusal.contains(S("CHARSET")))
            << refusal.toStdString();
    EXPECT_EQ(FForm->SessionQueryCount(), 0);
    EXPECT_EQ(
        MariaDbClientRows(
            QStringLiteral("select count(*) from information_schema.tables where table_schema = '%1'").arg(FByWindow)),
        QStringList{QStringLiteral("0")});
}

INSTANTIATE_TEST_SUITE_P(
    Routes, LatinDump,
    ::testing::Values(TDumpCase{TDumpKind::Windows1252, false}, TDumpCase{TDumpKind::Utf8WithLatin1Rows, false},
                      TDumpCase{TDumpKind::Windows1252, true}, TDumpCase{TDumpKind::Utf8WithLatin1Rows, true}),
    [](const auto& info) {
        return std::string(info.param.Kind == TDumpKind::Windows1252 ? "Windows1252File" : "Utf8FileWithLatin1Rows") +
               (info.param.Odbc ? "OverOdbc" : "Natively");
    });

// ---------------------------------------------------------------------------------------------
// A session told to read latin1

// Whether the server tells the session's character sets with each answer (its default), or the
// program must ask it after a statement that may have set them.
class LatinSession : public WorkbenchWindowTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override
    {
        WorkbenchWindowTest::SetUp();
        if (!PortOpen(MySqlTestPort().toInt()))
            GTEST_SKIP() << "MariaDB test server not reachable";
        ClientRun(QStringLiteral("drop database if exists %1; create database %1 character set utf8mb4; "
                                 "create table %1.people (id int primary key, name varchar(40), "
                                 "old varchar(40) character set latin1)")
                      .arg(FDatabase));
        ASSERT_TRUE(ConnectWindowToMariaDb(FForm, FDatabase, false));
    }
    void TearDown() override
    {
        if (PortOpen(MySqlTestPort().toInt()))
            ClientRun(QStringLiteral("drop database if exists ") + FDatabase);
        WorkbenchWindowTest::TearDown();
    }

    // Runs a script from the base editor with the Run button, as the user does.
    void Run(const QString& script)
    {
        FDialogs->Messages.clear();
        FForm->SyntaxMemo1->SetText(
            (GetParam() ? QString() : QStringLiteral("set session_track_system_variables = '';\n")) + script);
        FForm->RunButtonClick();
    }

    // The grid's caption and cells, each row with a tab between the cells.
    QStringList Grid() const
    {
        const QAbstractItemModel* m = FForm->DBResultsModel;
        QStringList rows, caption;
        for (int c = 0; c < m->columnCount(); ++c)
            caption << m->headerData(c, Qt::Horizontal).toString();
        rows << caption.join(u'\t');
        for (int r = 0; r < m->rowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < m->columnCount(); ++c)
                cells << m->index(r, c).data().toString();
            rows << cells.join(u'\t');
        }
        return rows;
    }

    const QString FDatabase = QStringLiteral("tavlo_latin_session");
};

// Regression: statements went as UTF-8 and results and messages were read as UTF-8 whatever the
// session had been told, so text typed after SET NAMES latin1 was stored double-encoded and what
// was selected showed wrong. A character latin1 has no place for stops the statement.
TEST_P(LatinSession, StoresAndShowsTextInTheCharacterSetTheScriptSet)
{
    Run(S("/*!40101 SET NAMES latin1 */;\n"
          "insert into people values (1, 'Jürgen € Œuvre', 'Jürgen € Œuvre');\n"
          "select name, old, 'Ärger' as `Überschrift` from people;\n"));
    EXPECT_TRUE(FDialogs->Messages.empty()) << FDialogs->Texts().join('|').toStdString();
    const QString hex = QStringLiteral("select hex(name), hex(old) from %1.people where id = %2").arg(FDatabase);
    EXPECT_EQ(MariaDbClientRows(hex.arg(1)),
              QStringList{Utf8Hex("Jürgen € Œuvre") + QStringLiteral("\t4AFC7267656E2080208C75767265")});
    const QStringList shown =
        MariaDbClientRows(QStringLiteral("select name, old, 'Ärger' from %1.people order by id").arg(FDatabase));
    EXPECT_EQ(Grid(), QStringList{S("name\told\tÜberschrift")} + shown);

    // Россия has no place in latin1: nothing of the statement goes, and the script stops there.
    Run(S("insert into people values (2, 'Россия', null);\ninsert into people values (3, 'x', null);"));
    ASSERT_EQ(FDialogs->Texts().size(), 1);
    const QString refusal = FDialogs->Texts().first();
    EXPECT_TRUE(refusal.contains(S("latin1")) && refusal.contains(S("\"Р\"")) && refusal.contains(S("not sent")))
        << refusal.toStdString();
    EXPECT_EQ(MariaDbClientRows(QStringLiteral("select count(*) from %1.people").arg(FDatabase)), QStringList{S("1")});
    // The server's messages come in latin1 too.
    Run(S("select * from `fehlt_ü`"));
    ASSERT_EQ(FDialogs->Texts().size(), 1);
    EXPECT_TRUE(FDialogs->Texts().first().contains(S(".fehlt_ü' doesn't exist")))
        << FDialogs->Texts().first().toStdString();

    // Set back, the session reads UTF-8 again.
    Run(S("set names utf8mb4;\ninsert into people values (2, 'Россия', null);"));
    EXPECT_TRUE(FDialogs->Messages.empty()) << FDialogs->Texts().join('|').toStdString();
    EXPECT_EQ(MariaDbClientRows(hex.arg(2)), QStringList{Utf8Hex("Россия") + QStringLiteral("\tNULL")});
}

INSTANTIATE_TEST_SUITE_P(Tracking, LatinSession, ::testing::Bool(), [](const auto& info) {
    return std::string(info.param ? "TheServerTellsTheCharacterSets" : "TheProgramAsksForThem");
});

} // namespace
