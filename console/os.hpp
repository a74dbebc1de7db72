// The little the console needs from the operating system: reading and writing blocks,
// telling a terminal from a pipe or a file, and the line end. One implementation per
// system (os_posix.cpp, os_windows.cpp); nothing else includes a system header.
#pragma once

#include <cstddef>
#include <string_view>

namespace console::os {

#ifdef _WIN32
inline constexpr std::string_view line_end = "\r\n";
#else
inline constexpr std::string_view line_end = "\n";
#endif

inline constexpr int standard_input = 0;
inline constexpr int standard_output = 1;
inline constexpr int standard_error = 2;

// Bytes pass unchanged: no line-end translation, no end-of-file character.
void use_binary_mode(int fd);

bool is_terminal(int fd);
bool is_regular_file(int fd);

// Asks for a pipe's buffer to hold `wanted` bytes unless it holds that already (it is never
// narrowed), and gives what it holds now, which may be less or more; 0 for anything but a
// pipe, or where a pipe's buffer is fixed.
std::size_t widen_pipe(int fd, std::size_t wanted);

// Waits for input and reads what has arrived, at most `size` bytes; 0 once the input has
// ended or cannot be read.
std::size_t read_some(int fd, char* data, std::size_t size);

enum class WriteResult { written, reader_gone, failed };

// Writes all `size` bytes, waiting as long as the destination needs. After `failed`,
// errno says why.
WriteResult write_all(int fd, const char* data, std::size_t size);

}  // namespace console::os
