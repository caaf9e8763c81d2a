// Source-code control through the window, with the test provider library registered as the
// provider and the procedures of the TDS test server behind the management objects: the menu
// and its switch, each command on the selected procedure, the map file, the check-out marks,
// failing provider codes and procedure and server names that try to leave their folder.
#include "core/catalog/SqlServerCatalog.h"
#include "platform/dmo/SQLDMO.h"
#include "platform/ui/SyntaxMemo.h"
#include "tests/support/DmoTdsScenario.h"
#include "tests/support/FakeScc.h"
#include "tests/workbench/WorkbenchTestSupport.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QKeyEvent>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QStyleOptionViewItem>
#include <QTimer>

#include <functional>

#include <gtest/gtest.h>

namespace {

using TRowPaint = std::function<void(QPainter&, const QStyleOptionViewItem&)>;

// A row of the list as paint draws it, black on white, unselected.
QImage DrawnRow(QListWidget* list, const TRowPaint& paint)
{
    QImage image(200, 16, QImage::Format_RGB32);
    image.fill(Qt::white);
    QStyleOptionViewItem option;
    option.initFrom(list);
    option.rect = image.rect();
    option.state &= ~QStyle::State_Selected;
    option.palette.setColor(QPalette::Base, Qt::white);
    option.palette.setColor(QPalette::Text, Qt::black);
    QPainter painter(&image);
    paint(painter, option);
    return image;
}

// The list's own delegate painting a row.
TRowPaint DelegatePaint(QListWidget* list, int row)
{
    return [list, row](QPainter& p, const QStyleOptionViewItem& o) {
        list->itemDelegate()->paint(&p, o, list->model()->index(row, 0));
    };
}

const bool registered = UseWorkbenchTestApplication();

QString S(const char* text)
{
    return QString::fromUtf8(text);
}

const QString Hostile = S("..\\up/AddOrder");
const QString ServerText = S("create procedure AddOrder as\r\n  select 1\r\n");

QJsonObject ProcedureScenario()
{
    using namespace dmotds;
    TRules r;
    r.Server(S("15.0.2000.5"), 15 << 16, {S("master"), S("Shop")});
    r.Objects(S("'U', 'S'"), {});
    r.Objects(S("'P'"), {QJsonArray{S("AddOrder"), S("dbo"), 0}, QJsonArray{Hostile, S("dbo"), 0},
                         QJsonArray{S(".."), S("dbo"), 0}});
    for (const QString& name : {S("AddOrder"), Hostile, S("..")})
        r.About(TextQuery, Ref(S("dbo"), name), ResultSet(TextColumns, {QJsonArray{ServerText + S("GO")}}));
    r.EmptyDetails();
    return QJsonObject{{S("users"), QJsonObject{{S("sa"), S("secret")}}},
                       {S("databases"), QJsonArray{S("master"), S("Shop")}},
                       {S("statements"), r.Rules()}};
}

// Two procedures of one name in two schemas, besides AddOrder, each with a text of its own.
const QString DboReport = S("create procedure report as\r\n  select 'dbo'\r\n");
const QString SalesReport = S("create procedure sales.report as\r\n  select 'sales'\r\n");

// Without the dbo one, sales.report is the only procedure of its name.
QJsonObject SchemasScenario(bool withDboReport = true)
{
    using namespace dmotds;
    TRules r;
    r.Server(S("15.0.2000.5"), 15 << 16, {S("master"), S("Shop")});
    r.Objects(S("'U', 'S'"), {});
    TRows procedures{QJsonArray{S("AddOrder"), S("dbo"), 0}, QJsonArray{S("report"), S("sales"), 0}};
    if (withDboReport)
        procedures.push_back(QJsonArray{S("report"), S("dbo"), 0});
    r.Objects(S("'P'"), procedures);
    r.About(TextQuery, Ref(S("dbo"), S("AddOrder")), ResultSet(TextColumns, {QJsonArray{ServerText + S("GO")}}));
    r.About(TextQuery, Ref(S("dbo"), S("report")), ResultSet(TextColumns, {QJsonArray{DboReport}}));
    r.About(TextQuery, Ref(S("sales"), S("report")), ResultSet(TextColumns, {QJsonArray{SalesReport}}));
    r.EmptyDetails();
    return QJsonObject{{S("users"), QJsonObject{{S("sa"), S("secret")}}},
                       {S("databases"), QJsonArray{S("master"), S("Shop")}},
                       {S("statements"), r.Rules()}};
}

class SourceControl : public WorkbenchWindowTest {
protected:
    SourceControl() { FArguments << S("-scc"); }
    void SetUp() override
    {
        WorkbenchWindowTest::SetUp();
        FWork = FDataDir.path() + S("/work");
        QDir().mkpath(FWork);
        FForm->LogLevelCombo->setCurrentIndex(4);
        FForm->SetServerName(S("srv"));
        CurrentDatabase = S("Shop");
        for (const QString& name : {S("AddOrder"), Hostile, S("..")})
            FForm->StoredProcsListBox->addItem(name);
        FScc.ChooseProject(S("$/Shop"), FWork);
    }
    void TearDown() override
    {
        if (FServer)
            FServer->DisConnect();
        WorkbenchWindowTest::TearDown();
    }
    // The management objects on the TDS test server; false when it cannot run here.
    bool ConnectProcedures(const QJsonObject& scenario = ProcedureScenario())
    {
        qputenv("FREETDSCONF", (SourceDir() + S("/tests/tds/freetds.conf")).toUtf8());
        if (!FTds.Start(scenario).isEmpty())
            return false;
        FServer = ManageWindowOverTds(FForm, FTds);
        return true;
    }
    // The list as the connect step fills it from the management objects.
    bool ListProceduresOfTwoSchemas(bool withDboReport = true)
    {
        if (!ConnectProcedures(SchemasScenario(withDboReport)))
            return false;
        LoadDMOProcedures(FServer.get(), CurrentDatabase, FForm->StoredProcsListBox, FForm->Options.ProcIncludeMasks,
                          FForm->Options.ProcExcludeMasks);
        return true;
    }
    // The listed procedure of that name and schema.
    void Select(const QString& owner, const QString& name)
    {
        QListWidget* list = FForm->StoredProcsListBox;
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->text() == name && ProcedureOwnerOf(list->item(i)) == owner) {
                list->setCurrentRow(i);
                return;
            }
        FAIL() << "no procedure " << owner.toStdString() << "." << name.toStdString() << " is listed";
    }
    void Select(const QString& name)
    {
        const auto items = FForm->StoredProcsListBox->findItems(name, Qt::MatchExactly);
        ASSERT_EQ(items.size(), 1);
        FForm->StoredProcsListBox->setCurrentItem(items.first());
    }
    // The raw log lines from a level on, "level:text".
    QStringList Log(int upToLevel = 4) const
    {
        QStringList lines;
        for (const auto& line : FForm->SessionLog())
            if (line.Level <= upToLevel)
                lines << QString::number(line.Level) + QLatin1Char(':') + line.Text;
        return lines;
    }
    QStringList MapLines() const
    {
        QStringList lines = QString::fromUtf8(ReadFileBytes(FForm->SccMapFile())).split(S("\r\n"));
        lines.removeAll(QString());
        return lines;
    }
    void Store(const QString& name, const QByteArray& text) const
    {
        QFile f(FScc.Stored(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    // The calls of one command, without the connecting ones.
    QStringList CommandCalls() const
    {
        QStringList names = FScc.CallNames();
        names.removeAll(S("SccGetVersion"));
        names.removeAll(S("SccInitialize"));
        return names;
    }

    TFakeScc FScc;
    TdsServer FTds;
    dmo::TSQLServerPtr FServer;
    QString FWork;
};

TEST_F(SourceControl, TheMenuComesWithTheSwitch)
{
    QStringList captions;
    for (const QAction* a : FForm->SourceControl1->actions())
        captions << a->text();
    EXPECT_EQ(captions,
              (QStringList{S("Add"), S("Get"), S("Checkout"), S("Checkin"), S("Show Differences"), S("Run")}));
    EXPECT_TRUE(FForm->SourceControl1->menuAction()->isVisible());
    EXPECT_TRUE(FForm->SourceControlSeparator->isVisible());
    EXPECT_TRUE(FForm->ProcsPopUp->actions().contains(FForm->SourceControl1->menuAction()));

    TOveltForm plain({S("tavlo")});
    EXPECT_FALSE(plain.SourceControl1->menuAction()->isVisible());
    EXPECT_FALSE(plain.SourceControlSeparator->isVisible());
}

TEST_F(SourceControl, WithoutAProviderTheCommandSaysSo)
{
    Select(S("AddOrder"));
    for (QAction* command : {FForm->Get1, FForm->Run1}) {
        FDialogs->Messages.clear();
        command->trigger();
        ASSERT_EQ(FDialogs->Messages.size(), 1u) << command->text().toStdString();
        EXPECT_EQ(FDialogs->Messages.front().Text, S("Unable to connect to source code control system."));
    }
    EXPECT_TRUE(Log().contains(S("2:SccDllPath:        ")));
    // A command that needs a procedure does nothing without one.
    FForm->StoredProcsListBox->setCurrentRow(-1);
    FDialogs->Messages.clear();
    FForm->Checkout1->trigger();
    EXPECT_TRUE(FDialogs->Messages.empty());
}

TEST_F(SourceControl, GetRemembersTheProjectInTheMapFile)
{
    TFakeScc::Register();
    Store(S("AddOrder"), "select 'from the provider'");
    Select(S("AddOrder"));
    FForm->Get1->trigger();
    EXPECT_TRUE(FDialogs->Messages.empty()) << FDialogs->Texts().join(u'\n').toStdString();
    EXPECT_EQ(CommandCalls(),
              (QStringList{S("SccGetProjPath"), S("SccOpenProject"), S("SccGet"), S("SccCloseProject")}));
    EXPECT_EQ(FForm->SccMapFile(), FDataDir.path() + S("/srv.scc"));
    EXPECT_EQ(MapLines(), QStringList{S("srv.Shop.AddOrder|$/Shop|") + FWork});
    EXPECT_EQ(FForm->SyntaxMemo1->Text(), S("select 'from the provider'"));
    const QStringList log = Log();
    for (const char* line :
         {"2:Connecting to source code control provider...", "2:SccVersion:        65538",
          "3:SccName:           Fake Provider", "3:SccAuxPathLabel:   Fake Server", "4:SccCapabilities:   4660",
          "4:CO-Comment Length: 60", "4:Comment Length:    120", "4:Calling GetProjectPath()",
          "2:GetProjectPath() returned ok", "2:OpenProject() returned 0", "2:get() returned scc_ok"})
        EXPECT_TRUE(log.contains(S(line))) << line;

    // The second time the map names the project: no dialog, and one more line.
    FScc.ClearCalls();
    FForm->Get1->trigger();
    EXPECT_EQ(CommandCalls(), (QStringList{S("SccOpenProject"), S("SccGet"), S("SccCloseProject")}));
    EXPECT_EQ(MapLines().size(), 2);
    EXPECT_EQ(MapLines().at(1), MapLines().at(0));
}

TEST_F(SourceControl, TheFirstMatchingMapLineCounts)
{
    TFakeScc::Register();
    const QString other = FDataDir.path() + S("/other");
    QDir().mkpath(other);
    QFile map(FForm->SccMapFile());
    ASSERT_TRUE(map.open(QIODevice::WriteOnly));
    map.write(("# srv.Shop.AddOrder|$/Commented|/nowhere\r\n\r\nsrv.shop.other|$/Else|/else\r\n"
               "SRV.SHOP.ADDORDER|$/Mapped|  " +
               other + "  \r\nsrv.Shop.AddOrder|$/Second|/second")
                  .toUtf8());
    map.close();
    Store(S("AddOrder"), "mapped");
    Select(S("AddOrder"));
    FForm->Get1->trigger();
    const QStringList calls = FScc.Calls();
    EXPECT_FALSE(FScc.CallNames().contains(S("SccGetProjPath")));
    ASSERT_TRUE(FScc.CallNames().contains(S("SccOpenProject")));
    EXPECT_EQ(calls.at(FScc.CallNames().indexOf(S("SccOpenProject"))),
              S("SccOpenProject||$/Mapped|") + other + S("| ||0"));
    EXPECT_EQ(ReadFileBytes(other + S("/AddOrder")), "mapped");
    // The new line starts on a line of its own, though the last one had no end; a mark behind
    // that one keeps it known as cut short.
    EXPECT_EQ(MapLines().last(), S("srv.Shop.AddOrder|$/Mapped|") + other);
    EXPECT_EQ(MapLines().at(MapLines().size() - 2), S("# The line above had no end: it was cut short."));
    EXPECT_EQ(MapLines().at(MapLines().size() - 3), S("srv.Shop.AddOrder|$/Second|/second"));

    // A mapped project the provider will not open ends the command after its line.
    FScc.ClearCalls();
    FScc.SetResult("SccOpenProject", -2);
    FForm->Get1->trigger();
    EXPECT_EQ(CommandCalls(), QStringList{S("SccOpenProject")});
    EXPECT_TRUE(Log().contains(S("2:OpenProject() returned -2")));
}

TEST_F(SourceControl, ASpecialOrOversizedMapFileIsRefusedUnread)
{
    TFakeScc::Register();
    Store(S("AddOrder"), "from the provider");
    Select(S("AddOrder"));
    const QString map = FForm->SccMapFile();
    for (const SpecialFileCase& c : SpecialFileCases()) {
        SCOPED_TRACE(c.Label);
        c.Make(map);
        FDialogs->Messages.clear();
        FScc.ClearCalls();
        FForm->Get1->trigger();
        EXPECT_EQ(FDialogs->Texts(), QStringList{map + QLatin1String(c.Cause)});
        EXPECT_FALSE(FScc.CallNames().contains(S("SccGet")));
        const QFileInfo info(map);
        ASSERT_TRUE(info.isDir() && !info.isSymLink() ? QDir(map).removeRecursively() : QFile::remove(map));
    }
}

TEST_F(SourceControl, CheckoutMarksTheProcedureUntilCheckin)
{
    if (!ConnectProcedures())
        GTEST_SKIP() << "the TDS test server cannot run here";
    TFakeScc::Register();
    Store(S("AddOrder"), "checked out text");
    Select(S("AddOrder"));
    FForm->Checkout1->trigger();
    EXPECT_TRUE(FForm->IsProcCheckedOut(0));
    EXPECT_FALSE(FForm->IsProcCheckedOut(1));
    EXPECT_FALSE(FForm->IsProcCheckedOut(99));
    EXPECT_EQ(FForm->SyntaxMemo1->Text(), S("checked out text"));
    EXPECT_TRUE(Log().contains(S("2:checkout() returned scc_ok")));
    EXPECT_TRUE(FScc.Calls().contains(S("SccCheckout|") + FWork + S("/AddOrder|Tavlo Checkout|0")));

    // The list's own delegate draws the mark and indents the name after it.
    QListWidget* list = FForm->StoredProcsListBox;
    auto draw = [&](int row) { return DrawnRow(list, DelegatePaint(list, row)); };
    // Red pixels and dark (text) pixels left of where a marked name begins.
    auto count = [](const QImage& image, bool red) {
        int n = 0;
        for (int x = 0; x < 18; ++x)
            for (int y = 0; y < image.height(); ++y) {
                const QColor c = image.pixelColor(x, y);
                n += red ? c.red() > 150 && c.green() < 100 && c.blue() < 100
                         : c.red() < 100 && c.green() < 100 && c.blue() < 100;
            }
        return n;
    };
    const QImage marked = draw(0), plain = draw(1);
    EXPECT_GT(count(marked, true), 5);
    EXPECT_EQ(count(marked, false), 0);
    EXPECT_EQ(count(plain, true), 0);
    EXPECT_GT(count(plain, false), 0);

    // Checkin sends the server's text, once the user agreed that it replaces the checked-out
    // file, and clears the mark.
    Select(S("AddOrder"));
    FScc.ClearCalls();
    FDialogs->Answers = {mrYes};
    FForm->Checkin1->trigger();
    ASSERT_EQ(FDialogs->Messages.size(), 1u) << FDialogs->Texts().join(u'\n').toStdString();
    EXPECT_EQ(FDialogs->Messages[0].Type, mtConfirmation);
    EXPECT_EQ(CommandCalls(),
              (QStringList{S("SccGetProjPath"), S("SccOpenProject"), S("SccCheckin"), S("SccCloseProject")}));
    EXPECT_EQ(QString::fromUtf8(ReadFileBytes(FScc.Stored(S("AddOrder")))), ServerText);
    EXPECT_FALSE(FForm->IsProcCheckedOut(0));
}

// Regression: Checkin and Show Differences wrote the server's text over the file the user had
// checked out and edited, so his saved work was lost and the server's text checked in instead.
TEST_F(SourceControl, ACheckedOutFileIsReplacedOnlyWhenTheUserSaysSo)
{
    if (!ConnectProcedures())
        GTEST_SKIP() << "the TDS test server cannot run here";
    TFakeScc::Register();
    const QString working = FWork + S("/AddOrder");
    const struct {
        const char* Label;
        QAction* Command;
        int Answer;
        QString Working; // the working file afterwards
        const char* Called;
    } cases[] = {
        {"diff, kept", FForm->ShowDifferences1, mrNo, S("my edits"), "SccDiff|%1|0|different"},
        {"diff, replaced", FForm->ShowDifferences1, mrYes, ServerText, "SccDiff|%1|0|same"},
        {"checkin, kept", FForm->Checkin1, mrNo, S("my edits"), "SccCheckin|%1|Tavlo Checkin|0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Label);
        Store(S("AddOrder"), ServerText.toUtf8());
        Select(S("AddOrder"));
        FForm->Checkout1->trigger();
        ASSERT_TRUE(FForm->IsProcCheckedOut(0));
        // The user edits the checked-out file in the editor that shows it, and saves it.
        ASSERT_EQ(FForm->SyntaxMemo1->toolTip(), working);
        {
            QFile f(working);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("my edits");
        }
        FForm->SyntaxMemo1->SetText(S("my edits"));
        FForm->SyntaxMemo1->SetModified(false);
        FDialogs->Messages.clear();
        FDialogs->Answers = {c.Answer};
        FScc.ClearCalls();
        c.Command->trigger();
        ASSERT_EQ(FDialogs->Messages.size(), 1u) << FDialogs->Texts().join(u'\n').toStdString();
        EXPECT_TRUE(FDialogs->Messages[0].Text.contains(working)) << FDialogs->Texts()[0].toStdString();
        EXPECT_EQ(QString::fromUtf8(ReadFileBytes(working)), c.Working);
        EXPECT_TRUE(FScc.Calls().contains(QString::fromLatin1(c.Called).arg(working)))
            << FScc.Calls().join(u'|').toStdString();
        // The editor shows what the file holds.
        auto flat = [](QString text) { return text.remove(QLatin1Char('\r')).remove(QLatin1Char('\n')); };
        EXPECT_EQ(flat(FForm->SyntaxMemo1->Text()), flat(c.Working));
        if (c.Command == FForm->Checkin1) {
            EXPECT_EQ(QString::fromUtf8(ReadFileBytes(FScc.Stored(S("AddOrder")))), S("my edits"));
        }
    }
}

// A procedure the server does not have is an error with its name: no empty file is written or
// checked in.
TEST_F(SourceControl, AProcedureTheServerLacksIsAnErrorNotAnEmptyFile)
{
    if (!ConnectProcedures())
        GTEST_SKIP() << "the TDS test server cannot run here";
    TFakeScc::Register();
    FForm->StoredProcsListBox->addItem(S("Gone"));
    Select(S("Gone"));
    FScc.ClearCalls();
    FForm->Checkin1->trigger();
    ASSERT_EQ(FDialogs->Messages.size(), 1u) << FDialogs->Texts().join(u'\n').toStdString();
    EXPECT_TRUE(FDialogs->Messages[0].Text.contains(S("\"Gone\""))) << FDialogs->Texts()[0].toStdString();
    EXPECT_FALSE(QFile::exists(FWork + S("/Gone")));
    EXPECT_FALSE(FScc.CallNames().contains(S("SccCheckin")));
}

TEST_F(SourceControl, CheckoutMarksOnlyAProcedureWhoseFileWasLoaded)
{
    if (!ConnectProcedures())
        GTEST_SKIP() << "the TDS test server cannot run here";
    TFakeScc::Register();
    Store(S("AddOrder"), "checked out text");
    // The editor holds unsaved work and the user keeps it: nothing is loaded, nothing marked.
    FForm->SyntaxMemo1->SetText(S("unsaved work"));
    FForm->SyntaxMemo1->SetModified(true);
    FDialogs->Answers = {mrNo};
    Select(S("AddOrder"));
    FForm->Checkout1->trigger();
    EXPECT_TRUE(FScc.CallNames().contains(S("SccCheckout")));
    EXPECT_EQ(FForm->SyntaxMemo1->Text(), S("unsaved work"));
    EXPECT_FALSE(FForm->IsProcCheckedOut(0));
    // Given up, the text is loaded and then the mark is set.
    FDialogs->Answers = {mrYes};
    Select(S("AddOrder"));
    FForm->Checkout1->trigger();
    EXPECT_EQ(FForm->SyntaxMemo1->Text(), S("checked out text"));
    EXPECT_TRUE(FForm->IsProcCheckedOut(0));
}

TEST_F(SourceControl, FailingCodesAreLoggedAndTheProjectIsClosed)
{
    if (!ConnectProcedures())
        GTEST_SKIP() << "the TDS test server cannot run here";
    TFakeScc::Register();
    Store(S("AddOrder"), "locked text");
    Select(S("AddOrder"));
    FForm->SyntaxMemo1->SetText(S("untouched"));
    FScc.SetResult("SccCheckout", -6);
    FForm->Checkout1->trigger();
    EXPECT_TRUE(Log(1).contains(S("1:Files is locked.")));
    EXPECT_FALSE(FForm->IsProcCheckedOut(0));
    EXPECT_EQ(FForm->SyntaxMemo1->Text(), S("untouched"));
    EXPECT_EQ(FScc.CallNames().last(), S("SccCloseProject"));

    struct Case {
        const char* Call;
        int Code;
        QAction* Command;
        const char* Logged;
    };
    const std::vector<Case> cases = {
        {"SccGet", -2, FForm->Get1, "1:Unknown project."},
        {"SccAdd", -3, FForm->Add1, "1:Could not create project."},
        {"SccCheckin", -4, FForm->Checkin1, "1:Not checked out."},
        {"SccDiff", -11, FForm->ShowDifferences1, "1:Unknown error."},
        {"SccRunScc", -25, FForm->Run1, "1:Project not open."},
    };
    for (const Case& c : cases) {
        FScc.SetResult(c.Call, c.Code);
        FScc.ClearCalls();
        const qsizetype before = FForm->SessionLog().size();
        c.Command->trigger();
        EXPECT_TRUE(FDialogs->Messages.empty()) << c.Call << FDialogs->Texts().join(u'\n').toStdString();
        QStringList added;
        for (qsizetype i = before; i < static_cast<qsizetype>(FForm->SessionLog().size()); ++i)
            added << QString::number(FForm->SessionLog()[i].Level) + ':' + FForm->SessionLog()[i].Text;
        EXPECT_TRUE(added.contains(S(c.Logged))) << c.Call << ": " << added.join(u'|').toStdString();
        if (c.Command != FForm->Run1) {
            EXPECT_EQ(FScc.CallNames().last(), S("SccCloseProject")) << c.Call;
        }
        FScc.SetResult(c.Call, 0);
    }
    // A failed get leaves the project closed: the next command opens it without complaint.
    FScc.ClearCalls();
    FForm->Get1->trigger();
    EXPECT_FALSE(FScc.Calls().join(u'\n').contains(S("-22")));
    EXPECT_TRUE(Log().contains(S("2:get() returned scc_ok")));
}

TEST_F(SourceControl, AddAndShowDifferencesWriteTheServersText)
{
    if (!ConnectProcedures())
        GTEST_SKIP() << "the TDS test server cannot run here";
    TFakeScc::Register();
    Select(S("AddOrder"));
    FForm->Add1->trigger();
    EXPECT_TRUE(FDialogs->Messages.empty()) << FDialogs->Texts().join(u'\n').toStdString();
    EXPECT_EQ(CommandCalls(), (QStringList{S("SccGetProjPath"), S("SccOpenProject"), S("SccOpenProject"), S("SccAdd"),
                                           S("SccCloseProject")}));
    EXPECT_TRUE(FScc.Calls().contains(S("SccAdd|") + FWork + S("/AddOrder|Testing SccAdd() from Tavlo|0")));
    EXPECT_EQ(QString::fromUtf8(ReadFileBytes(FWork + S("/AddOrder"))), ServerText);
    EXPECT_EQ(QString::fromUtf8(ReadFileBytes(FScc.Stored(S("AddOrder")))), ServerText);

    // The working file is replaced by the server's text, then compared.
    QFile edited(FWork + S("/AddOrder"));
    ASSERT_TRUE(edited.open(QIODevice::WriteOnly));
    edited.write("edited locally");
    edited.close();
    FScc.ClearCalls();
    FForm->ShowDifferences1->trigger();
    EXPECT_EQ(CommandCalls(),
              (QStringList{S("SccGetProjPath"), S("SccOpenProject"), S("SccDiff"), S("SccCloseProject")}));
    EXPECT_TRUE(FScc.Calls().contains(S("SccDiff|") + FWork + S("/AddOrder|0|same")));
}

TEST_F(SourceControl, RunInitializesTheProviderOnce)
{
    TFakeScc::Register();
    FForm->Run1->trigger();
    FForm->Run1->trigger();
    EXPECT_EQ(FScc.Calls(), (QStringList{S("SccInitialize|tavlo"), S("SccRunScc|0|none"), S("SccRunScc|0|none")}));
    // Run logs nothing of the connecting.
    EXPECT_FALSE(Log().contains(S("2:Connecting to source code control provider...")));
}

TEST_F(SourceControl, ANameCannotWriteAnotherProceduresMapLine)
{
    TFakeScc::Register();
    const QString outside = FDataDir.path() + S("/outside");
    QDir().mkpath(outside);
    const QString hostile = S("AddOrder|$/Evil|") + outside;
    FForm->StoredProcsListBox->addItem(hostile);
    Select(hostile);
    FForm->Get1->trigger();
    EXPECT_TRUE(Log(1).contains(S("1:\"srv.Shop.") + hostile + S("\" cannot be kept in the map file.")));
    EXPECT_TRUE(MapLines().isEmpty());

    // The procedure the line would have named still asks for its project, and stays in its folder.
    Store(S("AddOrder"), "text");
    FScc.ClearCalls();
    Select(S("AddOrder"));
    FForm->Get1->trigger();
    EXPECT_TRUE(FScc.CallNames().contains(S("SccGetProjPath")));
    EXPECT_EQ(ReadFileBytes(FWork + S("/AddOrder")), "text");
    EXPECT_TRUE(QDir(outside).isEmpty());
}

TEST_F(SourceControl, NamesStayInsideTheirFolders)
{
    if (!ConnectProcedures())
        GTEST_SKIP() << "the TDS test server cannot run here";
    TFakeScc::Register();
    const QDir data(FDataDir.path());
    const QStringList before = data.entryList(QDir::AllEntries | QDir::NoDotAndDotDot);

    Select(Hostile);
    FForm->Add1->trigger();
    EXPECT_EQ(QString::fromUtf8(ReadFileBytes(FWork + S("/.._up_AddOrder"))), ServerText);
    // Nothing else appeared above the folder.
    EXPECT_EQ(data.entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);

    // A name that stays unusable as a file name is refused.
    FScc.ClearCalls();
    Select(S(".."));
    FForm->Add1->trigger();
    EXPECT_FALSE(FScc.CallNames().contains(S("SccAdd")));
    EXPECT_TRUE(Log(1).contains(S("1:\"..\" cannot name a file.")));
    EXPECT_EQ(QDir(FWork).entryList(QDir::Files | QDir::Hidden), QStringList{S(".._up_AddOrder")});

    // A named instance's map file is one file in the data folder.
    FForm->SetServerName(S("HOST\\INSTANCE"));
    EXPECT_EQ(FForm->SccMapFile(), FDataDir.path() + S("/HOST_INSTANCE.scc"));
    FForm->SetServerName(S(".."));
    EXPECT_THROW(FForm->SccMapFile(), Exception);
}

// Regression: [sales].[report] and [dbo].[report] shared the map line "srv.Shop.report" and the
// working file "report", and the sales one's file got the dbo one's text.
TEST_F(SourceControl, ProceduresOfOneNameInTwoSchemasKeepTheirOwnFilesAndMapLines)
{
    if (!ListProceduresOfTwoSchemas())
        GTEST_SKIP() << "the TDS test server cannot run here";
    TFakeScc::Register();
    const QString dboFile = FWork + S("/report");
    const QString salesFile = FWork + S("/[sales].[report]");
    const struct {
        const char* Owner;
        QString File;
        QString Text;
    } cases[] = {{"dbo", dboFile, DboReport}, {"sales", salesFile, SalesReport}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Owner);
        Select(S(c.Owner), S("report"));
        FForm->Add1->trigger();
        EXPECT_TRUE(FDialogs->Messages.empty()) << FDialogs->Texts().join(u'\n').toStdString();
        EXPECT_TRUE(FScc.Calls().contains(S("SccAdd|") + c.File + S("|Testing SccAdd() from Tavlo|0")))
            << FScc.Calls().join(u'\n').toStdString();
        EXPECT_EQ(QString::fromUtf8(ReadFileBytes(c.File)), c.Text);
    }
    EXPECT_EQ(QDir(FWork).entryList(QDir::Files), (QStringList{S("[sales].[report]"), S("report")}));

    // Get remembers each in a line of its own; the dbo one's line reads as it always did.
    for (const auto& c : cases) {
        Select(S(c.Owner), S("report"));
        FForm->Get1->trigger();
    }
    EXPECT_EQ(MapLines(),
              (QStringList{S("srv.Shop.report|$/Shop|") + FWork, S("srv.Shop.[sales].[report]|$/Shop|") + FWork}));

    // A map written before for the dbo procedure is its map: its project opens without the
    // dialog, while the sales one still has a line of its own.
    const QString old = FDataDir.path() + S("/old");
    QDir().mkpath(old);
    QFile::remove(FForm->SccMapFile());
    QFile map(FForm->SccMapFile());
    ASSERT_TRUE(map.open(QIODevice::WriteOnly));
    map.write((S("srv.Shop.report|$/Old|") + old + S("\r\n")).toUtf8());
    map.close();
    Store(S("report"), "old dbo text");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Owner);
        FScc.ClearCalls();
        Select(S(c.Owner), S("report"));
        FForm->Get1->trigger();
        const bool dbo = QLatin1String(c.Owner) == QLatin1String("dbo");
        EXPECT_EQ(FScc.CallNames().contains(S("SccGetProjPath")), !dbo);
        EXPECT_TRUE(FScc.Calls().contains(S("SccGet|") + (dbo ? old + S("/report") : salesFile) + S("|0")))
            << FScc.Calls().join(u'\n').toStdString();
    }
    EXPECT_EQ(ReadFileBytes(old + S("/report")), "old dbo text");
}

// Regression: Show Source and Alter took the first procedure of the name, so altering the sales
// one put the dbo one's text into the editor.
TEST_F(SourceControl, ShowSourceAndAlterOpenTheProcedureOfTheSchemaPicked)
{
    if (!ListProceduresOfTwoSchemas())
        GTEST_SKIP() << "the TDS test server cannot run here";
    TSyntaxMemo* memo = FForm->ActiveMemo();
    ASSERT_NE(memo, nullptr);
    const struct {
        const char* Owner;
        QString Text;
    } cases[] = {{"sales", SalesReport}, {"dbo", DboReport}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Owner);
        Select(S(c.Owner), S("report"));
        FForm->ShowSource1->trigger();
        EXPECT_EQ(memo->Text(), c.Text);
        FForm->Alter1->trigger();
        EXPECT_EQ(memo->Text(), QString(c.Text).replace(S("create procedure"), S("alter procedure")));
    }
    EXPECT_TRUE(FDialogs->Messages.empty()) << FDialogs->Texts().join(u'\n').toStdString();
}

