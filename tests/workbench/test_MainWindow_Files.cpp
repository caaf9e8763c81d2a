// The file commands of the query editors with real files: open, open in a new tab, the same file
// found open, save, save as, save all, clearing, printing into a PDF, and the notice an opened
// file leaves in the messages window.
#include "platform/ui/Dialogs.h"
#include "platform/ui/SyntaxMemo.h"
#include "tests/support/TestSupport.h"
#include "tests/workbench/WorkbenchTestSupport.h"
#include "workbench/MainWindow.h"
#include "workbench/MessagesWindow.h"

#include <QAction>
#include <QApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QKeyEvent>
#include <QLocale>
#include <QPlainTextEdit>
#include <QProcess>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextCursor>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <utility>

namespace {

const bool registered = UseWorkbenchTestApplication();

QString S(const char* text)
{
    return QString::fromUtf8(text);
}

class Files : public WorkbenchWindowTest {
protected:
    QString Path(const QString& name) const { return QDir(FEnv.WorkDir()).filePath(name); }
    QString TabCaption(QWidget* page) const { return FForm->PageControl1->tabText(FForm->PageControl1->indexOf(page)); }

    TempEnvironment FEnv;
};

// Each file keeps its own line breaks and its non-ASCII text through open, edit and save.
TEST_F(Files, OpenEditAndSaveKeepLineBreaksAndNonAsciiText)
{
    const struct {
        const char* name;
        QByteArray bytes;
        QByteArray added;
    } cases[] = {
        {"crlf Grüße.sql", "select 'Grüße'\r\nfrom 名前\r\n", "-- end\r\n"},
        {"lf 名前.sql", "select 'ñ'\nfrom t\n", "-- end\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = FEnv.WriteFile(S(c.name), c.bytes);
        FDialogs->FileAnswers.assign({path});
        FForm->OpeninNewTab1->trigger();
        QWidget* sheet = FForm->PageControl1->currentWidget();
        TSyntaxMemo* memo = FForm->FindTabMemo(sheet);
        ASSERT_NE(memo, nullptr);
        EXPECT_EQ(TabCaption(sheet), S(c.name));
        EXPECT_EQ(memo->toolTip(), path);
        EXPECT_EQ(FForm->windowTitle(), S("Tavlo [") + path + S("]"));
        EXPECT_FALSE(memo->Modified());
        EXPECT_EQ(FForm->StatusPanelText(1), QString());
        // Typing a line break follows the file's own kind.
        memo->SetCaretPos(memo->LineCount(), 0);
        memo->SetSelText(S("-- end"));
        memo->SendScintilla(QsciScintillaBase::SCI_NEWLINE);
        EXPECT_TRUE(memo->Modified());
        FForm->Save1->trigger();
        EXPECT_EQ(ReadFileBytes(path), c.bytes + c.added);
        EXPECT_FALSE(memo->Modified());
        EXPECT_EQ(FForm->StatusPanelText(1), QString());
        EXPECT_TRUE(FDialogs->Messages.empty());
    }
}

TEST_F(Files, OpeningAFileThatIsOpenActivatesItsPage)
{
    const QString path = FEnv.WriteFile(S("Same.sql"), "select 1");
    FDialogs->FileAnswers.assign({path});
    FForm->OpeninNewTab1->trigger();
    QWidget* sheet = FForm->PageControl1->currentWidget();
    FForm->PageControl1->setCurrentWidget(FForm->QueryTab);

    // Another spelling of the same path, and a link to it, find the open tab.
    const QString link = Path(S("link.sql"));
    ASSERT_TRUE(QFile::link(path, link));
    for (const QString& other : {path, FEnv.WorkDir() + S("/./Same.sql"), link}) {
        FForm->PageControl1->setCurrentWidget(FForm->QueryTab);
        FDialogs->FileAnswers.assign({other});
        FForm->OpeninNewTab1->trigger();
        EXPECT_EQ(FForm->AddedTabCount(), 1) << other.toStdString();
        EXPECT_EQ(FForm->PageControl1->currentWidget(), sheet);
    }
    // Linux file names are case-sensitive: another case is another file.
    const QString upper = FEnv.WriteFile(S("SAME.sql"), "select 2");
    FDialogs->FileAnswers.assign({upper});
    FForm->OpeninNewTab1->trigger();
    EXPECT_EQ(FForm->AddedTabCount(), 2);

    // The base editor's file activates the query page.
    const QString base = FEnv.WriteFile(S("base.sql"), "select 3");
    FDialogs->FileAnswers.assign({base});
    FForm->PageControl1->setCurrentWidget(FForm->QueryTab);
    FForm->Open1->trigger();
    EXPECT_EQ(FForm->SyntaxMemo1->Text(), S("select 3"));
    FForm->PageControl1->setCurrentWidget(FForm->ResultsTab);
    EXPECT_TRUE(FForm->OpenFileInTab(base));
    EXPECT_EQ(FForm->PageControl1->currentWidget(), FForm->QueryTab);
}

TEST_F(Files, OpenInQueryTabAsksBeforeReplacingAModifiedEditor)
{
    const QString path = FEnv.WriteFile(S("new.sql"), "select 'new'");
    TSyntaxMemo* memo = FForm->SyntaxMemo1;
    const struct {
        int answer;
        const char* text;
    } cases[] = {{mrNo, "typed"}, {mrYes, "select 'new'"}};
    for (const auto& c : cases) {
        memo->SetText(S("typed"));
        memo->setToolTip(QString());
        memo->SetModified(true);
        FDialogs->Messages.clear();
        FDialogs->Answers.assign({c.answer});
        FDialogs->FileAnswers.assign({path});
        FForm->Open1->trigger();
        EXPECT_EQ(FDialogs->Texts(),
                  QStringList{S("Changes have not been saved.\rAre you sure you want to open new.sql in its place?")});
        EXPECT_EQ(FDialogs->Messages[0].Buttons, TMsgDlgButtons(mbYes | mbNo));
        EXPECT_EQ(memo->Text(), S(c.text));
    }
    EXPECT_EQ(memo->toolTip(), path);
    EXPECT_FALSE(memo->Modified());
    EXPECT_EQ(FDialogs->Questions.back().Filter, FForm->Options.FFileFilters);

    // A file that cannot be read leaves the text alone and says why.
    FDialogs->Messages.clear();
    FDialogs->FileAnswers.assign({Path(S("missing.sql"))});
    FForm->Open1->trigger();
    EXPECT_EQ(memo->Text(), S("select 'new'"));
    ASSERT_EQ(FDialogs->Texts().size(), 1);
    EXPECT_TRUE(FDialogs->Texts().first().startsWith(S("Cannot open file"))) << FDialogs->Texts().first().toStdString();
}

TEST_F(Files, SaveAsAsksBeforeReplacingAndRemembersTheFolder)
{
    TSyntaxMemo* memo = FForm->SyntaxMemo1;
    memo->SetText(S("select 'Grüße'"));
    const QString target = FEnv.WriteFile(S("exists.sql"), "old");
    ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), 0640), 0);

    FDialogs->FileAnswers.assign({target});
    FDialogs->Answers.assign({mrNo});
    EXPECT_FALSE(FForm->SaveMemoAs(memo));
    EXPECT_EQ(FDialogs->Texts(), QStringList{S("A file named ") + target + S(" already exists.  Replace?")});
    EXPECT_EQ(ReadFileBytes(target), QByteArray("old"));
    EXPECT_EQ(FForm->LastSaveDir(), FEnv.WorkDir());
    EXPECT_EQ(FDialogs->Questions.back().DefaultExt, S(".sql"));
    EXPECT_TRUE(FDialogs->Questions.back().InitialDir.isEmpty());

    FDialogs->FileAnswers.assign({target});
    FDialogs->Answers.assign({mrYes});
    EXPECT_TRUE(FForm->SaveMemoAs(memo));
    EXPECT_EQ(FDialogs->Questions.back().InitialDir, FEnv.WorkDir());
    EXPECT_EQ(ReadFileBytes(target), QByteArray("select 'Grüße'"));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(target).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u) << "the file keeps its mode";
    EXPECT_EQ(memo->toolTip(), target);
    EXPECT_EQ(memo->FileTitle(), S("exists.sql"));
    EXPECT_FALSE(memo->Modified());
}

