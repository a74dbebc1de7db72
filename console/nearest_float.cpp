#include "console/nearest_float.hpp"

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

namespace console {

namespace {

// An unsigned integer of any size, in 32-bit limbs, the lowest first.
using Big = std::vector<std::uint32_t>;

void multiply(Big& number, std::uint32_t factor, std::uint32_t addend = 0) {
    std::uint64_t carry = addend;
    for (std::uint32_t& limb : number) {
        carry += std::uint64_t{limb} * factor;
        limb = static_cast<std::uint32_t>(carry);
        carry >>= 32;
    }
    if (carry != 0) number.push_back(static_cast<std::uint32_t>(carry));
}

void multiply_by_power(Big& number, std::uint32_t base, std::int64_t count) {
    for (; count > 0; --count)
        multiply(number, base);
}

int compare(Big left, Big right) {
    while (!left.empty() && left.back() == 0)
        left.pop_back();
    while (!right.empty() && right.back() == 0)
        right.pop_back();
    if (left.size() != right.size()) return left.size() < right.size() ? -1 : 1;
    for (std::size_t at = left.size(); at-- > 0;) {
        if (left[at] != right[at]) return left[at] < right[at] ? -1 : 1;
    }
    return 0;
}

// Compares the number with `value`, a double: -1, 0 or 1.
int compare(std::string_view digits, bool more_digits, std::int64_t scale, double value) {
    int exponent = 0;
    auto mantissa = static_cast<std::uint64_t>(std::ldexp(std::frexp(value, &exponent), 53));
    exponent -= 53;
    Big left;
    for (char digit : digits)
        multiply(left, 10, static_cast<std::uint32_t>(digit - '0'));
    Big right{static_cast<std::uint32_t>(mantissa), static_cast<std::uint32_t>(mantissa >> 32)};
    std::int64_t tens = scale - static_cast<std::int64_t>(digits.size());
    multiply_by_power(tens >= 0 ? left : right, 10, tens >= 0 ? tens : -tens);
    multiply_by_power(exponent >= 0 ? right : left, 2, exponent >= 0 ? exponent : -exponent);
    int order = compare(left, right);
    return order == 0 && more_digits ? 1 : order;
}

// Whether the last bit of the significand is set, for normal and subnormal floats alike.
bool odd(float value) {
    return (std::bit_cast<std::uint32_t>(value) & 1) != 0;
}

}  // namespace

float nearest_float(std::string_view digits, bool more_digits, std::int64_t scale) {
    if (digits.empty()) return 0.0f;
    // A double within a hundredth of a float's unit, from the C library: strtof itself is
    // not exact everywhere (MinGW's takes some ties among the subnormals to FLT_MIN).
    std::string text = "0.";
    text += digits;
    text += 'e';
    text += std::to_string(scale);
    double near = std::strtod(text.c_str(), nullptr);  // the program never leaves the C locale
    if (near >= 0x1p129) return std::numeric_limits<float>::infinity();
    if (near < 0x1p-152) return 0.0f;  // below half the smallest subnormal, whatever rounding
    // The answer is this float or one next to it; the midpoints on either side decide.
    float candidate = std::min(static_cast<float>(near), FLT_MAX);
    for (float lower; candidate > 0.0f; candidate = lower) {
        lower = std::nextafter(candidate, 0.0f);
        int order = compare(digits, more_digits, scale, (double{lower} + candidate) / 2);
        if (order > 0 || (order == 0 && !odd(candidate))) break;
    }
    for (;;) {
        double upper = candidate == FLT_MAX ? 0x1p128 : std::nextafter(candidate, FLT_MAX);
        int order = compare(digits, more_digits, scale, (double{candidate} + upper) / 2);
        if (order < 0 || (order == 0 && !odd(candidate))) return candidate;
        if (candidate == FLT_MAX) return std::numeric_limits<float>::infinity();
        candidate = std::nextafter(candidate, FLT_MAX);
    }
}

}  // namespace console
