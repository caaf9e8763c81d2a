// The Help page: a small browser over the help pages with one visited list behind Back and
// Forward, action links that run workbench commands, and the Help menu with the user's items.
#include "core/session/UserHelp.h"
#include "core/util/HelpLinks.h"
#include "core/util/ProgramVersion.h"
#include "platform/Paths.h"
#include "platform/ui/Dialogs.h"
#include "workbench/AboutBox.h"
#include "workbench/HelpMenuForm.h"
#include "workbench/HelpPageBudget.h"
#include "workbench/HelpPageReader.h"
#include "workbench/LaunchURL.h"
#include "workbench/MainWindow.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QProcess>
#include <QStyle>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <QToolBar>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace {

// Hands every followed link on as its raw text: a URL parser would lower-case the command name
// that an action link carries where a host stands.
class THelpBrowser : public QTextBrowser {
public:
    THelpBrowser(QWidget* parent, std::function<void(const QString&)> follow, std::function<bool()> remotePage)
        : QTextBrowser(parent), FFollow(std::move(follow)), FRemotePage(std::move(remotePage))
    {
        setOpenLinks(false);
        setOpenExternalLinks(false);
        // A link chosen with the keyboard: its text is at the cursor.
        connect(this, &QTextBrowser::anchorClicked, this, [this](const QUrl& url) {
            if (FFromMouse)
                return;
            const QString raw = textCursor().charFormat().anchorHref();
            FFollow(raw.isEmpty() ? url.toString() : raw);
        });
    }

    // Pictures and style sheets of a page are read as the page is: local files only, only regular
    // ones and only up to the bound; a page from the web names no file of this machine. What is
    // refused is answered with no bytes, never with nothing: the document would then read the
    // file itself, without a bound (a FIFO waits for ever, /dev/zero grows without end).
    QVariant loadResource(int type, const QUrl& name) override
    {
        // The document decodes a "data:" picture from the page's own text.
        if (name.scheme().compare(QLatin1String("data"), Qt::CaseInsensitive) == 0)
            return {};
        const QVariant none = QByteArray();
        if (type == QTextDocument::HtmlResource || !name.isLocalFile() || FRemotePage())
            return none;
        // Together they are bounded too: hundreds of big pictures would exhaust the memory.
        const qint64 left = MaxHelpResourceBytes - FResourceBytes;
        // A style sheet is read while the page is parsed, and its rules tried on every tag.
        const bool sheet = type == QTextDocument::StyleSheetResource;
        const qint64 sheetLeft = sheet ? std::max<qint64>(0, FBudget.StyleBytesLeft()) : left;
        QByteArray bytes;
        const QString file = name.toLocalFile();
        if (left <= 0 || ReadRegularFile(file, bytes, nullptr, nullptr, std::min({left, sheetLeft, MaxHelpPageSize})) !=
                             TFileReadOutcome::Ok) {
            // A style sheet past its bound makes the page plain text; a picture is missing, with a
            // note only when it fits alone but not beside the others.
            const QFileInfo info(file);
            if (sheet && info.isFile() && info.size() > sheetLeft) {
                FBudget.StyleSheetTooLarge();
            } else if (!FResourcesCut && info.isFile() && info.size() <= MaxHelpPageSize && info.size() > left) {
                FResourcesCut = true;
                FSay(QStringLiteral("This page's pictures and style sheets past %1 MB are not shown.")
                         .arg(MaxHelpResourceBytes / (1024 * 1024)));
            }
            return none;
        }
        if (sheet)
            FBudget.TakeStyleSheet(bytes.size());
        FResourceBytes += bytes.size();
        return bytes;
    }

