// The new-connection dialog: connection types from the connection-types file, the property
// grid with its masked password cells, and what saving writes to the saved-connections file.
#include "core/connect/SavedConnectionEditor.h"

#include "core/connect/SavedConnectionCombo.h"
#include "core/connect/SavedConnections.h"
#include "platform/Paths.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/StringGrid.h"
#include "platform/ui/UiScale.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// Evaluated during static initialisation, so the call runs before any test body creates a widget;
// the flag is kept only to give the call a place to run.
const bool registered = UseTestApplication();

// Each test gets a fresh form wired to a scratch folder. The saved-connections path has no file
// behind it yet, while the connection-types file is a copy of the shipped one, so the shipped
// types are what the tests see.
class NewConnection : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The scripted service is installed before the form exists, so every message or question
        // the form raises goes to the script instead of a real window. The raw pointer stays valid
        // because the installed service owns the object until TearDown swaps it out.
        auto scripted = std::make_unique<TScriptedDialogs>();
        FDialogs = scripted.get();
        FOldDialogs = SetDialogService(std::move(scripted));
        // Only the path is set and nothing is written, so each test starts with a missing
        // saved-connections file.
        FConf = FEnv.WorkDir() + QStringLiteral("/tavlodb.conf");
        QFile::copy(SourceDir() + QStringLiteral("/data/tavlodrv.conf"),
                    FEnv.WorkDir() + QStringLiteral("/tavlodrv.conf"));
        // Both paths are set before the first show(). The tests reload the form's lists by hiding
        // and showing it again, so a path changed later takes effect only after that.
        Form = std::make_unique<TNewConnectionForm>();
        Form->ConfFile = FConf;
        Form->DriversFile = FEnv.WorkDir() + QStringLiteral("/tavlodrv.conf");
        Form->show();
    }
    void TearDown() override
    {
        // The form is destroyed first, while the scripted service is still installed, so anything
        // it reports on closing still reaches the script; only then is the earlier service put
        // back.
        Form.reset();
        SetDialogService(std::move(FOldDialogs));
    }

    // Raw bytes of the saved-connections file. An empty array stands for a file that could not be
    // opened, as before the first save.
    QByteArray ConfText() const
    {
        QFile f(FConf);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    void ChooseType(const QString& type)
    {
        // findText gives -1 for an unknown type name, which clears the combo's selection instead
        // of failing.
        Form->ConnectionTypeCombo->setCurrentIndex(Form->ConnectionTypeCombo->findText(type));
    }

    // Row 0 is the fixed header, so the search starts at row 1. A result of -1 means the chosen
    // type has no such property.
    int RowOf(const QString& property) const
    {
        for (int row = 1; row < Form->ConnectionPropsGrid->RowCount(); ++row)
            if (Form->ConnectionPropsGrid->Cells(0, row) == property)
                return row;
        return -1;
    }

    // The editor open on the current cell, null when none is.
    QLineEdit* Editor() const
    {
        TStringGrid* grid = Form->ConnectionPropsGrid;
        // The grid's editor lives as the index widget of the current cell, so a null cast means no
        // cell is being edited.
        return qobject_cast<QLineEdit*>(grid->indexWidget(grid->currentIndex()));
    }

    // A key as the keyboard gives it: to the open editor, else to the grid.
    void Press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString& text = {})
    {
        // Editor() is asked again for every event, because a key may open or close the editor.
        QWidget* target = Editor() ? static_cast<QWidget*>(Editor()) : Form->ConnectionPropsGrid;
        QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
        QApplication::sendEvent(target, &press);
        QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
        QApplication::sendEvent(target, &release);
        // What the event loop would do next: the delegate commits Enter's text in a queued call.
        QApplication::processEvents();
        // Closed editors are freed later; flushing the pending deletions makes Editor() return
        // null straight after Enter rather than see a widget that is about to go.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void Type(const QString& text)
    {
        // The key code is the upper-case character, as a keyboard reports letters, while the event
        // text keeps the real case. For example, 's' is sent as Key_S with the text "s".
        for (QChar c : text)
            Press(int(c.toUpper().unicode()), Qt::NoModifier, QString(c));
    }

    // Types the value into the property's cell; Enter takes it and moves to the next row.
    void SetValue(const QString& property, const QString& value)
    {
        const int row = RowOf(property);
        // An ASSERT in a void helper returns from this helper only; the calling test goes on
        // running.
        ASSERT_GT(row, 0) << property.toStdString();
        Form->ConnectionPropsGrid->setCurrentCell(row, 1);
        Type(value);
        Press(Qt::Key_Return);
        ASSERT_FALSE(Editor()) << "Enter ends the editing";
        // Enter wraps around. On the last row it goes back to row 1, the first data row. For
        // example, with 7 rows Enter on row 6 gives 7, which is not below 7, so the cursor lands
        // on row 1.
        ASSERT_EQ(Form->ConnectionPropsGrid->currentRow(),
                  row + 1 < Form->ConnectionPropsGrid->RowCount() ? row + 1 : 1);
    }

    // No open editor and no cell shows the text.
    void ExpectNowhereInClear(const QString& secret, const char* when)
    {
        TStringGrid* grid = Form->ConnectionPropsGrid;
        // The header row and the property column are searched too, so a password that leaks into a
        // name cell is also caught.
        for (int row = 0; row < grid->RowCount(); ++row)
            for (int col = 0; col < grid->ColCount(); ++col)
                EXPECT_FALSE(grid->Cells(col, row).contains(secret)) << when << ": cell " << col << "," << row;
        if (QLineEdit* editor = Editor()) {
            // displayText rather than text: the editor may hold the secret as long as it shows
            // only mask characters.
            EXPECT_FALSE(editor->displayText().contains(secret)) << when << ": the editor shows it";
        }
    }

    // Scratch folder that both conf files live in; as the first member it is destroyed last, after
    // the form.
    TempEnvironment FEnv;
    QString FConf;
    // Borrowed view of the installed service, valid from SetUp to TearDown and not owned here.
    TScriptedDialogs* FDialogs = nullptr;
    // The service that was active before SetUp, held so that TearDown can restore it.
    std::unique_ptr<TDialogService> FOldDialogs;
    std::unique_ptr<TNewConnectionForm> Form;
};

