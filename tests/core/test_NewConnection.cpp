// The new-connection dialog: connection types from the connection-types file, the property
// grid with its masked password cells, and what saving writes to the saved-connections file.
#include "core/NewConnectionUnit.h"

#include "core/TavloAliasCombo.h"
#include "core/TavloDrivers.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/StringGrid.h"
#include "platform/ui/UiScale.h"
#include "tests/support/TestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

// Tests the new-connection form by swapping in a scripted dialog service, then driving the form
// through its combos, its property grid and synthetic key presses. SetUp gives each test a fresh
// work directory holding a copy of the shipped connection-types file and an absent
// saved-connections file, and points the form at both before showing it. Hiding and showing the
// form again makes it re-read those files, so tests that change a path or write the file do that
// between the two calls. Saves are checked twice: as raw file text, and as read back through
// TGenericDriverInfo::Create, which recovers the protected password.
const bool registered = UseTestApplication();

class NewConnection : public ::testing::Test {
protected:
    // The scripted service goes in before the form is built, so every message and data-link
    // question the form raises is answered from the test's queues. The file paths are set before
    // show() because showing is when the form loads them.
    void SetUp() override
    {
        auto scripted = std::make_unique<TScriptedDialogs>();
        FDialogs = scripted.get();
        // SetDialogService hands back the service it replaces; it is kept so TearDown can put it
        // back.
        FOldDialogs = SetDialogService(std::move(scripted));
        FConf = FEnv.WorkDir() + QStringLiteral("/tavlodb.conf");
        QFile::copy(SourceDir() + QStringLiteral("/data/tavlodrv.conf"),
                    FEnv.WorkDir() + QStringLiteral("/tavlodrv.conf"));
        Form = std::make_unique<TNewConnectionForm>();
        Form->ConfFile = FConf;
        Form->DriversFile = FEnv.WorkDir() + QStringLiteral("/tavlodrv.conf");
        Form->show();
    }
    // The form is destroyed first, while the scripted service is still installed. Restoring the
    // old service then returns the scripted one, which is dropped, so FDialogs is not used after
    // this.
    void TearDown() override
    {
        Form.reset();
        SetDialogService(std::move(FOldDialogs));
    }

