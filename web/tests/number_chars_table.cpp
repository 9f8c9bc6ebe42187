// rtl's number conversions in the browser build (musl's printf and strtod) against the native
// build's (<charconv>): built by g++ and by em++ with platform/rtl/number_chars.cpp, the two
// programs must print the same text. Each line is one conversion: the shortest, the 17-digit
// scientific and the 3-digit fixed text of a double (random bit patterns, every power of two,
// short decimals), or a text read by CharsToDouble in each format, with the bits of the result,
// how much of the text it took and whether it was in range.
#include <charconv>
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/rtl/number_chars.h"

namespace {

std::uint64_t state = 88172645463325252ull;
std::uint64_t Next() {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
}

std::string lines;

void Print(double v) {
    char text[400];
    lines.append(text, rtl::ShortestChars(text, text + sizeof text, v).ptr);
    lines += ' ';
    lines.append(text, rtl::ScientificChars(text, text + sizeof text, v, 17).ptr);
    if (std::fabs(v) < 1e30) {
        lines += ' ';
        lines.append(text, rtl::FixedChars(text, text + sizeof text, v, 3).ptr);
    }
    lines += '\n';
}

void Read(const std::string& s, std::chars_format format = std::chars_format::general) {
    double v = -1.0;
    const auto r = rtl::CharsToDouble(s.data(), s.data() + s.size(), v, format);
    std::uint64_t bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    char text[80];
    std::snprintf(text, sizeof text, " %d %016" PRIx64 " %td %d\n", static_cast<int>(format), bits, r.ptr - s.data(),
                  r.ec == std::errc()                      ? 0
                  : r.ec == std::errc::invalid_argument    ? 1
                  : r.ec == std::errc::result_out_of_range ? 2
                                                           : 3);
    lines += s + text;
}

}  // namespace

int main() {
    for (double v : {0.0,
                     -0.0,
                     1.0,
                     0.1,
                     0.3,
                     1e22,
                     1e23,
                     1e-5,
                     1e-4,
                     1e-3,
                     123456.0,
                     1e15,
                     1e16,
                     1.5e16,
                     5e-324,
                     2.2250738585072014e-308,
                     1.7976931348623157e308,
                     9007199254740993.0,
                     100.0,
                     1e21,
                     2.0,
                     0.5})
        Print(v);
    for (int i = 0; i < 40000; ++i) {
        const std::uint64_t bits = Next();
        double v;
        std::memcpy(&v, &bits, sizeof v);
        if (std::isfinite(v))
            Print(v);
    }
    for (int e = -1074; e <= 1023; ++e)
        Print(std::ldexp(1.0, e));
    for (int i = 0; i < 20000; ++i) {
        const double mantissa = static_cast<double>(Next() % 100000000);
        Print(mantissa / std::pow(10.0, static_cast<double>(Next() % 30)));
    }
    for (int i = 0; i < 20000; ++i) {
        const std::uint64_t mantissa = Next() % 1000000000000000000ull;
        const int exponent = static_cast<int>(Next() % 680) - 360;
        Read(std::to_string(mantissa) + "e" + std::to_string(exponent));
    }
    // What the grammar takes and leaves, in each format.
    for (const char* text : {"0.1",
                             ".5",
                             "2.",
                             "-0",
                             "1e5",
                             "1E+5",
                             "1e",
                             "1e+",
                             "1.5e-3x",
                             "+1",
                             " 1",
                             "0x10",
                             ".",
                             "-",
                             "e5",
                             "inf",
                             "-Infinity",
                             "infinit",
                             "nan",
                             "NaN(123)",
                             "nan(",
                             "1e400",
                             "-1e-400",
                             "4.9e-324",
                             "2.4e-324",
                             "1.7976931348623158e308",
                             "1.7976931348623159e308",
                             "00012.5000",
                             "9007199254740993",
                             "123456789012345678901234567890e-30"})
        for (const auto format : {std::chars_format::general, std::chars_format::scientific, std::chars_format::fixed})
            Read(text, format);
    std::fputs(lines.c_str(), stdout);
}
