// The graph command into the models: PlotLayers into the 22-series chart and the report into a
// list of lines, as the chart fills up over 10000 commands; and one PlotLayers on an empty chart
// against one on a chart that already holds 10000 commands' points (1.2 million). Adding a point
// costs the same however many the series holds, so the two should be close.
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <cstddef>
#include <memory>

#include "bench/computed_state.h"
#include "output/layer_report.h"
#include "output/plot_layers.h"
#include "platform/chart/tchart.h"
#include "platform/rtl/tstrings.h"

namespace {

constexpr int SoakCommands = 10000;

using bench::ComputedSigmaTwo;

std::unique_ptr<chart::TChart> LumbraChart(int commands) {
    auto c = std::make_unique<chart::TChart>();
    for (int k = 0; k < 22; ++k)
        c->AddSeries(std::make_unique<chart::TLineSeries>());
    for (int k = 0; k < commands; ++k)
        output::PlotLayers(ComputedSigmaTwo(), *c);
    return c;
}

// Each iteration is one graph command on the same chart and list, as in the running program:
// the figure is the mean over the first 10000 commands.
void BM_GraphCommandSoak(benchmark::State& state) {
    auto c = LumbraChart(0);
    rtl::TStrings memo;
    for (auto _ : state) {
        output::PlotLayers(ComputedSigmaTwo(), *c);
        output::WriteLayerReport(ComputedSigmaTwo(), memo, '.');
    }
    benchmark::DoNotOptimize(c->Series(10).Count());
    state.counters["points"] = c->Series(0).Count() * 10.0 + c->Series(10).Count();
    state.SetItemsProcessed(state.iterations() * 120);
}
BENCHMARK(BM_GraphCommandSoak)->Iterations(SoakCommands)->Unit(benchmark::kMicrosecond);

// One PlotLayers (120 points) on a chart holding range(0) commands' points. The empty case gets a
// fresh chart every iteration; both pause the timer alike.
void BM_PlotLayersOnChartHolding(benchmark::State& state) {
    const int preload = static_cast<int>(state.range(0));
    auto full = preload > 0 ? LumbraChart(preload) : nullptr;
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<chart::TChart> fresh = preload > 0 ? nullptr : LumbraChart(0);
        state.ResumeTiming();
        output::PlotLayers(ComputedSigmaTwo(), full ? *full : *fresh);
        state.PauseTiming();
        fresh.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * 120);
}
BENCHMARK(BM_PlotLayersOnChartHolding)->Arg(0)->Arg(SoakCommands)->Iterations(2000)->Unit(benchmark::kMicrosecond);

// The chart after 10000 commands: 1.2 million points, and the heap they take per point.
std::size_t HeapInUse() {
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

void BM_ChartOfTenThousandCommands(benchmark::State& state) {
    double bytesPerPoint = 0.0;
    for (auto _ : state) {
        const std::size_t before = HeapInUse();
        auto c = LumbraChart(SoakCommands);
        const std::size_t after = HeapInUse();
        bytesPerPoint = static_cast<double>(after - before) / (120.0 * SoakCommands);
        benchmark::DoNotOptimize(c->Series(10).Count());
    }
    state.counters["heap_bytes_per_point"] = bytesPerPoint;
    state.SetItemsProcessed(state.iterations() * 120 * SoakCommands);
}
BENCHMARK(BM_ChartOfTenThousandCommands)->Unit(benchmark::kMillisecond);

}  // namespace
