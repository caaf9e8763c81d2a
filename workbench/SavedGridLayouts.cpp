/*
 * Provides a tool dialog over the "grids" folder under InstallDir that saves a grid's column
 * layout to a named file, restores one, or removes one, depending on Mode (0 save, 1 restore, 2
 * manage). Showing the dialog lists the folder's entries, leaving out the map and its lock file;
 * buttons act on the current item. A save writes the file whole through QSaveFile and then records
 * QueryHash → file name in the map's "grids" section. RestoreMappedLayout works without showing
 * the dialog: it looks the hash up in that map and loads the named file into Grid. Any name from
 * the user or the map passes LayoutNameProblem before it becomes a path.
 */
#include "workbench/SavedGridLayouts.h"

#include "core/session/SessionState.h"
#include "core/util/JoinPath.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/UiScale.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QSaveFile>
#include <QVBoxLayout>

// Set by each constructor to the new dialog; the destructor clears it only while it still points
// at that dialog.
TSavedGridsForm* SavedGridsForm = nullptr;

namespace {

// Both the folder's name and the map's INI section name.
const QString kGrids = QStringLiteral("grids");
const QString kMapName = QStringLiteral("gridmap.map");
const QString kRestoreFailed = QStringLiteral("Error restoring grid layout.");

} // namespace

// Qt::Tool makes it a tool window of its parent.
TSavedGridsForm::TSavedGridsForm(QWidget* parent) : QDialog(parent, Qt::Tool)
{
    setObjectName(QStringLiteral("SavedGridsForm"));
    setWindowTitle(QStringLiteral("Saved Grid Layouts"));
    setSizeGripEnabled(true);
    GridsListBox = new QListWidget(this);
    GridsListBox->setObjectName(QStringLiteral("GridsListBox"));
    SaveRestoreButton = new QPushButton(QStringLiteral("Save"), this);
    SaveRestoreButton->setObjectName(QStringLiteral("SaveRestoreButton"));
    // It is enabled only while a listed item is current and selected (see GridsListBoxClick).
    SaveRestoreButton->setEnabled(false);
    CancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    NewButton = new QPushButton(QStringLiteral("New/Add"), this);
    NewButton->setObjectName(QStringLiteral("NewButton"));
    RemoveButton = new QPushButton(QStringLiteral("Remove"), this);
    RemoveButton->setObjectName(QStringLiteral("RemoveButton"));
    // No button becomes the default one when it takes focus, so Enter does not press one on its
    // own.
    for (QPushButton* b : {SaveRestoreButton, CancelButton, NewButton, RemoveButton})
        b->setAutoDefault(false);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(SaveRestoreButton);
    buttons->addWidget(CancelButton);
    buttons->addSpacing(Scaled(12));
    buttons->addWidget(NewButton);
    buttons->addWidget(RemoveButton);
    buttons->addStretch(1);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(GridsListBox, 1);
    layout->addLayout(buttons);
    resize(Scaled(QSize(330, 220)));

    // Every selection change re-decides whether Save/Restore can be pressed.
    connect(GridsListBox, &QListWidget::itemSelectionChanged, this, [this] { GridsListBoxClick(); });
    connect(GridsListBox, &QListWidget::itemDoubleClicked, this, [this] { GridsListBoxDblClick(); });
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(NewButton, &QPushButton::clicked, this, [this] { NewButtonClick(); });
    connect(SaveRestoreButton, &QPushButton::clicked, this, [this] { SaveRestoreButtonClick(); });
    connect(RemoveButton, &QPushButton::clicked, this, [this] { RemoveButtonClick(); });
    SavedGridsForm = this;
}

TSavedGridsForm::~TSavedGridsForm()
{
    if (SavedGridsForm == this)
        SavedGridsForm = nullptr;
}

QString TSavedGridsForm::GridsFolder()
{
    // The folder is not created here; a save creates it with mkpath.
    return JoinPath({InstallDir, kGrids});
}

QString TSavedGridsForm::LayoutPath(const QString& name)
{
    // The name is joined unchecked, so callers holding a name from the user or the map check it
    // with LayoutNameProblem first.
    return JoinPath({InstallDir, kGrids, name});
}

QString TSavedGridsForm::MapFile()
{
    return JoinPath({GridsFolder(), kMapName});
}