TEST_F(Files, AFailedOrCancelledSaveKeepsModifiedAndSaysWhy)
{
    TSyntaxMemo* memo = FForm->SyntaxMemo1;
    const QString path = FEnv.WriteFile(S("keep.sql"), "precious");
    memo->SetText(S("a new text that is longer than the size limit allows"));
    memo->setToolTip(path);
    memo->SetModified(true);
    FForm->SyntaxMemo1Change();
    ASSERT_EQ(FForm->StatusPanelText(1), S("Modified"));

    bool saved = true;
    WithFileSizeLimit(10, [&] { saved = FForm->SaveMemoToFile(memo); });

    EXPECT_FALSE(saved);
    EXPECT_EQ(ReadFileBytes(path), QByteArray("precious"));
    EXPECT_TRUE(memo->Modified());
    EXPECT_EQ(FForm->StatusPanelText(1), S("Modified"));
    ASSERT_EQ(FDialogs->Texts().size(), 1);
    EXPECT_TRUE(FDialogs->Texts().first().contains(S("keep.sql"))) << FDialogs->Texts().first().toStdString();

    // A cancelled Save As writes nothing and keeps the mark.
    memo->setToolTip(QString());
    FDialogs->FileAnswers.assign({QString()});
    FForm->Save1->trigger();
    EXPECT_TRUE(memo->Modified());
    EXPECT_EQ(FForm->StatusPanelText(1), S("Modified"));
}