    // A new page starts its own count of the bytes of its pictures and style sheets.
    void NewPage()
    {
        FResourceBytes = 0;
        FResourcesCut = false;
        FBudget = {};
    }
    // What the page may hold before it is shown as plain text instead.
    THelpPageBudget& Budget() { return FBudget; }
    void SetNotes(std::function<void(const QString&)> say) { FSay = std::move(say); }
    void Say(const QString& note) const { FSay(note); }

protected:
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        const QString href = e->button() == Qt::LeftButton ? anchorAt(e->position().toPoint()) : QString();
        FFromMouse = !href.isEmpty();
        QTextBrowser::mouseReleaseEvent(e);
        FFromMouse = false;
        if (!href.isEmpty())
            FFollow(href);
    }

private:
    std::function<void(const QString&)> FFollow;
    std::function<bool()> FRemotePage;
    std::function<void(const QString&)> FSay = [](const QString&) {};
    bool FFromMouse = false;
    qint64 FResourceBytes = 0;
    bool FResourcesCut = false;
    THelpPageBudget FBudget;
};

bool IsWebAddress(const QString& url)
{
    return url.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) ||
           url.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
}

// The local file an address names, or empty.
QString LocalFileOf(const QString& url)
{
    if (url.startsWith(QLatin1String("file:"), Qt::CaseInsensitive))
        return QUrl(url).toLocalFile();
    return url;
}

QString WithoutFragment(const QString& url)
{
    const qsizetype hash = url.indexOf(QLatin1Char('#'));
    return hash < 0 ? url : url.left(hash);
}

QString FragmentOf(const QString& url)
{
    const qsizetype hash = url.indexOf(QLatin1Char('#'));
    return hash < 0 ? QString() : url.mid(hash + 1);
}

// The address a link of the page at pageAddress leads to; the "#anchor" stays with it.
QString ResolveHelpLink(const QString& href, const QString& pageAddress, bool remote)
{
    if (IsActionLink(href) || href.contains(QLatin1String("://")) || href.startsWith(QLatin1String("mailto:")))
        return href;
    if (href.startsWith(QLatin1Char('#')))
        return WithoutFragment(pageAddress) + href;
    if (remote)
        return QUrl(pageAddress).resolved(QUrl(href)).toString();
    if (QFileInfo(WithoutFragment(href)).isAbsolute())
        return href;
    return QDir(QFileInfo(LocalFileOf(WithoutFragment(pageAddress))).path()).filePath(href);
}

// Two addresses of one page: the same web address, or the same file however it is written.
bool SameHelpPage(const QString& a, const QString& b)
{
    const QString pa = WithoutFragment(a);
    const QString pb = WithoutFragment(b);
    if (IsWebAddress(pa) || IsWebAddress(pb))
        return pa == pb;
    return QFileInfo(LocalFileOf(pa)).absoluteFilePath() == QFileInfo(LocalFileOf(pb)).absoluteFilePath();
}

} // namespace