QString TSavedGridsForm::LayoutNameProblem(const QString& name)
{
    // Trimming is used only for the emptiness test; the other checks see the name as typed, so " a
    // " passes.
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return QStringLiteral("A layout name may not be empty.");
    if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')))
        return QStringLiteral("A layout name may not hold \"/\" or \"\\\".");
    if (name == QLatin1String(".") || name == QLatin1String(".."))
        return QStringLiteral("A layout name may not be \".\" or \"..\".");
    // A line break would split the map's line, and other control characters are no name.
    for (const QChar c : name)
        if (c.category() == QChar::Other_Control)
            return QStringLiteral("A layout name may not hold a line break or a control character.");
    // The lock file's path comes from the INI layer, so only its file name is compared. The
    // comparison ignores case, so "GRIDMAP.MAP" is refused too.
    const QString lockName = QFileInfo(IniLockFileName(MapFile())).fileName();
    for (const QString& taken : {kMapName, lockName})
        if (name.compare(taken, Qt::CaseInsensitive) == 0)
            return QStringLiteral("The name \"%1\" is taken by the map of the layouts.").arg(taken);
    // The writer's temporary files: one left by a killed save is removed by that name.
    static const QRegularExpression temporary(QStringLiteral("\\.tmp-[A-Za-z0-9]{6}$"));
    // For example, "notes.tmp-a1B2c3" is refused, while "notes.tmp-abc" passes because only six
    // letters or digits after ".tmp-" match.
    if (temporary.match(name).hasMatch())
        return QStringLiteral("The name \"%1\" is that of a temporary file.").arg(name);
    return {};
}

void TSavedGridsForm::showEvent(QShowEvent* event)
{
    // The list is rebuilt on every show, so files added or removed since then appear, and New
    // follows the current Mode.
    LoadLayoutList();
    QDialog::showEvent(event);
}

void TSavedGridsForm::LoadLayoutList()
{
    // Manage mode (2) only removes, so it may not add names.
    NewButton->setEnabled(Mode != 2);
    GridsListBox->clear();
    const QDir dir(GridsFolder());
    if (!dir.exists())
        return;
    // The map's lock file is the INI layer's, not a layout.
    const QString lockName = QFileInfo(IniLockFileName(MapFile())).fileName();
    // Hidden and system entries and subfolders are listed as well, in the folder's own order.
    for (const QString& name :
         dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted))
        if (name != kMapName && name != lockName)
            GridsListBox->addItem(name);
    // After the clear no item is current, so this disables Save/Restore again.
    GridsListBoxClick();
}

void TSavedGridsForm::GridsListBoxClick()
{
    // An item can stay current after its selection is cleared, so both conditions are needed.
    SaveRestoreButton->setEnabled(GridsListBox->currentItem() && GridsListBox->currentItem()->isSelected());
}

void TSavedGridsForm::GridsListBoxDblClick()
{
    // A double click acts only in restore mode; in save mode it never overwrites a file.
    if (Mode == 1 && GridsListBox->currentItem())
        SaveRestoreButtonClick();
}

void TSavedGridsForm::SelectName(const QString& name)
{
    // Cleared first, so a name that is not listed leaves nothing current and the button disabled.
    GridsListBox->clearSelection();
    GridsListBox->setCurrentItem(nullptr);
    // The first item whose text equals the name exactly, case included.
    for (int i = 0; i < GridsListBox->count(); ++i)
        if (GridsListBox->item(i)->text() == name) {
            GridsListBox->setCurrentRow(i);
            break;
        }
    GridsListBoxClick();
}

void TSavedGridsForm::NewButtonClick()
{
    QString name;
    if (!Dialogs().InputQuery(QStringLiteral("Enter Layout Identifier"), QStringLiteral("Enter Layout Name"), name) ||
        name.isEmpty())
        return;
    // The name becomes a file of the layouts' folder: it must stay a plain name in it.
    const QString problem = LayoutNameProblem(name);
    if (!problem.isEmpty()) {
        Dialogs().MessageDlg(problem, mtError, mbOK);
        return;
    }
    // A name already listed, whatever its case, is dropped without a word, and the listed one is
    // not selected.
    for (int i = 0; i < GridsListBox->count(); ++i)
        if (GridsListBox->item(i)->text().compare(name, Qt::CaseInsensitive) == 0)
            return;
    // The name is only listed; no file exists until Save is pressed with it current.
    GridsListBox->addItem(name);
    SelectName(name);
    // Focus moves to Save, so the next Enter or Space saves under the new name.
    if (SaveRestoreButton->isEnabled())
        SaveRestoreButton->setFocus();
}

bool TSavedGridsForm::LoadLayout(const QString& path)
{
    QByteArray layout;
    try {
        layout = ReadBoundedFile(path);
    } catch (const Exception& e) {
        // A file that cannot be read says which and why; one that reads but holds no layout
        // needs no more than the plain message.
        Dialogs().MessageDlg(kRestoreFailed + QLatin1Char('\n') + e.Message(), mtError, mbOK);
        return false;
    }
    try {
        // With no grid the file still counts as loaded and true is returned.
        if (Grid)
            Grid->LoadColumns(layout);
        return true;
    } catch (const Exception&) {
        Dialogs().MessageDlg(kRestoreFailed, mtError, mbOK);
        return false;
    }
}

