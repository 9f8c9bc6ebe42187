#pragma once
// The figures of one run as plain data (figure.h), built from the few layers they show: what
// lumbra-cli's --plot and the Python module's plot() share, so that both draw the same lines
// in the same colours under the same titles. Where the layers come from is the caller's: lumbra-cli
// gathers them from the layer stream as the run goes, Python from a finished Result.
//
//   solution     u against x at the chosen layers, the numerical solution solid, the reference
//                dashed in the same colour
//   errors       max, L1 and L2 error against t, on a logarithmic y axis
//   iterations   each chosen layer's largest change (solid) and residual (dashed) against the
//                iteration, on a logarithmic y axis with whole-number iterations, with eps
//
// Every line is thinned for drawing only (LineEnvelope): a line of more points than the picture has
// columns keeps, per column, its lowest and highest point (and the line's ends), which draw the
// same envelope.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "figures/figure.h"
#include "solver/solver.h"

namespace figures {

// "sigma = 2, sum-power conductivity, picard solver, N x M = 10 x 10, eps = 0.01", sigma as the
// user wrote it, the grid named by gridName ("first grid N x M" in a study's title).
std::string RunTitle(std::string_view sigmaText, const solver::GridOptions& grid, std::string_view gridName = "N x M");

// The layers nearest times (absolute, each at layer round((t - 1) M)), ascending without repeats;
// without times, five layers evenly spread from first to timeSteps (fewer when there are fewer).
std::vector<std::int32_t> ChosenLayers(const std::vector<double>& times, std::int32_t timeSteps, std::int32_t first);

// count layers evenly spread from first to last, both included, ascending without repeats.
std::vector<std::int32_t> EvenlySpread(std::int32_t first, std::int32_t last, std::int32_t count);

// The points of a line, ascending in x.
struct LinePoints {
    std::vector<double> X;
    std::vector<double> Y;
};

// A line thinned as it is fed, for columns columns across x0..x1: per column its lowest and
// highest point in x order, and the line's first and last point. A line of at most two points
// per column is kept whole.
class LineEnvelope {
public:
    LineEnvelope(double x0, double x1, int columns);
    void Add(double x, double y);
    LinePoints Points() const;

private:
    struct Column {
        std::int64_t Count = 0;
        double LowX = 0.0, LowY = 0.0, HighX = 0.0, HighY = 0.0;
    };
    double x0_;
    double x1_;
    std::vector<Column> columns_;
    LinePoints all_;  // while the line is still short enough to keep whole
    bool whole_ = true;
    double firstX_ = 0.0, firstY_ = 0.0, lastX_ = 0.0, lastY_ = 0.0;
    std::int64_t count_ = 0;
};

// One layer of the solution figure: its absolute time, u and the reference against x, thinned.
struct SolutionLayer {
    double Time = 0.0;
    LinePoints U;
    LinePoints Y;
};

// The solution figure of the layers, in their order; the lines of a grid of few nodes carry a mark
// at each point. Times in the legend are written with decimalSeparator.
Figure SolutionFigure(const std::string& title, const std::vector<SolutionLayer>& layers, std::int32_t spaceSteps,
                      char decimalSeparator);

// The errors figure: max, L1 and L2 against t, each thinned; yTitle names what they are errors against.
Figure ErrorsFigure(const std::string& title, const std::string& yTitle, const std::array<LinePoints, 3>& errors,
                    std::int32_t timeSteps);

// One chosen layer's iterations, whole (the figure thins them).
struct IterationLine {
    double Time = 0.0;
    std::vector<double> Iteration;
    std::vector<double> MaxChange;
    std::vector<double> Residual;
};

// The iterations figure, each layer's lines thinned to columns; a layer without iterations keeps
// its colour but draws nothing.
Figure IterationsFigure(const std::string& title, const std::vector<IterationLine>& layers, double eps, int columns,
                        char decimalSeparator);

}  // namespace figures
