// The folder chooser of the scripting dialog's one-file-per-table layout: a folder tree and a
// typed path that moves it.
#pragma once

#include <QDialog>

class QFileSystemModel;
class QLineEdit;
class QPushButton;
class QTreeView;

class TDirectoryForm : public QDialog {
    Q_OBJECT
public:
    explicit TDirectoryForm(QWidget* parent = nullptr);

    QTreeView* DirectoryListBox1;
    QLineEdit* DirectoryEdit;
    QPushButton* btnSetDirectory;
    QPushButton* btnCancel;
    // The chosen folder, set when the dialog closes with OK.
    QString Directory;

    // The folder the tree stands on.
    QString CurrentFolder() const;
    // Moves the tree to the folder when it exists; otherwise the tree stays where it was.
    void SetCurrentFolder(const QString& folder);
    void btnSetDirectoryClick();
    // Enter moves the tree to the typed folder (and does not close the dialog): true when the
    // key was taken.
    bool DirectoryEditKeyPress(int Key);
    // Leaving the edit moves the tree the same way.
    void DirectoryEditExit();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QFileSystemModel* FModel;
};

extern TDirectoryForm* DirectoryForm;