TEST_F(NewConnection, StartsWithTheTypesAndAnEmptyGrid)
{
    EXPECT_EQ(Form->windowTitle(), QStringLiteral("New Connection Properties"));
    QStringList types;
    for (int i = 0; i < Form->ConnectionTypeCombo->count(); ++i)
        types << Form->ConnectionTypeCombo->itemText(i);
    // Types come in the order of the copied types file, with the clearing entry last.
    EXPECT_EQ(types, (QStringList{QStringLiteral("MySQL"), QStringLiteral("MSSQL"), QStringLiteral("ODBC"),
                                  QStringLiteral("PostgreSQL"), QStringLiteral("Access"),
                                  QStringLiteral("None/ADO (Clear)")}));
    TStringGrid* grid = Form->ConnectionPropsGrid;
    EXPECT_EQ(grid->RowCount(), 2);
    EXPECT_EQ(grid->FixedRows(), 1);
    EXPECT_EQ(grid->Cells(0, 0), QStringLiteral("Connection Property"));
    EXPECT_EQ(grid->Cells(1, 0), QStringLiteral("Value"));
    // Scaled converts the design widths to the current UI scale, so the check holds at any display
    // scale.
    EXPECT_EQ(grid->ColWidths(0), Scaled(100));
    EXPECT_EQ(grid->ColWidths(1), Scaled(185));
    // Passwords are masked from the start, before the user touches the check box.
    EXPECT_TRUE(Form->cbxMaskPassword->isChecked());
    // The saved-connections combo offers only the new item while the file is missing.
    EXPECT_EQ(Form->ConnectionCombo->count(), 1);

    // Without a connection-types file there is only the clearing type.
    Form->DriversFile = FEnv.WorkDir() + QStringLiteral("/missing.conf");
    // Hiding and showing again makes the form read the new DriversFile path.
    Form->hide();
    Form->show();
    ASSERT_EQ(Form->ConnectionTypeCombo->count(), 1);
    EXPECT_EQ(Form->ConnectionTypeCombo->itemText(0), QStringLiteral("None/ADO (Clear)"));
}

