// Files that are not plain UTF-8 in the query editors: a byte-order mark, Windows-1252, UTF-16 LE
// and BE, NUL bytes and a mariadb-dump whose BLOB, BINARY and geometry values are raw bytes.
// Opened, saved and compared byte for byte on disk; run natively against the MariaDB test server
// beside the server's own client, run on the TDS test server (its request log), or refused by the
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
#include <QApplication>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStringDecoder>
#include <QStringEncoder>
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

// The bytes of a literal, NULs included.
template <std::size_t N> QByteArray Bytes(const char (&literal)[N])
{
    return QByteArray(literal, N - 1);
}

// Text in UTF-16 as Qt's own encoder writes it, with the byte-order mark when asked.
QByteArray Utf16(const QString& text, bool bigEndian, bool mark = true)
{
    QStringEncoder encoder(bigEndian ? QStringEncoder::Utf16BE : QStringEncoder::Utf16LE,
                           mark ? QStringEncoder::Flag::WriteBom : QStringEncoder::Flag::Default);
    return encoder.encode(text);
}

// Types text into the editor as the keyboard does, a key event for each character.
void Type(TSyntaxMemo* memo, const QString& text)
{
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, c.isLetter() ? int(c.toUpper().unicode()) : 0, Qt::NoModifier, QString(c));
        QKeyEvent release(QEvent::KeyRelease, press.key(), Qt::NoModifier, QString(c));
        QApplication::sendEvent(memo, &press);
        QApplication::sendEvent(memo, &release);
    }
}

// A script as SQL Server's tools save one: 104 bytes in UTF-16 LE with the mark.
const char* const kUnicodeScript = "select N'Grüße 名 😀' as greeting;\r\n-- ü € or more\r\n";

class FileEncodings : public WorkbenchWindowTest {
protected:
    // Writes a file and opens it into the base editor with File Open; its path.
    QString OpenFile(const char* name, const QByteArray& bytes)
    {
        const QString path = FEnv.WriteFile(S(name), bytes);
        FDialogs->FileAnswers.assign({path});
        FForm->Open1->trigger();
        return path;
    }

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

// Regression: the editor was handed its text as a NUL-ended string, so a UTF-16 file (every one
// holds NUL bytes) showed two boxes and an "s", and a NUL in a comment ended the text; Save, and
// Save All without an edit, then cut the file to what was shown. A UTF-16 file is read, shown and
// saved as UTF-16 with its mark; a NUL is kept like a byte that is not UTF-8.
TEST_F(FileEncodings, AUtf16ScriptOrAFileWithNulBytesIsSavedByteForByteEditedOrNot)
{
    const QString script = S(kUnicodeScript);
    const QString nulScript = S("select 1;\r\n-- a ") + QChar(0) + S(" b\r\nselect 'Grüße';\r\n");
    const struct {
        const char* name;
        QByteArray bytes;
        QString shown;      // what the editor shows after the NUL, or all of it
        const char* notice; // after the file's quoted name
        QByteArray added;   // "-- ü" typed at the end, as the file holds it
    } cases[] = {
        {"utf16le.sql", Utf16(script, false), script, "is UTF-16 LE with its byte-order mark. It was read as UTF-16",
         Utf16(S("-- ü"), false, false)},
        {"utf16be.sql", Utf16(script, true), script, "is UTF-16 BE with its byte-order mark. It was read as UTF-16",
         Utf16(S("-- ü"), true, false)},
        {"utf16 nul.sql", Utf16(nulScript, false), S(" b\r\nselect 'Grüße';\r\n"),
         "is UTF-16 LE with its byte-order mark. It was read as UTF-16 and is saved in UTF-16 LE with its byte-order "
         "mark. It holds NUL characters (the first on line 2)",
         Utf16(S("-- ü"), false, false)},
        {"nul.sql", Bytes("select 1;\r\n-- a \0 b\r\nselect 'Gr\xC3\xBC\xC3\x9F\x65';\r\n"),
         S(" b\r\nselect 'Grüße';\r\n"), "is UTF-8 with NUL bytes (the first on line 2). They are kept as they are",
         "-- \xC3\xBC"},
        {"nul and blob.sql", Bytes("select 1;\n-- \0\ninsert into b values ('\x80\0\xFF');\n"), S("');\n"),
         "is UTF-8 with bytes that are not (the first on line 3), such as the BLOB values of a dump, and "
         "with NUL bytes (the first on line 2)",
         "-- \xC3\xBC"},
    };
    ASSERT_EQ(cases[0].bytes.size(), 104);
    TSyntaxMemo* memo = FForm->SyntaxMemo1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = OpenFile(c.name, c.bytes);
        ASSERT_EQ(memo->toolTip(), path);
        EXPECT_TRUE(memo->Text().endsWith(c.shown)) << memo->Text().toStdString();
        EXPECT_FALSE(memo->ReadOnly());
        const QString notice = NoticesOf(memo);
        EXPECT_TRUE(notice.contains(QLatin1Char('"') + path + S("\" ") + S(c.notice))) << notice.toStdString();

        FForm->SaveAll1->trigger();
        EXPECT_EQ(Hex(ReadFileBytes(path)), Hex(c.bytes));
        memo->SetCaretPos(memo->LineCount(), 0);
        Type(memo, S("-- ü"));
        EXPECT_TRUE(memo->Modified());
        FForm->Save1->trigger();
        EXPECT_EQ(Hex(ReadFileBytes(path)), Hex(c.bytes + c.added));
        FForm->SaveAll1->trigger();
        EXPECT_EQ(Hex(ReadFileBytes(path)), Hex(c.bytes + c.added));
        EXPECT_FALSE(memo->Modified());
        EXPECT_TRUE(FDialogs->Messages.empty()) << FDialogs->Texts().join('|').toStdString();
    }
}

