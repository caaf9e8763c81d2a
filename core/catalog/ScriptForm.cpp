/*
 * Scripting dialog: the user moves tables into the script list, picks drop, comment and file
 * options and a target format, then builds. BuildScripts takes the script list in order and asks
 * TableScript for each table's lines, which are chosen by the connected server kind and Format().
 * RunnableAgain wraps the lines with foreign-key switches when drop statements are written.
 * Scripts go either to one file picked in the save dialog or to one file per table in a folder
 * picked through DirectoryForm, each written with WriteFileAtomically. BuildScriptButtonClick
 * reports the errors of a build.
 */
#include "core/catalog/ScriptForm.h"

#include "core/catalog/AdvancedScriptOptions.h"
#include "core/catalog/DirectoryForm.h"
#include "core/catalog/SqlServerLoginAndScripts.h"
#include "core/catalog/StructureScripts.h"
#include "core/catalog/TableScripters.h"
#include "core/session/DataModule.h"
#include "core/util/AtomicFile.h"
#include "core/util/JoinPath.h"
#include "core/util/SafeFileName.h"
#include "core/util/ScreenCursor.h"
#include "platform/SysUtils.h"
#include "platform/ui/Application.h"
#include "platform/ui/Dialogs.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QToolButton>
#include <QVBoxLayout>

TScriptForm* ScriptForm = nullptr;

namespace {

void MoveItem(QListWidget* from, int row, QListWidget* to)
{
    // A row of -1, as currentRow gives when nothing is selected, moves nothing.
    if (row < 0 || row >= from->count())
        return;
    to->addItem(from->takeItem(row));
}

void MoveAll(QListWidget* from, QListWidget* to)
{
    // Row 0 is taken each time, so the moved items keep their order at the end of the target list.
    while (from->count() > 0)
        to->addItem(from->takeItem(0));
}

QByteArray TextOf(const QStringList& lines)
{
    // Every line, including the last, ends with a newline, and the text is encoded as UTF-8.
    QString text;
    for (const QString& line : lines)
        text += line + QLatin1Char('\n');
    return text.toUtf8();
}

} // namespace

