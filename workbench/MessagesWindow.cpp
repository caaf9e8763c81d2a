#include "workbench/MessagesWindow.h"

#include "platform/ui/Dialogs.h"

#include <QAction>
#include <QEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextCursor>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// A hit line owns its object, so clearing or destroying the list frees each object once.
class TFindLine : public QListWidgetItem {
public:
    TFindLine(const QString& text, std::unique_ptr<TSearchHit> object)
        : QListWidgetItem(text), FObject(std::move(object))
    {
    }
    TSearchHit* Object() const { return FObject.get(); }

private:
    std::unique_ptr<TSearchHit> FObject;
};

const QColor kHitSelectionColor(0, 128, 0);

void SetPaletteColor(QWidget* w, QPalette::ColorRole role, const QColor& color)
{
    QPalette p = w->palette();
    // Every group, or the selection turns grey as soon as the list loses the focus.
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        p.setColor(group, role, color);
    w->setPalette(p);
}

// The height that shows one whole line beside the horizontal scroll bar: with less, a line longer
// than the window leaves its scroll bar no room for any line, and the memo scrolls past its last.
int OneLineHeight(QAbstractScrollArea* view, int margins)
{
    return view->fontMetrics().lineSpacing() + margins + 2 * view->frameWidth() +
           view->horizontalScrollBar()->sizeHint().height() + 1;
}

QWidget* TabPage(QWidget* content, const QString& name)
{
    auto* page = new QWidget;
    page->setObjectName(name);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
    return page;
}

} // namespace

TFindMemo::TFindMemo(QWidget* parent) : QListWidget(parent)
{
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setUniformItemSizes(true);
    SetPaletteColor(this, QPalette::Highlight, kHitSelectionColor);
    SetPaletteColor(this, QPalette::HighlightedText, Qt::white);
}

void TFindMemo::AddLine(const QString& text, std::unique_ptr<TSearchHit> object)
{
    addItem(new TFindLine(text, std::move(object)));
}

QString TFindMemo::Line(int line) const
{
    const QListWidgetItem* it = item(line);
    return it ? it->text() : QString();
}

TSearchHit* TFindMemo::Object(int line) const
{
    const auto* it = static_cast<const TFindLine*>(item(line));
    return it ? it->Object() : nullptr;
}

void TFindMemo::Clear()
{
    clear();
}

TMessagesForm::TMessagesForm(QWidget* parent, const QString& name) : QDockWidget(QStringLiteral("Messages"), parent)
{
    setObjectName(name);
    setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
    // It belongs to its page's panel and may dock nowhere else.
    setAllowedAreas(Qt::BottomDockWidgetArea);

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    PageControl1->setTabPosition(QTabWidget::South);
    PageControl1->setDocumentMode(true);

    Memo1 = new QPlainTextEdit;
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    MessagesTab = TabPage(Memo1, QStringLiteral("MessagesTab"));
    PageControl1->addTab(MessagesTab, QStringLiteral("SQL Messages"));

    FindMemo = new TFindMemo;
    FindMemo->setObjectName(QStringLiteral("FindMemo"));
    FindTab = TabPage(FindMemo, QStringLiteral("FindTab"));
    PageControl1->addTab(FindTab, QStringLiteral("Find"));
    setWidget(PageControl1);
    FitOneLine();

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    auto item = [this](const QString& name, const QString& caption) {
        QAction* a = PopupMenu1->addAction(caption);
        a->setObjectName(name);
        return a;
    };
    ClearMessages1 = item(QStringLiteral("ClearMessages1"), QStringLiteral("Clear Messages"));
    ClearSearchResults1 = item(QStringLiteral("ClearSearchResults1"), QStringLiteral("Clear Search Results"));
    PopupMenu1->addSeparator();
    Stayontop1 = item(QStringLiteral("Stayontop1"), QStringLiteral("Stay on top"));
    Stayontop1->setCheckable(true);
    PopupMenu1->addSeparator();
    Font1 = item(QStringLiteral("Font1"), QStringLiteral("Font..."));
    Color1 = item(QStringLiteral("Color1"), QStringLiteral("Color..."));
    HighlightColor1 = item(QStringLiteral("HighlightColor1"), QStringLiteral("Highlight Color..."));

    connect(ClearMessages1, &QAction::triggered, this, &TMessagesForm::ClearMessages);
    connect(ClearSearchResults1, &QAction::triggered, this, &TMessagesForm::ClearSearchResults);
    // A checkable action has flipped its check by the time it triggers.
    connect(Stayontop1, &QAction::triggered, this, &TMessagesForm::Stayontop1Click);
    connect(Font1, &QAction::triggered, this, &TMessagesForm::Font1Click);
    connect(Color1, &QAction::triggered, this, &TMessagesForm::Color1Click);
    connect(HighlightColor1, &QAction::triggered, this, &TMessagesForm::HighlightColor1Click);

    for (QWidget* w : {static_cast<QWidget*>(PageControl1), static_cast<QWidget*>(Memo1)}) {
        w->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(w, &QWidget::customContextMenuRequested, this, [this, w](const QPoint& pos) { PopupAt(w, pos); });
    }

    // Docking drops the window flags, so a window floated again must get its place back; while the
    // user still drags it, changing the flags would end the drag, so the release does it then.
    connect(this, &QDockWidget::topLevelChanged, this, [this](bool floating) {
        if (floating && QGuiApplication::mouseButtons() == Qt::NoButton)
            FormActivate();
    });

    FormCreate();
}