TEST_F(Files, SaveAllSavesTheSameEditorsFromAnyPage)
{
    for (QWidget* page : {static_cast<QWidget*>(FForm->QueryTab), FForm->ResultsTab}) {
        SCOPED_TRACE(page->objectName().toStdString());
        QDir(FEnv.WorkDir()).removeRecursively();
        QDir().mkpath(FEnv.WorkDir());
        FForm->SyntaxMemo1->SetText(S("select 'base'"));
        FForm->SyntaxMemo1->setToolTip(Path(S("base.sql")));
        TSyntaxMemo* withFile = FForm->FindTabMemo(FForm->NewQueryTab());
        withFile->SetText(S("select 'tab'"));
        withFile->setToolTip(Path(S("tab.sql")));
        TSyntaxMemo* without = FForm->FindTabMemo(FForm->NewQueryTab());
        without->SetText(S("select 'new'"));
        FForm->HistoryMemo->SetText(S("select 'history'"));
        FForm->PageControl1->setCurrentWidget(page);
        FDialogs->Questions.clear();
        FDialogs->FileAnswers.assign({Path(S("asked.sql"))});

        FForm->SaveAll1->trigger();
        EXPECT_EQ(ReadFileBytes(Path(S("base.sql"))), QByteArray("select 'base'"));
        EXPECT_EQ(ReadFileBytes(Path(S("tab.sql"))), QByteArray("select 'tab'"));
        EXPECT_EQ(ReadFileBytes(Path(S("asked.sql"))), QByteArray("select 'new'"));
        ASSERT_EQ(FDialogs->Questions.size(), 1u) << "only the editor without a file asks";
        EXPECT_EQ(QDir(FEnv.WorkDir()).entryList(QDir::Files).size(), 3) << "the History editor is not saved";
        FForm->CloseAllQueryTabs();
    }
}

TEST_F(Files, ClearWindowAsksForAModifiedEditorAndKeepsItsFile)
{
    TSyntaxMemo* memo = FForm->SyntaxMemo1;
    const struct {
        bool modified;
        std::vector<int> answers;
        bool cleared;
    } cases[] = {{false, {}, true}, {true, {mrNo}, false}, {true, {mrYes}, true}};
    for (const auto& c : cases) {
        memo->SetText(S("select 1"));
        memo->setToolTip(S("/some/file.sql"));
        memo->SetModified(c.modified);
        FDialogs->Messages.clear();
        FDialogs->Answers.assign(c.answers.begin(), c.answers.end());
        FForm->ClearWindow1->trigger();
        EXPECT_EQ(memo->Text().isEmpty(), c.cleared);
        EXPECT_EQ(FDialogs->Messages.size(), c.answers.size());
        if (!FDialogs->Messages.empty()) {
            EXPECT_EQ(FDialogs->Texts().first(),
                      S("Changes have not been saved.\rAre you sure you want to Clear Memo?"));
        }
        EXPECT_EQ(memo->toolTip(), S("/some/file.sql"));
    }
}

