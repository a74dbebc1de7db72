#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>

#include "console/os.hpp"

namespace console::os {

namespace {

// A stream left non-blocking by another program is not at its end: wait until it is ready.
bool wait_until_ready(int fd, short events) {
    pollfd watched{fd, events, 0};
    for (;;) {
        if (::poll(&watched, 1, -1) >= 0) return true;
        if (errno != EINTR) return false;
    }
}

bool would_block(int error) {
    return error == EAGAIN || error == EWOULDBLOCK;
}

}  // namespace

void use_binary_mode(int) {}

bool is_terminal(int fd) {
    return ::isatty(fd) == 1;
}

bool is_regular_file(int fd) {
    struct stat status;
    return ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
}

std::size_t widen_pipe([[maybe_unused]] int fd, [[maybe_unused]] std::size_t wanted) {
#ifdef F_SETPIPE_SZ  // Linux
    struct stat status;
    if (::fstat(fd, &status) != 0 || !S_ISFIFO(status.st_mode)) return 0;
    int size = ::fcntl(fd, F_GETPIPE_SZ);
    if (size < 0) return 0;
    // A pipe that the caller made wider stays so. Widening is refused beyond the system's
    // limit for unprivileged processes; the size then stays as it was.
    if (static_cast<std::size_t>(size) < wanted) {
        int wider =
            ::fcntl(fd, F_SETPIPE_SZ, static_cast<int>(std::min<std::size_t>(wanted, INT_MAX)));
        if (wider > 0) size = wider;
    }
    return static_cast<std::size_t>(size);
#else
    return 0;
#endif
}

std::size_t read_some(int fd, char* data, std::size_t size) {
    for (;;) {
        ssize_t got = ::read(fd, data, size);
        if (got >= 0) return static_cast<std::size_t>(got);
        if (errno == EINTR) continue;
        if (would_block(errno) && wait_until_ready(fd, POLLIN)) continue;
        return 0;  // input that cannot be read ends like input that has ended
    }
}

WriteResult write_all(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR) continue;
            if (would_block(errno) && wait_until_ready(fd, POLLOUT)) continue;
            // A socket whose reader closed with data unread is reset rather than broken.
            bool gone = errno == EPIPE || errno == ECONNRESET;
            return gone ? WriteResult::reader_gone : WriteResult::failed;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return WriteResult::written;
}

}  // namespace console::os
