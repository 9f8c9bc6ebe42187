#pragma once
// The text forms of a computation, each written layer by layer as the layers are finished:
//   report      the lines of the window's graph command (output/layer_report.h)
//   csv         layer,node,t,x,u,y   one row per layer n = 0..M and node j = 0..N, layer by layer;
//                                    t = StartTime + TLayers[n] (absolute time), x = XNodes[j]
//   errors      layer,t,max_error,l1_error,l2_error   one row per layer, U against the reference Y
//                                    over nodes 0..N, h = SpaceStep:
//                                    max |U-Y|, h * sum |U-Y|, sqrt(h * sum (U-Y)^2)
//   iterations  layer,iteration,max_change,residual   one row per iteration of layers 1..M, as
//                                    the solver reports them: the largest change, and the largest
//                                    |F_j| of the layer's equations at the new iterate
//   json        the run's description (run_description.h), then "layers": one object per layer,
//               {"layer", "t", "iterations", "max_error", "l1_error", "l2_error"}, on a line of its
//               own, the errors as in errors and the iterations the layer took (0 for layer 0)
// Numbers are the shortest texts that read back exactly, with '.', whatever the locale (the
// report has its own format and the chosen decimal separator).
//
// Each form is a writer of its own, chosen once by MakeLayerText. A writer is fed the state whose
// grid is set up (XNodes, TLayers, SpaceStep) and the layers 0..M in order: from the solver's
// stream, which keeps two layers, or from a finished state's tables (ForEachTableLayer).

#include <cstdint>
#include <memory>
#include <string_view>

#include "cli/options.h"
#include "cli/output_writer.h"
#include "solver/layer_stream.h"
#include "solver/solver_state.h"

namespace cli {

// One run's text in one of the layer formats (not the study): whatever leads it and its header
// are written when it is made, then a layer's rows per Layer and an iteration's row per Iteration,
// and whatever closes the text at Finish.
class LayerText {
public:
    virtual ~LayerText() = default;
    virtual void Layer(const solver::FinishedLayer& layer) = 0;
    // Every iteration as it ends (the solver's tick, which computes nothing for it): json counts them.
    virtual void Tick(std::int32_t /*layer*/, std::int32_t /*iteration*/) {}
    // Every iteration with its largest change and residual: the rows of the iterations format.
    virtual void Iteration(std::int32_t /*layer*/, std::int32_t /*iteration*/, double /*maxChange*/,
                           double /*residual*/) {}
    virtual void Finish() {}
};

// The writer of format, after leading (the header comments, or JSON's head up to its layers) and
// the format's header. s is the state the layers come from: read at every layer, for its grid.
// A study's format has no layer text: std::invalid_argument.
std::unique_ptr<LayerText> MakeLayerText(OutputFormat format, const solver::SolverState& s, char decimalSeparator,
                                         OutputWriter& out, std::string_view leading = {});

// One row of the iterations format: layer,iteration,max_change,residual.
void AppendIterationRow(OutputWriter& out, std::int32_t layer, std::int32_t iteration, double maxChange,
                        double residual);

}  // namespace cli
