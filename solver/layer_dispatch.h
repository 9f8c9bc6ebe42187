#pragma once
// The choice between the two layer solvers, for the drivers (solver.cpp's table, layer_stream.cpp's
// stream): Picard's iteration (scheme.h, the window's) or Newton's method (newton.h). Private to the
// solver library.

#include <cstdint>

#include "solver/newton.h"
#include "solver/scheme.h"
#include "solver/solver_state.h"
#include "solver/vocabulary.h"

namespace solver::scheme {

// Layers 1..M by the chosen solver and conductivity form: layers(solveLayer) is handed a function
// solveLayer(i, previous, cur) that solves layer i (1..M) from previous into cur, both N + 1 values,
// telling onIteration and onTick of its iterations; the caller walks the layers and keeps them.
// The conductivity is chosen once, outside the walk; Newton's arrays are allocated only for Newton.
template <class Layers>
void SolveLayersWith(SolverState& s, ConductivityForm form, LayerSolver solver, const IterationObserver& onIteration,
                     const IterationTick& onTick, Layers&& layers) {
    NewtonWork work;
    if (solver == LayerSolver::Newton)
        work.Resize(s.SpaceSteps);
    WithConductivity(form, s.Sigma, [&](auto conductivity) {
        const double factor = SweepFactor(s);
        layers([&](std::int32_t i, const double* previous, double* cur) {
            if (solver == LayerSolver::Newton)
                SolveLayerNewton(s, work, conductivity, factor, i, previous, cur, onIteration, onTick);
            else
                SolveLayer(s, conductivity, factor, i, previous, cur, onIteration, onTick);
        });
    });
}

}  // namespace solver::scheme
