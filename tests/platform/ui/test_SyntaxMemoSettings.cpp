// The editor's settings, key assignments, auto-correction and templates with their list files,
// dropped files.
#include "platform/SysUtils.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/SyntaxMemo.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QKeySequence>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// Being at namespace scope, UseTestApplication runs during static initialisation, before any test
// body; the bool itself is not read again in this file.
const bool registered = UseTestApplication();

// Only a press is sent, never a release; QApplication::sendEvent delivers it synchronously, so the
// editor has acted on the key before the next check runs.
void SendKey(QWidget* w, int key, const QString& text = {}, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QKeyEvent press(QEvent::KeyPress, key, mods, text);
    QApplication::sendEvent(w, &press);
}

TEST(SyntaxMemoSettings, QueryEditorSettingsAndTheirRoundTrip)
{
    TestApplication();
    TSyntaxMemo memo;
    // The margin of 80 must reach the QScintilla edge column and edge mode as well as the settings
    // struct, which the last two checks below confirm.
    memo.UseQueryEditorSettings();
    const TSyntaxMemo::TEditorSettings s = memo.Settings();
    EXPECT_EQ(s.TabWidth, 4);
    EXPECT_EQ(s.IndentWidth, 1);
    EXPECT_EQ(s.RightMargin, 80);
    EXPECT_TRUE(s.RightMarginShown);
    EXPECT_TRUE(s.LineNumbers);
    EXPECT_TRUE(s.AutoIndent);
    EXPECT_TRUE(s.KeepTabs);
    EXPECT_EQ(memo.Font().pointSize(), 10);
    EXPECT_EQ(memo.edgeColumn(), 80);
    EXPECT_EQ(memo.edgeMode(), QsciScintilla::EdgeLine);

    // Fields not set here keep the struct's defaults, so the equality after SetSettings covers
    // them too.
    TSyntaxMemo::TEditorSettings other;
    other.TabWidth = 2;
    other.IndentWidth = 3;
    other.RightMargin = 120;
    other.LineNumbers = false;
    other.WrapGlyph = true;
    memo.SetSettings(other);
    EXPECT_EQ(memo.Settings(), other);
    // Hidden line numbers stay hidden as lines are added.
    memo.SetText(QString(200, QLatin1Char('\n')));
    // 200 line breaks give 201 lines, a three-digit count; margin 0 must still be 0 wide, so
    // adding lines must not reopen the hidden line-number margin.
    EXPECT_EQ(memo.marginWidth(0), 0);
}

TEST(SyntaxMemoSettings, KeyAssignmentsRoundTripAndBadBytesAreHarmless)
{
    TestApplication();
    TSyntaxMemo memo;
    // Taking the first name keeps the test free of any one command's name; it only needs the list
    // to be non-empty.
    const QStringList commands = memo.CommandNames();
    ASSERT_FALSE(commands.isEmpty());
    const QString command = commands.first();
    EXPECT_TRUE(memo.SetCommandKey(command, QKeySequence(QStringLiteral("Ctrl+Alt+U"))));
    const QByteArray bytes = memo.KeyAssignments();
    // The assignments are expected as 12-byte records, so n of them take 12n bytes.
    EXPECT_EQ(bytes.size() % 12, 0);

    TSyntaxMemo other;
    // A fresh editor must not already have this key, or the equality after loading would prove
    // nothing.
    EXPECT_NE(other.CommandKey(command), QKeySequence(QStringLiteral("Ctrl+Alt+U")));
    EXPECT_TRUE(other.SetKeyAssignments(bytes));
    EXPECT_EQ(other.CommandKey(command), QKeySequence(QStringLiteral("Ctrl+Alt+U")));

    // "garbage" is 7 bytes, not a multiple of 12; twelve 0xff bytes have the right length but
    // contents the loader must reject. The check after the loop shows neither refusal dropped the
    // earlier assignment.
    for (const QByteArray& bad : {QByteArray("garbage"), QByteArray(12, '\xff')})
        EXPECT_FALSE(other.SetKeyAssignments(bad));
    EXPECT_EQ(other.CommandKey(command), QKeySequence(QStringLiteral("Ctrl+Alt+U")));
    // An unknown command name is refused rather than silently ignored.
    EXPECT_FALSE(other.SetCommandKey(QStringLiteral("no such command"), QKeySequence()));
}