TScriptForm::TScriptForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ScriptForm"));
    setWindowTitle(QStringLiteral("Scripting Options"));

    auto list = [this](QListWidget*& box, const char* name) {
        box = new QListWidget(this);
        box->setObjectName(QLatin1String(name));
        box->setSelectionMode(QAbstractItemView::SingleSelection);
    };
    list(lbTables, "lbTables");
    list(lbScriptTables, "lbScriptTables");
    auto button = [this](QToolButton*& b, const char* name, const char* caption) {
        b = new QToolButton(this);
        b->setObjectName(QLatin1String(name));
        b->setText(QLatin1String(caption));
    };
    button(sbAddOne, "sbAddOne", ">");
    button(sbAddAll, "sbAddAll", ">>");
    button(sbRemoveOne, "sbRemoveOne", "<");
    button(sbRemoveAll, "sbRemoveAll", "<<");

    auto* scripting = new QGroupBox(QStringLiteral(" Scripting Options "), this);
    auto box = [](QCheckBox*& b, QWidget* parent, const char* name, const char* caption) {
        b = new QCheckBox(QLatin1String(caption), parent);
        b->setObjectName(QLatin1String(name));
    };
    box(cbxDoDropTable, scripting, "cbxDoDropTable", "Add Drop Table to Script");
    box(cbxScriptIndex, scripting, "cbxScriptIndex", "Include Keys ");
    // The box is checked and disabled, so the user cannot leave keys out of the scripts built with
    // StructureOptions.
    cbxScriptIndex->setChecked(true);
    cbxScriptIndex->setEnabled(false);
    box(cbxOmitComments, scripting, "cbxOmitComments", " Omit Comments");
    MoreOptionsButton = new QPushButton(QStringLiteral("More Options"), scripting);
    MoreOptionsButton->setObjectName(QStringLiteral("MoreOptionsButton"));
    auto* scriptingLayout = new QVBoxLayout(scripting);
    scriptingLayout->addWidget(cbxDoDropTable);
    scriptingLayout->addWidget(cbxScriptIndex);
    scriptingLayout->addWidget(cbxOmitComments);
    scriptingLayout->addWidget(MoreOptionsButton);

    rgOptions = new QGroupBox(QStringLiteral(" File Options "), this);
    rgOptions->setObjectName(QStringLiteral("rgOptions"));
    rbOneFile = new QRadioButton(QStringLiteral("Save All Scripts to One File"), rgOptions);
    rbOneFile->setObjectName(QStringLiteral("rbOneFile"));
    rbEachFile = new QRadioButton(QStringLiteral("Save Each Script to a File"), rgOptions);
    rbEachFile->setObjectName(QStringLiteral("rbEachFile"));
    rbOneFile->setChecked(true);
    auto* fileLayout = new QVBoxLayout(rgOptions);
    fileLayout->addWidget(rbOneFile);
    fileLayout->addWidget(rbEachFile);

    box(cbxCloseWindow, this, "cbxCloseWindow", "Close this window on completion");
    box(cbxAutoOpenScript, this, "cbxAutoOpenScript", "Open script in query memo");
    // The box is enabled only by showEvent and rgOptionsClick, and only while one file is chosen.
    cbxAutoOpenScript->setEnabled(false);
    ScriptTypeCombo = new QComboBox(this);
    ScriptTypeCombo->setObjectName(QStringLiteral("ScriptTypeCombo"));
    ScriptTypeCombo->addItems({QStringLiteral("MySQL"), QStringLiteral("MS Access")});
    ScriptTypeCombo->setPlaceholderText(QStringLiteral("Native"));
    // With no item selected the combo shows "Native" and Format() returns 2; items 0 and 1 are
    // formats 0 and 1.
    ScriptTypeCombo->setCurrentIndex(-1);
    BuildScriptButton = new QPushButton(QStringLiteral("Build Scripts"), this);
    BuildScriptButton->setObjectName(QStringLiteral("BuildScriptButton"));
    CloseButton = new QPushButton(QStringLiteral("Close"), this);
    CloseButton->setObjectName(QStringLiteral("CloseButton"));
    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    SaveDialog1.Filter = QStringLiteral("SQL Scripts|*.sql|Text Files|*.txt|All Files|*.*");

    auto* lists = new QGridLayout;
    lists->addWidget(new QLabel(QStringLiteral("Available Tables:"), this), 0, 0);
    lists->addWidget(new QLabel(QStringLiteral("Script Tables:"), this), 0, 2);
    lists->addWidget(lbTables, 1, 0);
    auto* moves = new QVBoxLayout;
    moves->addStretch();
    for (QToolButton* b : {sbAddOne, sbAddAll, sbRemoveOne, sbRemoveAll})
        moves->addWidget(b);
    moves->addStretch();
    lists->addLayout(moves, 1, 1);
    lists->addWidget(lbScriptTables, 1, 2);
    auto* format = new QHBoxLayout;
    format->addWidget(new QLabel(QStringLiteral("Format:"), this));
    format->addWidget(ScriptTypeCombo, 1);
    auto* side = new QVBoxLayout;
    side->addWidget(scripting);
    side->addWidget(rgOptions);
    side->addWidget(cbxCloseWindow);
    side->addWidget(cbxAutoOpenScript);
    side->addLayout(format);
    side->addStretch();
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BuildScriptButton);
    buttons->addWidget(CloseButton);
    auto* top = new QHBoxLayout;
    top->addLayout(lists, 1);
    top->addLayout(side);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addLayout(buttons);
    layout->addWidget(StatusBar1);

    connect(sbAddOne, &QToolButton::clicked, this, [this] { sbAddOneClick(); });
    connect(sbAddAll, &QToolButton::clicked, this, [this] { sbAddAllClick(); });
    connect(sbRemoveOne, &QToolButton::clicked, this, [this] { sbRemoveOneClick(); });
    connect(sbRemoveAll, &QToolButton::clicked, this, [this] { sbRemoveAllClick(); });
    connect(lbTables, &QListWidget::itemDoubleClicked, this, [this] { sbAddOneClick(); });
    connect(lbScriptTables, &QListWidget::itemDoubleClicked, this, [this] { sbRemoveOneClick(); });
    connect(rbOneFile, &QRadioButton::clicked, this, [this] { rgOptionsClick(); });
    connect(rbEachFile, &QRadioButton::clicked, this, [this] { rgOptionsClick(); });
    connect(MoreOptionsButton, &QPushButton::clicked, this, [this] { MoreOptionsButtonClick(); });
    connect(BuildScriptButton, &QPushButton::clicked, this, [this] { BuildScriptButtonClick(); });
    connect(CloseButton, &QPushButton::clicked, this, &QDialog::reject);
}

