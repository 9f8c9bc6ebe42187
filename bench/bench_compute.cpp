// The compute command's computation at sigma 2 on the window's grid, and the steps on their own.
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <cstddef>
#include <string_view>

#include "solver/compute_command.h"
#include "solver/layer_stream.h"
#include "solver/solver.h"

namespace {

// What the compute button does after enabling the graph button: the input step, then the computation.
void RunComputeCommand(solver::SolverState& s, std::string_view sigmaText, std::string_view auxText,
                       char decimalSeparator) {
    solver::StoreInputs(s, sigmaText, auxText, decimalSeparator);
    solver::RunComputation(s);
}

void BM_ComputeCommand(benchmark::State& state) {
    solver::SolverState s;
    for (auto _ : state) {
        RunComputeCommand(s, "2", "0", '.');
        benchmark::DoNotOptimize(s.U[5][10]);
    }
}
BENCHMARK(BM_ComputeCommand);

void BM_FirstComputeCommand(benchmark::State& state) {  // the arrays are allocated too
    for (auto _ : state) {
        solver::SolverState s;
        RunComputeCommand(s, "2", "0", '.');
        benchmark::DoNotOptimize(s.U[5][10]);
    }
}
BENCHMARK(BM_FirstComputeCommand);

void BM_SolveLayers(benchmark::State& state) {
    solver::SolverState s;
    s.Sigma = 2.0;
    solver::SetUpProblem(s);
    solver::FillInitialLayer(s);
    for (auto _ : state) {
        solver::SolveLayers(s);
        benchmark::DoNotOptimize(s.U[5][10]);
    }
}
BENCHMARK(BM_SolveLayers);

void BM_FillReferenceTable(benchmark::State& state) {
    solver::SolverState s;
    s.Sigma = 2.0;
    solver::SetUpProblem(s);
    for (auto _ : state) {
        solver::FillReferenceTable(s);
        benchmark::DoNotOptimize(s.Y[5][10]);
    }
}
BENCHMARK(BM_FillReferenceTable);

// A grid study's size: 2000 intervals by 100 steps.
void BM_ComputeFineGrid(benchmark::State& state) {
    solver::SolverState s;
    s.Sigma = 2.0;
    for (auto _ : state) {
        solver::RunComputation(s, solver::GridOptions{2000, 100});
        benchmark::DoNotOptimize(s.U[5][10]);
    }
}
BENCHMARK(BM_ComputeFineGrid)->Unit(benchmark::kMillisecond);

// Bytes the allocator has handed out, the large blocks it maps on their own included.
std::size_t HeapInUse() {
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// The same grids layer by layer, as the text formats take them: the time beside the whole-table
// computation, and the heap the run holds at its last layer (two layers of U, one of Y, the work
// arrays), against the whole tables'.
void BM_StreamGrid(benchmark::State& state) {
    const auto spaceSteps = static_cast<std::int32_t>(state.range(0));
    const auto timeSteps = static_cast<std::int32_t>(state.range(1));
    double heldAtTheEnd = 0.0;
    for (auto _ : state) {
        solver::SolverState s;
        s.Sigma = 2.0;
        const std::size_t before = HeapInUse();
        solver::StreamComputation(s, solver::GridOptions{spaceSteps, timeSteps},
                                  [&](const solver::FinishedLayer& layer) {
                                      benchmark::DoNotOptimize(layer.U[1]);
                                      if (layer.Layer == timeSteps)
                                          heldAtTheEnd = static_cast<double>(HeapInUse() - before);
                                  });
    }
    state.counters["heap_bytes_at_last_layer"] = heldAtTheEnd;
    state.counters["bytes_of_both_tables"] = 2.0 * sizeof(double) * (spaceSteps + 1.0) * (timeSteps + 1.0);
}
BENCHMARK(BM_StreamGrid)->Args({2000, 100})->Args({1000, 10000})->Unit(benchmark::kMillisecond);

}  // namespace

namespace {

// One grid streamed by either solver (range 2: 0 Picard, 1 Newton), at sigma 2 with the
// mean-power conductivity and eps 1e-9 (range 3: 1 sum-power with eps 0.01 instead): the
// solvers' goals are read side by side from the same program.
void BM_LayerSolver(benchmark::State& state) {
    const bool sumPower = state.range(3) == 1;
    const solver::GridOptions grid{static_cast<std::int32_t>(state.range(0)), static_cast<std::int32_t>(state.range(1)),
                                   sumPower ? 0.01 : 1e-9,
                                   sumPower ? solver::ConductivityForm::SumPower : solver::ConductivityForm::MeanPower,
                                   state.range(2) == 1 ? solver::LayerSolver::Newton : solver::LayerSolver::Picard};
    double iterations = 0.0;
    for (auto _ : state) {
        solver::SolverState s;
        s.Sigma = 2.0;
        iterations = 0.0;
        solver::StreamComputation(
            s, grid, [](const solver::FinishedLayer& layer) { benchmark::DoNotOptimize(layer.U[1]); }, {},
            [&iterations](std::int32_t, std::int32_t) { ++iterations; });
    }
    state.counters["iterations"] = iterations;
}
BENCHMARK(BM_LayerSolver)
    ->ArgNames({"N", "M", "newton", "sum_power"})
    ->Args({10, 10, 0, 1})
    ->Args({10, 10, 1, 1})
    ->Args({10000, 10, 0, 0})
    ->Args({10000, 10, 1, 0})
    ->Args({100000, 10, 0, 0})
    ->Args({100000, 10, 1, 0})
    ->Unit(benchmark::kMillisecond);

// The default study's grids (10 x 10, each next one with twice the intervals and four times the
// steps, four grids) at sigma 2 with the window's conductivity and eps, by either solver (range 0:
// 0 Picard, 1 Newton), streamed as the study streams them.
void BM_StudySolver(benchmark::State& state) {
    const auto solver = state.range(0) == 1 ? solver::LayerSolver::Newton : solver::LayerSolver::Picard;
    for (auto _ : state) {
        for (std::int32_t n = 10, m = 10, k = 0; k < 4; ++k, n *= 2, m *= 4) {
            solver::SolverState s;
            s.Sigma = 2.0;
            solver::StreamComputation(s, solver::GridOptions{n, m, 0.01, solver::ConductivityForm::SumPower, solver},
                                      [](const solver::FinishedLayer& layer) { benchmark::DoNotOptimize(layer.U[1]); });
        }
    }
}
BENCHMARK(BM_StudySolver)->ArgName("newton")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
