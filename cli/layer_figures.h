#pragma once
// The figures of one run, gathered from the layer stream as it runs (figures/layer_figure.h builds
// them):
//
//   report, csv   the solution figure at the chosen layers
//   errors        max, L1 and L2 error against t
//   iterations    each chosen layer's largest change and residual against the iteration
//   --animate     the solution figure at each of at most MaxFrames layers, on fixed axes
//
// LayerFigures watches the layer stream and keeps only what these need: the chosen layers, the
// errors and iterations as per-column envelopes, so that a figure of a grid of any size costs
// memory for a few layers, not N x M.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/layer_error.h"
#include "cli/options.h"
#include "figures/figure.h"
#include "figures/layer_figure.h"
#include "solver/layer_stream.h"
#include "solver/solver_state.h"

namespace cli {

// "sigma = 2, sum-power conductivity, picard solver, N x M = 10 x 10, eps = 0.01", the grid
// named by grid ("first grid N x M" in a study's title).
std::string RunTitle(const Options& options, std::string_view grid = "N x M");

// The layers nearest options.Times (each time t at layer round((t - 1) M)), ascending without
// repeats; without times, five layers evenly spread from first to M (fewer when M - first < 4).
std::vector<std::int32_t> ChosenLayers(const Options& options, std::int32_t first);

// The animation's layers: every layer while there are at most MaxFrames, else MaxFrames of them
// evenly spread, the first and the last included.
std::vector<std::int32_t> AnimationLayers(std::int32_t timeSteps);

using figures::AxisRange;
using figures::Figure;
using figures::FigureLine;
using figures::LineEnvelope;
using figures::LinePoints;

// What the figures need to know of a run beyond its options: where its times lie, its title, and
// its errors per layer. The default is the exercise's: t from 1 to 2, RunTitle, the errors against
// the self-similar reference.
struct FigureFrame {
    double StartTime = solver::StartTime;
    double EndTime = solver::StartTime + 1.0;
    std::string Title;  // empty: RunTitle(options)
    std::string ErrorsTitle = "error against the reference";
    // Empty: analysis::ComputeLayerError.
    std::function<analysis::LayerError(const solver::SolverState&, const solver::FinishedLayer&)> Errors;
};

class LayerFigures {
public:
    explicit LayerFigures(const Options& options, FigureFrame frame = {});

    // s: the state the layers come from, set up for the grid (XNodes, TLayers, SpaceStep).
    // Raises the overflow fault of an error sum, as the errors text does.
    void Layer(const solver::SolverState& s, const solver::FinishedLayer& layer);
    void Iteration(std::int32_t layer, std::int32_t iteration, double maxChange, double residual);

    // After the run: the figure --plot draws for the format, and the animation's frames.
    Figure MakeFigure(char decimalSeparator) const;
    std::vector<Figure> MakeAnimation(char decimalSeparator) const;

private:
    struct KeptLayer {
        std::int32_t Layer = 0;
        figures::SolutionLayer Lines;  // absolute time, u and y against x, thinned
    };
    const KeptLayer* Kept(std::int32_t layer) const;
    std::string Title() const;  // the frame's, or RunTitle
    Figure SolutionFigure(const std::vector<std::int32_t>& layers, char decimalSeparator) const;
    Figure ErrorsFigure() const;
    Figure IterationsFigure(char decimalSeparator) const;

    const Options& options_;
    FigureFrame frame_;
    int columns_;
    bool figure_;  // --plot draws one of these figures
    std::vector<std::int32_t> solutionLayers_;
    std::vector<std::int32_t> animationLayers_;
    std::vector<std::int32_t> iterationLayers_;
    std::vector<KeptLayer> kept_;         // ascending in layer
    std::vector<LineEnvelope> errors_;    // max, L1, L2 against t
    std::vector<figures::IterationLine> iterations_;  // per iterationLayers_ entry
};

}  // namespace cli
