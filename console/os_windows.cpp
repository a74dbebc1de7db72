// Only what Microsoft's C runtime has too: <io.h>, <fcntl.h>, <sys/stat.h> and <stdlib.h>.
#include <fcntl.h>
#include <io.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <string_view>

#include "console/os.hpp"

namespace console::os {

namespace {

constexpr std::size_t kLargestCall = INT_MAX;

// Windows errors for a pipe whose reader has gone: ERROR_BROKEN_PIPE, ERROR_NO_DATA, and
// ERROR_PIPE_NOT_CONNECTED, which wine reports. The C runtime maps only the first to EPIPE.
bool reader_gone(int error, unsigned long system_error) {
    return error == EPIPE || system_error == 109 || system_error == 232 || system_error == 233;
}

// At a console, a line holding only Ctrl-Z is how the user ends the input.
bool is_end_of_input_line(std::string_view line) {
    return line == "\x1a" || line == "\x1a\n" || line == "\x1a\r\n";
}

}  // namespace

void use_binary_mode(int fd) {
    ::_setmode(fd, _O_BINARY);
}

bool is_terminal(int fd) {
    return ::_isatty(fd) != 0;
}

bool is_regular_file(int fd) {
    struct _stat64 status;
    return ::_fstat64(fd, &status) == 0 && (status.st_mode & _S_IFMT) == _S_IFREG;
}

std::size_t widen_pipe(int, std::size_t) {
    return 0;  // its buffer is set where the pipe is made
}

std::size_t read_some(int fd, char* data, std::size_t size) {
    int got = ::_read(fd, data, static_cast<unsigned>(std::min(size, kLargestCall)));
    if (got <= 0) return 0;
    std::size_t count = static_cast<std::size_t>(got);
    if (data[0] == '\x1a' && is_end_of_input_line({data, count}) && is_terminal(fd)) return 0;
    return count;
}

WriteResult write_all(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        int written = ::_write(fd, data, static_cast<unsigned>(std::min(size, kLargestCall)));
        if (written < 0) {
            return reader_gone(errno, _doserrno) ? WriteResult::reader_gone : WriteResult::failed;
        }
        if (written == 0) {  // nothing taken and no error: never wait on that forever
            errno = ENOSPC;
            return WriteResult::failed;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return WriteResult::written;
}

}  // namespace console::os
