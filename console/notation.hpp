// How numbers look on the console.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "console/always_inline.hpp"
#include "console/eight_bytes.hpp"

namespace console {

namespace detail {

// The eight decimal digits of `value` (below 100000000), one a byte with the first in the
// lowest: split into fours, twos and ones side by side within one 64-bit number.
CONSOLE_ALWAYS_INLINE constexpr std::uint64_t eight_digits(std::uint32_t value) {
    // x / 10^4 for x < 10^8, as a multiplication even where the compiler optimizes for size
    // (which it does in main) and would divide.
    std::uint64_t high = std::uint64_t{value} * 109'951'163 >> 40;
    std::uint64_t fours = high | (value - 10'000 * high) << 32;
    std::uint64_t hundreds = (fours * 10'486 >> 20) & 0x0000007f0000007f;  // x / 100 for x < 10^4
    std::uint64_t twos = hundreds | (fours - 100 * hundreds) << 16;
    std::uint64_t tens = (twos * 103 >> 10) & 0x000f000f000f000f;  // x / 10 for x < 100
    return tens | (twos - 10 * tens) << 8;
}

}  // namespace detail

// What integer_notation() may write to: the longest text, "-2147483648", and then some.
inline constexpr std::size_t kIntegerRoom = 16;

// Plain decimal with a leading "-" when negative, written at `first`, which has room for
// kIntegerRoom characters; the characters after the text are left undefined. Gives the
// end of the text.
//
// Below 10^8 written without a branch on the number: the lengths of the numbers a script
// feeds are as good as random, and a mispredicted branch costs more than the arithmetic.
CONSOLE_ALWAYS_INLINE char* integer_notation(std::int32_t value, char* first) {
    std::uint32_t magnitude = static_cast<std::uint32_t>(value);
    if (value < 0) magnitude = 0u - magnitude;
    *first = '-';
    first += value < 0;
    if (magnitude >= 100'000'000) {
        std::uint32_t top = magnitude / 100'000'000;  // 1 to 21
        if (top >= 10) *first++ = static_cast<char>('0' + top / 10);
        *first++ = static_cast<char>('0' + top % 10);
        store_eight(first, detail::eight_digits(magnitude % 100'000'000) + kEachByte * '0');
        return first + 8;
    }
    std::uint64_t digits = detail::eight_digits(magnitude);
    // The leading zero digits are the low bytes that are zero, but for the last digit.
    int leading_zeros = std::countr_zero(digits | std::uint64_t{1} << 56) / 8;
    store_eight(first, (digits + kEachByte * '0') >> 8 * leading_zeros);
    return first + 8 - leading_zeros;
}

// What default_notation() may write to: the longest text, "-1.79769e+308", and then some.
inline constexpr std::size_t kNumberRoom = 32;
using NumberText = std::array<char, kNumberRoom>;

// Six significant digits in general notation with trailing zeros dropped; the exponent, when
// there is one, has a sign and at least three digits (1e+010). NaN is "nan" whatever its sign
// bit, infinities are "inf" and "-inf". Written at `first`, which has room for kNumberRoom
// characters; the characters after the text are left undefined. Gives the end of the text.
char* default_notation(double value, char* first);

// The same notation by exact arithmetic on the value's binary digits: slower, and what
// default_notation() leaves the values to that it cannot round quickly. (The standard
// library's general routine gives the same, but takes 100 KB of tables to a program.)
char* exact_notation(double value, char* first);

inline std::string_view default_notation(double value, NumberText& text) {
    return {text.data(),
            static_cast<std::size_t>(default_notation(value, text.data()) - text.data())};
}
inline std::string_view exact_notation(double value, NumberText& text) {
    return {text.data(),
            static_cast<std::size_t>(exact_notation(value, text.data()) - text.data())};
}

}  // namespace console