// Regression: the question had Yes as its default, so Enter threw the user's saved work away.
TEST_F(SourceControl, TheReplaceQuestionKeepsTheFileOnEnterAndEsc)
{
    if (!ConnectProcedures())
        GTEST_SKIP() << "the TDS test server cannot run here";
    TFakeScc::Register();
    const QString working = FWork + S("/AddOrder");
    // The real message boxes, answered by keys as the user presses them.
    std::unique_ptr<TDialogService> scripted = SetDialogService(CreateQtDialogService());
    for (const int key : {int(Qt::Key_Return), int(Qt::Key_Enter), int(Qt::Key_Escape)}) {
        SCOPED_TRACE(key);
        Store(S("AddOrder"), ServerText.toUtf8());
        Select(S("AddOrder"));
        FForm->Checkout1->trigger();
        ASSERT_TRUE(FForm->IsProcCheckedOut(0));
        {
            QFile f(working);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("my saved work");
        }
        FForm->SyntaxMemo1->SetText(S("my saved work"));
        FForm->SyntaxMemo1->SetModified(false);
        TAskedBox asked;
        QTimer::singleShot(0, [&] {
            WaitFor([] { return qobject_cast<QMessageBox*>(QApplication::activeModalWidget()) != nullptr; }, 5000);
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
                asked = AnswerBoxWithKey(box, key);
        });
        FScc.ClearCalls();
        FForm->Checkin1->trigger();
        EXPECT_EQ(asked.Text, S("\"%1\" is checked out and differs from the procedure on the server. "
                                "Replace it with the server's text?")
                                  .arg(working));
        EXPECT_EQ(asked.DefaultButton, S("No"));
        EXPECT_EQ(asked.EscapeButton, S("No"));
        EXPECT_EQ(QString::fromUtf8(ReadFileBytes(working)), S("my saved work"));
        EXPECT_EQ(QString::fromUtf8(ReadFileBytes(FScc.Stored(S("AddOrder")))), S("my saved work"));
        EXPECT_TRUE(FScc.CallNames().contains(S("SccCheckin")));
    }
    SetDialogService(std::move(scripted));
}

