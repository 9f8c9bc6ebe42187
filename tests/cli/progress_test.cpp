// The progress line as drawn: a layer that lasts shows the iteration it has reached, a quick one
// does not, and a new grid's layer starts its own count. The line goes to a pipe read afterwards.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "cli/progress.h"

namespace {

// What Progress drew, each redraw as a line of its own (without "\r" and "\033[K").
class DrawnLines {
public:
    DrawnLines() {
        EXPECT_EQ(::pipe(fds_), 0);
        ::fcntl(fds_[0], F_SETFL, O_NONBLOCK);
    }
    ~DrawnLines() {
        ::close(fds_[0]);
        ::close(fds_[1]);
    }
    int Fd() const { return fds_[1]; }
    // The last line drawn since the previous call; empty when none was.
    std::string Last() {
        std::string text;
        char buffer[4096];
        for (ssize_t n; (n = ::read(fds_[0], buffer, sizeof buffer)) > 0;)
            text.append(buffer, static_cast<std::size_t>(n));
        const std::size_t end = text.rfind("\033[K");
        if (end == std::string::npos)
            return {};
        const std::size_t start = text.rfind('\r', end);
        return text.substr(start + 1, end - start - 1);
    }

private:
    int fds_[2] = {-1, -1};
};

void Wait(std::chrono::milliseconds d) { std::this_thread::sleep_for(d); }

solver::GridOptions Grid(std::int32_t n, std::int32_t m) {
    solver::GridOptions grid;
    grid.SpaceSteps = n;
    grid.TimeSteps = m;
    return grid;
}

constexpr auto Redraw = std::chrono::milliseconds(300);  // beyond the line's redraw interval

TEST(Progress, ALongLayerShowsTheIterationItHasReached) {
    DrawnLines drawn;
    cli::Progress progress(drawn.Fd(), true, std::chrono::milliseconds(0), {Grid(10, 10)});
    const auto tick = progress.SolverTick();
    tick(1, 1);
    EXPECT_EQ(drawn.Last(), "layer 1 of 10, 0:00 elapsed");
    // Layer 2 iterates past LongLayer: its line says how far.
    tick(2, 1);
    Wait(cli::Progress::LongLayer + Redraw);
    tick(2, 1200);
    EXPECT_EQ(drawn.Last().substr(0, 31), "layer 2 of 10, iteration 1200, ");
    // The next layer is a quick one again.
    Wait(Redraw);
    tick(3, 4);
    const std::string line = drawn.Last();
    EXPECT_TRUE(line.starts_with("layer 3 of 10, ")) << line;
    EXPECT_EQ(line.find("iteration"), std::string::npos) << line;
}

// Grids of one layer each: layer 1 of the second grid follows layer 1 of the first.
TEST(Progress, EachGridsLayerIsTimedFromItsOwnStart) {
    DrawnLines drawn;
    cli::Progress progress(drawn.Fd(), true, std::chrono::milliseconds(0), {Grid(10, 1), Grid(20, 1)});
    const auto tick = progress.SolverTick();
    progress.StartGrid(0);
    tick(1, 1);
    Wait(cli::Progress::LongLayer + Redraw);
    tick(1, 7);
    EXPECT_EQ(drawn.Last().substr(0, 40), "grid 1 of 2, layer 1 of 1, iteration 7, ");
    Wait(Redraw);
    // The next grid's layer 1 has only begun.
    progress.StartGrid(1);
    tick(1, 1);
    const std::string line = drawn.Last();
    EXPECT_TRUE(line.starts_with("grid 2 of 2, layer 1 of 1, ")) << line;
    EXPECT_EQ(line.find("iteration"), std::string::npos) << line;
}

}  // namespace