void TSavedGridsForm::SaveRestoreButtonClick()
{
    QListWidgetItem* item = GridsListBox->currentItem();
    if (!item || Mode == 2)
        return;
    // In restore mode the name is not checked, since it comes from the folder's own listing.
    const QString path = LayoutPath(item->text());
    if (Mode == 1) {
        if (!QFileInfo::exists(path)) {
            Dialogs().MessageDlg(QStringLiteral("Layout not found -->") + path, mtError, mbOK);
            return;
        }
        // The dialog is accepted even when loading failed and its error box was shown.
        LoadLayout(path);
        accept();
        return;
    }
    // A file put in the folder by other means is listed, but only a layout name is saved to.
    if (const QString problem = LayoutNameProblem(item->text()); !problem.isEmpty()) {
        Dialogs().MessageDlg(problem, mtError, mbOK);
        return;
    }
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(GridsFolder())) {
        Dialogs().MessageDlg(QStringLiteral("Error creating grids directory -->grids"), mtError, mbOK);
        return;
    }
    // Without a grid nothing is written and the dialog stays open.
    if (!Grid)
        return;
    // Written whole or not at all: a failed save keeps the layout saved before.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(Grid->SaveColumns()) < 0 || !file.commit()) {
        Dialogs().MessageDlg(QStringLiteral("Error saving grid layout -->") + path + QStringLiteral("\n") +
                                 file.errorString(),
                             mtError, mbOK);
        return;
    }
    try {
        // Written only after the layout file is committed; if the map fails, the new file stays
        // and the dialog stays open.
        WriteMapEntry(MapFile(), path, QueryHash);
    } catch (const Exception& e) {
        Dialogs().MessageDlg(e.Message(), mtError, mbOK);
        return;
    }
    accept();
}

void TSavedGridsForm::WriteMapEntry(const QString& MapFile, const QString& LayoutPath, const QString& Hash)
{
    // A blank hash records no entry; the layout file saved above is kept. The key is the hash, and
    // the value is the file name only.
    if (Hash.trimmed().isEmpty())
        return;
    // The map is opened in the layout's own folder under the map's file name.
    TIniFile map(JoinPath({QFileInfo(LayoutPath).path(), QFileInfo(MapFile).fileName()}));
    map.WriteString(kGrids, Hash, QFileInfo(LayoutPath).fileName());
}

void TSavedGridsForm::RemoveButtonClick()
{
    QListWidgetItem* item = GridsListBox->currentItem();
    if (!item)
        return;
    const QString name = item->text();
    const QString path = LayoutPath(name);
    // A missing file, or one that cannot be removed, leaves both the list and the map unchanged.
    if (!QFileInfo::exists(path) || !QFile::remove(path))
        return;
    // Deleting a QListWidgetItem also takes it out of its list.
    delete item;
    GridsListBoxClick();
    // Every map entry that named the removed layout goes with it; entries of other layouts stay.
    if (!QFileInfo::exists(MapFile()))
        return;
    try {
        // The callback returns true only when it deleted at least one key.
        UpdateIniFile(MapFile(), [&](IniDocument& doc) {
            bool changed = false;
            for (const QString& key : doc.Keys(kGrids))
                if (doc.Value(kGrids, key).value_or(QString()) == name)
                    changed = doc.DeleteKey(kGrids, key) || changed;
            return changed;
        });
    } catch (const Exception& e) {
        Dialogs().MessageDlg(e.Message(), mtError, mbOK);
    }
}

void TSavedGridsForm::RestoreMappedLayout(const QString& Hash)
{
    // With no map file nothing is read and the last reported error is kept.
    if (!QFileInfo::exists(MapFile()))
        return;
    TIniFile map(MapFile());
    // A hash with no entry yields an empty name, which returns below.
    const QString name = map.ReadString(kGrids, Hash, QString());
    // Said once rather than after every query that runs while the map stays unreadable.
    const QString mapError = map.ReadError();
    // For example, a first failure is shown and the same failure on the next query is not. After a
    // good read the stored error becomes empty, so a later failure is shown again.
    if (!mapError.isEmpty() && mapError != FReportedMapError)
        Dialogs().MessageDlg(kRestoreFailed + QLatin1Char('\n') + mapError, mtError, mbOK);
    FReportedMapError = mapError;
    // Only a plain name in the layouts' folder: a map edited by hand cannot reach other files.
    if (name.isEmpty() || !LayoutNameProblem(name).isEmpty())
        return;
    const QString path = LayoutPath(name);
    // A mapped layout that is there but cannot be read is said, not passed over.
    if (QFileInfo::exists(path))
        LoadLayout(path);
}
