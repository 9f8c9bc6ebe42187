#pragma once
// The progress line of a long run, on stderr: which grid, which layer, the time so far and an
// estimate of the time left,
//
//   grid 2 of 4, layer 37 of 160, 0:04 elapsed, about 0:11 left
//
// and, once a layer has lasted LongLayer, the iteration it has reached, so that a layer that
// iterates for long is seen to work rather than to hang:
//
//   layer 3 of 10, iteration 1200, 0:07 elapsed, about 0:40 left
//
// redrawn in place ("\r" ... "\033[K") at most a few times a second, and erased when the run ends
// (the destructor) or before anything else is written to stderr (Clear). The estimate counts a
// grid's work as its nodes times its layers, and extrapolates the rate of the layers finished so
// far; it is left out until the first layer has finished.
//
// While a line may be on the screen, SIGINT and SIGTERM erase it before they end the process as
// they would have: the output held back for stdout was never written, and its unnamed temporary
// file vanishes with the process. While a SignalDeferral holds them back (signal_deferral.h), they
// erase the line and leave the ending to the run.

#include <chrono>
#include <cstdint>
#include <vector>

#include "cli/options.h"
#include "solver/solver.h"

namespace cli {

// Whether a run shows the line (--progress, --no-progress, else whether stderr is a terminal) and
// after how long (at once when asked for, else once the run has lasted half a second).
bool ShowsProgress(const Options& options);
std::chrono::milliseconds DelayOfProgress(const Options& options);

class Progress {
public:
    // A layer that has lasted this long shows its iterations.
    static constexpr std::chrono::milliseconds LongLayer{500};

    // A disabled line draws nothing and costs one test per call. An enabled one appears once the
    // run has lasted delay (0: from the first update). grids: the run's grids, in order.
    Progress(int fd, bool enabled, std::chrono::milliseconds delay, const std::vector<solver::GridOptions>& grids);
    ~Progress();
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;

    bool Enabled() const { return enabled_; }
    // Grid k (0-based) starts.
    void StartGrid(int k);
    // Iteration (1, 2, ...) of layer (1..M) of the current grid has ended.
    void Tick(std::int32_t layer, std::int32_t iteration);
    // Erases the line, if one is shown.
    void Clear();
    // The tick to hand to the solver: empty when disabled, so that the solver is not even called.
    solver::IterationTick SolverTick();

private:
    using Clock = std::chrono::steady_clock;
    void Draw(std::int32_t layer, std::int32_t iteration, Clock::time_point now);

    int fd_;
    bool enabled_;
    std::chrono::milliseconds delay_;
    std::vector<solver::GridOptions> grids_;
    double totalWork_ = 0.0;
    double workBefore_ = 0.0;  // of the grids before the current one
    int grid_ = 0;
    Clock::time_point start_;
    Clock::time_point nextDraw_;
    std::int32_t layer_ = 0;  // the layer the last tick came from, and when its first tick came
    Clock::time_point layerStart_;
};

}  // namespace cli