TEST_F(NewConnection, ASpecialOrDamagedTypesFileIsReportedByName)
{
    // Each shared case makes a special file at a path and supplies the cause text that the form
    // must append to that path.
    QList<SpecialFileCase> cases = SpecialFileCases();
    // A file that opens but yields no types is reported as damaged.
    cases.append({"Damaged",
                  [](const QString& path) { WriteFileAtomic(path, QByteArray("\0\x01\xff garbage", 11), 0644); },
                  " is damaged: it lists no connection types"});
    for (const SpecialFileCase& c : cases) {
        SCOPED_TRACE(c.Label);
        const QString path = FEnv.WorkDir() + QLatin1Char('/') + QLatin1String(c.Label);
        c.Make(path);
        Form->DriversFile = path;
        // Cleared for each case, so every check sees only the messages of that case.
        FDialogs->Messages.clear();
        Form->hide();
        Form->show();
        // Exactly one message: the full path followed by the cause.
        EXPECT_EQ(FDialogs->Texts(), QStringList{path + QLatin1String(c.Cause)});
        // After any failure only the clearing type remains in the list.
        EXPECT_EQ(Form->ConnectionTypeCombo->count(), 1);
    }
}

TEST_F(NewConnection, SavingANewConnectionThenSavingItAgain)
{
    // Spaces around the name are dropped and "=" is put in front, which gives the section
    // [=sales].
    Form->ConnectionCombo->setEditText(QStringLiteral("  sales "));
    ChooseType(QStringLiteral("MySQL"));
    // The header plus six property rows for this type.
    EXPECT_EQ(Form->ConnectionPropsGrid->RowCount(), 7);
    SetValue(QStringLiteral("host"), QStringLiteral("db.example"));
    SetValue(QStringLiteral("user"), QStringLiteral("ann"));
    SetValue(QStringLiteral("pass"), QStringLiteral("pa;ss"));
    // The mask shows one '#' per character: five marks for the five-character "pa;ss".
    EXPECT_EQ(Form->ConnectionPropsGrid->Cells(1, RowOf(QStringLiteral("pass"))), QStringLiteral("#####"));
    Form->SaveButton->click();

    EXPECT_EQ(Form->result(), QDialog::Accepted);
    EXPECT_EQ(Form->ConnectionCombo->currentText(), QStringLiteral("=sales"));
    const QByteArray first = ConfText();
    // The file did not exist, so it starts with a line holding a single space, then the section.
    // The driver key comes first, then the grid's properties in grid order, with empty ones such
    // as port still written.
    ASSERT_TRUE(first.startsWith(" \n[=sales]\ndriver=MySQL\nhost=db.example\nport=\nuser=ann\npass="))
        << first.constData();
    EXPECT_FALSE(first.contains("pa;ss")) << "the password is never written in the clear";
    // Reading back through TGenericDriverInfo turns the stored, protected password into clear text
    // again.
    std::unique_ptr<TGenericDriverInfo> info(TGenericDriverInfo::Create(QStringLiteral("=sales"), FConf));
    EXPECT_EQ(info->Kind, dkMySQL);
    EXPECT_EQ(info->Password, QStringLiteral("pa;ss"));
    EXPECT_EQ(info->Host, QStringLiteral("db.example"));

    // Saving it again replaces its keys and adds no second blank line.
    Form->hide();
    Form->show();
    // Choosing the saved entry loads its type and its properties, the password going into a
    // holder.
    Form->ConnectionCombo->setCurrentIndex(Form->ConnectionCombo->findText(QStringLiteral("=sales")));
    EXPECT_EQ(Form->ConnectionTypeCombo->currentText(), QStringLiteral("MySQL"));
    SetValue(QStringLiteral("host"), QStringLiteral("db2.example"));
    Form->SaveButton->click();
    const QByteArray second = ConfText();
    // A single " \n" line means the separator was added only on the first write.
    EXPECT_EQ(second.count(" \n"), 1) << second.constData();
    EXPECT_TRUE(second.contains("host=db2.example\n"));
    // The old host line is gone, not merely followed by a new one.
    EXPECT_FALSE(second.contains("=db.example\n"));
    info.reset(TGenericDriverInfo::Create(QStringLiteral("=sales"), FConf));
    EXPECT_EQ(info->Password, QStringLiteral("pa;ss")) << "the loaded, masked password is saved again";
}

