// A user's SQL file read into text and written back: UTF-8 (with or without a byte-order mark),
// Windows-1252, and UTF-8 holding bytes that are not UTF-8, checked against Python's UTF-8
// decoder and iconv.
#include "platform/TextEncoding.h"

#include <QProcess>
#include <QStringList>

#include <gtest/gtest.h>

#include <random>

namespace {

// Bytes as hex text, which a failed check prints readably.
std::string Hex(const QByteArray& bytes)
{
    return bytes.toHex(' ').toStdString();
}

// The code points of text in hex, a raw-byte code point written as Python writes an escaped byte
// (U+DC00 + the byte).
QString CodePoints(const QString& text)
{
    QStringList out;
    for (char32_t cp : text.toUcs4()) {
        if (cp >= kRawByteBase + 0x80 && cp <= kRawByteBase + 0xFF)
            cp = 0xDC00 + (cp - kRawByteBase);
        out << QString::number(cp, 16);
    }
    return out.join(QLatin1Char(' '));
}

// Byte strings of every kind a file may hold: ASCII, valid UTF-8 of every length, lone
// continuation bytes, cut and overlong sequences, surrogates and bytes that never start one.
std::vector<QByteArray> MixedByteStrings(int count)
{
    std::mt19937 random(51);
    const QList<QByteArray> pieces = {
        "select ", "'",    "\r\n", "\xC3\xA9",          "\xD0\xA0",        "\xE4\xB8\xAD", "\xF0\x9F\x98\x80",
        "\x80",    "\xBF", "\xC3", "\xE4\xB8",          "\xC0\x80",        "\xED\xA0\x80", "\xF5\x80\x80\x80",
        "\xFF",    "\xFE", "\x01", QByteArray(1, '\0'), "\xF4\x90\x80\x80"};
    std::vector<QByteArray> out;
    for (int i = 0; i < count; ++i) {
        QByteArray bytes;
        const int n = static_cast<int>(random() % 40);
        for (int k = 0; k < n; ++k) {
            if (random() % 3 == 0)
                bytes.append(static_cast<char>(random() % 256));
            else
                bytes.append(pieces[static_cast<qsizetype>(random() % pieces.size())]);
        }
        out.push_back(bytes);
    }
    return out;
}

// Regression: a file with one byte that was not UTF-8 was read whole as Latin-1, so its UTF-8
// text came out double-encoded; each bad byte alone is kept now, the rest read as UTF-8.
TEST(FileText, ReadsAsPythonsUtf8DecoderKeepingEachBadByte)
{
    const std::vector<QByteArray> cases = MixedByteStrings(400);
    QByteArray input;
    for (const QByteArray& bytes : cases)
        input += bytes.toHex() + '\n';
    QProcess python;
    python.start(
        QStringLiteral("python3"),
        {QStringLiteral("-c"), QStringLiteral("import sys\n"
                                              "for line in sys.stdin.read().split('\\n')[:-1]:\n"
                                              "    t = bytes.fromhex(line).decode('utf-8', 'surrogateescape')\n"
                                              "    print(' '.join('%x' % ord(c) for c in t))\n")});
    python.write(input);
    python.closeWriteChannel();
    ASSERT_TRUE(python.waitForFinished(60000));
    ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    const QStringList expected = QString::fromLatin1(python.readAllStandardOutput()).split(QLatin1Char('\n'));
    ASSERT_GE(expected.size(), static_cast<qsizetype>(cases.size()));
    int raw = 0;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const TDecodedFileText read = DecodeFileText(cases[i]);
        if (read.Format.Encoding != TFileEncoding::Utf8)
            continue; // a one-byte code page file: Windows-1252, below
        raw += read.RawBytes;
        EXPECT_EQ(CodePoints(read.Text), expected[static_cast<qsizetype>(i)]) << cases[i].toHex().toStdString();
    }
    EXPECT_GT(raw, 300);
}