    // A missing file reads as an empty array.
    QByteArray ConfText() const
    {
        QFile f(FConf);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // Setting the index goes through the form's change handling, as a user's pick would. A text
    // the combo lacks gives index -1.
    void ChooseType(const QString& type)
    {
        Form->ConnectionTypeCombo->setCurrentIndex(Form->ConnectionTypeCombo->findText(type));
    }

    // Row 0 is the fixed header, so the search starts at row 1. -1 means the grid has no such
    // property.
    int RowOf(const QString& property) const
    {
        for (int row = 1; row < Form->ConnectionPropsGrid->RowCount(); ++row)
            if (Form->ConnectionPropsGrid->Cells(0, row) == property)
                return row;
        return -1;
    }

    // Types into the current cell the way the keyboard does.
    void Type(const QString& text)
    {
        // Backspace (character 8) is sent as Qt::Key_Backspace. Any other character is sent with
        // its upper-cased code as the key and the character itself as the text. For example, 'a'
        // goes as key 0x41 with text "a".
        for (QChar c : text) {
            const int key = c == QChar(8) ? int(Qt::Key_Backspace) : int(c.toUpper().unicode());
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
            QCoreApplication::sendEvent(Form->ConnectionPropsGrid, &press);
        }
    }

    // ASSERT_GT returns from this void helper on failure, so no cell is touched for an unknown
    // property.
    void SetValue(const QString& property, const QString& value)
    {
        const int row = RowOf(property);
        ASSERT_GT(row, 0) << property.toStdString();
        Form->ConnectionPropsGrid->setCurrentCell(row, 1);
        // A masked password cell must be typed into, so the form's holder records the real text
        // while the cell shows '#'. Writing the cell directly would bypass the holder.
        if (Form->cbxMaskPassword->isChecked() && Form->IsPasswordRow(row))
            Type(value);
        else
            Form->ConnectionPropsGrid->SetCells(1, row, value);
    }

    TempEnvironment FEnv;
    QString FConf;
    // Not owned: it points into the scripted service, which the dialog service owns after the
    // move.
    TScriptedDialogs* FDialogs = nullptr;
    std::unique_ptr<TDialogService> FOldDialogs;
    std::unique_ptr<TNewConnectionForm> Form;
};

TEST_F(NewConnection, StartsWithTheTypesAndAnEmptyGrid)
{
    EXPECT_EQ(Form->windowTitle(), QStringLiteral("New Connection Properties"));
    QStringList types;
    for (int i = 0; i < Form->ConnectionTypeCombo->count(); ++i)
        types << Form->ConnectionTypeCombo->itemText(i);
    EXPECT_EQ(types, (QStringList{QStringLiteral("MySQL"), QStringLiteral("MSSQL"), QStringLiteral("ODBC"),
                                  QStringLiteral("PostgreSQL"), QStringLiteral("Access"),
                                  QStringLiteral("None/ADO (Clear)")}));
    TStringGrid* grid = Form->ConnectionPropsGrid;
    EXPECT_EQ(grid->RowCount(), 2);
    EXPECT_EQ(grid->FixedRows(), 1);
    EXPECT_EQ(grid->Cells(0, 0), QStringLiteral("Connection Property"));
    EXPECT_EQ(grid->Cells(1, 0), QStringLiteral("Value"));
    // Widths are compared through Scaled, so the check holds at any UI scale.
    EXPECT_EQ(grid->ColWidths(0), Scaled(100));
    EXPECT_EQ(grid->ColWidths(1), Scaled(185));
    EXPECT_TRUE(Form->cbxMaskPassword->isChecked());
    // The saved-connections combo offers only the new item while the file is missing.
    EXPECT_EQ(Form->ConnectionCombo->count(), 1);

    // Without a connection-types file there is only the clearing type.
    Form->DriversFile = FEnv.WorkDir() + QStringLiteral("/missing.conf");
    Form->hide();
    Form->show();
    ASSERT_EQ(Form->ConnectionTypeCombo->count(), 1);
    EXPECT_EQ(Form->ConnectionTypeCombo->itemText(0), QStringLiteral("None/ADO (Clear)"));
}

TEST_F(NewConnection, SavingANewConnectionThenSavingItAgain)
{
    // The blanks are trimmed and "=" is put in front, so "  sales " is saved and listed as
    // "=sales".
    Form->ConnectionCombo->setEditText(QStringLiteral("  sales "));
    ChooseType(QStringLiteral("MySQL"));
    EXPECT_EQ(Form->ConnectionPropsGrid->RowCount(), 7);
    SetValue(QStringLiteral("host"), QStringLiteral("db.example"));
    SetValue(QStringLiteral("user"), QStringLiteral("ann"));
    SetValue(QStringLiteral("pass"), QStringLiteral("pa;ss"));
    // One '#' per character: "pa;ss" has five characters and shows as "#####".
    EXPECT_EQ(Form->ConnectionPropsGrid->Cells(1, RowOf(QStringLiteral("pass"))), QStringLiteral("#####"));
    Form->SaveButton->click();

    EXPECT_EQ(Form->result(), QDialog::Accepted);
    EXPECT_EQ(Form->ConnectionCombo->currentText(), QStringLiteral("=sales"));
    const QByteArray first = ConfText();
    // A new file starts with a line holding a single blank, then the section. The keys follow the
    // MySQL type's grid rows, with empty values for the untouched "port".
    ASSERT_TRUE(first.startsWith(" \n[=sales]\ndriver=MySQL\nhost=db.example\nport=\nuser=ann\npass="))
        << first.constData();
    EXPECT_FALSE(first.contains("pa;ss")) << "the password is never written in the clear";
    std::unique_ptr<TGenericDriverInfo> info(TGenericDriverInfo::Create(QStringLiteral("=sales"), FConf));
    EXPECT_EQ(info->Kind, dkMySQL);
    EXPECT_EQ(info->Password, QStringLiteral("pa;ss"));
    EXPECT_EQ(info->Host, QStringLiteral("db.example"));

    // Saving it again replaces its keys and adds no second blank line.
    Form->hide();
    Form->show();
    Form->ConnectionCombo->setCurrentIndex(Form->ConnectionCombo->findText(QStringLiteral("=sales")));
    EXPECT_EQ(Form->ConnectionTypeCombo->currentText(), QStringLiteral("MySQL"));
    SetValue(QStringLiteral("host"), QStringLiteral("db2.example"));
    Form->SaveButton->click();
    const QByteArray second = ConfText();
    // Counting " \n" checks that saving again rewrote the section and did not add a second leading
    // blank line.
    EXPECT_EQ(second.count(" \n"), 1) << second.constData();
    EXPECT_TRUE(second.contains("host=db2.example\n"));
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
    Form->ConnectionPropsGrid->setCurrentCell(row, 1);
    const struct {
        QString typed;
        const char* real;
        const char* shown;
    } steps[] = {
        {QStringLiteral("s3cr"), "s3cr", "####"},
        {QString(QChar(8)), "s3c", "###"},
        {QStringLiteral("t!"), "s3ct!", "#####"},
        {QStringLiteral("\r\t"), "s3ct!", "#####"}, // control characters are no part of it
    };
    // Traced: "s3cr" gives 4 '#'. The backspace drops the "r", leaving "s3c" and 3 '#'. "t!" makes
    // "s3ct!" and 5 '#'. CR and Tab change neither the real text nor the shown cell.
    for (const auto& s : steps) {
        Type(s.typed);
        ASSERT_TRUE(Form->Holder(row));
        EXPECT_EQ(Form->Holder(row)->Text, QLatin1String(s.real));
        EXPECT_EQ(Form->ConnectionPropsGrid->Cells(1, row), QLatin1String(s.shown));
    }

    // Unmasking shows the text and frees the holder; masking again hides it.
    Form->cbxMaskPassword->click();
    EXPECT_EQ(Form->ConnectionPropsGrid->Cells(1, row), QStringLiteral("s3ct!"));
    EXPECT_FALSE(Form->Holder(row));
    Form->cbxMaskPassword->click();
    EXPECT_EQ(Form->ConnectionPropsGrid->Cells(1, row), QStringLiteral("#####"));
    ASSERT_TRUE(Form->Holder(row));
    EXPECT_EQ(Form->Holder(row)->Text, QStringLiteral("s3ct!"));

    // An emptied cell lets its holder go; typing starts afresh.
    Form->ConnectionPropsGrid->SetCells(1, row, QString());
    EXPECT_FALSE(Form->Holder(row));
    Type(QStringLiteral("x"));
    EXPECT_EQ(Form->Holder(row)->Text, QStringLiteral("x"));

    // Other rows are not masked.
    const int user = RowOf(QStringLiteral("user"));
    Form->ConnectionPropsGrid->setCurrentCell(user, 1);
    // A false return means the key press was not taken by the masking on the "user" row.
    EXPECT_FALSE(Form->ConnectionPropsGridKeyPress(QLatin1Char('a')));
}

TEST_F(NewConnection, AnEmptyPasswordIsWrittenEmpty)
{
    Form->ConnectionCombo->setEditText(QStringLiteral("=odbc1"));
    ChooseType(QStringLiteral("ODBC"));
    SetValue(QStringLiteral("dsn"), QStringLiteral("Shop"));
    // SaveConnection is called directly, without the button. An empty "pass" value is written as
    // plain "pass=".
    ASSERT_TRUE(Form->SaveConnection());
    EXPECT_EQ(ConfText(), QByteArray(" \n[=odbc1]\ndriver=ODBC\ndsn=Shop\nuser=\npass=\ncommand=\n"));
}

TEST_F(NewConnection, ClearTypeEmptiesTypeAndGrid)
{
    ChooseType(QStringLiteral("PostgreSQL"));
    SetValue(QStringLiteral("host"), QStringLiteral("pg"));
    ChooseType(QStringLiteral("None/ADO (Clear)"));
    EXPECT_TRUE(Form->ConnectionTypeCombo->currentText().isEmpty());
    EXPECT_EQ(Form->ConnectionTypeCombo->currentIndex(), -1);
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
    // Answers are used in queue order. mrNo to the override question must leave the
    // saved-connections file uncreated.
    FDialogs->Answers.push_back(mrNo);
    Form->SaveButton->click();
    ASSERT_EQ(FDialogs->Messages.size(), 1u);
    EXPECT_EQ(
        FDialogs->Messages[0].Text,
        QStringLiteral("This connection specifies both a Connection Type and a Connection String.  The Connection "
                       "String will override all other settings.  Do you want to continue?"));
    EXPECT_EQ(FDialogs->Messages[0].Buttons, TMsgDlgButtons(mbYes | mbNo));
    EXPECT_FALSE(QFile::exists(FConf)) << "No saves nothing";

    FDialogs->Answers.push_back(mrYes);
    Form->SaveButton->click();
    EXPECT_EQ(Form->result(), QDialog::Accepted);
    const QByteArray text = ConfText();
    // Once confirmed, the saved driver is "odbc/ado" whatever type was chosen, and the string is
    // kept under "conn-str".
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
        FDialogs->DataLinkAnswers.push_back(QLatin1String(c.answer));
        Form->ADOConnStrButton->click();
        EXPECT_EQ(FDialogs->Questions.back().Kind, TScriptedDialogs::TKind::DataLink);
        EXPECT_EQ(Form->ConnStrEdit->text(), QLatin1String(c.shown)) << c.type;
        // Only the type "odbc" (as written) stays; the shipped "ODBC" is another text.
        EXPECT_EQ(Form->ConnectionTypeCombo->currentText(), QString()) << c.type;
    }
    // The lower-case "odbc" is typed as edit text; it is not chosen from the list, whose entry is
    // "ODBC".
    Form->ConnectionTypeCombo->setEditText(QStringLiteral("odbc"));
    FDialogs->DataLinkAnswers.push_back(QStringLiteral("Provider=MSDASQL.1;Data Source=Shop"));
    Form->ADOConnStrButton->click();
    EXPECT_EQ(Form->ConnectionTypeCombo->currentText(), QStringLiteral("odbc"));
}