TEST_F(NewConnection, MaskedCellsKeepTheRealText)
{
    // A property named "Password" is a password row; "passphrase" is not.
    EXPECT_TRUE(IsPasswordKey(QStringLiteral("Password")));
    EXPECT_TRUE(IsPasswordKey(QStringLiteral("PASSW")));
    EXPECT_FALSE(IsPasswordKey(QStringLiteral("passphrase")));

    ChooseType(QStringLiteral("MSSQL"));
    const int row = RowOf(QStringLiteral("pass"));
    ASSERT_GT(row, 0);
    SetValue(QStringLiteral("pass"), QStringLiteral("s3ct!"));
    // Holder(row) keeps the real text of a masked cell, while the cell itself shows only '#'
    // marks.
    ASSERT_TRUE(Form->Holder(row));
    EXPECT_EQ(Form->Holder(row)->Text, QStringLiteral("s3ct!"));
    EXPECT_EQ(Form->ConnectionPropsGrid->Cells(1, row), QStringLiteral("#####"));

    // Unmasking shows the text and frees the holder; masking again hides it.
    Form->cbxMaskPassword->click();
    EXPECT_EQ(Form->ConnectionPropsGrid->Cells(1, row), QStringLiteral("s3ct!"));
    // Unmasked, the cell holds the real text itself, so no holder is needed.
    EXPECT_FALSE(Form->Holder(row));
    Form->cbxMaskPassword->click();
    EXPECT_EQ(Form->ConnectionPropsGrid->Cells(1, row), QStringLiteral("#####"));
    ASSERT_TRUE(Form->Holder(row));
    EXPECT_EQ(Form->Holder(row)->Text, QStringLiteral("s3ct!"));

    // An emptied cell lets its holder go.
    Form->ConnectionPropsGrid->SetCells(1, row, QString());
    EXPECT_FALSE(Form->Holder(row));

    // Other rows are not masked.
    SetValue(QStringLiteral("user"), QStringLiteral("ann"));
    EXPECT_EQ(Form->ConnectionPropsGrid->Cells(1, RowOf(QStringLiteral("user"))), QStringLiteral("ann"));
}

TEST_F(NewConnection, TheMaskedCellIsARealPasswordEditor)
{
    ChooseType(QStringLiteral("MSSQL"));
    const int row = RowOf(QStringLiteral("pass"));
    TStringGrid* grid = Form->ConnectionPropsGrid;
    grid->setCurrentCell(row, 1);
    // F2 opens the editor on the current cell.
    Press(Qt::Key_F2);
    QLineEdit* editor = Editor();
    ASSERT_TRUE(editor) << "F2 opens the cell's editor";
    EXPECT_EQ(editor->echoMode(), QLineEdit::Password);

    // Each step acts on the editor as a user would; the text so far, and the caret.
    QApplication::clipboard()->setText(QStringLiteral("Ωmega\n"));
    // The steps run in order on one editor, each building on the text left by the one before.
    // "s3cr" is typed, an X is put after the 's', Backspace removes it, and then everything after
    // the 's' is selected and replaced by the paste.
    const struct {
        const char* step;
        std::function<void()> act;
        QString text;
    } steps[] = {
        {"typing", [&] { Type(QStringLiteral("s3cr")); }, QStringLiteral("s3cr")},
        {"typing in the middle",
         [&] {
             Press(Qt::Key_Home);
             Press(Qt::Key_Right);
             Type(QStringLiteral("X"));
         },
         QStringLiteral("sX3cr")},
        {"deleting before the caret", [&] { Press(Qt::Key_Backspace); }, QStringLiteral("s3cr")},
        {"a selection replaced by a paste",
         [&] {
             // After Backspace the caret sits after the 's', so Shift+End selects "3cr".
             Press(Qt::Key_End, Qt::ShiftModifier);
             Press(Qt::Key_V, Qt::ControlModifier);
         },
         QStringLiteral("sΩmega")},
    };
    for (const auto& s : steps) {
        s.act();
        // The editor must remain the same object; a step that closed and reopened it would
        // otherwise pass unnoticed.
        ASSERT_EQ(Editor(), editor) << s.step;
        EXPECT_EQ(editor->text(), s.text) << s.step;
        // One '#' per character, for example six for "sΩmega".
        EXPECT_EQ(editor->displayText(), QString(s.text.size(), QLatin1Char('#'))) << s.step;
        ExpectNowhereInClear(s.text, s.step);
    }
    // The masked editor hands nothing to the clipboard.
    Press(Qt::Key_A, Qt::ControlModifier);
    Press(Qt::Key_C, Qt::ControlModifier);
    EXPECT_NE(QApplication::clipboard()->text(), QStringLiteral("sΩmega"));

    Press(Qt::Key_Return);
    EXPECT_FALSE(Editor());
    ASSERT_TRUE(Form->Holder(row));
    EXPECT_EQ(Form->Holder(row)->Text, QStringLiteral("sΩmega")) << "the pasted line break is no part of it";
    // Six marks for the six characters of "sΩmega".
    EXPECT_EQ(grid->Cells(1, row), QStringLiteral("######"));

    // Opened again, the editor holds the real text to change; saving writes it.
    grid->setCurrentCell(row, 1);
    Press(Qt::Key_F2);
    ASSERT_TRUE(Editor());
    EXPECT_EQ(Editor()->text(), QStringLiteral("sΩmega"));
    Press(Qt::Key_End);
    Type(QStringLiteral("1"));
    // The editor is still open and holds "sΩmega1" when Save is clicked.
    Form->ConnectionCombo->setEditText(QStringLiteral("sales"));
    Form->SaveButton->click();
    ASSERT_EQ(Form->result(), QDialog::Accepted);
    std::unique_ptr<TGenericDriverInfo> info(TGenericDriverInfo::Create(QStringLiteral("=sales"), FConf));
    EXPECT_EQ(info->Password, QStringLiteral("sΩmega1")) << "Save takes the text of the open editor";
}

