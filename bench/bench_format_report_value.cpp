// The report's number format, over the kinds of value a report holds.
#include <benchmark/benchmark.h>

#include <array>
#include <string>

#include "output/format_report_value.h"

namespace {

// Layer values (fixed form), zeros beyond the front, small and negative values, and the
// scientific form.
constexpr std::array<double, 8> Values = {0.44952610833656, 0.0,     0.24144334388186936, -0.00004, 2.0 / 3.0, 1234.56,
                                          12345.6,          -1.2e300};

void BM_FormatToString(benchmark::State& state) {
    for (auto _ : state)
        for (double v : Values)
            benchmark::DoNotOptimize(output::FormatReportValue(v, '.'));
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * Values.size()));
}
BENCHMARK(BM_FormatToString);

void BM_FormatToBuffer(benchmark::State& state) {
    char buffer[output::ReportValueMaxLength];
    for (auto _ : state)
        for (double v : Values) {
            benchmark::DoNotOptimize(output::FormatReportValue(v, ',', buffer));
            benchmark::ClobberMemory();
        }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * Values.size()));
}
BENCHMARK(BM_FormatToBuffer);

void BM_FormatZero(benchmark::State& state) {
    char buffer[output::ReportValueMaxLength];
    for (auto _ : state) {
        benchmark::DoNotOptimize(output::FormatReportValue(0.0, '.', buffer));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_FormatZero);

}  // namespace
