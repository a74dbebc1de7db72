// Buffered writing to a file descriptor.
//
// On a terminal every line end is shown at once. Elsewhere (a pipe, a file) the text is
// written in large blocks, so that a script driving a program pays one system call per
// block rather than one per line; Input flushes before it waits, so nothing the user
// should see is held back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>

#include "console/always_inline.hpp"
#include "console/notation.hpp"
#include "console/os.hpp"

namespace console {

class Output {
  public:
    // `program` names the program in the message written when output is lost.
    Output(int fd, std::string_view program);
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;
    ~Output();

    CONSOLE_ALWAYS_INLINE void write(std::string_view text) {
        if (text.size() > capacity_ - used_) return append(text.data(), text.size());
        copy(buffer_.get() + used_, text.data(), text.size());  // the common case
        used_ += text.size();
    }
    // Plain decimal, formatted in place.
    CONSOLE_ALWAYS_INLINE void write(std::int32_t value) {
        if (capacity_ - used_ < kIntegerRoom) flush();
        used_ = static_cast<std::size_t>(integer_notation(value, buffer_.get() + used_) -
                                         buffer_.get());
    }
    // Default notation, formatted in place.
    CONSOLE_ALWAYS_INLINE void write(double value) {
        if (capacity_ - used_ < kNumberRoom) flush();
        used_ = static_cast<std::size_t>(default_notation(value, buffer_.get() + used_) -
                                         buffer_.get());
    }
    void write(float value) { write(static_cast<double>(value)); }
    void write_repeated(char letter, std::int32_t count);
    // The platform's line end, shown at once on a terminal.
    CONSOLE_ALWAYS_INLINE void end_line() {
        write(os::line_end);
        if (interactive_) flush();
    }

    // Writes out everything buffered. When it cannot be written the program ends: quietly
    // when the reader has gone away, otherwise with a message and status 1.
    void flush();

    bool interactive() const { return interactive_; }

  private:
    // A memcpy for the short texts of a dialogue, in 16-byte moves: GCC compiles main() for
    // size and would copy a constant prompt with a slow "rep movsb" there.
    CONSOLE_ALWAYS_INLINE static void copy(char* to, const char* from, std::size_t size) {
        if (size < 16) return static_cast<void>(std::memcpy(to, from, size));
        for (std::size_t at = 0; at < size - 16; at += 16)
            std::memcpy(to + at, from + at, 16);
        std::memcpy(to + size - 16, from + size - 16, 16);  // the last piece may overlap
    }
    void append(const char* data, std::size_t size);
    char* room(std::size_t& size);

    int fd_;
    bool interactive_;
    std::string_view program_;
    std::size_t used_ = 0;
    std::size_t capacity_;
    std::unique_ptr<char[]> buffer_;  // on the heap: the programs run in a small stack
};

}  // namespace console
