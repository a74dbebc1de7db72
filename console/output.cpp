#include "console/output.hpp"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "console/notation.hpp"

namespace console {

namespace {

bool write_all(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

[[noreturn]] void give_up(std::string_view program, int error) {
    // A reader that went away is no news to anybody: end as SIGPIPE would, but quietly,
    // for a caller that ignores the signal.
    if (error != EPIPE) {
        std::string message(program);
        message += ": write error: ";
        message += std::strerror(error);
        message += '\n';
        write_all(STDERR_FILENO, message.data(), message.size());
    }
    std::_Exit(1);
}

}  // namespace

Output::Output(int fd, std::string_view program)
    : fd_(fd), interactive_(::isatty(fd) == 1), program_(program) {}

Output::~Output() {
    flush();
}

void Output::flush() {
    if (used_ == 0) return;
    if (!write_all(fd_, buffer_.data(), used_)) give_up(program_, errno);
    used_ = 0;
}

void Output::append(const char* data, std::size_t size) {
    while (size > 0) {
        if (used_ == buffer_.size()) flush();
        std::size_t part = std::min(size, buffer_.size() - used_);
        std::memcpy(buffer_.data() + used_, data, part);
        used_ += part;
        data += part;
        size -= part;
    }
}

void Output::write(std::string_view text) {
    append(text.data(), text.size());
}

void Output::write(std::int32_t value) {
    NumberText text;
    write(integer_notation(value, text));
}

void Output::write(double value) {
    NumberText text;
    write(default_notation(value, text));
}

void Output::write_repeated(char letter, std::int32_t count) {
    // Filled straight into the buffer, so a row longer than the buffer costs no memory.
    std::size_t left = count > 0 ? static_cast<std::size_t>(count) : 0;
    while (left > 0) {
        if (used_ == buffer_.size()) flush();
        std::size_t part = std::min(left, buffer_.size() - used_);
        std::memset(buffer_.data() + used_, letter, part);
        used_ += part;
        left -= part;
    }
}

void Output::end_line() {
    append("\n", 1);
    if (interactive_) flush();
}

}  // namespace console
