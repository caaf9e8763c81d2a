/*
 * Tests TMD5 against the RFC 1321 suite, the system md5sum program and QCryptographicHash, with
 * data fed whole or in random pieces, then the exceptions raised when calls come out of order, and
 * finally QueryHash. The order TMD5 needs is Transform or TransformString any number of times,
 * then Finish once, then HexDigest; Reset starts over.
 */
#include "core/util/MessageDigests.h"

#include "platform/SysUtils.h"

#include <QCryptographicHash>
#include <QProcess>

#include <gtest/gtest.h>

#include <random>

namespace {

// Hashes bytes with TMD5; with a generator given, it passes them in pieces of 0 to 200 bytes, so
// the digest must not depend on how the data is cut, empty pieces included.
QString Md5Of(const QByteArray& bytes, std::mt19937* chunks = nullptr)
{
    TMD5 md5;
    qsizetype at = 0;
    // The second condition lets empty input enter the loop once, so Transform is still called with
    // length zero before Finish.
    while (at < bytes.size() || (at == 0 && bytes.isEmpty())) {
        qsizetype n = bytes.size() - at;
        if (chunks)
            n = std::min<qsizetype>(n, std::uniform_int_distribution<qsizetype>(0, 200)(*chunks));
        // For empty input a pointer to a static byte is passed, so the pointer handed to Transform
        // is never null even when n is zero.
        static const char none = 0;
        md5.Transform(bytes.isEmpty() ? &none : bytes.constData() + at, static_cast<std::size_t>(n));
        at += n;
        // With empty input n is 0, at stays 0 and the loop condition would hold forever; this
        // break ends it.
        if (bytes.isEmpty())
            break;
    }
    md5.Finish();
    return md5.HexDigest();
}

TEST(MD5, ReproducesTheRfc1321Suite)
{
    const std::pair<const char*, const char*> suite[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (auto [text, digest] : suite)
        EXPECT_EQ(Md5Of(QByteArray(text)), QLatin1String(digest)) << text;
}

TEST(MD5, AnyLengthInAnyPiecesMatchesMd5sum)
{
    std::mt19937 rng(1321);
    // Lengths around the block and padding boundaries, and random ones.
    std::vector<int> lengths = {55, 56, 57, 63, 64, 65, 119, 120, 128};
    for (int i = 0; i < 12; ++i)
        lengths.push_back(std::uniform_int_distribution<int>(0, 5000)(rng));
    for (int length : lengths) {
        QByteArray data(length, Qt::Uninitialized);
        for (char& c : data)
            c = static_cast<char>(rng());
        // The test needs an md5sum program the process can start; its output begins with the 32
        // hex digits of the digest, which left(32) keeps.
        QProcess md5sum;
        md5sum.start(QStringLiteral("md5sum"));
        md5sum.write(data);
        md5sum.closeWriteChannel();
        ASSERT_TRUE(md5sum.waitForFinished(10000));
        const QString expected = QString::fromLatin1(md5sum.readAllStandardOutput().left(32));
        EXPECT_EQ(Md5Of(data), expected) << length;
        // The same generator draws both the data and the piece sizes, so every run repeats the
        // same inputs.
        EXPECT_EQ(Md5Of(data, &rng), expected) << "in pieces, " << length;
    }
}

TEST(MD5, LargeInputBeyondFourGigabitsHashesCorrectly)
{
    // Regression: the bit count was kept in 32 bits. 600 MB exceed 2^32 bits.
    const QByteArray block(1 << 20, 'x');
    TMD5 md5;
    QCryptographicHash reference(QCryptographicHash::Md5);
    for (int i = 0; i < 600; ++i) {
        md5.Transform(block.constData(), static_cast<std::size_t>(block.size()));
        reference.addData(block);
    }
    md5.Finish();
    EXPECT_EQ(md5.HexDigest(), QString::fromLatin1(reference.result().toHex()));
}

TEST(MD5, MisuseRaisesItsMessages)
{
    TMD5 md5;
    // Runs f and returns the Exception's message, or an empty string when nothing is thrown, so a
    // missing throw shows up as a mismatch.
    auto message = [](auto&& f) {
        try {
            f();
        } catch (const Exception& e) {
            return e.Message();
        }
        return QString();
    };
    EXPECT_EQ(message([&] { md5.HexDigest(); }), QStringLiteral("Message digest not complete."));
    EXPECT_EQ(message([&] { md5.Transform(nullptr, 1); }), QStringLiteral("Transform: M not assigned."));
    md5.Finish();
    EXPECT_EQ(message([&] { md5.TransformString(QStringLiteral("x")); }),
              QStringLiteral("Message digest already complete."));
    EXPECT_EQ(message([&] { md5.Finish(); }), QStringLiteral("Message digest already complete."));
    // After Reset the same object hashes from scratch again and gives the suite's digest for
    // "abc".
    md5.Reset();
    md5.TransformString(QStringLiteral("abc"));
    md5.Finish();
    EXPECT_EQ(md5.HexDigest(), QStringLiteral("900150983cd24fb0d6963f7d28e17f72"));
    EXPECT_EQ(md5.Name(), QStringLiteral("MD5"));
}

TEST(QueryHash, IsMd5OfTheTextSixteenTimes)
{
    EXPECT_EQ(QueryHash(QString()), QStringLiteral("d41d8cd98f00b204e9800998ecf8427e"));
    EXPECT_EQ(QueryHash(QStringLiteral("abc")), Md5Of(QByteArray("abc").repeated(16)));
    // Non-ASCII text is hashed as UTF-8 bytes, which is why the expected value uses toUtf8.
    EXPECT_EQ(QueryHash(QStringLiteral("select * from grüße")),
              Md5Of(QStringLiteral("select * from grüße").toUtf8().repeated(16)));
}

} // namespace
