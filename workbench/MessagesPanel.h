// The dock site of a page's messages window, and the routing of the statements' messages to the
// window of the page that started the last statement.
//
// A page that has a messages window is a QMainWindow: its bottom dock area is the panel, and the
// separator Qt draws above a docked window is the panel's splitter.
#pragma once

#include "workbench/MessagesWindow.h"

#include <QMainWindow>
#include <QObject>
#include <QPointer>

class TMessageWindowPanel : public QObject {
    Q_OBJECT
    Q_PROPERTY(TMessagesForm* MessagesWindow READ MessagesWindow WRITE SetMessagesWindow)
public:
    // The height of a panel before anything was stored, before scaling to the UI font.
    static constexpr int kDefaultHeight = 73;

    // The panel is the bottom dock area of page, and a child of it.
    explicit TMessageWindowPanel(QMainWindow* page, const QString& name = QStringLiteral("MessagesPanel"));
    ~TMessageWindowPanel() override;

    QMainWindow* Page() const { return FPage; }

    TMessagesForm* MessagesWindow() const { return FWindow; }
    // Takes the window as this panel's; it docks when DockWindow is called.
    void SetMessagesWindow(TMessagesForm* window);

    // Shows the window docked in the panel at the stored height; from now on dropping the window
    // back onto the panel restores that height.
    void DockWindow();
    bool Docked() const { return FDocked; }
    // The window sits in the panel now (not floating, not yet to be docked).
    bool WindowDocked() const;

    // The panel's height: the docked window's, 0 while it has none to show.
    int Height() const;
    void SetHeight(int height);

    // The height the panel gets when its window is shown or docked again. Each panel keeps its
    // own, so moving one page's window never resizes another page's panel.
    int MessagesPanelHeight() const { return FMessagesPanelHeight; }
    void SetMessagesPanelHeight(int height) { FMessagesPanelHeight = height; }
    // What to store as the panel's height setting: the docked height, else the remembered one.
    int SettingHeight() const;

    // Shows the window; a docked one gets the stored height. The window is raised.
    void ShowPanel();
    // Hides or shows the panel with the window docked in it; a floating window is left alone.
    void SetVisible(bool visible);
    bool Visible() const { return FVisible; }

    // The user moved the splitter: the new height is the one to keep.
    void SplitterMoved();
    // The window was dragged out: keep the height it had here; the panel collapses.
    void MessagesPanelUnDock();
    // The window was dropped back: once docked at start-up, the panel takes its stored height.
    void MessagesPanelDockDrop();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ApplyPendingHeight();

    QMainWindow* FPage;
    QPointer<TMessagesForm> FWindow;
    // The two watched objects as plain QObjects: events still arrive while they are destroyed,
    // when converting to their own classes would be undefined.
    QObject* FPageObject;
    QPointer<QObject> FWindowObject;
    QMetaObject::Connection FTopLevelConnection;
    int FMessagesPanelHeight;
    // The last height the window had while docked, which undocking keeps.
    int FDockedHeight;
    // A height asked for while the page could not lay out; applied once it shows.
    int FPendingHeight = -1;
    bool FDocked = false;
    bool FVisible = true;
};

// A page with an editor (or any central widget) and a messages panel at its bottom.
class TQueryPage : public QMainWindow {
    Q_OBJECT
public:
    TQueryPage(QWidget* central, const QString& name, const QString& panelName = QStringLiteral("MessagesPanel"),
               QWidget* parent = nullptr);

    TMessageWindowPanel* MessagesPanel() const { return FPanel; }

private:
    TMessageWindowPanel* FPanel;
};

// The main window's routines for the messages windows: everything goes to the window of the page
// that started the last statement.
class TMessagesRouter {
public:
    // The query page's panel serves when no statement has run yet; the History page (object name
    // "HistoryTab") is served by its own panel.
    void SetPanels(TMessageWindowPanel* queryPanel, TMessageWindowPanel* historyPanel);
    // Gets the focus back after a window was shown.
    void SetMainWindow(QWidget* mainWindow) { FMainWindow = mainWindow; }

    // The page of the last statement; null: none recorded.
    void SetLastPage(QWidget* page) { FLastPage = page; }
    QWidget* LastPage() const { return FLastPage; }

    // The panel and window of the last statement's page: the History page's, else the panel among
    // the page's own widgets; the query page's when no page is recorded or the page has none.
    TMessageWindowPanel* PanelOfLastPage() const;
    TMessagesForm* WindowOfLastPage() const;

    void AddMessage(const QString& text);
    // Empties the messages page, or with searchResults the search hits (freeing their objects).
    void ClearMessages(bool searchResults);
    // The window's lines take over the objects.
    void AddSearchResults(TSearchResults results);
    // Shows the window; with a title on its "Find" page captioned "Find " + title.
    void ShowMessagesWindow(const QString& title = QString());

private:
    QPointer<TMessageWindowPanel> FQueryPanel;
    QPointer<TMessageWindowPanel> FHistoryPanel;
    QPointer<QWidget> FMainWindow;
    // A closed query tab must not leave a dangling page behind.
    QPointer<QWidget> FLastPage;
};
