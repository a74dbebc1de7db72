// factorlist: for a chosen number of passes, lists every positive divisor of a typed
// integer in increasing order.
#include <cstdint>
#include <vector>

#include "console/console.hpp"

int main() {
    console::Console io("factorlist");
    std::int32_t y = 0;                   // how many numbers to examine, as typed
    std::int32_t j = 0;                   // the number of the pass
    std::vector<std::int32_t> cofactors;  // j / i for the divisors i found so far, above sqrt(j)

    io.write("ASSALAMUALIKUM Wellcome to my programming world..ZEMBRIL");
    io.end_line();
    io.end_line();
    io.write("How much you calculate divisor number");
    io.end_line();
    io.read(y);
    for ([[maybe_unused]] std::int32_t x : console::one_to(y)) {
        io.write("Please enter your limit...");
        io.read(j);
        // Divisors come in pairs i and j / i; the smaller one is at most sqrt(j), so the
        // search stops there and the larger ones are written afterwards, largest last.
        cofactors.clear();
        for (std::int32_t i = 1; i <= j / i; ++i) {
            if (j % i != 0) continue;
            io.write(i);
            io.end_line();
            if (i != j / i) cofactors.push_back(j / i);
        }
        for (auto cofactor = cofactors.rbegin(); cofactor != cofactors.rend(); ++cofactor) {
            io.write(*cofactor);
            io.end_line();
        }
        io.end_line();
        io.write("Congratulation by...");
    }
    return 0;
}
