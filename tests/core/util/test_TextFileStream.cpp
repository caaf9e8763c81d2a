/*
 * Tests TTextFileStream, a file stream with buffered line reading: ReadLine ends a line only at CR
 * LF, drops the LF, keeps the CR and decodes UTF-8. The tests compare its lines with a
 * byte-by-byte reference, check that Position, Read, Seek and Write follow the reader rather than
 * the read-ahead buffer, that WriteLine appends CR LF, how each open mode treats an existing file,
 * and that failed opens raise EFOpenError or EFCreateError naming the path and a reason. Each test
 * works in a fresh TempEnvironment.
 */
#include "core/util/TextFileStream.h"

#include "tests/support/TestSupport.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace {

// Shows QStrings readably in failure messages.
std::string S(const QString& s)
{
    return s.toStdString();
}

class TextFileStreamTest : public testing::Test {
protected:
    QString Path(const QString& name) const { return FEnv.WorkDir() + u'/' + name; }
    // Every call writes the same "t.txt", replacing the file of the previous case.
    QString Write(const QByteArray& bytes) { return FEnv.WriteFile(QStringLiteral("t.txt"), bytes); }
    static QByteArray Contents(const QString& path)
    {
        QFile f(path);
        // An unreadable file yields a marker text so the comparison fails visibly instead of
        // matching empty content.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
    }
    // Every line until the end of the stream.
    static QStringList Lines(TTextFileStream& s)
    {
        QStringList lines;
        // Relies on EndOfStream turning true after the last line, so text ending in CR LF gives no
        // empty last line: "ab\r\n" yields only "ab\r".
        while (!s.EndOfStream()) {
            QString line;
            s.ReadLine(line);
            lines << line;
        }
        return lines;
    }
    TempEnvironment FEnv;
};

TEST_F(TextFileStreamTest, ReadLineEndsOnlyAtCrLfAndKeepsTheCr)
{
    const std::pair<QByteArray, QStringList> cases[] = {
        {"ab\r\ncd", {"ab\r", "cd"}},
        {"ab\r", {"ab\r"}},
        {"ab\r\n", {"ab\r"}},
        {"a\rb\r\n", {"a\rb\r"}},
        {"a\nb\r\nc\n", {"a\nb\r", "c\n"}},
        {"ab\r\r\n", {"ab\r\r"}},
        {"\r\n\r\n", {"\r", "\r"}},
        {"\r", {"\r"}},
        {"\n\r", {"\n\r"}},
        {"", {}},
        {"gr\xC3\xB6\xC3\x9F"
         "e\r\n",
         {QString::fromUtf8("gr\xC3\xB6\xC3\x9F"
                            "e\r")}},
    };
    for (const auto& [bytes, expected] : cases) {
        TTextFileStream s(Write(bytes), fmOpenRead);
        EXPECT_EQ(Lines(s), expected) << bytes.toStdString();
        // Past the end, ReadLine must clear the caller's string instead of leaving its old value.
        QString line = QStringLiteral("stale");
        s.ReadLine(line);
        EXPECT_TRUE(line.isEmpty());
    }
}

// The read buffer must not change what a line is where a CR LF pair, a lone CR or a
// multi-byte character straddles a buffer boundary.
TEST_F(TextFileStreamTest, LinesAcrossBufferBoundariesMatchByteByByteReading)
{
    std::mt19937 random(7);
    // '\r' appears twice so CR and CR LF pairs are frequent; '\xC3' and '\xA9' are the two bytes
    // of one UTF-8 character, which the draw may also leave unpaired or split across a buffer
    // boundary.
    const char alphabet[] = {'a', 'b', '\r', '\n', '\r', '\xC3', '\xA9'};
    QByteArray bytes;
    while (bytes.size() < 300000)
        bytes += alphabet[random() % sizeof(alphabet)];
    // Runs of plain text make some lines longer than any buffer.
    bytes.insert(1000, QByteArray(200000, 'x'));

    QStringList expected;
    QByteArray line;
    // Reference split: a line ends after a CR followed by LF, the CR stays in the line and ++i
    // skips the LF; a lone CR or LF stays inside the line.
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        line += bytes[i];
        if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') {
            expected << QString::fromUtf8(line);
            line.clear();
            ++i;
        }
    }
    // Bytes after the last CR LF form a final line; none is added when the data ends in CR LF.
    if (!line.isEmpty())
        expected << QString::fromUtf8(line);

    TTextFileStream s(Write(bytes), fmOpenRead);
    const QStringList got = Lines(s);
    // Sizes are compared first so the index loop stays in range; ASSERT stops at the first
    // differing line.
    ASSERT_EQ(got.size(), expected.size());
    for (qsizetype i = 0; i < got.size(); ++i)
        ASSERT_EQ(got[i], expected[i]) << "line " << i;
}

