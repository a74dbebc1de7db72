#include "console/notation.hpp"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace console {

namespace {

// 10^k for k from -22 to 22 as the nearest doubles, exact from 10^0 up.
constexpr int kLargestPower = 22;
constexpr double kPowersOfTen[2 * kLargestPower + 1] = {
    1e-22, 1e-21, 1e-20, 1e-19, 1e-18, 1e-17, 1e-16, 1e-15, 1e-14, 1e-13, 1e-12, 1e-11,
    1e-10, 1e-9,  1e-8,  1e-7,  1e-6,  1e-5,  1e-4,  1e-3,  1e-2,  1e-1,  1e0,   1e1,
    1e2,   1e3,   1e4,   1e5,   1e6,   1e7,   1e8,   1e9,   1e10,  1e11,  1e12,  1e13,
    1e14,  1e15,  1e16,  1e17,  1e18,  1e19,  1e20,  1e21,  1e22};

// A positive `value` rounded to six significant digits: `digits` from 100000 to
// 999999 and the decimal exponent of the first. False where this quick way cannot tell.
//
// value * 10^k, brought below 10^6, is off by at most two roundings: 2^-52 of it, under
// 2^-32. Where its fraction lies further than kUndecided (far more than that) from one
// half, it rounds as the exact value does; nearer (exact ties among them), the exact
// routine decides.
bool six_digits(double value, std::uint32_t& digits, int& exponent) {
    constexpr double kUndecided = 1.0 / (1 << 24);
    int binary_exponent = static_cast<int>(std::bit_cast<std::uint64_t>(value) >> 52) - 1023;
    // Zeros and subnormals are left to the exact routine here; infinities, NaNs and all
    // values beyond 10^-17 to 10^27, by the range of the powers of ten below.
    if (binary_exponent == -1023) return false;
    // floor(binary_exponent * log10(2)): the decimal exponent, or one less.
    exponent = binary_exponent * 78913 >> 18;
    for (int tries = 0; tries < 2; ++tries) {
        int power = 5 - exponent;
        if (power < -kLargestPower || power > kLargestPower) return false;
        double scaled = value * kPowersOfTen[power + kLargestPower];
        if (scaled >= 1'000'000) {
            ++exponent;
            continue;
        }
        auto whole = static_cast<std::uint32_t>(scaled);
        double fraction = scaled - whole;
        if (std::fabs(fraction - 0.5) <= kUndecided || whole < 99'999) return false;
        digits = whole + (fraction > 0.5);
        if (digits == 1'000'000) {
            digits = 100'000;
            ++exponent;
        }
        return digits >= 100'000;
    }
    return false;
}

// Copies a constant text to `first`; gives its end.
template <std::size_t size>
char* put(char* first, const char (&text)[size]) {
    std::memcpy(first, text, size - 1);
    return first + size - 1;
}

// `digits` (six of them) in the low six bytes, then the point after the first `whole`
// (1 to 6) of them, with trailing zeros dropped after the point.
template <int whole>
CONSOLE_ALWAYS_INLINE char* point_after(std::uint64_t digits, int length, char* first) {
    constexpr std::uint64_t kBefore = (std::uint64_t{1} << 8 * whole) - 1;
    store_eight(first,
                (digits & kBefore) | std::uint64_t{'.'} << 8 * whole | (digits & ~kBefore) << 8);
    return first + (length > whole ? length + 1 : whole);
}

// `digits` from 100000 to 999999, the decimal exponent of the first, in general notation.
// Eight characters at a time: up to "0.000" and six digits, then up to "e-ddd".
//
// Where the text ends, and so where the next output goes, is found by branches rather than
// by arithmetic on the digits: the branches are well predicted, and the next output need
// not wait for the long computation of these digits.
char* write_six_digits(std::uint32_t digits, int exponent, char* first) {
    std::uint64_t values = detail::eight_digits(digits) >> 16;  // the first digit lowest
    int length = 6;
    while ((values >> 8 * (length - 1) & 0xff) == 0)
        --length;  // trailing zeros; the first digit is not 0
    values += (kEachByte >> 16) * '0';
    switch (exponent) {
        case 0: return point_after<1>(values, length, first);
        case 1: return point_after<2>(values, length, first);
        case 2: return point_after<3>(values, length, first);
        case 3: return point_after<4>(values, length, first);
        case 4: return point_after<5>(values, length, first);
        case 5: return point_after<6>(values, length, first);
        case -1:
        case -2:
        case -3:
        case -4: {
            store_eight(first, load_eight("0.000000"));
            int zeros = -exponent - 1;
            store_eight(first + 2 + zeros, values);
            return first + 2 + zeros + length;
        }
        default: break;
    }
    first = point_after<1>(values, length, first);
    *first++ = 'e';
    *first++ = exponent < 0 ? '-' : '+';
    int magnitude = exponent < 0 ? -exponent : exponent;  // below 1000
    *first++ = static_cast<char>('0' + magnitude / 100);
    *first++ = static_cast<char>('0' + magnitude / 10 % 10);
    *first++ = static_cast<char>('0' + magnitude % 10);
    return first;
}

}  // namespace

char* default_notation(double value, char* first) {
    std::uint32_t digits = 0;
    int exponent = 0;
    if (!six_digits(std::fabs(value), digits, exponent)) return exact_notation(value, first);
    if (value < 0) *first++ = '-';
    return write_six_digits(digits, exponent, first);
}

char* exact_notation(double value, char* first) {
    if (std::isnan(value)) return put(first, "nan");
    if (std::isinf(value)) return value < 0 ? put(first, "-inf") : put(first, "inf");
    auto [end, error] =
        std::to_chars(first, first + kNumberRoom, value, std::chars_format::general, 6);
    // to_chars writes at least two exponent digits; the console shows at least three.
    char* exponent = static_cast<char*>(std::memchr(first, 'e', end - first));
    if (exponent != nullptr && end - exponent == 4) {  // "e+dd"
        std::memmove(exponent + 3, exponent + 2, 2);
        exponent[2] = '0';
        ++end;
    }
    return end;
}

}  // namespace console
