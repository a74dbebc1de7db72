// The console of a dialogue: standard output, and standard input tied to it so that
// every prompt is visible before the program waits for the answer.
#pragma once

#include <cstdint>
#include <string_view>

#include "console/input.hpp"
#include "console/int32.hpp"
#include "console/os.hpp"
#include "console/output.hpp"

namespace console {

class Console {
  public:
    explicit Console(std::string_view program)
        : output_(os::standard_output, program), input_(os::standard_input, output_) {}

    CONSOLE_ALWAYS_INLINE void write(std::string_view text) { output_.write(text); }
    CONSOLE_ALWAYS_INLINE void write(std::int32_t value) { output_.write(value); }
    void write(float value) { output_.write(value); }
    CONSOLE_ALWAYS_INLINE void write(double value) { output_.write(value); }
    void write_repeated(char letter, std::int32_t count) { output_.write_repeated(letter, count); }
    // The word as it was typed, taken from the input only now: it must be the last value read.
    void write(const Word&) { input_.echo_word(); }
    CONSOLE_ALWAYS_INLINE void end_line() { output_.end_line(); }

    CONSOLE_ALWAYS_INLINE void read(std::int32_t& value) { input_.read(value); }
    void read(float& value) { input_.read(value); }
    void read(Word& word) { input_.read(word); }

  private:
    Output output_;
    Input input_;
};

}  // namespace console
