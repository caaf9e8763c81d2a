// The messages window of a query page: the statements' text messages on one tab, search hits on
// the other. It is a dock widget, so the user can drag it out of its page and dock it again.
#pragma once

#include "core/search/SearchHit.h"

#include <QDockWidget>
#include <QListWidget>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QAction;
class QMenu;
class QPlainTextEdit;
class QTabWidget;

// The read-only list of search hits; every line is selected whole and may own an object.
class TFindMemo : public QListWidget {
    Q_OBJECT
public:
    explicit TFindMemo(QWidget* parent = nullptr);

    void AddLine(const QString& text, std::unique_ptr<TSearchHit> object = nullptr);
    int LineCount() const { return count(); }
    QString Line(int line) const;
    // The object of the line, or null (no object, or no such line).
    TSearchHit* Object(int line) const;
    // The line under the caret, -1 when there is none.
    int CaretLine() const { return currentRow(); }
    void SetCaretLine(int line) { setCurrentRow(line); }
    // Frees every line's object and empties the list.
    void Clear();
};

class TMessagesForm : public QDockWidget {
    Q_OBJECT
public:
    explicit TMessagesForm(QWidget* parent = nullptr, const QString& name = QStringLiteral("MessagesForm"));
    ~TMessagesForm() override;

    QTabWidget* PageControl1;
    QWidget* MessagesTab;
    QPlainTextEdit* Memo1;
    QWidget* FindTab;
    TFindMemo* FindMemo;

    QMenu* PopupMenu1;
    QAction* ClearMessages1;
    QAction* ClearSearchResults1;
    QAction* Stayontop1;
    QAction* Font1;
    QAction* Color1;
    QAction* HighlightColor1;

    // Set by the main window; called with the hit list when the user double-clicks a hit.
    std::function<void(TFindMemo* sender)> OnFindMemoDoubleClick;

    // One line (or several, when the text holds line breaks) at the end of the messages page.
    void AddMessage(const QString& text);
    QString MessagesText() const;
    void ClearMessages();
    // Appends the lines to the hit list; the lines take over the objects.
    void AddSearchResults(TSearchResults results);
    void ClearSearchResults();

    // Shows the "Find" tab captioned "Find " + title and makes it the current page.
    void ShowFind(const QString& title);
    // Makes "SQL Messages" the current page with its last line in sight; the "Find" tab stays
    // only while it holds lines.
    void ShowMessagesPage();
    bool FindTabVisible() const;

    // The font of both memos (the main window gives them its editor's font).
    void SetMemoFont(const QFont& font);

    // Places the floating window above other windows, or back among them, as "Stay on top" says.
    void FormActivate();

protected:
    bool event(QEvent* e) override;

private:
    void FormCreate();
    void DoFindMemoDoubleClick();
    void Stayontop1Click();
    void Font1Click();
    void Color1Click();
    void HighlightColor1Click();
    void PopupAt(QWidget* source, const QPoint& pos);
    int LastLine() const;
    void ShowLastLine();
    // Gives both memos room for one whole line beside their horizontal scroll bars.
    void FitOneLine();
};
