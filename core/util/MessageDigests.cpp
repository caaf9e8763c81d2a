/*
 * TMessageDigest collects input into whole blocks and passes them to the virtual TransformBlocks,
 * which counts them. TMD4Family adds chaining values and the padding and length of its Finish.
 * TMD5 supplies the compression step. Calls go in this order: Transform or TransformString any
 * number of times, then Finish, then HexDigest or Digest; Reset starts a new message. Between
 * calls FBuffered is always less than the block size.
 */
#include "core/util/MessageDigests.h"

#include "platform/SysUtils.h"

#include <cstring>

TMessageDigest::TMessageDigest(int blockSize, int digestSize) : FBlockSize(blockSize), FDigestSize(digestSize)
{
    if (blockSize <= 0)
        throw Exception(QStringLiteral("TMessageDigest.CreateInternal: BlockSize <= 0."));
    if (digestSize <= 0)
        throw Exception(QStringLiteral("TMessageDigest.CreateInternal: DigestSize <= 0."));
    // The derived class finishes its own set-up and resets once more; this makes the base usable.
    TMessageDigest::Reset();
}

void TMessageDigest::Reset()
{
    // The buffer holds exactly one block, which is where partial input waits.
    FBuffer.assign(static_cast<std::size_t>(FBlockSize), 0);
    FDigest.assign(static_cast<std::size_t>(FDigestSize), 0);
    FBuffered = 0;
    FBlocks = 0;
    FComplete = false;
}

void TMessageDigest::CheckComplete() const
{
    if (FComplete)
        throw Exception(QStringLiteral("Message digest already complete."));
}

// The base only counts blocks. TMD4Family::Finish takes the message length from FBlocks, so every
// override must end by calling this.
void TMessageDigest::TransformBlocks(const std::uint8_t*, std::size_t count)
{
    FBlocks += count;
}

void TMessageDigest::Transform(const void* M, std::size_t length)
{
    CheckComplete();
    if (!M)
        throw Exception(QStringLiteral("Transform: M not assigned."));
    const auto* p = static_cast<const std::uint8_t*>(M);
    const auto block = static_cast<std::size_t>(FBlockSize);
    // With a 64-byte block, 10 bytes buffered and 130 given, 54 bytes complete one block, the
    // remaining 76 give one more whole block, and 12 stay buffered.
    if (FBuffered > 0) {
        const std::size_t take = std::min(length, block - FBuffered);
        std::memcpy(FBuffer.data() + FBuffered, p, take);
        FBuffered += take;
        p += take;
        length -= take;
        if (FBuffered < block)
            return;
        TransformBlocks(FBuffer.data(), 1);
        FBuffered = 0;
    }
    if (const std::size_t whole = length / block) {
        TransformBlocks(p, whole);
        p += whole * block;
        length -= whole * block;
    }
    // The rest is always less than one block here, so it fits the buffer.
    std::memcpy(FBuffer.data(), p, length);
    FBuffered = length;
}