void TOveltForm::CreateHelpControls()
{
    auto* layout = new QVBoxLayout(HelpTab);
    layout->setContentsMargins(0, 0, 0, 0);
    ToolBar2 = new QToolBar(HelpTab);
    ToolBar2->setObjectName(QStringLiteral("ToolBar2"));
    ToolBar2->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    QStyle* st = style();
    auto action = [&](QAction*& a, const char* name, QStyle::StandardPixmap icon, const QString& caption,
                      void (TOveltForm::*handler)()) {
        a = ToolBar2->addAction(st->standardIcon(icon), caption);
        a->setObjectName(QLatin1String(name));
        connect(a, &QAction::triggered, this, [this, handler] { Guarded([&] { (this->*handler)(); }); });
    };
    action(BackAction, "BackAction", QStyle::SP_ArrowBack, QStringLiteral("Back"), &TOveltForm::BackBtnClick);
    action(ForwardAction, "ForwardAction", QStyle::SP_ArrowForward, QStringLiteral("Forward"),
           &TOveltForm::ForwardBtnClick);
    action(StopAction, "StopAction", QStyle::SP_BrowserStop, QStringLiteral("Stop"), &TOveltForm::StopBtnClick);
    // Stop is drawn lit while a page loads and greyed when none does.
    StopBusyImage = StopAction->icon();
    StopNormalImage = QIcon(StopBusyImage.pixmap(ToolBar2->iconSize(), QIcon::Disabled));
    StopAction->setIcon(StopNormalImage);
    action(RefreshAction, "RefreshAction", QStyle::SP_BrowserReload, QStringLiteral("Refresh"),
           &TOveltForm::RefreshBtnClick);
    ForwardAction->setEnabled(false);
    BackAction->setEnabled(false);
    AddressCombo = new QComboBox(ToolBar2);
    AddressCombo->setObjectName(QStringLiteral("AddressCombo"));
    AddressCombo->setEditable(true);
    AddressCombo->setInsertPolicy(QComboBox::NoInsert);
    AddressCombo->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    ToolBar2->addWidget(AddressCombo);
    layout->addWidget(ToolBar2);
    URLs = new QComboBox(HelpTab);
    URLs->setObjectName(QStringLiteral("URLs"));
    URLs->setEditable(true);
    URLs->setToolTip(QStringLiteral("URL"));
    URLs->hide();
    WebBrowser1 = new THelpBrowser(
        HelpTab,
        [this](const QString& href) {
            // Relative links are read against the page shown.
            const QString target = ResolveHelpLink(href, FHelpPageAddress, FHelpPageRemote);
            Guarded([&] { HelpNavigate(target); });
        },
        [this] { return FHelpPageRemote; });
    WebBrowser1->setObjectName(QStringLiteral("WebBrowser1"));
    layout->addWidget(WebBrowser1, 1);
    // Said once the page is shown: a picture is read while the page is laid out.
    static_cast<THelpBrowser*>(WebBrowser1)->SetNotes([this](const QString& note) {
        QTimer::singleShot(0, this, [this, note] { StatusPanels[5]->setText(note); });
    });
    HelpTextView = new THelpTextView(HelpTab);
    HelpTextView->setObjectName(QStringLiteral("HelpTextView"));
    HelpTextView->setReadOnly(true);
    HelpTextView->hide();
    layout->addWidget(HelpTextView, 1);
    connect(AddressCombo->lineEdit(), &QLineEdit::returnPressed, this, [this] {
        Guarded([this] {
            HelpNavigate(AddressCombo->currentText());
            (HelpTextView->isHidden() ? static_cast<QWidget*>(WebBrowser1) : HelpTextView)->setFocus();
        });
    });
    connect(URLs, &QComboBox::activated, this, [this] {
        FTypedNavigation = true;
        Guarded([this] { NavigateToURL(); });
    });
    FHelpReader = new THelpPageReader(this);
    connect(FHelpReader, &THelpPageReader::Finished, this,
            [this](const QString& url, const QString& text, const QString& error) {
                Guarded([&] {
                    if (error.isEmpty())
                        ShowHelpPage(url, text, true);
                    else
                        ShowHelpPage(url, QStringLiteral("<p>%1</p>").arg(error.toHtmlEscaped()), true, false);
                });
            });
}

void TOveltForm::CreateHelpMenu(QMenu* help)
{
    QStyle* st = style();
    ScriptEditorHelp1 = help->addAction(QStringLiteral("&Script Editor Help"));
    ScriptEditorHelp1->setObjectName(QStringLiteral("ScriptEditorHelp1"));
    About1 = help->addAction(st->standardIcon(QStyle::SP_MessageBoxInformation), QStringLiteral("&About"));
    About1->setObjectName(QStringLiteral("About1"));
    help->addSeparator();
    TransactSQLHelp1 = help->addAction(QStringLiteral("&Transact-SQL Help"));
    TransactSQLHelp1->setObjectName(QStringLiteral("TransactSQLHelp1"));
    // The editor of the user items is reachable: shown, with the separator above it.
    UserHelpSeparator = help->addSeparator();
    ConfigureHelp1 = help->addAction(QStringLiteral("&Configure Help"));
    ConfigureHelp1->setObjectName(QStringLiteral("ConfigureHelp1"));
    connect(ScriptEditorHelp1, &QAction::triggered, this, [this] { Guarded([this] { ScriptEditorHelp1Click(); }); });
    connect(About1, &QAction::triggered, this, [this] { Guarded([this] { About1Click(); }); });
    connect(TransactSQLHelp1, &QAction::triggered, this, [this] { Guarded([this] { TransactSQLHelp1Click(); }); });
    connect(ConfigureHelp1, &QAction::triggered, this, [this] { Guarded([this] { ConfigureHelp1Click(); }); });
}

