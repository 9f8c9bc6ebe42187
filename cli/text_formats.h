#pragma once
// The layers of a finished state's tables passed on as the solver's stream passes them, so that
// every layer format (layer_text.h) reads a finished run as it reads a streamed one. A layer's
// errors against the reference are the core's (analysis/layer_error.h).

#include "analysis/layer_error.h"
#include "solver/layer_stream.h"
#include "solver/solver_state.h"

namespace cli {

// Passes the layers 0..M of a finished state's tables to onLayer, as the stream would pass them.
void ForEachTableLayer(const solver::SolverState& s, const solver::LayerObserver& onLayer);

}  // namespace cli
