#include "console/input.hpp"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdlib>

namespace console {

namespace {

constexpr int kEnd = -1;

// White space of the C locale.
bool is_space(int c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}
bool is_digit(int c) {
    return c >= '0' && c <= '9';
}

// Significant digits of a typed number kept for rounding it. Every decimal number that
// lies halfway between two floats has fewer, so the digits past these only matter as
// "zero or not" and are kept as a single sticky digit.
constexpr std::size_t kKeptDigits = 200;
// Exponents far beyond the float range round the same as any larger one.
constexpr std::int64_t kExponentBound = 1'000'000;

}  // namespace

Input::Input(int fd, Output& echo) : fd_(fd), echo_(echo) {}

bool Input::refill() {
    if (ended_) return false;
    echo_.flush();  // the program is about to wait: show everything first
    for (;;) {
        ssize_t got = ::read(fd_, buffer_.data(), buffer_.size());
        if (got > 0) {
            next_ = 0;
            end_ = static_cast<std::size_t>(got);
            return true;
        }
        if (got < 0 && errno == EINTR) continue;
        ended_ = true;  // end of input, or input that cannot be read: the same to the user
        return false;
    }
}

int Input::peek() {
    if (next_ == end_ && !refill()) return kEnd;
    return static_cast<unsigned char>(buffer_[next_]);
}

bool Input::fail() {
    failed_ = true;
    return false;
}

// Skips the white space before a value; false when no value can start.
bool Input::start_value() {
    if (echo_.interactive()) echo_.flush();
    if (failed_ || ended_) return fail();
    int c = peek();
    while (is_space(c)) {
        ++next_;
        c = peek();
    }
    return c == kEnd ? fail() : true;
}

void Input::read(std::int32_t& value) {
    if (!start_value()) return;
    int c = peek();
    bool negative = c == '-';
    if (c == '+' || c == '-') {
        ++next_;
        c = peek();
    }
    if (!is_digit(c)) {
        fail();
        return;
    }
    constexpr std::int64_t kBeyond = std::int64_t{1} << 31;
    std::int64_t magnitude = 0;
    for (; is_digit(c); c = peek()) {
        // Every digit is taken, but counting stops once the number is too large anyway.
        if (magnitude <= kBeyond) magnitude = magnitude * 10 + (c - '0');
        ++next_;
    }
    if (magnitude > (negative ? kBeyond : kBeyond - 1)) {
        fail();
        return;
    }
    value = static_cast<std::int32_t>(negative ? -magnitude : magnitude);
}

void Input::read(float& value) {
    if (!start_value()) return;
    int c = peek();
    bool negative = c == '-';
    if (c == '+' || c == '-') {
        ++next_;
        c = peek();
    }

    // The number is 0.<digits> * 10^scale, <digits> starting with a nonzero digit.
    std::string digits;
    bool dropped_nonzero = false;
    bool any_digit = false;
    std::int64_t scale = 0;
    auto keep = [&](int digit) {
        if (digits.size() < kKeptDigits) {
            digits.push_back(static_cast<char>(digit));
        } else if (digit != '0') {
            dropped_nonzero = true;
        }
    };
    for (; is_digit(c); c = peek()) {
        ++next_;
        any_digit = true;
        if (digits.empty() && c == '0') continue;
        keep(c);
        ++scale;
    }
    if (c == '.') {
        ++next_;
        for (c = peek(); is_digit(c); c = peek()) {
            ++next_;
            any_digit = true;
            if (digits.empty() && c == '0') {
                --scale;
            } else {
                keep(c);
            }
        }
    }
    if (!any_digit) {
        value = 0;
        fail();
        return;
    }
    if (c == 'e' || c == 'E') {
        ++next_;
        c = peek();
        bool negative_exponent = c == '-';
        if (c == '+' || c == '-') {
            ++next_;
            c = peek();
        }
        if (!is_digit(c)) {
            value = 0;
            fail();
            return;
        }
        std::int64_t exponent = 0;
        for (; is_digit(c); c = peek()) {
            if (exponent < kExponentBound) exponent = exponent * 10 + (c - '0');
            ++next_;
        }
        scale += negative_exponent ? -exponent : exponent;
    }

    if (digits.empty()) {
        value = negative ? -0.0f : 0.0f;
        return;
    }
    scale = std::clamp(scale, -kExponentBound, kExponentBound);
    std::string text = negative ? "-0." : "0.";
    text += digits;
    if (dropped_nonzero) text += '1';
    text += 'e';
    text += std::to_string(scale);
    // strtof rounds correctly; the program never leaves the C locale.
    float rounded = std::strtof(text.c_str(), nullptr);
    if (std::isinf(rounded)) {
        value = negative ? -FLT_MAX : FLT_MAX;
        fail();
        return;
    }
    value = rounded;
}

void Input::read(std::string& word) {
    if (!start_value()) return;
    std::string taken;
    for (;;) {
        std::size_t start = next_;
        while (next_ < end_ && !is_space(static_cast<unsigned char>(buffer_[next_])))
            ++next_;
        taken.append(buffer_.data() + start, next_ - start);
        if (next_ < end_ || !refill()) break;
    }
    word = std::move(taken);
}

}  // namespace console