TEST(SyntaxMemoSettings, AutoCorrectionAndTemplates)
{
    TestApplication();
    TSyntaxMemo memo;
    // Both lists are public fields set directly; in a template the '|' marks where the caret goes
    // and is removed on expansion.
    memo.AutoReplaceList = {{QStringLiteral("slect"), QStringLiteral("select")}};
    memo.CodeTemplates = {{QStringLiteral("sf"), QStringLiteral("select | from ")}};
    for (const char* c : {"s", "l", "e", "c", "t"})
        SendKey(&memo, Qt::Key_A, QString::fromLatin1(c));
    // The correction happens only when the space closes the word, turning the typed "slect" into
    // "select ".
    SendKey(&memo, Qt::Key_Space, QStringLiteral(" "));
    EXPECT_EQ(memo.Text(), QStringLiteral("select "));
    // A word not in the list stays.
    for (const char* c : {"x", "y"})
        SendKey(&memo, Qt::Key_A, QString::fromLatin1(c));
    // Only the start is compared because the line break, and anything the editor adds after it,
    // follows "xy".
    SendKey(&memo, Qt::Key_Return, QStringLiteral("\r"));
    EXPECT_TRUE(memo.Text().startsWith(QStringLiteral("select xy")));

    // "-- Grüße\nsf" is 11 characters but 13 UTF-8 bytes, so mixing character and byte counts
    // would leave the caret away from the end of "sf".
    memo.SetText(QStringLiteral("-- Grüße\nsf"));
    memo.SetSelStart(memo.TextLength());
    // Ctrl+J expands the template whose name ends at the caret.
    SendKey(&memo, Qt::Key_J, QStringLiteral("\n"), Qt::ControlModifier);
    EXPECT_EQ(memo.Text(), QStringLiteral("-- Grüße\nselect  from "));
    EXPECT_EQ(memo.CaretPos(), (TCaretPos{1, 7}));
    // Without a template name before the caret nothing happens.
    memo.SetText(QStringLiteral("x "));
    memo.SetSelStart(2);
    // After "x " no word ends at the caret, so there is no template name and ExpandTemplate
    // returns false.
    EXPECT_FALSE(memo.ExpandTemplate());
}

TEST(SyntaxMemoSettings, DroppedFilesGoToTheHandlerOrLoadTheFirst)
{
    TestApplication();
    // The work folder and its files come from TempEnvironment; the space and non-ASCII letters in
    // the first name test path handling.
    TempEnvironment env;
    const QString a = env.WriteFile(QStringLiteral("a Grüße.sql"), "select 'a'");
    const QString b = env.WriteFile(QStringLiteral("b.sql"), "select 'b'");
    TSyntaxMemo memo;
    // What a drop of local files hands on (the drop event itself needs a real drag).
    auto drop = [&](const QStringList& paths) { memo.DropFiles(paths); };
    // With no OnDropFiles handler only the first path is loaded and the second is ignored.
    drop({a, b});
    EXPECT_EQ(memo.Text(), QStringLiteral("select 'a'"));
    // FileTitle is the bare file name, without its folder.
    EXPECT_EQ(memo.FileTitle(), QStringLiteral("a Grüße.sql"));

    QStringList got;
    // Once a handler is set, every dropped path goes to it in the order given.
    memo.OnDropFiles = [&](const QStringList& paths) { got = paths; };
    drop({b, a});
    EXPECT_EQ(got, (QStringList{b, a}));
}

TEST(SyntaxMemoSettings, ALongLineReplacedByAShortOneHidesNothingAtTheLeft)
{
    TestApplication();
    TSyntaxMemo memo;
    // The widget is shown at a real size so that a horizontal scroll offset exists to be checked.
    memo.resize(200, 100);
    memo.show();
    for (int step = 0; step < 2; ++step) {
        memo.SetText(QString(2000, QLatin1Char('x')));
        // The assertion confirms the scroll took effect; otherwise the later check for 0 would
        // pass for nothing.
        memo.SendScintilla(QsciScintillaBase::SCI_SETXOFFSET, 5000ul);
        ASSERT_GT(memo.SendScintilla(QsciScintillaBase::SCI_GETXOFFSET), 0);
        // Step 0 replaces the long line with a short one and step 1 clears the text; both must
        // bring the offset back to 0.
        if (step == 0)
            memo.SetText(QStringLiteral("short"));
        else
            memo.Clear();
        EXPECT_EQ(memo.SendScintilla(QsciScintillaBase::SCI_GETXOFFSET), 0) << step;
    }
}

