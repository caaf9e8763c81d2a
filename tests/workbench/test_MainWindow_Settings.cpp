// The options of the main window as a user meets them: what an empty store gives, what the
// settings page and the window's own changes leave in the store at close, and what the next start
// makes of it; values that do not read; the auto-run key; the editor's lists; the fresh store.
#include "core/connect/StoredLogins.h"
#include "core/session/QueryHistory.h"
#include "core/sql/StatementText.h"
#include "core/util/SettingsKey.h"
#include "platform/Paths.h"
#include "platform/Registry.h"
#include "platform/ui/RadioGroup.h"
#include "platform/ui/SyntaxMemo.h"
#include "platform/ui/UiScale.h"
#include "tests/workbench/WorkbenchTestSupport.h"
#include "workbench/MessagesWindow.h"
#include "workbench/NumberEdit.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QTabWidget>

#include <gtest/gtest.h>

namespace {

// Calling the helper in a namespace-scope initialiser makes it run once, before any test body; the
// bool exists only to force that call.
const bool registered = UseWorkbenchTestApplication();

// Literals in this file go through UTF-8, so store names and values compare as QStrings whatever
// characters they hold.
QString S(const char* text)
{
    return QString::fromUtf8(text);
}

// The second argument of OpenKey creates the options section when it is absent; a failed ASSERT
// here returns only from this helper, not from the calling test. A name given twice keeps the
// later value.
void StoreOptions(const std::vector<std::pair<QString, QString>>& values)
{
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(InitializationKey(), true));
    for (const auto& [name, value] : values)
        reg.WriteString(name, value);
}

// The "<missing>" marker lets a test tell a value that was never written from one written as an
// empty string.
QString StoredOption(const QString& name)
{
    TRegistry reg;
    if (!reg.OpenKeyReadOnly(InitializationKey()) || !reg.ValueExists(name))
        return QStringLiteral("<missing>");
    return reg.ReadString(name);
}

// Each character goes to the target as a key press with key code 0 and the character as its text,
// sent straight to the widget without passing focus or shortcuts, and with no release.
void Type(QWidget* target, const QString& text)
{
    for (QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(target, &press);
    }
}

// A key as the window system would deliver it to the focused widget, shortcuts first.
void PressKey(int key)
{
    // The event goes to whichever widget has focus, so callers must give focus first; with no
    // focused widget the helper stops here.
    QWidget* target = QApplication::focusWidget();
    ASSERT_TRUE(target);
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(target, &release);
}

void ClickItem(TRadioGroup* group, int item)
{
    // Item numbers count the group's buttons in the order findChildren returns them; click() runs
    // the same handlers a mouse click would.
    group->findChildren<QAbstractButton*>().at(item)->click();
}

class Settings : public WorkbenchWindowTest {
protected:
    // The base receives false; the window it sets up is the one every test starts from.
    Settings() : WorkbenchWindowTest(false) {}

    // What the store holds before the first window is made.
    virtual void PrepareStore() {}
    void SetUp() override
    {
        // The store is filled before the base set-up, because the first window reads the store
        // when it is made and would otherwise see an empty one.
        PrepareStore();
        WorkbenchWindowTest::SetUp();
    }

    // Quits as the user does (the close handlers save) and starts a new window on the same store.
    void Restart()
    {
        // close() returns false when a close handler refuses, so a refused close stops the test
        // before the old window is deleted.
        ASSERT_TRUE(FForm->close());
        delete FForm;
        // The new window gets the same argument as every window in these tests and reads the store
        // the old one just wrote.
        FForm = new TOveltForm({QStringLiteral("tavlo")});
        FForm->show();
        // FormActivate is called directly after show, so the start-up work it does runs without
        // waiting for the window system to activate the window.
        FForm->FormActivate();
    }
};