void TScriptForm::showEvent(QShowEvent* event)
{
    // Each showing starts with an empty script list; the available list is left as it is.
    lbScriptTables->clear();
    cbxAutoOpenScript->setEnabled(rbOneFile->isChecked());
    // Advanced options apply only to SQL Server 7 scripts, and that branch of TableScript ignores
    // the format, so the combo is disabled there.
    MoreOptionsButton->setVisible(ServerKind == skMSSQL7);
    ScriptTypeCombo->setEnabled(ServerKind != skMSSQL7);
    CentreOnMainWindow(this);
    QDialog::showEvent(event);
}

void TScriptForm::rgOptionsClick()
{
    if (rbEachFile->isChecked()) {
        cbxAutoOpenScript->setEnabled(false);
        cbxAutoOpenScript->setChecked(false);
    } else {
        cbxAutoOpenScript->setEnabled(true);
    }
}

void TScriptForm::sbAddOneClick()
{
    MoveItem(lbTables, lbTables->currentRow(), lbScriptTables);
}

void TScriptForm::sbRemoveOneClick()
{
    MoveItem(lbScriptTables, lbScriptTables->currentRow(), lbTables);
}

void TScriptForm::sbAddAllClick()
{
    MoveAll(lbTables, lbScriptTables);
}

void TScriptForm::sbRemoveAllClick()
{
    MoveAll(lbScriptTables, lbTables);
}

void TScriptForm::MoreOptionsButtonClick()
{
    if (AdvancedScriptOptions)
        AdvancedScriptOptions->exec();
}

int TScriptForm::Format() const
{
    const int index = ScriptTypeCombo->currentIndex();
    // Format 0 is MySQL, 1 is MS Access, and 2 is the connected server's own form (the "Native"
    // placeholder).
    return index < 0 ? 2 : index;
}

std::uint8_t TScriptForm::StructureOptions() const
{
    std::uint8_t options = 0;
    if (cbxDoDropTable->isChecked())
        options |= ssDropTable;
    if (cbxScriptIndex->isChecked())
        options |= ssWriteKeys;
    if (!cbxOmitComments->isChecked())
        options |= ssHeader;
    return options;
}

QStringList TScriptForm::TableScript(const QString& table) const
{
    QStringList lines;
    const int format = Format();
    switch (ServerKind) {
    case skMSSQL7: {
        // The flags start at zero when there is no advanced options dialog. Bit 0x4 is always set,
        // and bit 0x1 follows the drop-table box.
        std::uint32_t first = 0, second = 0;
        if (AdvancedScriptOptions)
            AdvancedScriptOptions->GetScriptFlags(first, second);
        first |= 0x4;
        if (cbxDoDropTable->isChecked())
            first |= 0x1;
        ScriptDMOObject(SQLServer.get(), DatabaseName, table, QString(), &lines, static_cast<int>(first),
                        static_cast<int>(second));
        break;
    }
    case skMySQL:
        // For a MySQL server, format 1 converts the structure to an MS Access script. Formats 0
        // and 2 both give MySQL's own script, through BuildMySQLCreateScript when the server
        // version has SHOW CREATE TABLE and through BuildMySQLTableScript otherwise.
        if (format == 1) {
            TMySQLScripter scripter;
            scripter.Target = stMSAccess;
            scripter.Query = OveltDM1->MySQLInfoQuery;
            scripter.BuildScript(table);
            lines = scripter.Script;
        } else if (MySQLServerHasShowCreateTable(ServerVersion)) {
            BuildMySQLCreateScript(table, lines, StructureOptions());
        } else {
            BuildMySQLTableScript(table, lines, StructureOptions());
        }
        break;
    case skAccess:
        // For Access, format 0 converts to a MySQL script, while formats 1 and 2 give the Access
        // script itself. Any other server kind yields no lines.
        if (format == 0) {
            TMSAccessScripter scripter;
            scripter.Target = stMySQL;
            scripter.Connection = OveltDM1->MainADOConnection;
            scripter.SchemaDataSet = OveltDM1->ADOExtraDataSet;
            scripter.BuildScript(table);
            lines = scripter.Script;
        } else {
            BuildAccessTableScript(table, lines, StructureOptions());
        }
        break;
    default: break;
    }
    return lines;
}

