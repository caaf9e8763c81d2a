// The memo viewer of the Results page editing a live MariaDB value: every kind of edit the user
// makes (typing, emptying a line, Backspace at a line start, Enter, Shift+Enter, paste, a move of
// the selection, undo, redo) stores what the viewer shows, line for line, with the breaks the
// user did not touch as they were; a value of 16 MB on one line opens and takes one typed
// character; a viewer left open follows the next result. Each value is read back with hex()
// (or md5()) through the mariadb client.
#include "workbench/MainWindow.h"

#include "platform/ui/DBGrid.h"
#include "platform/ui/DBMemo.h"
#include "platform/ui/PlainTextBlocks.h"
#include "tests/workbench/ResultsTestSupport.h"
#include "workbench/MemoViewer.h"

#include <QClipboard>
#include <QCryptographicHash>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <functional>

#include <gtest/gtest.h>

namespace {

const bool registered = UseWorkbenchTestApplication();

void Press(QWidget* widget, int key, const QString& text = {}, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QCoreApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QCoreApplication::sendEvent(widget, &release);
}

void Type(QWidget* widget, const QString& text)
{
    for (const QChar c : text)
        Press(widget, c.isLetter() ? Qt::Key_A + (c.toUpper().unicode() - u'A') : Qt::Key_unknown, QString(c));
}

// The caret at a column of a line (block) of the viewer, a selection when toColumn is given.
void Place(TDBMemo* memo, int line, int column, int toColumn = -1)
{
    const int start = memo->document()->findBlockByNumber(line).position();
    QTextCursor cursor(memo->document());
    cursor.setPosition(start + column);
    if (toColumn >= 0)
        cursor.setPosition(start + toColumn, QTextCursor::KeepAnchor);
    memo->setTextCursor(cursor);
}

// The lines of a stored text as the viewer's plain text gives them: every line break one "\n".
QString Lines(const QByteArray& stored)
{
    QString text = QString::fromUtf8(stored);
    text.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text.replace(QChar::LineSeparator, QLatin1Char('\n')).replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
}

class MemoEdits : public ResultsWindowTest {
protected:
    // The viewer on row 1 of a live result whose body is stored; row 2 is there to move to.
    TDBMemo* Open(const QByteArray& stored)
    {
        MySqlExec(QStringLiteral("drop table if exists me_memo"));
        MySqlExec(QStringLiteral("create table me_memo (id int primary key, body longtext character set utf8mb4)"));
        MySqlExec(QStringLiteral("insert into me_memo values (1, convert(x'%1' using utf8mb4)), (2, 'other')")
                      .arg(QString::fromLatin1(stored.toHex())));
        return ShowRowOne();
    }
    TDBMemo* ShowRowOne()
    {
        FForm->Options.AutoShowMemos = true;
        Run(QStringLiteral("select live id, body from me_memo order by id"));
        if (!DBMemoFrm)
            return nullptr;
        SelectCell(0, 1);
        FForm->DBResultsGrid->viewport()->repaint();
        if (!WaitFor([] { return DBMemoFrm->isVisible() && DBMemoFrm->DBMemo1->DataSource(); }, 5000))
            return nullptr;
        DBMemoFrm->DBMemo1->setFocus();
        return DBMemoFrm->DBMemo1;
    }
    // Moves to row 2, which posts the edit, and reads row 1 back with the client.
    QString PostedHex()
    {
        SelectCell(1, 1);
        const QStringList rows = MariaDbClientRows(QStringLiteral("select hex(body) from me_memo where id = 1"));
        return rows.value(0);
    }
};

struct EditCase {
    const char* Name;
    QByteArray Stored;
    std::function<void(TDBMemo*)> Edit;
    QByteArray Expected;
};

} // namespace