void TMessageDigest::TransformString(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    // An empty text has no data pointer to speak of, but it is a valid (empty) input.
    static const char empty = 0;
    Transform(bytes.isEmpty() ? &empty : bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

// The base only marks completion; FDigest keeps the zeros that Reset gave it.
void TMessageDigest::Finish()
{
    CheckComplete();
    FComplete = true;
}

QString TMessageDigest::HexDigest() const
{
    if (!FComplete)
        throw Exception(QStringLiteral("Message digest not complete."));
    static const char digits[] = "0123456789abcdef";
    QString hex;
    hex.reserve(FDigestSize * 2);
    for (std::uint8_t b : FDigest) {
        hex += QLatin1Char(digits[b >> 4]);
        hex += QLatin1Char(digits[b & 15]);
    }
    return hex;
}

QByteArray TMessageDigest::Digest() const
{
    if (!FComplete)
        throw Exception(QStringLiteral("Message digest not complete."));
    return QByteArray(reinterpret_cast<const char*>(FDigest.data()), static_cast<qsizetype>(FDigest.size()));
}

// ---------------------------------------------------------------------------------------------

TMD4Family::TMD4Family(int blockSize, int digestSize, bool bigEndian, const std::uint32_t* initialChainingValues)
    : TMessageDigest(blockSize, digestSize), FBigEndian(bigEndian)
{
    if (!initialChainingValues)
        throw Exception(QStringLiteral("TMD4Family.InitializeChainingValues: InitialChainingValues = nil."));
    // One chaining word per 4 digest bytes; MD5's 16 bytes give 4 words.
    FInitialChainingValues.assign(initialChainingValues, initialChainingValues + digestSize / 4);
    // A virtual call made while constructing the base would not reach this override, so the
    // chaining values are set here.
    TMD4Family::Reset();
}

void TMD4Family::Reset()
{
    TMessageDigest::Reset();
    FChainingValues = FInitialChainingValues;
}

namespace {
// Reverses the byte order of a 32-bit word.
std::uint32_t Swap(std::uint32_t v)
{
    return (v >> 24) | ((v >> 8) & 0xff00) | ((v << 8) & 0xff0000) | (v << 24);
}
} // namespace

void TMD4Family::Finish()
{
    CheckComplete();
    const auto block = static_cast<std::size_t>(FBlockSize);
    // A 64-bit count, so that messages of any size complete correctly.
    const std::uint64_t bits = (FBlocks * block + FBuffered) * 8;
    // This index is valid because FBuffered is always less than block.
    FBuffer[FBuffered++] = 0x80;
    // With 55 bytes buffered, the marker makes 56 and 8 bytes remain for the length, so one block
    // is enough. With 56 buffered, only 7 remain, so an extra block is needed.
    if (block - FBuffered < 8) {
        std::memset(FBuffer.data() + FBuffered, 0, block - FBuffered);
        TransformBlocks(FBuffer.data(), 1);
        FBuffered = 0;
    }
    std::memset(FBuffer.data() + FBuffered, 0, block - 8 - FBuffered);
    std::uint8_t* len = FBuffer.data() + block - 8;
    for (int i = 0; i < 8; ++i) {
        // Little-endian places the least significant length byte first; big-endian places it last.
        const int shift = FBigEndian ? (7 - i) * 8 : i * 8;
        len[i] = static_cast<std::uint8_t>(bits >> shift);
    }
    TransformBlocks(FBuffer.data(), 1);
    FBuffered = 0;
    for (std::size_t w = 0; w < FChainingValues.size(); ++w) {
        // The bytes are written least significant first, so swapping beforehand puts each word out
        // in big-endian order.
        const std::uint32_t v = FBigEndian ? Swap(FChainingValues[w]) : FChainingValues[w];
        for (int b = 0; b < 4; ++b)
            FDigest[w * 4 + static_cast<std::size_t>(b)] = static_cast<std::uint8_t>(v >> (8 * b));
    }
    FComplete = true;
}

// ---------------------------------------------------------------------------------------------

namespace {
const std::uint32_t kMD5Initial[4] = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};

const std::uint32_t kMD5T[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391,
};
const int kMD5Shift[64] = {7,  12, 17, 22, 7,  12, 17, 22, 7,  12, 17, 22, 7,  12, 17, 22, 5,  9,  14, 20, 5,  9,
                           14, 20, 5,  9,  14, 20, 5,  9,  14, 20, 4,  11, 16, 23, 4,  11, 16, 23, 4,  11, 16, 23,
                           4,  11, 16, 23, 6,  10, 15, 21, 6,  10, 15, 21, 6,  10, 15, 21, 6,  10, 15, 21};

// The shifts used here are 4 to 23, so neither side shifts by 32.
std::uint32_t Rotl(std::uint32_t x, int c)
{
    return (x << c) | (x >> (32 - c));
}
} // namespace

// 64-byte blocks, a 16-byte digest, little-endian length and output.
TMD5::TMD5() : TMD4Family(64, 16, false, kMD5Initial) {}

void TMD5::TransformBlocks(const std::uint8_t* blocks, std::size_t count)
{
    if (!blocks)
        throw Exception(QStringLiteral("TMD5.TransformBlocks: Addr(Blocks) = nil."));
    for (std::size_t n = 0; n < count; ++n) {
        const std::uint8_t* b = blocks + n * 64;
        std::uint32_t m[16];
        // Each message word is loaded from four bytes, least significant first.
        for (int i = 0; i < 16; ++i)
            m[i] = static_cast<std::uint32_t>(b[i * 4]) | static_cast<std::uint32_t>(b[i * 4 + 1]) << 8 |
                   static_cast<std::uint32_t>(b[i * 4 + 2]) << 16 | static_cast<std::uint32_t>(b[i * 4 + 3]) << 24;
        std::uint32_t a = FChainingValues[0], bb = FChainingValues[1], c = FChainingValues[2], d = FChainingValues[3];
        // The 64 steps form four rounds of 16. Each round has its own function f and order g of
        // message words, and kMD5T and kMD5Shift are indexed by the step.
        for (int i = 0; i < 64; ++i) {
            std::uint32_t f;
            int g;
            if (i < 16) {
                f = (bb & c) | (~bb & d);
                g = i;
            } else if (i < 32) {
                f = (d & bb) | (~d & c);
                g = (5 * i + 1) % 16;
            } else if (i < 48) {
                f = bb ^ c ^ d;
                g = (3 * i + 5) % 16;
            } else {
                f = c ^ (bb | ~d);
                g = (7 * i) % 16;
            }
            const std::uint32_t next = d;
            d = c;
            c = bb;
            bb = bb + Rotl(a + f + kMD5T[i] + m[g], kMD5Shift[i]);
            a = next;
        }
        // The block's result is added into the chaining values, which carry over to the next block
        // and finally form the digest.
        FChainingValues[0] += a;
        FChainingValues[1] += bb;
        FChainingValues[2] += c;
        FChainingValues[3] += d;
    }
    // Counting the blocks here is what gives Finish the message length.
    TMessageDigest::TransformBlocks(blocks, count);
}

QString QueryHash(const QString& text)
{
    TMD5 md5;
    // Because the text is fed 16 times, the result differs from a plain MD5 of the text; keys
    // match only while this count stays the same.
    for (int i = 0; i < 16; ++i)
        md5.TransformString(text);
    md5.Finish();
    return md5.HexDigest();
}