QStringList TScriptForm::RunnableAgain(QStringList script) const
{
    // Dropping a table that another one references fails while the server checks foreign keys,
    // and so does creating the referencing table first: the checks are off while the script runs.
    if (ServerKind == skMySQL && Format() != 1 && cbxDoDropTable->isChecked()) {
        // Format 1 writes Access text, so only MySQL output gets the wrapper: "SET
        // FOREIGN_KEY_CHECKS=0;" and a blank line first, and "SET FOREIGN_KEY_CHECKS=1;" last.
        // Prepending in reverse order puts the SET line at the top.
        script.prepend(QString());
        script.prepend(QStringLiteral("SET FOREIGN_KEY_CHECKS=0;"));
        script << QStringLiteral("SET FOREIGN_KEY_CHECKS=1;");
    }
    return script;
}

void TScriptForm::BuildScriptButtonClick()
{
    // Exceptions of other kinds propagate out of the slot. Without an application object the
    // message goes straight to a dialog.
    try {
        BuildScripts();
    } catch (const Exception& e) {
        if (TApplication* app = Application())
            app->HandleException(e);
        else
            Dialogs().MessageDlg(e.Message(), mtError, mbOK);
    } catch (const std::exception& e) {
        // A standard exception is wrapped so that both paths report it as the same Exception type.
        const Exception wrapped(QString::fromUtf8(e.what()));
        if (TApplication* app = Application())
            app->HandleException(wrapped);
        else
            Dialogs().MessageDlg(wrapped.Message(), mtError, mbOK);
    }
}

void TScriptForm::BuildScripts()
{
    QStringList tables;
    // Tables are scripted in the order of the script list.
    for (int i = 0; i < lbScriptTables->count(); ++i)
        tables << lbScriptTables->item(i)->text();

    if (rbEachFile->isChecked()) {
        // A missing or cancelled directory form ends the build without writing anything or closing
        // the window.
        if (!DirectoryForm || DirectoryForm->exec() != QDialog::Accepted)
            return;
        const QString folder = DirectoryForm->Directory;
        // There is one entry per table, at the same index. An entry is empty when the name cannot
        // become a file name, and it differs from the table's own safe name when tables would
        // share a file.
        const std::vector<std::optional<QString>> files = DistinctSafeFileNames(tables, QStringLiteral(".sql"));
        QStringList moved;
        {
            // The hourglass lives in this block so the cursor is restored before the information
            // dialog below.
            THourglass busy;
            for (qsizetype i = 0; i < tables.size(); ++i) {
                const QString& table = tables[i];
                // A name that cannot be a file name inside the folder ends the run here, as a file
                // that cannot be created does; the files already written stay.
                if (!files[i])
                    throw Exception(
                        QStringLiteral("The script of table \"%1\" cannot be written: its name is no file name.")
                            .arg(table));
                // Each table gets its own wrapped script, so each file can run on its own.
                WriteFileAtomically(JoinPath({folder, *files[i]}), TextOf(RunnableAgain(TableScript(table))));
                // A file name other than the table's safe name plus ".sql" means another name had
                // to be picked. It is listed as "table -> file".
                if (*files[i] != *SafeFileName(table) + QStringLiteral(".sql"))
                    moved << QStringLiteral("%1 -> %2").arg(table, *files[i]);
            }
        }
        if (!moved.isEmpty())
            Dialogs().MessageDlg(QStringLiteral("Some tables give the same file name. Their scripts were written "
                                                "to other files:\n%1")
                                     .arg(moved.join(QLatin1Char('\n'))),
                                 mtInformation, mbOK);
    } else {
        // The dialog works on a copy, and only the chosen file name is stored back, so the next
        // build starts from it.
        TFileDialogOptions options = SaveDialog1;
        const QString file = Dialogs().SaveFileDialog(options);
        // An empty name means the user cancelled: nothing is written and the window stays open.
        if (file.isEmpty())
            return;
        SaveDialog1.FileName = file;
        THourglass busy;
        // The file is replaced once every script was made: a failing table leaves the old file.
        QStringList all;
        // Two blank lines follow each table. With no tables, the file holds only the lines
        // RunnableAgain adds, if any.
        for (const QString& table : tables)
            all << TableScript(table) << QString() << QString();
        WriteFileAtomically(file, TextOf(RunnableAgain(all)));
    }
    // This is reached only after every script was written; a thrown error or a cancelled dialog
    // returns earlier and keeps the window open.
    if (cbxCloseWindow->isChecked())
        accept();
}
