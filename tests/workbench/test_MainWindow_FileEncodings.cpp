// Files that are not plain UTF-8 in the query editors: a byte-order mark, Windows-1252 and a
// mariadb-dump whose BLOB, BINARY and geometry values are raw bytes. Opened, saved, and run
// natively against the MariaDB test server beside the server's own client, or refused by the
// routes that would change the bytes.
#include "core/session/DataModule.h"
#include "core/session/ServerKind.h"
#include "core/session/SessionState.h"
#include "platform/data/ADODB.h"
#include "platform/data/ZMySql.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/SyntaxMemo.h"
#include "tests/support/TestSupport.h"
#include "tests/workbench/WorkbenchTestSupport.h"
#include "workbench/MainWindow.h"
#include "workbench/MessagesWindow.h"

#include <QAction>
#include <QDir>
#include <QProcess>
#include <QStringDecoder>
#include <QTabWidget>

#include <gtest/gtest.h>

namespace {

const bool registered = UseWorkbenchTestApplication();

QString S(const char* text)
{
    return QString::fromUtf8(text);
}

// Bytes as hex text, which a failed check prints readably.
std::string Hex(const QByteArray& bytes)
{
    return bytes.toHex(' ').toStdString();
}

class FileEncodings : public WorkbenchWindowTest {
protected:
    // The messages of the window on the page that holds the editor.
    QString NoticesOf(TSyntaxMemo* memo) const
    {
        QWidget* page = nullptr;
        for (int i = 0; i < FForm->PageControl1->count() && !page; ++i)
            if (FForm->PageControl1->widget(i)->isAncestorOf(memo))
                page = FForm->PageControl1->widget(i);
        TMessagesForm* window = page ? page->findChild<TMessagesForm*>() : nullptr;
        if (!window)
            window = FForm->MessagesWindowOf(page);
        return window ? window->MessagesText() : QString();
    }

