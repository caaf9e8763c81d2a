#include "workbench/MessagesPanel.h"

#include "platform/ui/UiScale.h"

#include <QEvent>
#include <QGuiApplication>
#include <QLayout>

TMessageWindowPanel::TMessageWindowPanel(QMainWindow* page, const QString& name)
    : QObject(page), FPage(page), FPageObject(page), FMessagesPanelHeight(Scaled(kDefaultHeight)),
      FDockedHeight(FMessagesPanelHeight)
{
    setObjectName(name);
    FPage->installEventFilter(this);
}

TMessageWindowPanel::~TMessageWindowPanel()
{
    if (FWindow)
        FWindow->removeEventFilter(this);
}

void TMessageWindowPanel::SetMessagesWindow(TMessagesForm* window)
{
    if (FWindow == window)
        return;
    if (FWindow) {
        FWindow->removeEventFilter(this);
        disconnect(FTopLevelConnection);
    }
    FWindow = window;
    FWindowObject = window;
    if (!FWindow)
        return;
    FWindow->installEventFilter(this);
    FTopLevelConnection = connect(FWindow, &QDockWidget::topLevelChanged, this, [this](bool floating) {
        if (floating)
            MessagesPanelUnDock();
        else
            MessagesPanelDockDrop();
    });
}

void TMessageWindowPanel::DockWindow()
{
    if (!FWindow)
        return;
    if (FWindow->parentWidget() != FPage || FPage->dockWidgetArea(FWindow) != Qt::BottomDockWidgetArea)
        FPage->addDockWidget(Qt::BottomDockWidgetArea, FWindow);
    else
        FWindow->setFloating(false);
    FWindow->show();
    FDocked = true;
    SetHeight(FMessagesPanelHeight);
}

bool TMessageWindowPanel::WindowDocked() const
{
    if (!FWindow || FWindow->isFloating())
        return false;
    // The cast fails once the page is being destroyed, when its dock layout is gone already.
    auto* page = qobject_cast<QMainWindow*>(FWindow->parentWidget());
    return page == FPage && page->dockWidgetArea(FWindow) == Qt::BottomDockWidgetArea;
}

int TMessageWindowPanel::Height() const
{
    if (!WindowDocked() || FWindow->isHidden())
        return 0;
    return FPendingHeight >= 0 ? FPendingHeight : FWindow->height();
}

void TMessageWindowPanel::SetHeight(int height)
{
    if (!WindowDocked())
        return;
    FPendingHeight = height;
    FDockedHeight = height;
    // A page that has not been laid out yet would share out sizes it does not have.
    if (FPage->isVisible())
        ApplyPendingHeight();
}

void TMessageWindowPanel::ApplyPendingHeight()
{
    if (FPendingHeight < 0)
        return;
    const int height = FPendingHeight;
    if (WindowDocked() && !FWindow->isHidden()) {
        FPage->resizeDocks({FWindow.data()}, {height}, Qt::Vertical);
        FPendingHeight = -1;
        // Lay out now, so the height reads back at once.
        if (QLayout* layout = FPage->layout())
            layout->activate();
    }
}

int TMessageWindowPanel::SettingHeight() const
{
    const int height = Height();
    return height > 0 ? height : FMessagesPanelHeight;
}

void TMessageWindowPanel::ShowPanel()
{
    FVisible = true;
    // Until the panel first docks it the window is a window of its own, which docking would
    // destroy again under the window system's feet: it shows when it docks.
    if (!FWindow || !FDocked)
        return;
    FWindow->show();
    if (WindowDocked())
        SetHeight(FMessagesPanelHeight);
    FWindow->raise();
}

void TMessageWindowPanel::SetVisible(bool visible)
{
    FVisible = visible;
    if (WindowDocked()) {
        FWindow->setVisible(visible);
        if (visible)
            SetHeight(FMessagesPanelHeight);
    }
}

void TMessageWindowPanel::SplitterMoved()
{
    if (WindowDocked() && !FWindow->isHidden() && FPendingHeight < 0)
        FMessagesPanelHeight = FDockedHeight = FWindow->height();
}

void TMessageWindowPanel::MessagesPanelUnDock()
{
    FMessagesPanelHeight = FDockedHeight;
    FPendingHeight = -1;
}

void TMessageWindowPanel::MessagesPanelDockDrop()
{
    if (FDocked)
        SetHeight(FMessagesPanelHeight);
}

bool TMessageWindowPanel::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == FPageObject && event->type() == QEvent::Show) {
        ApplyPendingHeight();
    } else if (watched == FWindowObject.data() && event->type() == QEvent::Resize && WindowDocked() &&
               FPendingHeight < 0 && !FWindow->isHidden()) {
        FDockedHeight = FWindow->height();
        // Only the user's drag of the separator above the window resizes it with a button held.
        if (QGuiApplication::mouseButtons() != Qt::NoButton)
            SplitterMoved();
    }
    return QObject::eventFilter(watched, event);
}

TQueryPage::TQueryPage(QWidget* central, const QString& name, const QString& panelName, QWidget* parent)
    : QMainWindow(parent)
{
    setObjectName(name);
    // A page inside the main window's page control, not a window of its own.
    setWindowFlags(Qt::Widget);
    setDockOptions(QMainWindow::AnimatedDocks);
    if (central)
        setCentralWidget(central);
    FPanel = new TMessageWindowPanel(this, panelName);
}

void TMessagesRouter::SetPanels(TMessageWindowPanel* queryPanel, TMessageWindowPanel* historyPanel)
{
    FQueryPanel = queryPanel;
    FHistoryPanel = historyPanel;
}

TMessageWindowPanel* TMessagesRouter::PanelOfLastPage() const
{
    if (!FLastPage)
        return FQueryPanel;
    if (FLastPage->objectName() == QLatin1String("HistoryTab"))
        return FHistoryPanel;
    // Qt looks through the page's direct children before it descends, so the page's own panel wins.
    if (auto* panel = FLastPage->findChild<TMessageWindowPanel*>())
        return panel;
    return FQueryPanel;
}

TMessagesForm* TMessagesRouter::WindowOfLastPage() const
{
    TMessageWindowPanel* panel = PanelOfLastPage();
    return panel ? panel->MessagesWindow() : nullptr;
}

void TMessagesRouter::AddMessage(const QString& text)
{
    if (TMessagesForm* window = WindowOfLastPage())
        window->AddMessage(text);
}

void TMessagesRouter::ClearMessages(bool searchResults)
{
    TMessagesForm* window = WindowOfLastPage();
    if (!window)
        return;
    if (searchResults)
        window->ClearSearchResults();
    else
        window->ClearMessages();
}

void TMessagesRouter::AddSearchResults(TSearchResults results)
{
    // Without a window the objects are freed here, as nobody else holds them.
    if (TMessagesForm* window = WindowOfLastPage())
        window->AddSearchResults(std::move(results));
}

void TMessagesRouter::ShowMessagesWindow(const QString& title)
{
    TMessageWindowPanel* panel = PanelOfLastPage();
    TMessagesForm* window = panel ? panel->MessagesWindow() : nullptr;
    if (!window)
        return;
    panel->ShowPanel();
    if (title.isEmpty())
        window->ShowMessagesPage();
    else
        window->ShowFind(title);
    if (FMainWindow)
        FMainWindow->activateWindow();
}
