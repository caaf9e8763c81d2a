// The scripting dialog: the tables to script, the file layout (one file for all, or one file per
// table in a chosen folder) and the script options; it writes the script files itself.
#pragma once

#include "core/session/ServerKind.h"
#include "core/util/VersionNumbers.h"
#include "platform/dmo/SQLDMO.h"
#include "platform/ui/Dialogs.h"

#include <QDialog>
#include <QStringList>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QListWidget;
class QPushButton;
class QRadioButton;
class QStatusBar;
class QToolButton;

class TScriptForm : public QDialog {
    Q_OBJECT
public:
    explicit TScriptForm(QWidget* parent = nullptr);

    // Set by the caller before showing.
    TServerKind ServerKind = skUnknown;
    TVersionNumbers ServerVersion;
    dmo::TSQLServerPtr SQLServer;
    QString DatabaseName;

    QListWidget* lbTables;
    QListWidget* lbScriptTables;
    QToolButton* sbAddOne;
    QToolButton* sbAddAll;
    QToolButton* sbRemoveOne;
    QToolButton* sbRemoveAll;
    QCheckBox* cbxDoDropTable;
    QCheckBox* cbxScriptIndex;
    QCheckBox* cbxOmitComments;
    QPushButton* MoreOptionsButton;
    QGroupBox* rgOptions;
    QRadioButton* rbOneFile;  // "Save All Scripts to One File", item 0
    QRadioButton* rbEachFile; // "Save Each Script to a File", item 1
    QCheckBox* cbxCloseWindow;
    QCheckBox* cbxAutoOpenScript;
    QComboBox* ScriptTypeCombo;
    QPushButton* BuildScriptButton;
    QPushButton* CloseButton;
    QStatusBar* StatusBar1;
    // The one-file layout's save dialog; its FileName is the file last written.
    TFileDialogOptions SaveDialog1;

    void rgOptionsClick();
    void sbAddOneClick();
    void sbRemoveOneClick();
    void sbAddAllClick();
    void sbRemoveAllClick();
    void MoreOptionsButtonClick();
    // Errors of the scripts and the files reach the application's error box.
    void BuildScriptButtonClick();
    // The same, the errors passed to the caller.
    void BuildScripts();

    // The script lines of one table by the kind and the chosen format.
    QStringList TableScript(const QString& table) const;
    // The script as it goes to a file: one that drops MySQL tables is wrapped so that it runs
    // whatever order the tables' foreign keys ask for.
    QStringList RunnableAgain(QStringList script) const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    // 0 MySQL, 1 MS Access, 2 the connection's own dialect.
    int Format() const;
    // The option bits of the data module's structure scripts.
    std::uint8_t StructureOptions() const;
};

extern TScriptForm* ScriptForm;
