/*
 * Checks that WriteFileAtomically replaces a file's bytes as a whole and keeps its permission
 * bits. It also checks that no temporary file is left in the folder. When a write fails, it must
 * raise Exception with a "Cannot write file" message and leave the old content untouched.
 */
#include "core/util/AtomicFile.h"

#include "platform/SysUtils.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

TEST(AtomicFile, ReplacesTheContentAndKeepsTheMode)
{
    TempEnvironment env;
    // The non-ASCII name checks that the same path works both through Qt and, via
    // QFile::encodeName, through the raw system calls.
    const QString path = QDir(env.WorkDir()).filePath(QStringLiteral("Grüße.sql"));
    // The old text is longer than the new one, so an in-place overwrite would leave a stale tail
    // and fail the comparison.
    env.WriteFile(QStringLiteral("Grüße.sql"), "old text that is longer than the new");
    // An explicit 0640 gives the mode check below a known value to compare against after the
    // replacement.
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0640), 0);

    // The "\r\n" must come back byte for byte, with no line-end translation.
    WriteFileAtomically(path, "new\r\n");
    EXPECT_EQ(ReadFileBytes(path), QByteArray("new\r\n"));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    // Nothing of the temporary file is left beside it.
    EXPECT_EQ(QDir(env.WorkDir()).entryList(QDir::Files), QStringList{QStringLiteral("Grüße.sql")});
}

TEST(AtomicFile, AFailedWriteKeepsTheOldFile)
{
    TempEnvironment env;
    const QString path = env.WriteFile(QStringLiteral("keep.sql"), "precious");
    QString message;
    // Under a limit of 4 the 35-byte replacement cannot be written. The exception is caught inside
    // so that the checks below still run.
    WithFileSizeLimit(4, [&] {
        try {
            WriteFileAtomically(path, "a replacement longer than the limit");
        } catch (const Exception& e) {
            message = e.Message();
        }
    });
    EXPECT_TRUE(message.startsWith(QStringLiteral("Cannot write file \""))) << message.toStdString();
    EXPECT_EQ(ReadFileBytes(path), QByteArray("precious"));
    EXPECT_EQ(QDir(env.WorkDir()).entryList(QDir::Files), QStringList{QStringLiteral("keep.sql")});

    // Both an empty path and a folder path must throw rather than write anything.
    for (const QString& bad : {QString(), env.WorkDir()})
        EXPECT_THROW(WriteFileAtomically(bad, "x"), Exception) << bad.toStdString();
}

} // namespace
