// The SQL editor wrapper: character positions over QScintilla's UTF-8 bytes, lines, selection,
// caret, modified flag, undo, clipboard, files, bookmarks, search and replace, looks, keys, printing.
#include "platform/SysUtils.h"
#include "platform/ui/SyntaxMemo.h"
#include "tests/support/TestSupport.h"

#include <Qsci/qscilexersql.h>

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <memory>

#include <csignal>
#include <sys/resource.h>

namespace {

// Runs UseTestApplication at static initialisation, before any test here; the value is not read.
const bool registered = UseTestApplication();

QApplication& App()
{
    return TestApplication();
}

// Mixes one-, two-, three- and four-byte UTF-8 characters and an empty line, so character and byte
// positions part ways early: 名 sits at character 6 but byte 8, and 😀 takes UTF-16 units 8 and 9.
// Lines start at 0, 15, 30 and 31, and the text is 35 units long.
const QString kMixed = QStringLiteral("Grüße 名 😀 end\nzweite Zeile ñ\n\nlast");

// sendEvent delivers press and release at once, so the editor has handled the key when this
// returns, with no event loop running.
void SendKey(QWidget* w, int key, const QString& text = {}, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QKeyEvent press(QEvent::KeyPress, key, mods, text);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, key, mods, text);
    QApplication::sendEvent(w, &release);
}

// Every character other than '\n' goes out as Key_A carrying that character as its text, so the
// editor inserts the text rather than acting on the key code; '\n' becomes Return with "\r", the
// text a real Enter carries.
void Type(QWidget* w, const QString& text)
{
    for (QChar c : text)
        SendKey(w, c == QLatin1Char('\n') ? Qt::Key_Return : Qt::Key_A,
                c == QLatin1Char('\n') ? QStringLiteral("\r") : QString(c));
}

// An unreadable file gives "<missing>" rather than empty bytes, so it cannot pass for an empty
// file in a comparison.
QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

class SyntaxMemo : public ::testing::Test {
protected:
    // Builds the application once, before the first memo of the suite is made.
    static void SetUpTestSuite() { App(); }
    // Each test gets a fresh memo, so no text, undo history, bookmarks or callbacks carry over
    // from another test.
    void SetUp() override { FMemo = std::make_unique<TSyntaxMemo>(); }

    // Scintilla styles by byte, so the whole document is coloured first (start 0, end -1 for the
    // end) and the style is read at the byte BytePos gives for the character position.
    long StyleAt(int pos)
    {
        FMemo->SendScintilla(QsciScintillaBase::SCI_COLOURISE, 0ul, -1l);
        return FMemo->SendScintilla(QsciScintillaBase::SCI_GETSTYLEAT, static_cast<unsigned long>(FMemo->BytePos(pos)));
    }

    void SaveFailsUnderASizeLimit(int size);

    std::unique_ptr<TSyntaxMemo> FMemo;
    // Supplies the working folder and WriteFile used by the file tests.
    TempEnvironment FEnv;
};

// ---- positions in characters

TEST_F(SyntaxMemo, SelectionOfEveryRangeMatchesTheQStringSubstring)
{
    FMemo->SetText(kMixed);
    ASSERT_EQ(FMemo->Text(), kMixed);
    ASSERT_EQ(FMemo->TextLength(), kMixed.size());
    // Every start and a few lengths are tried; a start on a low surrogate is skipped and an end on
    // one moves back by one, so each range lies on character bounds. For start 8 and length 1 the
    // end 9 falls inside 😀 and becomes 8, an empty selection.
    for (int start = 0; start <= kMixed.size(); ++start) {
        if (start < kMixed.size() && kMixed[start].isLowSurrogate())
            continue;
        for (int len : {0, 1, 3, 7, 100}) {
            int end = std::min<int>(start + len, kMixed.size());
            if (end < kMixed.size() && kMixed[end].isLowSurrogate())
                --end;
            FMemo->Select(start, end - start);
            ASSERT_EQ(FMemo->SelStart(), start) << start << "+" << len;
            ASSERT_EQ(FMemo->SelLength(), end - start) << start << "+" << len;
            ASSERT_EQ(FMemo->SelText(), kMixed.mid(start, end - start)) << start << "+" << len;
        }
    }
}

TEST_F(SyntaxMemo, CaretLineAndColumnCountCharactersOfTheLine)
{
    FMemo->SetText(kMixed);
    const struct {
        // Columns count UTF-16 units from the line start: after 😀 the column is 10, though only
        // nine characters precede that point.
        int pos, line, column;
    } cases[] = {
        {0, 0, 0},   {6, 0, 6},                           // before 名
        {8, 0, 8},   {10, 0, 10},                         // before and after the two units of 😀
        {14, 0, 14}, {15, 1, 0},                          // end of the first line, start of the second
        {29, 1, 14}, {30, 2, 0},  {31, 3, 0}, {35, 3, 4}, // the empty line and the end of the text
    };
    // Each position must survive all four directions: offset to line and column, line and column
    // back to offset, and setting the caret either way.
    for (const auto& c : cases) {
        FMemo->SetSelStart(c.pos);
        EXPECT_EQ(FMemo->CaretOffset(), c.pos);
        EXPECT_EQ(FMemo->CaretPos(), (TCaretPos{c.line, c.column})) << c.pos;
        EXPECT_EQ(FMemo->CaretToPos(c.line, c.column), c.pos);
        FMemo->SetCaretPos(c.line, c.column);
        EXPECT_EQ(FMemo->CaretOffset(), c.pos) << c.pos;
    }
}