// ---- the lists' files

using TTextPairs = std::vector<TSyntaxMemo::TTextPair>;

// Names and texts that try every character the file format has to protect.
TTextPairs HostilePairs()
{
    // Among the pairs are an empty name, an empty text, a NUL, a text equal to the end marker, a
    // name equal to the header and a repeated "sf".
    return {
        {QStringLiteral("sf"), QStringLiteral("select |\nfrom ")},
        {QStringLiteral("cr"), QStringLiteral("a\rb")},
        {QStringLiteral("crlf"), QStringLiteral("a\r\nb\r\n")},
        {QStringLiteral("lf end"), QStringLiteral("\n")},
        {QStringLiteral("pipe|name"), QStringLiteral("x | y ||")},
        {QStringLiteral("[x]"), QStringLiteral("[section]\nkey=value")},
        {QStringLiteral("a=b"), QStringLiteral("=")},
        {QStringLiteral("  blanks  "), QStringLiteral("  lead and trail  ")},
        {QStringLiteral("tab\tname"), QStringLiteral("\tx\t")},
        {QStringLiteral("back\\slash"), QStringLiteral("\\n is no line break, nor \\\\ one\\")},
        {QStringLiteral("Grüße"), QStringLiteral("日本語 😀 ü")},
        {QStringLiteral("empty"), QString()},
        {QString(), QStringLiteral("no name")},
        {QStringLiteral("end"), QStringLiteral("end")},
        {QStringLiteral("\\end"), QStringLiteral("\\end")},
        {QStringLiteral("Tavlo editor list 1"), QStringLiteral("a NUL ") + QChar(0) + QStringLiteral(" inside")},
        // A repeated name keeps its place; the first one is the one used.
        {QStringLiteral("sf"), QStringLiteral("second")},
    };
}

class SyntaxMemoListFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestApplication();
        // Both lists start with known content, so ExpectRefused can tell when a failed load still
        // changed them.
        FMemo.CodeTemplates = {{QStringLiteral("old"), QStringLiteral("old template")}};
        FMemo.AutoReplaceList = {{QStringLiteral("teh"), QStringLiteral("the")}};
    }
    // Only joins the name onto the work folder; nothing is created.
    QString Path(const QString& name) const { return QDir(FEnv.WorkDir()).filePath(name); }
    // The names in the work folder, hidden ones (a temporary file of a save) included.
    QStringList WorkFiles() const
    {
        // Sorted by name so the list compares exactly; a temporary file left by a failed save
        // would show up here.
        return QDir(FEnv.WorkDir()).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    }
    // Both loads of the file fail naming it, with why, and leave both lists as they were.
    void ExpectRefused(const QString& path, const QString& why)
    {
        // Copies are taken before either load and compared after both.
        const TTextPairs templates = FMemo.CodeTemplates, replacements = FMemo.AutoReplaceList;
        // The two loads read the same file and face the same checks, differing only in the list
        // name in the message.
        const std::pair<const char*, std::function<void()>> loads[] = {
            {"code templates", [&] { FMemo.LoadCodeTemplates(path); }},
            {"auto-replace list", [&] { FMemo.LoadAutoReplaceList(path); }},
        };
        for (const auto& [what, load] : loads) {
            // A load that returns normally is a failure, and the loop still goes on to the other
            // load.
            try {
                load();
                ADD_FAILURE() << what << " loaded";
            } catch (const Exception& e) {
                EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Cannot load the %1: ").arg(QLatin1String(what))))
                    << e.what();
                EXPECT_TRUE(e.Message().contains(path)) << e.what();
                EXPECT_TRUE(e.Message().contains(why)) << e.what() << " / " << why.toStdString();
            }
        }
        EXPECT_EQ(FMemo.CodeTemplates, templates);
        EXPECT_EQ(FMemo.AutoReplaceList, replacements);
    }

    TempEnvironment FEnv;
    TSyntaxMemo FMemo;
};

