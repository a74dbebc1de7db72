// arithloop: a calculator for a chosen number of passes. Each pass reads two integers and
// an operator word; the word's first character picks + - * / or %.
#include <cstdint>
#include <optional>

#include "console/console.hpp"

int main() {
    console::Console io("arithloop");
    std::int32_t z = 0;  // number of passes, as typed
    std::int32_t i = 0;  // first number of the pass
    std::int32_t j = 0;  // second number of the pass

    io.write("How much you use this calculator :");
    io.read(z);
    for ([[maybe_unused]] std::int32_t a : console::one_to(z)) {
        console::Word x;  // operator word of the pass
        io.write("Please enter your first number....");
        io.read(i);
        io.write("Please enter your second number....");
        io.read(j);
        io.write("Please enter your operator..");
        io.read(x);
        io.write("please wait.......");
        io.write(i);
        io.write(x);
        io.write(j);
        io.write("=");

        std::optional<std::int32_t> result;
        switch (x.first) {
            case '+': result = console::wrapping_add(i, j); break;
            case '-': result = console::wrapping_sub(i, j); break;
            case '*': result = console::wrapping_mul(i, j); break;
            case '/': result = console::truncating_div(i, j); break;
            case '%': result = console::truncating_rem(i, j); break;
            default: continue;  // no result, and the line stays open
        }
        if (result) {
            io.write(*result);
        } else {
            io.write("undefined");  // a zero divisor
        }
        io.end_line();
    }
    return 0;
}
