// What a MySQL or MariaDB server's version text tells.
#include "core/util/MySQLServerVersion.h"

#include <gtest/gtest.h>

namespace {

// Only MariaDB from 10.2.7 on tells a literal default from an expression in information_schema.
TEST(MySQLServerVersion, ServersThatQuoteColumnDefaults)
{
    const std::pair<const char*, bool> cases[] = {
        {"10.2.7-MariaDB", true},
        {"10.11.19-MariaDB-0+deb12u1", true},
        {"5.5.5-10.3.1-MariaDB-log", true},
        {"11.4.2-MariaDB", true},
        {"10.2.6-MariaDB", false},
        {"10.1.48-MariaDB", false},
        {"8.0.36", false},
        {"5.7.44-log", false},
        {"", false},
    };
    for (const auto& [text, quotes] : cases)
        EXPECT_EQ(MariaDBQuotesColumnDefaults(QString::fromLatin1(text)), quotes) << text;
}

} // namespace
