// A user's SQL file read into text and written back: UTF-8 (with or without a byte-order mark),
// Windows-1252, UTF-8 holding NUL bytes and bytes that are not UTF-8, and UTF-16 LE and BE with
// their byte-order marks, checked against Python's UTF-8 and UTF-16 decoders and iconv.
#include "platform/TextEncoding.h"

#include <QProcess>
#include <QRegularExpression>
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
// (U+DC00 + the byte), a held NUL as the NUL Python reads.
QString CodePoints(const QString& text)
{
    QStringList out;
    for (char32_t cp : text.toUcs4()) {
        if (cp >= kRawByteBase + 0x80 && cp <= kRawByteBase + 0xFF)
            cp = 0xDC00 + (cp - kRawByteBase);
        else if (cp == kRawByteBase)
            cp = 0;
        out << QString::number(cp, 16);
    }
    return out.join(QLatin1Char(' '));
}

// The bytes of a literal, NULs included.
template <std::size_t N> QByteArray Bytes(const char (&literal)[N])
{
    return QByteArray(literal, N - 1);
}

// Each byte string as Python decodes it with codec and errors: its code points in hex, or
// "error" when it does not decode.
QStringList PythonDecodes(const std::vector<QByteArray>& cases, const char* codec, const char* errors)
{
    QByteArray input;
    for (const QByteArray& bytes : cases)
        input += bytes.toHex() + '\n';
    QProcess python;
    python.start(QStringLiteral("python3"),
                 {QStringLiteral("-c"), QStringLiteral("import sys\n"
                                                       "for line in sys.stdin.read().split('\\n')[:-1]:\n"
                                                       "    try:\n"
                                                       "        t = bytes.fromhex(line).decode('%1', '%2')\n"
                                                       "        print(' '.join('%x' % ord(c) for c in t))\n"
                                                       "    except UnicodeDecodeError:\n"
                                                       "        print('error')\n")
                                            .arg(QLatin1String(codec), QLatin1String(errors))});
    python.write(input);
    python.closeWriteChannel();
    if (!python.waitForFinished(60000) || python.exitCode() != 0)
        return {};
    QStringList out = QString::fromLatin1(python.readAllStandardOutput()).split(QLatin1Char('\n'));
    out.removeLast();
    return out;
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
    const QStringList expected = PythonDecodes(cases, "utf-8", "surrogateescape");
    ASSERT_EQ(expected.size(), static_cast<qsizetype>(cases.size()));
    int raw = 0;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const TDecodedFileText read = DecodeFileText(cases[i]);
        if (read.Format.Encoding != TFileEncoding::Utf8)
            continue; // a one-byte code page file or one with a UTF-16 byte-order mark: below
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
        int firstNulLine = 0;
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
        {"a NUL in a comment", Bytes("select 1; -- a\0b\r\nselect 2;\r\n"), TFileEncoding::Utf8, false, 0, true, 1},
        {"a NUL after a BLOB byte", Bytes("-- \xD0\xA0\n('\x80\0')\n"), TFileEncoding::Utf8, false, 2, true, 2},
        {"a NUL in a one-byte code page file", Bytes("caf\xE9\n\0"), TFileEncoding::Utf8, false, 1, true, 2},
        {"UTF-16 LE", Bytes("\xFF\xFEs\0\xE9\0\x0D\x54\r\0\n\0\x3D\xD8\x00\xDE"), TFileEncoding::Utf16LE, true, 0,
         false},
        {"UTF-16 BE with a NUL character", Bytes("\xFE\xFF\0s\0\r\0\r\0\0\x54\x0D"), TFileEncoding::Utf16BE, true, 0,
         true, 3},
        {"UTF-16 LE that is only its byte-order mark", "\xFF\xFE", TFileEncoding::Utf16LE, true, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const TDecodedFileText read = DecodeFileText(c.bytes);
        EXPECT_EQ(read.Format.Encoding, c.encoding);
        EXPECT_EQ(read.Format.ByteOrderMark, c.bom);
        EXPECT_EQ(read.FirstBadLine, c.firstBadLine);
        EXPECT_EQ(read.RawBytes, c.rawBytes);
        EXPECT_EQ(read.FirstNulLine, c.firstNulLine);
        EXPECT_EQ(read.UnkeptLine, 0);
        EXPECT_FALSE(read.Text.contains(QChar(0)));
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
        if (read.UnkeptLine != 0) {
            // Only bytes that begin with a UTF-16 byte-order mark but are not UTF-16.
            ASSERT_TRUE(bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) << Hex(bytes);
            continue;
        }
        QByteArray back;
        ASSERT_TRUE(EncodeFileText(read.Text, read.Format, back));
        ASSERT_EQ(Hex(back), Hex(bytes));
    }
}