TEST_F(Settings, AnEmptyStoreGivesTheDesignedWindow)
{
    EXPECT_EQ(FForm->size(), QSize(Scaled(620), Scaled(480)));
    EXPECT_EQ(FForm->pos(), QPoint(100, 100));
    EXPECT_EQ(FForm->SyntaxMemo1->Font().family(), QStringLiteral("Courier"));
    EXPECT_EQ(FForm->SyntaxMemo1->Font().pointSize(), 9);
    EXPECT_EQ(FForm->TimeoutEdit->text(), QStringLiteral("30"));
    EXPECT_EQ(FForm->AutoSizeMaxEdit->text(), QStringLiteral("5000"));
    EXPECT_EQ(FForm->LogLevelCombo->currentText(), QStringLiteral("Debug"));
    EXPECT_EQ(FForm->SettingsPageControl->tabPosition(), QTabWidget::West);
    EXPECT_EQ(FForm->PageControl1->tabPosition(), QTabWidget::North);
    EXPECT_EQ(FForm->PageControl2->tabPosition(), QTabWidget::North);
    EXPECT_EQ(FForm->SettingsPosRadioGroup->ItemIndex(), 3);
    EXPECT_EQ(FForm->DefaultTabCombo->currentText(), QStringLiteral("QueryTab"));
    EXPECT_EQ(FForm->PageControl1->currentWidget(), FForm->QueryTab);
    EXPECT_EQ(FForm->HotKeyExecute1->shortcut(), QKeySequence(Qt::Key_F5));
    EXPECT_FALSE(FForm->cbAutoRun->isChecked()) << "a fresh install does not run on Enter";
    EXPECT_TRUE(FForm->AutoClearQueryHistory->isChecked());
    EXPECT_EQ(FForm->UserNullEdit->text(), QStringLiteral("(null)"));
    EXPECT_EQ(FForm->QuoteCharEdit->text(), QStringLiteral("'"));
    EXPECT_EQ(FForm->spIncludeEdit->text(), QStringLiteral("*"));
    EXPECT_EQ(FForm->MessagesPanel->MessagesPanelHeight(), Scaled(50));
    // The tables list takes 18% of the window's width. At scale 1 that is 620 × 0.18 = 111.6, so a
    // stored width of 112 passes with a difference of 0.4.
    EXPECT_LE(std::abs(FForm->Options.TablesListWidth - Scaled(620) * 0.18), 0.5);
    // The data folder stays the one start-up prepared; the help index is the shipped page.
    EXPECT_EQ(InstallDir, FDataDir.path());
    EXPECT_EQ(FForm->CodeTemplatesFile(), FDataDir.path() + QStringLiteral("/codetmp.dat"));
    EXPECT_EQ(FForm->HelpIndexEdit->text(), InstallDir + QStringLiteral("/help/index.html"));
    EXPECT_EQ(FForm->MessagesForm->Memo1->font().family(), QStringLiteral("Courier"));
    // Nothing is written before the window closes.
    EXPECT_EQ(StoredOption(QStringLiteral("WindowWidth")), QStringLiteral("<missing>"));
}

