/*
 * Builds a folder-only tree over a file system model, with a path edit above it and Set Directory
 * and Cancel buttons below. The dialog's own event filter watches the edit: Enter, Return and
 * losing focus all pass its text to SetCurrentFolder, which moves the tree only to an existing
 * folder. Set Directory copies the tree's current folder into Directory and accepts. Cancel
 * rejects and leaves Directory untouched. The tree opens on the home folder.
 */
#include "core/catalog/DirectoryForm.h"

#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

TDirectoryForm* DirectoryForm = nullptr;

TDirectoryForm::TDirectoryForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("DirectoryForm"));
    setWindowTitle(QStringLiteral("Set Directory"));

    FModel = new QFileSystemModel(this);
    // Folders only, without the . and .. entries, so the tree never offers a file.
    FModel->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot);
    FModel->setRootPath(QDir::rootPath());
    DirectoryListBox1 = new QTreeView(this);
    DirectoryListBox1->setObjectName(QStringLiteral("DirectoryListBox1"));
    DirectoryListBox1->setModel(FModel);
    DirectoryListBox1->setHeaderHidden(true);
    // The folder names only: size, type and date say nothing here.
    for (int column = 1; column < FModel->columnCount(); ++column)
        DirectoryListBox1->hideColumn(column);
    DirectoryEdit = new QLineEdit(this);
    DirectoryEdit->setObjectName(QStringLiteral("DirectoryEdit"));
    DirectoryEdit->installEventFilter(this);
    btnSetDirectory = new QPushButton(QStringLiteral("Set Directory"), this);
    btnSetDirectory->setObjectName(QStringLiteral("btnSetDirectory"));
    // Neither button is auto-default, so Enter typed in the edit presses no button.
    btnSetDirectory->setAutoDefault(false);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setAutoDefault(false);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnSetDirectory);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(DirectoryEdit);
    layout->addWidget(DirectoryListBox1, 1);
    layout->addLayout(buttons);

    connect(btnSetDirectory, &QPushButton::clicked, this, [this] { btnSetDirectoryClick(); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    SetCurrentFolder(QDir::homePath());
}

QString TDirectoryForm::CurrentFolder() const
{
    // With no current index the file path is empty, and so is Directory after Set Directory.
    return FModel->filePath(DirectoryListBox1->currentIndex());
}

void TDirectoryForm::SetCurrentFolder(const QString& folder)
{
    const QFileInfo info(folder);
    // Relative paths resolve against the process's working folder through absoluteFilePath.
    if (folder.isEmpty() || !info.isDir())
        return;
    const QModelIndex index = FModel->index(info.absoluteFilePath());
    if (!index.isValid())
        return;
    DirectoryListBox1->setCurrentIndex(index);
    DirectoryListBox1->scrollTo(index);
}

void TDirectoryForm::btnSetDirectoryClick()
{
    Directory = CurrentFolder();
    accept();
}

bool TDirectoryForm::DirectoryEditKeyPress(int Key)
{
    if (Key != Qt::Key_Return && Key != Qt::Key_Enter)
        return false;
    SetCurrentFolder(DirectoryEdit->text());
    return true;
}

void TDirectoryForm::DirectoryEditExit()
{
    SetCurrentFolder(DirectoryEdit->text());
}

bool TDirectoryForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == DirectoryEdit) {
        if (event->type() == QEvent::KeyPress) {
            // Only an Enter key that was taken is swallowed. Every other key goes on to QDialog's
            // filter, and so does the focus-out event after DirectoryEditExit, so the edit behaves
            // normally.
            if (DirectoryEditKeyPress(static_cast<QKeyEvent*>(event)->key()))
                return true;
        } else if (event->type() == QEvent::FocusOut) {
            DirectoryEditExit();
        }
    }
    return QDialog::eventFilter(watched, event);
}