TEST_F(SyntaxMemo, OutOfRangePositionsAreClampedNeverCrash)
{
    FMemo->SetText(kMixed);
    // Each setter clamps: -5 to 0, 10000 to the length 35, and a negative length to an empty
    // selection.
    FMemo->SetSelStart(-5);
    EXPECT_EQ(FMemo->SelStart(), 0);
    FMemo->SetSelStart(10000);
    EXPECT_EQ(FMemo->SelStart(), kMixed.size());
    FMemo->Select(3, -2);
    EXPECT_EQ(FMemo->SelStart(), 3);
    EXPECT_EQ(FMemo->SelLength(), 0);
    FMemo->Select(2, 10000);
    EXPECT_EQ(FMemo->SelText(), kMixed.mid(2));
    FMemo->SetCaretPos(100, 100);
    EXPECT_EQ(FMemo->CaretPos(), (TCaretPos{3, 4}));
    FMemo->SetCaretPos(-1, -1);
    EXPECT_EQ(FMemo->CaretPos(), (TCaretPos{0, 0}));
    FMemo->SetCaretPos(0, 999);
    EXPECT_EQ(FMemo->CaretPos(), (TCaretPos{0, 14}));
    EXPECT_EQ(FMemo->Line(-1), QString());
    EXPECT_EQ(FMemo->Line(99), QString());
    // GotoLine clamps the same way and puts the caret at column 0.
    FMemo->GotoLine(-3);
    EXPECT_EQ(FMemo->CaretPos().Line, 0);
    FMemo->GotoLine(2);
    EXPECT_EQ(FMemo->CaretPos(), (TCaretPos{2, 0}));
    FMemo->GotoLine(99);
    EXPECT_EQ(FMemo->CaretPos(), (TCaretPos{3, 0}));
}

TEST_F(SyntaxMemo, PositionInsideASurrogatePairMeansTheCharacterBefore)
{
    FMemo->SetText(kMixed);
    FMemo->SetSelStart(9); // between the two halves of 😀
    EXPECT_EQ(FMemo->SelStart(), 8);
    FMemo->Select(7, 2); // would end inside the pair
    EXPECT_EQ(FMemo->SelText(), QStringLiteral(" "));
    // Positions are counted from the start of their line: the same on a later line.
    FMemo->SetText(QStringLiteral("Grüße\r\n名 😀x\r\n😀"));
    FMemo->SetSelStart(10); // between the two halves of the first 😀
    EXPECT_EQ(FMemo->SelStart(), 9);
    FMemo->Select(9, 3);
    EXPECT_EQ(FMemo->SelText(), QStringLiteral("😀x"));
    FMemo->Select(14, 2);
    EXPECT_EQ(FMemo->SelText(), QStringLiteral("😀"));
    EXPECT_EQ(FMemo->TextLength(), 16);
}

// ---- text and lines

TEST_F(SyntaxMemo, LinesSplitOnEveryKindOfLineBreak)
{
    // An empty text is one empty line, a trailing break adds an empty last line, and a lone CR
    // splits like LF or CR LF.
    const struct {
        QString text;
        QStringList lines;
    } cases[] = {
        {QString(), {QString()}},
        {QStringLiteral("select 1"), {QStringLiteral("select 1")}},
        {QStringLiteral("a\nb"), {QStringLiteral("a"), QStringLiteral("b")}},
        {QStringLiteral("a\r\nb\r\n"), {QStringLiteral("a"), QStringLiteral("b"), QString()}},
        {QStringLiteral("a\rb"), {QStringLiteral("a"), QStringLiteral("b")}},
        {QStringLiteral("\n名\n"), {QString(), QStringLiteral("名"), QString()}},
    };
    for (const auto& c : cases) {
        FMemo->SetText(c.text);
        EXPECT_EQ(FMemo->Lines(), c.lines) << c.text.toStdString();
        EXPECT_EQ(FMemo->LineCount(), c.lines.size()) << c.text.toStdString();
        for (int i = 0; i < c.lines.size(); ++i)
            EXPECT_EQ(FMemo->Line(i), c.lines[i]);
    }
    // The trailing empty entry must come back, so the last real line keeps its break.
    const QStringList lines{QStringLiteral("select *"), QStringLiteral("from t 😀"), QString()};
    FMemo->SetLines(lines);
    EXPECT_EQ(FMemo->Lines(), lines);
}

TEST_F(SyntaxMemo, ClearIsOneUndoableStep)
{
    FMemo->SetText(kMixed);
    // With the history emptied, the clear is the only step, so one undo brings the text back and
    // leaves nothing to undo.
    FMemo->ClearUndo();
    FMemo->Clear();
    EXPECT_EQ(FMemo->Text(), QString());
    ASSERT_TRUE(FMemo->CanUndo());
    FMemo->Undo();
    EXPECT_EQ(FMemo->Text(), kMixed);
    EXPECT_FALSE(FMemo->CanUndo());
    FMemo->Redo();
    EXPECT_EQ(FMemo->Text(), QString());
}

// Unlike SetText, a program's replacement of the whole text is a step of its own that leaves the
// earlier steps undoable, also on a read-only editor.
TEST_F(SyntaxMemo, ReplaceWholeTextIsOneUndoStepThatKeepsTheEarlierOnes)
{
    FMemo->SetText(QStringLiteral("select 1"));
    FMemo->SetSelStart(FMemo->TextLength());
    // Typing makes a user step of its own, which the replacement below must leave undoable.
    Type(FMemo.get(), QStringLiteral("0"));
    const QString typed = QStringLiteral("select 10");
    ASSERT_EQ(FMemo->Text(), typed);
    FMemo->SetModified(false);
    FMemo->SetReadOnly(true);

    // The editor is read-only here, yet the program's replacement goes through, puts the caret at
    // the end (35) and marks the text modified.
    FMemo->ReplaceWholeText(kMixed);
    EXPECT_EQ(FMemo->Text(), kMixed);
    EXPECT_EQ(FMemo->CaretOffset(), kMixed.size());
    EXPECT_TRUE(FMemo->Modified());
    FMemo->SetReadOnly(false); // Scintilla undoes nothing in a read-only editor
    EXPECT_EQ(FMemo->UndoKind(), TSyntaxMemo::ekOther);
    FMemo->Undo();
    EXPECT_EQ(FMemo->Text(), typed);
    // Two undos walk back through the replacement and then the typed "0".
    FMemo->Undo();
    EXPECT_EQ(FMemo->Text(), QStringLiteral("select 1"));
    FMemo->Redo();
    FMemo->Redo();
    EXPECT_EQ(FMemo->Text(), kMixed);

    // Into an empty editor and back to empty: still one step each.
    FMemo->SetText(QString());
    FMemo->ReplaceWholeText(QStringLiteral("x"));
    FMemo->ReplaceWholeText(QString());
    EXPECT_EQ(FMemo->Text(), QString());
    FMemo->Undo();
    EXPECT_EQ(FMemo->Text(), QStringLiteral("x"));
    FMemo->Undo();
    EXPECT_EQ(FMemo->Text(), QString());
    EXPECT_FALSE(FMemo->CanUndo());
}