TEST_F(TextFileStreamTest, PositionFollowsTheReaderNotTheBuffer)
{
    TTextFileStream s(Write("ab\r\ncd\r\nef"), fmOpenReadWrite);
    QString line;
    s.ReadLine(line);
    // "ab\r\n" is 4 bytes, so Position is 4 however much the buffer has read ahead.
    EXPECT_EQ(s.Position(), 4);
    char two[2] = {};
    EXPECT_EQ(s.Read(two, 2), 2);
    EXPECT_EQ(std::string(two, 2), "cd");
    // Reading "cd" leaves the position at 6; moving 2 on skips "\r\n" to 8.
    EXPECT_EQ(s.Seek(2, TSeekOrigin::soCurrent), 8);
    s.ReadLine(line);
    EXPECT_EQ(S(line), "ef");
    EXPECT_TRUE(s.EndOfStream());

    // A write after a read lands where the reader stood.
    s.SetPosition(0);
    s.ReadLine(line);
    // After reading "ab\r\n" the reader stands at 4, so "XY" overwrites "cd" in place and the next
    // ReadLine yields the remaining "\r".
    EXPECT_EQ(s.Write("XY", 2), 2);
    s.ReadLine(line);
    EXPECT_EQ(line, QStringLiteral("\r"));
    EXPECT_EQ(Contents(s.FileName()), QByteArray("ab\r\nXY\r\nef"));
}

TEST_F(TextFileStreamTest, WriteLineWritesUtf8AndCrLf)
{
    const QString path = Path(QStringLiteral("out.txt"));
    {
        TTextFileStream s(path, fmCreate);
        s.WriteLine(QStringLiteral("ab"));
        s.WriteLine(QString());
        s.WriteLine(QString::fromUtf8("gr\xC3\xB6\xC3\x9F"
                                      "e"));
        EXPECT_EQ(s.Size(), 15);
        EXPECT_TRUE(s.EndOfStream());
    }
    EXPECT_EQ(Contents(path), QByteArray("ab\r\n\r\ngr\xC3\xB6\xC3\x9F"
                                         "e\r\n"));
    TTextFileStream s(path, fmOpenRead);
    EXPECT_EQ(Lines(s), (QStringList{"ab\r", "\r",
                                     QString::fromUtf8("gr\xC3\xB6\xC3\x9F"
                                                       "e\r")}));
}

TEST_F(TextFileStreamTest, ModesCreateTruncateOrKeepTheFile)
{
    const QString path = Write("0123456789");
    {
        // fmOpenWrite keeps the file and writes from the start without truncating, so "ab"
        // replaces only "01".
        TTextFileStream s(path, fmOpenWrite);
        EXPECT_EQ(s.Write("ab", 2), 2);
    }
    EXPECT_EQ(Contents(path), QByteArray("ab23456789"));
    {
        TTextFileStream s(path, fmOpenRead);
        EXPECT_EQ(s.Size(), 10);
        // A read-only stream writes nothing and returns 0 rather than raising.
        EXPECT_EQ(s.Write("zz", 2), 0);
        EXPECT_EQ(s.Seek(0, TSeekOrigin::soEnd), 10);
        EXPECT_TRUE(s.EndOfStream());
        // Seeking past the end is allowed and reports the new position; reading there returns 0
        // bytes.
        EXPECT_EQ(s.Seek(100, TSeekOrigin::soBeginning), 100);
        EXPECT_TRUE(s.EndOfStream());
        char c;
        EXPECT_EQ(s.Read(&c, 1), 0);
    }
    {
        TTextFileStream s(path, fmOpenReadWrite);
        s.SetSize(4);
        EXPECT_EQ(s.Size(), 4);
    }
    EXPECT_EQ(Contents(path), QByteArray("ab23"));
    {
        // fmCreate empties an existing file even when nothing is written.
        TTextFileStream s(path, fmCreate);
    }
    EXPECT_EQ(Contents(path), QByteArray());
}

TEST_F(TextFileStreamTest, OpenAndCreateFailuresRaiseFileStreamErrors)
{
    const QString missing = Path(QStringLiteral("missing.txt"));
    const QString inMissingFolder = Path(QStringLiteral("no/such/folder/x.txt"));
    struct Case {
        QString path;
        uint16_t mode;
        bool create;
    };
    // A directory fails to open like a missing file; fmCreate fails both in a missing folder and
    // on a directory.
    const Case cases[] = {
        {missing, fmOpenRead, false},      {missing, fmOpenReadWrite, false}, {FEnv.WorkDir(), fmOpenRead, false},
        {inMissingFolder, fmCreate, true}, {FEnv.WorkDir(), fmCreate, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(S(c.path));
        const QString prefix =
            (c.create ? QStringLiteral("Cannot create file \"%1\". ") : QStringLiteral("Cannot open file \"%1\". "))
                .arg(c.path);
        try {
            TTextFileStream s(c.path, c.mode);
            ADD_FAILURE() << "no exception";
        } catch (const EFileStreamError& e) {
            // Each error is exactly one kind: create failures are EFCreateError and not
            // EFOpenError, open failures the reverse.
            EXPECT_EQ(c.create, dynamic_cast<const EFCreateError*>(&e) != nullptr);
            EXPECT_EQ(c.create, dynamic_cast<const EFOpenError*>(&e) == nullptr);
            EXPECT_TRUE(e.Message().startsWith(prefix)) << S(e.Message());
            // The message must carry more than the prefix, the reason the system gave.
            EXPECT_GT(e.Message().size(), prefix.size()) << "the reason is missing";
        }
    }
    // A failed open must not create the missing file as a side effect.
    EXPECT_FALSE(QFileInfo::exists(missing));
}

} // namespace
