#pragma once
// The compute command's input step (after its first, which enables the graph button, a matter of
// the window): the two fields into SolverState. RunComputation (solver.h) then runs the computation.

#include <string_view>

#include "solver/solver.h"
#include "solver/solver_state.h"

namespace solver {

// Sigma from sigmaText, then AuxValue from auxText. A text that fails to convert raises its
// conversion error and leaves its field (and everything after it) unchanged.
void StoreInputs(SolverState& s, std::string_view sigmaText, std::string_view auxText, char decimalSeparator);

}  // namespace solver
