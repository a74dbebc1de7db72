#include "console/notation.hpp"

#include <charconv>
#include <cmath>
#include <cstring>

namespace console {

std::string_view default_notation(double value, NumberText& text) {
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";

    char* first = text.data();
    auto [end, error] =
        std::to_chars(first, first + text.size(), value, std::chars_format::general, 6);
    // to_chars writes at least two exponent digits; the console shows at least three.
    char* exponent = static_cast<char*>(std::memchr(first, 'e', end - first));
    if (exponent != nullptr && end - exponent == 4) {  // "e+dd"
        std::memmove(exponent + 3, exponent + 2, 2);
        exponent[2] = '0';
        ++end;
    }
    return {first, static_cast<std::size_t>(end - first)};
}

}  // namespace console
