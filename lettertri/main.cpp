// lettertri: for an even number n, a triangle of n rows: "S" on odd rows, "Z" on even ones.
#include <cstdint>

#include "console/console.hpp"

int main() {
    console::Console io("lettertri");
    std::int32_t x = 0;  // the number of rows, as typed

    io.write(" ");
    io.end_line();
    io.write("Enter your targeted number....");
    io.read(x);
    if ((x & 1) != 0) {  // odd, negative ones included
        io.end_line();
        io.write("Odd number is not accepted..try again.thank you");
        return 0;
    }
    for (std::int32_t i : console::one_to(x)) {
        io.write_repeated(i % 2 != 0 ? 'S' : 'Z', i);
        io.end_line();
    }
    io.end_line();
    io.write("Zembril is the CLEARLY AHEAD.this is the evidence of the reall LOVE");
    return 0;
}