TEST_F(SyntaxMemo, WithEditorLineBreaksMakesEveryBreakTheEditorsOwn)
{
    // Covers CR before a tab, CR LF, lone LF and CR CR, which is two breaks with an empty line
    // between; each break becomes exactly one break in the editor's mode.
    const QString text = QStringLiteral("a\rb\r\tc\r\nd\ne\r\r名");
    const struct {
        QsciScintilla::EolMode mode;
        const char* expected;
    } cases[] = {
        {QsciScintilla::EolUnix, "a\nb\n\tc\nd\ne\n\n名"},
        {QsciScintilla::EolWindows, "a\r\nb\r\n\tc\r\nd\r\ne\r\n\r\n名"},
        {QsciScintilla::EolMac, "a\rb\r\tc\rd\re\r\r名"},
    };
    for (const auto& c : cases) {
        FMemo->setEolMode(c.mode);
        EXPECT_EQ(FMemo->WithEditorLineBreaks(text), QString::fromUtf8(c.expected)) << c.mode;
        // The editor reads its own breaks as the lines the template meant.
        FMemo->ReplaceWholeText(FMemo->WithEditorLineBreaks(text));
        EXPECT_EQ(FMemo->Lines(),
                  (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("\tc"), QStringLiteral("d"),
                               QStringLiteral("e"), QString(), QStringLiteral("名")}));
    }
}

TEST_F(SyntaxMemo, UndoGroupUndoesEveryChangeInsideAtOnce)
{
    FMemo->SetText(QStringLiteral("a b c"));
    FMemo->ClearUndo();
    // Both edits sit inside one group, so a single undo restores "a b c"; the history was emptied
    // first, so nothing is left to undo after it.
    FMemo->BeginUndoGroup();
    FMemo->Select(0, 1);
    FMemo->SetSelText(QStringLiteral("Ä"));
    FMemo->BeginUndoGroup(); // nested groups stay one step
    FMemo->Select(4, 1);
    FMemo->SetSelText(QStringLiteral("名"));
    FMemo->EndUndoGroup();
    FMemo->EndUndoGroup();
    EXPECT_EQ(FMemo->Text(), QStringLiteral("Ä b 名"));
    FMemo->Undo();
    EXPECT_EQ(FMemo->Text(), QStringLiteral("a b c"));
    EXPECT_FALSE(FMemo->CanUndo());
    EXPECT_TRUE(FMemo->CanRedo());
}

TEST_F(SyntaxMemo, SetSelTextReplacesTheSelectionAndLeavesTheCaretAfterIt)
{
    FMemo->SetText(QStringLiteral("select 😀 from t"));
    // Units 7 and 8 hold 😀; the two-unit 名前 replaces it and the caret ends at 7 + 2 = 9 with
    // nothing selected.
    FMemo->Select(7, 2);
    FMemo->SetSelText(QStringLiteral("名前"));
    EXPECT_EQ(FMemo->Text(), QStringLiteral("select 名前 from t"));
    EXPECT_EQ(FMemo->CaretOffset(), 9);
    EXPECT_EQ(FMemo->SelLength(), 0);
}

// ---- modified and read-only

TEST_F(SyntaxMemo, ModifiedFollowsEditsSavePointAndExplicitSetting)
{
    EXPECT_FALSE(FMemo->Modified());
    // Filling the editor from the program marks it modified; a fresh memo is not.
    FMemo->SetText(QStringLiteral("select 1"));
    EXPECT_TRUE(FMemo->Modified());
    FMemo->SetModified(false);
    EXPECT_FALSE(FMemo->Modified());
    FMemo->SetSelStart(8);
    Type(FMemo.get(), QStringLiteral("2"));
    EXPECT_EQ(FMemo->Text(), QStringLiteral("select 12"));
    EXPECT_TRUE(FMemo->Modified());
    // The undo returns to the point SetModified(false) marked, so the flag clears again.
    FMemo->Undo(); // back at the save point
    EXPECT_FALSE(FMemo->Modified());
}

// QScintilla's own setModified(true) does nothing; the flag must stick all the same.
TEST_F(SyntaxMemo, SetModifiedTrueSticksWithoutAnEdit)
{
    FMemo->SetText(QStringLiteral("x"));
    FMemo->SetModified(false);
    FMemo->SetModified(true);
    EXPECT_TRUE(FMemo->Modified());
    FMemo->SetModified(false);
    EXPECT_FALSE(FMemo->Modified());
}

TEST_F(SyntaxMemo, ReadOnlyRefusesTheUserButNotTheProgram)
{
    FMemo->SetText(QStringLiteral("abc"));
    FMemo->SetReadOnly(true);
    EXPECT_TRUE(FMemo->ReadOnly());
    FMemo->SetSelStart(3);
    // User routes: typing, pasting, ReplaceAll and ReplaceText; each leaves "abc", and the two
    // replace calls report zero replacements.
    Type(FMemo.get(), QStringLiteral("d"));
    QApplication::clipboard()->setText(QStringLiteral("pasted"));
    FMemo->PasteFromClipboard();
    EXPECT_EQ(FMemo->ReplaceAll(QStringLiteral("a"), QStringLiteral("z"), {}), 0);
    EXPECT_EQ(FMemo->ReplaceText(QStringLiteral("a"), QStringLiteral("z"), 0, {}), 0);
    EXPECT_EQ(FMemo->Text(), QStringLiteral("abc"));

    // Program routes: SetText, SetSelText and Clear still change the text, and the read-only flag
    // stays set.
    FMemo->SetText(QStringLiteral("filled by the program"));
    FMemo->Select(0, 6);
    FMemo->SetSelText(QStringLiteral("set"));
    EXPECT_EQ(FMemo->Text(), QStringLiteral("set by the program"));
    EXPECT_TRUE(FMemo->ReadOnly());
    FMemo->Clear();
    EXPECT_EQ(FMemo->Text(), QString());
    EXPECT_TRUE(FMemo->ReadOnly());
}

// ---- clipboard

