// durasplit: splits a number of days into years of 365 days, months of 30 days and days.
#include <cstdint>

#include "console/console.hpp"

int main() {
    console::Console io("durasplit");
    std::int32_t i = 0;  // the number of days, as typed

    io.write("ASSALAMUALIKUM Wellcome to my programming world..ZEMBRIL");
    io.end_line();
    io.write("Please enter your number of the day...");
    io.read(i);
    if (i > 364) {
        io.write("year :");
        io.write(i / 365);
        io.end_line();
        io.write("month :");
        io.write(i % 365 / 30);
        io.end_line();
        io.write("days :");
        io.write(i % 365 % 30);
    } else {
        // Below a full year the count is split into months only; 360 to 364 days still
        // count as a year, without taking the twelve months away.
        io.write(i > 359 ? "year : 1" : "year : 0");
        io.end_line();
        io.write("month :");
        io.write(i / 30);
        io.end_line();
        io.write("day :");
        io.write(i % 30);
    }
    io.end_line();
    io.write("Congratulation by...");
    return 0;
}