TMessagesForm::~TMessagesForm() = default;

void TMessagesForm::FormCreate()
{
    connect(FindMemo, &QListWidget::itemDoubleClicked, this, &TMessagesForm::DoFindMemoDoubleClick);
    PageControl1->setTabVisible(PageControl1->indexOf(FindTab), false);
}

void TMessagesForm::DoFindMemoDoubleClick()
{
    if (OnFindMemoDoubleClick)
        OnFindMemoDoubleClick(FindMemo);
}

void TMessagesForm::PopupAt(QWidget* source, const QPoint& pos)
{
    PopupMenu1->popup(source->mapToGlobal(pos));
}

void TMessagesForm::AddMessage(const QString& text)
{
    // The newest line stays in sight while the user has not scrolled back.
    const QScrollBar* bar = Memo1->verticalScrollBar();
    const bool atEnd = bar->value() >= std::min(bar->maximum(), LastLine());
    Memo1->appendPlainText(text);
    if (atEnd)
        ShowLastLine();
}

int TMessagesForm::LastLine() const
{
    return std::max(0, Memo1->document()->blockCount() - 1);
}

void TMessagesForm::ShowLastLine()
{
    // The memo keeps its caret in sight, and text added behind the caret takes it to the end of a
    // long line: the caret goes to where the last line starts, unless the user has a selection.
    if (!Memo1->textCursor().hasSelection())
        Memo1->setTextCursor(QTextCursor(Memo1->document()->lastBlock()));
    Memo1->horizontalScrollBar()->setValue(0);
    // Past the last line is empty room, which the memo offers when it has room for less than one.
    QScrollBar* bar = Memo1->verticalScrollBar();
    bar->setValue(std::min(bar->maximum(), LastLine()));
}

void TMessagesForm::FitOneLine()
{
    // A scroll area asks for room for several lines; the panel may be a line high.
    Memo1->setMinimumHeight(OneLineHeight(Memo1, 2 * int(Memo1->document()->documentMargin())));
    FindMemo->setMinimumHeight(OneLineHeight(FindMemo, 2 * FindMemo->spacing() + 2));
}

QString TMessagesForm::MessagesText() const
{
    return Memo1->toPlainText();
}

void TMessagesForm::ClearMessages()
{
    Memo1->clear();
}

void TMessagesForm::AddSearchResults(TSearchResults results)
{
    for (TSearchResult& r : results)
        FindMemo->AddLine(r.Line, std::move(r.Object));
}

void TMessagesForm::ClearSearchResults()
{
    FindMemo->Clear();
}

void TMessagesForm::ShowFind(const QString& title)
{
    const int index = PageControl1->indexOf(FindTab);
    PageControl1->setTabVisible(index, true);
    PageControl1->setTabText(index, QStringLiteral("Find ") + title);
    PageControl1->setCurrentIndex(index);
}

void TMessagesForm::ShowMessagesPage()
{
    PageControl1->setTabVisible(PageControl1->indexOf(FindTab), FindMemo->LineCount() > 0);
    PageControl1->setCurrentWidget(MessagesTab);
    ShowLastLine();
}

bool TMessagesForm::FindTabVisible() const
{
    return PageControl1->isTabVisible(PageControl1->indexOf(FindTab));
}

void TMessagesForm::SetMemoFont(const QFont& font)
{
    Memo1->setFont(font);
    FindMemo->setFont(font);
    FitOneLine();
}

void TMessagesForm::Stayontop1Click()
{
    FormActivate();
}

void TMessagesForm::FormActivate()
{
    // A docked window is part of its page; only a floating one has a place among the windows.
    if (!isFloating())
        return;
    const bool onTop = Stayontop1->isChecked();
    if (windowFlags().testFlag(Qt::WindowStaysOnTopHint) == onTop)
        return;
    const bool wasVisible = isVisible();
    setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
    if (wasVisible) {
        // Changing the flags hides the window; bring it back without taking the focus.
        const bool noActivate = testAttribute(Qt::WA_ShowWithoutActivating);
        setAttribute(Qt::WA_ShowWithoutActivating, true);
        show();
        setAttribute(Qt::WA_ShowWithoutActivating, noActivate);
    }
}

bool TMessagesForm::event(QEvent* e)
{
    const bool result = QDockWidget::event(e);
    switch (e->type()) {
    case QEvent::WindowActivate:
    case QEvent::MouseButtonRelease:
    case QEvent::NonClientAreaMouseButtonRelease: FormActivate(); break;
    default: break;
    }
    return result;
}

void TMessagesForm::Font1Click()
{
    QFont font = Memo1->font();
    if (Dialogs().FontDialog(font))
        SetMemoFont(font);
}

void TMessagesForm::Color1Click()
{
    QColor color = Memo1->palette().color(QPalette::Base);
    if (!Dialogs().ColorDialog(color))
        return;
    SetPaletteColor(Memo1, QPalette::Base, color);
    SetPaletteColor(FindMemo, QPalette::Base, color);
}

void TMessagesForm::HighlightColor1Click()
{
    QColor color = FindMemo->palette().color(QPalette::Highlight);
    if (Dialogs().ColorDialog(color))
        SetPaletteColor(FindMemo, QPalette::Highlight, color);
}