TEST_F(Settings, ThePageAndTheWindowsChangesAreBackAfterARestart)
{
    FForm->activateWindow();
    // Item 1 of the tab-position group puts the main tabs at the bottom at once; the same index is
    // what the store holds after close.
    ClickItem(FForm->TabPosRadioGroup, 1);
    EXPECT_EQ(FForm->PageControl1->tabPosition(), QTabWidget::South);
    FForm->UserNullEdit->clear();
    Type(FForm->UserNullEdit, S("<nichts>"));
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSize(12);
    font.setBold(true);
    // The font dialog's answer is queued before Font1Click opens it, so the dialog returns this
    // bold 12-point font without user input.
    FDialogs->FontAnswers.assign({font});
    FForm->Font1Click();
    FForm->resize(Scaled(700), Scaled(560));
    FForm->TimeoutEdit->clear();
    Type(FForm->TimeoutEdit, S("45"));
    // The hints box is clicked first, then the structure box; a single click of a box that starts
    // ticked gives the "0" stored below.
    FForm->cbxShowTableHints->click();
    FForm->cbxShowTableHintStructure->click();
    FForm->AutoRunKeyCombo->setCurrentIndex(FForm->AutoRunKeyCombo->findText(S("F7")));
    FForm->DefaultBlankTabsCheck->click();
    // Choosing the third entry (index 2) gives two blank tabs, stored as "2" and counted again
    // after the restart.
    FForm->DefaultBlankTabsCombo->setCurrentIndex(2);
    FForm->PageControl1->setCurrentWidget(FForm->SettingsTab);
    // Three filters come built in; the fourth added below is expected fourth after the restart.
    ASSERT_EQ(FForm->FiltersListBox->count(), 3);
    FForm->FileFilterEdit->setText(S("Scripts (*.ddl)|*.ddl"));
    FForm->AddFileFilterBtn->click();
    // Every filter is saved as "name|pattern|", so four filters give the stored string with its
    // closing bar.
    FForm->SaveFiltersBtn->click();
    FForm->LimitQueryHistoryCheck->click();
    FForm->QueryHistoryLimitEdit->setText(S("40"));
    // setText does not fire the edit's leave handler, so the handler is called by hand to take the
    // limit of 40.
    FForm->QueryHistoryLimitEditExit();
    // The sync option is triggered as an action, not clicked as a box; after the restart both the
    // option and its box report it on.
    FForm->SyncColorsCheck->trigger();

    ASSERT_TRUE(FForm->close());
    EXPECT_EQ(StoredOption(S("Default Tab Location")), S("1"));
    EXPECT_EQ(StoredOption(S("DiplayNullsAs")), S("<nichts>"));
    EXPECT_EQ(StoredOption(S("BaseFont")), S("\"DejaVu Sans\", 12, [Bold], [clWindowText]"));
    EXPECT_EQ(StoredOption(S("WindowWidth")), QString::number(Scaled(700)));
    EXPECT_EQ(StoredOption(S("CommandTimeout")), S("45"));
    EXPECT_EQ(StoredOption(S("ShowTableHintStructure")), S("0"));
    EXPECT_EQ(StoredOption(S("AutoRunKey")), S("F7"));
    EXPECT_EQ(StoredOption(S("N Blank Tabs")), S("2"));
    EXPECT_EQ(StoredOption(S("User File Filters")),
              S("SQL (*.sql)|*.sql|Text (*.txt)|*.txt|All Files (*.*)|*.*|Scripts (*.ddl)|*.ddl|"));
    EXPECT_EQ(StoredOption(S("QueryHistoryLimit")), S("40"));
    EXPECT_EQ(StoredOption(S("Synch Colours")), S("1"));
    // No step above sets LastVersionRun or EncryptVer; closing writes both.
    EXPECT_EQ(StoredOption(S("LastVersionRun")), S("2.0.0.0"));
    EXPECT_EQ(StoredOption(S("EncryptVer")), S("1"));

    Restart();
    EXPECT_EQ(FForm->PageControl1->tabPosition(), QTabWidget::South);
    EXPECT_EQ(FForm->UserNullEdit->text(), S("<nichts>"));
    EXPECT_EQ(FForm->SyntaxMemo1->Font().family(), S("DejaVu Sans"));
    EXPECT_TRUE(FForm->SyntaxMemo1->Font().bold());
    EXPECT_EQ(FForm->size(), QSize(Scaled(700), Scaled(560)));
    EXPECT_EQ(FForm->Options.CommandTimeout, 45);
    EXPECT_FALSE(FForm->cbxShowTableHintStructure->isChecked());
    EXPECT_EQ(FForm->HotKeyExecute1->shortcut(), QKeySequence(Qt::Key_F7));
    EXPECT_EQ(FForm->AddedTabCount(), 2);
    EXPECT_TRUE(FForm->QueryHistoryLimitEdit->isEnabled());
    EXPECT_EQ(FForm->Options.FQueryHistoryLimit, 40);
    EXPECT_TRUE(FForm->SyncColors());
    EXPECT_TRUE(FForm->SyncColorsCheck->isChecked());
    FForm->PageControl1->setCurrentWidget(FForm->SettingsTab);
    ASSERT_EQ(FForm->FiltersListBox->count(), 4);
    EXPECT_EQ(FForm->FiltersListBox->item(3)->text(), S("Scripts (*.ddl)|*.ddl"));
}

