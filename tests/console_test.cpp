// The console layer: number notation, 32-bit arithmetic, reads and buffered writes.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "console/input.hpp"
#include "console/int32.hpp"
#include "console/notation.hpp"
#include "console/os.hpp"
#include "console/output.hpp"

namespace {

using namespace std::string_literals;
// Checks the console functions by comparing their results with fixed tables, and the notation of
// numbers also with the standard library. Reads go through a helper that puts the typed text into
// a temporary file, hands its descriptor to an Input and collects what is echoed in a second file.
// Writes go to a temporary file that is read back once the Output has been destroyed, because its
// destructor flushes what is still buffered. Streams and descriptors of one file share one
// position, so the order of flushing, rewinding and reading matters throughout.
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();

// --- notation ---------------------------------------------------------------------------

TEST(DefaultNotation, SixSignificantDigitsAndThreeDigitExponentsBothWays) {
    struct Case {
        double value;
        const char* text;
    };
    // Plain form covers decimal exponents from -4 to 5, judged after rounding: 0.0001 stays plain,
    // 0.00001 becomes 1e-005, and 999999.5 rounds up to 1000000 and so shows as 1e+006.
    const Case cases[] = {
        {4, "4"},
        {46.75 / 14, "3.33929"},
        {std::sqrt(2147483647.0), "46341"},
        {100000, "100000"},
        {1000000, "1e+006"},
        {0.0001, "0.0001"},
        {0.00001, "1e-005"},
        {1e10, "1e+010"},
        {2.5e-5, "2.5e-005"},
        {1.5e100, "1.5e+100"},
        {DBL_MAX, "1.79769e+308"},
        {-DBL_MAX, "-1.79769e+308"},
        {5e-324, "4.94066e-324"},
        {0, "0"},
        {-0.0, "-0"},
        {-2.5, "-2.5"},
        {static_cast<double>(3.75f), "3.75"},
        {static_cast<double>(0.1f), "0.1"},
        {INFINITY, "inf"},
        {-INFINITY, "-inf"},
        {std::nan(""), "nan"},
        {-std::nan(""), "nan"},
        {std::sqrt(-4.0), "nan"},
        // Where the quick rounding meets the exact routine it falls back on: carries into a
        // new decade, exact ties (to even), the edges of the exponent form, subnormals, the
        // largest values, and seventh digits of 4 or 5 followed by long runs of 9s or 0s.
        {9.999995, "10"},
        {9.9999949999, "9.99999"},
        {999999.5, "1e+006"},
        {-999999.5, "-1e+006"},
        {999999.4999, "999999"},
        {999998.5, "999998"},
        {100000.5, "100000"},
        {100001.5, "100002"},
        {123456.5, "123456"},
        {0.0001, "0.0001"},
        {0.00009999995, "0.0001"},
        {0.000099999949, "9.99999e-005"},
        {0.00123, "0.00123"},
        {999999.4, "999999"},
        {1000000, "1e+006"},
        {1e22, "1e+022"},
        {1e23, "1e+023"},
        {1.5e-17, "1.5e-017"},
        {1.5e-18, "1.5e-018"},
        {5e-324, "4.94066e-324"},
        {DBL_MIN, "2.22507e-308"},
        {2.2250738585072009e-308, "2.22507e-308"},
        {FLT_MAX, "3.40282e+038"},
        {1.2345649999999, "1.23456"},
        {1.2345650000001, "1.23457"},
        {1.234565, "1.23456"},  // just below the tie in binary
        {1.0000049999999999, "1"},
        {1.0000050000000001, "1.00001"},
        {46340.95, "46340.9"},
        {std::sqrt(2.0), "1.41421"},
        {120000, "120000"},
        {0.5, "0.5"},
    };
    for (const Case& c : cases) {
        // The returned texts are views into these arrays, so the arrays have to outlive the
        // comparisons; one for each routine keeps the two results apart.
        console::NumberText quick, exact;
        EXPECT_EQ(console::default_notation(c.value, quick), c.text) << "value " << c.value;
        EXPECT_EQ(console::exact_notation(c.value, exact), c.text) << "value " << c.value;
    }
}

// The standard library's general notation to six digits, its exponent made three digits.
std::string standard_notation(double value) {
    char text[64];
    auto [end, error] =
        std::to_chars(text, text + sizeof text, value, std::chars_format::general, 6);
    // to_chars() writes no terminating null, so the length has to come from the end pointer.
    std::string_view shown(text, static_cast<std::size_t>(end - text));
    std::size_t e = shown.find('e');
    // Four characters from the e on mean a sign and two digits. "1e-05" is split after the sign
    // into "1e-" and "05" and becomes "1e-005"; "1e+100" has five and stays, as does "inf", which
    // has no e.
    if (e == std::string_view::npos || shown.size() - e != 4) return std::string(shown);
    return std::string(shown.substr(0, e + 2)) + "0" + std::string(shown.substr(e + 2));
}

TEST(DefaultNotation, ExactRoutineIsTheStandardLibrarys) {
    // Every power of ten and its neighbours, ties of a seventh digit 5 in every decade,
    // then bit patterns at random over the whole range.
    std::vector<double> values;
    // 1e-324 is less than half the smallest subnormal and converts to zero, so the first round
    // adds zero twice and 5e-324. Converting from text avoids the rounding errors that repeated
    // multiplication by ten would gather.
    for (int power = -324; power <= 308; ++power) {
        double ten = std::strtod(("1e" + std::to_string(power)).c_str(), nullptr);
        // The neighbour just below a power of ten has to round up into the next decade, and the
        // one just above has to drop its tail.
        values.insert(values.end(), {ten, std::nextafter(ten, 0.0), std::nextafter(ten, INFINITY)});
    }
    for (double tie = 1'000'000.5; tie < 1e22; tie = tie * 10 - 4.5)
        values.push_back(tie);
    // Multiplying by a power of two is exact here, so only the binary exponent changes. At scale
    // 1, 1234565 is an exact tie between 1.23456e+006 and 1.23457e+006, and goes to the even digit
    // 6.
    for (std::int64_t seventh : {1'234'565, 9'999'995, 1'000'005, 5'555'555})
        for (double scale = 1; scale < 1e16; scale *= 2)
            values.push_back(seventh * scale);
    // A fixed seed makes the generator give the same sequence on every run, so a failing value
    // comes back.
    std::mt19937_64 bits(20261217);
    // Random bits spread the exponent evenly, so tiny and huge values are as frequent as ordinary
    // ones. About one pattern in 2048 is an infinity or a NaN.
    for (int i = 0; i < 200'000; ++i)
        values.push_back(std::bit_cast<double>(bits()));
    for (double value : values) {
        // The library may show the sign of a NaN, while exact_notation() gives "nan" for either
        // sign; the table above covers NaN instead.
        if (std::isnan(value)) continue;
        console::NumberText exact;
        // ASSERT stops at the first mismatch rather than reporting thousands. The bit pattern is
        // printed because a short decimal would not identify the double.
        ASSERT_EQ(console::exact_notation(value, exact), standard_notation(value))
            << "value " << std::bit_cast<std::uint64_t>(value);
    }
}

TEST(IntegerNotation, PlainDecimal) {
    // Every length and both ends of it, and a sweep of the whole range by an odd stride.
    std::vector<std::int32_t> values = {0, kMax, kMin, kMin + 1};
    // The counter has 64 bits because the step after 1000000000 is 10000000000, which ends the
    // loop but does not fit in 32 bits.
    for (std::int64_t power = 1; power <= kMax; power *= 10) {
        // The length changes between power - 1 and power. For 10^8 the two also take different
        // branches in integer_notation(): 99999999 is written in one piece, 100000000 as a leading
        // part and eight digits.
        for (std::int64_t near : {power - 1, power, power + 1}) {
            values.push_back(static_cast<std::int32_t>(std::min<std::int64_t>(near, kMax)));
            values.push_back(static_cast<std::int32_t>(-std::min<std::int64_t>(near, kMax)));
        }
    }
    // The sweep takes 334 values; the last step goes beyond kMax, which a 32-bit counter could not
    // hold.
    for (std::int64_t value = kMin; value <= kMax; value += 4'294'967 * 3 + 1)
        values.push_back(static_cast<std::int32_t>(value));
    for (std::int32_t value : values) {
        // Exactly the promised room, since integer_notation() stores eight bytes at once and may
        // write beyond the end of a short text. Only the characters up to the returned end are
        // compared.
        char room[console::kIntegerRoom];
        char* end = console::integer_notation(value, room);
        ASSERT_EQ(std::string(room, end), std::to_string(value));
    }
}

// --- 32-bit arithmetic ------------------------------------------------------------------

TEST(Int32, WrapsModulo2To32) {
    EXPECT_EQ(console::wrapping_add(kMax, 1), kMin);
    EXPECT_EQ(console::wrapping_add(kMin, -1), kMax);
    EXPECT_EQ(console::wrapping_add(-7, 3), -4);
    EXPECT_EQ(console::wrapping_sub(kMin, 1), kMax);
    // The true result is 2^31, one more than kMax, and wraps back to kMin.
    EXPECT_EQ(console::wrapping_sub(0, kMin), kMin);
    EXPECT_EQ(console::wrapping_mul(65536, 65536), 0);
    // Twice 2^31 - 1 is 2^32 - 2, which is -2 modulo 2^32.
    EXPECT_EQ(console::wrapping_mul(kMax, 2), -2);
    EXPECT_EQ(console::wrapping_mul(-6, 7), -42);
}

TEST(Int32, DivisionTruncatesTowardZero) {
    EXPECT_EQ(console::truncating_div(-7, 2), -3);
    EXPECT_EQ(console::truncating_div(7, -2), -3);
    // The remainder takes the sign of the dividend, so that quotient times divisor plus remainder
    // gives the dividend back: -3 * 2 - 1 is -7.
    EXPECT_EQ(console::truncating_rem(-7, 2), -1);
    EXPECT_EQ(console::truncating_rem(7, -2), 1);
    // The true quotient 2^31 does not fit. The built-in division is undefined for this pair and
    // stops the program on some processors, so the wrapped result has to be made without it.
    EXPECT_EQ(console::truncating_div(kMin, -1), kMin);
    EXPECT_EQ(console::truncating_rem(kMin, -1), 0);
    EXPECT_EQ(console::truncating_div(kMin, 1), kMin);
    // A zero divisor gives an empty result instead of a number, so callers have to check before
    // they use it.
    EXPECT_FALSE(console::truncating_div(5, 0).has_value());
    EXPECT_FALSE(console::truncating_rem(5, 0).has_value());
}

TEST(Int32, OneToCountsWithoutOverflow) {
    std::string seen;
    for (std::int32_t i : console::one_to(3))
        seen += std::to_string(i) + ",";
    EXPECT_EQ(seen, "1,2,3,");
    EXPECT_EQ(console::one_to(0).begin(), console::one_to(0).end());
    // A negative count is an empty range, like zero; it neither counts down nor wraps round.
    EXPECT_EQ(console::one_to(kMin).begin(), console::one_to(kMin).end());
    // Starting at the last element avoids two billion steps. The end lies one past kMax, so the
    // iterator has to reach it without overflowing 32 bits.
    console::one_to::iterator last(kMax);
    EXPECT_EQ(*last, kMax);
    EXPECT_EQ(++last, console::one_to(kMax).end());
}

// --- reads ------------------------------------------------------------------------------

using File = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

#ifdef __wasi__
// WASI has no tmpfile(): the test is given a folder as /scratch (wasi-run.mjs --scratch),
// where a file is made and unlinked at once, as tmpfile() does.
File temporary_file() {
    // Each call needs a name of its own, because a test can hold several of these files open at
    // once.
    static int made = 0;
    std::string path = "/scratch/" + std::to_string(made++);
    File file(std::fopen(path.c_str(), "w+b"), &std::fclose);
    // Only the name goes; the open stream keeps the file usable until it is closed, and nothing is
    // left behind.
    std::remove(path.c_str());
    return file;
}
#else
File temporary_file() {
    return File(std::tmpfile(), &std::fclose);
}
#endif

// The File remains the owner and closes the descriptor, so it has to outlive any Input or Output
// built on the number.
int descriptor(const File& file) {
#ifdef _WIN32
    return _fileno(file.get());
#else
    return fileno(file.get());
#endif
}

std::string contents(const File& file) {
    std::string text;
    // This also clears the end-of-file mark of an earlier call. Reading to the end afterwards
    // leaves the shared position there, so what an Output writes next is added behind the existing
    // text.
    std::rewind(file.get());
    // An int can tell EOF from a byte of 255, which a char might not.
    for (int c; (c = std::fgetc(file.get())) != EOF;)
        text += static_cast<char>(c);
    return text;
}

// A file holding `text`, read through an Input as standard input would be.
class Typed {
  public:
    explicit Typed(const std::string& text) : typed_(temporary_file()), shown_(temporary_file()) {
        std::fwrite(text.data(), 1, text.size(), typed_.get());
        // Input reads from the descriptor and cannot see bytes that are still in the stream's own
        // buffer.
        std::fflush(typed_.get());
        // The descriptor shares this position; left at the end of the text, the Input would find
        // nothing to read.
        std::rewind(typed_.get());
        // The Output comes first because the Input is given a reference to it.
        output_ = std::make_unique<console::Output>(descriptor(shown_), "test");
        input_ = std::make_unique<console::Input>(descriptor(typed_), *output_);
    }
    console::Input& in() { return *input_; }

    // What the next word read finds, as it echoes it, or "<fail>".
    std::string rest() {
        console::Word word;
        input_->read(word);
        if (input_->failed()) return "<fail>";
        // Text echoed earlier may still be buffered. Written out now, it falls before the mark
        // taken next; otherwise it would be counted as part of this word.
        output_->flush();
        std::size_t before = contents(shown_).size();
        input_->echo_word();
        output_->flush();
        return contents(shown_).substr(before);
    }

  private:
    // Members are destroyed in reverse order: the Input, then the Output, whose destructor flushes
    // into shown_, and only then the files.
    File typed_;
    File shown_;
    std::unique_ptr<console::Output> output_;
    std::unique_ptr<console::Input> input_;
};

TEST(ReadInteger, TakesASignedRunOfDigits) {
    struct Case {
        std::string typed;
        std::int32_t value;
        std::string rest;
    };
    // A read stops at the first character that cannot continue the integer and leaves it for the
    // next one: "3.75" gives 3 and leaves ".75".
    const Case cases[] = {
        {"42", 42, "<fail>"},
        {"42\n", 42, "<fail>"},
        {" \t\n\v\f\r-17 rest", -17, "rest"},
        {"+5x", 5, "x"},
        {"007", 7, "<fail>"},
        {"-0", 0, "<fail>"},
        {"3.75", 3, ".75"},
        {"12\r\n34", 12, "34"},
        {"2147483647 ", kMax, "<fail>"},
        {"-2147483648 ", kMin, "<fail>"},
        {"1 2 3", 1, "2"},
    };
    for (const Case& c : cases) {
        Typed typed(c.typed);
        // A value that no case expects, so a read that stores nothing is noticed.
        std::int32_t value = 99;
        typed.in().read(value);
        // Asked before rest(), which reads on and itself fails where the input has ended.
        EXPECT_FALSE(typed.in().failed()) << c.typed;
        EXPECT_EQ(value, c.value) << c.typed;
        EXPECT_EQ(typed.rest(), c.rest) << c.typed;
    }
}

TEST(ReadInteger, FailureLeavesTheValueAndEveryLaterRead) {
    // Numbers out of range count as failures just as malformed ones do. The last text is a NUL
    // byte followed by 5: its literal is in two pieces because "\05" would be a single octal
    // character, and the suffix keeps the NUL.
    const std::string failures[] = {
        "abc",
        "-",
        "+",
        "- 5",
        "--5",
        ".5",
        "2147483648",
        "-2147483649",
        "99999999999999999999999999999999",
        "\0"
        "5"s,
    };
    for (const std::string& typed_text : failures) {
        // A valid number and a word follow, so the later reads fail only because the first failure
        // lasts.
        Typed typed(typed_text + " 8 word");
        std::int32_t value = 99;
        typed.in().read(value);
        EXPECT_TRUE(typed.in().failed()) << typed_text;
        EXPECT_EQ(value, 99) << typed_text;
        typed.in().read(value);
        EXPECT_EQ(value, 99) << typed_text;
        EXPECT_EQ(typed.rest(), "<fail>") << typed_text;
    }
}

TEST(ReadInteger, EndOfInputFails) {
    for (const std::string typed_text : {"", "  \n\n", "5", "5\n", "5 \r\n"}) {
        Typed typed(typed_text);
        std::int32_t first = 99;
        std::int32_t second = 99;
        typed.in().read(first);
        typed.in().read(second);
        // Empty and blank texts leave 99. In the others the end of the input completes the 5
        // without a failure, and only the second read fails.
        EXPECT_EQ(first, typed_text.empty() || typed_text[0] == ' ' ? 99 : 5) << typed_text;
        EXPECT_EQ(second, 99) << typed_text;
        EXPECT_TRUE(typed.in().failed()) << typed_text;
    }
}

TEST(ReadNumber, TakesTheLongestDecimalNumber) {
    struct Case {
        std::string typed;
        float value;
        std::string rest;
    };
    // 16777217 is 2^24 + 1, halfway between the floats 16777216 and 16777218, and goes to the even
    // one; a single 1 after 300 zeros tips it upward, so no digit may be ignored. A result too
    // small for a float becomes zero without failing, as 1e-50 does.
    const Case cases[] = {
        {"3.75", 3.75f, "<fail>"},
        {"4\n", 4.0f, "<fail>"},
        {"1e2", 100.0f, "<fail>"},
        {"-2.5E-1 x", -0.25f, "x"},
        {"+.5", 0.5f, "<fail>"},
        {"5.", 5.0f, "<fail>"},
        {"1.5.2", 1.5f, ".2"},
        {"2e3x", 2000.0f, "x"},
        {"1e5.5", 100000.0f, ".5"},
        {"0.1", 0.1f, "<fail>"},
        {"1e-50", 0.0f, "<fail>"},
        {"1e-40", 1e-40f, "<fail>"},
        {"3.40282356e38", FLT_MAX, "<fail>"},
        {"16777217", 16777216.0f, "<fail>"},
        {"16777217."s + std::string(300, '0') + "1", 16777218.0f, "<fail>"},
        // Exact ties written with more digits than are kept: zeros to the end round to
        // even, and so does the tie between the two smallest subnormals but one.
        {"16777217."s + std::string(300, '0'), 16777216.0f, "<fail>"},
        {"3503246160812042677309323958224790328200654854691289429392670709724477706714651503716595470905303955078125"s +
             std::string(300, '0') + "e-450",
         2 * FLT_TRUE_MIN, "<fail>"},
        {"3503246160812042677309323958224790328200654854691289429392670709724477706714651503716595470905303955078125"s +
             std::string(200, '0') + "1e-351",
         3 * FLT_TRUE_MIN, "<fail>"},
        {"340282356779733661637539395458142568447."s + std::string(300, '9'), FLT_MAX, "<fail>"},
        {"0."s + std::string(300, '0') + "1e301", 1.0f, "<fail>"},
        {"1"s + std::string(400, '0') + "e-400", 1.0f, "<fail>"},
        // More digits than any exponent bound: the exponent still cancels them exactly.
        {"1"s + std::string(10'000'010, '0') + "e-10000010", 1.0f, "<fail>"},
        {"0."s + std::string(10'000'010, '0') + "25e10000011", 2.5f, "<fail>"},
        {"0e99999999999999999999", 0.0f, "<fail>"},
        {"1e-99999999999999999999", 0.0f, "<fail>"},
        {"12\r\n34", 12.0f, "34"},
    };
    for (const Case& c : cases) {
        Typed typed(c.typed);
        float value = 7.5f;
        typed.in().read(value);
        EXPECT_FALSE(typed.in().failed()) << c.typed;
        // The comparison is exact, so an error of one unit in the last place is caught.
        EXPECT_EQ(value, c.value) << c.typed;
        EXPECT_EQ(typed.rest(), c.rest) << c.typed;
    }
}

TEST(ReadNumber, NegativeZeroKeepsItsSign) {
    Typed typed("-0.0");
    float value = 7.5f;
    typed.in().read(value);
    EXPECT_EQ(value, 0.0f);
    // -0.0 equals 0.0, so the comparison above cannot tell them apart; only the sign bit can.
    EXPECT_TRUE(std::signbit(value));
}

TEST(ReadNumber, EndOfInputLeavesTheValue) {
    for (const std::string typed_text : {"", " \n", "4\n"}) {
        Typed typed(typed_text);
        float first = 7.5f;
        float second = 7.5f;
        typed.in().read(first);
        typed.in().read(second);
        // Running out of input leaves the variable alone, unlike malformed text, for which the
        // next test expects zero.
        EXPECT_EQ(first, typed_text == "4\n" ? 4.0f : 7.5f) << typed_text;
        EXPECT_EQ(second, 7.5f) << typed_text;
    }
}

TEST(ReadNumber, FailureSetsZeroOrTheLargestFloat) {
    struct Case {
        std::string typed;
        float value;
    };
    // Malformed text stores zero, and a number beyond the range stores the largest float with its
    // sign. An e without exponent digits spoils the whole number: "1e" fails rather than giving 1.
    const Case cases[] = {
        {"abc", 0.0f},
        {"-", 0.0f},
        {".", 0.0f},
        {"-.", 0.0f},
        {"1e", 0.0f},
        {"1e+", 0.0f},
        {"e5", 0.0f},
        {"inf", 0.0f},
        {"1e39", FLT_MAX},
        {"-1e39", -FLT_MAX},
        {"3.4028236e38", FLT_MAX},
        {"1"s + std::string(1000, '9'), FLT_MAX},
        {"1e99999999999999999999", FLT_MAX},
        // Halfway between the largest float and 2^128, to even: beyond the range.
        {"340282356779733661637539395458142568448."s + std::string(300, '0'), FLT_MAX},
    };
    for (const Case& c : cases) {
        Typed typed(c.typed + " 8");
        float value = 7.5f;
        typed.in().read(value);
        EXPECT_TRUE(typed.in().failed()) << c.typed;
        EXPECT_EQ(value, c.value) << c.typed;
        // The failed read has stored something, so the value is set again to show that the next
        // read stores nothing.
        value = 7.5f;
        typed.in().read(value);
        EXPECT_EQ(value, 7.5f) << c.typed;
    }
}

TEST(ReadWord, TakesARunOfNonSpace) {
    Typed typed("  +plus\tnext\r\nlast");
    console::Word word;
    typed.in().read(word);
    EXPECT_EQ(word.first, '+');
    typed.in().echo_word();
    EXPECT_EQ(typed.rest(), "next");
    EXPECT_EQ(typed.rest(), "last");
    EXPECT_EQ(typed.rest(), "<fail>");
}

TEST(ReadWord, KeepsNulBytesAndWordsLongerThanTheBuffer) {
    // Longer than three reads of 65536 bytes, so the word has to be echoed in pieces as the input
    // is refilled.
    std::string long_word(200000, 'w');
    // The s suffix keeps the text beyond the NUL; a plain literal would end at the a.
    Typed typed("a\0b "s + long_word + " end");
    EXPECT_EQ(typed.rest(), "a\0b"s);
    EXPECT_EQ(typed.rest(), long_word);
    EXPECT_EQ(typed.rest(), "end");
}

TEST(ReadWord, AWordNotEchoedIsSkipped) {
    Typed typed("first"s + std::string(100000, 'x') + " 42 second");
    console::Word word;
    typed.in().read(word);
    EXPECT_EQ(word.first, 'f');
    std::int32_t value = 0;
    // The rest of the long word is still unread, and the read has to step over all of it before it
    // looks for a number.
    typed.in().read(value);
    EXPECT_EQ(value, 42);
    typed.in().echo_word();  // nothing waits: writes nothing
    EXPECT_EQ(typed.rest(), "second");
}

TEST(ReadWord, FailureLeavesTheWordAndEchoesNothing) {
    Typed typed(" \n ");
    console::Word word{'?'};
    typed.in().read(word);
    EXPECT_EQ(word.first, '?');
    EXPECT_TRUE(typed.in().failed());
    EXPECT_EQ(typed.rest(), "<fail>");
}

TEST(Reads, ManyValuesAcrossBufferRefills) {
    std::string text;
    // About 310 KB in all, so numbers and line ends fall across several refills.
    for (int i = 0; i < 50000; ++i)
        text += std::to_string(i - 25000) + (i % 7 ? " " : "\r\n");
    Typed typed(text);
    for (int i = 0; i < 50000; ++i) {
        std::int32_t value = 0;
        typed.in().read(value);
        ASSERT_EQ(value, i - 25000);
    }
    EXPECT_EQ(typed.rest(), "<fail>");
}

TEST(ReadInteger, EveryLengthAtTheEndOfABuffer) {
    // Each number ends just before, at or just after the end of the first buffer the
    // input is read in, which also leaves digits of that buffer behind the second one.
    constexpr std::size_t kFirstRead = std::size_t{1} << 16;
    // The lengths lie on both sides of eight, since digits are scanned eight at a time, with signs
    // and leading zeros among them.
    for (std::string digits : {"7", "-12", "+1234567", "12345678", "123456789", "2147483647",
                               "-2147483648", "00000000042"}) {
        for (std::size_t overhang = 0; overhang <= 12; ++overhang) {
            // The overhang is how many characters of the number still fit in the first 65536
            // bytes: with 3, "12345678" is cut into "123" and "45678". With 0 it begins in the
            // second buffer.
            std::string text(kFirstRead - std::min(overhang, digits.size()), ' ');
            text += digits + " next";
            Typed typed(text);
            std::int32_t value = 99;
            typed.in().read(value);
            ASSERT_EQ(value, std::stol(digits)) << digits << " over by " << overhang;
            ASSERT_EQ(typed.rest(), "next") << digits << " over by " << overhang;
        }
    }
}

TEST(ReadNumber, CutAtTheEndOfABufferAnywhere) {
    // The first buffer the input is read in ends at every place of each number: before and
    // after its sign, between digits, at the point, before and after the e and after the
    // exponent's sign; and the number ends the input, or more follows it.
    constexpr std::size_t kFirstRead = std::size_t{1} << 16;
    struct Case {
        std::string typed;
        float value;
        bool complete;
    };
    const Case cases[] = {
        {"-1.5e+3", -1500.0f, true}, {"+.25E-2", 0.0025f, true}, {"12e2", 1200.0f, true},
        {"6.", 6.0f, true},          {"-0.5", -0.5f, true},      {"1e+", 0.0f, false},
        {"-.e1", 0.0f, false},
    };
    for (const Case& c : cases) {
        // A cut of 0 puts the whole number behind the first buffer, and a cut of its full length
        // ends it exactly at the boundary.
        for (std::size_t cut = 0; cut <= c.typed.size(); ++cut) {
            for (const std::string after : {"", " next"}) {
                std::string text(kFirstRead - cut, ' ');
                Typed typed(text + c.typed + after);
                float value = 7.5f;
                typed.in().read(value);
                std::string where = c.typed + " cut after " + std::to_string(cut) + after;
                ASSERT_EQ(value, c.value) << where;
                ASSERT_EQ(typed.in().failed(), !c.complete) << where;
                // After a failure rest() gives "<fail>" whatever follows, so it would prove
                // nothing for the incomplete numbers.
                if (c.complete) {
                    ASSERT_EQ(typed.rest(), after.empty() ? "<fail>" : "next") << where;
                }
            }
        }
    }
}

TEST(ReadNumber, EndsTheInputAfterALastReadBegunInsideTheNumberBefore) {
    // The last read of a file begins at every place inside "-1.5e+3", and the input ends
    // right after the "7" that follows: nothing of that read's first bytes may still count
    // once the input has ended.
    constexpr std::size_t kFirstRead = std::size_t{1} << 16;
    const std::string before = "-1.5e+3";
    for (std::size_t cut = 1; cut < before.size(); ++cut) {
        // With a cut of 3 the first read ends in "-1." and the last one brings only the six bytes
        // "5e+3 7". Older bytes behind them in the buffer must not be taken for more digits of the
        // 7.
        Typed typed(std::string(kFirstRead - cut, ' ') + before + " 7");
        float first = 0.5f;
        float last = 0.5f;
        typed.in().read(first);
        typed.in().read(last);
        ASSERT_EQ(first, -1500.0f) << "cut after " << cut;
        ASSERT_EQ(last, 7.0f) << "cut after " << cut;
        ASSERT_FALSE(typed.in().failed()) << "cut after " << cut;
        ASSERT_EQ(typed.rest(), "<fail>") << "cut after " << cut;
    }
}

// --- writes -----------------------------------------------------------------------------

TEST(Output, BuffersUntilFlushedWhenNotATerminal) {
    File file = temporary_file();
    {
        console::Output out(descriptor(file), "test");
        EXPECT_FALSE(out.interactive());
        out.write("x =");
        out.write(-42);
        out.end_line();
        out.write(2.5f);
        // The file is not a terminal, so end_line() does not flush, and these few bytes are far
        // from filling a block.
        EXPECT_EQ(contents(file), "");
    }
    // Leaving the inner scope destroyed the Output and so wrote the text.
    EXPECT_EQ(contents(file), "x =-42"s + std::string(console::os::line_end) + "2.5");
}

TEST(Output, NumbersAcrossManyBlocks) {
    File file = temporary_file();
    std::string expected;
    {
        console::Output out(descriptor(file), "test");
        for (std::int32_t i = 0; i < 300'000; ++i) {
            // The last factor is -1, 0 or 1, which mixes signs and lengths. The product needs 64
            // bits, as 299999 * 7919 is 2375692081, beyond kMax; the cast wraps it.
            std::int32_t value = static_cast<std::int32_t>(std::int64_t{i} * 7'919 * (i % 3 - 1));
            out.write(value);
            out.write(i % 5 ? " " : "\n");
            expected += std::to_string(value) + (i % 5 ? " " : "\n");
        }
    }
    // The text fills more than two blocks of 1 MiB. Output flushes early when fewer than
    // kIntegerRoom bytes are free, and no number may be lost or doubled there.
    EXPECT_EQ(contents(file), expected);
}

TEST(Output, TextsAcrossBlocks) {
    const std::string alphabet = "abcdefghijklmnopqrstuvwxyz0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    File file = temporary_file();
    std::string expected;
    {
        console::Output out(descriptor(file), "test");
        // Texts of 1 to 61 bytes, none a copy of the next, so that every block ends inside one.
        for (std::size_t i = 0; expected.size() < 3'500'000; ++i) {
            // Lengths below 16 and above it take the two ways through Output's copy(): 20 bytes
            // are moved as 0 to 15 and then 4 to 19, overlapping. substr() shortens a text that
            // would run past the alphabet.
            std::string_view text = std::string_view(alphabet).substr(i % 7, 1 + i % 61);
            // A text that does not fit goes to append(), which fills the block, flushes it and
            // puts the rest at the start of the next.
            out.write(text);
            expected += text;
        }
    }
    EXPECT_EQ(contents(file), expected);
}

TEST(Output, RepeatedLettersBeyondTheBuffer) {
    File file = temporary_file();
    {
        console::Output out(descriptor(file), "test");
        out.write("<");
        out.write_repeated('Z', 200001);
        // Zero and negative counts write nothing; a negative one must not turn into a huge
        // unsigned length.
        out.write_repeated('S', 0);
        out.write_repeated('S', -3);
        out.write(">");
    }
    EXPECT_EQ(contents(file), "<"s + std::string(200001, 'Z') + ">");
}

}  // namespace
