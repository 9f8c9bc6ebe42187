#pragma once
// The layer report: for every layer n = 0..M the header "layer  n", a separator " ", and for every
// node i = 1..N the line "u[i,n]= <U>   y[i,n]= <Y>". (M + 1) * (N + 2) lines in all.

#include "platform/rtl/tstrings.h"
#include "solver/solver_state.h"

namespace output {

void WriteLayerReport(const solver::SolverState& s, rtl::TStrings& lines, char decimalSeparator);

}  // namespace output