// A UTF-16 file that is not all UTF-16 (a lone surrogate, half a character at the end) has no
// text that gives its bytes back: it is shown read-only, the notice says why, and neither Save
// nor Save All writes it. The next file opened in the editor can be edited again.
TEST_F(FileEncodings, AFileTheEditorCannotKeepIsShownReadOnlyAndNoSaveChangesIt)
{
    const struct {
        const char* name;
        QByteArray bytes;
        int line;
    } cases[] = {
        {"lone surrogate.sql", Utf16(S("select 1;\r\n-- "), false) + Bytes("\x00\xD8") + Utf16(S(" x"), false, false),
         2},
        {"odd end.sql", Utf16(S("select 1;\nselect 2;"), true) + "x", 2},
    };
    TSyntaxMemo* memo = FForm->SyntaxMemo1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = OpenFile(c.name, c.bytes);
        ASSERT_EQ(memo->toolTip(), path);
        EXPECT_TRUE(memo->Text().startsWith(S("select 1;"))) << memo->Text().toStdString();
        EXPECT_TRUE(memo->ReadOnly());
        const QString notice = NoticesOf(memo);
        EXPECT_TRUE(
            notice.contains(QStringLiteral("\"%1\" was read as UTF-16 %2, but the editor cannot keep line %3 "
                                           "as the file holds it, so the file is open read-only")
                                .arg(path, QLatin1String(c.line == 2 && c.bytes.startsWith("\xFE") ? "BE" : "LE"))
                                .arg(c.line)))
            << notice.toStdString();
        Type(memo, S("typed"));
        EXPECT_FALSE(memo->Modified());

        FDialogs->Messages.clear();
        FForm->SaveAll1->trigger();
        EXPECT_TRUE(FDialogs->Messages.empty()) << FDialogs->Texts().join('|').toStdString();
        FForm->Save1->trigger();
        ASSERT_EQ(FDialogs->Texts().size(), 1);
        EXPECT_TRUE(FDialogs->Texts().first().contains(S("is open read-only")) &&
                    FDialogs->Texts().first().contains(S("Nothing was saved")))
            << FDialogs->Texts().first().toStdString();
        EXPECT_EQ(Hex(ReadFileBytes(path)), Hex(c.bytes));
    }
    const QString plain = OpenFile("plain.sql", "select 3;\n");
    EXPECT_FALSE(memo->ReadOnly());
    memo->SetCaretPos(memo->LineCount(), 0);
    Type(memo, S("-- ü"));
    FForm->Save1->trigger();
    EXPECT_EQ(Hex(ReadFileBytes(plain)), Hex(S("select 3;\n-- ü").toUtf8()));
}

