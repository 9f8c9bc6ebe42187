#pragma once
// The layers a front end shows or keeps for a list of absolute times (lumbra-cli's --times, the
// Python module's keep): each time t picks the nearest layer, round((t - StartTime) M), so that
// every front end shows the same layer for the same time.

#include <cstdint>
#include <vector>

namespace analysis {

// The layers nearest times on a grid of timeSteps steps, clamped to first..timeSteps, ascending
// without repeats.
std::vector<std::int32_t> NearestLayers(const std::vector<double>& times, std::int32_t timeSteps, std::int32_t first);

}  // namespace analysis
