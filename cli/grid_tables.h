#pragma once
// The two machine-readable forms of a finished computation:
//   csv     layer,node,t,x,u,y   one row per layer n = 0..M and node j = 0..N, layer by layer;
//                                t = StartTime + TLayers[n] (absolute time), x = XNodes[j]
//   errors  layer,t,max_error,l1_error,l2_error   one row per layer, U against the reference Y
//                                over nodes 0..N, h = SpaceStep:
//                                max |U-Y|, h * sum |U-Y|, sqrt(h * sum (U-Y)^2)
// Numbers are the shortest texts that read back exactly, with '.', whatever the locale.

#include <cstddef>
#include <vector>

#include "cli/output_writer.h"
#include "solver/solver_state.h"

namespace cli {

void WriteCsv(const solver::SolverState& s, OutputWriter& out);

struct LayerError {
    double Time = 0.0;  // absolute
    double Max = 0.0;
    double L1 = 0.0;
    double L2 = 0.0;
};

// The errors of layer n. Raises the overflow fault if a sum leaves the double range.
LayerError ComputeLayerError(const solver::SolverState& s, std::size_t n);
// One entry per layer 0..M.
std::vector<LayerError> ComputeLayerErrors(const solver::SolverState& s);
void WriteErrors(const std::vector<LayerError>& errors, OutputWriter& out);

}  // namespace cli
