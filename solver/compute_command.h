#pragma once
// The compute command after its first step (which enables the graph button, a matter of the window):
// the input step reads the two fields into SolverState, then the computation runs.

#include <string_view>

#include "solver/solver.h"
#include "solver/solver_state.h"

namespace solver {

// Sigma from sigmaText, then AuxValue from auxText. A text that fails to convert raises its
// conversion error and leaves its field (and everything after it) unchanged.
void StoreInputs(SolverState& s, std::string_view sigmaText, std::string_view auxText, char decimalSeparator);

// StoreInputs, then RunComputation: what the compute button does after enabling the graph button.
void RunComputeCommand(SolverState& s, std::string_view sigmaText, std::string_view auxText, char decimalSeparator,
                       const GridOptions& grid = {});

}  // namespace solver