TEST_F(SyntaxMemo, CutCopyPasteCarryNonAsciiText)
{
    FMemo->SetText(kMixed);
    FMemo->Select(6, 4); // "名 😀"
    FMemo->CopyToClipboard();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("名 😀"));
    FMemo->SetSelStart(0);
    // Pasting at 0 inserts the four units, so the copy fills 0 to 3 and the original text follows.
    FMemo->PasteFromClipboard();
    EXPECT_TRUE(FMemo->Text().startsWith(QStringLiteral("名 😀Grüße")));
    FMemo->Select(0, 4);
    // Cutting the pasted copy restores kMixed and leaves the same text on the clipboard.
    FMemo->CutToClipboard();
    EXPECT_EQ(FMemo->Text(), kMixed);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("名 😀"));
    FMemo->SelectAll();
    EXPECT_EQ(FMemo->SelText(), kMixed);
}

// ---- files

TEST_F(SyntaxMemo, SaveAndLoadRoundTripUtf8AndLineBreaks)
{
    // The name holds a space and ü, so path and title are tested with non-ASCII too.
    const QString path = QDir(FEnv.WorkDir()).filePath(QStringLiteral("query ü.sql"));
    const QString text = QStringLiteral("select 'Grüße 名 😀'\r\nfrom t\r\n");
    FMemo->SetText(text);
    // The file must hold the UTF-8 bytes with CR LF kept, and saving clears the modified flag.
    FMemo->SaveToFile(path);
    EXPECT_EQ(ReadAll(path), text.toUtf8());
    EXPECT_FALSE(FMemo->Modified());
    EXPECT_EQ(FMemo->FileTitle(), QStringLiteral("query ü.sql"));

    TSyntaxMemo other;
    other.SetText(QStringLiteral("old"));
    // The bookmark, the old text and its undo history on the other memo must all be gone after the
    // load.
    other.SetBookmark(1, 0, 1);
    other.LoadFromFile(path);
    EXPECT_EQ(other.Text(), text);
    EXPECT_FALSE(other.Modified());
    EXPECT_FALSE(other.CanUndo());
    EXPECT_FALSE(other.Bookmark(1).has_value());
    // FileTitle is the file name only, without the folder.
    EXPECT_EQ(other.FileTitle(), QStringLiteral("query ü.sql"));
    EXPECT_EQ(other.eolMode(), QsciScintilla::EolWindows); // new lines follow the file
}

TEST_F(SyntaxMemo, LoadDecodesBomAndNonUtf8Files)
{
    const struct {
        QByteArray bytes;
        QString text;
    } cases[] = {
        {QByteArray("\xEF\xBB\xBFselect 1"), QStringLiteral("select 1")},
        {QByteArray("Gr\xFC\xDF"
                    "e"),
         QStringLiteral("Grüße")}, // Latin-1, not valid UTF-8
        {QByteArray(), QString()},
        {QByteArray("a\0b", 3), QStringLiteral("a")},
    };
    int i = 0;
    for (const auto& c : cases) {
        // A separate file per case keeps one load from reading an earlier case's file.
        const QString path = FEnv.WriteFile(QStringLiteral("f%1.sql").arg(i++), c.bytes);
        FMemo->LoadFromFile(path);
        // Scintilla stops a QString text at a NUL; the rest of such a file is not ours to keep.
        EXPECT_TRUE(FMemo->Text().startsWith(c.text)) << i;
    }
}

// Regression: the editor's own save wrote UTF-8 whatever the file was, without its byte-order mark.
TEST_F(SyntaxMemo, SaveWritesTheFormatTheFileWasReadInAndRefusesWhatItCannotHold)
{
    // A UTF-8 file with a byte-order mark and CR LF, and two files that are not valid UTF-8; each
    // must come back byte for byte after a load and a save.
    const QByteArray cases[] = {"\xEF\xBB\xBFselect 'Grüße'\r\n", "select 'Gr\xFC\xDF\x65 \x80'\n",
                                "select '\x80\xFF' -- Россия\n"};
    int i = 0;
    for (const QByteArray& bytes : cases) {
        const QString path = FEnv.WriteFile(QStringLiteral("own%1.sql").arg(i++), bytes);
        FMemo->LoadFromFile(path);
        FMemo->SaveToFile(path);
        // Hex strings make a mismatch show the differing bytes.
        EXPECT_EQ(ReadAll(path).toHex(' ').toStdString(), bytes.toHex(' ').toStdString());
    }
    // The Windows-1252 file takes no CJK: the save raises, naming the line, and writes nothing.
    const QString path = FEnv.WriteFile(QStringLiteral("own1.sql"), cases[1]);
    FMemo->LoadFromFile(path);
    FMemo->SetCaretPos(1, 0);
    FMemo->SetSelText(QStringLiteral("名"));
    try {
        FMemo->SaveToFile(path);
        ADD_FAILURE() << "saved what Windows-1252 cannot hold";
    } catch (const Exception& e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("Line 2 "))) << e.what();
    }
    // The failed save must leave the file as it was and the text still modified.
    EXPECT_EQ(ReadAll(path), cases[1]);
    EXPECT_TRUE(FMemo->Modified());
}

TEST_F(SyntaxMemo, LoadOfAMissingFileRaisesAndKeepsTheText)
{
    FMemo->SetText(QStringLiteral("keep me"));
    const QString missing = QDir(FEnv.WorkDir()).filePath(QStringLiteral("no such.sql"));
    // A missing file, a folder and an empty path; each must raise "Cannot open file" naming the
    // path, with text and modified flag untouched.
    for (const QString& path : {missing, FEnv.WorkDir(), QString()}) {
        try {
            FMemo->LoadFromFile(path);
            ADD_FAILURE() << "no exception for " << path.toStdString();
        } catch (const Exception& e) {
            EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Cannot open file"))) << e.what();
            EXPECT_TRUE(e.Message().contains(path)) << e.what();
        }
        EXPECT_EQ(FMemo->Text(), QStringLiteral("keep me"));
        EXPECT_TRUE(FMemo->Modified());
    }
}

TEST_F(SyntaxMemo, SaveIntoAMissingFolderOrOntoAFolderRaisesAndStaysModified)
{
    FMemo->SetText(QStringLiteral("select 1"));
    const QString dir = QDir(FEnv.WorkDir()).filePath(QStringLiteral("a folder"));
    QDir().mkpath(dir);
    // A file in a missing folder, the folder itself and an empty path must each raise and keep the
    // text modified.
    for (const QString& path : {QDir(FEnv.WorkDir()).filePath(QStringLiteral("missing/x.sql")), dir, QString()}) {
        EXPECT_THROW(FMemo->SaveToFile(path), Exception) << path.toStdString();
        EXPECT_TRUE(FMemo->Modified());
    }
    // The folder must survive, and no file, temporary or not, may be left in the working folder.
    EXPECT_TRUE(QFileInfo(dir).isDir());
    EXPECT_EQ(QDir(FEnv.WorkDir()).entryList(QDir::Files), QStringList());
}

