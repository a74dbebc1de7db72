// 32-bit integer arithmetic that wraps modulo 2^32 instead of overflowing, and
// counting loops that stop at any 32-bit bound without running past it.
#pragma once

#include <cstdint>
#include <limits>
#include <optional>

namespace console {

constexpr std::int32_t wrapping_add(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

constexpr std::int32_t wrapping_sub(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}

constexpr std::int32_t wrapping_mul(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(b));
}

// Quotient truncated toward zero; none for a zero divisor. The one quotient that does
// not fit, -2147483648 / -1, wraps like every other result.
constexpr std::optional<std::int32_t> truncating_div(std::int32_t a, std::int32_t b) {
    if (b == 0) return std::nullopt;
    if (b == -1) return wrapping_sub(0, a);
    return a / b;
}

// Remainder with the sign of the dividend; none for a zero divisor.
constexpr std::optional<std::int32_t> truncating_rem(std::int32_t a, std::int32_t b) {
    if (b == 0) return std::nullopt;
    if (b == -1) return 0;
    return a % b;
}

// The numbers 1, 2, ... up to and including `last` (none when `last` < 1), for
// `for (std::int32_t i : one_to(n))`. The position is kept in 64 bits, so a loop
// up to 2147483647 ends instead of overflowing.
class one_to {
  public:
    class iterator {
      public:
        explicit constexpr iterator(std::int64_t position) : position_(position) {}
        constexpr std::int32_t operator*() const { return static_cast<std::int32_t>(position_); }
        constexpr iterator& operator++() {
            ++position_;
            return *this;
        }
        constexpr bool operator==(const iterator&) const = default;

      private:
        std::int64_t position_;
    };

    explicit constexpr one_to(std::int32_t last) : last_(last < 1 ? 0 : last) {}
    constexpr iterator begin() const { return iterator(1); }
    constexpr iterator end() const { return iterator(std::int64_t{last_} + 1); }

  private:
    std::int32_t last_;
};

}  // namespace console
