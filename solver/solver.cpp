/*
 * Computes whole result tables in place, handing columns of U and Y to the shared scheme blocks.
 * Order matters: the grid sizes the tables, column 0 of U seeds the layers, and Y needs only the
 * grid and Sigma.
 */
#include "solver/solver.h"

#include <cstddef>
#include <optional>

#include "solver/layer_dispatch.h"
#include "solver/scheme.h"

namespace solver {

// Passing true also sizes Picard's coefficient arrays whatever grid.Solver says, so SolveLayers
// can follow any grid.
void SetUpProblem(SolverState& s, const GridOptions& grid) { scheme::SetUpGrid(s, grid, true); }

double SelfSimilarValue(const SolverState& s, double x, double t) { return scheme::ProfileValue(s.Sigma, x, t); }

void FillInitialLayer(SolverState& s) {
    std::optional<double> b;
    scheme::FillProfile(s, StartTime, b, s.U.Column(0));
}

void FillReferenceTable(SolverState& s) {
    std::optional<double> b;
    for (std::int32_t n = 0; n <= s.TimeSteps; ++n) {
        const auto layer = static_cast<std::size_t>(n);
        // TLayers counts from 0: with TimeStep 0.25, layer 4 is evaluated at 1 + 1 = 2.
        scheme::FillProfile(s, StartTime + s.TLayers[layer], b, s.Y.Column(layer));
    }
}

double InterfaceConductivity(const SolverState& s, double a, double b) { return scheme::SumPower(s.Sigma)(a, b); }

namespace {

void SolveTableLayers(SolverState& s, ConductivityForm form, LayerSolver solver, const IterationObserver& onIteration,
                      const IterationTick& onTick) {
    // SolveLayer requires N >= 1; a fresh state has N = 0 and empty tables.
    if (s.SpaceSteps < 1)
        return;
    scheme::SolveLayersWith(s, form, solver, onIteration, onTick, [&](auto&& solveLayer) {
        // Ascending order, since column i - 1 must be finished before layer i reads it.
        for (std::int32_t i = 1; i <= s.TimeSteps; ++i) {
            const auto layer = static_cast<std::size_t>(i);
            solveLayer(i, s.U.Column(layer - 1), s.U.Column(layer));
        }
    });
}

}  // namespace

void SolveLayers(SolverState& s, ConductivityForm form, const IterationObserver& onIteration) {
    SolveTableLayers(s, form, LayerSolver::Picard, onIteration, {});
}

void RunComputation(SolverState& s, const GridOptions& grid, const IterationObserver& onIteration,
                    const IterationTick& onTick) {
    SetUpProblem(s, grid);
    FillInitialLayer(s);
    SolveTableLayers(s, grid.Conductivity, grid.Solver, onIteration, onTick);
    // If the layers fault, an unchanged table shape leaves the previous run's Y in place.
    FillReferenceTable(s);
}

}  // namespace solver
