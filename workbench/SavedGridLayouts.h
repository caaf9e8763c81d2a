// "Saved Grid Layouts": saves the column layout of a result grid under a name, restores a named
// layout, and manages the saved ones. Layouts are files in the folder "grids" of the data
// directory; the map "gridmap.map" there links a statement's query hash to a layout.
#pragma once

#include <QDialog>
#include <QPointer>

class QListWidget;
class QPushButton;
class TDBGrid;

class TSavedGridsForm : public QDialog {
    Q_OBJECT

public:
    explicit TSavedGridsForm(QWidget* parent = nullptr);
    ~TSavedGridsForm() override;

    QString QueryHash;
    QPointer<TDBGrid> Grid;
    int Mode = 0; // 0 save, 1 restore, 2 manage

    QListWidget* GridsListBox;
    QPushButton* SaveRestoreButton;
    QPushButton* CancelButton;
    QPushButton* NewButton;
    QPushButton* RemoveButton;

    // The folder of the layouts and the path of one of them.
    static QString GridsFolder();
    static QString LayoutPath(const QString& name);
    static QString MapFile();
    // Empty when the name may name a layout, else why it may not.
    static QString LayoutNameProblem(const QString& name);

    void LoadLayoutList();
    void GridsListBoxClick();
    void GridsListBoxDblClick();
    void NewButtonClick();
    void SaveRestoreButtonClick();
    void RemoveButtonClick();
    // Restores on Grid the layout the map names for the hash; nothing when it names none.
    void RestoreMappedLayout(const QString& Hash);
    static void WriteMapEntry(const QString& MapFile, const QString& LayoutPath, const QString& Hash);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void SelectName(const QString& name);
    // Loads the layout file into Grid; false, after the error box, when it cannot be loaded.
    bool LoadLayout(const QString& path);

    // The map's read error last shown, so an unreadable map is reported once.
    QString FReportedMapError;
};

extern TSavedGridsForm* SavedGridsForm;