TEST_F(SyntaxMemoListFiles, HostileNamesAndTextsRoundTripExactly)
{
    FMemo.CodeTemplates = HostilePairs();
    // The pair with an empty replacement shows that an empty text survives the round trip.
    FMemo.AutoReplaceList = {{QStringLiteral("slect"), QStringLiteral("select")}, {QStringLiteral("x"), QString()}};
    FMemo.SaveCodeTemplates(Path(QStringLiteral("codetmp.dat")));
    FMemo.SaveAutoReplaceList(Path(QStringLiteral("autorep.dat")));

    TSyntaxMemo other;
    other.LoadCodeTemplates(Path(QStringLiteral("codetmp.dat")));
    other.LoadAutoReplaceList(Path(QStringLiteral("autorep.dat")));
    EXPECT_EQ(other.CodeTemplates, FMemo.CodeTemplates);
    EXPECT_EQ(other.AutoReplaceList, FMemo.AutoReplaceList);

    // An empty list is a file of its own, not a missing one.
    other.CodeTemplates.clear();
    other.SaveCodeTemplates(Path(QStringLiteral("empty.dat")));
    // FMemo still holds the "old" template from SetUp, so loading must empty the list, not just
    // add nothing to it.
    FMemo.LoadCodeTemplates(Path(QStringLiteral("empty.dat")));
    EXPECT_TRUE(FMemo.CodeTemplates.empty());
}

// Files on users' disks are in this form; it must not drift.
TEST_F(SyntaxMemoListFiles, TheFileIsHeaderOneLineAPairAndEnd)
{
    // The tab in the name is written as \t, the CR LF as \r\n and the backslash as \\, while '|'
    // and ü stay as they are, ü as its two UTF-8 bytes; the empty text leaves "c" and a tab alone
    // on its line.
    FMemo.AutoReplaceList = {{QStringLiteral("a\tb"), QStringLiteral("x\r\ny\\|ü")}, {QStringLiteral("c"), QString()}};
    const QString path = Path(QStringLiteral("autorep.dat"));
    FMemo.SaveAutoReplaceList(path);
    const QByteArray written = "Tavlo editor list 1\na\\tb\tx\\r\\ny\\\\|\xC3\xBC\nc\t\n\\end\n";
    EXPECT_EQ(ReadFileBytes(path), written);

    // Line ends turned into CR LF and a byte-order mark, as an editor of another system may leave
    // them, read the same.
    QByteArray crlf = written;
    crlf.replace("\n", "\r\n");
    TSyntaxMemo other;
    // The three variants are CR LF everywhere, a UTF-8 byte-order mark before the header, and no
    // final line break; the list is cleared before each load, so leftover pairs cannot make a load
    // pass.
    for (const QByteArray& bytes : {crlf, "\xEF\xBB\xBF" + written, written.chopped(1)}) {
        other.AutoReplaceList.clear();
        other.LoadAutoReplaceList(FEnv.WriteFile(QStringLiteral("other.dat"), bytes));
        EXPECT_EQ(other.AutoReplaceList, FMemo.AutoReplaceList) << bytes.toStdString();
    }
}

