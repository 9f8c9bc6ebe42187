// One repaint of the window's chart (465 x 337, off screen) after 1 graph command and after 10000:
// drawing reads each series' summary of distinct steps and marks, so the second should cost about
// what the first does (the goal: at most ten times). Lumbra's 22 line series and Dotrell's 6 point
// series, whose graph command stops at series 6.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>

#include <memory>

#include "app/chart_setup.h"
#include "app/window_description.h"
#include "bench/computed_state.h"
#include "output/plot_layers.h"
#include "platform/chart/chart_paint.h"
#include "platform/chart/tchart.h"
#include "platform/rtl/exception.h"

namespace {

// The program's own chart, as its window description sets it up, after some graph commands.
std::unique_ptr<chart::TChart> WindowChart(const app::WindowDescription& description, int commands) {
    auto c = std::make_unique<chart::TChart>();
    app::SetUpChart(*c, description);
    for (int k = 0; k < commands; ++k) {
        try {
            output::PlotLayers(bench::ComputedSigmaTwo(), *c);
        } catch (const rtl::EListError&) {
            // Dotrell's chart ends at series 6; layers 0..5 are in
        }
    }
    return c;
}

void Render(benchmark::State& state, const chart::TChart& c) {
    for (auto _ : state) {
        QImage image = chart::RenderChart(c, QSize(465, 337));
        benchmark::DoNotOptimize(image.constBits());
    }
}

void BM_RenderLumbra(benchmark::State& state) {
    Render(state, *WindowChart(app::LumbraWindow(), static_cast<int>(state.range(0))));
}
BENCHMARK(BM_RenderLumbra)->ArgName("commands")->Arg(1)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_RenderDotrell(benchmark::State& state) {
    Render(state, *WindowChart(app::DotrellWindow(), static_cast<int>(state.range(0))));
}
BENCHMARK(BM_RenderDotrell)->ArgName("commands")->Arg(1)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);  // the fonts of the axis labels need it
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
