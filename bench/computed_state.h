#pragma once
// The state a compute command with sigma 2 leaves on the window's grid, made once per program.

#include "solver/solver.h"

namespace bench {

inline const solver::SolverState& ComputedSigmaTwo() {
    static const solver::SolverState s = [] {
        solver::SolverState state;
        state.Sigma = 2.0;
        solver::RunComputation(state);
        return state;
    }();
    return s;
}

}  // namespace bench