// A user who moves through the grid with Enter and the arrow keys, as a new user does, and types
// the password where the cursor lands.
TEST_F(NewConnection, MovingThroughTheGridNeverShowsThePasswordInClear)
{
    const QString password = QStringLiteral("hunter22");
    const struct {
        const char* way;
        int key;
    } ways[] = {{"Enter", Qt::Key_Return}, {"Down", Qt::Key_Down}};
    for (const auto& w : ways) {
        Form->hide();
        Form->show();
        ChooseType(QStringLiteral("MSSQL"));
        const int user = RowOf(QStringLiteral("user"));
        const int pass = RowOf(QStringLiteral("pass"));
        // The walk depends on pass coming directly after user for this type.
        ASSERT_EQ(pass, user + 1);
        Form->ConnectionPropsGrid->setCurrentCell(user, 1);
        Type(QStringLiteral("ann"));
        Press(w.key); // takes the user name and moves on
        ASSERT_EQ(Form->ConnectionPropsGrid->currentRow(), pass) << w.way;
        // Typing straight after the move, with no F2, must already go into a masked editor.
        Type(password);
        ExpectNowhereInClear(password, w.way);
        Press(w.key);
        // Checked a second time after the move off the row, when the typed text has gone to the
        // cell.
        ExpectNowhereInClear(password, w.way);
        ASSERT_TRUE(Form->Holder(pass)) << w.way;
        EXPECT_EQ(Form->Holder(pass)->Text, password) << w.way;
        EXPECT_EQ(Form->ConnectionPropsGrid->Cells(1, user), QStringLiteral("ann")) << w.way;
    }
}

TEST_F(NewConnection, ATypeChangeNeverShowsAPasswordUnderAnotherName)
{
    // MySQL's fourth property is "pass", MSSQL's fourth is "NTAuth" and its third "pass".
    ChooseType(QStringLiteral("MySQL"));
    SetValue(QStringLiteral("user"), QStringLiteral("ann"));
    SetValue(QStringLiteral("pass"), QStringLiteral("s3cret"));
    // Values stay with their row positions when the type changes. The user name lands in the row
    // now named pass, and the password, whose row is now NTAuth, is dropped.
    ChooseType(QStringLiteral("MSSQL"));
    const int pass = RowOf(QStringLiteral("pass"));
    const int ntAuth = RowOf(QStringLiteral("NTAuth"));
    EXPECT_EQ(Form->ConnectionPropsGrid->Cells(1, ntAuth), QString()) << "the password is no NTAuth value";
    EXPECT_FALSE(Form->Holder(ntAuth));
    // The value now under "pass" is masked like any password.
    EXPECT_EQ(Form->ConnectionPropsGrid->Cells(1, pass), QStringLiteral("###"));
    ASSERT_TRUE(Form->Holder(pass));
    EXPECT_EQ(Form->Holder(pass)->Text, QStringLiteral("ann"));
    // Rows that went with a shorter type take no password along when they come back.
    ChooseType(QStringLiteral("ODBC"));
    ChooseType(QStringLiteral("MySQL"));
    EXPECT_FALSE(Form->Holder(RowOf(QStringLiteral("pass"))));
    ExpectNowhereInClear(QStringLiteral("s3cret"), "after the type changes");
}