// Each edit stores the viewer's lines, the typed breaks of the text's own kind (its first) and
// every other break as it was.
TEST_F(MemoEdits, EditsStoreWhatTheViewerShowsAndKeepUntouchedBreaks)
{
    if (!ConnectMySQL())
        GTEST_SKIP() << "MariaDB test server not reachable";
    const QByteArray mixed = "a\r\nb\rc\nd";
    const QByteArray run = "x\r\r\n\n\ry"; // lines x, "", "", "", y on CR, CR LF, LF, CR
    auto emptyLineC = [](TDBMemo* m) {
        Place(m, 2, 0, 1);
        Press(m, Qt::Key_Delete);
    };
    auto backspaceAt = [](int line) {
        return [line](TDBMemo* m) {
            Place(m, line, 0);
            Press(m, Qt::Key_Backspace);
        };
    };
    auto paste = [](int line, int column, const QString& text) {
        return [=](TDBMemo* m) {
            Place(m, line, column);
            QGuiApplication::clipboard()->setText(text);
            m->paste();
        };
    };
    auto undo = [](TDBMemo* m) { Press(m, Qt::Key_Z, QString(QChar(26)), Qt::ControlModifier); };
    auto redo = [](TDBMemo* m) { Press(m, Qt::Key_Z, QString(QChar(26)), Qt::ControlModifier | Qt::ShiftModifier); };
    const std::vector<EditCase> cases = {
        {"typing into an empty value", "",
         [](TDBMemo* m) {
             Type(m, QStringLiteral("ab"));
             Press(m, Qt::Key_Return, QStringLiteral("\r"));
             Type(m, QStringLiteral("c"));
         },
         "ab\nc"},
        {"typing into a line", mixed,
         [](TDBMemo* m) {
             Place(m, 2, 1);
             Type(m, QStringLiteral("yz"));
         },
         "a\r\nb\rcyz\nd"},
        {"a line's text deleted", mixed, emptyLineC, "a\r\nb\r\n\nd"},
        {"a line's text deleted, then typed", mixed,
         [&](TDBMemo* m) {
             emptyLineC(m);
             Type(m, QStringLiteral("Z"));
         },
         "a\r\nb\rZ\nd"},
        {"a line's text replaced by typing", mixed,
         [](TDBMemo* m) {
             Place(m, 2, 0, 1);
             Type(m, QStringLiteral("Z"));
         },
         "a\r\nb\rZ\nd"},
        {"Backspace at the start of the line after CR LF", run, backspaceAt(2), "x\r\n\n\ry"},
        {"Backspace at the start of the line after LF", run, backspaceAt(3), "x\r\r\n\ry"},
        {"Backspace at the start of the last line", run, backspaceAt(4), "x\r\r\n\ny"},
        {"Enter between two breaks", run,
         [](TDBMemo* m) {
             Place(m, 1, 0);
             Press(m, Qt::Key_Return, QStringLiteral("\r"));
         },
         "x\r\r\r\n\n\ry"},
        {"Enter inside a line of a CR LF text", mixed,
         [](TDBMemo* m) {
             Place(m, 0, 1);
             Press(m, Qt::Key_Return, QStringLiteral("\r"));
         },
         "a\r\n\r\nb\rc\nd"},
        {"Shift+Enter", mixed,
         [](TDBMemo* m) {
             Place(m, 3, 0);
             Press(m, Qt::Key_Return, QStringLiteral("\r"), Qt::ShiftModifier);
         },
         "a\r\nb\rc\n\r\nd"},
        {"paste of LF lines", "one\rtwo", paste(0, 3, QStringLiteral("p\nq\n")), "onep\rq\r\rtwo"},
        {"paste of CR LF lines into a run", run, paste(1, 0, QStringLiteral("\r\np\r\n")), "x\r\rp\r\r\n\n\ry"},
        {"paste keeps U+2028 and U+2029 as characters", "s\nt", paste(0, 1, QStringLiteral("1\u20282\u20293")),
         "s1\xe2\x80\xa8"
         "2\xe2\x80\xa9"
         "3\nt"},
        {"a selection moved down, over other breaks", "1\r\n2\r3\n4\r5\r\n6",
         [](TDBMemo* m) {
             Place(m, 1, 0, 1); // "2"
             m->MoveSelection(m->document()->findBlockByNumber(4).position() + 1);
         },
         "1\r\n\r3\n4\r52\r\n6"},
        {"a selection with its break moved up", "1\r\n2\r3\n4\r5\r\n6",
         [](TDBMemo* m) {
             QTextCursor c(m->document());
             c.setPosition(m->document()->findBlockByNumber(3).position()); // "4\r"
             c.setPosition(m->document()->findBlockByNumber(4).position(), QTextCursor::KeepAnchor);
             m->setTextCursor(c);
             m->MoveSelection(m->document()->findBlockByNumber(1).position());
         },
         "1\r\n4\r2\r3\n5\r\n6"},
        {"undo of an emptied line", mixed,
         [&](TDBMemo* m) {
             emptyLineC(m);
             undo(m);
         },
         mixed},
        {"undo of Backspace in a run", run,
         [&](TDBMemo* m) {
             backspaceAt(2)(m);
             undo(m);
         },
         run},
        {"undo of a move", "1\r\n2\r3\n4\r5\r\n6",
         [&](TDBMemo* m) {
             Place(m, 1, 0, 1);
             m->MoveSelection(m->document()->findBlockByNumber(4).position() + 1);
             undo(m);
         },
         "1\r\n2\r3\n4\r5\r\n6"},
        {"undo of typing, then redo", mixed,
         [&](TDBMemo* m) {
             emptyLineC(m);
             Type(m, QStringLiteral("Zq"));
             undo(m);
             undo(m);
             redo(m);
         },
         "a\r\nb\r\n\nd"},
        {"redo of Backspace in a run", run,
         [&](TDBMemo* m) {
             backspaceAt(3)(m);
             undo(m);
             redo(m);
         },
         "x\r\r\n\ry"},
    };
    for (const EditCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TDBMemo* memo = Open(c.Stored);
        ASSERT_TRUE(memo);
        ASSERT_FALSE(memo->isReadOnly());
        c.Edit(memo);
        // The viewer and the text it is to store agree line for line.
        EXPECT_EQ(memo->toPlainText(), Lines(c.Expected));
        EXPECT_EQ(PostedHex(), QString::fromLatin1(c.Expected.toHex().toUpper()));
        EXPECT_TRUE(FDialogs->Messages.empty()) << FDialogs->Texts().join('|').toStdString();
    }
    MySqlExec(QStringLiteral("drop table me_memo"));
}

