/*
 * Reduces one finished layer to three error norms in a single pass over its nodes, in checked
 * arithmetic.
 */
#include "analysis/layer_error.h"

#include <cmath>
#include <cstddef>

#include "platform/rtl/checked_math.h"

namespace analysis {

LayerError ComputeLayerError(const solver::SolverState& s, const solver::FinishedLayer& layer) {
    using rtl::CheckedAdd;
    using rtl::CheckedMul;
    using rtl::CheckedSub;
    double max = 0.0;
    double sum = 0.0;
    double squares = 0.0;
    for (std::size_t j = 0; j < layer.U.size(); ++j) {
        // Y is indexed by U's length, so it must be at least as long.
        const double d = std::fabs(CheckedSub(layer.U[j], layer.Y[j]));
        if (d > max)
            max = d;
        sum = CheckedAdd(sum, d);
        squares = CheckedAdd(squares, CheckedMul(d, d));
    }
    // TLayers counts from the start, so StartTime is added for absolute time.
    return {CheckedAdd(solver::StartTime, s.TLayers[static_cast<std::size_t>(layer.Layer)]), max,
            CheckedMul(s.SpaceStep, sum), std::sqrt(CheckedMul(s.SpaceStep, squares))};
}

}  // namespace analysis