// What a file's bytes read as; each comes back byte for byte, through the file writer and, for a
// UTF-8 file, as the bytes the native MySQL client sends.
TEST(FileText, EveryFileComesBackByteForByte)
{
    const struct {
        const char* what;
        QByteArray bytes;
        TFileEncoding encoding;
        bool bom;
        int firstBadLine;
        bool rawBytes;
    } cases[] = {
        {"ASCII", "select 1;\r\n", TFileEncoding::Utf8, false, 0, false},
        {"UTF-8", "select 'Grüße 名';\n", TFileEncoding::Utf8, false, 0, false},
        {"UTF-8 with a byte-order mark", "\xEF\xBB\xBFselect 'Россия';\r\n", TFileEncoding::Utf8, true, 0, false},
        {"Windows-1252", "select 1;\r\nselect 'caf\xE9 \x80 \x93q\x94';\r\n", TFileEncoding::Windows1252, false, 2,
         false},
        {"Windows-1252 with its undefined byte 0x81 is binary", "a\nb\x81", TFileEncoding::Utf8, false, 2, true},
        {"Windows-1252 bytes and a UTF-8 character", "caf\xE9\n\xC3\xA9", TFileEncoding::Utf8, false, 1, true},
        {"bytes without text: a dump of BLOBs only", QByteArray("x\n'\x01\x02\x80\xFF'", 8), TFileEncoding::Utf8, false,
         2, true},
        {"a BLOB in a UTF-8 dump", "-- Россия\n('\x80\xC3\x28\xFF')\n", TFileEncoding::Utf8, false, 2, true},
        {"a byte-order mark and bad bytes", "\xEF\xBB\xBF\n\n\xFE", TFileEncoding::Utf8, true, 3, true},
        {"a cut sequence at the end", "select 'Россия\xE4\xB8", TFileEncoding::Utf8, false, 1, true},
        {"a cut sequence without other UTF-8", "select '\xE4\xB8", TFileEncoding::Windows1252, false, 1, false},
        {"the reserved range itself", "a\r\rb \xF4\x8F\xBA\x80 \xC3\xA9", TFileEncoding::Utf8, false, 3, true},
        {"lines ended by CR alone", "a\rb\rc \xC3\xA9\r\xFF", TFileEncoding::Utf8, false, 4, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const TDecodedFileText read = DecodeFileText(c.bytes);
        EXPECT_EQ(read.Format.Encoding, c.encoding);
        EXPECT_EQ(read.Format.ByteOrderMark, c.bom);
        EXPECT_EQ(read.FirstBadLine, c.firstBadLine);
        EXPECT_EQ(read.RawBytes, c.rawBytes);
        EXPECT_EQ(FirstRawByte(read.Text) >= 0, c.rawBytes);
        EXPECT_FALSE(read.Text.startsWith(QChar(0xFEFF)));
        QByteArray back;
        EXPECT_TRUE(EncodeFileText(read.Text, read.Format, back));
        EXPECT_EQ(Hex(back), Hex(c.bytes));
        if (c.encoding == TFileEncoding::Utf8) {
            EXPECT_EQ(Hex(Utf8WithRawBytes(read.Text)), Hex(c.bytes.mid(c.bom ? 3 : 0)));
        }
    }
    for (const QByteArray& bytes : MixedByteStrings(2000)) {
        const TDecodedFileText read = DecodeFileText(bytes);
        QByteArray back;
        ASSERT_TRUE(EncodeFileText(read.Text, read.Format, back));
        ASSERT_EQ(Hex(back), Hex(bytes));
    }
}

TEST(FileText, Windows1252ReadsAsIconvReadsIt)
{
    QByteArray bytes = "select '";
    for (int b = 0x80; b <= 0xFF; ++b)
        if (b != 0x81 && b != 0x8D && b != 0x8F && b != 0x90 && b != 0x9D)
            bytes.append(static_cast<char>(b));
    bytes += "';\r\n";
    QProcess iconv;
    iconv.start(QStringLiteral("iconv"),
                {QStringLiteral("-f"), QStringLiteral("WINDOWS-1252"), QStringLiteral("-t"), QStringLiteral("UTF-8")});
    iconv.write(bytes);
    iconv.closeWriteChannel();
    ASSERT_TRUE(iconv.waitForFinished(60000));
    ASSERT_EQ(iconv.exitCode(), 0) << iconv.readAllStandardError().toStdString();
    const TDecodedFileText read = DecodeFileText(bytes);
    EXPECT_EQ(read.Format.Encoding, TFileEncoding::Windows1252);
    EXPECT_EQ(read.Text, QString::fromUtf8(iconv.readAllStandardOutput()));
}

TEST(FileText, Windows1252NamesTheFirstCharacterItCannotHold)
{
    const TFileTextFormat cp1252{TFileEncoding::Windows1252, false};
    const struct {
        QString text;
        qsizetype bad;
    } cases[] = {
        {QString::fromUtf8("café € ok"), -1},
        {QString::fromUtf8("café 名 ž"), 5},
        {QString::fromUtf8("ab 😀"), 3},
        {QString::fromUtf8("Ā"), 0},
    };
    for (const auto& c : cases) {
        QByteArray bytes;
        qsizetype bad = -1;
        EXPECT_EQ(EncodeFileText(c.text, cp1252, bytes, &bad), c.bad < 0) << c.text.toStdString();
        EXPECT_EQ(bad, c.bad) << c.text.toStdString();
        EXPECT_EQ(bytes.isEmpty(), c.bad >= 0);
    }
}

} // namespace
