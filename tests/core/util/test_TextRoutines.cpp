/*
 * Tests SplitToList, which appends the pieces of a text split at a separator to an existing list
 * and keeps empty pieces, and EncodeURLText, which percent-encodes the UTF-8 bytes of a text for
 * form data.
 */
#include "core/util/TextRoutines.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Shows QStrings readably in failure messages.
std::string S(const QString& s)
{
    return s.toStdString();
}

TEST(SplitToList, AppendsEveryPieceTrailingEmptyOneIncluded)
{
    const std::pair<const char*, QStringList> cases[] = {
        {"a|b|", {"a", "b", ""}}, {"", {""}}, {"abc", {"abc"}}, {"|", {"", ""}}, {"||a", {"", "", "a"}},
        {"a b|c", {"a b", "c"}},
    };
    for (const auto& [text, expected] : cases) {
        // The list starts with an entry to show that pieces are appended after it, not put in its
        // place.
        QStringList list{"kept"};
        SplitToList(u'|', QString::fromLatin1(text), &list);
        EXPECT_EQ(list, QStringList{"kept"} + expected) << text;
    }
    // A null list must be accepted without effect.
    SplitToList(u'|', QStringLiteral("a|b"), nullptr);
}

TEST(EncodeURLText, EncodesUtf8BytesForForms)
{
    // Only ASCII letters and digits pass through and space becomes "+"; every other byte, even
    // "-_.~*", becomes %XX in upper-case hex.
    const std::pair<const char16_t*, const char*> cases[] = {
        {u"a b/c", "a+b%2Fc"},           {u"", ""},
        {u"AZaz09", "AZaz09"},           {u"-_.~*", "%2D%5F%2E%7E%2A"},
        {u"%+&=", "%25%2B%26%3D"},       {u"\t\r\n", "%09%0D%0A"},
        {u"\u00E4", "%C3%A4"},           {u"\u20AC 1", "%E2%82%AC+1"},
        {u"\U0001F600", "%F0%9F%98%80"}, {u"\u007F", "%7F"},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(S(EncodeURLText(QString::fromUtf16(text))), expected);
}

} // namespace
