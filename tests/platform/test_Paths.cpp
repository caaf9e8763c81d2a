// The one writer that replaces files, through symbolic links: the linked file is written and the
// link kept, whatever the shape of the chain, and nothing but a regular file is replaced.
#include "platform/Paths.h"

#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class AtomicWriterLinks : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(QDir(FEnv.WorkDir()).mkpath(QStringLiteral("saves")));
        ASSERT_TRUE(QDir(FEnv.WorkDir()).mkpath(QStringLiteral("real/deeper")));
    }
    QString Path(const QString& relative) const { return QDir(FEnv.WorkDir()).filePath(relative); }
    static void Link(const QString& target, const QString& link)
    {
        ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()), 0);
    }
    static QString LinkText(const QString& link)
    {
        char buf[4096];
        const ssize_t n = ::readlink(QFile::encodeName(link).constData(), buf, sizeof buf);
        return n < 0 ? QString() : QFile::decodeName(QByteArray(buf, n));
    }
    static QStringList Names(const QString& folder)
    {
        return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }

    TempEnvironment FEnv;
};

TEST_F(AtomicWriterLinks, ASaveThroughALinkWritesTheLinkedFileAndKeepsTheLink)
{
    // Every link is in "saves"; the files they lead to are in "real" and below.
    const struct {
        const char* Label;
        std::function<void()> Make; // makes saves/query.sql
        QString Written;            // the file that must get the new text
        QByteArray Before;          // its old text; empty when it does not exist yet
    } cases[] = {
        {"RelativeLink", [&] { Link(QStringLiteral("../real/query.sql"), Path(QStringLiteral("saves/query.sql"))); },
         Path(QStringLiteral("real/query.sql")), "old text\r\n"},
        {"AbsoluteLink", [&] { Link(Path(QStringLiteral("real/query.sql")), Path(QStringLiteral("saves/query.sql"))); },
         Path(QStringLiteral("real/query.sql")), "old text\r\n"},
        // saves/query.sql -> ../real/hop.sql -> deeper/query.sql, the second relative to "real".
        {"Chain",
         [&] {
             Link(QStringLiteral("deeper/query.sql"), Path(QStringLiteral("real/hop.sql")));
             Link(QStringLiteral("../real/hop.sql"), Path(QStringLiteral("saves/query.sql")));
         },
         Path(QStringLiteral("real/deeper/query.sql")), "old text\r\n"},
        // Like the shell's ">": the file the link names is made, and the link then leads to it.
        {"Dangling", [&] { Link(QStringLiteral("../real/new.sql"), Path(QStringLiteral("saves/query.sql"))); },
         Path(QStringLiteral("real/new.sql")), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Label);
        QFile::remove(Path(QStringLiteral("saves/query.sql")));
        QFile::remove(Path(QStringLiteral("real/hop.sql")));
        QFile::remove(Path(QStringLiteral("real/new.sql")));
        QFile::remove(c.Written);
        if (!c.Before.isEmpty()) {
            FEnv.WriteFile(QDir(FEnv.WorkDir()).relativeFilePath(c.Written), c.Before);
            ASSERT_EQ(::chmod(QFile::encodeName(c.Written).constData(), 0640), 0);
        }
        c.Make();
        const QString link = Path(QStringLiteral("saves/query.sql"));
        const QString linkText = LinkText(link);

        TAtomicFileWriter writer;
        ASSERT_TRUE(writer.Open(link, ReplacedFileMode(link))) << writer.Error().toStdString();
        ASSERT_TRUE(writer.Write(QByteArrayView("select 'Grüße'\r\n")));
        // The temporary file is made beside the file it replaces, not beside the link.
        EXPECT_EQ(Names(Path(QStringLiteral("saves"))), QStringList{QStringLiteral("query.sql")});
        const QStringList during = Names(QFileInfo(c.Written).absolutePath());
        EXPECT_TRUE(std::any_of(during.begin(), during.end(), [&](const QString& n) {
            return n.startsWith(QFileInfo(c.Written).fileName() + QStringLiteral(".tmp-"));
        })) << during.join(u' ').toStdString();
        ASSERT_TRUE(writer.Commit()) << writer.Error().toStdString();

        EXPECT_TRUE(QFileInfo(link).isSymLink());
        EXPECT_EQ(LinkText(link), linkText) << "the link is as it was";
        EXPECT_EQ(ReadFileBytes(c.Written), QByteArray("select 'Grüße'\r\n"));
        EXPECT_EQ(ReadFileBytes(link), QByteArray("select 'Grüße'\r\n"));
        struct stat st {};
        ASSERT_EQ(::lstat(QFile::encodeName(c.Written).constData(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        if (!c.Before.isEmpty()) {
            EXPECT_EQ(st.st_mode & 0777, 0640u) << "the linked file keeps its mode";
        }
        for (const QString& folder : {Path(QStringLiteral("real")), Path(QStringLiteral("real/deeper"))})
            for (const QString& name : Names(folder))
                EXPECT_FALSE(name.contains(QStringLiteral(".tmp-"))) << name.toStdString();
    }
}

TEST_F(AtomicWriterLinks, NothingButARegularFileIsReplacedThroughALinkOrDirectly)
{
    const QString fifo = Path(QStringLiteral("real/pipe"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString toFifo = Path(QStringLiteral("saves/to-fifo.sql"));
    Link(QStringLiteral("../real/pipe"), toFifo);
    const QString toDevice = Path(QStringLiteral("saves/to-device.sql"));
    Link(QStringLiteral("/dev/null"), toDevice);
    const QString toFolder = Path(QStringLiteral("saves/to-folder.sql"));
    Link(Path(QStringLiteral("real/deeper")), toFolder);
    const QString loop = Path(QStringLiteral("saves/loop.sql"));
    Link(QStringLiteral("loop2.sql"), loop);
    Link(QStringLiteral("loop.sql"), Path(QStringLiteral("saves/loop2.sql")));

    const struct {
        QString Path;
        QString Why;
    } cases[] = {
        {toFifo, fifo + QStringLiteral(" is not a regular file")},
        {fifo, fifo + QStringLiteral(" is not a regular file")},
        {toDevice, QStringLiteral("/dev/null is not a regular file")},
        {toFolder, Path(QStringLiteral("real/deeper")) + QStringLiteral(" is not a regular file")},
        {loop, QString::fromLocal8Bit(std::strerror(ELOOP))},
    };
    const QStringList savesBefore = Names(Path(QStringLiteral("saves")));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Path.toStdString());
        QString error;
        EXPECT_FALSE(WriteFileAtomic(c.Path, "x", 0600, &error));
        EXPECT_EQ(error, c.Why);
    }
    // Each link and what it leads to is as it was, and no temporary file was left anywhere.
    EXPECT_EQ(Names(Path(QStringLiteral("saves"))), savesBefore);
    for (const QString& link : {toFifo, toDevice, toFolder, loop})
        EXPECT_TRUE(QFileInfo(link).isSymLink()) << link.toStdString();
    struct stat st {};
    ASSERT_EQ(::lstat(QFile::encodeName(fifo).constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    ASSERT_EQ(::stat("/dev/null", &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
    EXPECT_EQ(Names(Path(QStringLiteral("real"))), (QStringList{QStringLiteral("deeper"), QStringLiteral("pipe")}));
    EXPECT_TRUE(Names(Path(QStringLiteral("real/deeper"))).isEmpty());
}

// A writer killed mid-write leaves its temporary file beside the linked file: that is where the
// clean-up looks, under the lock the writers hold.
TEST_F(AtomicWriterLinks, LeftoversBesideTheLinkedFileAreFound)
{
    const QString target = FEnv.WriteFile(QStringLiteral("real/tavlodb.conf"), "[S]\n");
    const QString link = Path(QStringLiteral("saves/tavlodb.conf"));
    Link(QStringLiteral("../real/tavlodb.conf"), link);
    FEnv.WriteFile(QStringLiteral("real/tavlodb.conf.tmp-a1B2c3"), "half");
    EXPECT_EQ(WriteTargetOf(link), Path(QStringLiteral("saves/../real/tavlodb.conf")));
    EXPECT_EQ(RemoveStaleTempFiles(link, Path(QStringLiteral("real/.tavlodb.conf.lock"))), 1);
    EXPECT_EQ(
        Names(Path(QStringLiteral("real"))),
        (QStringList{QStringLiteral(".tavlodb.conf.lock"), QStringLiteral("deeper"), QStringLiteral("tavlodb.conf")}));
    EXPECT_EQ(ReadFileBytes(target), QByteArray("[S]\n"));
}

} // namespace
