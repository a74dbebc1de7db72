// Formatted reading from a file descriptor, value by value, as a console user types:
// white space (line ends included) separates values, and what a read leaves on the line
// stays for the next read.
//
// A read fails when no value can be taken. From then on, and once the input has ended,
// every read fails at once and leaves its variable as it was. Callers need not check.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "console/output.hpp"

namespace console {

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
    void read(std::string& word);

    bool failed() const { return failed_; }

  private:
    bool start_value();
    int peek();
    bool refill();
    bool fail();
    bool take_sign();
    std::int64_t take_digits(std::int64_t bound);
    struct Decimal;
    bool take_decimal(Decimal& number);

    int fd_;
    Output& echo_;
    bool ended_ = false;
    bool failed_ = false;
    std::size_t next_ = 0;
    std::size_t end_ = 0;
    std::array<char, 1 << 16> buffer_;
};

}  // namespace console
