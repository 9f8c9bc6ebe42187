#pragma once
// What every layer format reads of a layer: its errors against the reference, U against Y over
// nodes 0..N, h = SpaceStep: max |U-Y|, h * sum |U-Y|, sqrt(h * sum (U-Y)^2); and the layers of a
// finished state's tables passed on as the solver's stream passes them. The writers of the text
// formats are in layer_text.h.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "cli/options.h"
#include "cli/output_writer.h"
#include "cli/run_description.h"
#include "solver/layer_stream.h"
#include "solver/solver_state.h"

namespace cli {

struct LayerError {
    double Time = 0.0;  // absolute
    double Max = 0.0;
    double L1 = 0.0;
    double L2 = 0.0;
};

// The errors of one layer. Raises the overflow fault if a sum leaves the double range.
LayerError ComputeLayerError(const solver::SolverState& s, const solver::FinishedLayer& layer);

// Passes the layers 0..M of a finished state's tables to onLayer, as the stream would pass them.
void ForEachTableLayer(const solver::SolverState& s, const solver::LayerObserver& onLayer);

}  // namespace cli