    TempEnvironment FEnv;
};

// Regression: every file that was not valid UTF-8 was read as Latin-1 and saved as UTF-8, and a
// byte-order mark was dropped, so a file opened and saved came back changed, without a word.
TEST_F(FileEncodings, AnOpenedFileIsSavedInItsOwnEncodingAndTheUserIsToldHowItWasRead)
{
    const struct {
        const char* name;
        QByteArray bytes;
        const char* text;   // as the editor shows it; null: not checked
        const char* notice; // what the notice says besides the file and line; null: none
        int line;
        QByteArray added; // "-- ü\r\n" typed at the end, as the file holds it
    } cases[] = {
        {"bom.sql", "\xEF\xBB\xBFselect 'Россия';\r\n", "select 'Россия';\r\n", nullptr, 0, "-- \xC3\xBC\r\n"},
        {"latin.sql", "select 1;\r\nselect 'caf\xE9 \x80 \x93q\x94';\r\n", "select 1;\r\nselect 'café € “q”';\r\n",
         "read as Windows-1252", 2, "-- \xFC\r\n"},
        {"blob.sql", "-- Россия\r\ninsert into b values ('\x80\xC3\x28\xFF');\r\n", nullptr, "UTF-8 with bytes", 2,
         "-- \xC3\xBC\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = FEnv.WriteFile(S(c.name), c.bytes);
        FDialogs->FileAnswers.assign({path});
        FForm->OpeninNewTab1->trigger();
        TSyntaxMemo* memo = FForm->FindTabMemo(FForm->PageControl1->currentWidget());
        ASSERT_NE(memo, nullptr);
        ASSERT_EQ(memo->toolTip(), path);
        if (c.text) {
            EXPECT_EQ(memo->Text(), S(c.text));
        }
        const QString notice = NoticesOf(memo);
        if (c.notice) {
            EXPECT_TRUE(notice.contains(QLatin1Char('"') + path + QLatin1Char('"'))) << notice.toStdString();
            EXPECT_TRUE(notice.contains(QStringLiteral("line %1").arg(c.line))) << notice.toStdString();
            EXPECT_TRUE(notice.contains(S(c.notice))) << notice.toStdString();
        } else {
            EXPECT_EQ(notice, QString());
        }

        FForm->Save1->trigger();
        EXPECT_EQ(Hex(ReadFileBytes(path)), Hex(c.bytes));
        memo->SetCaretPos(memo->LineCount(), 0);
        memo->SetSelText(S("-- ü\r\n"));
        FForm->Save1->trigger();
        EXPECT_EQ(Hex(ReadFileBytes(path)), Hex(c.bytes + c.added));
        EXPECT_FALSE(memo->Modified());
        EXPECT_TRUE(FDialogs->Messages.empty()) << FDialogs->Texts().join('|').toStdString();
    }
}

// Regression: a Windows-1252 file was saved as UTF-8 whatever it held; a character the file's
// encoding cannot hold now makes the save ask, and No writes nothing.
TEST_F(FileEncodings, ACharacterWindows1252CannotHoldIsSavedAsUtf8OnlyWhenTheUserAgrees)
{
    const QByteArray bytes = "select 'caf\xE9';\r\n";
    const QString path = FEnv.WriteFile(S("legacy.sql"), bytes);
    TSyntaxMemo* memo = FForm->SyntaxMemo1;
    FDialogs->FileAnswers.assign({path});
    FForm->Open1->trigger();
    ASSERT_EQ(memo->Text(), S("select 'café';\r\n"));
    memo->SetCaretPos(1, 0);
    memo->SetSelText(S("-- 名\r\n"));

    FDialogs->Answers.assign({mrNo});
    EXPECT_FALSE(FForm->SaveMemoToFile(memo));
    ASSERT_EQ(FDialogs->Texts().size(), 1);
    const QString question = FDialogs->Texts().first();
    EXPECT_TRUE(question.contains(path) && question.contains(S("\"名\" on line 2")) && question.contains(S("UTF-8")))
        << question.toStdString();
    EXPECT_EQ(FDialogs->Messages[0].Buttons, TMsgDlgButtons(mbYes | mbNo));
    EXPECT_EQ(Hex(ReadFileBytes(path)), Hex(bytes));
    EXPECT_TRUE(memo->Modified());

    FDialogs->Messages.clear();
    FDialogs->Answers.assign({mrYes});
    EXPECT_TRUE(FForm->SaveMemoToFile(memo));
    EXPECT_EQ(FDialogs->Messages.size(), 1u);
    EXPECT_EQ(Hex(ReadFileBytes(path)), Hex(S("select 'café';\r\n-- 名\r\n").toUtf8()));
    // From now on the file is UTF-8: saving asks nothing more.
    FDialogs->Messages.clear();
    memo->SetSelText(S("-- ž"));
    EXPECT_TRUE(FForm->SaveMemoToFile(memo));
    EXPECT_TRUE(FDialogs->Messages.empty());
    EXPECT_EQ(Hex(ReadFileBytes(path)), Hex(S("select 'café';\r\n-- 名\r\n-- ž").toUtf8()));
}

// ---------------------------------------------------------------------------------------------
// A dump with raw bytes

// The every-byte BLOB, a BINARY holding an accidental UTF-8 pair, a point (raw WKB in the dump)
// and utf8mb4 text and names. %1 is the database, %2 the BLOB's hex.
const char* const kRawByteDatabase = R"sql(
drop database if exists %1;
create database %1 character set utf8mb4;
use %1;
create table `ünïcode tåble` (id int primary key, b blob, bin binary(6), g point, t varchar(60));
insert into `ünïcode tåble` values
  (1, X'%2', X'00FF80C3A9', ST_GeomFromText('POINT(1.5 -2)'), 'Россия 中文 日本語'),
  (2, X'C3A9FF', null, null, 'ünï');
create table `Россия` (`名前` varchar(10));
insert into `Россия` values ('日本');
)sql";

QString EveryByteHex()
{
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(static_cast<char>(b));
    return QString::fromLatin1(all.toHex().toUpper());
}

QStringList ClientRows(const QString& sql)
{
    return QString::fromUtf8(MariaDbTool(QStringLiteral("mariadb"),
                                            {QStringLiteral("--batch"), QStringLiteral("--skip-column-names"),
                                             QStringLiteral("--execute"), sql}))
        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// What the server holds in a database, every value as hex.
QStringList Contents(const QString& database)
{
    QStringList out = ClientRows(QStringLiteral("select hex(table_name) from information_schema.tables "
                                                "where table_schema = '%1' order by 1")
                                     .arg(database));
    out << ClientRows(QStringLiteral("select id, hex(b), hex(bin), hex(g), hex(t) from %1.`ünïcode tåble` order by id")
                          .arg(database));
    out << ClientRows(QStringLiteral("select hex(`名前`) from %1.`Россия`").arg(database));
    return out;
}

// The UTF-8 bytes of a text as the server's hex() writes them.
QString ServerHex(const char* utf8)
{
    return QString::fromLatin1(QByteArray(utf8).toHex().toUpper());
}

// The first line (from 1) of bytes that is not valid UTF-8, as Qt's strict decoder finds it.
int FirstLineThatIsNotUtf8(const QByteArray& bytes)
{
    const QList<QByteArray> lines = bytes.split('\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString text = utf8.decode(lines[i]);
        if (utf8.hasError())
            return static_cast<int>(i + 1);
    }
    return 0;
}

class RawByteDump : public FileEncodings {
protected:
    void SetUp() override
    {
        FileEncodings::SetUp();
        if (!PortOpen(MySqlTestPort().toInt()))
            GTEST_SKIP() << "MariaDB test server not reachable";
        MariaDbTool(QStringLiteral("mariadb"), {},
                       QString::fromUtf8(kRawByteDatabase).arg(FSource, EveryByteHex()).toUtf8());
        FDump = MariaDbTool(QStringLiteral("mariadb-dump"), {FSource});
        ASSERT_TRUE(FDump.contains("INSERT INTO `ünïcode tåble`")) << FDump.left(2000).toStdString();
        FBadLine = FirstLineThatIsNotUtf8(FDump);
        ASSERT_GT(FBadLine, 0) << "a dump without --hex-blob holds the raw bytes";
        FPath = FEnv.WriteFile(S("dump.sql"), FDump);
        for (const QString& db : {FByClient, FByWindow})
            MariaDbTool(QStringLiteral("mariadb"),
                           {QStringLiteral("--execute"),
                            QStringLiteral("drop database if exists %1; create database %1").arg(db)});
    }
    void TearDown() override
    {
        if (PortOpen(MySqlTestPort().toInt()))
            for (const QString& db : {FSource, FByClient, FByWindow})
                MariaDbTool(QStringLiteral("mariadb"),
                               {QStringLiteral("--execute"), QStringLiteral("drop database if exists ") + db});
        FileEncodings::TearDown();
    }

    // Opens the dump in the base editor with File Open; the window's notice of it.
    QString OpenDump()
    {
        FDialogs->FileAnswers.assign({FPath});
        FForm->Open1->trigger();
        return NoticesOf(FForm->SyntaxMemo1);
    }

    const QString FSource = QStringLiteral("tavlo_raw_source");
    const QString FByClient = QStringLiteral("tavlo_raw_client");
    const QString FByWindow = QStringLiteral("tavlo_raw_window");
    QByteArray FDump;
    int FBadLine = 0;
    QString FPath;
};

// Regression: the dump was read as Latin-1, so its names and text reached the server
// double-encoded and every BLOB byte from 0x80 up as two bytes.
TEST_F(RawByteDump, RunsNativelyAsTheServersClientLoadsIt)
{
    MariaDbTool(QStringLiteral("mariadb"), {QStringLiteral("--database=") + FByClient}, FDump);
    const QStringList expected = Contents(FByClient);
    const QStringList known = {
        ServerHex("ünïcode tåble"), ServerHex("Россия"),
        QStringLiteral("1\t%1\t00FF80C3A900\t%2\t%3")
            .arg(EveryByteHex(), ClientRows(QStringLiteral("select hex(ST_GeomFromText('POINT(1.5 -2)'))")).value(0),
                 ServerHex("Россия 中文 日本語")),
        QStringLiteral("2\tC3A9FF\tNULL\tNULL\t") + ServerHex("ünï"), ServerHex("日本")};
    ASSERT_EQ(expected, known);

    CurrentDatabase = FByWindow;
    TZMySqlDatabase* db = OveltDM1->MySQLDatabase1;
    ASSERT_TRUE(ConnectMySQLTestServer(db));
    db->Disconnect();
    db->SetDatabase(FByWindow);
    db->Connect();
    FForm->UseConnection(skMySQL);

    const QString notice = OpenDump();
    EXPECT_TRUE(notice.contains(QLatin1Char('"') + FPath + QLatin1Char('"'))) << notice.toStdString();
    EXPECT_TRUE(notice.contains(QStringLiteral("the first on line %1").arg(FBadLine))) << notice.toStdString();
    EXPECT_TRUE(FForm->SyntaxMemo1->Text().contains(S("Россия 中文 日本語")));
    FForm->RunButtonClick();
    EXPECT_TRUE(FDialogs->Messages.empty()) << FDialogs->Texts().join('|').toStdString();
    EXPECT_EQ(Contents(FByWindow), expected);
}

enum class TOtherRoute { MariaDbOdbc, SQLite };

class RawByteDumpElsewhere : public RawByteDump, public ::testing::WithParamInterface<TOtherRoute> {};

// Regression: the routes that send text (ODBC) ran the dump with its bytes changed; now they
// refuse it before its first statement and name the way out.
TEST_P(RawByteDumpElsewhere, IsRefusedBeforeAnythingRuns)
{
    if (GetParam() == TOtherRoute::MariaDbOdbc) {
        CurrentDatabase = FByWindow;
        OveltDM1->MainADOConnection->SetConnectionString(
            MariaDbOdbcConnectionString(QStringLiteral(";CHARSET=utf8mb4"))
                .replace(QStringLiteral("Database=tavlo_test"), QStringLiteral("Database=") + FByWindow));
        try {
            OveltDM1->MainADOConnection->Open();
        } catch (const Exception& e) {
            GTEST_SKIP() << e.Message().toStdString();
        }
        FForm->UseConnection(skStandard);
    } else {
        UseSQLiteFile(FForm, QDir(FEnv.WorkDir()).filePath(QStringLiteral("raw.db")));
    }
    OpenDump();
    FForm->RunButtonClick();
    ASSERT_EQ(FDialogs->Texts().size(), 1) << FDialogs->Texts().join('|').toStdString();
    const QString refusal = FDialogs->Texts().first();
    EXPECT_TRUE(refusal.contains(QStringLiteral("Line %1 ").arg(FBadLine)) && refusal.contains(S("--hex-blob")) &&
                refusal.contains(S("nothing was run")))
        << refusal.toStdString();
    EXPECT_EQ(FDialogs->Messages[0].Type, mtError);
    EXPECT_EQ(FForm->SessionQueryCount(), 0);
    EXPECT_EQ(
        ClientRows(
            QStringLiteral("select count(*) from information_schema.tables where table_schema = '%1'").arg(FByWindow)),
        QStringList{QStringLiteral("0")});
}

INSTANTIATE_TEST_SUITE_P(Routes, RawByteDumpElsewhere, ::testing::Values(TOtherRoute::MariaDbOdbc, TOtherRoute::SQLite),
                         [](const auto& info) {
                             return std::string(info.param == TOtherRoute::MariaDbOdbc ? "MariaDbOverOdbc"
                                                                                       : "SQLite3OverOdbc");
                         });

} // namespace
