#include "console/input.hpp"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <string>

#include "console/nearest_float.hpp"
#include "console/os.hpp"
#include "console/scan.hpp"

namespace console {

using scan::is_space;
using scan::skip;

namespace {

bool is_digit(int c) {
    return c >= '0' && c <= '9';
}
void ignore(const char*, std::size_t) {}

// Significant digits of a typed number kept for rounding it. Every decimal number that
// lies halfway between two floats has fewer, so the digits past these only matter as
// "zero or not" and are kept as a single sticky digit.
constexpr std::size_t kKeptDigits = 200;
// Typed exponents are exact up to this and saturate a little above it (take_digits). The
// digits of a number move its scale by their count, which no input can bring near the
// rest of the 64-bit range, so the scale is exact wherever it matters and never overflows.
constexpr std::int64_t kExponentBound = 100'000'000'000'000'000;
// Scales far beyond the float range round the same as any larger one.
constexpr std::int64_t kScaleBound = 1'000'000;
constexpr std::size_t kBufferSize = std::size_t{1} << 16;
constexpr std::size_t kSlack = 8;  // zeros past the buffer, for reading 8 bytes at a time

}  // namespace

Input::Input(int fd, Output& echo)
    : fd_(fd),
      echo_(echo),
      interactive_(echo.interactive()),
      from_file_(os::is_regular_file(fd)),
      buffer_(new char[kBufferSize + kSlack]()) {
    os::use_binary_mode(fd);
}

bool Input::refill() {
    if (ended_) return false;
    // The program may be about to wait for the user: show everything first. A file needs
    // nobody, and the output keeps going out in whole blocks.
    if (!from_file_) echo_.flush();
    passed_ += end_;
    next_ = 0;
    end_ = os::read_some(fd_, buffer_.get(), kBufferSize);
    ended_ = end_ == 0;  // end of input, or input that cannot be read: the same to the user
    return !ended_;
}

bool Input::fail() {
    failed_ = true;
    return false;
}

// Skips the white space before a value; false when no value can start.
bool Input::start_value() {
    return value_in_buffer() || start_value_slowly();
}

bool Input::start_value_slowly() {
    if (interactive_) echo_.flush();
    if (word_waiting_) take_word(ignore);
    if (failed_ || ended_) return fail();
    take_while(is_space, ignore);
    return next_ == end_ ? fail() : true;  // the input ended
}

// Takes characters for as long as `keep` accepts them, across refills of the buffer, and
// hands each run of them to `taken` before the buffer is refilled.
template <typename Keep, typename Taken>
void Input::take_while(Keep&& keep, Taken&& taken) {
    do {
        const char* const first = buffer_.get();
        const char* const start = first + next_;
        const char* const stop = skip(start, first + end_, keep);
        next_ = static_cast<std::size_t>(stop - first);
        taken(start, static_cast<std::size_t>(stop - start));
    } while (next_ == end_ && refill());
}

// Takes a "+" or "-" if one is next; true for "-".
bool Input::take_sign() {
    int c = peek();
    if (c != '+' && c != '-') return false;
    ++next_;
    return c == '-';
}

// Takes a run of digits. Every digit is taken, but counting stops once the number is
// past `bound`, so the result is exact up to `bound` and above it otherwise.
std::int64_t Input::take_digits(std::int64_t bound) {
    std::int64_t number = 0;
    auto digit = [&number, bound](int c) {
        if (!is_digit(c)) return false;
        if (number <= bound) number = number * 10 + (c - '0');
        return true;
    };
    take_while(digit, ignore);
    return number;
}

void Input::read_integer(std::int32_t& value) {
    if (!start_value() || take_short_integer(value)) return;
    bool negative = take_sign();
    if (!is_digit(peek())) {
        fail();
        return;
    }
    constexpr std::int64_t kBeyond = std::int64_t{1} << 31;
    std::int64_t magnitude = take_digits(kBeyond);
    if (magnitude > (negative ? kBeyond : kBeyond - 1)) {
        fail();
        return;
    }
    value = static_cast<std::int32_t>(negative ? -magnitude : magnitude);
}

// A typed decimal number as 0.<digits> * 10^scale, <digits> starting with a nonzero digit.
struct Input::Decimal {
    bool negative = false;
    std::string digits;
    bool dropped_nonzero = false;
    std::int64_t scale = 0;

    void add_digit(int digit) {
        if (digits.size() < kKeptDigits) {
            digits.push_back(static_cast<char>(digit));
        } else if (digit != '0') {
            dropped_nonzero = true;
        }
    }

    // Rounded to the nearest float; an infinity when it is beyond the largest.
    float nearest() const {
        float magnitude =
            nearest_float(digits, dropped_nonzero, std::clamp(scale, -kScaleBound, kScaleBound));
        return negative ? -magnitude : magnitude;
    }
};

// Takes the longest start of a decimal number; false when that is incomplete (no digit
// before the exponent, or no digit after it).
bool Input::take_decimal(Decimal& number) {
    number.negative = take_sign();
    bool any_digit = false;
    for (int c = peek(); is_digit(c); c = peek()) {
        ++next_;
        any_digit = true;
        if (number.digits.empty() && c == '0') continue;
        number.add_digit(c);
        ++number.scale;
    }
    if (peek() == '.') {
        ++next_;
        for (int c = peek(); is_digit(c); c = peek()) {
            ++next_;
            any_digit = true;
            if (number.digits.empty() && c == '0') {
                --number.scale;
            } else {
                number.add_digit(c);
            }
        }
    }
    if (!any_digit) return false;
    if (int c = peek(); c == 'e' || c == 'E') {
        ++next_;
        bool negative_exponent = take_sign();
        if (!is_digit(peek())) return false;
        std::int64_t exponent = take_digits(kExponentBound);
        number.scale += negative_exponent ? -exponent : exponent;
    }
    return true;
}

void Input::read(float& value) {
    if (!start_value()) return;
    Decimal number;
    if (!take_decimal(number)) {
        value = 0;
        fail();
        return;
    }
    float nearest = number.nearest();
    if (std::isinf(nearest)) {
        value = number.negative ? -FLT_MAX : FLT_MAX;
        fail();
        return;
    }
    value = nearest;
}

void Input::read(Word& word) {
    if (!start_value()) return;
    word.first = buffer_[next_];
    word_waiting_ = true;
}

void Input::echo_word() {
    if (!word_waiting_) return;
    take_word([this](const char* data, std::size_t size) { echo_.write({data, size}); });
}

// Takes the rest of the waiting word, passing it to `sink` piece by piece.
template <typename Sink>
void Input::take_word(Sink&& sink) {
    word_waiting_ = false;
    take_while([](int c) { return !is_space(c); }, sink);
}

}  // namespace console
