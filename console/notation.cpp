#include "console/notation.hpp"

#include <bit>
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

// An unsigned integer of up to kWords 32-bit words, the lowest first: room for the
// largest product that the exact rounding below forms, 2^53 * 10^329 (1146 bits).
class BigNumber {
  public:
    static constexpr int kWords = 40;

    explicit BigNumber(std::uint64_t value) {
        words_[0] = static_cast<std::uint32_t>(value);
        words_[1] = static_cast<std::uint32_t>(value >> 32);
        size_ = words_[1] != 0 ? 2 : words_[0] != 0 ? 1 : 0;
    }

    void multiply(std::uint32_t factor) {
        std::uint64_t carry = 0;
        for (int i = 0; i < size_; ++i) {
            carry += std::uint64_t{words_[i]} * factor;
            words_[i] = static_cast<std::uint32_t>(carry);
            carry >>= 32;
        }
        if (carry != 0) words_[size_++] = static_cast<std::uint32_t>(carry);
    }

    void multiply_by_power_of_ten(int power) {
        for (; power >= 9; power -= 9)
            multiply(1'000'000'000);
        for (; power > 0; --power)
            multiply(10);
    }

    void shift_left(int bits) {
        for (; bits >= 31; bits -= 31)
            multiply(std::uint32_t{1} << 31);
        if (bits > 0) multiply(std::uint32_t{1} << bits);
    }

    // -1, 0 or 1 as this is below, equal to or above `other`.
    int compare(const BigNumber& other) const {
        if (size_ != other.size_) return size_ < other.size_ ? -1 : 1;
        for (int i = size_ - 1; i >= 0; --i)
            if (words_[i] != other.words_[i]) return words_[i] < other.words_[i] ? -1 : 1;
        return 0;
    }

    // This less `other`, which is not above it.
    void subtract(const BigNumber& other) {
        std::int64_t borrow = 0;
        for (int i = 0; i < size_; ++i) {
            std::int64_t word = std::int64_t{words_[i]} - borrow -
                                (i < other.size_ ? std::int64_t{other.words_[i]} : 0);
            borrow = word < 0;
            words_[i] = static_cast<std::uint32_t>(word + (borrow << 32));
        }
        while (size_ > 0 && words_[size_ - 1] == 0)
            --size_;
    }

  private:
    std::array<std::uint32_t, kWords> words_{};
    int size_ = 0;
};

// A positive finite `value` rounded to six significant digits (ties to even), exactly:
// `digits` from 100000 to 999999 and the decimal exponent of the first.
void exact_six_digits(double value, std::uint32_t& digits, int& exponent) {
    int binary_exponent = 0;
    double fraction = std::frexp(value, &binary_exponent);  // value = fraction * 2^that
    auto mantissa = static_cast<std::uint64_t>(std::ldexp(fraction, 53));
    binary_exponent -= 53;  // value = mantissa * 2^binary_exponent, exactly
    // floor((binary_exponent + 52) * log10(2)): the decimal exponent, or one less.
    exponent = (binary_exponent + 52) * 78913 >> 18;
    for (;;) {
        // value * 10^power = numerator / denominator, below 10^7 < 2^24
        int power = 5 - exponent;
        BigNumber numerator(mantissa);
        BigNumber denominator(1);
        if (binary_exponent > 0)
            numerator.shift_left(binary_exponent);
        else
            denominator.shift_left(-binary_exponent);
        if (power > 0)
            numerator.multiply_by_power_of_ten(power);
        else
            denominator.multiply_by_power_of_ten(-power);
        std::uint32_t whole = 0;  // by long division, a bit at a time
        for (int bit = 23; bit >= 0; --bit) {
            BigNumber shifted = denominator;
            shifted.shift_left(bit);
            if (numerator.compare(shifted) >= 0) {
                numerator.subtract(shifted);
                whole |= std::uint32_t{1} << bit;
            }
        }
        if (whole >= 1'000'000) {
            ++exponent;
            continue;
        }
        numerator.multiply(2);  // the remainder, twice, against the denominator: one half
        int half = numerator.compare(denominator);
        digits = whole + (half > 0 || (half == 0 && whole % 2 == 1));
        if (digits == 1'000'000) {
            digits = 100'000;
            ++exponent;
        }
        return;
    }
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
    if (std::signbit(value)) *first++ = '-';
    if (std::isinf(value)) return put(first, "inf");
    if (value == 0) return put(first, "0");
    std::uint32_t digits = 0;
    int exponent = 0;
    exact_six_digits(std::fabs(value), digits, exponent);
    return write_six_digits(digits, exponent, first);
}

}  // namespace console
