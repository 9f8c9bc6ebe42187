// The layer report of the window's 10 x 10 grid: one report into an empty list, one appended to a
// list that already holds many, and the memory that 10000 reports (1.32 million lines) take.
#include <benchmark/benchmark.h>

#include <malloc.h>

#include "bench/computed_state.h"
#include "output/layer_report.h"

namespace {

void BM_ReportIntoEmptyList(benchmark::State& state) {
    const solver::SolverState& s = bench::ComputedSigmaTwo();
    for (auto _ : state) {
        rtl::TStrings lines;
        output::WriteLayerReport(s, lines, '.');
        benchmark::DoNotOptimize(lines.Count());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * 132));
}
BENCHMARK(BM_ReportIntoEmptyList);

// What a graph command after the first costs: the list's storage is already grown.
void BM_ReportIntoClearedList(benchmark::State& state) {
    const solver::SolverState& s = bench::ComputedSigmaTwo();
    rtl::TStrings lines;
    output::WriteLayerReport(s, lines, '.');
    for (auto _ : state) {
        lines.Clear();
        output::WriteLayerReport(s, lines, '.');
        benchmark::DoNotOptimize(lines.Count());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * 132));
}
BENCHMARK(BM_ReportIntoClearedList);

// Bytes the allocator has handed out, the large blocks it maps on their own included.
std::size_t HeapInUse() {
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

void BM_TenThousandReports(benchmark::State& state) {
    const solver::SolverState& s = bench::ComputedSigmaTwo();
    double bytesPerLine = 0.0;
    for (auto _ : state) {
        const std::size_t before = HeapInUse();
        rtl::TStrings lines;
        for (int r = 0; r < 10000; ++r)
            output::WriteLayerReport(s, lines, '.');
        const std::size_t after = HeapInUse();
        bytesPerLine = static_cast<double>(after - before) / lines.Count();
        benchmark::DoNotOptimize(lines.Count());
    }
    state.counters["heap_bytes_per_line"] = bytesPerLine;
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * 1320000));
}
BENCHMARK(BM_TenThousandReports)->Unit(benchmark::kMillisecond);

}  // namespace
