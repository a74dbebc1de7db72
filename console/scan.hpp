// Typed text scanned in the input buffer: white space, and digits eight at a time.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

#include "console/always_inline.hpp"
#include "console/eight_bytes.hpp"

namespace console::scan {

// White space of the C locale, in one test for the common case: the scans before every
// value and through every word are shorter this way than with a range test.
CONSOLE_ALWAYS_INLINE bool is_space(int c) {
    constexpr std::uint64_t kSpaces =
        1ull << ' ' | 1ull << '\t' | 1ull << '\n' | 1ull << '\v' | 1ull << '\f' | 1ull << '\r';
    return c <= ' ' && (kSpaces >> c & 1) != 0;
}

// The first character from `p` on that `keep` refuses, or `last`. A scan on locals: the
// compiler cannot keep members in registers across the loads of a char buffer.
template <typename Keep>
CONSOLE_ALWAYS_INLINE const char* skip(const char* p, const char* last, Keep&& keep) {
    while (p != last && keep(static_cast<unsigned char>(*p)))
        ++p;
    return p;
}

// Eight characters from `at`, each less '0': digits become 0 to 9.
CONSOLE_ALWAYS_INLINE std::uint64_t eight_less_zero(const char* at) {
    return load_eight(at) ^ (kEachByte * '0');
}

// How many of eight characters, each less '0', are digits before the first that is not.
CONSOLE_ALWAYS_INLINE std::size_t leading_digits(std::uint64_t values) {
    // The top bit of each byte that is not a digit: a value of 10 or more. The low seven
    // bits are added apart so that no carry crosses into the next byte.
    std::uint64_t not_digits =
        (((values & (kEachByte * 0x7f)) + kEachByte * (0x80 - 10)) | values) & (kEachByte * 0x80);
    return static_cast<std::size_t>(std::countr_zero(not_digits)) / 8;
}

// The number that the first `count` (1 to 8) of eight digits, each less '0', make.
CONSOLE_ALWAYS_INLINE std::uint32_t digits_value(std::uint64_t values, std::size_t count) {
    // The digits at the top, eight of them with zeros in front, then combined in pairs,
    // fours and eights.
    values <<= 8 * (8 - count);
    values = values * 10 + (values >> 8);
    constexpr std::uint64_t kPairs = 0x000000ff000000ff;
    values = ((values & kPairs) * (100 + (std::uint64_t{1'000'000} << 32)) +
              ((values >> 16) & kPairs) * (1 + (std::uint64_t{10'000} << 32))) >>
             32;
    return static_cast<std::uint32_t>(values);  // below 10^8
}

inline constexpr std::uint32_t kPowersOfTen[8] = {1,      10,      100,       1'000,
                                                  10'000, 100'000, 1'000'000, 10'000'000};

}  // namespace console::scan