// Printing: zero margins before any preview, the default page set-up's margins after one.
TEST_F(Files, PrintUsesThePageSetUpMarginsOnceAPreviewRan)
{
    const QString pdftotext = QStandardPaths::findExecutable(S("pdftotext"));
    if (pdftotext.isEmpty())
        GTEST_SKIP() << "pdftotext is not installed";
    FForm->SyntaxMemo1->SetText(S("select 'Grüße' from printed_table"));
    EXPECT_EQ(FForm->PageSetupMargins().MarginLeft, 0);
    auto print = [&](const QString& pdf) {
        TPrintChoice choice;
        choice.OutputFileName = pdf;
        FDialogs->PrintAnswers.assign({choice});
        FForm->Print1->trigger();
        QProcess p;
        p.start(pdftotext, {S("-bbox"), pdf, S("-")});
        EXPECT_TRUE(p.waitForFinished(20000));
        return QString::fromUtf8(p.readAllStandardOutput());
    };
    // The x of the box of the text's first word: where the text starts on the page (the
    // header line above it is centred between the margins).
    auto firstX = [](const QString& bbox) {
        const qsizetype word = bbox.indexOf(S("\">select</word>"));
        const qsizetype at = word < 0 ? -1 : bbox.lastIndexOf(S("<word xMin=\""), word);
        return at < 0 ? -1.0 : bbox.mid(at + 12, bbox.indexOf(u'"', at + 12) - at - 12).toDouble();
    };
    const QString before = print(Path(S("before.pdf")));
    EXPECT_TRUE(before.contains(S("printed_table"))) << before.toStdString();

    WhenModal([](QWidget* w) { w->close(); });
    FForm->PreviewButton->trigger();
    const TPageSetupRecord margins = FForm->PageSetupMargins();
    EXPECT_GT(margins.MarginLeft, 0);
    const QString after = print(Path(S("after.pdf")));
    EXPECT_TRUE(after.contains(S("Grüße"))) << after.toStdString();
    // pdftotext measures in points: 72 to the inch.
    EXPECT_NEAR(firstX(after) - firstX(before), margins.MarginLeft * 72 / 1000, 2.0);

    FDialogs->PrintAnswers.assign({std::nullopt});
    FForm->Print1->trigger();
    EXPECT_EQ(FDialogs->Questions.back().Kind, TScriptedDialogs::TKind::Print);
}

TEST_F(Files, SavingOnAReadOnlyOrFullFolderKeepsTheOldFileAndSaysWhy)
{
    TSyntaxMemo* memo = FForm->SyntaxMemo1;
    ExpectFailedSavesKeepTheOldFile(S("query.sql"), [&](const QString& path) {
        FDialogs->Messages.clear();
        memo->SetText(S("select 'new text'"));
        memo->setToolTip(path);
        memo->SetModified(true);
        EXPECT_FALSE(FForm->SaveMemoToFile(memo));
        EXPECT_TRUE(memo->Modified());
        return FDialogs->Texts().join(u'\n');
    });
}

