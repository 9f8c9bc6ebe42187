// lumbra-cli's own parts, on the grid of its speed goal (20000 intervals by 100 steps, sigma 2):
// the csv and errors output of a finished computation, and the window's whole job (compute sigma 2
// and write the report) through cli::Run. scripts/measure-cli.sh times the processes side by side.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <string_view>
#include <vector>

#include "cli/layer_text.h"
#include "cli/output_writer.h"
#include "cli/run.h"
#include "cli/text_formats.h"
#include "solver/solver.h"

namespace {

const solver::SolverState& FineGrid() {
    static const solver::SolverState s = [] {
        solver::SolverState state;
        state.Sigma = 2.0;
        solver::RunComputation(state, solver::GridOptions{20000, 100});
        return state;
    }();
    return s;
}

// Output goes to /dev/null, so the benchmark measures the formatting and the write calls only.
class NullOutput {
public:
    NullOutput() : fd_(::open("/dev/null", O_WRONLY)) {}
    ~NullOutput() { ::close(fd_); }
    int Fd() const { return fd_; }

private:
    int fd_;
};

void BM_CsvFineGrid(benchmark::State& state) {
    const solver::SolverState& s = FineGrid();
    NullOutput null;
    for (auto _ : state) {
        cli::OutputWriter out(null.Fd());
        const auto text = cli::MakeLayerText(cli::OutputFormat::Csv, s, '.', out);
        cli::ForEachTableLayer(s, [&text](const solver::FinishedLayer& layer) { text->Layer(layer); });
        out.Flush();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<long>(s.U.Rows() * s.U.Cols()));
}
BENCHMARK(BM_CsvFineGrid)->Unit(benchmark::kMillisecond);

void BM_ErrorsFineGrid(benchmark::State& state) {
    const solver::SolverState& s = FineGrid();
    NullOutput null;
    for (auto _ : state) {
        cli::OutputWriter out(null.Fd());
        const auto text = cli::MakeLayerText(cli::OutputFormat::Errors, s, '.', out);
        cli::ForEachTableLayer(s, [&text](const solver::FinishedLayer& layer) { text->Layer(layer); });
        out.Flush();
    }
}
BENCHMARK(BM_ErrorsFineGrid)->Unit(benchmark::kMillisecond);

// The window's job as the companion runs it, stdout sent to /dev/null for the duration.
void BM_WindowJob(benchmark::State& state) {
    NullOutput null;
    const int saved = ::dup(STDOUT_FILENO);
    ::dup2(null.Fd(), STDOUT_FILENO);
    const std::vector<std::string_view> args = {"--sigma", "2", "--decimal-separator", "."};
    for (auto _ : state)
        benchmark::DoNotOptimize(cli::Run(args));
    ::dup2(saved, STDOUT_FILENO);
    ::close(saved);
}
BENCHMARK(BM_WindowJob)->Unit(benchmark::kMicrosecond);

// The default grid study (sigma 2, mean-power, eps 1e-9, 10 x 10 refined four times with R = 4, up
// to 80 x 640) beside its finest grid alone: the study should cost little more than that grid.
void BM_DefaultStudy(benchmark::State& state) {
    NullOutput null;
    const int saved = ::dup(STDOUT_FILENO);
    ::dup2(null.Fd(), STDOUT_FILENO);
    const std::vector<std::string_view> study = {"--sigma", "2",    "--conductivity", "mean-power",
                                                 "--eps",   "1e-9", "--format",       "study"};
    const std::vector<std::string_view> finest = {"--sigma",       "2",    "--conductivity", "mean-power",
                                                  "--eps",         "1e-9", "--format",       "errors",
                                                  "--space-steps", "80",   "--time-steps",   "640"};
    const auto& args = state.range(0) == 0 ? study : finest;
    for (auto _ : state)
        benchmark::DoNotOptimize(cli::Run(args));
    ::dup2(saved, STDOUT_FILENO);
    ::close(saved);
    state.SetLabel(state.range(0) == 0 ? "study" : "finest grid alone");
}
BENCHMARK(BM_DefaultStudy)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