class SettingsFromStore : public Settings {
protected:
    void PrepareStore() override
    {
        // Each bad value is paired with good ones, so the test shows that one value which does not
        // read does not stop the rest from applying.
        StoreOptions({
            {S("WindowPos"), S("-1")},
            {S("WindowTop"), S("5")},
            {S("Default Settings Tab Pos"), S("9")}, // no such item
            {S("LogLevel"), S("loud")},
            {S("BaseFont"), S("Courier 9")},
            {S("OutputParamColor"), S("clNoSuchColour")},
            {S("Default Tab"), S("History")},
            {S("ShowTableHints"), S("1")},
            {S("FilterNullColumns"), S("0")},
            {S("ShowMessagesWindows"), S("0")},
            {S("MessagesWindowFont"), S("\"DejaVu Sans Mono\", 11, [Italic], [clBlue]")},
            {S("MessagesWindowColor"), S("$00C0FFFF")},
            {S("AutoRunKeyOn"), S("0")},
            {S("Auto Run On"), S("1")}, // kept, though a fresh install starts without it
            {S("CommandTimeout"), S("12")},
            {S("HistoryListWidth"), S("150")},
            {S("IndexPanelHeight"), S("120")},
        });
    }
};

TEST_F(SettingsFromStore, BadValuesTakeTheirDefaultsAndTheRestApplies)
{
    // Centred, since the left is -1.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // The window is centred on the primary screen's free area; two pixels of slack allow for
    // rounding when halving odd sizes.
    EXPECT_LE(std::abs(FForm->geometry().center().x() - screen.center().x()), 2);
    // Tab position 9 names no item, so the settings tabs keep their designed place on the left
    // (item 3, written back as "3" below).
    EXPECT_EQ(FForm->SettingsPageControl->tabPosition(), QTabWidget::West);
    EXPECT_EQ(FForm->LogLevelCombo->currentIndex(), 4);
    EXPECT_EQ(FForm->SyntaxMemo1->Font().family(), S("Courier"));
    // A colour name that does not read falls back to blue, and blue is what close writes back.
    EXPECT_EQ(FForm->Options.OutputParamColor, clBlue);
    EXPECT_EQ(FForm->PageControl1->currentWidget(), FForm->HistoryTab);
    // The boxes' handlers ran as a click would have.
    EXPECT_TRUE(FForm->TableHintOptionsGroup->isEnabled());
    EXPECT_FALSE(FForm->UserNullEdit->isEnabled());
    EXPECT_FALSE(FForm->MessagesPanel->Visible());
    // With AutoRunKeyOn at "0" the execute action has no shortcut at all, while Auto Run On set to
    // "1" still ticks its box and sets run mode 0.
    EXPECT_TRUE(FForm->HotKeyExecute1->shortcut().isEmpty());
    EXPECT_TRUE(FForm->Options.AutoRunOn);
    EXPECT_EQ(FForm->RunMode(), 0);
    EXPECT_TRUE(FForm->cbAutoRun->isChecked());
    EXPECT_EQ(FForm->Options.CommandTimeout, 12);
    const QFont messages = FForm->MessagesForm->Memo1->font();
    EXPECT_EQ(messages.family(), S("DejaVu Sans Mono"));
    EXPECT_TRUE(messages.italic());
    // The stored colour lists blue, green and red after the leading byte: $00C0FFFF gives blue C0,
    // green FF and red FF, which is RGB(FF, FF, C0).
    EXPECT_EQ(FForm->MessagesForm->Memo1->palette().color(QPalette::Base), QColor(0xFF, 0xFF, 0xC0));

    // What was read whole is written back as it was read.
    ASSERT_TRUE(FForm->close());
    EXPECT_EQ(StoredOption(S("MessagesWindowFont")), S("\"DejaVu Sans Mono\", 11, [Italic], [clBlue]"));
    EXPECT_EQ(StoredOption(S("MessagesWindowColor")), S("$00C0FFFF"));
    // The store never held a selection colour, yet close writes its default name.
    EXPECT_EQ(StoredOption(S("MessagesWindowSelectColor")), S("clHighlight"));
    EXPECT_EQ(StoredOption(S("Default Settings Tab Pos")), S("3"));
    EXPECT_EQ(StoredOption(S("OutputParamColor")), S("clBlue"));
    // Regression: the panels of pages never shown were written with the sizes their splitters
    // had before any layout.
    EXPECT_EQ(StoredOption(S("HistoryListWidth")), S("150"));
    EXPECT_EQ(StoredOption(S("IndexPanelHeight")), S("120"));
}