// A save that fails half-way (disk full) must leave the previous file whole.
TEST_F(SyntaxMemo, FailedSaveKeepsTheOldFile)
{
    // A large text fails in write, a small one only in the flush of the commit.
    for (const int size : {200000, 40}) {
        SCOPED_TRACE(size);
        SaveFailsUnderASizeLimit(size);
    }
}

// Saves a text of size characters over old.sql while WithFileSizeLimit(20) is in force.
void SyntaxMemo::SaveFailsUnderASizeLimit(int size)
{
    const QString path = FEnv.WriteFile(QStringLiteral("old.sql"), "select 'old'");
    FMemo->SetText(QString(size, QLatin1Char('x')));
    bool threw = false;
    WithFileSizeLimit(20, [&] {
        try {
            FMemo->SaveToFile(path);
        } catch (const Exception& e) {
            threw = true;
            // The error must name the file being saved.
            EXPECT_TRUE(e.Message().contains(QStringLiteral("old.sql"))) << e.what();
        }
    });
    EXPECT_TRUE(threw);
    // The old file keeps its content, the text stays modified, and old.sql is the only file left,
    // so nothing written on the way remains.
    EXPECT_EQ(ReadAll(path), QByteArray("select 'old'"));
    EXPECT_TRUE(FMemo->Modified());
    EXPECT_EQ(QDir(FEnv.WorkDir()).entryList(QDir::Files), QStringList{QStringLiteral("old.sql")});
}

// ---- bookmarks

TEST_F(SyntaxMemo, BookmarksKeepLineAndColumnAndFollowEdits)
{
    FMemo->SetText(QStringLiteral("line 0\nGrüße 😀 line 1\nline 2"));
    FMemo->SetCaretPos(1, 8);
    FMemo->SetBookmark(3);
    // A bookmark can be set at the caret or at a given line and column.
    FMemo->SetBookmark(0, 2, 2);
    EXPECT_EQ(FMemo->Bookmark(3), (TCaretPos{1, 8}));
    EXPECT_TRUE(FMemo->markersAtLine(1) & (1 << 3)); // shown in the margin

    FMemo->SetSelStart(0);
    // One line inserted above moves both bookmarks down a line with their columns kept: (1, 8) to
    // (2, 8) and (2, 2) to (3, 2).
    FMemo->SetSelText(QStringLiteral("new\n")); // a line above moves the bookmarks down
    EXPECT_EQ(FMemo->Bookmark(3), (TCaretPos{2, 8}));
    EXPECT_EQ(FMemo->Bookmark(0), (TCaretPos{3, 2}));

    FMemo->SetCaretPos(0, 0);
    EXPECT_TRUE(FMemo->GotoBookmark(3));
    EXPECT_EQ(FMemo->CaretPos(), (TCaretPos{2, 8}));
    // An unset bookmark returns false and leaves the caret where it was.
    EXPECT_FALSE(FMemo->GotoBookmark(5));
    EXPECT_EQ(FMemo->CaretPos(), (TCaretPos{2, 8}));

    FMemo->SetBookmark(3, 0, 1); // setting again moves it: one marker only
    EXPECT_FALSE(FMemo->markersAtLine(2) & (1 << 3));
    EXPECT_EQ(FMemo->Bookmark(3), (TCaretPos{0, 1}));
    FMemo->ClearBookmark(3);
    EXPECT_FALSE(FMemo->Bookmark(3).has_value());
    EXPECT_FALSE(FMemo->markersAtLine(0) & (1 << 3));
}

TEST_F(SyntaxMemo, BookmarkColumnIsClampedToAShortenedLineAndBadNumbersAreIgnored)
{
    FMemo->SetText(QStringLiteral("abcdefgh\nx"));
    // Column 6 on "abcdefgh"; deleting units 2 to 7 leaves "ab", so the bookmark's column is
    // clamped to the line length 2.
    FMemo->SetBookmark(9, 0, 6);
    FMemo->Select(2, 6);
    FMemo->SetSelText(QString());
    EXPECT_EQ(FMemo->Bookmark(9), (TCaretPos{0, 2}));
    EXPECT_TRUE(FMemo->GotoBookmark(9));
    EXPECT_EQ(FMemo->CaretPos(), (TCaretPos{0, 2}));
    // -1, 10 and 1000 are refused: setting, reading, going to and clearing them do nothing and
    // raise nothing.
    for (int n : {-1, 10, 1000}) {
        FMemo->SetBookmark(n, 0, 0);
        EXPECT_FALSE(FMemo->Bookmark(n).has_value());
        EXPECT_FALSE(FMemo->GotoBookmark(n));
        FMemo->ClearBookmark(n);
    }
}

// ---- search

