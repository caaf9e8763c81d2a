// The start-up of tavlo around the user's files: the data folder that the first start fills from
// the shipped files, what a killed writer left behind, and the process defaults that keep secrets
// out of core dumps and the environment.
#include "workbench/Startup.h"

#include "core/connect/ConnectDialog.h"
#include "core/connect/SavedConnectionCombo.h"
#include "core/session/SessionState.h"
#include "core/util/SettingsKey.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "platform/Registry.h"
#include "platform/data/ADODB.h"
#include "platform/ui/Dialogs.h"
#include "tests/support/TestSupport.h"
#include "tests/workbench/WorkbenchTestSupport.h"
#include "workbench/MainWindow.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QPushButton>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {

// Initialising a namespace-scope constant registers the workbench test application before any test
// runs.
const bool registered = UseWorkbenchTestApplication();

const QStringList kShipped = {QStringLiteral("tavlodb.conf"), QStringLiteral("tavlodrv.conf"),
                              QStringLiteral("tavlocq.ini"), QStringLiteral("sample.db")};

// Returns the permission bits, or 0 when stat fails, so a missing path never matches 0700 or 0600.
mode_t ModeOf(const QString& path)
{
    struct stat st;
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// Opens the SQLite file through the same ODBC connection string the program writes, and returns
// the city of customer 1. Anything but exactly one row gives an empty string.
QString SampleCity(const QString& db)
{
    TADOConnection c;
    c.SetConnectionString(
        QStringLiteral("Provider=MSDASQL.1;Extended Properties=\"Driver=SQLite3;Database=%1\"").arg(db));
    c.Open();
    auto rs = c.Run(QStringLiteral("select city from customers where customer_id = 1"), 0, nullptr);
    return rs && rs->Current() && rs->Current()->RowCount() == 1 ? rs->Current()->TextAt(0, 0) : QString();
}

// The program as tavlo starts it, with the shipped files of the build in a folder of the test's
// own, run from a working directory that holds none of them.
class StartupFiles : public ::testing::Test {
protected:
    // The shipped bytes are kept so the test can later prove they were never changed. The working
    // directory moves to one that holds none of the files, so a relative path would not find them.
    void SetUp() override
    {
        for (const QString& name : kShipped)
            ASSERT_TRUE(QFile::copy(BuildDataDir() + QLatin1Char('/') + name, Shipped(name))) << name.toStdString();
        for (const QString& name : kShipped)
            FShippedBytes.append(ReadFileBytes(Shipped(name)));
        auto scripted = std::make_unique<TScriptedDialogs>();
        // The raw pointer is taken before the move; the dialog service owns the object until
        // TearDown puts the old service back.
        FDialogs = scripted.get();
        FOldDialogs = SetDialogService(std::move(scripted));
        FOldDir = QDir::currentPath();
        ASSERT_TRUE(QDir::setCurrent(FEnv.WorkDir()));
    }
    void TearDown() override
    {
        // The program is finished before the dialogs and directory are restored, so it never
        // reaches the real dialog service.
        Finish();
        QDir::setCurrent(FOldDir);
        SetDialogService(std::move(FOldDialogs));
        // InstallDir is global and is set by Start; clearing it keeps one test's folder out of the
        // next.
        InstallDir.clear();
    }

    QString Shipped(const QString& name) const { return FEnv.SystemDir() + QLatin1Char('/') + name; }
    // The user's copies live in the data folder under ConfigDir.
    QString UserFile(const QString& name) const { return FEnv.ConfigDir() + QStringLiteral("/data/") + name; }

    void Start()
    {
        // Every call starts a new program with only the program name as argument.
        FProgram = std::make_unique<TTavloProgram>();
        FProgram->Start({QStringLiteral("tavlo")});
        TOveltForm* form = FProgram->MainForm();
        // With the automatic connect dialog off, no modal dialog opens when FormActivate is
        // called.
        form->Options.AutoConnectDialog = false;
        form->show();
        form->FormActivate();
    }
    void Finish()
    {
        // Finish also works when no program was started, since TearDown always calls it.
        if (FProgram)
            FProgram->Finish();
        FProgram.reset();
    }

    // Chooses "Sample" of the saved connections in the connect dialog and connects.
    void ConnectSample()
    {
        WhenModal([](QWidget* w) {
            auto* dialog = qobject_cast<TSQLConnectForm*>(w);
            // Any other modal window is closed so the test cannot hang on it.
            if (!dialog) {
                w->close();
                return;
            }
            dialog->TavloAliasCombo1->setCurrentIndex(dialog->TavloAliasCombo1->findText(QStringLiteral("Sample")));
            dialog->ConnectBtn->click();
            // If the dialog is still shown after Connect, the connection failed; rejecting it lets
            // Connect1Click return.
            if (dialog->isVisible())
                dialog->reject();
        });
        FProgram->MainForm()->Connect1Click();
    }

    TempEnvironment FEnv;
    QList<QByteArray> FShippedBytes;
    TScriptedDialogs* FDialogs = nullptr;
    std::unique_ptr<TDialogService> FOldDialogs;
    std::unique_ptr<TTavloProgram> FProgram;
    QString FOldDir;
};

TEST_F(StartupFiles, FirstStartCopiesTheUserFilesAndTheSampleIsTheUsersOwn)
{
    Start();
    EXPECT_EQ(InstallDir, FEnv.ConfigDir() + QStringLiteral("/data"));
    // The data folder is 0700 and the copied files are 0600.
    EXPECT_EQ(ModeOf(InstallDir), 0700u);
    for (const QString& name : {QStringLiteral("tavlodb.conf"), QStringLiteral("sample.db")}) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_TRUE(QFileInfo(UserFile(name)).isFile());
        EXPECT_EQ(ModeOf(UserFile(name)), 0600u);
    }
    // Shipped, read-only data stays where it is.
    EXPECT_FALSE(QFileInfo::exists(UserFile(QStringLiteral("tavlodrv.conf"))));
    const QString connStr = TIniFile(UserFile(QStringLiteral("tavlodb.conf")))
                                .ReadString(QStringLiteral("Sample"), QStringLiteral("conn-str"), {});
    // The user's copy points at the user's sample.db by its full path, so it does not depend on
    // the working directory.
    EXPECT_EQ(connStr, QStringLiteral("Provider=MSDASQL.1;Extended Properties=\"Driver=SQLite3;Database=%1\"")
                           .arg(UserFile(QStringLiteral("sample.db"))));
    // The first start shows no message.
    EXPECT_TRUE(FDialogs->Texts().isEmpty()) << FDialogs->Texts().join(QLatin1Char('\n')).toStdString();

    // The user's change lands in the user's copy, whatever the working directory.
    ConnectSample();
    ASSERT_TRUE(FProgram->MainForm()->Connected());
    FProgram->MainForm()->RunQuery(QStringLiteral("update customers set city = 'Elsewhere' where customer_id = 1"));
    Finish();
    EXPECT_EQ(SampleCity(UserFile(QStringLiteral("sample.db"))), QStringLiteral("Elsewhere"));
    // The shipped sample.db keeps its old city.
    EXPECT_NE(SampleCity(Shipped(QStringLiteral("sample.db"))), QStringLiteral("Elsewhere"));
    // Every shipped file still matches the bytes read in SetUp.
    for (qsizetype i = 0; i < kShipped.size(); ++i)
        EXPECT_EQ(ReadFileBytes(Shipped(kShipped[i])), FShippedBytes[i]) << kShipped[i].toStdString();

    // A later start keeps what the user has.
    TIniFile(UserFile(QStringLiteral("tavlodb.conf")))
        .WriteString(QStringLiteral("=mine"), QStringLiteral("driver"), QStringLiteral("MySQL"));
    // These bytes include the new "=mine" section, which a second copy from the shipped files
    // would lose.
    const QByteArray saved = ReadFileBytes(UserFile(QStringLiteral("tavlodb.conf")));
    Start();
    EXPECT_EQ(ReadFileBytes(UserFile(QStringLiteral("tavlodb.conf"))), saved);
    EXPECT_EQ(SampleCity(UserFile(QStringLiteral("sample.db"))), QStringLiteral("Elsewhere"));
}

