/*
 * Keeps one status line on a descriptor during a long run and erases it afterwards. The solver's
 * ticks reach Tick, which calls Draw once the next redraw is due; with several grids, StartGrid
 * must come before each grid's ticks so that earlier work is counted. While it lives, an enabled
 * Progress also handles SIGINT and SIGTERM, sharing the file-wide shownOn with the handler, so
 * enabled objects should not overlap.
 */
#include "cli/progress.h"

#include <unistd.h>

#include <csignal>
#include <string>

#include "cli/output_writer.h"
#include "cli/signal_deferral.h"

namespace cli {

bool ShowsProgress(const Options& options) { return options.Progress.value_or(::isatty(STDERR_FILENO) == 1); }
// An explicit choice, on or off, also drops the half-second wait before the first line.
std::chrono::milliseconds DelayOfProgress(const Options& options) {
    return options.Progress ? std::chrono::milliseconds(0) : std::chrono::milliseconds(500);
}

namespace {

constexpr auto RedrawInterval = std::chrono::milliseconds(250);
constexpr char Erase[] = "\r\033[K";

// What the signal handler needs: the descriptor of a line now on the screen, or -1.
volatile std::sig_atomic_t shownOn = -1;

struct sigaction previousInt;
struct sigaction previousTerm;

extern "C" void EraseAndEnd(int signal) {
    if (shownOn >= 0) {
        // write is async-signal-safe; nothing can be done about a failure here.
        [[maybe_unused]] const ssize_t n = ::write(shownOn, Erase, sizeof Erase - 1);
        shownOn = -1;
    }
    // A run that must clean up first ends itself once it has.
    if (DeferSignal(signal))
        return;
    // The signal is blocked while its handler runs, so the raise takes effect on return; with the
    // default action restored, the process then ends by that signal.
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

// m:ss, or h:mm:ss from an hour on.
std::string Duration(double seconds) {
    // Rounds to the nearest second: 59.6 gives 1:00 and 3725.2 gives 1:02:05.
    const auto whole = static_cast<long long>(seconds + 0.5);
    const long long h = whole / 3600, m = whole / 60 % 60, s = whole % 60;
    const auto twoDigits = [](long long v) { return std::string(v < 10 ? "0" : "") + std::to_string(v); };
    return h > 0 ? std::to_string(h) + ":" + twoDigits(m) + ":" + twoDigits(s) : std::to_string(m) + ":" + twoDigits(s);
}

double Work(const solver::GridOptions& grid) {
    return (static_cast<double>(grid.SpaceSteps) + 1.0) * static_cast<double>(grid.TimeSteps);
}

}  // namespace

Progress::Progress(int fd, bool enabled, std::chrono::milliseconds delay, const std::vector<solver::GridOptions>& grids)
    : fd_(fd), enabled_(enabled && !grids.empty()), delay_(delay), grids_(grids), start_(Clock::now()) {
    nextDraw_ = start_ + delay_;
    for (const solver::GridOptions& grid : grids_)
        totalWork_ += Work(grid);
    if (enabled_) {
        struct sigaction action {};
        action.sa_handler = EraseAndEnd;
        sigemptyset(&action.sa_mask);
        ::sigaction(SIGINT, &action, &previousInt);
        ::sigaction(SIGTERM, &action, &previousTerm);
    }
}

Progress::~Progress() {
    Clear();
    if (enabled_) {
        ::sigaction(SIGINT, &previousInt, nullptr);
        ::sigaction(SIGTERM, &previousTerm, nullptr);
    }
}

void Progress::StartGrid(int k) {
    if (!enabled_)
        return;
    workBefore_ = 0.0;
    for (int g = 0; g < k; ++g)
        workBefore_ += Work(grids_[static_cast<std::size_t>(g)]);
    grid_ = k;
    // Makes the first tick on layer 1 restart the layer's clock, even if the previous grid also
    // ended on layer 1.
    layer_ = 0;
}

void Progress::Tick(std::int32_t layer, std::int32_t iteration) {
    if (!enabled_)
        return;
    const Clock::time_point now = Clock::now();
    if (layer != layer_) {
        layer_ = layer;
        layerStart_ = now;
    }
    if (now >= nextDraw_)
        Draw(layer, iteration, now);
}

solver::IterationTick Progress::SolverTick() {
    if (!enabled_)
        return {};
    return [this](std::int32_t layer, std::int32_t iteration) { Tick(layer, iteration); };
}

void Progress::Draw(std::int32_t layer, std::int32_t iteration, Clock::time_point now) {
    nextDraw_ = now + RedrawInterval;
    const double elapsed = std::chrono::duration<double>(now - start_).count();
    const solver::GridOptions& grid = grids_[static_cast<std::size_t>(grid_)];
    std::string line = "\r";
    if (grids_.size() > 1)
        line += "grid " + std::to_string(grid_ + 1) + " of " + std::to_string(grids_.size()) + ", ";
    line += "layer " + std::to_string(layer) + " of " + std::to_string(grid.TimeSteps) + ", ";
    if (now - layerStart_ >= LongLayer)
        line += "iteration " + std::to_string(iteration) + ", ";
    line += Duration(elapsed) + " elapsed";
    // Counts only finished layers. With 8 space and 4 time steps the total is 36; on layer 3 done
    // is 18, so 10 s elapsed gives about 10 s left. On the very first layer done is 0 and no
    // estimate is shown.
    const double done = workBefore_ + (static_cast<double>(grid.SpaceSteps) + 1.0) * (layer - 1);
    if (done > 0.0)
        line += ", about " + Duration(elapsed * (totalWork_ - done) / done) + " left";
    line += "\033[K";
    WriteAll(fd_, line);  // a progress line is not worth failing the run for
    shownOn = fd_;
}

void Progress::Clear() {
    if (shownOn < 0 || !enabled_)
        return;
    // Reset before the write, so a signal arriving in between does not erase the line again.
    shownOn = -1;
    WriteAll(fd_, Erase);
}

}  // namespace cli