void TOveltForm::ShowHelpPageFirstTime()
{
    FHelpPageLoaded = true;
    const QString index = HelpIndexEdit->text();
    const bool usable = QFileInfo(LocalFileOf(index)).isFile() || IsWebAddress(index);
    if (usable) {
        URLs->setEditText(index);
        if (AddressCombo->findText(index) < 0)
            AddressCombo->insertItem(0, index);
        AddressCombo->setCurrentIndex(AddressCombo->findText(index));
    }
    BackActionUpdate();
    if (!AddressCombo->currentText().isEmpty())
        HelpNavigate(AddressCombo->currentText());
}

void TOveltForm::HelpNavigate(const QString& URL)
{
    const bool refresh = std::exchange(FHelpRefresh, false);
    QString url = URL.trimmed();
    if (url.isEmpty() || WebBrowser1BeforeNavigate2(url))
        return;
    FHelpReader->Stop();
    StopAction->setIcon(StopBusyImage);
    // An anchor of the page shown is only scrolled to; Refresh reads the page again.
    if (!refresh && !FHelpShownPage.isEmpty() && !FragmentOf(url).isEmpty() && SameHelpPage(url, FHelpShownPage)) {
        FHelpPageAddress = url;
        WebBrowser1->scrollToAnchor(FragmentOf(url));
        WebBrowser1NavigateComplete2(url);
        return;
    }
    if (IsWebAddress(url)) {
        FHelpReader->Fetch(QUrl(url), QStringLiteral("Tavlo ") + ProgramVersionText());
        return;
    }
    const QString file = LocalFileOf(WithoutFragment(url));
    QString text;
    QString error;
    if (!ReadLocalHelpPage(file, text, &error)) {
        ShowHelpPage(url, QStringLiteral("<p>%1</p>").arg(error.toHtmlEscaped()), false, false);
        return;
    }
    ShowHelpPage(url, text, false);
}

void TOveltForm::ShowHelpPage(const QString& URL, const QString& Text, bool Remote, bool IsPage)
{
    FHelpPageRemote = Remote;
    FHelpPageAddress = URL;
    FHelpShownPage = IsPage ? URL : QString();
    // The page's pictures are found beside it.
    const QUrl base = Remote ? QUrl(WithoutFragment(URL))
                             : QUrl::fromLocalFile(QFileInfo(LocalFileOf(WithoutFragment(URL))).absoluteFilePath());
    auto* browser = static_cast<THelpBrowser*>(WebBrowser1);
    browser->NewPage();
    THelpPageBudget& budget = browser->Budget();
    bool rich = !IsPage || (Qt::mightBeRichText(Text) && budget.Measure(Text));
    if (rich) {
        // Built apart and split where a paragraph is long, then shown: the browser lays out what
        // it is given at once. The browser owns it and drops the page before.
        bool lineBreaksCut = false;
        QTextDocument* page = HelpHtmlDocument(browser, Text, base, browser->document(), &lineBreaksCut);
        // A style sheet read while it was built may have passed the bound.
        rich = !budget.Passed();
        if (rich) {
            HelpTextView->hide();
            HelpTextView->clear();
            browser->setDocument(page);
            if (lineBreaksCut)
                browser->Say(QStringLiteral("This page has more than %1 line breaks: those past them are shown as "
                                            "blanks.")
                                 .arg(MaxHelpLineBreaks));
            WebBrowser1->show();
        } else {
            delete page;
        }
    }
    if (!rich) {
        WebBrowser1->clear();
        WebBrowser1->hide();
        ShowHelpPlainText(HelpTextView, Text);
        HelpTextView->show();
        if (budget.Passed())
            browser->Say(budget.Note());
    }
    if (!FragmentOf(URL).isEmpty())
        WebBrowser1->scrollToAnchor(FragmentOf(URL));
    WebBrowser1NavigateComplete2(URL);
}

