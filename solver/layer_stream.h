#pragma once
// The computation as a stream of finished layers, for writers that need one layer at a time: it
// keeps two layers of U and one of Y, so its memory grows with the nodes N, not with N x M.
//
//   SetUpProblem's grid (without the tables), the initial layer, then for n = 0..M:
//     layer n of U (n >= 1: from layer n - 1 by grid.Solver: SolveLayers' Picard iterations, or Newton's),
//     layer n of Y (FillReferenceTable's formula at StartTime + TLayers[n]),
//     onLayer(layer n)
//
// The scheme is the one the window's steps run (the same functions, on other storage), so every
// layer holds the window's values bit for bit (with Picard, the window's solver). The faults are the window's too, with
// the same precedence: the compute command fills Y only after the last layer of U, so a fault of the reference is held
// back until every layer of U has been solved, and a fault of the solver on the way takes its place. From a reference
// fault on, no further layer is passed on.

#include <cstdint>
#include <functional>
#include <span>

#include "solver/solver.h"
#include "solver/solver_state.h"

namespace solver {

// One finished layer: valid only during the call that receives it.
struct FinishedLayer {
    std::int32_t Layer = 0;     // n, 0..M; its time is StartTime + TLayers[n]
    std::span<const double> U;  // U[0..N][n]: the numerical solution at the nodes 0..N
    std::span<const double> Y;  // Y[0..N][n]: the reference at the same nodes
};

using LayerObserver = std::function<void(const FinishedLayer& layer)>;

// Sets up s for the grid (Sigma must be stored), then passes layers 0..M in order to onLayer and
// every iteration to onIteration, onTick and onStep. Afterwards s holds the grid's scalars, counts, XNodes and
// TLayers (what a writer needs beside the layers: x, t, SpaceStep), and empty tables U and Y.
// A fault raises as the window's compute command would; what onLayer raises ends the run as well.
void StreamComputation(SolverState& s, const GridOptions& grid, const LayerObserver& onLayer,
                       const IterationObserver& onIteration = {}, const IterationTick& onTick = {},
                       const StepObserver& onStep = {});

}  // namespace solver