TEST_F(NewConnection, ANameIsRequired)
{
    ChooseType(QStringLiteral("MySQL"));
    // A name of only blanks counts as empty. It is refused with a message, and no file is written.
    Form->ConnectionCombo->setEditText(QStringLiteral("   "));
    Form->SaveButton->click();
    EXPECT_EQ(FDialogs->Texts(), QStringList{QStringLiteral("You must specify a name for this connection.")});
    EXPECT_NE(Form->result(), QDialog::Accepted);
    EXPECT_FALSE(QFile::exists(FConf));
}

TEST_F(NewConnection, ChoosingASavedConnectionShowsItsProperties)
{
    // The saved section uses CR LF line ends and a protected password. The grid shows the keys
    // other than "driver" and "conn-str": host, pass and NTAuth, plus the header, for 4 rows.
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
    ASSERT_EQ(grid->RowCount(), 4);
    EXPECT_EQ(grid->Cells(0, 1), QStringLiteral("host"));
    EXPECT_EQ(grid->Cells(1, 1), QStringLiteral("db1"));
    EXPECT_EQ(grid->Cells(0, 2), QStringLiteral("pass"));
    // "pw1" shows as three '#' while its holder keeps the real text.
    EXPECT_EQ(grid->Cells(1, 2), QStringLiteral("###"));
    ASSERT_TRUE(Form->Holder(2));
    EXPECT_EQ(Form->Holder(2)->Text, QStringLiteral("pw1"));
    EXPECT_EQ(grid->Cells(0, 3), QStringLiteral("NTAuth"));

    // Enter walks the rows round; Shift+Enter walks back.
    grid->setCurrentCell(3, 1);
    // Enter on the last row (3) wraps to the first data row (1). Shift+Enter from row 1 wraps back
    // to 3. Row 0, the header, is never reached.
    EXPECT_TRUE(Form->ConnectionPropsGridKeyDown(Qt::Key_Return, Qt::NoModifier));
    EXPECT_EQ(grid->currentRow(), 1);
    EXPECT_TRUE(Form->ConnectionPropsGridKeyDown(Qt::Key_Return, Qt::ShiftModifier));
    EXPECT_EQ(grid->currentRow(), 3);
    // The property column cannot be selected.
    grid->setCurrentCell(2, 0);
    // Asking for column 0 lands on column 1, because only value cells can be current.
    EXPECT_EQ(grid->currentColumn(), 1);

    // "<new...>" here only says that a new connection is being added.
    Form->ConnectionCombo->setCurrentIndex(Form->ConnectionCombo->findText(QStringLiteral("<new...>")));
    EXPECT_EQ(FDialogs->Texts(), QStringList{QStringLiteral("Already adding new connection.")});
}

} // namespace