TEST_F(Settings, StatisticsOfTwoEarlyVersionsStartAfresh)
{
    const struct {
        const char* LastVersion;
        qint64 Total;
    } cases[] = {{"1.0.1.88", 0}, {"1.0.1.89", 0}, {"1.0.1.90", 7}, {"1.0.1.87", 7}, {"", 7}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.LastVersion);
        // The first pass deletes the window from set-up and each later pass the one before it.
        // Deleting without close leaves the store as this loop wrote it.
        delete FForm;
        StoreOptions({{S("LastVersionRun"), S(c.LastVersion)}});
        {
            TRegistry reg;
            ASSERT_TRUE(reg.OpenKey(StatsKey(), true));
            // The count is written again on each pass, because an earlier pass may have removed
            // the statistics section.
            reg.WriteString(S("TotalQueryCount"), S("7"));
        }
        FForm = new TOveltForm({QStringLiteral("tavlo")});
        EXPECT_EQ(FForm->QueryStatistics().TotalQueryCount, c.Total);
        // The section is gone exactly when the count came back as 0.
        EXPECT_EQ(TRegistry().KeyExists(StatsKey()), c.Total != 0);
    }
}

TEST_F(Settings, TheAutoRunKeyRunsTheEditorsStatement)
{
    const QString db = FDataDir.path() + S("/keys.db");
    UseSQLiteFile(FForm, db);
    FForm->activateWindow();
    // Key presses reach the editor only once the window is active and a widget has focus; each
    // wait gives up after 5000 ms.
    ASSERT_TRUE(WaitFor([&] { return QApplication::activeWindow() == FForm; }, 5000));
    FForm->SyntaxMemo1->setFocus();
    ASSERT_TRUE(WaitFor([] { return QApplication::focusWidget() != nullptr; }, 5000));
    FForm->SyntaxMemo1->SetText(S("create table k (v integer)"));
    // F5 is the designed key, so this press creates the table and the next inserts the one row
    // counted below.
    PressKey(Qt::Key_F5);
    FForm->SyntaxMemo1->SetText(S("insert into k values (1)"));
    PressKey(Qt::Key_F5);
    EXPECT_EQ(SqliteClientRows(db, S("select count(*) from k")), QStringList{S("1")});

    // Off, the key runs nothing; another key takes over once chosen.
    FForm->cbxAutoRunKey->click();
    FForm->SyntaxMemo1->setFocus();
    PressKey(Qt::Key_F5);
    EXPECT_EQ(SqliteClientRows(db, S("select count(*) from k")), QStringList{S("1")});
    FForm->cbxAutoRunKey->click();
    FForm->AutoRunKeyCombo->setCurrentIndex(FForm->AutoRunKeyCombo->findText(S("F8")));
    FForm->SyntaxMemo1->setFocus();
    // With F8 chosen, F5 runs nothing and F8 runs the insert once, which is why the count rises
    // only from 1 to 2.
    PressKey(Qt::Key_F5);
    PressKey(Qt::Key_F8);
    EXPECT_EQ(SqliteClientRows(db, S("select count(*) from k")), QStringList{S("2")});
}