// Regression: a line cut short while it was written ("srv.Shop.AddOrder|$/Sh") opened the
// project "$/Sh".
TEST_F(SourceControl, AMapLineCutShortIsReportedNotRead)
{
    TFakeScc::Register();
    Store(S("AddOrder"), "from the provider");
    Select(S("AddOrder"));
    const QString map = FForm->SccMapFile();
    const char* const cut[] = {
        "srv.Shop.AddOrder|$/Sh",                              // in the project, at the file's end
        "srv.Shop.AddOrder|$/Shop|/ho",                        // in the folder, at the file's end
        "srv.Shop.AddOrder|$/Sh\r\nsrv.Shop.other|$/X|/x\r\n", // its end lost, then a line after it
        "srv.Shop.AddOrder\r\nsrv.Shop.other|$/X|/x\r\n",      // before its first field ended
    };
    for (const char* content : cut) {
        SCOPED_TRACE(content);
        {
            QFile f(map);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(QByteArray("# the map\r\n") + content);
        }
        const QByteArray before = ReadFileBytes(map);
        FDialogs->Messages.clear();
        FScc.ClearCalls();
        FForm->Get1->trigger();
        ASSERT_EQ(FDialogs->Messages.size(), 1u) << FScc.Calls().join(u'\n').toStdString();
        const QString line = QString::fromLatin1(content).section(S("\r\n"), 0, 0);
        EXPECT_EQ(FDialogs->Messages[0].Text,
                  S("The map file \"%1\" holds a line that was cut short: \"%2\". Complete or remove the line.")
                      .arg(map, line));
        EXPECT_FALSE(FScc.CallNames().contains(S("SccOpenProject"))) << FScc.Calls().join(u'\n').toStdString();
        EXPECT_FALSE(FScc.CallNames().contains(S("SccGet")));
        EXPECT_EQ(ReadFileBytes(map), before);
    }
}

