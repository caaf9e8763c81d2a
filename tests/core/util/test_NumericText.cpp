/*
 * Pins down NumericText: only ASCII '0' to '9' are digits, '.' is also a number character, and '+'
 * and '-' count only when signs are allowed. IsNumericStr checks each character on its own, not
 * the shape of a number, and rejects empty text. StrToIntIfNumeric gives the value of an all-digit
 * text and 0 for anything else, raising EConvertError beyond the int range. ExtractNumberChars
 * keeps digits, points and commas in their order.
 */
#include "core/util/NumericText.h"

#include "platform/SysUtils.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Shows QStrings readably in failure messages.
std::string S(const QString& s)
{
    return s.toStdString();
}

TEST(NumericChars, OnlyAsciiDigitsPointsAndAllowedSignsCount)
{
    struct Case {
        char16_t c;
        bool digit, number, numberWithSign;
    };
    const Case cases[] = {
        {u'0', true, true, true},
        {u'5', true, true, true},
        {u'9', true, true, true},
        {u'.', false, true, true},
        {u'+', false, false, true},
        {u'-', false, false, true},
        {u',', false, false, false},
        {u'a', false, false, false},
        {u' ', false, false, false},
        {u'/', false, false, false},
        {u':', false, false, false},
        {u'\0', false, false, false},
        // Digits of other scripts and full-width digits are not numbers here.
        {u'\u0663', false, false, false},
        {u'\uFF15', false, false, false},
        {u'\u00B2', false, false, false},
    };
    for (const Case& c : cases) {
        // The character's code is traced so a failing row can be found even when the character
        // prints unreadably.
        SCOPED_TRACE(static_cast<int>(c.c));
        EXPECT_EQ(IsDigitChar(QChar(c.c)), c.digit);
        EXPECT_EQ(IsNumberChar(QChar(c.c), false), c.number);
        EXPECT_EQ(IsNumberChar(QChar(c.c), true), c.numberWithSign);
    }
}

struct NumericStrCase {
    const char16_t* text;
    bool allowDecimal, allowSign, expected;
};

class IsNumericStrTest : public testing::TestWithParam<NumericStrCase> {};

// Rows are text, AllowDecimal, AllowSign and the result; "1.2.3", "..." and "+-+" pass because
// characters are checked one by one with no rule on their order or count.
TEST_P(IsNumericStrTest, ChecksEveryCharacter)
{
    const NumericStrCase& c = GetParam();
    EXPECT_EQ(IsNumericStr(QString::fromUtf16(c.text), c.allowDecimal, c.allowSign), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, IsNumericStrTest,
    testing::Values(NumericStrCase{u"", false, false, false}, NumericStrCase{u"", true, true, false},
                    NumericStrCase{u"0", false, false, true}, NumericStrCase{u"0123456789", false, false, true},
                    NumericStrCase{u"12a", false, false, false}, NumericStrCase{u"a12", true, true, false},
                    // Without AllowDecimal the sign is not allowed even when asked for.
                    NumericStrCase{u"-5", false, true, false}, NumericStrCase{u"1.5", false, false, false},
                    NumericStrCase{u"1.2.3", true, false, true}, NumericStrCase{u"...", true, false, true},
                    NumericStrCase{u"-5", true, false, false}, NumericStrCase{u"1-2", true, true, true},
                    NumericStrCase{u"+-+", true, true, true}, NumericStrCase{u"1,5", true, true, false},
                    NumericStrCase{u" 5", true, true, false}, NumericStrCase{u"\u0663", false, false, false}));

TEST(StrToIntIfNumeric, ValueOfAllDigitTextsElseZero)
{
    // Leading zeros still read as decimal ("042" is 42); any sign, point or space gives 0 instead
    // of a conversion, and "2147483647", the int maximum, still converts.
    const std::pair<const char*, int> cases[] = {
        {"42", 42},
        {"042", 42},
        {"0", 0},
        {"", 0},
        {"-5", 0},
        {"+5", 0},
        {"1.5", 0},
        {" 5", 0},
        {"5 ", 0},
        {"x", 0},
        {"2147483647", 2147483647},
        {"0000000000000000000007", 7},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(StrToIntIfNumeric(QString::fromLatin1(text)), expected);
    }
}

TEST(StrToIntIfNumeric, DigitsBeyond32BitsRaiseConvertError)
{
    // Each text is all digits, so it passes the check and reaches the conversion, which fails past
    // 2147483647; the message quotes the text in single quotes.
    for (const char* text : {"2147483648", "4294967296", "99999999999", "184467440737095516160"}) {
        SCOPED_TRACE(text);
        try {
            StrToIntIfNumeric(QString::fromLatin1(text));
            // Reached only when nothing is thrown; an exception of another type is not caught here
            // and fails the test.
            ADD_FAILURE() << "no exception";
        } catch (const EConvertError& e) {
            EXPECT_EQ(S(e.Message()), "'" + std::string(text) + "' is not a valid integer value");
        }
    }
}

TEST(ExtractNumberChars, KeepsDigitsPointsAndCommasInOrder)
{
    const std::pair<const char16_t*, const char16_t*> cases[] = {
        {u"4.0.20-nt", u"4.0.20"},
        {u"5.0.45-community-log", u"5.0.45"},
        {u"1,5 + 2.5", u"1,52.5"},
        {u"", u""},
        {u"abc", u""},
        {u"v\u0663.1", u".1"},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(ExtractNumberChars(QString::fromUtf16(text)), QString::fromUtf16(expected))
            << S(QString::fromUtf16(text));
}

} // namespace