TEST_F(NewConnection, ConnectionStringPasswordsAreMaskedToo)
{
    // The saved string carries a protected password, in the form a save writes.
    FEnv.WriteFile(
        QStringLiteral("tavlodb.conf"),
        QStringLiteral("[=shop]\ndriver=odbc/ado\nconn-str=Provider=SQLOLEDB.1;Data Source=db1;Password=%1\n")
            .arg(ProtectPassword(QStringLiteral("pw1")))
            .toUtf8());
    Form->hide();
    Form->show();
    Form->ConnectionCombo->setCurrentIndex(Form->ConnectionCombo->findText(QStringLiteral("=shop")));
    // On loading, the string is shown with its password masked, not in the clear.
    EXPECT_FALSE(Form->ConnStrEdit->text().contains(QStringLiteral("pw1"))) << Form->ConnStrEdit->text().toStdString();
    EXPECT_TRUE(Form->ConnStrEdit->text().startsWith(QStringLiteral("Provider=SQLOLEDB.1;Data Source=db1;Password=")));
    // Unmasking shows the whole string in clear text.
    Form->cbxMaskPassword->click();
    EXPECT_EQ(Form->ConnStrEdit->text(), QStringLiteral("Provider=SQLOLEDB.1;Data Source=db1;Password=pw1"));
    Form->cbxMaskPassword->click();
    EXPECT_FALSE(Form->ConnStrEdit->text().contains(QStringLiteral("pw1")));
    // Saved while masked, the string keeps its password.
    Form->SaveButton->click();
    std::unique_ptr<TGenericDriverInfo> info(TGenericDriverInfo::Create(QStringLiteral("=shop"), FConf));
    // The stored string reads back in the clear, with the real password rather than the masked
    // text.
    EXPECT_EQ(info->ConnectionString, QStringLiteral("Provider=SQLOLEDB.1;Data Source=db1;Password=pw1"));
}

TEST_F(NewConnection, AnEmptyPasswordIsWrittenEmpty)
{
    Form->ConnectionCombo->setEditText(QStringLiteral("=odbc1"));
    ChooseType(QStringLiteral("ODBC"));
    SetValue(QStringLiteral("dsn"), QStringLiteral("Shop"));
    // SaveConnection is called directly, not through the button; it reports success by returning
    // true.
    ASSERT_TRUE(Form->SaveConnection());
    // Every property of the grid is written, empty ones included. The name already starts with
    // "=", so no second one is added.
    EXPECT_EQ(ConfText(), QByteArray(" \n[=odbc1]\ndriver=ODBC\ndsn=Shop\nuser=\npass=\ncommand=\n"));
}

TEST_F(NewConnection, ClearTypeEmptiesTypeAndGrid)
{
    ChooseType(QStringLiteral("PostgreSQL"));
    SetValue(QStringLiteral("host"), QStringLiteral("pg"));
    ChooseType(QStringLiteral("None/ADO (Clear)"));
    // The clearing entry leaves no type selected at all (index -1) rather than staying selected
    // itself.
    EXPECT_TRUE(Form->ConnectionTypeCombo->currentText().isEmpty());
    EXPECT_EQ(Form->ConnectionTypeCombo->currentIndex(), -1);
    // The grid returns to its starting shape: the header kept, with one empty data row below it.
    EXPECT_EQ(Form->ConnectionPropsGrid->RowCount(), 2);
    EXPECT_TRUE(Form->ConnectionPropsGrid->Cells(0, 1).isEmpty());
    EXPECT_TRUE(Form->ConnectionPropsGrid->Cells(1, 1).isEmpty());
    EXPECT_EQ(Form->ConnectionPropsGrid->Cells(0, 0), QStringLiteral("Connection Property"));
}

