// "Image View": the tool window, above the main window, that shows the picture held in a BLOB field
// of the result grid's current row, as a bitmap, GIF or JPEG picture recognised by its first bytes.
#pragma once

#include <QByteArray>
#include <QPointer>
#include <QWidget>

class QAction;
class QLabel;
class TDataSet;
class TField;

class TDBImageFrm : public QWidget {
    Q_OBJECT

public:
    explicit TDBImageFrm(QWidget* owner);
    ~TDBImageFrm() override;

    // The field to show and the data set that holds it; the caller sets both first.
    TField* Field = nullptr;
    QPointer<TDataSet> DataSet;

    QLabel* Image1;
    QAction* Paste1; // hidden menu items, reached by their keys
    QAction* Copy1;
    QAction* Cut1;

    // Shows Field of DataSet: the picture kind by its signature, or no picture when none
    // matches. Data of a recognised kind that does not decode shows no picture and says so.
    void LoadFromBlobField();
    // The kind ("Bitmap", "GIF", "JPEG") of picture data and the offset where the picture
    // starts (past the 8-byte header of desktop-database picture fields); empty for none.
    static QString PictureKind(const QByteArray& data, qsizetype& start);
    // The picture the window shows; null when none.
    QImage Picture() const;
    void Paste1Click();
    // The picture shown to the clipboard; Cut then shows none. The field is not changed.
    void Copy1Click();
    void Cut1Click();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
};

extern TDBImageFrm* DBImageFrm;