bool TOveltForm::WebBrowser1BeforeNavigate2(QString& URL)
{
    if (IsActionLink(URL)) {
        // Only the help pages on this machine may run commands; a page from the web may not.
        if (FHelpPageRemote && !FHelpPageAddress.isEmpty()) {
            StatusPanels[5]->setText(QStringLiteral("Action links are followed only from local help pages."));
            return true;
        }
        // Cut first: an encoded ";" in a launched address is part of it.
        URL = DecodeActionLink(StripLinkParams(URL));
        ExecuteWebAction(URL);
        return true;
    }
    qsizetype found = -1;
    for (qsizetype i = 0; i < FHelpHistory.size(); ++i)
        if (FHelpHistory[i].compare(URL, Qt::CaseInsensitive) == 0) {
            found = i;
            break;
        }
    if (found >= 0) {
        FHelpHistoryIndex = int(found);
    } else {
        if (FHelpHistoryIndex < FHelpHistory.size() - 1)
            FHelpHistory = FHelpHistory.mid(0, FHelpHistoryIndex + 1);
        const QString index = HelpIndexEdit->text();
        if (FHelpHistory.isEmpty() && URL.compare(index, Qt::CaseInsensitive) != 0 &&
            QFileInfo(LocalFileOf(index)).isFile())
            FHelpHistory << index;
        FHelpHistory << URL;
        FHelpHistoryIndex = int(FHelpHistory.size()) - 1;
    }
    if (FTypedNavigation) {
        FTypedNavigation = false;
        const int at = URLs->findText(URL);
        if (at >= 0)
            URLs->removeItem(at);
        URLs->insertItem(0, URL);
    }
    URLs->setEditText(URL);
    StatusPanels[5]->setText(URL);
    BackActionUpdate();
    ForwardActionUpdate();
    return false;
}

void TOveltForm::WebBrowser1NavigateComplete2(const QString& URL)
{
    StopAction->setIcon(StopNormalImage);
    URLs->setEditText(URL);
    if (AddressCombo->findText(URL) < 0)
        AddressCombo->setEditText(URL);
}

void TOveltForm::ExecuteWebAction(const QString& URL)
{
    const QString text = GetActionLinkText(URL);
    const ControlAssignmentRec r = ParseControlAssignment(URL);
    if (r.Control.trimmed().toLower() == QLatin1String("weblaunch")) {
        // Only a web page or a mail address: a help page may not start programs or open files.
        const QString target = r.Value.trimmed();
        if (target.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) ||
            target.startsWith(QLatin1String("https://"), Qt::CaseInsensitive) ||
            target.startsWith(QLatin1String("mailto:"), Qt::CaseInsensitive))
            LaunchURL(target);
    }
    if (r.Control == QLatin1String("PageControl1") && r.PropertyName == QLatin1String("ActivePage")) {
        for (int i = 0; i < PageControl1->count(); ++i)
            if (PageControl1->widget(i)->objectName() == r.Value) {
                PageControl1->setCurrentIndex(i);
                break;
            }
    }
    if (text == QLatin1String("ShowEditorSettings")) {
        ShowPage(SettingsTab);
        EditorPrefsClick();
    }
    if (text == QLatin1String("ShowMySQLStatus")) {
        if (!FConnected)
            PromptToConnect(QStringLiteral("MySQL"));
        else
            ServerStatus1Click();
    }
    if (text == QLatin1String("ShowMySQLVars")) {
        if (!FConnected)
            PromptToConnect(QStringLiteral("MySQL"));
        else
            MySQLVariables1Click();
    }
    if (text == QLatin1String("ShowFontDialog"))
        Font1Click();
    if (text == QLatin1String("ShowBackColorDialog"))
        Background1Click();
}

