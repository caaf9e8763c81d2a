// The main window's Search menu: find, find again and replace on the active editor, and the
// store of the texts searched for and replaced with.
#include "workbench/MainWindow.h"

#include "platform/ui/SyntaxMemo.h"
#include "workbench/SearchDialogs.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QTabWidget>

void TOveltForm::CreateSearchMenu()
{
    Search1 = menuBar()->addMenu(QStringLiteral("&Search"));
    Search1->setObjectName(QStringLiteral("Search1"));
    auto item = [this](QAction*& action, const char* name, const QString& caption, const QKeySequence& key,
                       void (TOveltForm::*handler)()) {
        action = Search1->addAction(caption);
        action->setObjectName(QString::fromLatin1(name));
        if (!key.isEmpty())
            action->setShortcut(key);
        connect(action, &QAction::triggered, this, [this, handler] { Guarded([&] { (this->*handler)(); }); });
    };
    item(Find1, "Find1", QStringLiteral("Find"), QKeySequence(Qt::CTRL | Qt::Key_F), &TOveltForm::Find1Click);
    // F3 reaches Find Again through the window's key handler, which knows the pages it serves.
    item(FindAgain1, "FindAgain1", QStringLiteral("Find Again"), {}, &TOveltForm::FindAgain1Click);
    item(Replace1, "Replace1", QStringLiteral("Replace..."), QKeySequence(Qt::CTRL | Qt::Key_R),
         &TOveltForm::Replace1Click);
    connect(Search1, &QMenu::aboutToShow, this, [this] { Search1Click(); });
    // The shortcuts work without the menu being opened: the items follow the page as well.
    connect(PageControl1, &QTabWidget::currentChanged, this, [this] { Search1Click(); });
}

void TOveltForm::Search1Click()
{
    const bool hasMemo = ActivePageHasMemo();
    Find1->setEnabled(hasMemo);
    FindAgain1->setEnabled(hasMemo);
    Replace1->setEnabled(hasMemo);
}

void TOveltForm::CreateSearchHistory()
{
    // A history file that cannot be read or written costs the stored history, not the start: the
    // dialogs and Find Again work on the session's texts in memory.
    FEdPersistent = std::make_unique<TEdPersistent>(QString(), TEdPersistent::DeferOpen);
    try {
        FEdPersistent->Open();
    } catch (const Exception& e) {
        ReportException(e);
    }
}

void TOveltForm::CloseSearchDialogs()
{
    // The dialogs have no parent window: one left open would keep the program running after its
    // window closed. Closing them stores their histories while the store is still there.
    for (TEdSearchDialog* dialog : {static_cast<TEdSearchDialog*>(EdFindDlg), static_cast<TEdSearchDialog*>(EdReplDlg)})
        if (dialog && dialog->isVisible())
            dialog->close();
}

void TOveltForm::FreeSearchHistory()
{
    // The dialogs outlive the window; they must not keep its store.
    for (TEdSearchDialog* dialog : {static_cast<TEdSearchDialog*>(EdFindDlg), static_cast<TEdSearchDialog*>(EdReplDlg)})
        if (dialog && dialog->Store == FEdPersistent.get())
            dialog->Store = nullptr;
    FEdPersistent.reset();
}

namespace {

QString StartTextOf(const TSyntaxMemo* memo, const TEdPersistent* store)
{
    const QString selected = memo->SelText();
    if (selected.isEmpty() && store && !store->SearchText.isEmpty())
        return store->SearchText;
    return selected;
}

} // namespace

void TOveltForm::Find1Click()
{
    if (!FActiveMemo || !EdFindDlg)
        return;
    TEdPersistent* store = FEdPersistent.get();
    EdFindDlg->Execute(StartTextOf(FActiveMemo, store), store ? store->SearchOptions : 0, store, FActiveMemo);
}

void TOveltForm::FindAgain1Click()
{
    if (!FActiveMemo || !EdFindDlg || !FEdPersistent || FEdPersistent->SearchText.isEmpty())
        return;
    if (!EdFindDlg->Store)
        EdFindDlg->Store = FEdPersistent.get();
    EdFindDlg->FindAgain(FActiveMemo);
}

void TOveltForm::Replace1Click()
{
    if (!FActiveMemo || !EdReplDlg)
        return;
    TEdPersistent* store = FEdPersistent.get();
    EdReplDlg->Execute(StartTextOf(FActiveMemo, store), store ? store->SearchOptions : 0, store, FActiveMemo);
}
