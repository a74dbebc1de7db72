// The float nearest to a decimal number, ties to even, exact for any number of digits.
#pragma once

#include <cstdint>
#include <string_view>

namespace console {

// The float nearest to 0.<digits> * 10^scale, or to a number a little above it when
// `more_digits` (nonzero digits were dropped after these); infinity beyond the largest
// float. `digits` are decimal digits, the first nonzero; there are at most a few hundred.
float nearest_float(std::string_view digits, bool more_digits, std::int64_t scale);

}  // namespace console
