// The compute command's computation at sigma 2 on the window's grid, and the steps on their own.
#include <benchmark/benchmark.h>

#include "solver/compute_command.h"
#include "solver/solver.h"

namespace {

void BM_ComputeCommand(benchmark::State& state) {
    solver::SolverState s;
    for (auto _ : state) {
        solver::RunComputeCommand(s, "2", "0", '.');
        benchmark::DoNotOptimize(s.U[5][10]);
    }
}
BENCHMARK(BM_ComputeCommand);

void BM_FirstComputeCommand(benchmark::State& state) {  // the arrays are allocated too
    for (auto _ : state) {
        solver::SolverState s;
        solver::RunComputeCommand(s, "2", "0", '.');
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

}  // namespace
