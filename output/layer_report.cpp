#include "layer_report.h"

#include <algorithm>
#include <cassert>
#include <charconv>
#include <cstddef>
#include <cstdint>

#include "output/format_report_value.h"

namespace output {

namespace {

// Appends one piece of a line to a fixed buffer.
template <std::size_t N>
char* Put(char* out, const char (&piece)[N]) {
    for (std::size_t i = 0; i + 1 < N; ++i)
        *out++ = piece[i];
    return out;
}

char* PutInt(char* out, std::int32_t value) { return std::to_chars(out, out + 11, value).ptr; }

}  // namespace

void WriteLayerReport(const solver::SolverState& s, rtl::TStrings& lines, char decimalSeparator) {
    const std::int32_t layers = s.TimeSteps;  // M: layers 0..M
    const std::int32_t nodes = s.SpaceSteps;  // N: nodes 1..N are reported, node 0 never
    assert(layers < 0 || nodes <= 0 ||
           (s.U.Rows() > static_cast<std::size_t>(nodes) && s.U.Cols() > static_cast<std::size_t>(layers) &&
            s.Y.Rows() > static_cast<std::size_t>(nodes) && s.Y.Cols() > static_cast<std::size_t>(layers)));

    // The longest node line: two indices of up to 11 characters each, twice, and two values.
    char line[2 * (3 + 11 + 1 + 11 + 3 + ReportValueMaxLength) + 3];
    if (layers >= 0) {
        // A node line of the window's grid is about 40 characters.
        const auto perLayer = static_cast<std::size_t>(std::max(nodes, 0)) + 2;
        lines.ReserveMore(perLayer * (static_cast<std::size_t>(layers) + 1),
                          40 * perLayer * (static_cast<std::size_t>(layers) + 1));
    }
    for (std::int32_t n = 0; n <= layers; ++n) {
        char* end = PutInt(Put(line, "layer  "), n);
        lines.Add(std::string_view(line, static_cast<std::size_t>(end - line)));
        lines.Add(" ");
        for (std::int32_t i = 1; i <= nodes; ++i) {
            const auto row = static_cast<std::size_t>(i);
            const auto col = static_cast<std::size_t>(n);
            char* out = PutInt(Put(line, "u["), i);
            out = PutInt(Put(out, ","), n);
            out = FormatReportValue(s.U[row][col], decimalSeparator, Put(out, "]= "));
            out = PutInt(Put(out, "   y["), i);
            out = PutInt(Put(out, ","), n);
            out = FormatReportValue(s.Y[row][col], decimalSeparator, Put(out, "]= "));
            lines.Add(std::string_view(line, static_cast<std::size_t>(out - line)));
        }
    }
}

}  // namespace output
