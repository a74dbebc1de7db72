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

#include "console/output.hpp"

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
    void read(std::int32_t& value);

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
    bool take_short_integer(std::int32_t& value);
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

}  // namespace console
