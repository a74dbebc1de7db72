// signtest: tells whether an integer is zero, negative or positive.
#include <cstdint>

#include "console/console.hpp"

int main() {
    console::Console io("signtest");
    std::int32_t x = 0;  // the number, as typed

    io.write("ASSALAMUALIKUM Wellcome to my programming world...ZEMBRIL");
    io.end_line();
    io.write("Please enter your confused number...");
    io.read(x);
    if (x == 0) {
        io.write("This number is Neutral...");
    } else if (x < 0) {
        io.write("This number is negetive...");
    } else {
        io.write("This number is positive...");
    }
    io.end_line();
    io.write("congratulation by");
    return 0;
}