void TOveltForm::NavigateToURL()
{
    HelpNavigate(URLs->currentText());
}

void TOveltForm::BackBtnClick()
{
    if (FHelpHistoryIndex > 0)
        HelpNavigate(FHelpHistory[FHelpHistoryIndex - 1]);
}

void TOveltForm::ForwardBtnClick()
{
    if (FHelpHistoryIndex >= 0 && FHelpHistoryIndex < FHelpHistory.size() - 1)
        HelpNavigate(FHelpHistory[FHelpHistoryIndex + 1]);
}

void TOveltForm::StopBtnClick()
{
    FHelpReader->Stop();
    StopAction->setIcon(StopNormalImage);
}

void TOveltForm::RefreshBtnClick()
{
    if (FHelpPageAddress.isEmpty())
        return;
    FHelpRefresh = true;
    HelpNavigate(FHelpPageAddress);
    FHelpRefresh = false;
}

void TOveltForm::BackActionUpdate()
{
    BackAction->setEnabled(!FHelpHistory.isEmpty() && FHelpHistoryIndex > 0);
}

void TOveltForm::ForwardActionUpdate()
{
    ForwardAction->setEnabled(!FHelpHistory.isEmpty() && FHelpHistoryIndex < FHelpHistory.size() - 1);
}

void TOveltForm::ScriptEditorHelp1Click()
{
    ShowPage(HelpTab);
}

void TOveltForm::TransactSQLHelp1Click()
{
    const QString file = GetSQLServerHelpFile();
    if (file.isEmpty()) {
        Dialogs().ShowMessage(QStringLiteral("Unable to find Help file."));
        return;
    }
    Dialogs().StartProgram(QStringLiteral("winhlp32"), {file});
}

void TOveltForm::AddHelpMenuItem(const QString& Caption, const QString& Command)
{
    auto* item = new QAction(Caption, this);
    item->setData(FUserHelpCount);
    connect(item, &QAction::triggered, this, [this, item] { Guarded([&] { HelpMenuItemClick(item); }); });
    // After "&Transact-SQL Help" and the user items before this one.
    Help1->insertAction(UserHelpSeparator, item);
    FUserHelpItems << item;
    WriteUserHelpEntry(FUserHelpCount, Command);
    ++FUserHelpCount;
}

void TOveltForm::ClearHelpMenuItems()
{
    for (QAction* item : FUserHelpItems) {
        Help1->removeAction(item);
        item->deleteLater();
    }
    FUserHelpItems.clear();
    FUserHelpCount = 0;
}

void TOveltForm::HelpMenuItemClick(QAction* Sender)
{
    const int number = Sender->data().toInt();
    const QString command = ReadUserHelpEntry(number);
    // A missing command starts nothing: its stand-in text is no program.
    if (command.trimmed().isEmpty() || command == QLatin1String("Error reading query")) {
        Dialogs().MessageDlg(QStringLiteral("The help item has no command to start."), mtError, TMsgDlgButtons(mbOK));
        return;
    }
    const QStringList parts = QProcess::splitCommand(command);
    if (parts.isEmpty())
        return;
    Dialogs().StartProgram(parts.first(), parts.mid(1));
}

void TOveltForm::ConfigureHelp1Click()
{
    if (!HelpMenuForm)
        return;
    QList<THelpCommand> items;
    for (QAction* item : FUserHelpItems)
        items.append({item->text(), ReadUserHelpEntry(item->data().toInt())});
    HelpMenuForm->HelpItems = items;
    if (HelpMenuForm->exec() != QDialog::Accepted)
        return;
    const QList<THelpCommand> chosen = HelpMenuForm->HelpItems;
    ClearHelpMenuItems();
    for (const THelpCommand& c : chosen)
        AddHelpMenuItem(c.MenuString, c.Command);
}

void TOveltForm::SetHelpTimeout(int msecs)
{
    FHelpReader->SetTimeout(msecs);
}
