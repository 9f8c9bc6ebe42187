#include "output/layer_report.h"

#include <cassert>
#include <charconv>
#include <cstddef>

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

char* PutInt(char* out, std::int64_t value) { return std::to_chars(out, out + 20, value).ptr; }

}  // namespace

void WriteReportLayer(std::int32_t n, std::span<const double> u, std::span<const double> y, char decimalSeparator,
                      const ReportLine& line) {
    assert(u.size() == y.size());
    // The longest node line: two indices of up to 20 characters each, twice, and two values.
    char text[2 * (3 + 20 + 1 + 20 + 3 + ReportValueMaxLength) + 3];
    char* end = PutInt(Put(text, "layer  "), n);
    line(std::string_view(text, static_cast<std::size_t>(end - text)));
    line(" ");
    for (std::size_t i = 1; i < u.size(); ++i) {
        const auto node = static_cast<std::int64_t>(i);
        char* out = PutInt(Put(text, "u["), node);
        out = PutInt(Put(out, ","), n);
        out = FormatReportValue(u[i], decimalSeparator, Put(out, "]= "));
        out = PutInt(Put(out, "   y["), node);
        out = PutInt(Put(out, ","), n);
        out = FormatReportValue(y[i], decimalSeparator, Put(out, "]= "));
        line(std::string_view(text, static_cast<std::size_t>(out - text)));
    }
}

void WriteLayerReport(const solver::SolverState& s, rtl::TStrings& lines, char decimalSeparator) {
    const std::int32_t layers = s.TimeSteps;  // M: layers 0..M, none if M < 0
    // N: nodes 1..N are reported, none if N <= 0; node 0 never.
    const std::size_t nodes = s.SpaceSteps >= 1 ? static_cast<std::size_t>(s.SpaceSteps) + 1 : 0;
    const ReportLine add = [&lines](std::string_view line) { lines.Add(line); };
    for (std::int32_t n = 0; n <= layers; ++n) {
        const auto layer = static_cast<std::size_t>(n);
        assert(nodes == 0 || (s.U.Rows() >= nodes && s.Y.Rows() >= nodes && s.U.Cols() > layer && s.Y.Cols() > layer));
        const std::span<const double> u(nodes == 0 ? nullptr : s.U.Column(layer), nodes);
        const std::span<const double> y(nodes == 0 ? nullptr : s.Y.Column(layer), nodes);
        WriteReportLayer(n, u, y, decimalSeparator, add);
    }
}

}  // namespace output
