// The server's character sets as the program writes and reads them, against the MariaDB test
// server's own conversions, and a live result's write-back in a session told to read latin1.
#include "platform/data/MySqlCharset.h"

#include "platform/TextEncoding.h"
#include "platform/data/ZMySql.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

// Turns the file's UTF-8 literals into QString.
QString S(const char* text)
{
    return QString::fromUtf8(text);
}

// Uppercase hex, the same form as the server's hex() output, so the two compare as strings.
QString Hex(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes.toHex().toUpper());
}

// A text in each character set, as the server converts it from utf8mb4.
const struct {
    // The server's name for the character set, used both in convert(... using) and to build
    // TMySqlCharset.
    const char* Charset;
    const char* Text;
} kSamples[] = {
    {"latin1", "Jürgen € Œuvre „q“ Žž Ÿ ÿ ¡ \xC2\x81"},
    {"latin2", "Łódź Žluťoučký"},
    {"cp1250", "Łódź „q“ €"},
    {"cp1251", "Россия №"},
    {"koi8r", "Россия"},
    {"greek", "Ελλάδα"},
    {"cp850", "café ñ ß"},
    {"macroman", "café ∑"},
    {"sjis", "日本語 ｶﾅ"},
    {"ujis", "日本語"},
    {"gbk", "中文"},
    {"big5", "中文"},
    {"euckr", "한국어"},
};

// Regression: every statement went as UTF-8 and every result was read as UTF-8.
TEST(MySqlCharset, WritesAndReadsTextAsTheServerConvertsIt)
{
    if (!PortOpen(MySqlTestPort().toInt()))
        GTEST_SKIP() << "MariaDB test server not reachable";
    // One select converts every sample; its single tab-separated output row holds one hex field
    // per sample, in kSamples order.
    QStringList conversions;
    for (const auto& s : kSamples)
        conversions << QStringLiteral("hex(convert(_utf8mb4 X'%1' using %2))")
                           .arg(Hex(QByteArray(s.Text)), QString::fromLatin1(s.Charset));
    const QStringList server =
        QString::fromLatin1(
            MariaDbTool(QStringLiteral("mariadb"),
                        {QStringLiteral("--batch"), QStringLiteral("--skip-column-names"), QStringLiteral("--execute"),
                         QStringLiteral("select ") + conversions.join(u',')}))
            .trimmed()
            .split(u'\t');
    ASSERT_EQ(server.size(), static_cast<qsizetype>(std::size(kSamples)));
    for (std::size_t i = 0; i < std::size(kSamples); ++i) {
        SCOPED_TRACE(kSamples[i].Charset);
        const TMySqlCharset charset{QByteArrayView(kSamples[i].Charset)};
        QByteArray bytes;
        // Encode must produce exactly the server's bytes, and Decode of those bytes must return
        // the original text.
        ASSERT_TRUE(charset.Encode(S(kSamples[i].Text), bytes));
        EXPECT_EQ(Hex(bytes), server[static_cast<qsizetype>(i)]);
        EXPECT_EQ(charset.Decode(QByteArray::fromHex(server[static_cast<qsizetype>(i)].toLatin1())),
                  S(kSamples[i].Text));
    }
}

TEST(MySqlCharset, ARawByteGoesAsItselfAndACharacterTheSetLacksIsNamed)
{
    const TMySqlCharset latin1{QByteArrayView("latin1")};
    QString text = S("é ");
    // The surrogate pair at kRawByteBase + 0xE9 encodes as the single byte E9. Traced: é E9, space
    // 20, E9, space 20, € 80.
    text += QChar::highSurrogate(kRawByteBase + 0xE9);
    text += QChar::lowSurrogate(kRawByteBase + 0xE9);
    text += S(" €");
    QByteArray bytes;
    ASSERT_TRUE(latin1.Encode(text, bytes));
    EXPECT_EQ(Hex(bytes), QStringLiteral("E920E92080"));
    qsizetype bad = -1;
    // Index 4 is the emoji, the first character after "ab\nc" that latin1 cannot hold; on failure
    // bytes comes back empty.
    EXPECT_FALSE(latin1.Encode(S("ab\nc😀dЖ"), bytes, &bad));
    EXPECT_EQ(bad, 4);
    EXPECT_TRUE(bytes.isEmpty());
    EXPECT_TRUE(TMySqlCharset().Unicode());
    EXPECT_FALSE(TMySqlCharset(QByteArrayView("binary")).Unicode());
}

// Regression: a live result's edit was written as UTF-8 into a session reading latin1.
TEST(MySqlCharset, ALiveEditIsWrittenInTheCharacterSetTheSessionReads)
{
    TZMySqlDatabase db;
    if (!ConnectMySQLTestServer(&db))
        GTEST_SKIP() << "MariaDB test server not reachable";
    TZMySqlQuery q;
    q.SetDatabase(&db);
    // Closing first lets the same query run the next statement.
    auto exec = [&](const QString& sql) {
        q.Close();
        q.SQL() = QStringList{sql};
        q.ExecSQL();
    };
    exec(QStringLiteral("drop table if exists `charset_tëst`"));
    exec(S("create table `charset_tëst` (`ïd` int primary key, name varchar(20), old varchar(20) character set "
           "latin1) character set utf8mb4"));
    exec(S("insert into `charset_tëst` values (1, 'a', 'b')"));
    // From here on the session reads latin1, so the live edit must be written in it.
    exec(QStringLiteral("set names latin1"));
    q.SQL() = QStringList{S("select * from `charset_tëst`")};
    q.SetRequestLive(true);
    q.Open();
    ASSERT_TRUE(q.CanModify()) << q.ReadOnlyReason().toStdString();
    q.Edit();
    q.FieldByName(QStringLiteral("name"))->SetValue(S("Ärger €"));
    q.FieldByName(QStringLiteral("old"))->SetValue(S("Ärger €"));
    q.Post();
    EXPECT_EQ(q.FieldByName(QStringLiteral("old"))->AsString(), S("Ärger €")) << "read back in latin1";
    // The utf8mb4 column keeps the UTF-8 bytes; the latin1 column holds C4 72 67 65 72 20 80, with
    // Ä as C4 and € as 80.
    EXPECT_EQ(MariaDbClientRows(S("select hex(name), hex(old) from tavlo_test.`charset_tëst`")),
              QStringList{Hex(S("Ärger €").toUtf8()) + QStringLiteral("\tC4726765722080")});
    q.Close();
    exec(S("drop table `charset_tëst`"));
}

} // namespace
