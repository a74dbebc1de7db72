// sqrtloop: for a chosen number of passes, writes the square root of a typed integer.
#include <cmath>
#include <cstdint>

#include "console/console.hpp"

int main() {
    console::Console io("sqrtloop");
    std::int32_t j = 0;  // how many numbers, as typed
    std::int32_t x = 0;  // the number of the pass

    io.write("ASSALAMUALIKUM Wellcome to my programming world...ZEMBRIL");
    io.end_line();
    io.write("How much you calculate mathmatical root finding");
    io.read(j);
    for ([[maybe_unused]] std::int32_t i : console::one_to(j)) {
        io.write("Please enter your number...");
        io.read(x);
        io.write("your expectant root is :");
        io.write(std::sqrt(static_cast<double>(x)));  // nan for a negative number
        io.end_line();
        io.write("Congratulation by");
    }
    return 0;
}