// Regression: a map line and a working file written for sales.report under its bare name, before
// schema names were part of both, were no longer found: the project dialog opened as for a
// procedure never put under control.
TEST_F(SourceControl, TheBareNameLineAndFileServeTheOnlyProcedureOfThatName)
{
    if (!ListProceduresOfTwoSchemas(false))
        GTEST_SKIP() << "the TDS test server cannot run here";
    TFakeScc::Register();
    const QString old = FDataDir.path() + S("/old");
    QDir().mkpath(old);
    {
        QFile map(FForm->SccMapFile());
        ASSERT_TRUE(map.open(QIODevice::WriteOnly));
        map.write((S("srv.Shop.report|$/Old|") + old + S("\r\n")).toUtf8());
        QFile file(old + S("/report"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("old sales text");
    }
    Store(S("report"), "old sales text");
    Select(S("sales"), S("report"));

    // Checkout opens the mapped project and takes the file it knows.
    FForm->Checkout1->trigger();
    EXPECT_TRUE(FDialogs->Messages.empty()) << FDialogs->Texts().join(u'\n').toStdString();
    EXPECT_FALSE(FScc.CallNames().contains(S("SccGetProjPath"))) << FScc.Calls().join(u'\n').toStdString();
    EXPECT_TRUE(FScc.Calls().contains(S("SccCheckout|") + old + S("/report|Tavlo Checkout|0")))
        << FScc.Calls().join(u'\n').toStdString();
    EXPECT_EQ(FForm->SyntaxMemo1->Text(), S("old sales text"));
    EXPECT_TRUE(FForm->IsProcCheckedOut(FForm->StoredProcsListBox->currentRow()));

    // Get writes the line anew under the schema's key, which is found from then on.
    FScc.ClearCalls();
    FForm->Get1->trigger();
    EXPECT_FALSE(FScc.CallNames().contains(S("SccGetProjPath")));
    EXPECT_EQ(MapLines(),
              (QStringList{S("srv.Shop.report|$/Old|") + old, S("srv.Shop.[sales].[report]|$/Old|") + old}));
    QFile::remove(FForm->SccMapFile());
    QFile map(FForm->SccMapFile());
    ASSERT_TRUE(map.open(QIODevice::WriteOnly));
    map.write((S("srv.Shop.[sales].[report]|$/Old|") + old + S("\r\n")).toUtf8());
    map.close();
    FScc.ClearCalls();
    FForm->Get1->trigger();
    EXPECT_FALSE(FScc.CallNames().contains(S("SccGetProjPath")));
    EXPECT_TRUE(FScc.Calls().contains(S("SccGet|") + old + S("/report|0"))) << FScc.Calls().join(u'\n').toStdString();
    EXPECT_TRUE(FDialogs->Messages.empty()) << FDialogs->Texts().join(u'\n').toStdString();
}

// Regression: a line whose folder was cut short passed for whole once a Get of another procedure
// had added a line behind it, and the project opened on the cut folder.
TEST_F(SourceControl, ALineCutShortStaysCaughtAfterALineWasAddedBehindIt)
{
    TFakeScc::Register();
    FForm->StoredProcsListBox->addItem(S("Other"));
    Store(S("AddOrder"), "from the provider");
    Store(S("Other"), "other text");
    const QString map = FForm->SccMapFile();
    {
        QFile f(map);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("# the map\r\nsrv.Shop.AddOrder|$/Shop|/ho");
    }
    Select(S("Other"));
    FForm->Get1->trigger();
    EXPECT_TRUE(FDialogs->Messages.empty()) << FDialogs->Texts().join(u'\n').toStdString();
    ASSERT_EQ(MapLines().last(), S("srv.Shop.Other|$/Shop|") + FWork);

    const struct {
        const char* Name;
        bool Refused;
    } cases[] = {{"AddOrder", true}, {"Other", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        FDialogs->Messages.clear();
        FScc.ClearCalls();
        Select(S(c.Name));
        FForm->Get1->trigger();
        EXPECT_EQ(FScc.CallNames().contains(S("SccOpenProject")), !c.Refused) << FScc.Calls().join(u'\n').toStdString();
        EXPECT_FALSE(FScc.CallNames().contains(S("SccGetProjPath")));
        if (!c.Refused) {
            EXPECT_TRUE(FDialogs->Messages.empty()) << FDialogs->Texts().join(u'\n').toStdString();
            continue;
        }
        ASSERT_EQ(FDialogs->Messages.size(), 1u);
        EXPECT_EQ(FDialogs->Messages[0].Text,
                  S("The map file \"%1\" holds a line that was cut short: \"srv.Shop.AddOrder|$/Shop|/ho\". "
                    "Complete or remove the line.")
                      .arg(map));
    }
}

// Regression: a whole last line without a final line break, as a map edited by hand has, was
// refused as cut short, and the mark written behind it when a Get added a line kept it refused
// for good.
TEST_F(SourceControl, AWholeLastLineWithoutALineEndIsReadAndStaysRead)
{
    TFakeScc::Register();
    FForm->StoredProcsListBox->addItem(S("Other"));
    Store(S("AddOrder"), "from the provider");
    Store(S("Other"), "other text");
    const QString hand = FDataDir.path() + S("/hand");
    QDir().mkpath(hand);
    const QByteArray line = ("srv.Shop.AddOrder|$/Hand|" + hand).toUtf8();
    const struct {
        const char* Label;
        QByteArray Map;
        bool Marked; // a line added behind it is marked as behind one cut short
    } cases[] = {
        {"edited by hand", "# the map\r\n" + line, false},
        {"its LF lost", "# the map\r\n" + line + "\r", false},
        {"marked behind it before", line + "\r\n# The line above had no end: it was cut short.\r\n", false},
        {"its folder cut", "# the map\r\n" + line.left(line.size() - 2), true},
    };
    const QString map = FForm->SccMapFile();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Label);
        {
            QFile f(map);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(c.Map);
        }
        // Another procedure's Get adds its line behind it; then the line is looked up.
        for (const char* name : {"Other", "AddOrder"}) {
            FDialogs->Messages.clear();
            FScc.ClearCalls();
            Select(S(name));
            FForm->Get1->trigger();
        }
        const QString read = S("SccOpenProject||$/Hand|") + hand + S("| ||0");
        EXPECT_EQ(FScc.Calls().contains(read), !c.Marked) << FScc.Calls().join(u'\n').toStdString();
        EXPECT_EQ(FDialogs->Messages.size(), c.Marked ? 1u : 0u) << FDialogs->Texts().join(u'\n').toStdString();
        // Every line has its own end; only a line cut short got the mark behind it.
        const QByteArray after = ReadFileBytes(map);
        EXPECT_EQ(after.count("# The line above had no end"), c.Map.count("# The line above had no end") + c.Marked)
            << after.toStdString();
        EXPECT_FALSE(ReadFileBytes(map).contains("\r\r\n"));
    }
}

// Regression: with report in two schemas the list showed "report" twice, with nothing to tell
// which was which.
TEST_F(SourceControl, TheListNamesTheSchemaOfProceduresThatShareAName)
{
    if (!ListProceduresOfTwoSchemas())
        GTEST_SKIP() << "the TDS test server cannot run here";
    QListWidget* list = FForm->StoredProcsListBox;
    ASSERT_EQ(list->count(), 3);
    // The list's delegate against the text drawn where it writes a name.
    auto draw = [&](const TRowPaint& paint) { return DrawnRow(list, paint); };
    QStringList shown;
    for (int row = 0; row < list->count(); ++row) {
        const QImage drawn = draw(DelegatePaint(list, row));
        for (const char* label : {"AddOrder", "report", "sales.report", "dbo.report"}) {
            const QImage text = draw([&](QPainter& p, const QStyleOptionViewItem& o) {
                p.fillRect(o.rect, Qt::white);
                p.setFont(o.font);
                p.setPen(Qt::black);
                p.drawText(o.rect.adjusted(2, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                           S(label));
            });
            if (text == drawn)
                shown << S(label);
        }
        // The commands and templates read the item's own text: the bare name.
        EXPECT_EQ(list->item(row)->text(), row == 0 ? S("AddOrder") : S("report"));
    }
    EXPECT_EQ(shown, (QStringList{S("AddOrder"), S("sales.report"), S("dbo.report")}));
}

} // namespace
