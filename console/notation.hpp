// How numbers look on the console.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace console {

// Room for the longest text either notation produces ("-2147483648", "-1.79769e+308").
using NumberText = std::array<char, 32>;

// Plain decimal with a leading "-" when negative.
std::string_view integer_notation(std::int32_t value, NumberText& text);

// Six significant digits in general notation with trailing zeros dropped; the exponent, when
// there is one, has a sign and at least three digits (1e+010). NaN is "nan" whatever its sign
// bit, infinities are "inf" and "-inf".
std::string_view default_notation(double value, NumberText& text);

}  // namespace console