TEST_F(StartupFiles, ADataDirectoryInTheSettingsIsUsedAsItIs)
{
    const QString own = FEnv.WorkDir() + QStringLiteral("/own data");
    ASSERT_TRUE(QDir().mkpath(own));
    {
        TRegistry reg;
        // The block ends reg's lifetime before Start reads the settings.
        ASSERT_TRUE(reg.OpenKey(SettingsKey + QStringLiteral("\\Initialization"), true));
        reg.WriteString(QStringLiteral("InstallDir"), own);
        reg.WriteString(QStringLiteral("EncryptVer"), QStringLiteral("1"));
    }
    Start();
    EXPECT_EQ(InstallDir, own);
    // Nothing is copied there; only the window's find/replace history is made there.
    EXPECT_EQ(QDir(own).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{QStringLiteral("EdData.dat")});
    // The default data folder is not created.
    EXPECT_FALSE(QFileInfo::exists(FEnv.ConfigDir() + QStringLiteral("/data")));
}

// Connection types that cannot be offered are named at start, not found out in the first New
// Connection dialog; the file itself is left as it is.
TEST_F(StartupFiles, ASpecialOversizedOrDamagedConnectionTypesFileIsReportedByName)
{
    const QString types = Shipped(QStringLiteral("tavlodrv.conf"));
    QList<SpecialFileCase> cases = SpecialFileCases();
    cases.append(DamagedFileCase(" is damaged: it lists no connection types"));
    cases.append({"OnlyTheDriverList",
                  [](const QString& path) { WriteFileAtomic(path, "[drivers]\nmysql=1\n[Global.All]\nhost=\n", 0644); },
                  " is damaged: it lists no connection types"});
    for (const SpecialFileCase& c : cases) {
        SCOPED_TRACE(c.Label);
        // Each case begins without a running program, so the file can be replaced.
        Finish();
        const QFileInfo info(types);
        // A symbolic link to a directory also reports isDir, so it is removed as a link, which
        // keeps the target's contents intact.
        ASSERT_TRUE(info.isDir() && !info.isSymLink() ? QDir(types).removeRecursively() : QFile::remove(types));
        c.Make(types);
        FDialogs->Messages.clear();
        Start();
        // Exactly one message, the path followed by the case's cause.
        EXPECT_EQ(FDialogs->Texts(), QStringList{types + QLatin1String(c.Cause)});
        EXPECT_TRUE(FProgram->MainForm()->isVisible());
    }
}

