// libFuzzer target for the console reads and the number notation.
//
// An input is a plan and a text, split at the first '|': each character of the plan picks
// the next read ('i' integer, 'n' number, anything else a word), and the text is what the
// user typed. Whatever the bytes, the reads must keep their promises.
#include <fcntl.h>
#include <unistd.h>

#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "console/input.hpp"
#include "console/notation.hpp"
#include "console/output.hpp"

namespace {

void require(bool condition) {
    if (!condition) std::abort();
}

// Every notation of a finite value reads back as that value to six significant digits.
void check_notation(double value) {
    console::NumberText text;
    std::string shown(console::default_notation(value, text));
    require(!shown.empty() && shown.size() <= text.size());
    if (std::isnan(value)) return require(shown == "nan");
    if (std::isinf(value)) return require(shown == (value < 0 ? "-inf" : "inf"));
    double back = std::strtod(shown.c_str(), nullptr);
    require(std::fabs(back - value) <= std::fabs(value) * 5.000001e-6 + DBL_TRUE_MIN);
}

void run_plan(std::string_view plan, console::Input& input) {
    constexpr std::int32_t kIntMark = 123456789;
    constexpr float kNumberMark = 7.25f;
    const std::string kWordMark = "mark";
    bool failed_before = false;
    for (char step : plan) {
        if (step == 'i') {
            std::int32_t value = kIntMark;
            input.read(value);
            if (input.failed()) require(value == kIntMark);
        } else if (step == 'n') {
            float value = kNumberMark;
            input.read(value);
            if (failed_before) {
                require(value == kNumberMark);
            } else if (input.failed()) {
                require(value == 0 || value == FLT_MAX || value == -FLT_MAX ||
                        value == kNumberMark);
            } else {
                require(std::isfinite(value));
            }
            check_notation(value);
        } else {
            std::string word = kWordMark;
            input.read(word);
            if (input.failed()) require(word == kWordMark);
        }
        require(!failed_before || input.failed());
        failed_before = input.failed();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const int sink = ::open("/dev/null", O_WRONLY);
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::size_t split = bytes.find('|');
    std::string_view plan = bytes.substr(0, split == std::string_view::npos ? 0 : split);
    std::string_view typed = split == std::string_view::npos ? bytes : bytes.substr(split + 1);
    if (plan.size() > 64 || typed.size() > 60000) return -1;  // the whole text fits in a pipe

    for (std::size_t at = 0; at + sizeof(double) <= plan.size(); at += sizeof(double)) {
        double value;
        __builtin_memcpy(&value, plan.data() + at, sizeof value);
        check_notation(value);
    }

    int ends[2];
    require(::pipe(ends) == 0);
    require(::write(ends[1], typed.data(), typed.size()) == static_cast<ssize_t>(typed.size()));
    ::close(ends[1]);
    {
        console::Output output(sink, "fuzz");
        console::Input input(ends[0], output);
        run_plan(plan, input);
    }
    ::close(ends[0]);
    return 0;
}
