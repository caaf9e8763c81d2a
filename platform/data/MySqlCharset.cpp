#include "platform/data/MySqlCharset.h"

#include "platform/TextEncoding.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <mysql.h>

namespace {

// The server's character sets and the codecs that read them alike. MariaDB's latin1 is
// Windows-1252, its five undefined bytes the C1 controls of the same number (0x80 is €), which
// ICU's windows-1252 maps too.
struct TCodecName {
    const char* Server;
    const char* Codec;
};
constexpr TCodecName kCodecs[] = {
    {"latin1", "windows-1252"}, {"latin2", "ISO-8859-2"},
    {"latin5", "ISO-8859-9"},   {"latin7", "ISO-8859-13"},
    {"greek", "ISO-8859-7"},    {"hebrew", "ISO-8859-8"},
    {"cp1250", "windows-1250"}, {"cp1251", "windows-1251"},
    {"cp1256", "windows-1256"}, {"cp1257", "windows-1257"},
    {"cp850", "IBM850"},        {"cp852", "IBM852"},
    {"cp866", "IBM866"},        {"koi8r", "KOI8-R"},
    {"koi8u", "KOI8-U"},        {"macroman", "macintosh"},
    {"macce", "x-mac-ce"},      {"hp8", "hp-roman8"},
    {"ascii", "US-ASCII"},      {"tis620", "TIS-620"},
    {"sjis", "Shift_JIS"},      {"cp932", "windows-31j"},
    {"ujis", "EUC-JP"},         {"euckr", "EUC-KR"},
    {"gb2312", "GB2312"},       {"gbk", "GBK"},
    {"big5", "Big5"},           {"ucs2", "UTF-16BE"},
    {"utf16", "UTF-16BE"},      {"utf16le", "UTF-16LE"},
    {"utf32", "UTF-32BE"},
};

bool IsUnicodeName(const QByteArray& name)
{
    return name == "utf8mb4" || name == "utf8mb3" || name == "utf8";
}

} // namespace

TMySqlCharset::TMySqlCharset(QByteArrayView name) : FName(name.toByteArray().toLower())
{
    if (FName.isEmpty() || FName == "binary" || IsUnicodeName(FName))
        return;
    FCodec = QByteArrayLiteral("?");
    for (const TCodecName& c : kCodecs)
        if (FName == c.Server) {
            FCodec = c.Codec;
            break;
        }
}

bool TMySqlCharset::Unicode() const
{
    return IsUnicodeName(FName);
}

TMySqlCharset TMySqlCharset::OfNumber(unsigned number)
{
    const MARIADB_CHARSET_INFO* cs = mariadb_get_charset_by_nr(number);
    return TMySqlCharset(cs && cs->csname ? QByteArrayView(cs->csname) : QByteArrayView("binary"));
}

bool TMySqlCharset::Encode(QStringView text, QByteArray& bytes, qsizetype* bad) const
{
    bytes.clear();
    if (Utf8()) {
        bytes = Utf8WithRawBytes(text);
        return true;
    }
    // A character set without a codec takes ASCII as it is, which all of them hold alike.
    const char* codec = FCodec != "?" ? FCodec.constData() : "US-ASCII";
    QStringEncoder encoder(codec, QStringConverter::Flag::Stateless);
    // Each piece between raw bytes through the codec; a raw byte goes as that byte.
    for (qsizetype from = 0;;) {
        const qsizetype raw = FirstRawByte(text.mid(from));
        const qsizetype end = raw < 0 ? text.size() : from + raw;
        const QStringView piece = text.mid(from, end - from);
        bytes += QByteArray(encoder.encode(piece));
        if (encoder.hasError()) {
            // Found again a character at a time: the codec says only that one failed.
            qsizetype at = from;
            for (qsizetype k = 0; k < piece.size(); ++k) {
                const qsizetype n = piece[k].isHighSurrogate() && k + 1 < piece.size() ? 2 : 1;
                QStringEncoder one(codec, QStringConverter::Flag::Stateless);
                (void)QByteArray(one.encode(piece.mid(k, n)));
                if (one.hasError()) {
                    at = from + k;
                    break;
                }
                k += n - 1;
            }
            bytes.clear();
            if (bad)
                *bad = at;
            return false;
        }
        if (raw < 0)
            return true;
        bytes.append(static_cast<char>(QChar::surrogateToUcs4(text[end], text[end + 1]) - kRawByteBase));
        from = end + 2;
    }
}

QStringDecoder TMySqlCharset::Decoder() const
{
    if (Utf8() || FCodec == "?")
        return QStringDecoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    return QStringDecoder(FCodec.constData(), QStringConverter::Flag::Stateless);
}

QString TMySqlCharset::Decode(QByteArrayView bytes) const
{
    if (Utf8())
        return QString::fromUtf8(bytes);
    QStringDecoder decoder = Decoder();
    return decoder.decode(bytes);
}