TEST_F(StartupFiles, WritesAKilledProcessLeftHalfDoneAreRemoved)
{
    // Leftover ".tmp-" files beside hkcu.reg and in the data folder, both of which Start must
    // remove.
    const QStringList leftovers = {FEnv.ConfigDir() + QStringLiteral("/hkcu.reg.tmp-Ab12Cd"),
                                   UserFile(QStringLiteral("tavlodb.conf.tmp-Xy34Zw"))};
    // The data folder has to exist before a leftover can be written into it.
    ASSERT_TRUE(QDir().mkpath(FEnv.ConfigDir() + QStringLiteral("/data")));
    for (const QString& path : leftovers) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("half a file");
    }
    Start();
    for (const QString& path : leftovers)
        EXPECT_FALSE(QFileInfo::exists(path)) << path.toStdString();
}

// ---------------------------------------------------------------------------------------------
// The process itself

// Reads one file of /proc for the process; empty when it is gone.
QByteArray ProcFile(qint64 pid, const char* name)
{
    // /proc/<pid>/<name> on Linux; an empty result also covers a file that cannot be opened.
    QFile f(QStringLiteral("/proc/%1/%2").arg(pid).arg(QLatin1String(name)));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(StartupProcess, KeepsThePasswordOutOfItsEnvironmentAndWritesNoCoreDump)
{
    TempEnvironment env;
    // The value is unusual enough that finding it in the environment cannot happen by chance.
    const QByteArray secret = "not-for-children-7Q2";
    QProcess tavlo;
    QProcessEnvironment vars = QProcessEnvironment::systemEnvironment();
    vars.insert(QStringLiteral("TAVLO_PASSWORD"), QString::fromLatin1(secret));
    // The shipped files come from the build, and the offscreen platform needs no display.
    vars.insert(QStringLiteral("TAVLO_SYSTEM_DIR"), BuildDataDir());
    vars.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    tavlo.setProcessEnvironment(vars);
    tavlo.setWorkingDirectory(env.WorkDir());
    // Started with core dumps allowed and SIGXFSZ at its default, whatever the test runner has.
    tavlo.setChildProcessModifier([] {
        struct rlimit core;
        if (::getrlimit(RLIMIT_CORE, &core) == 0) {
            core.rlim_cur = core.rlim_max;
            ::setrlimit(RLIMIT_CORE, &core);
        }
        std::signal(SIGXFSZ, SIG_DFL);
    });
    tavlo.start(QCoreApplication::applicationDirPath() + QStringLiteral("/tavlo"), {});
    ASSERT_TRUE(tavlo.waitForStarted(10000));
    const qint64 pid = tavlo.processId();

    // What the running program shows of itself, once it is past its first steps.
    bool environClean = false, noCore = false, ignoresFileSize = false;
    QByteArray limits, status;
    // Polls up to 300 times at 50 ms, about 15 seconds, until all three checks hold.
    for (int i = 0; i < 300 && !(environClean && noCore && ignoresFileSize); ++i) {
        QThread::msleep(50);
        const QByteArray environ = ProcFile(pid, "environ");
        limits = ProcFile(pid, "limits");
        status = ProcFile(pid, "status");
        // An empty environ means unreadable or gone, which does not count as clean.
        environClean = !environ.isEmpty() && !environ.contains(secret);
        for (const QByteArray& line : limits.split('\n'))
            if (line.startsWith("Max core file size"))
                noCore = line.simplified().split(' ').value(4) == "0";
        for (const QByteArray& line : status.split('\n'))
            if (line.startsWith("SigIgn:"))
                ignoresFileSize = (line.mid(7).trimmed().toULongLong(nullptr, 16) >> (SIGXFSZ - 1)) & 1;
    }
    // The program does not end on its own, so it is killed and then waited for.
    tavlo.kill();
    tavlo.waitForFinished(10000);
    EXPECT_TRUE(environClean) << "TAVLO_PASSWORD still in the environment";
    EXPECT_TRUE(noCore) << limits.toStdString();
    EXPECT_TRUE(ignoresFileSize) << "a write past the file-size limit would end the program: " << status.toStdString();
}

} // namespace
