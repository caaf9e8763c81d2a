// The Help page on the real window: its visited list, the action links of local pages (and the
// refusal of those of a page from the web), and the Help menu with the user's items.
#include "workbench/MainWindow.h"

#include "core/session/UserHelp.h"
#include "core/util/SettingsKey.h"
#include "platform/Registry.h"
#include "tests/workbench/WorkbenchTestSupport.h"
#include "workbench/HelpMenuForm.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTextBrowser>

#include <gtest/gtest.h>

namespace {

const bool registered = UseWorkbenchTestApplication();

QString S(const char* text)
{
    return QString::fromUtf8(text);
}

class HelpPage : public WorkbenchWindowTest {
protected:
    // A page of the test's own, with a link to the next page's name.
    QString Page(const char* name, const char* body)
    {
        return FEnv.WriteFile(QLatin1String(name), QByteArray("<html><body>") + body + "</body></html>");
    }
    TempEnvironment FEnv;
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
