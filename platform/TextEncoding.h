// The text of a user's SQL file and its bytes, both ways, so that a file opened and saved, or run
// through a route that takes bytes, keeps every byte it held.
//
// A file that begins with a UTF-16 byte-order mark (LE or BE) is read as UTF-16 and goes back in
// it, mark included. Any other file is read as UTF-8. One in a one-byte code page (bytes that are
// not UTF-8, no multi-byte UTF-8 sequence, no control bytes) reads as Windows-1252 and goes back in
// it. Any other byte that is not part of valid UTF-8 (the BLOB values of a dump in a UTF-8 file),
// and every NUL, stays in the text as a raw-byte code point: byte b (0x00 or 0x80..0xFF) is
// kRawByteBase + b, a private-use character that the editor stores like any other (the editor
// takes its text NUL-ended). Every writer of such a text and the native MySQL client turn these
// back into their bytes; a file that holds that private-use range literally reads it as raw bytes,
// which go back the same, so it still round-trips. A NUL character of a UTF-16 file is held the
// same way and goes back as that character.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

enum class TFileEncoding { Utf8, Windows1252, Utf16LE, Utf16BE };

// How a file's text goes back to bytes.
struct TFileTextFormat {
    TFileEncoding Encoding = TFileEncoding::Utf8;
    // The encoding's byte-order mark leads the file.
    bool ByteOrderMark = false;
    bool operator==(const TFileTextFormat&) const = default;
};

// The name of an encoding as the user is told it: "UTF-8", "Windows-1252", "UTF-16 LE", "UTF-16 BE".
QString FileEncodingName(TFileEncoding encoding);

struct TDecodedFileText {
    QString Text;
    TFileTextFormat Format;
    // The first line (from 1) with a byte that is not valid UTF-8; 0 when every byte is.
    int FirstBadLine = 0;
    // The first line (from 1) with a NUL (a byte, or a character of a UTF-16 file); 0 when none.
    int FirstNulLine = 0;
    // The text holds raw-byte code points.
    bool RawBytes = false;
    // The first line (from 1) that the text cannot give back as the file holds it (in a UTF-16
    // file a lone surrogate, half a character at the end, or a character of the raw-byte range,
    // each shown as U+FFFD); 0 when every byte comes back. Such a file may only be shown.
    int UnkeptLine = 0;
};

constexpr char32_t kRawByteBase = 0x10FE00;

TDecodedFileText DecodeFileText(const QByteArray& bytes);

// The file bytes of text in format (raw-byte code points as their bytes; in UTF-16 a held NUL as
// the NUL character). False when the encoding cannot hold a character of text (UTF-16 holds no
// raw byte but NUL): *bad is its position, and bytes are left empty.
bool EncodeFileText(const QString& text, TFileTextFormat format, QByteArray& bytes, qsizetype* bad = nullptr);

// The UTF-8 bytes of text with each raw-byte code point as its byte: what the native MySQL
// client sends.
QByteArray Utf8WithRawBytes(QStringView text);

// The position of the first raw-byte code point of text, or -1.
qsizetype FirstRawByte(QStringView text);

// The line (from 1) of a position of text; CR LF, LF and a lone CR each end a line.
int LineOfPosition(QStringView text, qsizetype pos);
