// The quick view of a picked table: a small tool window by the mouse with the table's name, a few
// facts and a copy of its column grid. Nothing in it takes clicks or the focus.
#pragma once

#include <QPoint>
#include <QSize>
#include <QWidget>

class QLabel;
class QTextEdit;
class TStringGrid;

// Where the hint of the given size goes for the mouse at point, inside a work area whose right
// and bottom edges are given: beside the mouse, or pulled back left and up (leaving `overlap`
// pixels under the mouse) where it would cross the edge.
QPoint HintPosition(QSize size, QPoint point, int right, int bottom, int overlap);

class THintForm : public QWidget {
    Q_OBJECT
public:
    explicit THintForm(QWidget* parent = nullptr);

    QWidget* Panel1;
    QLabel* TitlePanel;
    QTextEdit* TopRichEdit;
    TStringGrid* Grid;  // the information lines
    TStringGrid* Grid2; // the copy of the column grid

    int MaxWidth = 600;
    // The user has dragged the window; it then stays where he put it.
    bool UserMoved = false;

    void SetTitle(const QString& text);
    QString Title() const;
    void ShowTitle(bool visible);
    void ShowInfoGrid(bool visible);
    void ShowColumnGrid(bool show);
    void ClearInfoGrid();
    void ClearColumnGrid();
    void ClearHint();
    void AutoSizeColumns();
    int NeededHeight() const;
    int NeededWidth() const;

    // Places the window at a point of our choosing; a move to anywhere else is the user's.
    void PlaceAt(const QPoint& topLeft);

protected:
    void moveEvent(QMoveEvent* e) override;

private:
    void LayOut();
    bool FColumnGridShown = true;
    bool FPlacing = false;
    QPoint FPlacedAt;
    bool FPlaced = false;
};