// A query file kept elsewhere and linked in: Save and Save As write the linked file, the link
// stays; a link to a FIFO is refused and the editor keeps its changes.
TEST_F(Files, SavingThroughALinkWritesTheLinkedFile)
{
    const QString real = FEnv.WriteFile(S("shared/report.sql"), "select 1\r\n");
    const QString link = Path(S("report.sql"));
    ASSERT_TRUE(QFile::link(S("shared/report.sql"), link));
    FDialogs->FileAnswers.assign({link});
    FForm->OpeninNewTab1->trigger();
    TSyntaxMemo* memo = FForm->FindTabMemo(FForm->PageControl1->currentWidget());
    ASSERT_NE(memo, nullptr);
    memo->SetCaretPos(memo->LineCount(), 0);
    memo->SetSelText(S("-- Grüße"));
    FForm->Save1->trigger();
    EXPECT_TRUE(FDialogs->Messages.empty()) << FDialogs->Texts().join(u'|').toStdString();
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(QFileInfo(link).symLinkTarget(), real);
    EXPECT_EQ(ReadFileBytes(real), QByteArray("select 1\r\n-- Grüße"));

    // Save As onto another link, replacing what it leads to after the question.
    const QString otherReal = FEnv.WriteFile(S("shared/other.sql"), "old");
    const QString otherLink = Path(S("other.sql"));
    ASSERT_TRUE(QFile::link(otherReal, otherLink));
    FDialogs->FileAnswers.assign({otherLink});
    FDialogs->Answers.assign({mrYes});
    EXPECT_TRUE(FForm->SaveMemoAs(memo));
    EXPECT_TRUE(QFileInfo(otherLink).isSymLink());
    EXPECT_EQ(ReadFileBytes(otherReal), QByteArray("select 1\r\n-- Grüße"));

    const QString fifo = Path(S("shared/pipe.sql"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString toFifo = Path(S("pipe.sql"));
    ASSERT_TRUE(QFile::link(fifo, toFifo));
    memo->SetSelText(S(" more"));
    memo->setToolTip(toFifo);
    FDialogs->Messages.clear();
    EXPECT_FALSE(FForm->SaveMemoToFile(memo));
    EXPECT_TRUE(memo->Modified());
    EXPECT_TRUE(FDialogs->Texts().join(u'\n').contains(fifo + S(" is not a regular file")))
        << FDialogs->Texts().join(u'|').toStdString();
    EXPECT_TRUE(QFileInfo(toFifo).isSymLink());
    struct stat st {};
    ASSERT_EQ(::lstat(QFile::encodeName(fifo).constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

// Save As names the tab after its new file, two files of one name get two captions, and Enter in
// a file's tab never renames it after its first line.
TEST_F(Files, SaveAsNamesTheTabAndNoTwoTabsShareACaption)
{
    ASSERT_TRUE(QDir().mkpath(Path(S("one"))) && QDir().mkpath(Path(S("two"))));
    std::vector<QWidget*> sheets;
    for (const char* folder : {"one", "two"}) {
        QWidget* sheet = FForm->NewQueryTab();
        TSyntaxMemo* memo = FForm->FindTabMemo(sheet);
        memo->SetText(S("select 1"));
        FDialogs->FileAnswers.assign({Path(S(folder) + S("/report.sql"))});
        ASSERT_TRUE(FForm->SaveMemoAs(memo));
        sheets.push_back(sheet);
    }
    EXPECT_EQ(TabCaption(sheets[0]), S("report.sql"));
    EXPECT_EQ(TabCaption(sheets[1]), S("report.sql (2)"));
    EXPECT_TRUE(FForm->windowTitle().contains(Path(S("two/report.sql")))) << FForm->windowTitle().toStdString();

    FForm->PageControl1->setCurrentWidget(sheets[0]);
    TSyntaxMemo* memo = FForm->FindTabMemo(sheets[0]);
    memo->SetCaretPos(0, 8);
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, S("\r"));
    QApplication::sendEvent(memo, &enter);
    EXPECT_EQ(TabCaption(sheets[0]), S("report.sql")) << "a file's tab keeps the file's name";

    // A file opened in a new tab beside a tab of the same name.
    FDialogs->FileAnswers.assign({FEnv.WriteFile(S("report.sql"), "select 2")});
    FForm->OpeninNewTab1->trigger();
    EXPECT_EQ(FForm->PageControl1->tabText(FForm->PageControl1->currentIndex()), S("report.sql (3)"));
    QStringList captions;
    for (int i = 0; i < FForm->PageControl1->count(); ++i)
        captions << FForm->PageControl1->tabText(i);
    EXPECT_EQ(captions.removeDuplicates(), 0) << captions.join(u'|').toStdString();
}

// Opening or dropping reads only a regular file within the size limit; a FIFO is refused at
// once instead of blocking the window, and the editor keeps its text.
TEST_F(Files, OpeningReadsOnlyARegularFileOfAtMost64MB)
{
    const QString fifo = Path(S("pipe.sql"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString large = Path(S("large.sql"));
    {
        QFile f(large);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(64LL * 1024 * 1024 + 1)); // sparse: no 64 MB written
    }
    const struct {
        QString Path;
        const char* Why;
    } cases[] = {
        {fifo, "is not a regular file"}, {large, "is larger than 64 MB"}, {FEnv.WorkDir(), "is not a regular file"}};
    TSyntaxMemo* memo = FForm->SyntaxMemo1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Path.toStdString());
        memo->SetText(S("keep me"));
        memo->SetModified(false);
        const int tabs = FForm->AddedTabCount();
        for (int how = 0; how < 3; ++how) {
            FDialogs->Messages.clear();
            FDialogs->FileAnswers.assign({c.Path});
            if (how == 0)
                FForm->Open1->trigger();
            else if (how == 1)
                FForm->OpeninNewTab1->trigger();
            else
                memo->DropFiles({c.Path});
            EXPECT_EQ(memo->Text(), S("keep me"));
            EXPECT_EQ(FForm->AddedTabCount(), tabs) << "no empty tab is left behind";
            EXPECT_EQ(FForm->PageControl1->currentWidget(), FForm->QueryTab) << "the user stays where he was";
            ASSERT_EQ(FDialogs->Texts().size(), 1) << how;
            EXPECT_TRUE(FDialogs->Texts().first().contains(S(c.Why))) << FDialogs->Texts().first().toStdString();
            FForm->PageControl1->setCurrentWidget(FForm->QueryTab);
        }
    }
}

// The form's editor prints a header of file, date and page number, in black on white; an added
// tab's editor prints the text alone, in its colours.
TEST_F(Files, ThePrintoutCarriesTheEditorsPrintOptions)
{
    const QString pdftotext = QStandardPaths::findExecutable(S("pdftotext"));
    const QString pdftoppm = QStandardPaths::findExecutable(S("pdftoppm"));
    if (pdftotext.isEmpty() || pdftoppm.isEmpty())
        GTEST_SKIP() << "poppler's tools are not installed";
    auto run = [](const QString& program, const QStringList& args) {
        QProcess p;
        p.start(program, args);
        EXPECT_TRUE(p.waitForFinished(30000));
        return p.readAllStandardOutput();
    };
    // Pixels whose channels differ: colour on the page.
    auto colouredPixels = [&](const QString& pdf) {
        const QString png = pdf + S(".png");
        run(pdftoppm, {S("-r"), S("60"), S("-png"), S("-singlefile"), pdf, pdf});
        const QImage page(png);
        EXPECT_FALSE(page.isNull());
        int n = 0;
        for (int y = 0; y < page.height(); ++y)
            for (int x = 0; x < page.width(); ++x) {
                const QColor c = page.pixelColor(x, y);
                n += std::max({c.red(), c.green(), c.blue()}) - std::min({c.red(), c.green(), c.blue()}) > 60;
            }
        return n;
    };
    const QString file =
        FEnv.WriteFile(S("printed.sql"), "select 'text' from printed_table where id = 42 -- a comment\n");
    FForm->SyntaxMemo1->LoadFromFile(file);
    auto print = [&](const QString& pdf) {
        TPrintChoice choice;
        choice.OutputFileName = pdf;
        FDialogs->PrintAnswers.assign({choice});
        FForm->Print1->trigger();
        return QString::fromUtf8(run(pdftotext, {S("-layout"), pdf, S("-")}));
    };
    const QString base = Path(S("base.pdf"));
    const QString text = print(base);
    const QString firstLine = text.section(u'\n', 0, 0);
    EXPECT_TRUE(firstLine.contains(S("printed.sql"))) << text.toStdString();
    EXPECT_TRUE(firstLine.contains(QLocale::system().toString(QDate::currentDate(), QLocale::ShortFormat)))
        << text.toStdString();
    EXPECT_TRUE(firstLine.contains(S("Page 1"))) << text.toStdString();
    EXPECT_TRUE(text.contains(S("printed_table")));
    EXPECT_EQ(colouredPixels(base), 0);

    TSyntaxMemo* added = FForm->FindTabMemo(FForm->NewQueryTab());
    ASSERT_NE(added, nullptr);
    added->SetText(S("select 'text' from added_table where id = 42 -- a comment"));
    FForm->PageControl1->setCurrentIndex(FForm->PageControl1->count() - 1);
    ASSERT_EQ(FForm->ActiveMemo(), added);
    const QString tab = Path(S("tab.pdf"));
    const QString tabText = print(tab);
    EXPECT_TRUE(tabText.contains(S("added_table")));
    EXPECT_FALSE(tabText.contains(S("Page 1"))) << tabText.toStdString();
    EXPECT_GT(colouredPixels(tab), 0);
}

// The last line of a messages window: its text, and whether it shows whole, from its start.
std::pair<QString, bool> LastMessageLine(TMessagesForm* window)
{
    QCoreApplication::processEvents();
    QPlainTextEdit* memo = window->Memo1;
    const QTextBlock last = memo->document()->lastBlock();
    const QRect line = memo->cursorRect(QTextCursor(last));
    const QRect room = memo->viewport()->rect();
    const bool shown =
        memo->isVisible() && line.top() >= 0 && line.bottom() <= room.bottom() && room.contains(line.topLeft());
    return {last.text(), shown};
}

const QByteArray Windows1252File = "select 1;\r\nselect 'caf\xE9';\r\n";

QString NoticeOfWindows1252(const QString& path)
{
    return S("The file \"%1\" is not UTF-8 (line 2 is the first line that is not). It was read as Windows-1252 and "
             "is saved in Windows-1252.")
        .arg(path);
}

// Regression: at the panel's height the messages window had room for one line, and none once a line
// longer than the window brought its horizontal scroll bar; it was then scrolled past its last
// line, so the notice of an opened file, or a statement's long message, showed as an empty line.
TEST_F(Files, TheMessagesWindowShowsItsLastLineNotTheRoomAfterIt)
{
    const QString path = FEnv.WriteFile(S("latin.sql"), Windows1252File);
    // Into the query page's editor, and into a new tab.
    for (QAction* open : {FForm->Open1, FForm->OpeninNewTab1}) {
        SCOPED_TRACE(open->text().toStdString());
        FDialogs->FileAnswers.assign({path});
        open->trigger();
        TMessagesForm* window = FForm->PageControl1->currentWidget()->findChild<TMessagesForm*>();
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(LastMessageLine(window), std::make_pair(NoticeOfWindows1252(path), true));
    }
    // A statement's messages on the query page, short and long, and more than the window holds.
    FForm->PageControl1->setCurrentWidget(FForm->QueryTab);
    const QString lost = S("The connection to the server was lost at the statement: select sleep(8) / The statement "
                           "may not have run. Any open transaction was rolled back by the server, and the session's "
                           "temporary tables and settings are gone.");
    for (const QString& message : {S("1 row affected"), lost, S("2 rows affected"), lost}) {
        SCOPED_TRACE(message.toStdString());
        FForm->AddMessage(message);
        FForm->ShowMessagesWindow();
        EXPECT_EQ(LastMessageLine(FForm->MessagesForm), std::make_pair(message, true));
    }
}

// Counts the messages windows shown as windows of their own.
class TOwnWindowShows : public QObject {
public:
    int Shows = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && qobject_cast<TMessagesForm*>(watched) &&
            static_cast<QWidget*>(watched)->isWindow())
            ++Shows;
        return false;
    }
};

// The file named on the command line is read while the window is made, before it first shows.
class FilesAtStart : public Files {
protected:
    FilesAtStart()
    {
        FArguments << FEnv.WriteFile(S("start.sql"), Windows1252File);
        QCoreApplication::instance()->installEventFilter(&FShows);
    }
    ~FilesAtStart() override { QCoreApplication::instance()->removeEventFilter(&FShows); }

    TOwnWindowShows FShows;
};

// Regression: the notice of the file named on the command line showed the query page's messages
// window as a window of its own before the window docked it, and docking destroyed that window
// again: under a window manager the next change of the active window crashed the program. The
// notice then showed scrolled to the end of its line, where the window keeps its caret.
TEST_F(FilesAtStart, TheNoticeOfTheFileShowsInItsPanelFromItsStart)
{
    EXPECT_EQ(FShows.Shows, 0);
    EXPECT_EQ(LastMessageLine(FForm->MessagesForm), std::make_pair(NoticeOfWindows1252(FArguments.last()), true));
}

} // namespace