TEST_F(SyntaxMemo, FindTextTable)
{
    // 😀 takes 0-1, "Name" 10, "names" 20, "name_x" 32, "NAME" 42, "grüße" 51, the last "name" 57.
    const QString doc = QStringLiteral("😀 select Name from names where name_x = 'NAME' -- grüße name");
    FMemo->SetText(doc);
    // Each options object turns on one choice; the default search ignores case and matches inside
    // words.
    TSearchOptions plain, cs, word, back, re, reWord;
    cs.MatchCase = true;
    word.WholeWord = true;
    back.Backwards = true;
    re.RegEx = true;
    reWord.RegEx = reWord.WholeWord = true;
    TSearchOptions backWord = word;
    backWord.Backwards = true;
    // A backward search takes the last match ending at or before the start: from 60 the "name" at
    // 57 ends at 61, so NAME at 42 is found. Whole word rejects "names" and "name_x", the
    // underscore counting as part of the word. ß does not fold to SS, so GRÜSSE misses while GRÜßE
    // matches. The last case has RegEx as its third field, as the ReplaceAll cases use it, and
    // searches backwards from the clamped end to 57.
    const struct {
        const char* text;
        int from;
        TSearchOptions options;
        int pos, length;
    } cases[] = {
        {"name", 0, plain, 10, 4},     {"name", 11, plain, 20, 4},
        {"name", 0, cs, 20, 4},        {"NAME", 0, cs, 42, 4},
        {"name", 11, word, 42, 4},     {"name", 43, word, 57, 4},
        {"GRÜSSE", 0, plain, -1, 0},   {"GRÜßE", 0, plain, 51, 5},
        {"name", 61, back, 57, 4},     {"name", 60, back, 42, 4},
        {"name", 42, backWord, 10, 4}, {"name", 3, back, -1, 0},
        {"n\\w+_(x)", 0, re, 32, 6},   {"nam.", 11, reWord, 42, 4},
        {"NAM.", 0, re, 10, 4},        {"[", 0, re, -1, 0},
        {"", 0, plain, -1, 0},         {"name", 999, plain, -1, 0},
        {"name", -5, plain, 10, 4},    {"😀", 0, plain, 0, 2},
        {"^", 5, re, -1, 0},           {"nam.", 999, {false, false, true, true}, 57, 4},
    };
    // FindText returns the start in UTF-16 units and writes the match length; every miss expects a
    // length of 0.
    for (const auto& c : cases) {
        int length = -1;
        EXPECT_EQ(FMemo->FindText(QString::fromUtf8(c.text), c.from, c.options, &length), c.pos)
            << c.text << " from " << c.from << " flags " << c.options.Flags();
        EXPECT_EQ(length, c.length) << c.text << " from " << c.from;
    }
    EXPECT_EQ(FMemo->SelLength(), 0); // finding selects nothing
}

TEST_F(SyntaxMemo, SearchFlagsRoundTripTheDialogBits)
{
    // Each of 16, 32, 64 and 128 maps to one option and back, alone and combined; bit 8 is
    // dropped.
    for (unsigned flags : {0u, 16u, 32u, 64u, 128u, 16u | 64u | 32u | 128u}) {
        EXPECT_EQ(TSearchOptions::FromFlags(flags).Flags(), flags);
        EXPECT_EQ(TSearchOptions::FromFlags(flags | 8u).Flags(), flags); // 8 is the dialogs' own
    }
    // 16 is MatchCase and 128 Backwards.
    const TSearchOptions o = TSearchOptions::FromFlags(16 | 128);
    EXPECT_TRUE(o.MatchCase && o.Backwards && !o.RegEx && !o.WholeWord);
}

TEST_F(SyntaxMemo, FindReplaceSelectsTheMatchAndExpandsGroups)
{
    FMemo->SetText(QStringLiteral("名 alice@example bob@host"));
    TSearchOptions re;
    re.RegEx = true;
    QString expanded;
    EXPECT_EQ(
        FMemo->FindReplace(QStringLiteral("(\\w+)@(\\w+)"), QStringLiteral("\\2 at \\1 \\\\ \\9"), 15, re, &expanded),
        16);
    EXPECT_EQ(FMemo->SelText(), QStringLiteral("bob@host"));
    EXPECT_EQ(expanded, QStringLiteral("host at bob \\ "));
    // Without RegEx the first "a" is in "alice" at 2, and the replacement is returned as written.
    EXPECT_EQ(FMemo->FindReplace(QStringLiteral("a"), QStringLiteral("\\1"), 0, {}, &expanded), 2);
    EXPECT_EQ(expanded, QStringLiteral("\\1")); // taken literally without a pattern
    EXPECT_EQ(FMemo->FindReplace(QStringLiteral("zzz"), QStringLiteral("y"), 0, {}, &expanded), -1);
    EXPECT_EQ(FMemo->SelText(), QStringLiteral("a")); // a miss leaves the selection
}

TEST_F(SyntaxMemo, ReplaceTextReplacesTheNextMatchAndSelectsTheNewText)
{
    FMemo->SetText(QStringLiteral("😀 x = x + xx"));
    TSearchOptions word;
    word.WholeWord = true;
    // From 4 the whole-word x at 7 comes first; the call returns how many it replaced, 1, and
    // selects the new text.
    EXPECT_EQ(FMemo->ReplaceText(QStringLiteral("x"), QStringLiteral("ü名"), 4, word), 1);
    EXPECT_EQ(FMemo->Text(), QStringLiteral("😀 x = ü名 + xx"));
    EXPECT_EQ(FMemo->SelText(), QStringLiteral("ü名"));
    // From 10 only "xx" remains, which is not the whole word x.
    EXPECT_EQ(FMemo->ReplaceText(QStringLiteral("x"), QStringLiteral("y"), 10, word), 0);
}

TEST_F(SyntaxMemo, ReplaceAllCountsAndIsOneUndoStep)
{
    const QString doc = QStringLiteral("Grüße name\nNAME names 😀 name");
    // Case-insensitive "name" hits name, NAME, the start of names and the last name: 4. With the
    // first two options on, only the two lowercase whole words: 2. "^" matches the two line
    // starts.
    const struct {
        const char* find;
        const char* replacement;
        TSearchOptions options;
        int count;
        const char* result;
    } cases[] = {
        {"name", "名", {}, 4, "Grüße 名\n名 名s 😀 名"},
        {"name", "N", {true, true, false, false}, 2, "Grüße N\nNAME names 😀 N"},
        {"(n)ame", "\\1\\1", {false, false, true, false}, 4, "Grüße nn\nNN nns 😀 nn"},
        {"^", "-- ", {false, false, true, false}, 2, "-- Grüße name\n-- NAME names 😀 name"},
        {"x*", "", {false, false, true, false}, 0, nullptr}, // only empty matches: nothing changes
        {"absent", "y", {}, 0, nullptr},
    };
    int changes = 0;
    // Counts change notifications for the check that a replacement reports only one.
    FMemo->OnChange = [&] { ++changes; };
    for (const auto& c : cases) {
        FMemo->SetText(doc);
        FMemo->ClearUndo();
        changes = 0;
        const int count = FMemo->ReplaceAll(QString::fromUtf8(c.find), QString::fromUtf8(c.replacement), c.options);
        if (c.result) {
            EXPECT_EQ(count, c.count) << c.find;
            EXPECT_EQ(FMemo->Text(), QString::fromUtf8(c.result)) << c.find;
            // The window hears of the change, once, however many matches it made.
            EXPECT_EQ(changes, 1) << c.find;
            EXPECT_TRUE(FMemo->Modified()) << c.find;
            // GroupUndo takes back the whole replacement at once; the history was emptied after
            // SetText, so nothing is left.
            FMemo->GroupUndo();
            EXPECT_FALSE(FMemo->CanUndo()) << c.find;
            EXPECT_EQ(FMemo->Text(), doc) << c.find;
            FMemo->GroupRedo();
            EXPECT_EQ(FMemo->Text(), QString::fromUtf8(c.result)) << c.find;
            FMemo->Undo();
            // One notification each for the replacement, GroupUndo, GroupRedo and this Undo makes
            // 4.
            EXPECT_EQ(changes, 4) << c.find;
        }
        EXPECT_EQ(FMemo->Text(), doc) << c.find;
    }
    FMemo->OnChange = nullptr;
}

