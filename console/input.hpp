// Formatted reading from a file descriptor, value by value, as a console user types:
// white space (line ends included) separates values, and what a read leaves on the line
// stays for the next read.
//
// A read fails when no value can be taken. From then on, and once the input has ended,
// every read fails at once and leaves its variable as it was. Callers need not check.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "console/always_inline.hpp"
#include "console/output.hpp"
#include "console/scan.hpp"

namespace console {

// A word read from the input, of any length. Only its first character is kept: the word
// itself stays in the input until Input::echo_word() copies it to the output, so even a
// word of gigabytes costs no memory.
struct Word {
    char first = '\0';  // also '\0' when no word was read
};

class Input {
  public:
    // Everything written to `echo` is shown before this input waits for the user.
    Input(int fd, Output& echo);
    Input(const Input&) = delete;
    Input& operator=(const Input&) = delete;

    // An optionally signed run of decimal digits that fits in 32 bits. A failed read
    // leaves `value` as it was.
    CONSOLE_ALWAYS_INLINE void read(std::int32_t& value) {
        // What a script types is mostly in the buffer already, and short.
        if (!value_in_buffer() || !take_short_integer(value)) read_integer(value);
    }

    // The longest start of a decimal floating-point number (sign, digits, one point,
    // exponent), rounded to single precision. A failed read leaves `value` as it was
    // when it found nothing to look at, otherwise sets it to 0, or to the largest
    // finite float with the number's sign when the number is beyond that.
    void read(float& value);

    // A run of characters other than white space. A failed read leaves `word` as it was.
    // The next read skips the word unless echo_word() has written it first.
    void read(Word& word);

    // Writes the whole word last read to the echo output and takes it from the input.
    // Writes nothing when that read failed or the word was written already.
    void echo_word();

    bool failed() const { return failed_; }

    // How many bytes the reads have taken from the input so far.
    std::uint64_t taken() const { return passed_ + next_; }

  private:
    CONSOLE_ALWAYS_INLINE bool value_in_buffer();
    CONSOLE_ALWAYS_INLINE bool take_short_integer(std::int32_t& value);
    void read_integer(std::int32_t& value);
    bool start_value();
    bool start_value_slowly();
    static constexpr int kEnd = -1;  // what peek() gives once the input has ended
    int peek() {
        if (next_ == end_ && !refill()) return kEnd;
        return static_cast<unsigned char>(buffer_[next_]);
    }
    bool refill();
    bool fail();
    template <typename Keep, typename Taken>
    void take_while(Keep&& keep, Taken&& taken);
    template <typename Sink>
    void take_word(Sink&& sink);
    bool take_sign();
    std::int64_t take_digits(std::int64_t bound);
    struct Decimal;
    bool take_decimal(Decimal& number);

    int fd_;
    Output& echo_;
    bool interactive_;  // the user sees the echo at once, as on a terminal
    bool from_file_;    // the input is a regular file, there before it is asked for
    bool ended_ = false;
    bool failed_ = false;
    bool word_waiting_ = false;
    std::uint64_t passed_ = 0;  // bytes of earlier buffers
    std::size_t next_ = 0;
    std::size_t end_ = 0;
    std::unique_ptr<char[]> buffer_;  // on the heap: the programs run in a small stack
};

// Skips the white space before a value where that is all in the buffer and nothing is
// waiting to be skipped first; false, for the slower way, otherwise.
CONSOLE_ALWAYS_INLINE bool Input::value_in_buffer() {
    if (interactive_ || word_waiting_ || failed_) return false;
    const char* const first = buffer_.get();
    const char* const last = first + end_;
    const char* const value = scan::skip(first + next_, last, scan::is_space);
    next_ = static_cast<std::size_t>(value - first);
    return value != last;
}

// Takes an optionally signed run of one to fifteen digits that ends inside the buffer and
// fits in 32 bits, eight characters at a time; false, taking nothing, for anything else.
// Up to seven digits, without a branch on their length or sign.
CONSOLE_ALWAYS_INLINE bool Input::take_short_integer(std::int32_t& value) {
    const char* const at = buffer_.get() + next_;
    const std::size_t left = end_ - next_;
    bool negative = *at == '-';
    std::size_t sign = negative || *at == '+';
    // The buffer has 8 bytes of slack.
    std::uint64_t first = scan::eight_less_zero(at + sign);
    std::size_t count = scan::leading_digits(first);
    if (count == 0 || sign + count >= left) return false;
    std::uint64_t magnitude = scan::digits_value(first, count);
    if (count == 8) {  // eight digits and maybe more: what a 32-bit integer may need
        std::uint64_t second = scan::eight_less_zero(at + sign + 8);
        std::size_t more = scan::leading_digits(second);
        if (more == 8 || sign + 8 + more >= left) return false;
        if (more > 0)
            magnitude = magnitude * scan::kPowersOfTen[more] + scan::digits_value(second, more);
        if (magnitude > std::uint64_t{0x7fffffff} + negative) return false;
        count += more;
    }
    next_ += sign + count;
    auto bits = static_cast<std::uint32_t>(magnitude);
    value = static_cast<std::int32_t>(negative ? 0u - bits : bits);
    return true;
}

}  // namespace console
