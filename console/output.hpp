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

namespace console {

class Output {
  public:
    // `program` names the program in the message written when output is lost.
    Output(int fd, std::string_view program);
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;
    ~Output();

    void write(std::string_view text) {
        if (text.size() > capacity_ - used_) return append(text.data(), text.size());
        std::memcpy(buffer_.get() + used_, text.data(), text.size());  // the common case
        used_ += text.size();
    }
    void write(std::int32_t value);  // plain decimal
    void write(double value);        // default notation
    void write(float value) { write(static_cast<double>(value)); }
    void write_repeated(char letter, std::int32_t count);
    void end_line();  // the platform's line end

    // Writes out everything buffered. When it cannot be written the program ends: quietly
    // when the reader has gone away, otherwise with a message and status 1.
    void flush();

    bool interactive() const { return interactive_; }

  private:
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