TEST_F(NewConnection, AConnectionStringOverridesTheTypeAfterConfirmation)
{
    Form->ConnectionCombo->setEditText(QStringLiteral("both"));
    ChooseType(QStringLiteral("MySQL"));
    Form->ConnStrEdit->setText(QStringLiteral("Provider=MSDASQL.1;Data Source=Shop;Password=x"));
    // The scripted dialogs use the answers in the order they were queued; No comes first.
    FDialogs->Answers.push_back(mrNo);
    Form->SaveButton->click();
    ASSERT_EQ(FDialogs->Messages.size(), 1u);
    EXPECT_EQ(
        FDialogs->Messages[0].Text,
        QStringLiteral("This connection specifies both a Connection Type and a Connection String.  The Connection "
                       "String will override all other settings.  Do you want to continue?"));
    // A yes/no question, so a No answer can stop the save.
    EXPECT_EQ(FDialogs->Messages[0].Buttons, TMsgDlgButtons(mbYes | mbNo));
    EXPECT_FALSE(QFile::exists(FConf)) << "No saves nothing";

    FDialogs->Answers.push_back(mrYes);
    Form->SaveButton->click();
    EXPECT_EQ(Form->result(), QDialog::Accepted);
    const QByteArray text = ConfText();
    // With Yes, the driver key holds odbc/ado in place of the chosen type, and the connection
    // string follows it.
    EXPECT_TRUE(text.startsWith(" \n[=both]\ndriver=odbc/ado\nconn-str=")) << text.constData();
    std::unique_ptr<TGenericDriverInfo> info(TGenericDriverInfo::Create(QStringLiteral("=both"), FConf));
    EXPECT_EQ(info->ConnectionString, QStringLiteral("Provider=MSDASQL.1;Data Source=Shop;Password=x"));
}

TEST_F(NewConnection, ConnectionStringFromTheConnectionStringDialog)
{
    const struct {
        const char* type;
        const char* answer;
        const char* shown;
    } cases[] = {
        {"MSSQL", "Provider=SQLOLEDB.1;Data Source=db1", "Provider=SQLOLEDB.1;Data Source=db1;Application Name=tavlo"},
        {"ODBC", "Provider=MSDASQL.1;Data Source=Shop", "Provider=MSDASQL.1;Data Source=Shop"},
        {"MySQL", "", ""},
    };
    for (const auto& c : cases) {
        ChooseType(QLatin1String(c.type));
        // The scripted data-link dialog returns this string as if the user had built it there.
        FDialogs->DataLinkAnswers.push_back(QLatin1String(c.answer));
        Form->ADOConnStrButton->click();
        // The button asks through the data-link dialog kind.
        EXPECT_EQ(FDialogs->Questions.back().Kind, TScriptedDialogs::TKind::DataLink);
        EXPECT_EQ(Form->ConnStrEdit->text(), QLatin1String(c.shown)) << c.type;
        // Only the type "odbc" (as written) stays; the shipped "ODBC" is another text.
        EXPECT_EQ(Form->ConnectionTypeCombo->currentText(), QString()) << c.type;
    }
    // Typed text rather than a list item: setEditText leaves a type name that the button keeps.
    Form->ConnectionTypeCombo->setEditText(QStringLiteral("odbc"));
    FDialogs->DataLinkAnswers.push_back(QStringLiteral("Provider=MSDASQL.1;Data Source=Shop"));
    Form->ADOConnStrButton->click();
    EXPECT_EQ(Form->ConnectionTypeCombo->currentText(), QStringLiteral("odbc"));
}