// UTF-16 files of every kind of unit: characters of each plane, NUL, the byte-order mark again,
// lone surrogates, the raw-byte range itself and half a unit at the end. Python's strict decoder
// reads what is UTF-16; what comes back is the file, and what cannot is said (its line).
TEST(FileText, Utf16ReadsAsPythonsDecoderAndComesBackByteForByteOrIsShownOnly)
{
    std::mt19937 random(55);
    const QList<QList<char16_t>> pieces = {{u's', u'e', u'l', u' '},
                                           {u'\r', u'\n'},
                                           {u'\n'},
                                           {0x00E9},
                                           {0x540D},
                                           {0xD83D, 0xDE00},
                                           {0},
                                           {0xFEFF},
                                           {0x20AC}};
    const QList<QList<char16_t>> unkept = {{0xD800}, {0xDC00}, {0xDBFF, 0xDE00}, {0xDBFF, 0xDEFF}, {0xDBFF, 0xDE80}};
    std::vector<QByteArray> cases;
    for (int i = 0; i < 600; ++i) {
        const bool big = i % 2 != 0;
        QByteArray bytes = big ? "\xFE\xFF" : "\xFF\xFE";
        const int n = static_cast<int>(random() % 30);
        for (int k = 0; k < n; ++k)
            for (char16_t u : random() % 40 == 0 ? unkept[static_cast<qsizetype>(random() % unkept.size())]
                                                 : pieces[static_cast<qsizetype>(random() % pieces.size())]) {
                const char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
                bytes.append(big ? hi : lo).append(big ? lo : hi);
            }
        if (random() % 16 == 0)
            bytes.append('x');
        cases.push_back(bytes);
    }
    const QStringList expected = PythonDecodes(cases, "utf-16", "strict");
    ASSERT_EQ(expected.size(), static_cast<qsizetype>(cases.size()));
    int kept = 0, shown = 0;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(Hex(cases[i]));
        const TDecodedFileText read = DecodeFileText(cases[i]);
        ASSERT_EQ(read.Format, (TFileTextFormat{i % 2 ? TFileEncoding::Utf16BE : TFileEncoding::Utf16LE, true}));
        const QString python = expected[static_cast<qsizetype>(i)];
        const bool rawRange = python.contains(QRegularExpression(QStringLiteral("\\b10fe(00|[89a-f][0-9a-f])\\b")));
        if (python == QLatin1String("error") || rawRange) {
            EXPECT_GT(read.UnkeptLine, 0);
            EXPECT_TRUE(read.Text.contains(QChar::ReplacementCharacter));
            ++shown;
            continue;
        }
        EXPECT_EQ(read.UnkeptLine, 0);
        EXPECT_EQ(CodePoints(read.Text), python);
        EXPECT_EQ(read.FirstNulLine > 0, python.split(QLatin1Char(' ')).contains(QLatin1String("0")));
        QByteArray back;
        ASSERT_TRUE(EncodeFileText(read.Text, read.Format, back));
        EXPECT_EQ(Hex(back), Hex(cases[i]));
        ++kept;
    }
    EXPECT_GT(kept, 100);
    EXPECT_GT(shown, 100);
    // The line named is the first that cannot come back.
    EXPECT_EQ(DecodeFileText(Bytes("\xFF\xFE"
                                   "a\0\n\0b\0\r\0\n\0\x00\xD8"
                                   "c\0"))
                  .UnkeptLine,
              3);
    EXPECT_EQ(DecodeFileText(Bytes("\xFE\xFF\0a\0\r\0b\0")).UnkeptLine, 2);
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

TEST(FileText, Windows1252AndUtf16NameTheFirstCharacterTheyCannotHold)
{
    const TFileTextFormat cp1252{TFileEncoding::Windows1252, false}, utf16{TFileEncoding::Utf16LE, true};
    const QString rawByte = QString::fromUcs4(U"\U0010FE80", 1), rawNul = QString::fromUcs4(U"\U0010FE00", 1);
    const struct {
        TFileTextFormat format;
        QString text;
        qsizetype bad;
    } cases[] = {
        {cp1252, QString::fromUtf8("café € ok"), -1},
        {cp1252, QString::fromUtf8("café 名 ž"), 5},
        {cp1252, QString::fromUtf8("ab 😀"), 3},
        {cp1252, QString::fromUtf8("Ā"), 0},
        {cp1252, QStringLiteral("a") + rawByte + rawNul, -1},
        {utf16, QString::fromUtf8("ab 😀 名") + rawNul, -1},
        {utf16, QStringLiteral("ab") + rawNul + rawByte, 4},
    };
    for (const auto& c : cases) {
        QByteArray bytes;
        qsizetype bad = -1;
        EXPECT_EQ(EncodeFileText(c.text, c.format, bytes, &bad), c.bad < 0) << c.text.toStdString();
        EXPECT_EQ(bad, c.bad) << c.text.toStdString();
        EXPECT_EQ(bytes.isEmpty(), c.bad >= 0);
    }
}

} // namespace
