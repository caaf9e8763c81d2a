#include "platform/TextEncoding.h"

#include <QStringDecoder>

#include <algorithm>
#include <array>

namespace {

// Windows-1252 for 0x80..0x9F; the five bytes it leaves undefined read as the C1 control of the
// same number, so they go back unchanged too.
constexpr std::array<char16_t, 32> kCp1252High = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                                  0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                                  0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                                  0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

bool IsRawByteCodePoint(char32_t cp)
{
    return cp == kRawByteBase || (cp >= kRawByteBase + 0x80 && cp <= kRawByteBase + 0xFF);
}

// A byte that no text of a one-byte code page holds: a control other than tab, line feed, form
// feed and carriage return, or one of Windows-1252's undefined bytes.
bool IsBinaryByte(unsigned char b)
{
    if (b < 0x20)
        return b != '\t' && b != '\n' && b != '\f' && b != '\r';
    return b == 0x7F || b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D;
}

// The length of the valid UTF-8 sequence at p (at most n bytes), with its code point; 0 when the
// bytes there are not one (overlong forms, surrogates and values past U+10FFFF are not).
int Utf8Sequence(const unsigned char* p, qsizetype n, char32_t& cp)
{
    const unsigned char b = p[0];
    int len;
    char32_t min;
    if (b >= 0xC2 && b <= 0xDF) {
        len = 2, min = 0x80, cp = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
        len = 3, min = 0x800, cp = b & 0x0F;
    } else if (b >= 0xF0 && b <= 0xF4) {
        len = 4, min = 0x10000, cp = b & 0x07;
    } else {
        return 0;
    }
    if (n < len)
        return 0;
    for (int i = 1; i < len; ++i) {
        if ((p[i] & 0xC0) != 0x80)
            return 0;
        cp = (cp << 6) | (p[i] & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return len;
}

void AppendCodePoint(QString& out, char32_t cp)
{
    if (cp < 0x10000) {
        out.append(QChar(static_cast<char16_t>(cp)));
    } else {
        out.append(QChar::highSurrogate(cp));
        out.append(QChar::lowSurrogate(cp));
    }
}

// The raw byte a QString holds at i (a surrogate pair), or -1.
int RawByteAt(QStringView text, qsizetype i)
{
    if (i + 1 >= text.size() || !text[i].isHighSurrogate() || !text[i + 1].isLowSurrogate())
        return -1;
    const char32_t cp = QChar::surrogateToUcs4(text[i], text[i + 1]);
    return IsRawByteCodePoint(cp) ? static_cast<int>(cp - kRawByteBase) : -1;
}

int Cp1252Byte(char16_t c)
{
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return c;
    for (std::size_t i = 0; i < kCp1252High.size(); ++i)
        if (kCp1252High[i] == c)
            return static_cast<int>(0x80 + i);
    return -1;
}

bool BigEndian(TFileEncoding encoding)
{
    return encoding == TFileEncoding::Utf16BE;
}

// A file that begins with a UTF-16 byte-order mark. A NUL character is held as a raw NUL, as in
// a UTF-8 file; what UTF-16 text cannot give back as it stands is shown as U+FFFD and marks the
// file as not kept.
TDecodedFileText DecodeUtf16(const QByteArray& bytes, TFileEncoding encoding)
{
    TDecodedFileText result;
    result.Format = {encoding, true};
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype units = bytes.size() / 2;
    const auto unit = [&](qsizetype i) -> char16_t {
        const unsigned char a = p[2 * i], b = p[2 * i + 1];
        return BigEndian(encoding) ? char16_t(a << 8 | b) : char16_t(b << 8 | a);
    };
    QString text;
    text.reserve(units);
    qsizetype firstNul = -1, firstUnkept = -1;
    const auto unkept = [&] {
        if (firstUnkept < 0)
            firstUnkept = text.size();
        text.append(QChar::ReplacementCharacter);
    };
    for (qsizetype i = 1; i < units; ++i) {
        const char16_t u = unit(i);
        if (u == 0) {
            if (firstNul < 0)
                firstNul = text.size();
            AppendCodePoint(text, kRawByteBase);
        } else if (QChar::isHighSurrogate(u) && i + 1 < units && QChar::isLowSurrogate(unit(i + 1))) {
            const char32_t cp = QChar::surrogateToUcs4(u, unit(++i));
            if (IsRawByteCodePoint(cp))
                unkept();
            else
                AppendCodePoint(text, cp);
        } else if (QChar::isSurrogate(u)) {
            unkept();
        } else {
            text.append(QChar(u));
        }
    }
    if (bytes.size() % 2 != 0)
        unkept();
    if (firstNul >= 0) {
        result.RawBytes = true;
        result.FirstNulLine = LineOfPosition(text, firstNul);
    }
    if (firstUnkept >= 0)
        result.UnkeptLine = LineOfPosition(text, firstUnkept);
    result.Text = std::move(text);
    return result;
}

} // namespace

QString FileEncodingName(TFileEncoding encoding)
{
    switch (encoding) {
    case TFileEncoding::Windows1252: return QStringLiteral("Windows-1252");
    case TFileEncoding::Utf16LE: return QStringLiteral("UTF-16 LE");
    case TFileEncoding::Utf16BE: return QStringLiteral("UTF-16 BE");
    case TFileEncoding::Utf8: break;
    }
    return QStringLiteral("UTF-8");
}

TDecodedFileText DecodeFileText(const QByteArray& bytes)
{
    if (bytes.startsWith("\xFF\xFE"))
        return DecodeUtf16(bytes, TFileEncoding::Utf16LE);
    if (bytes.startsWith("\xFE\xFF"))
        return DecodeUtf16(bytes, TFileEncoding::Utf16BE);
    TDecodedFileText result;
    result.Format.ByteOrderMark = bytes.startsWith("\xEF\xBB\xBF");
    if (!bytes.contains('\0')) {
        // Most files are plain UTF-8: Qt's decoder reads them at its speed.
        QStringDecoder utf8(QStringDecoder::Utf8,
                            QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
        QString text = utf8.decode(bytes);
        if (!utf8.hasError() && FirstRawByte(text) < 0) {
            if (result.Format.ByteOrderMark)
                text.remove(0, 1);
            result.Text = std::move(text);
            return result;
        }
    }
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype n = bytes.size();
    QString text;
    text.reserve(n);
    int line = 1;
    bool multiByte = false, binary = false, literalRange = false;
    for (qsizetype i = 0; i < n;) {
        const unsigned char b = p[i];
        if (b == 0) {
            // The editor ends its text at a NUL: it is held like a byte that is not UTF-8.
            if (result.FirstNulLine == 0)
                result.FirstNulLine = line;
            binary = true;
            AppendCodePoint(text, kRawByteBase);
            ++i;
            continue;
        }
        if (b < 0x80) {
            text.append(QChar(char16_t(b)));
            if (b == '\n' || (b == '\r' && (i + 1 >= n || p[i + 1] != '\n')))
                ++line;
            binary = binary || IsBinaryByte(b);
            ++i;
            continue;
        }
        char32_t cp = 0;
        const int len = Utf8Sequence(p + i, n - i, cp);
        if (len > 0 && !IsRawByteCodePoint(cp)) {
            AppendCodePoint(text, cp);
            multiByte = true;
            i += len;
            continue;
        }
        // Not UTF-8, or the reserved range itself: each byte stands for itself.
        literalRange = literalRange || len > 0;
        if (result.FirstBadLine == 0)
            result.FirstBadLine = line;
        for (int k = 0; k < std::max(len, 1); ++k) {
            binary = binary || IsBinaryByte(p[i]);
            AppendCodePoint(text, kRawByteBase + p[i++]);
        }
    }
    if (result.FirstBadLine == 0 || multiByte || binary || literalRange) {
        result.RawBytes = result.FirstBadLine != 0 || result.FirstNulLine != 0;
        if (result.Format.ByteOrderMark)
            text.remove(0, 1);
        result.Text = std::move(text);
        return result;
    }
    // A file of a one-byte code page.
    result.Format = {TFileEncoding::Windows1252, false};
    result.Text.resize(n);
    for (qsizetype i = 0; i < n; ++i)
        result.Text[i] = QChar(p[i] >= 0x80 && p[i] < 0xA0 ? kCp1252High[p[i] - 0x80] : char16_t(p[i]));
    return result;
}

bool EncodeFileText(const QString& text, TFileTextFormat format, QByteArray& bytes, qsizetype* bad)
{
    bytes.clear();
    const auto cannotHold = [&](qsizetype i) {
        bytes.clear();
        if (bad)
            *bad = i;
        return false;
    };
    if (format.Encoding == TFileEncoding::Utf16LE || format.Encoding == TFileEncoding::Utf16BE) {
        const bool big = BigEndian(format.Encoding);
        bytes.reserve(2 * text.size() + 2);
        const auto append = [&](char16_t u) {
            const char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
            bytes.append(big ? hi : lo);
            bytes.append(big ? lo : hi);
        };
        if (format.ByteOrderMark)
            append(0xFEFF);
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (const int raw = RawByteAt(text, i); raw >= 0) {
                if (raw != 0)
                    return cannotHold(i);
                append(0);
                ++i;
                continue;
            }
            append(text[i].unicode());
        }
        return true;
    }
    if (format.Encoding == TFileEncoding::Utf8) {
        if (format.ByteOrderMark)
            bytes = "\xEF\xBB\xBF";
        bytes += Utf8WithRawBytes(text);
        return true;
    }
    bytes.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (const int raw = RawByteAt(text, i); raw >= 0) {
            bytes.append(static_cast<char>(raw));
            ++i;
            continue;
        }
        const int b = Cp1252Byte(text[i].unicode());
        if (b < 0)
            return cannotHold(i);
        bytes.append(static_cast<char>(b));
    }
    return true;
}

QByteArray Utf8WithRawBytes(QStringView text)
{
    qsizetype raw = FirstRawByte(text);
    if (raw < 0)
        return text.toUtf8();
    QByteArray bytes;
    bytes.reserve(text.size() + text.size() / 2);
    qsizetype from = 0;
    while (raw >= 0) {
        bytes += text.mid(from, raw - from).toUtf8();
        bytes.append(static_cast<char>(RawByteAt(text, raw)));
        from = raw + 2;
        raw = FirstRawByte(text.mid(from));
        if (raw >= 0)
            raw += from;
    }
    bytes += text.mid(from).toUtf8();
    return bytes;
}

qsizetype FirstRawByte(QStringView text)
{
    // The high surrogate of every raw-byte code point.
    const QChar high = QChar::highSurrogate(kRawByteBase + 0x80);
    for (qsizetype i = text.indexOf(high); i >= 0; i = text.indexOf(high, i + 1))
        if (RawByteAt(text, i) >= 0)
            return i;
    return -1;
}

int LineOfPosition(QStringView text, qsizetype pos)
{
    int line = 1;
    const qsizetype end = std::min(pos, text.size());
    for (qsizetype i = 0; i < end; ++i)
        if (text[i] == QLatin1Char('\n') ||
            (text[i] == QLatin1Char('\r') && (i + 1 >= text.size() || text[i + 1] != QLatin1Char('\n'))))
            ++line;
    return line;
}
