// How numbers look on the console.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string_view>

#include "console/always_inline.hpp"
#include "console/eight_bytes.hpp"

namespace console {

namespace detail {

// Eight decimal digits of `value` (below 100000000) as characters, the first in the lowest
// byte: split into fours, twos and ones side by side within one 64-bit number.
CONSOLE_ALWAYS_INLINE constexpr std::uint64_t eight_digits(std::uint32_t value) {
    std::uint64_t fours = value / 10'000 | std::uint64_t{value % 10'000} << 32;
    std::uint64_t hundreds = (fours * 10'486 >> 20) & 0x0000007f0000007f;  // x / 100 for x < 10^4
    std::uint64_t twos = hundreds | (fours - 100 * hundreds) << 16;
    std::uint64_t tens = (twos * 103 >> 10) & 0x000f000f000f000f;  // x / 10 for x < 100
    std::uint64_t ones = tens | (twos - 10 * tens) << 8;
    return ones + kEachByte * '0';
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
        store_eight(first, detail::eight_digits(magnitude % 100'000'000));
        return first + 8;
    }
    std::size_t count = 1;
    for (std::uint32_t power : {10u, 100u, 1'000u, 10'000u, 100'000u, 1'000'000u, 10'000'000u})
        count += magnitude >= power;
    // The leading zeros shifted out of the low bytes.
    store_eight(first, detail::eight_digits(magnitude) >> 8 * (8 - count));
    return first + count;
}

// Room for the longest default notation ("-1.79769e+308").
using NumberText = std::array<char, 32>;

// Six significant digits in general notation with trailing zeros dropped; the exponent, when
// there is one, has a sign and at least three digits (1e+010). NaN is "nan" whatever its sign
// bit, infinities are "inf" and "-inf".
std::string_view default_notation(double value, NumberText& text);

}  // namespace console