TEST_F(Settings, EditorListsLiveInTheDataFolderAndAreKeptAtClose)
{
    // The lists are read at start: the files are there before the window.
    delete FForm;
    // Clearing the pointer leaves no dangling window behind if a step fails before the next window
    // is made.
    FForm = nullptr;
    const QString templates = FDataDir.path() + S("/codetmp.dat");
    {
        // A separate editor writes a one-template file in the editor's own format, so the window
        // finds a readable list when it starts.
        TSyntaxMemo memo;
        memo.CodeTemplates = {{S("sel"), S("select | from")}};
        memo.SaveCodeTemplates(templates);
    }
    const QString replacements = FDataDir.path() + S("/autorep.dat");
    const QByteArray foreign("not an editor list\n");
    // The replacement file gets text that is not an editor list, so reading it at start fails.
    ASSERT_TRUE(WriteFileAtomic(replacements, foreign, 0600));
    FForm = new TOveltForm({QStringLiteral("tavlo")});
    ASSERT_EQ(FForm->SyntaxMemo1->CodeTemplates.size(), 1u);
    EXPECT_EQ(FForm->SyntaxMemo1->CodeTemplates.front().Text, S("select | from"));
    // Both lists gain an entry. Only the template list, which read, is written back with two
    // entries; the other file stays byte for byte as before.
    FForm->SyntaxMemo1->CodeTemplates.push_back({S("ins"), S("insert into |")});
    FForm->SyntaxMemo1->AutoReplaceList.push_back({S("teh"), S("the")});
    ASSERT_TRUE(FForm->close());

    TSyntaxMemo reader;
    reader.LoadCodeTemplates(templates);
    EXPECT_EQ(reader.CodeTemplates.size(), 2u);
    // A list file that did not read is never written over.
    EXPECT_EQ(ReadFileBytes(replacements), foreign);
}

TEST_F(Settings, ClosingWritesOnlyWhatThisWindowChanged)
{
    // Another window on the same store changes two options after this one started...
    StoreOptions({{S("ClearOnClose"), S("0")}, {S("LogLevel"), S("2")}});
    // ...while this one changes another, and one of those two itself.
    FForm->AutoSizeMaxEdit->SetValue(100);
    FForm->LogLevelCombo->setCurrentIndex(1);
    ASSERT_TRUE(FForm->close());
    // This window never changed ClearOnClose, so the other window's "0" survives; LogLevel was
    // changed here too, and this window's 1 wins over the other's 2.
    EXPECT_EQ(StoredOption(S("ClearOnClose")), S("0"));
    EXPECT_EQ(StoredOption(S("AutoSizeMax")), S("100"));
    EXPECT_EQ(StoredOption(S("LogLevel")), S("1"));
    // A fresh store still gets every value at the first close.
    EXPECT_EQ(StoredOption(S("CommandTimeout")), S("30"));
}

TEST_F(Settings, SpecialDataFilesAtStartAreReportedByNameAndKept)
{
    delete FForm;
    FForm = nullptr;
    // Each of the three data files is tried with only the fifo and the link to the zero device
    // among the special-file cases.
    for (const char* name : {"codetmp.dat", "autorep.dat", "EdData.dat"})
        for (const SpecialFileCase& c : SpecialFileCases()) {
            if (QByteArray(c.Label) != "Fifo" && QByteArray(c.Label) != "LinkToDevZero")
                continue;
            SCOPED_TRACE(std::string(name) + " " + c.Label);
            const QString path = FDataDir.path() + QLatin1Char('/') + QLatin1String(name);
            // Each window before made the history file it lacked.
            QFile::remove(path);
            c.Make(path);
            FDialogs->Messages.clear();
            FForm = new TOveltForm({QStringLiteral("tavlo")});
            const QStringList said = FDialogs->Texts();
            // A special file gives exactly one message, which ends with its path followed by the
            // case's cause.
            EXPECT_EQ(said.size(), 1) << said.join(u'|').toStdString();
            EXPECT_TRUE(said.value(0).endsWith(path + QLatin1String(c.Cause))) << said.join(u'|').toStdString();
            ASSERT_TRUE(FForm->close());
            delete FForm;
            FForm = nullptr;
            // After close the path must still not be a regular file, so the window did not replace
            // the special file with a list of its own.
            EXPECT_FALSE(QFileInfo(path).isFile()) << "written over";
            ASSERT_TRUE(QFile::remove(path));
        }
    // A window is made again so the fixture ends the test with one, as it began.
    FForm = new TOveltForm({QStringLiteral("tavlo")});
}