// An empty match must not be found again at the same place, or Replace All never ends.
TEST_F(SyntaxMemo, ReplaceAllWithEmptyMatchesTerminates)
{
    FMemo->SetText(QStringLiteral("ab"));
    TSearchOptions re;
    re.RegEx = true;
    // In "ab", b* matches empty before a, then "b", then empty at the end: three replacements
    // giving "-a--".
    EXPECT_EQ(FMemo->ReplaceAll(QStringLiteral("b*"), QStringLiteral("-"), re), 3);
    EXPECT_EQ(FMemo->Text(), QStringLiteral("-a--"));
}

// ---- looks

TEST_F(SyntaxMemo, SqlHighlightingClassifiesKeywordsCommentsAndStrings)
{
    // The string starts at 8, 12 at 16, t inside backquotes at 25, the line comment at 28, "#
    // hash" at 36 and the block comment at 43; StyleAt maps these to bytes, which after ü and ß
    // lie two further on.
    FMemo->SetText(QStringLiteral("select 'Grüße', 12 from `t` -- note\n# hash\n/* c */"));
    EXPECT_EQ(StyleAt(0), QsciLexerSQL::Keyword);
    EXPECT_EQ(StyleAt(8), QsciLexerSQL::SingleQuotedString);
    EXPECT_EQ(StyleAt(16), QsciLexerSQL::Number);
    EXPECT_EQ(StyleAt(25), QsciLexerSQL::QuotedIdentifier);
    EXPECT_EQ(StyleAt(30), QsciLexerSQL::CommentLine);
    // A line starting with # reads as a comment too.
    EXPECT_EQ(StyleAt(37), QsciLexerSQL::CommentLineHash);
    EXPECT_EQ(StyleAt(45), QsciLexerSQL::Comment);
}

TEST_F(SyntaxMemo, FontAndColoursReachEveryStyle)
{
    QFont font(QStringLiteral("Courier New"));
    font.setPointSize(10);
    // Bold set before SetFont must survive it on Keyword and not spread to Default.
    FMemo->SetHighlightBold(TSqlStyle::Keyword, true);
    FMemo->SetFont(font);
    EXPECT_EQ(FMemo->Font(), font);
    QsciLexer* lexer = FMemo->lexer();
    for (int style : {QsciLexerSQL::Default, QsciLexerSQL::Keyword, QsciLexerSQL::CommentLine}) {
        EXPECT_EQ(lexer->font(style).family(), font.family());
        EXPECT_EQ(lexer->font(style).pointSize(), 10);
    }
    EXPECT_TRUE(lexer->font(QsciLexerSQL::Keyword).bold());
    EXPECT_FALSE(lexer->font(QsciLexerSQL::Default).bold());

    // The keyword colour also reaches PlusKeyword, the text colour reaches Identifier, and the
    // background becomes each style's paper.
    FMemo->SetHighlightColor(TSqlStyle::Keyword, Qt::red);
    FMemo->SetBackgroundColor(QColor(0x10, 0x20, 0x30));
    FMemo->SetTextColor(Qt::yellow);
    EXPECT_EQ(lexer->color(QsciLexerSQL::Keyword), QColor(Qt::red));
    EXPECT_EQ(lexer->color(QsciLexerSQL::PlusKeyword), QColor(Qt::red));
    EXPECT_EQ(lexer->color(QsciLexerSQL::Identifier), QColor(Qt::yellow));
    EXPECT_EQ(FMemo->TextColor(), QColor(Qt::yellow));
    EXPECT_EQ(lexer->paper(QsciLexerSQL::Keyword), QColor(0x10, 0x20, 0x30));
    EXPECT_EQ(FMemo->BackgroundColor(), QColor(0x10, 0x20, 0x30));
    // What Scintilla paints with: BGR integers.
    EXPECT_EQ(FMemo->SendScintilla(QsciScintillaBase::SCI_STYLEGETFORE, QsciLexerSQL::Keyword), 0x0000FF);
}

TEST_F(SyntaxMemo, HighlightStylesRoundTripAndGarbageIsHarmless)
{
    FMemo->SetHighlightColor(TSqlStyle::Comment, QColor(0x12, 0x34, 0x56));
    FMemo->SetHighlightBold(TSqlStyle::Number, true);
    FMemo->SetBackgroundColor(QColor(0xfe, 0xdc, 0xba));
    // The saved string from one memo is applied to a fresh one and must come back unchanged.
    const QString saved = FMemo->HighlightStyles();

    TSyntaxMemo other;
    EXPECT_TRUE(other.SetHighlightStyles(saved));
    EXPECT_EQ(other.HighlightStyles(), saved);
    EXPECT_EQ(other.HighlightColor(TSqlStyle::Comment), QColor(0x12, 0x34, 0x56));
    EXPECT_TRUE(other.HighlightBold(TSqlStyle::Number));
    EXPECT_EQ(other.BackgroundColor(), QColor(0xfe, 0xdc, 0xba));

    // Each bad string, whether without a value, with an unknown style name, with empty fields or
    // with bytes that are not UTF-8, must leave a fresh memo's styles as they were.
    for (const char* bad : {"nonsense", "Keyword=", "Keyword=#zzz", "Unknown=#ffffff", "=#fff", ";;;", "\xff\xfe"}) {
        TSyntaxMemo third;
        const QString before = third.HighlightStyles();
        third.SetHighlightStyles(QString::fromUtf8(bad));
        EXPECT_EQ(third.HighlightStyles(), before) << bad;
    }
    // A string with one good entry and one bad returns false, yet the good entry is applied.
    EXPECT_FALSE(other.SetHighlightStyles(QStringLiteral("Keyword=#ff0000;bogus")));
    EXPECT_EQ(other.HighlightColor(TSqlStyle::Keyword), QColor(Qt::red)); // the good entry still counts
}

