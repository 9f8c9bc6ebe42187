#pragma once
// The errors of one layer: U against the self-similar reference Y over the nodes 0..N, h the space
// step:
//
//   max |U-Y|,   h * sum |U-Y|,   sqrt(h * sum (U-Y)^2)
//
// what --format errors prints per layer, JSON carries, the study measures at the last layer and
// the Python module returns.

#include "solver/layer_stream.h"
#include "solver/solver_state.h"

namespace analysis {

struct LayerError {
    double Time = 0.0;  // absolute
    double Max = 0.0;
    double L1 = 0.0;
    double L2 = 0.0;
};

// The errors of one layer of s's grid. Raises the overflow fault if a sum leaves the double range.
LayerError ComputeLayerError(const solver::SolverState& s, const solver::FinishedLayer& layer);

}  // namespace analysis
