// The print preview window: the recorded pages of a TPreviewPrinter with zoom, one or two pages,
// an inch grid, panning, page navigation and printing.
#pragma once

#include <QDialog>
#include <QPoint>

class QComboBox;
class QFrame;
class QLabel;
class QScrollArea;
class QToolButton;
class TPreviewPrinter;

class TPreviewForm : public QDialog {
    Q_OBJECT
public:
    explicit TPreviewForm(TPreviewPrinter* printer, QWidget* parent = nullptr);
    ~TPreviewForm() override;

    QToolButton* GridBut;
    QToolButton* ZoomCursorBut;
    QToolButton* HandCursorBut;
    QToolButton* OnePageBut;
    QToolButton* TwoPageBut;
    QToolButton* FitPageBut;
    QToolButton* FitWidthBut;
    QToolButton* PrintBut;
    QToolButton* NextPageBut;
    QToolButton* PrevPageBut;
    QToolButton* CloseBut;
    QComboBox* ZoomBox;
    QLabel* CurPageLabel;
    QLabel* ZoomLabel;
    QLabel* HintLabel;
    QToolButton* FirstPageSpeed;
    QToolButton* PrevPageSpeed;
    QToolButton* NextPageSpeed;
    QToolButton* LastPageSpeed;
    QToolButton* PageNumSpeed;
    QScrollArea* ScrollBox1;
    QWidget* ContainPanel;
    QFrame* PagePanel;
    QFrame* PagePanel2;
    QWidget* PB1;
    QWidget* PB2;

    int CurrentPage = 0;
    double Zoom() const { return FZoom; }
    // The screen's pixels per inch that the zoom factors refer to.
    int WindowPixelsPerInch() const;

    void SetCurrentPage(int n);
    void UpdateNavButtons();
    void Layout();
    void NextPage();
    void PrevPage();
    void FirstPage();
    void LastPage();
    void GoToPage();
    // The zoom tool at a point of the first page box: the left button zooms in, the right out.
    void ZoomAt(QPoint point, Qt::MouseButton button);
    // Draws page `index` into a box of the given size (nothing when there is no such page).
    void PaintPage(QPainter& painter, QSize box, int index) const;

protected:
    void showEvent(QShowEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    TPreviewPrinter* FPrinter;
    double FZoom = 1.0;
    bool FPanning = false;
    QPoint FPanStart;
};
