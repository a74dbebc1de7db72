#include "console/output.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "console/notation.hpp"
#include "console/os.hpp"

namespace console {

namespace {

// How much output goes out in one write, by destination, as measured (bench/run). A file
// takes large blocks best. A pipe is fastest with a wide buffer, written a quarter of it at
// a time, so that neither end waits for the other; a pipe that cannot be widened, in
// blocks as large as its usual 64 KiB. A terminal is written a line at a time anyway.
// However wide the caller's pipe, the block stays within kWidePipe / 4.
constexpr std::size_t kFileBlock = std::size_t{1} << 20;
constexpr std::size_t kWidePipe = std::size_t{1} << 20;  // what Linux allows any process
constexpr std::size_t kSmallestBlock = std::size_t{64} << 10;
// Where memory is too short for a whole block, a smaller one still writes everything.
constexpr std::size_t kLeastBlock = std::size_t{4} << 10;

std::size_t block_size(int fd, bool terminal) {
    if (terminal) return kSmallestBlock;
    if (os::is_regular_file(fd)) return kFileBlock;
    return std::clamp(os::widen_pipe(fd, kWidePipe) / 4, kSmallestBlock, kWidePipe / 4);
}

// A buffer of `size` bytes, or of the largest halving of it that can be had.
std::unique_ptr<char[]> allocate_block(std::size_t& size) {
    for (; size > kLeastBlock; size /= 2) {
        if (char* block = new (std::nothrow) char[size]) return std::unique_ptr<char[]>(block);
    }
    return std::unique_ptr<char[]>(new char[size]);
}

[[noreturn]] void give_up(std::string_view program, os::WriteResult result) {
    // A reader that went away is no news to anybody: end as SIGPIPE would, but quietly,
    // for a caller that ignores the signal (and on Windows, which has none).
    if (result == os::WriteResult::failed) {
        std::string message(program);
        message += ": write error: ";
        message += std::strerror(errno);
        message += os::line_end;
        os::use_binary_mode(os::standard_error);
        os::write_all(os::standard_error, message.data(), message.size());
    }
    std::_Exit(1);
}

}  // namespace

Output::Output(int fd, std::string_view program)
    : fd_(fd),
      interactive_(os::is_terminal(fd)),
      program_(program),
      capacity_(block_size(fd, interactive_)),
      buffer_(allocate_block(capacity_)) {
    os::use_binary_mode(fd);
}

Output::~Output() {
    flush();
}

void Output::flush() {
    if (used_ == 0) return;
    os::WriteResult result = os::write_all(fd_, buffer_.get(), used_);
    if (result != os::WriteResult::written) give_up(program_, result);
    used_ = 0;
}

// The free part of the buffer, at most `size` bytes of it, making room when it is full.
char* Output::room(std::size_t& size) {
    if (used_ == capacity_) flush();
    size = std::min(size, capacity_ - used_);
    return buffer_.get() + used_;
}

void Output::append(const char* data, std::size_t size) {
    while (size > 0) {
        std::size_t part = size;
        char* free = room(part);
        std::memcpy(free, data, part);
        used_ += part;
        data += part;
        size -= part;
    }
}

void Output::write_repeated(char letter, std::int32_t count) {
    // Filled straight into the buffer, so a row longer than the buffer costs no memory.
    std::size_t left = count > 0 ? static_cast<std::size_t>(count) : 0;
    while (left > 0) {
        std::size_t part = left;
        char* free = room(part);
        std::memset(free, letter, part);
        used_ += part;
        left -= part;
    }
}

}  // namespace console
