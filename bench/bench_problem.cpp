// The user's problem against the built-in conductivity: the exercise at sigma 2 on 100,000 x 10 by
// Newton, once with the built-in mean-power form and once written as a problem, k = "u^2" with the
// midpoint mean, the self-similar start and its reference (both streams compute U and Y).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "analysis/problem.h"
#include "solver/layer_stream.h"
#include "solver/problem.h"
#include "solver/solver_state.h"

namespace {

solver::GridOptions Grid() {
    solver::GridOptions g;
    g.SpaceSteps = 100'000;
    g.TimeSteps = 10;
    g.Conductivity = solver::ConductivityForm::MeanPower;
    g.Solver = solver::LayerSolver::Newton;
    return g;
}

void BM_BuiltInMeanPower(benchmark::State& state) {
    for (auto _ : state) {
        solver::SolverState s;
        s.Sigma = 2.0;
        double last = 0.0;
        long ticks = 0;
        solver::StreamComputation(s, Grid(), [&](const solver::FinishedLayer& layer) { last = layer.U[50'000]; },
                                  {}, [&](std::int32_t, std::int32_t) { ++ticks; });
        benchmark::DoNotOptimize(last);
        state.counters["iterations"] = static_cast<double>(ticks);
    }
}
BENCHMARK(BM_BuiltInMeanPower)->Unit(benchmark::kMillisecond);

// reference: 1 the self-similar profile as the reference (Y at every layer, as the built-in run), 0
// the profile as the start alone (Y empty): the cost of the user's k without that of the reference.
void BM_ProblemUSquared(benchmark::State& state) {
    const bool reference = state.range(0) != 0;
    solver::SolverState built;
    built.Sigma = 2.0;
    solver::StreamComputation(built, solver::GridOptions{}, [](const solver::FinishedLayer&) {});
    analysis::ProblemStatement statement;
    statement.K = "u^2";
    statement.Exact = "t^(-1/4) * (2/8)^(1/2) * max(0, 1 - x^2/t^(2/4))^(1/2)";
    statement.Manufactured = false;
    if (!reference) {
        statement.Initial = "(2/8)^(1/2) * max(0, 1 - x^2)^(1/2)";  // the profile at t = 1
        statement.Exact.reset();
    }
    statement.A = built.XLeft;
    statement.B = built.XRight;
    statement.StartTime = solver::StartTime;
    statement.EndTime = solver::StartTime + built.TimeSpan;
    std::vector<std::string> warnings;
    const solver::Problem problem = analysis::CompileProblem(statement, warnings);
    for (auto _ : state) {
        solver::SolverState s;
        double last = 0.0;
        long ticks = 0;
        solver::StreamProblem(problem, s, Grid(), [&](const solver::FinishedLayer& layer) { last = layer.U[50'000]; },
                              {}, [&](std::int32_t, std::int32_t) { ++ticks; });
        benchmark::DoNotOptimize(last);
        state.counters["iterations"] = static_cast<double>(ticks);
    }
}
BENCHMARK(BM_ProblemUSquared)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

}  // namespace