TEST_F(NewConnection, NamesTheFileCannotHoldAreRefusedBeforeWriting)
{
    const QString required = QStringLiteral("You must specify a name for this connection.");
    const QString unstorable =
        QStringLiteral("A connection name cannot contain \"[\", \"]\", line breaks or other control characters.");
    // Names that are blank after trimming, or that contain brackets or control characters, cannot
    // sit in a section header line. They are refused with one of two messages.
    const struct {
        const char* name;
        QString message;
    } cases[] = {
        {"   ", required},          {"[x]", unstorable},      {"sales]", unstorable},    {"a[b", unstorable},
        {"two\nlines", unstorable}, {"cr\rhere", unstorable}, {"tab\there", unstorable},
    };
    ChooseType(QStringLiteral("MySQL"));
    for (const auto& c : cases) {
        FDialogs->Messages.clear();
        // The result is reset, so a refused save cannot be mistaken for an earlier acceptance.
        Form->setResult(0);
        Form->ConnectionCombo->setEditText(QString::fromUtf8(c.name));
        Form->SaveButton->click();
        EXPECT_EQ(FDialogs->Texts(), QStringList{c.message}) << c.name;
        EXPECT_NE(Form->result(), QDialog::Accepted) << c.name;
        // Nothing is written, not even an empty file.
        EXPECT_FALSE(QFile::exists(FConf)) << c.name;
    }
    // Anything else is a name, "=" put in front.
    Form->ConnectionCombo->setEditText(QStringLiteral("Grüße; (test) = 1"));
    Form->SaveButton->click();
    EXPECT_EQ(Form->result(), QDialog::Accepted);
    std::unique_ptr<TGenericDriverInfo> info(TGenericDriverInfo::Create(QStringLiteral("=Grüße; (test) = 1"), FConf));
    EXPECT_EQ(info->Driver, QStringLiteral("MySQL"));
}

TEST_F(NewConnection, ChoosingASavedConnectionShowsItsProperties)
{
    // CRLF line ends, to show that the file reads the same with them.
    FEnv.WriteFile(QStringLiteral("tavlodb.conf"),
                   QStringLiteral("[=shop]\r\ndriver=MSSQL\r\nconn-str=Provider=SQLOLEDB.1;Data Source=db1\r\n"
                                  "host=db1\r\npass=%1\r\nNTAuth=0\r\n")
                       .arg(ProtectPassword(QStringLiteral("pw1")))
                       .toUtf8());
    Form->hide();
    Form->show();
    Form->ConnectionCombo->setCurrentIndex(Form->ConnectionCombo->findText(QStringLiteral("=shop")));
    EXPECT_EQ(Form->ConnStrEdit->text(), QStringLiteral("Provider=SQLOLEDB.1;Data Source=db1"));
    EXPECT_EQ(Form->ConnectionTypeCombo->currentText(), QStringLiteral("MSSQL"));
    TStringGrid* grid = Form->ConnectionPropsGrid;
    // The header plus host, pass and NTAuth. The driver and conn-str keys fill the combo and the
    // edit box instead of grid rows.
    ASSERT_EQ(grid->RowCount(), 4);
    EXPECT_EQ(grid->Cells(0, 1), QStringLiteral("host"));
    EXPECT_EQ(grid->Cells(1, 1), QStringLiteral("db1"));
    EXPECT_EQ(grid->Cells(0, 2), QStringLiteral("pass"));
    // Three marks for "pw1".
    EXPECT_EQ(grid->Cells(1, 2), QStringLiteral("###"));
    ASSERT_TRUE(Form->Holder(2));
    EXPECT_EQ(Form->Holder(2)->Text, QStringLiteral("pw1"));
    EXPECT_EQ(grid->Cells(0, 3), QStringLiteral("NTAuth"));

    // Enter walks the rows round; Shift+Enter walks back.
    grid->setCurrentCell(3, 1);
    // ConnectionPropsGridKeyDown returns true when it handles the key. From the last row, Enter
    // wraps round to row 1.
    EXPECT_TRUE(Form->ConnectionPropsGridKeyDown(Qt::Key_Return, Qt::NoModifier));
    EXPECT_EQ(grid->currentRow(), 1);
    // From row 1, Shift+Enter wraps back to the last row, row 3.
    EXPECT_TRUE(Form->ConnectionPropsGridKeyDown(Qt::Key_Return, Qt::ShiftModifier));
    EXPECT_EQ(grid->currentRow(), 3);
    // The property column cannot be selected.
    grid->setCurrentCell(2, 0);
    EXPECT_EQ(grid->currentColumn(), 1);

    // "<new...>" here only says that a new connection is being added.
    Form->ConnectionCombo->setCurrentIndex(Form->ConnectionCombo->findText(QStringLiteral("<new...>")));
    EXPECT_EQ(FDialogs->Texts(), QStringList{QStringLiteral("Already adding new connection.")});
}

} // namespace