// ---- events and keys

TEST_F(SyntaxMemo, CallbacksReportChangesSelectionAndCaretInCharacters)
{
    int changes = 0, selections = 0;
    TCaretPos caret{-1, -1};
    FMemo->OnChange = [&] { ++changes; };
    FMemo->OnSelectionChange = [&] { ++selections; };
    // OnCaretMove reports line and column in UTF-16 units, like CaretPos.
    FMemo->OnCaretMove = [&](int line, int column) { caret = {line, column}; };
    FMemo->SetText(kMixed);
    EXPECT_GT(changes, 0);
    FMemo->SetSelStart(11); // after the blank behind 😀
    EXPECT_EQ(caret, (TCaretPos{0, 11}));
    SendKey(FMemo.get(), Qt::Key_Left);
    SendKey(FMemo.get(), Qt::Key_Left); // 😀 is one step for the caret
    EXPECT_EQ(caret, (TCaretPos{0, 8}));
    const int before = selections;
    // Selecting fires OnSelectionChange at least once; only the rise is checked.
    FMemo->Select(6, 3);
    EXPECT_GT(selections, before);
}

TEST_F(SyntaxMemo, KeyHandlersSeeKeysFirstAndMayDropThem)
{
    std::vector<int> downs;
    QStringList presses;
    bool dropEnter = true;
    // OnKeyDown sees each key event before the editor; returning false lets it through.
    FMemo->OnKeyDown = [&](QKeyEvent& e) {
        downs.push_back(e.key());
        return false;
    };
    // OnKeyPress sees the key's text; returning true for "\r" drops Enter, so "c" goes in and no
    // line is added.
    FMemo->OnKeyPress = [&](const QString& text) {
        presses << text;
        return dropEnter && text == QLatin1String("\r");
    };
    FMemo->SetText(QStringLiteral("ab"));
    FMemo->SetSelStart(2);
    Type(FMemo.get(), QStringLiteral("c\n"));
    EXPECT_EQ(FMemo->Text(), QStringLiteral("abc"));
    EXPECT_EQ(presses, (QStringList{QStringLiteral("c"), QStringLiteral("\r")}));
    // Type sends 'c' as Key_A, hence Key_A here.
    EXPECT_EQ(downs, (std::vector<int>{Qt::Key_A, Qt::Key_Return}));
    dropEnter = false;
    // With Enter no longer dropped, the same key adds a second line.
    Type(FMemo.get(), QStringLiteral("\n"));
    EXPECT_EQ(FMemo->LineCount(), 2);

    FMemo->OnKeyDown = [](QKeyEvent& e) { return e.key() == Qt::Key_K; }; // dropped before typing
    SendKey(FMemo.get(), Qt::Key_K, QStringLiteral("k"));
    EXPECT_EQ(FMemo->LineCount(), 2);
    // The dropped K leaves the new line empty.
    EXPECT_EQ(FMemo->Line(1), QString());
}

TEST_F(SyntaxMemo, InsertKeyTogglesOverwriteMode)
{
    FMemo->SetText(QStringLiteral("abc"));
    FMemo->SetSelStart(0);
    EXPECT_TRUE(FMemo->InsertMode());
    SendKey(FMemo.get(), Qt::Key_Insert);
    EXPECT_FALSE(FMemo->InsertMode());
    // Overwrite replaces 'a' with ü; after SetInsertMode(true) the x is inserted after ü, not over
    // b.
    Type(FMemo.get(), QStringLiteral("ü"));
    EXPECT_EQ(FMemo->Text(), QStringLiteral("übc"));
    FMemo->SetInsertMode(true);
    Type(FMemo.get(), QStringLiteral("x"));
    EXPECT_EQ(FMemo->Text(), QStringLiteral("üxbc"));
}

TEST_F(SyntaxMemo, BlockIndentTakesTheSelectedLinesOnly)
{
    FMemo->setIndentationWidth(2);
    FMemo->setIndentationsUseTabs(false);
    FMemo->SetText(QStringLiteral("a\nb\nc"));
    FMemo->Select(0, 4); // to the start of line 2, which is not taken
    FMemo->BlockIndent();
    EXPECT_EQ(FMemo->Text(), QStringLiteral("  a\n  b\nc"));
    FMemo->Undo();
    EXPECT_EQ(FMemo->Text(), QStringLiteral("a\nb\nc"));
    FMemo->Redo();
    FMemo->SetCaretPos(1, 0);
    FMemo->BlockUnindent();
    EXPECT_EQ(FMemo->Text(), QStringLiteral("  a\nb\nc"));
}

// ---- printing

TEST_F(SyntaxMemo, PrintsTheTextIntoAPdf)
{
    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    // Without pdftotext the PDF's text cannot be read back, so the test is skipped.
    if (pdftotext.isEmpty())
        GTEST_SKIP() << "pdftotext is not installed";
    FMemo->SetText(QStringLiteral("select 'Grüße' from printed_table\n-- second line"));
    const QString pdf = QDir(FEnv.WorkDir()).filePath(QStringLiteral("out.pdf"));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    // The page rectangle is in the printer's device units, and resolution() is dots per inch, so
    // half of it gives half an inch of margin on each side.
    const QRect page(0, 0, printer.width(), printer.height());
    const int margin = printer.resolution() / 2; // half an inch
    ASSERT_TRUE(FMemo->Print(printer, page.adjusted(margin, margin, -margin, -margin)));
    QProcess p;
    // "-" sends the extracted text to standard output.
    p.start(pdftotext, {pdf, QStringLiteral("-")});
    ASSERT_TRUE(p.waitForFinished());
    const QString text = QString::fromUtf8(p.readAllStandardOutput());
    EXPECT_TRUE(text.contains(QStringLiteral("printed_table"))) << text.toStdString();
    // Grüße checks that non-ASCII text reaches the PDF as text.
    EXPECT_TRUE(text.contains(QStringLiteral("Grüße"))) << text.toStdString();
}

} // namespace