TEST_F(SyntaxMemoListFiles, ForeignAndDamagedFilesAreRefusedSayingWhere)
{
    struct Case {
        const char* Label;
        QByteArray Bytes;
        const char* Why;
    };
    const QString notOurs = QStringLiteral(" is not an editor list file");
    const Case cases[] = {
        {"empty", "", " is not an editor list file"},
        {"other text", "sf=select * from\n", " is not an editor list file"},
        {"header without its number", "Tavlo editor list\n\\end\n", " is not an editor list file"},
        {"later version", "Tavlo editor list 2\n\\end\n", " is of another version of the editor list format"},
        {"Latin-1 header", "Tavlo editor list 1\xE9\n\\end\n", " is not an editor list file"},
        {"line without a tab", "Tavlo editor list 1\na\tb\nab\n\\end\n", " is damaged at line 3"},
        {"two tabs", "Tavlo editor list 1\na\tb\tc\n\\end\n", " is damaged at line 2"},
        {"unknown escape", "Tavlo editor list 1\na\tb\\x\n\\end\n", " is damaged at line 2"},
        {"backslash at the end", "Tavlo editor list 1\na\tb\\\n\\end\n", " is damaged at line 2"},
        {"raw CR inside", "Tavlo editor list 1\na\tb\rc\n\\end\n", " is damaged at line 2"},
        {"not UTF-8", "Tavlo editor list 1\na\tb\nc\t\xE9t\xE9\n\\end\n", " is damaged at line 3"},
        {"empty line", "Tavlo editor list 1\na\tb\n\n\\end\n", " is damaged at line 3"},
        {"text after the end", "Tavlo editor list 1\na\tb\n\\end\nc\td\n", " is damaged at line 4"},
        {"end without its backslash", "Tavlo editor list 1\na\tb\nend\n", " is damaged at line 3"},
        {"two ends", "Tavlo editor list 1\n\\end\n\\end\n", " is damaged at line 3"},
        {"no end", "Tavlo editor list 1\na\tb\nc\td\n", " is cut short: its end line is missing"},
        {"cut inside the end line", "Tavlo editor list 1\na\tb\n\\en", " is cut short: its end line is missing"},
        {"header only", "Tavlo editor list 1\n", " is cut short: its end line is missing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Label);
        // Each case overwrites the same bad.dat, and the expected reason begins with its path.
        const QString path = FEnv.WriteFile(QStringLiteral("bad.dat"), c.Bytes);
        ExpectRefused(path, path + QLatin1String(c.Why));
    }
}

// Whatever part of a file a crash or a full disk cut off, the load says so rather than giving
// the first half of the list.
TEST_F(SyntaxMemoListFiles, EveryCutShortFileIsRefused)
{
    TSyntaxMemo writer;
    writer.CodeTemplates = HostilePairs();
    const QString full = Path(QStringLiteral("full.dat"));
    writer.SaveCodeTemplates(full);
    const QByteArray bytes = ReadFileBytes(full);
    // A save ends with a line break, the end marker and a final line break.
    ASSERT_TRUE(bytes.endsWith("\n\\end\n"));
    // Without only its last line break the file is still whole.
    for (qsizetype size = 0; size < bytes.size() - 1; ++size) {
        const QString path = FEnv.WriteFile(QStringLiteral("cut.dat"), bytes.left(size));
        const TTextPairs before = FMemo.CodeTemplates;
        EXPECT_THROW(FMemo.LoadCodeTemplates(path), Exception) << size;
        ASSERT_EQ(FMemo.CodeTemplates, before) << size;
    }
}

TEST_F(SyntaxMemoListFiles, SpecialMissingAndOversizedFilesAreRefusedUnread)
{
    // A missing file is refused with "does not exist" and neither list is touched.
    ExpectRefused(Path(QStringLiteral("missing.dat")), Path(QStringLiteral("missing.dat")) + " does not exist");
    for (const SpecialFileCase& c : SpecialFileCases()) {
        if (QByteArray(c.Cause).contains("larger"))
            continue; // the list files have a bound of their own, below
        SCOPED_TRACE(c.Label);
        const QString path = Path(QLatin1String(c.Label));
        c.Make(path);
        ExpectRefused(path, path + QLatin1String(c.Cause));
    }
    // Sparse, so no disk space is taken; a valid start does not make it one.
    const QString big = FEnv.WriteFile(QStringLiteral("big.dat"), "Tavlo editor list 1\na\tb\n");
    // The resize pads the file with zero bytes; one byte past the bound is refused by its size
    // before reading.
    ASSERT_TRUE(QFile::resize(big, TSyntaxMemo::MaxListFileSize + 1));
    ExpectRefused(big, big + " is larger than 16 MB");
    ASSERT_TRUE(QFile::resize(big, TSyntaxMemo::MaxListFileSize - 1));
    // Just under the bound the file is read, and its NULs found out.
    ExpectRefused(big, big + " is damaged at line 3");
}

TEST_F(SyntaxMemoListFiles, AFailedSaveKeepsTheOldFileAndSaysWhy)
{
    const QString path = Path(QStringLiteral("codetmp.dat"));
    // The first save writes the one "old" template from SetUp.
    FMemo.SaveCodeTemplates(path);
    const QByteArray old = ReadFileBytes(path);
    ASSERT_FALSE(old.isEmpty());

    FMemo.CodeTemplates = HostilePairs();
    try {
        // The limit object lives only inside the try block; old size plus 10 bytes is too small
        // for the hostile list.
        FileSizeLimit limit(old.size() + 10);
        FMemo.SaveCodeTemplates(path);
        ADD_FAILURE() << "saved past the size limit";
    } catch (const Exception& e) {
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Cannot save the code templates: Unable to write ") + path))
            << e.what();
    }
    // The old bytes are intact and no temporary file is left beside them.
    EXPECT_EQ(ReadFileBytes(path), old);
    EXPECT_EQ(WorkFiles(), QStringList{QStringLiteral("codetmp.dat")});

    // Places that cannot take the file, and a list too large to be loaded again.
    QDir().mkpath(Path(QStringLiteral("a folder")));
    // A path in a missing folder, an existing folder and an empty path must each throw.
    for (const QString& bad :
         {Path(QStringLiteral("missing/codetmp.dat")), Path(QStringLiteral("a folder")), QString()})
        EXPECT_THROW(FMemo.SaveAutoReplaceList(bad), Exception) << bad.toStdString();
    // One text of MaxListFileSize characters, plus the header, name, tab and end line, is past the
    // bound, so the save is refused before anything is written.
    FMemo.AutoReplaceList = {{QStringLiteral("big"), QString(TSyntaxMemo::MaxListFileSize, QLatin1Char('x'))}};
    try {
        FMemo.SaveAutoReplaceList(path);
        ADD_FAILURE() << "an oversized list was saved";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Cannot save the auto-replace list: ") + path +
                                   QStringLiteral(" would be larger than 16 MB"));
    }
    EXPECT_EQ(ReadFileBytes(path), old);
    EXPECT_EQ(WorkFiles(), QStringList{QStringLiteral("codetmp.dat")});
    // The folder that was tried as a target is still a folder.
    EXPECT_TRUE(QFileInfo(Path(QStringLiteral("a folder"))).isDir());
}

