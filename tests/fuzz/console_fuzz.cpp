// libFuzzer target for the console reads and the number notation.
//
// An input is a plan and a text, split at the first '|': each character of the plan picks
// the next read ('i' integer, 'n' number, anything else a word), and the text is what the
// user typed. Whatever the bytes, the reads must keep their promises, and every value read
// must be what an independent parse of the same characters gives.
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "console/input.hpp"
#include "console/notation.hpp"
#include "console/output.hpp"

namespace {

void require(bool condition) {
    if (!condition) std::abort();
}

bool is_space(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// Every notation is the exact routine's and the standard library's (its exponent widened
// to three digits), and for a finite value reads back as that value to six significant
// digits.
void check_notation(double value) {
    console::NumberText text, exact;
    std::string shown(console::default_notation(value, text));
    require(shown == console::exact_notation(value, exact));
    require(!shown.empty() && shown.size() <= text.size());
    if (std::isnan(value)) return require(shown == "nan");
    if (std::isinf(value)) return require(shown == (value < 0 ? "-inf" : "inf"));
    char standard[64];
    char* end =
        std::to_chars(standard, standard + sizeof standard, value, std::chars_format::general, 6)
            .ptr;
    std::string wanted(standard, end);
    if (std::size_t e = wanted.find('e'); e != std::string::npos && wanted.size() - e == 4)
        wanted = wanted.substr(0, e + 2) + "0" + wanted.substr(e + 2);
    require(shown == wanted);
    double back = std::strtod(shown.c_str(), nullptr);
    require(std::fabs(back - value) <= std::fabs(value) * 5.000001e-6 + DBL_TRUE_MIN);
}

// The typed text as the reads go through it.
struct Typed {
    std::string_view text;

    // Where a value read from `at` starts: after the white space.
    std::size_t value_start(std::uint64_t at) const {
        while (at < text.size() && is_space(text[at]))
            ++at;
        return at;
    }
    std::size_t digits_end(std::size_t at) const {
        while (at < text.size() && is_digit(text[at]))
            ++at;
        return at;
    }
};

// A plain 64-bit parse: an optionally signed run of digits; none when out of 32-bit range.
bool reference_integer(std::string_view chars, std::int32_t& value) {
    bool negative = !chars.empty() && chars.front() == '-';
    if (!chars.empty() && (chars.front() == '-' || chars.front() == '+')) chars.remove_prefix(1);
    std::int64_t magnitude = 0;
    auto [end, error] = std::from_chars(chars.data(), chars.data() + chars.size(), magnitude);
    if (chars.empty() || error != std::errc() || end != chars.data() + chars.size()) return false;
    std::int64_t signed_value = negative ? -magnitude : magnitude;
    if (signed_value < INT32_MIN || signed_value > INT32_MAX) return false;
    value = static_cast<std::int32_t>(signed_value);
    return true;
}

void check_integer(const Typed& typed, console::Input& input, bool failed_before) {
    constexpr std::int32_t kMark = 123456789;
    std::int32_t value = kMark;
    std::size_t start = typed.value_start(input.taken());
    input.read(value);
    if (input.failed()) {
        require(value == kMark);
        if (failed_before) return;
        // The longest signed run of digits there must not be a 32-bit integer.
        std::size_t sign_end =
            start < typed.text.size() && (typed.text[start] == '+' || typed.text[start] == '-')
                ? start + 1
                : start;
        std::int32_t would_be = 0;
        require(!reference_integer(typed.text.substr(start, typed.digits_end(sign_end) - start),
                                   would_be));
        return;
    }
    std::size_t end = static_cast<std::size_t>(input.taken());
    std::int32_t expected = 0;
    require(reference_integer(typed.text.substr(start, end - start), expected));
    require(value == expected);
    require(end == typed.text.size() || !is_digit(typed.text[end]));
    check_notation(std::sqrt(static_cast<double>(value)));  // as sqrtloop shows it
}

void check_number(const Typed& typed, console::Input& input, bool failed_before) {
    constexpr float kMark = 7.25f;
    float value = kMark;
    std::size_t start = typed.value_start(input.taken());
    input.read(value);
    check_notation(value);
    if (failed_before) return require(value == kMark);
    if (input.failed()) {
        return require(value == 0 || value == FLT_MAX || value == -FLT_MAX || value == kMark);
    }
    std::string chars(typed.text.substr(start, input.taken() - start));
    char* parsed_end = nullptr;
    float expected = std::strtof(chars.c_str(), &parsed_end);
    require(parsed_end == chars.c_str() + chars.size());
    require(std::memcmp(&value, &expected, sizeof value) == 0);  // -0 and 0 differ too
}

// Where the echoed words go: one socket pair for the whole run, since a fresh file or pipe
// for every input would cost more than the checks. Its buffer takes the longest text.
class Shown {
  public:
    Shown() {
        require(::socketpair(AF_UNIX, SOCK_STREAM, 0, ends_) == 0);
        int size = 1 << 20;
        ::setsockopt(ends_[0], SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
    }
    int fd() const { return ends_[0]; }
    // The next `size` bytes written, which are there already.
    std::string take(std::size_t size) {
        std::string bytes(size, '\0');
        for (std::size_t got = 0; got < size;) {
            ssize_t part = ::recv(ends_[1], bytes.data() + got, size - got, MSG_DONTWAIT);
            require(part > 0);
            got += static_cast<std::size_t>(part);
        }
        return bytes;
    }
    bool empty() const {
        char byte;
        return ::recv(ends_[1], &byte, 1, MSG_DONTWAIT | MSG_PEEK) < 0;
    }

  private:
    int ends_[2];
};

void check_word(const Typed& typed, console::Input& input, console::Output& output, Shown& shown) {
    console::Word word{'?'};
    std::size_t start = typed.value_start(input.taken());
    input.read(word);
    if (input.failed()) return require(word.first == '?');
    require(word.first == typed.text[start]);
    output.flush();
    require(shown.empty());
    input.echo_word();
    output.flush();
    std::size_t end = static_cast<std::size_t>(input.taken());
    require(end > start && (end == typed.text.size() || is_space(typed.text[end])));
    require(shown.take(end - start) == typed.text.substr(start, end - start));
    require(shown.empty());
}

void run_plan(std::string_view plan, const Typed& typed, console::Input& input,
              console::Output& output, Shown& shown) {
    bool failed_before = false;
    for (char step : plan) {
        if (step == 'i') {
            check_integer(typed, input, failed_before);
        } else if (step == 'n') {
            check_number(typed, input, failed_before);
        } else {
            check_word(typed, input, output, shown);
        }
        require(!failed_before || input.failed());
        failed_before = input.failed();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::size_t split = bytes.find('|');
    std::string_view plan = bytes.substr(0, split == std::string_view::npos ? 0 : split);
    Typed typed{split == std::string_view::npos ? bytes : bytes.substr(split + 1)};
    if (plan.size() > 64 || typed.text.size() > 60000) return -1;  // the text fits in a pipe

    for (std::size_t at = 0; at + sizeof(double) <= plan.size(); at += sizeof(double)) {
        double value;
        std::memcpy(&value, plan.data() + at, sizeof value);
        check_notation(value);
    }

    int ends[2];
    require(::pipe(ends) == 0);
    require(::write(ends[1], typed.text.data(), typed.text.size()) ==
            static_cast<ssize_t>(typed.text.size()));
    ::close(ends[1]);
    static Shown shown;
    {
        console::Output output(shown.fd(), "fuzz");
        console::Input input(ends[0], output);
        run_plan(plan, typed, input, output, shown);
    }
    require(shown.empty());  // nothing but the echoed words
    ::close(ends[0]);
    return 0;
}
