// gradepoint: shows the QUARVEL grading scale and works out the weighted CGPA of four
// theory courses (weight 3 each) and two lab courses (weight 1 each).
#include <string_view>

#include "console/console.hpp"

int main() {
    console::Console io("gradepoint");
    float g = 0;  // number of theory courses, as typed
    float h = 0;  // number of lab courses, as typed
    float a = 0;  // first theory course grade point
    float b = 0;  // first lab course grade point
    float c = 0;  // second theory course grade point
    float d = 0;  // second lab course grade point
    float e = 0;  // third theory course grade point
    float f = 0;  // fourth theory course grade point
    float sum = 0;

    io.end_line();
    io.write("This program only for running curriculum in 'QUARVEL university'");
    io.end_line();
    io.write("Now list of the grade point showing the below");
    io.end_line();
    io.write("Grade        Grade point        Numerical marking");
    io.end_line();
    for (std::string_view row : {
             "  A+              4.00             80% and above",
             "  A               3.75             75%  to  79%",
             "  A-              3.50             70%  to  74%",
             "  B+              3.25             65%  to  69%",
             "  B               3.00             60%  to  64%",
             "  B-              2.75             55%  to  59%",
             "  C+              2.50             50%  to  54%",
             "  C               2.25             45%  to  49%",
             "  D               2.00             40%  to  44%",
             "  F               0.00               Below 40%",
         }) {
        io.end_line();
        io.write(row);
        io.end_line();
    }
    io.end_line();
    io.write("  I               ----              Incompleate");

    io.end_line();
    io.write("Please type of the number of your theory course :");
    io.read(g);
    io.write("Please type of the number of your lab course :");
    io.read(h);
    io.end_line();
    io.write("Please input your first theory course grade point :");
    io.read(a);
    io.write("Please input your first lab course grade point :");
    io.read(b);
    io.write("Please input your second theory course grade point :");
    io.read(c);
    io.write("Please input your second lab course grade point :");
    io.read(d);
    io.write("Please input your third theory course grade point :");
    io.read(e);
    io.write("Please input your fourth theory course grade point");
    io.read(f);
    io.write("Your total CGPA continiously counting,so please wait..........");
    io.end_line();

    // Added up in double and rounded to float once; the divisor stays in double. Floats
    // have infinities, so a total beyond their range becomes inf rather than undefined.
    sum = static_cast<float>(3.0 * a + b + 3.0 * c + d + 3.0 * e + 3.0 * f);
    io.write("CGPA :");
    io.write(static_cast<float>(sum / (3.0 * g + h)));
    io.write("  Up to 4.00");
    io.end_line();

    io.end_line();
    io.write("           Designed by :  Zembril");
    io.end_line();
    io.write("                                Dept of CSE");
    io.end_line();
    io.write("                           QUARVEL UNIVERSITY.");
    return 0;
}
