// Dotted version numbers.
#pragma once

#include <QString>

#include <compare>
#include <cstdint>

struct TVersionNumbers {
    std::int32_t Major = 0;
    std::int32_t Minor = 0;
    std::int32_t Release = 0;
    std::int32_t Build = 0;

    // Part by part, Major first.
    friend auto operator<=>(const TVersionNumbers&, const TVersionNumbers&) = default;
    friend bool operator==(const TVersionNumbers&, const TVersionNumbers&) = default;
};

// "4.1" gives 4.0.1.0 (a two-part text puts its second part into Release); a part that is not
// all digits gives 0.
TVersionNumbers ParseVersionNumbers(const QString& text);