// Regression: a UTF-16 script ran as the raw bytes of its first characters. On SQL Server it
// arrives as its text.
TEST_F(FileEncodings, AUtf16ScriptRunsOnSqlServerAsItsText)
{
    TdsServer tds;
    const QString log = QDir(FEnv.WorkDir()).filePath(QStringLiteral("requests.jsonl"));
    const QString problem = ConnectWindowToTds(FForm, tds, TdsScenarioAnswering(QStringLiteral("update t set .*")),
                                               {QStringLiteral("--log-file"), log});
    if (!problem.isEmpty())
        GTEST_SKIP() << problem.toStdString();
    const QStringList statements = {S("update t set name = N'Grüße 名 😀' where id = 1"),
                                    S("update t set name = N'Россия € ü' where id = 2")};
    OpenFile("unicode.sql", Utf16(statements[0] + S("\r\ngo\r\n") + statements[1] + S("\r\ngo\r\n"), false));
    FForm->RunButtonClick();
    ASSERT_TRUE(WaitFor([&] { return !FForm->QueryRunning(); }));
    EXPECT_TRUE(FDialogs->Messages.empty()) << FDialogs->Texts().join('|').toStdString();
    tds.Stop();
    QStringList updates;
    for (const QString& batch : TdsLoggedBatches(log))
        if (batch.startsWith(QLatin1String("update")))
            updates << batch.trimmed();
    EXPECT_EQ(updates, statements);
}

// Regression: the text ended at a NUL byte, so only what stood before it ran. Natively the NUL
// goes to the server as the file holds it; a connection that would not send it refuses the text.
TEST_F(FileEncodings, ANulByteRunsNativelyAsTheFileHoldsItAndIsRefusedElsewhere)
{
    const QByteArray script = Bytes("create table nul_t (v varbinary(10));\ninsert into nul_t values ('a\0b');\n");
    const auto run = [&] {
        OpenFile("nul.sql", script);
        FForm->RunButtonClick();
        return WaitFor([&] { return !FForm->QueryRunning(); });
    };

    const QString database = QStringLiteral("tavlo_nul_window");
    if (PortOpen(MySqlTestPort().toInt())) {
        MariaDbTool(QStringLiteral("mariadb"),
                    {QStringLiteral("--execute"),
                     QStringLiteral("drop database if exists %1; create database %1").arg(database)});
        ASSERT_TRUE(ConnectWindowToMariaDb(FForm, database, false));
        ASSERT_TRUE(run());
        EXPECT_TRUE(FDialogs->Messages.empty()) << FDialogs->Texts().join('|').toStdString();
        EXPECT_EQ(MariaDbClientRows(QStringLiteral("select hex(v) from %1.nul_t").arg(database)),
                  QStringList{QStringLiteral("610062")});
        MariaDbTool(QStringLiteral("mariadb"),
                    {QStringLiteral("--execute"), QStringLiteral("drop database ") + database});
    }

    const QString file = QDir(FEnv.WorkDir()).filePath(QStringLiteral("nul.db"));
    UseSQLiteFile(FForm, file);
    FDialogs->Messages.clear();
    ASSERT_TRUE(run());
    ASSERT_EQ(FDialogs->Texts().size(), 1) << FDialogs->Texts().join('|').toStdString();
    EXPECT_TRUE(FDialogs->Texts().first().contains(S("Line 2 holds a NUL byte")) &&
                FDialogs->Texts().first().contains(S("nothing was run")))
        << FDialogs->Texts().first().toStdString();
    EXPECT_EQ(SqliteClientRows(file, QStringLiteral("select count(*) from sqlite_master")),
              QStringList{QStringLiteral("0")});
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
    return QString::fromUtf8(
               MariaDbTool(QStringLiteral("mariadb"), {QStringLiteral("--batch"), QStringLiteral("--skip-column-names"),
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
