/*
 * Turns absolute times into the distinct grid layers closest to them.
 */
#include "analysis/chosen_layers.h"

#include <algorithm>
#include <cmath>

#include "solver/solver_state.h"

namespace analysis {

std::vector<std::int32_t> NearestLayers(const std::vector<double>& times, std::int32_t timeSteps, std::int32_t first) {
    std::vector<std::int32_t> layers;
    for (const double t : times) {
        const auto n = static_cast<std::int32_t>(std::lround((t - solver::StartTime) * timeSteps));
        // With 100 steps, StartTime + 0.254 gives 25, and StartTime + 1.2 gives 120, clamped to
        // 100.
        layers.push_back(std::clamp(n, first, timeSteps));
    }
    // unique drops only adjacent repeats, so the sort must come first.
    std::sort(layers.begin(), layers.end());
    layers.erase(std::unique(layers.begin(), layers.end()), layers.end());
    return layers;
}

}  // namespace analysis
