// The graph command and the chart's repaint through the window itself, as the program runs them:
// TForm1::BitBtn1Click on Lumbra's window (plot into Chart1, report into Memo1, the chart view told
// of every point) on a window that holds nothing yet and on one that already holds 10000 commands'
// 1.2 million points and 1.32 million lines; and one repaint of Chart1's view (grabbed off screen)
// after 1 and after 10000 commands. The goal for both pairs: the late figure close to the early
// one, since a command only appends and a repaint reads each series' summary.
// bench_plot_layers and bench_chart_render measure the same through the models alone.
#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QImage>
#include <QPixmap>
#include <QtGlobal>

#include <memory>

#include "app/unit1.h"
#include "app/window_description.h"
#include "platform/chart/chart_view.h"
#include "platform/forms/application.h"
#include "solver/solver_state.h"

namespace {

constexpr int LongUse = 10000;

// Lumbra's window after one compute with sigma 2, shown on the offscreen platform.
struct Window {
    Window() : Form(std::make_unique<app::TForm1>(app::LumbraWindow(), State)) {
        Form->Show();
        Form->Edit1->SetText("2");
        Form->Edit2->SetText("1");
        Form->Button1Click(Form->Button1);
    }
    void Graph(int commands) {
        for (int i = 0; i < commands; ++i)
            Form->BitBtn1Click(Form->BitBtn1);
    }
    chart::ChartView* View() const { return Form->Widget()->findChild<chart::ChartView*>(); }

    solver::SolverState State;
    std::unique_ptr<app::TForm1> Form;
};

// One graph command per iteration, on a window that held range(0) commands' output before the
// first; the filling comes before the timed loop. 10000 iterations each: the memo's and the
// series' buffers grow by doubling, and a shorter window may or may not catch one such copy.
void BM_WindowGraphCommand(benchmark::State& state) {
    Window w;
    w.Graph(static_cast<int>(state.range(0)));
    for (auto _ : state)
        w.Graph(1);
    state.counters["memo_lines"] = w.Form->Memo1->Lines.Count();
    state.SetItemsProcessed(state.iterations() * 120);
}
BENCHMARK(BM_WindowGraphCommand)
    ->ArgName("commands_before")
    ->Arg(0)
    ->Arg(LongUse)
    ->Iterations(10000)
    ->Unit(benchmark::kMicrosecond);

// One repaint of Chart1's view (465 x 337) after range(0) graph commands.
void BM_WindowChartRepaint(benchmark::State& state) {
    Window w;
    w.Graph(static_cast<int>(state.range(0)));
    chart::ChartView* view = w.View();
    for (auto _ : state) {
        QPixmap picture = view->grab();
        benchmark::DoNotOptimize(picture.cacheKey());
    }
}
BENCHMARK(BM_WindowChartRepaint)->ArgName("commands")->Arg(1)->Arg(LongUse)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", QByteArray("offscreen"));
    forms::Application application(argc, argv);  // the widgets need it; it owns no form here
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