// 16 MB on one line (characters of one and three bytes) opens in the viewer, and one typed
// character deep inside it, and one taken by Backspace, store the old bytes with just that
// change.
TEST_F(MemoEdits, AValueOfSixteenMegabytesOnOneLineOpensAndTakesOneCharacter)
{
    if (!ConnectMySQL())
        GTEST_SKIP() << "MariaDB test server not reachable";
    // The statement that writes it back is larger than the server's default packet.
    const QString packet =
        MariaDbClientRows(QStringLiteral("select @@global.max_allowed_packet")).value(0, QStringLiteral("16777216"));
    MySqlExec(QStringLiteral("set global max_allowed_packet = 67108864"));
    FForm->DisconnectFromDatabase();
    ASSERT_TRUE(ConnectMySQL());
    const QString unit = QStringLiteral("abcdefg\u20ac"); // 10 bytes
    const int repeat = 1677721;
    MySqlExec(QStringLiteral("drop table if exists me_memo"));
    MySqlExec(QStringLiteral("create table me_memo (id int primary key, body longtext character set utf8mb4)"));
    MySqlExec(QStringLiteral("insert into me_memo values (1, repeat(convert(x'%1' using utf8mb4), %2)), (2, 'other')")
                  .arg(QString::fromLatin1(unit.toUtf8().toHex()))
                  .arg(repeat));
    TDBMemo* memo = ShowRowOne();
    ASSERT_TRUE(memo);
    ASSERT_EQ(memo->document()->characterCount() - 1 - (memo->document()->blockCount() - 1), unit.size() * repeat)
        << "the whole value is in the viewer";
    // Deep inside the line, at a character that is no multiple of a block's length.
    const qsizetype at = 5000003;
    QTextCursor cursor(memo->document());
    cursor.setPosition(int(at + at / MaxTextBlock));
    memo->setTextCursor(cursor);
    Type(memo, QStringLiteral("Z"));
    // Where the viewer's blocks part the line, Backspace takes the character before.
    const int block = 2000;
    Place(memo, block, 0);
    Press(memo, Qt::Key_Backspace);
    SelectCell(1, 1);
    QString expected = unit.repeated(repeat);
    expected.insert(at, QLatin1Char('Z'));
    expected.remove(qsizetype(block) * MaxTextBlock, 1); // the block before holds the Z
    const QByteArray bytes = expected.toUtf8();
    EXPECT_EQ(
        MariaDbClientRows(QStringLiteral("select concat(length(body), ' ', md5(body)) from me_memo where id = 1")),
        QStringList{QStringLiteral("%1 %2")
                        .arg(bytes.size())
                        .arg(QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex()))});
    EXPECT_TRUE(FDialogs->Messages.empty()) << FDialogs->Texts().join('|').toStdString();
    MySqlExec(QStringLiteral("drop table me_memo"));
    MySqlExec(QStringLiteral("set global max_allowed_packet = %1").arg(packet));
}

// The viewer left open when a new statement replaces the rows shows the new rows' cell: the
// current cell where it is a text, else the field of the name it showed, else the first text.
TEST_F(MemoEdits, AViewerLeftOpenShowsTheCellOfTheNextResult)
{
    if (!ConnectMySQL())
        GTEST_SKIP() << "MariaDB test server not reachable";
    TDBMemo* memo = Open("first body");
    ASSERT_TRUE(memo);
    ASSERT_EQ(memo->toPlainText(), QStringLiteral("first body"));
    FForm->Options.AutoShowMemos = false; // the viewer is open; nothing shows it again
    struct Step {
        QString Sql;
        QString Shown;
    };
    const std::vector<Step> steps = {
        {QStringLiteral("select id, body from me_memo where id = 2"), QStringLiteral("other")},
        {QStringLiteral("select id, concat('new ', body) as body from me_memo order by id"),
         QStringLiteral("new first body")},
        // No text column of the name: the first text column.
        {QStringLiteral("select 7 as n, cast('only text' as char(70000)) as note"), QStringLiteral("only text")},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.Sql.toStdString());
        Run(step.Sql);
        FForm->DBResultsGrid->viewport()->repaint();
        EXPECT_TRUE(WaitFor([&] { return memo->toPlainText() == step.Shown; }, 5000))
            << memo->toPlainText().toStdString();
        EXPECT_TRUE(DBMemoFrm->isVisible());
        EXPECT_TRUE(memo->isEnabled());
    }
    MySqlExec(QStringLiteral("drop table me_memo"));
}