TEST_F(Settings, ASpecialOrDamagedKeywordFileIsReportedByName)
{
    delete FForm;
    FForm = nullptr;
    const QString keywords = SystemDir() + S("/tavlocq.ini");
    QList<SpecialFileCase> cases = SpecialFileCases();
    // Besides the special files, a readable file that lists neither section is reported with its
    // own cause.
    cases.append(DamagedFileCase(" is damaged: it lists neither \"Commands\" nor \"Queries\""));
    for (const SpecialFileCase& c : cases) {
        SCOPED_TRACE(c.Label);
        c.Make(keywords);
        // Read at program start, before the window.
        InitOveltCommon();
        FDialogs->Messages.clear();
        FForm = new TOveltForm({QStringLiteral("tavlo")});
        // The keyword file's message is the only one shown, and it is the path followed by the
        // cause.
        EXPECT_EQ(FDialogs->Texts(), QStringList{keywords + QLatin1String(c.Cause)});
        delete FForm;
        FForm = nullptr;
        const QFileInfo info(keywords);
        // A real directory is removed with its contents; anything else, a link to a directory
        // included, is removed as a single entry.
        ASSERT_TRUE(info.isDir() && !info.isSymLink() ? QDir(keywords).removeRecursively() : QFile::remove(keywords));
    }
    // The shipped lists again, as the test program set them up.
    const QByteArray system = qgetenv("TAVLO_SYSTEM_DIR");
    qputenv("TAVLO_SYSTEM_DIR", (SourceDir() + S("/data")).toUtf8());
    InitOveltCommon();
    qputenv("TAVLO_SYSTEM_DIR", system);
    ASSERT_FALSE(QueryKeywords.isEmpty());
    FForm = new TOveltForm({QStringLiteral("tavlo")});
}

TEST_F(Settings, AFreshStoreAsksNoConversionAndCloseClearsTheHistory)
{
    // The history creates the options section long before the first close.
    AddToQueryHistory(S("select 1"), 255, false);
    // Adding one history entry writes EncryptVer in the options section before any close, and that
    // written version is why the upgrade check below shows no message.
    EXPECT_EQ(StoredOption(S("EncryptVer")), S("1"));
    FDialogs->Messages.clear();
    CheckEncryptionUpgrade();
    EXPECT_TRUE(FDialogs->Messages.empty());

    // Clearing the history at close is on by default, so after close the history loads no entries.
    ASSERT_TRUE(FForm->close());
    QListWidget list;
    LoadQueryHistory(&list);
    EXPECT_EQ(list.count(), 0);
}

} // namespace

namespace {

// Gathers the list's texts in row order so a whole list can be compared at once.
QStringList Items(const QListWidget* list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

TEST_F(Settings, DatabasesMoveBetweenTheAdministrationListsOnce)
{
    FForm->lbAvailableDatabases->addItems({S("shop"), S("hr")});
    FForm->lbAdminDatabases->addItem(S("hr"));
    FForm->lbAvailableDatabases->setCurrentRow(1);
    // Row 1 is "hr", which the admin list already holds.
    FForm->spAddAdminDB->click();
    // Already listed: it leaves the available list and stands once.
    EXPECT_EQ(Items(FForm->lbAdminDatabases), QStringList{S("hr")});
    EXPECT_EQ(Items(FForm->lbAvailableDatabases), QStringList{S("shop")});
    FForm->lbAvailableDatabases->setCurrentRow(0);
    FForm->spAddAdminDB->click();
    EXPECT_EQ(Items(FForm->lbAdminDatabases), (QStringList{S("hr"), S("shop")}));
    FForm->lbAdminDatabases->setCurrentRow(0);
    // Removing the first admin row moves "hr" back to the available list.
    FForm->sbRemoveAdminDB->click();
    EXPECT_EQ(Items(FForm->lbAdminDatabases), QStringList{S("shop")});
    EXPECT_EQ(Items(FForm->lbAvailableDatabases), QStringList{S("hr")});
    // Nothing chosen: nothing moves.
    FForm->lbAdminDatabases->setCurrentRow(-1);
    FForm->sbRemoveAdminDB->click();
    EXPECT_EQ(Items(FForm->lbAdminDatabases), QStringList{S("shop")});
}

} // namespace
