// The floating-point <charconv> of the browser build against the native library's: built by g++
// and by em++ (with web/compat/charconv_double.h), the two programs must print the same text.
// Each line is one conversion: the shortest text and the 17-digit scientific text of a double
// (random bit patterns, every power of two, short decimals), or a decimal text read by
// from_chars, with the bits of the result and whether it was in range.
#include <charconv>
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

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
    char text[64];
    lines.append(text, std::to_chars(text, text + sizeof text, v).ptr);
    lines += ' ';
    lines.append(text, std::to_chars(text, text + sizeof text, v, std::chars_format::scientific, 17).ptr);
    lines += '\n';
}

void Read(const std::string& s) {
    double v = -1.0;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    std::uint64_t bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    char text[64];
    std::snprintf(text, sizeof text, " %016" PRIx64 " %d\n", bits, r.ec == std::errc() ? 0 : 1);
    lines += s + text;
}

}  // namespace

int main() {
    for (double v : {0.0, -0.0, 1.0, 0.1, 0.3, 1e22, 1e23, 1e-5, 1e-4, 1e-3, 123456.0, 1e15, 1e16, 1.5e16, 5e-324,
                     2.2250738585072014e-308, 1.7976931348623157e308, 9007199254740993.0, 100.0, 1e21, 2.0, 0.5})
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
    std::fputs(lines.c_str(), stdout);
}
