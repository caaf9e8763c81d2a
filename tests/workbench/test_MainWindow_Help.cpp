// The Help page on the real window: its visited list, the action links of local pages (and the
// refusal of those of a page from the web), and the Help menu with the user's items.
#include "workbench/MainWindow.h"

#include "core/session/UserHelp.h"
#include "core/util/SettingsKey.h"
#include "platform/Registry.h"
#include "platform/data/ZMySql.h"
#include "platform/ui/EditorPreferencesDialog.h"
#include "platform/ui/SyntaxMemo.h"
#include "tests/workbench/WorkbenchTestSupport.h"
#include "workbench/HelpMenuForm.h"
#include "workbench/HelpPageReader.h"

#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const bool registered = UseWorkbenchTestApplication();

QString S(const char* text)
{
    return QString::fromUtf8(text);
}

// Watches a FIFO from a thread of its own: a reader that opens it is let go at once (a writer
// opens and closes it, so the read ends empty) and counted, so a test never hangs on it.
class TFifoWatch {
public:
    explicit TFifoWatch(const QString& path) : FPath(QFile::encodeName(path))
    {
        ::mkfifo(FPath.constData(), 0600);
        FThread = std::thread([this] {
            while (!FStop) {
                const int fd = ::open(FPath.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                if (fd >= 0) {
                    ++FOpened;
                    ::close(fd);
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        });
    }
    ~TFifoWatch()
    {
        FStop = true;
        FThread.join();
    }
    int Opened() const { return FOpened; }

private:
    QByteArray FPath;
    std::atomic<bool> FStop{false};
    std::atomic<int> FOpened{0};
    std::thread FThread;
};

class HelpPage : public WorkbenchWindowTest {
protected:
    void TearDown() override
    {
        for (QProcess* server : FServers) {
            server->kill();
            server->waitForFinished();
            delete server;
        }
        WorkbenchWindowTest::TearDown();
    }
    // A page of the test's own, with a link to the next page's name.
    QString Page(const char* name, const QByteArray& body)
    {
        return FEnv.WriteFile(QLatin1String(name), QByteArray("<html><body>") + body + "</body></html>");
    }
    // Many lines, so that an anchor below them is out of sight at first.
    static QByteArray Lines(int count)
    {
        QByteArray lines;
        for (int i = 0; i < count; ++i)
            lines += "<p>line " + QByteArray::number(i) + "</p>";
        return lines;
    }
    // Starts a Python server in the test's folder; the port it says it listens on, or empty.
    QString StartServer(const QStringList& arguments)
    {
        auto* server = new QProcess;
        FServers << server;
        server->setWorkingDirectory(FEnv.WorkDir());
        server->setProcessChannelMode(QProcess::MergedChannels);
        server->start(S("python3"), QStringList{S("-u")} + arguments);
        if (!server->waitForStarted())
            return {};
        QString port;
        WaitFor(
            [&] {
                server->waitForReadyRead(50);
                static const QRegularExpression said(QStringLiteral("port (\\d+)"));
                const QRegularExpressionMatch m = said.match(QString::fromUtf8(server->peek(4096)));
                port = m.hasMatch() ? m.captured(1) : QString();
                return !port.isEmpty();
            },
            20000);
        return port;
    }
    QString StartWebServer() { return StartServer({S("-m"), S("http.server"), S("0"), S("--bind"), S("127.0.0.1")}); }
    // Takes connections and never answers.
    QString StartSilentServer()
    {
        return StartServer({S("-c"), S("import socket\n"
                                       "s = socket.socket()\n"
                                       "s.bind(('127.0.0.1', 0))\n"
                                       "s.listen(8)\n"
                                       "print('port', s.getsockname()[1], flush=True)\n"
                                       "held = []\n"
                                       "while True:\n"
                                       "    held.append(s.accept())\n")});
    }
    // Clicks a link of the page shown as the user does: press and release over its text.
    void ClickLink(const QString& href)
    {
        QTextBrowser* browser = FForm->WebBrowser1;
        QTextDocument* doc = browser->document();
        for (QTextBlock block = doc->begin(); block.isValid(); block = block.next())
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                const QTextFragment f = it.fragment();
                if (!f.isValid() || f.charFormat().anchorHref() != href)
                    continue;
                QTextCursor at(doc);
                at.setPosition(f.position() + 1);
                browser->setTextCursor(at);
                browser->ensureCursorVisible();
                const QPointF point = QPointF(browser->cursorRect(at).center()) + QPointF(1, 0);
                ASSERT_EQ(browser->anchorAt(point.toPoint()), href);
                QWidget* viewport = browser->viewport();
                QMouseEvent press(QEvent::MouseButtonPress, point, viewport->mapToGlobal(point), Qt::LeftButton,
                                  Qt::LeftButton, Qt::NoModifier);
                QMouseEvent release(QEvent::MouseButtonRelease, point, viewport->mapToGlobal(point), Qt::LeftButton,
                                    Qt::NoButton, Qt::NoModifier);
                QApplication::sendEvent(viewport, &press);
                QApplication::sendEvent(viewport, &release);
                return;
            }
        FAIL() << "the page has no link " << href.toStdString();
    }
    int ScrolledTo() const { return FForm->WebBrowser1->verticalScrollBar()->value(); }
    bool StopBusy() const { return FForm->StopAction->icon().cacheKey() == FForm->StopBusyImage.cacheKey(); }
    bool StopNormal() const { return FForm->StopAction->icon().cacheKey() == FForm->StopNormalImage.cacheKey(); }
    QString Shown() const { return FForm->WebBrowser1->toPlainText(); }
    // Lays the page shown out and paints it, which loads its pictures and style sheets.
    void Paint() const
    {
        QTextBrowser* browser = FForm->WebBrowser1;
        browser->document()->documentLayout()->documentSize();
        browser->viewport()->repaint();
        QCoreApplication::processEvents();
    }
    // The size of the picture the page shows for the file.
    QSize Picture(const QString& file) const
    {
        const QVariant v =
            FForm->WebBrowser1->document()->resource(QTextDocument::ImageResource, QUrl::fromLocalFile(file));
        if (v.typeId() == QMetaType::QImage)
            return v.value<QImage>().size();
        if (v.typeId() == QMetaType::QPixmap)
            return v.value<QPixmap>().size();
        return QImage::fromData(v.toByteArray()).size();
    }

    TempEnvironment FEnv;
    QList<QProcess*> FServers;
};

TEST_F(HelpPage, ActionLinksRunTheirCommandsAndNeverNavigate)
{
    const QString start = Page("start.html", "<p>start</p>");
    FForm->HelpNavigate(start);
    ASSERT_EQ(FForm->HelpPageAddress(), start);
    struct Case {
        const char* Link;
        std::function<bool()> Done;
    };
    auto page = [this] { return FForm->PageControl1->currentWidget(); };
    auto asked = [this](TScriptedDialogs::TKind kind) {
        for (const auto& q : FDialogs->Questions)
            if (q.Kind == kind)
                return true;
        return false;
    };
    const Case cases[] = {
        {"vrhaction://PageControl1.ActivePage:=StatsTab", [&] { return page() == FForm->StatsTab; }},
        {"tavlo://PageControl1.ActivePage:=HistoryTab", [&] { return page() == FForm->HistoryTab; }},
        // A page name that names no page changes nothing.
        {"tavlo://PageControl1.ActivePage:=NoSuchTab", [&] { return page() == FForm->HistoryTab; }},
        {"TAVLO://ShowFontDialog/", [&] { return asked(TScriptedDialogs::TKind::Font); }},
        {"tavlo://ShowBackColorDialog;size=1", [&] { return asked(TScriptedDialogs::TKind::Color); }},
        {"tavlo://weblaunch:=https%3A%2F%2Fexample.org%2Fa%20b%3Fq%3D1",
         [&] { return FDialogs->Opened == QStringList{S("https://example.org/a b?q=1")}; }},
        // Only web pages and mail addresses are launched.
        {"tavlo://weblaunch:=file:///etc/passwd", [&] { return FDialogs->Opened.size() == 1; }},
        {"tavlo://weblaunch:=/usr/bin/xterm", [&] { return FDialogs->Opened.size() == 1; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Link);
        FDialogs->Questions.clear();
        FForm->HelpNavigate(QLatin1String(c.Link));
        EXPECT_TRUE(c.Done());
        // The page stays where it was, and the visited list knows nothing of the link.
        EXPECT_EQ(FForm->HelpPageAddress(), start);
        EXPECT_EQ(FForm->HelpHistory(), QStringList{start});
    }
    // Off-line the server's lists offer to connect first.
    FDialogs->Messages.clear();
    FDialogs->Answers = {mrNo, mrNo};
    FForm->HelpNavigate(S("tavlo://ShowMySQLStatus"));
    ASSERT_FALSE(FDialogs->Messages.empty());
    EXPECT_EQ(FDialogs->Messages[0].Text,
              S("You are not currently connected to a MySQL server.  Would you like to connect now?"));
}

TEST_F(HelpPage, OneVisitedListBehindBackAndForward)
{
    const QString a = Page("a.html", "<a href=\"b.html\">b</a>");
    const QString b = Page("b.html", "b");
    const QString c = Page("c.html", "c");
    const QString d = Page("d.html", "d");
    FForm->HelpIndexEdit->setText(a);
    FForm->PageControl1->setCurrentWidget(FForm->HelpTab);
    EXPECT_TRUE(FForm->HelpPageLoaded());
    EXPECT_EQ(FForm->HelpPageAddress(), a);
    EXPECT_EQ(FForm->AddressCombo->itemText(0), a);
    EXPECT_FALSE(FForm->BackAction->isEnabled());
    for (const QString& page : {b, c})
        FForm->HelpNavigate(page);
    EXPECT_EQ(FForm->HelpHistory(), (QStringList{a, b, c}));
    EXPECT_TRUE(FForm->BackAction->isEnabled());
    EXPECT_FALSE(FForm->ForwardAction->isEnabled());
    FForm->BackAction->trigger();
    FForm->BackAction->trigger();
    EXPECT_EQ(FForm->HelpHistoryIndex(), 0);
    EXPECT_EQ(FForm->HelpPageAddress(), a);
    EXPECT_TRUE(FForm->ForwardAction->isEnabled());
    EXPECT_FALSE(FForm->BackAction->isEnabled());
    FForm->HelpNavigate(d);
    EXPECT_EQ(FForm->HelpHistory(), (QStringList{a, d}));
    EXPECT_TRUE(FForm->BackAction->isEnabled());
    EXPECT_FALSE(FForm->ForwardAction->isEnabled());
    EXPECT_EQ(FForm->StatusPanelText(5), d);
    EXPECT_TRUE(FForm->WebBrowser1->toPlainText().contains(S("d")));
    // A second showing of the page loads nothing again.
    FForm->PageControl1->setCurrentWidget(FForm->QueryTab);
    FForm->PageControl1->setCurrentWidget(FForm->HelpTab);
    EXPECT_EQ(FForm->HelpPageAddress(), d);
}

TEST_F(HelpPage, ActionLinksOfAPageFromTheWebAreRefused)
{
    Page("remote.html", "<a href=\"tavlo://PageControl1.ActivePage:=StatsTab\">stats</a>");
    // The server picks a free port and says which.
    QProcess server;
    server.setWorkingDirectory(FEnv.WorkDir());
    server.setProcessChannelMode(QProcess::MergedChannels);
    server.start(S("python3"), {S("-u"), S("-m"), S("http.server"), S("0"), S("--bind"), S("127.0.0.1")});
    ASSERT_TRUE(server.waitForStarted());
    QString port;
    ASSERT_TRUE(WaitFor(
        [&] {
            server.waitForReadyRead(50);
            static const QRegularExpression said(QStringLiteral("port (\\d+)"));
            const QRegularExpressionMatch m = said.match(QString::fromUtf8(server.peek(4096)));
            port = m.hasMatch() ? m.captured(1) : QString();
            return !port.isEmpty();
        },
        20000));
    const QString url = S("http://127.0.0.1:%1/remote.html").arg(port);
    bool shown = false;
    for (int attempt = 0; attempt < 50 && !shown; ++attempt) {
        FForm->HelpNavigate(url);
        shown = WaitFor([&] { return FForm->WebBrowser1->toPlainText().contains(S("stats")); }, 400);
    }
    ASSERT_TRUE(shown);
    EXPECT_TRUE(FForm->HelpPageRemote());
    QWidget* before = FForm->PageControl1->currentWidget();
    FForm->HelpNavigate(S("tavlo://PageControl1.ActivePage:=StatsTab"));
    EXPECT_EQ(FForm->PageControl1->currentWidget(), before);
    EXPECT_EQ(FForm->StatusPanelText(5), S("Action links are followed only from local help pages."));
    server.kill();
    server.waitForFinished();
}

TEST_F(HelpPage, LinksClickedInThePageRunTheirCommandsAndFindTheirAnchors)
{
    const QString other = Page("other.html", Lines(80) + "<p><a name=\"mid\">Middle</a></p>" + Lines(80));
    const QString start = Page("start.html", "<p><a href=\"tavlo://ShowFontDialog\">font</a> "
                                             "<a href=\"tavlo://ShowEditorSettings\">editor</a> "
                                             "<a href=\"#far\">down</a> <a href=\"other.html#mid\">other</a></p>" +
                                                 Lines(120) + "<p><a name=\"far\">Far below</a></p>" + Lines(20));
    FForm->PageControl1->setCurrentWidget(FForm->HelpTab);
    FForm->HelpNavigate(start);
    ASSERT_TRUE(Shown().contains(S("Far below")));

    FDialogs->Questions.clear();
    ClickLink(S("tavlo://ShowFontDialog"));
    ASSERT_FALSE(FDialogs->Questions.empty());
    EXPECT_EQ(FDialogs->Questions.back().Kind, TScriptedDialogs::TKind::Font);

    auto oldPrefs = TSyntaxMemo::RunPreferencesDialog;
    int prefs = 0;
    TSyntaxMemo::RunPreferencesDialog = [&](TEditorPreferencesDialog&) {
        ++prefs;
        return false;
    };
    ClickLink(S("tavlo://ShowEditorSettings"));
    TSyntaxMemo::RunPreferencesDialog = oldPrefs;
    EXPECT_EQ(prefs, 1);
    EXPECT_EQ(FForm->PageControl1->currentWidget(), FForm->SettingsTab);
    EXPECT_EQ(FForm->HelpHistory(), QStringList{start});

    // An anchor of the same page: scrolled to, nothing read again, the page is still there.
    FForm->PageControl1->setCurrentWidget(FForm->HelpTab);
    ASSERT_EQ(ScrolledTo(), 0);
    ClickLink(S("#far"));
    EXPECT_GT(ScrolledTo(), 0);
    EXPECT_EQ(FForm->HelpPageAddress(), start + S("#far"));
    EXPECT_TRUE(Shown().contains(S("Far below")));
    EXPECT_TRUE(StopNormal());

    // An anchor of another page: that page, scrolled to the anchor.
    FForm->WebBrowser1->verticalScrollBar()->setValue(0);
    ClickLink(S("other.html#mid"));
    EXPECT_EQ(FForm->HelpPageAddress(), other + S("#mid"));
    EXPECT_TRUE(Shown().contains(S("Middle")));
    EXPECT_FALSE(Shown().contains(S("Far below")));
    EXPECT_GT(ScrolledTo(), 0);
    EXPECT_EQ(FForm->HelpHistory(), (QStringList{start, start + S("#far"), other + S("#mid")}));
}

TEST_F(HelpPage, RefreshReadsALocalPageAgain)
{
    const QString page = Page("page.html", "<p>first text</p>");
    FForm->HelpNavigate(page);
    ASSERT_TRUE(Shown().contains(S("first text")));
    Page("page.html", "<p>second text</p>");
    FForm->RefreshAction->trigger();
    EXPECT_TRUE(Shown().contains(S("second text"))) << Shown().toStdString();
    EXPECT_EQ(FForm->HelpHistory(), QStringList{page});
    EXPECT_EQ(FForm->HelpPageAddress(), page);
    EXPECT_TRUE(StopNormal());
}

TEST_F(HelpPage, PagesOverTheBoundOrNoFilesAreRefusedWithAMessage)
{
    const QByteArray big(17 * 1024 * 1024, 'x');
    const QString local = FEnv.WriteFile(S("big.html"), big);
    FForm->HelpNavigate(local);
    EXPECT_TRUE(Shown().contains(S("is larger than 16 MB"))) << Shown().left(200).toStdString();
    EXPECT_TRUE(Shown().contains(local));
    EXPECT_TRUE(StopNormal());

    // A FIFO would wait for a writer for ever.
    const QString fifo = QDir(FEnv.WorkDir()).filePath(S("pipe.html"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    FForm->HelpNavigate(fifo);
    EXPECT_TRUE(Shown().contains(S("is not a regular file"))) << Shown().left(200).toStdString();

    const QString port = StartWebServer();
    ASSERT_FALSE(port.isEmpty());
    const QString url = S("http://127.0.0.1:%1/big.html").arg(port);
    FForm->HelpNavigate(url);
    EXPECT_TRUE(StopBusy());
    ASSERT_TRUE(WaitFor([&] { return Shown().contains(S("larger than 16 MB")); }, 30000)) << Shown().toStdString();
    EXPECT_TRUE(Shown().contains(url));
    EXPECT_TRUE(StopNormal());
}

TEST_F(HelpPage, ASilentServerEndsInATimeOutWhileStopEndsQuietly)
{
    const QString before = Page("before.html", "<p>the page before</p>");
    FForm->HelpNavigate(before);
    const QString port = StartSilentServer();
    ASSERT_FALSE(port.isEmpty());
    FForm->SetHelpTimeout(600);
    const QString url = S("http://127.0.0.1:%1/never.html").arg(port);
    FForm->HelpNavigate(url);
    EXPECT_TRUE(StopBusy());
    // The window goes on while the page is fetched.
    EXPECT_TRUE(Shown().contains(S("the page before")));
    ASSERT_TRUE(WaitFor([&] { return Shown().contains(S("did not answer within 0.6 seconds")); }, 30000))
        << Shown().toStdString();
    EXPECT_TRUE(StopNormal());

    // The user's Stop: no message, the page stays as it was.
    FForm->HelpNavigate(before);
    FForm->HelpNavigate(url);
    ASSERT_TRUE(StopBusy());
    FForm->StopAction->trigger();
    EXPECT_TRUE(StopNormal());
    EXPECT_FALSE(WaitFor([&] { return !Shown().contains(S("the page before")); }, 1500));
}

// Regression: a resource the bounded reader refused was read by the browser itself, unbounded: a
// picture from a FIFO hung the window and one from /dev/zero grew it until it aborted.
TEST_F(HelpPage, APageCanNameNoResourceThatHoldsTheWindow)
{
    FForm->PageControl1->setCurrentWidget(FForm->HelpTab);
    const QString picture = QDir(FEnv.WorkDir()).filePath(S("pic.png"));
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(picture, "PNG"));
    const QString fifo = QDir(FEnv.WorkDir()).filePath(S("pipe"));
    const TFifoWatch watch(fifo);
    const QString page =
        FEnv.WriteFile(S("page.html"), "<html><head><link rel=\"stylesheet\" type=\"text/css\" href=\"/dev/zero\">"
                                       "</head><body><p>local page</p><img src=\"pipe\">"
                                       "<img src=\"file:///dev/zero\"><img src=\"pic.png\"></body></html>");
    FForm->HelpNavigate(page);
    Paint();
    EXPECT_TRUE(Shown().contains(S("local page")));
    EXPECT_EQ(watch.Opened(), 0);
    // A picture beside the page is shown as always.
    EXPECT_EQ(Picture(picture), QSize(4, 4));

    // A link to a device is refused like any file that is none.
    const QString links = Page("links.html", "<p><a href=\"/dev/zero\">zero</a></p>");
    FForm->HelpNavigate(links);
    ClickLink(S("/dev/zero"));
    EXPECT_TRUE(Shown().contains(S("/dev/zero is not a regular file"))) << Shown().toStdString();
}

// Regression: a page from the web named files of this machine as its pictures, and they were read.
TEST_F(HelpPage, APageFromTheWebReadsNoLocalFile)
{
    FForm->PageControl1->setCurrentWidget(FForm->HelpTab);
    const QString picture = QDir(FEnv.WorkDir()).filePath(S("pic.png"));
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::blue);
    ASSERT_TRUE(image.save(picture, "PNG"));
    const QString fifo = QDir(FEnv.WorkDir()).filePath(S("pipe"));
    const TFifoWatch watch(fifo);
    const QUrl pictureUrl = QUrl::fromLocalFile(picture);
    const QUrl fifoUrl = QUrl::fromLocalFile(fifo);
    FEnv.WriteFile(S("web.html"), "<html><head><link rel=\"stylesheet\" type=\"text/css\" href=\"" +
                                      fifoUrl.toEncoded() + "\"></head><body><p>web page</p><img src=\"" +
                                      pictureUrl.toEncoded() + "\"><img src=\"" + fifoUrl.toEncoded() +
                                      "\"></body></html>");
    const QString port = StartWebServer();
    ASSERT_FALSE(port.isEmpty());
    FForm->HelpNavigate(S("http://127.0.0.1:%1/web.html").arg(port));
    ASSERT_TRUE(WaitFor([&] { return Shown().contains(S("web page")); }, 30000)) << Shown().toStdString();
    Paint();
    EXPECT_EQ(watch.Opened(), 0);
    // The browser's stand-in for a missing picture is not the file's 4 by 4 one.
    EXPECT_NE(Picture(picture), QSize(4, 4));
}

// Regression: a plain-text page went into the browser as it was, so a long line was laid out as
// one block, in time that grows with the square of its length (a 1 MB line took minutes).
TEST_F(HelpPage, APlainTextPageShowsInBlocksOfBoundedLength)
{
    FForm->PageControl1->setCurrentWidget(FForm->HelpTab);
    QByteArray text(64 * 1024, 'x');
    text += "\nsecond line\r\nthird line\n";
    text += QByteArray(5000, '\n');
    text += "last line";
    const QString file = FEnv.WriteFile(S("notes.txt"), text);
    FForm->HelpNavigate(file);
    // Whichever view of the page shows it, its blocks are short.
    QTextDocument* shown = nullptr;
    for (QAbstractScrollArea* view : FForm->HelpTab->findChildren<QAbstractScrollArea*>())
        if (view->isVisible()) {
            if (auto* plain = qobject_cast<QPlainTextEdit*>(view))
                shown = plain->document();
            else if (auto* browser = qobject_cast<QTextBrowser*>(view))
                shown = browser->document();
        }
    ASSERT_NE(shown, nullptr);
    int longest = 0;
    for (QTextBlock block = shown->begin(); block.isValid(); block = block.next())
        longest = std::max(longest, block.length());
    EXPECT_LE(longest, 4097);
    // The text is the file's, its lines broken where the file breaks them and in the long one.
    QString back = shown->toPlainText();
    EXPECT_EQ(back.remove(QLatin1Char('\n')), QString::fromLatin1(text).remove(QLatin1Char('\r')).remove(u'\n'));
    const QStringList lines = shown->toPlainText().split(QLatin1Char('\n'));
    EXPECT_TRUE(lines.contains(S("second line")) && lines.contains(S("third line")) && lines.last() == S("last line"));
    EXPECT_EQ(lines.size(), 64 * 1024 / 4096 + 5003);

    // An HTML page after it shows in the browser again.
    FForm->HelpNavigate(Page("after.html", "<p>a page again</p>"));
    EXPECT_TRUE(FForm->WebBrowser1->isVisible());
    EXPECT_TRUE(Shown().contains(S("a page again")));
}

// Regression: the pictures of a page were bounded one by one only, so 400 pictures of 15 MB
// took the program to 5.5 GB, where it aborted and lost the user's unsaved work.
TEST_F(HelpPage, APagesPicturesTogetherAreBoundedAndThosePastTheBoundAreMissing)
{
    FForm->PageControl1->setCurrentWidget(FForm->HelpTab);
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::green);
    QByteArray png;
    {
        QBuffer buffer(&png);
        ASSERT_TRUE(buffer.open(QIODevice::WriteOnly) && image.save(&buffer, "PNG"));
    }
    // Each 15 MB: a small picture and zeros behind its end, which its reader passes over.
    constexpr qint64 size = 15 * 1024 * 1024;
    QStringList pictures;
    QByteArray body;
    for (int i = 0; i < 6; ++i) {
        const QString file = FEnv.WriteFile(S("pic%1.png").arg(i), png);
        ASSERT_TRUE(QFile::resize(file, size));
        pictures << file;
        body += "<img src=\"pic" + QByteArray::number(i) + ".png\">";
    }
    // The same picture twice is read once.
    const QString page = Page("pictures.html", "<p>pictures</p>" + body + "<img src=\"pic0.png\">");
    FForm->HelpNavigate(page);
    Paint();
    QCoreApplication::processEvents();
    for (int i = 0; i < pictures.size(); ++i) {
        SCOPED_TRACE(i);
        // Four fit in 64 MB.
        if (i < 4)
            EXPECT_EQ(Picture(pictures[i]), QSize(4, 4));
        else
            EXPECT_NE(Picture(pictures[i]), QSize(4, 4));
    }
    EXPECT_EQ(FForm->StatusPanelText(5), S("This page's pictures and style sheets past 64 MB are not shown."));
    // The next page has a bound of its own.
    FForm->HelpNavigate(Page("last.html", "<img src=\"pic5.png\">"));
    Paint();
    EXPECT_EQ(Picture(pictures[5]), QSize(4, 4));
}

// The text in blocks of 4096 characters, each ended by a line end.
QString Cut(const QByteArray& text)
{
    QStringList pieces;
    for (qsizetype at = 0; at < text.size(); at += 4096)
        pieces << QString::fromLatin1(text.mid(at, 4096));
    return pieces.join(QLatin1Char('\n'));
}

// Regression: a long paragraph was laid out as one block, in time growing with the square of its
// length (a 256 KB one took 7 s), and each line-break tag was a node of the parser and a line of
// that block (16 MB of them did not show in 100 s).
TEST_F(HelpPage, ALongParagraphOrManyLineBreaksShowInBlocksOfBoundedLength)
{
    FForm->PageControl1->setCurrentWidget(FForm->HelpTab);
    QByteArray words;
    while (words.size() < 64 * 1024)
        words += "lorem ipsum ";
    QByteArray lines, broken;
    for (int i = 0; i < 20000; ++i) {
        lines += "line " + QByteArray::number(i) + (i % 2 ? "<br>\n" : " <BR/> ");
        broken += "line " + QByteArray::number(i) + "\n";
    }
    QByteArray many;
    for (int i = 0; i < 100010; ++i)
        many += "w<br>";
    const struct {
        const char* Label;
        QByteArray Body;
        // The text shown, each line break and each cut a line end; empty: looked at below.
        QString Text;
        bool Cut;
    } cases[] = {
        {"64 KB without a blank", "<p>" + QByteArray(64 * 1024, 'x') + "</p>", Cut(QByteArray(64 * 1024, 'x')), false},
        {"64 KB of words, one bold", "<p>" + words + "<b>bold</b> " + words + "</p>", {}, false},
        {"20000 line-break tags", "<p>" + lines + "</p>", QString::fromLatin1(broken), false},
        {"more line-break tags than the bound", "<p>" + many + "</p>", {}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Label);
        FForm->SetStatusPanelText(5, QString());
        FForm->HelpNavigate(Page("long.html", c.Body));
        QCoreApplication::processEvents();
        QTextDocument* doc = FForm->WebBrowser1->document();
        int longest = 0;
        for (QTextBlock block = doc->begin(); block.isValid(); block = block.next())
            longest = std::max(longest, block.length());
        EXPECT_LE(longest, 4097);
        QString shown = doc->toPlainText();
        if (!c.Text.isEmpty()) {
            EXPECT_EQ(shown, c.Text);
        }
        if (QByteArray(c.Label).contains("bold")) {
            const QTextCursor bold = doc->find(S("bold"));
            ASSERT_FALSE(bold.isNull());
            EXPECT_EQ(bold.charFormat().fontWeight(), QFont::Bold);
            EXPECT_EQ(shown.simplified(),
                      (QString::fromLatin1(words) + S("bold ") + QString::fromLatin1(words)).simplified());
        }
        if (c.Cut) {
            // The breaks up to the bound are breaks, the rest blanks; the text is all there.
            EXPECT_EQ(doc->toPlainText().count(QLatin1Char('\n')), 100000);
            EXPECT_EQ(shown.remove(QLatin1Char('\n')).remove(QLatin1Char(' ')), QString(100010, QLatin1Char('w')));
            QCoreApplication::processEvents();
            EXPECT_EQ(FForm->StatusPanelText(5),
                      S("This page has more than 100000 line breaks: those past them are shown as blanks."));
        }
    }
    // A paragraph cut into pieces still reads as one: no space between the pieces.
    FForm->HelpNavigate(Page("long.html", "<p>" + QByteArray(10000, 'x') + "</p><p>next</p>"));
    QTextDocument* doc = FForm->WebBrowser1->document();
    ASSERT_GE(doc->blockCount(), 4);
    EXPECT_EQ(doc->findBlockByNumber(0).blockFormat().bottomMargin(), 0);
    EXPECT_EQ(doc->findBlockByNumber(1).blockFormat().topMargin(), 0);
    EXPECT_GT(doc->findBlockByNumber(2).blockFormat().bottomMargin(), 0);
}

// Regression: copying from a plain-text page gave a line break every 4096 characters of a long
// line, where the viewer had cut it into blocks.
TEST_F(HelpPage, CopyingFromAPlainTextPageGivesThePagesText)
{
    FForm->show();
    FForm->PageControl1->setCurrentWidget(FForm->HelpTab);
    FForm->activateWindow();
    ASSERT_TRUE(WaitFor([&] { return QApplication::activeWindow() == FForm; }, 5000)) << "shortcuts need the window";
    QByteArray line;
    for (int i = 0; line.size() < 10000; ++i)
        line += QByteArray::number(i % 10);
    const QByteArray text = "first\r\n" + line + "\nshort\n" + QByteArray(4096, 'y') + "\n\nlast";
    FForm->HelpNavigate(FEnv.WriteFile(S("copy.txt"), text));
    QPlainTextEdit* view = FForm->HelpTextView;
    ASSERT_TRUE(view->isVisible());
    view->setFocus();
    QTest::keyClick(view, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), QString::fromLatin1(text).replace(S("\r\n"), S("\n")));
    // A part across a cut of the long line, and one across a break of the file.
    // The cut after the first block is one position of the viewer.
    const struct {
        int From, To;
        QString Text;
    } parts[] = {{6 + 4000, 6 + 4200 + 1, QString::fromLatin1(line.mid(4000, 200))},
                 {2, 6 + 5, S("rst\n") + QString::fromLatin1(line.left(5))}};
    for (const auto& p : parts) {
        QTextCursor cursor(view->document());
        cursor.setPosition(p.From);
        cursor.setPosition(p.To, QTextCursor::KeepAnchor);
        view->setTextCursor(cursor);
        QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
        EXPECT_EQ(QApplication::clipboard()->text(), p.Text);
    }
}

// Style-sheet rules of about 40 bytes each, each tried on every tag, to bytes bytes.
QByteArray StyleRules(qsizetype bytes)
{
    QByteArray css;
    for (int i = 0; css.size() < bytes; ++i)
        css += QByteArray(".c") + QByteArray::number(i) + " { color: #" +
               QByteArray::number(0x100000 + i % 0xEFFFFF, 16) + "; }\n";
    return css;
}

// Regression: pages of many small blocks froze the window while Qt parsed and laid them out (16 MB
// of table rows 106 s, of paragraphs 13 s), as did big style sheets, whose rules are each tried on
// every tag (four of 15 MB 14 s), and tables inside tables, laid out again at each level.
TEST_F(HelpPage, APageTooLargeToLayOutInTimeShowsAsPlainTextWithANote)
{
    FForm->PageControl1->setCurrentWidget(FForm->HelpTab);
    QByteArray paragraphs, rows, nested = "x", tagged;
    for (int i = 0; i <= 40000; ++i)
        paragraphs += "<p>line " + QByteArray::number(i) + "</p>\n";
    for (int i = 0; i < 4000; ++i)
        rows += "<tr><td>" + QByteArray::number(i) + "</td></tr>\n";
    for (int i = 0; i < 12; ++i)
        nested = "<table><tr><td>" + nested + "</td><td>y</td></tr></table>";
    for (int i = 0; i < 5000; ++i)
        tagged += "<p class=\"c" + QByteArray::number(i) + "\">p</p>";
    FEnv.WriteFile(S("big.css"), StyleRules(300 * 1024));
    FEnv.WriteFile(S("small.css"), StyleRules(50 * 1024) + "p { color: #00ff00; }\n");
    const QString tagNote = S("This page has more than 40000 tags: it is shown as plain text.");
    const QString tableNote = S("This page's tables are too large to lay out at once: it is shown as plain text.");
    const auto styleNote = [](const char* most, int tags) {
        return S("This page's style sheets are larger than %1, the most for a page of %2 tags: it is shown as "
                 "plain text.")
            .arg(S(most))
            .arg(tags);
    };
    const QByteArray big = "<link rel=\"stylesheet\" type=\"text/css\" href=\"big.css\">";
    const QByteArray small = "<link rel=\"stylesheet\" type=\"text/css\" href=\"small.css\">";
    const struct {
        const char* Label;
        QByteArray Head, Body;
        QString Note; // empty: shown as a page
    } cases[] = {
        {"40001 paragraphs", {}, paragraphs, tagNote},
        {"4000 table rows", {}, "<table>" + rows + "</table>", tableNote},
        {"tables nested 12 deep", {}, nested, tableNote},
        {"a style sheet of 300 KB", big, "<p>p</p>", styleNote("256 KB", 5)},
        {"a style tag of 300 KB", "<style>" + StyleRules(300 * 1024) + "</style>", "<p>p</p>", styleNote("256 KB", 4)},
        {"50 KB of style for 5000 tags", small, tagged, styleNote("23 KB", 5004)},
        {"50 KB of style for a few tags", small, "<p>green</p>", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Label);
        FForm->SetStatusPanelText(5, QString());
        const QString page =
            FEnv.WriteFile(S("large.html"), "<html><head>" + c.Head + "</head><body>" + c.Body + "</body></html>");
        FForm->HelpNavigate(page);
        QCoreApplication::processEvents();
        if (c.Note.isEmpty()) {
            EXPECT_TRUE(FForm->WebBrowser1->isVisible());
            EXPECT_FALSE(FForm->HelpTextView->isVisible());
            const QTextCursor green = FForm->WebBrowser1->document()->find(S("green"));
            ASSERT_FALSE(green.isNull()) << Shown().toStdString();
            EXPECT_EQ(green.charFormat().foreground().color(), QColor(0, 255, 0));
            EXPECT_EQ(FForm->StatusPanelText(5), page);
            continue;
        }
        // The page's own text, as the plain-text viewer shows a page.
        EXPECT_TRUE(FForm->HelpTextView->isVisible());
        EXPECT_FALSE(FForm->WebBrowser1->isVisible());
        auto* view = static_cast<THelpTextView*>(FForm->HelpTextView);
        view->selectAll();
        EXPECT_EQ(view->SelectedPageText(), QString::fromUtf8(ReadFileBytes(page)));
        EXPECT_EQ(FForm->StatusPanelText(5), c.Note);
    }
}

class MySQLHelpPage : public HelpPage {
protected:
    void SetUp() override
    {
        HelpPage::SetUp();
        if (!ConnectMySQLTestServer(OveltDM1->MySQLDatabase1))
            GTEST_SKIP() << "the MariaDB test server is not reachable";
        FForm->UseConnection(skMySQL);
    }
};

TEST_F(MySQLHelpPage, ServerListsFromLinksWhileConnected)
{
    const QString start = Page("start.html", "<p><a href=\"tavlo://ShowMySQLStatus\">status</a> "
                                             "<a href=\"tavlo://ShowMySQLVars\">variables</a></p>");
    const struct {
        const char* Link;
        const char* Row; // a name the server's list holds
    } cases[] = {{"tavlo://ShowMySQLStatus", "Uptime"}, {"tavlo://ShowMySQLVars", "version"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Link);
        FForm->PageControl1->setCurrentWidget(FForm->HelpTab);
        FForm->HelpNavigate(start);
        ClickLink(QLatin1String(c.Link));
        // The statement runs from the query page; its rows then show on the results page.
        const QWidget* page = FForm->PageControl1->currentWidget();
        EXPECT_TRUE(page == FForm->QueryTab || page == FForm->ResultsTab) << page->objectName().toStdString();
        TZMySqlQuery* q = OveltDM1->MySQLQuery1;
        ASSERT_TRUE(q->Active());
        bool found = false;
        for (q->First(); !q->Eof() && !found; q->Next())
            found = q->Fields(0)->AsString() == QLatin1String(c.Row);
        EXPECT_TRUE(found);
        EXPECT_TRUE(FDialogs->Messages.empty()) << FDialogs->Texts().join(u'\n').toStdString();
    }
}

TEST_F(HelpPage, UserItemsOfTheHelpMenu)
{
    EXPECT_EQ(FForm->Help1->actions().first(), FForm->ScriptEditorHelp1);
    EXPECT_TRUE(FForm->ConfigureHelp1->isVisible());
    FForm->AddHelpMenuItem(S("Notes"), S("/bin/echo \"two words\" x"));
    FForm->AddHelpMenuItem(S("Manual"), S("/bin/true"));
    const QList<QAction*> actions = FForm->Help1->actions();
    const qsizetype t = actions.indexOf(FForm->TransactSQLHelp1);
    ASSERT_GE(t, 0);
    EXPECT_EQ(actions[t + 1]->text(), S("Notes"));
    EXPECT_EQ(actions[t + 2]->text(), S("Manual"));
    EXPECT_EQ(ReadUserHelpEntry(0), S("/bin/echo \"two words\" x"));
    actions[t + 1]->trigger();
    ASSERT_EQ(FDialogs->Programs.size(), 1u);
    EXPECT_EQ(FDialogs->Programs[0].Program, S("/bin/echo"));
    EXPECT_EQ(FDialogs->Programs[0].Arguments, (QStringList{S("two words"), S("x")}));

    // A command that is no longer stored starts nothing.
    {
        TRegistry reg;
        ASSERT_TRUE(reg.OpenKey(SettingsKey + S("\\UserHelp"), true));
        reg.DeleteValue(S("1"));
    }
    FDialogs->Messages.clear();
    actions[t + 2]->trigger();
    EXPECT_EQ(FDialogs->Programs.size(), 1u);
    EXPECT_EQ(FDialogs->Messages.size(), 1u);

    // The editor gets the items with their commands and gives back the new list.
    THelpMenuForm editor;
    HelpMenuForm = &editor;
    QList<THelpCommand> seen;
    WhenModal([&](QWidget*) {
        seen = editor.HelpItems;
        editor.HelpItems = {{S("Only"), S("/bin/date")}};
        editor.accept();
    });
    FForm->ConfigureHelp1->trigger();
    HelpMenuForm = nullptr;
    ASSERT_EQ(seen.size(), 2);
    EXPECT_EQ(seen[0].MenuString, S("Notes"));
    EXPECT_EQ(seen[0].Command, S("/bin/echo \"two words\" x"));
    const QList<QAction*> after = FForm->Help1->actions();
    EXPECT_EQ(after[after.indexOf(FForm->TransactSQLHelp1) + 1]->text(), S("Only"));
    EXPECT_EQ(ReadUserHelpEntry(0), S("/bin/date"));

    // Without a help file there is nothing to start.
    FDialogs->Messages.clear();
    FForm->TransactSQLHelp1->trigger();
    EXPECT_EQ(FDialogs->Texts(), QStringList{S("Unable to find Help file.")});
    FForm->ScriptEditorHelp1->trigger();
    EXPECT_EQ(FForm->PageControl1->currentWidget(), FForm->HelpTab);
}

} // namespace