TEST_F(SyntaxMemoListFiles, ASaveKeepsTheFilesModeAndALink)
{
    const QString target = FEnv.WriteFile(QStringLiteral("kept/codetmp.dat"), "old");
    // The target gets mode 0600 and is reached through a link in the work folder.
    ASSERT_TRUE(QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner));
    const QString link = Path(QStringLiteral("codetmp.dat"));
    ASSERT_TRUE(QFile::link(target, link));
    FMemo.SaveCodeTemplates(link);

    // The save must write through the link: the link stays a link, the target holds the new list,
    // and the target keeps its 0600 mode.
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    TSyntaxMemo other;
    other.LoadCodeTemplates(target);
    EXPECT_EQ(other.CodeTemplates, FMemo.CodeTemplates);
    struct stat st;
    ASSERT_EQ(::stat(QFile::encodeName(target).constData(), &st), 0);
    // The mask 07777 keeps the permission bits and the setuid, setgid and sticky bits.
    EXPECT_EQ(st.st_mode & 07777, 0600u);
}

TEST_F(SyntaxMemoListFiles, ALoadedTemplateExpandsWithCtrlJ)
{
    const QString path =
        FEnv.WriteFile(QStringLiteral("codetmp.dat"), "Tavlo editor list 1\nsel\tselect |\\nfrom t\n\\end\n");
    FMemo.LoadCodeTemplates(path);
    FMemo.SetText(QStringLiteral("-- ü\nsel"));
    FMemo.SetSelStart(FMemo.TextLength());
    SendKey(&FMemo, Qt::Key_J, QStringLiteral("\n"), Qt::ControlModifier);
    EXPECT_EQ(FMemo.Text(), QStringLiteral("-- ü\nselect \nfrom t"));
    EXPECT_EQ(FMemo.CaretPos(), (TCaretPos{1, 7}));
}

} // namespace
