/*
 * Picks the layers a run's figures need, collects them while the run streams past, and builds the
 * figures afterwards. The constructor settles which layers, errors and iterations are wanted,
 * since a layer that has gone by cannot be fetched again. Layer and Iteration then store thinned
 * copies, and MakeFigure and MakeAnimation read only those. Layers have to arrive in ascending
 * order, because kept_ is searched by bisection.
 */
#include "cli/layer_figures.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>


namespace cli {

namespace {

// Needs an ascending list, as the binary search would miss entries in any other.
bool Contains(const std::vector<std::int32_t>& layers, std::int32_t n) {
    return std::binary_search(layers.begin(), layers.end(), n);
}

// Both ends of the values a line holds, folded into lo..hi.
void Span(const std::vector<double>& values, double& lo, double& hi) {
    for (const double v : values) {
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
}

}  // namespace

std::string RunTitle(const Options& options, std::string_view grid) {
    return figures::RunTitle(options.SigmaText, options.Grid, grid);
}

std::vector<std::int32_t> ChosenLayers(const Options& options, std::int32_t first) {
    return figures::ChosenLayers(options.Times, options.Grid.TimeSteps, first);
}

// Steps 0..M make M + 1 layers, so M = 10 asks for 11 frames unless MaxFrames is smaller.
std::vector<std::int32_t> AnimationLayers(std::int32_t timeSteps) {
    return figures::EvenlySpread(0, timeSteps, std::min(timeSteps + 1, MaxFrames));
}

// ---- LayerFigures -------------------------------------------------------------------------------

namespace {

// The layers nearest the chosen times of a run from start to end (round((t - start)/(end - start) M),
// from first on), or the exercise's ChosenLayers.
std::vector<std::int32_t> FrameLayers(const Options& options, std::int32_t first, const FigureFrame& frame) {
    if (options.Times.empty() || (frame.StartTime == solver::StartTime && frame.EndTime == solver::StartTime + 1.0))
        return ChosenLayers(options, first);
    const std::int32_t m = options.Grid.TimeSteps;
    std::vector<std::int32_t> layers;
    for (const double t : options.Times) {
        // For a run from 0 to 2 with M = 10, t = 0.5 gives 0.25 * 10 = 2.5, which lround takes
        // away from zero to layer 3.
        const auto n = static_cast<std::int32_t>(std::lround((t - frame.StartTime) / (frame.EndTime - frame.StartTime) * m));
        // With first = 1 a time at the start gives layer 1, not 0. The min keeps the lower bound
        // from passing m, which std::clamp requires.
        layers.push_back(std::clamp(n, std::min(first, m), m));
    }
    std::sort(layers.begin(), layers.end());
    // unique drops only neighbours, so the sort has to come first. Two times nearest the same
    // layer then give one line.
    layers.erase(std::unique(layers.begin(), layers.end()), layers.end());
    return layers;
}

}  // namespace

// options is kept by reference and must outlive this object. columns_ follows the wider of the two
// pictures in scaled pixels: widths 800 and 640 at scale 2 give 1601.
LayerFigures::LayerFigures(const Options& options, FigureFrame frame)
    : options_(options),
      frame_(std::move(frame)),
      columns_(static_cast<int>(std::max(options.ChartWidth, options.AnimationWidth) * options.Scale) + 1),
      figure_(options.Figure && options.Chart == ChartKind::Figure) {
    if (figure_ && (options.Format == OutputFormat::Report || options.Format == OutputFormat::Csv ||
                    options.Format == OutputFormat::Json))
        solutionLayers_ = FrameLayers(options, 0, frame_);
    if (options.AnimationPath)
        animationLayers_ = AnimationLayers(options.Grid.TimeSteps);
    if (figure_ && options.Format == OutputFormat::Errors)
        for (int k = 0; k < 3; ++k)
            errors_.emplace_back(frame_.StartTime, frame_.EndTime, columns_);
    if (figure_ && options.Format == OutputFormat::Iterations) {
        iterationLayers_ = FrameLayers(options, 1, frame_);
        iterations_.resize(iterationLayers_.size());
        // The time is the layer's own, not the one asked for: layer 3 of 10 in a run from 1 to 2
        // is at 1.3.
        for (std::size_t k = 0; k < iterations_.size(); ++k)
            iterations_[k].Time = frame_.StartTime + static_cast<double>(iterationLayers_[k]) / options.Grid.TimeSteps *
                                                         (frame_.EndTime - frame_.StartTime);
    }
}

void LayerFigures::Layer(const solver::SolverState& s, const solver::FinishedLayer& layer) {
    // Comes before the early return below, as the error curves need every layer and not just the
    // chosen ones. The order max, L1, L2 is the one ErrorsFigure passes on.
    if (!errors_.empty()) {
        const analysis::LayerError e = frame_.Errors ? frame_.Errors(s, layer) : analysis::ComputeLayerError(s, layer);
        errors_[0].Add(e.Time, e.Max);
        errors_[1].Add(e.Time, e.L1);
        errors_[2].Add(e.Time, e.L2);
    }
    if (!Contains(solutionLayers_, layer.Layer) && !Contains(animationLayers_, layer.Layer))
        return;
    KeptLayer kept;
    kept.Layer = layer.Layer;
    kept.Lines.Time = frame_.StartTime + s.TLayers[static_cast<std::size_t>(layer.Layer)];
    const double x0 = s.XNodes.front(), x1 = s.XNodes.back();
    LineEnvelope u(x0, x1, columns_), y(x0, x1, columns_);
    for (std::size_t j = 0; j < layer.U.size(); ++j) {
        u.Add(s.XNodes[j], layer.U[j]);
        y.Add(s.XNodes[j], layer.Y[j]);
    }
    kept.Lines.U = u.Points();
    kept.Lines.Y = y.Points();
    // Appending keeps kept_ ascending only while layers come in order, and Kept relies on that.
    kept_.push_back(std::move(kept));
}

void LayerFigures::Iteration(std::int32_t layer, std::int32_t iteration, double maxChange, double residual) {
    const auto at = std::lower_bound(iterationLayers_.begin(), iterationLayers_.end(), layer);
    // lower_bound gives the first entry not below layer, which may be a later one, so equality is
    // tested too.
    if (at == iterationLayers_.end() || *at != layer)
        return;
    figures::IterationLine& line = iterations_[static_cast<std::size_t>(at - iterationLayers_.begin())];
    line.Iteration.push_back(iteration);
    line.MaxChange.push_back(maxChange);
    line.Residual.push_back(residual);
}

// Gives null for a layer that was not kept. The pointer leads into kept_, so a later call of Layer
// may invalidate it.
const LayerFigures::KeptLayer* LayerFigures::Kept(std::int32_t layer) const {
    const auto at = std::lower_bound(kept_.begin(), kept_.end(), layer,
                                     [](const KeptLayer& k, std::int32_t n) { return k.Layer < n; });
    return at != kept_.end() && at->Layer == layer ? &*at : nullptr;
}

std::string LayerFigures::Title() const { return frame_.Title.empty() ? RunTitle(options_) : frame_.Title; }

Figure LayerFigures::SolutionFigure(const std::vector<std::int32_t>& layers, char decimalSeparator) const {
    std::vector<figures::SolutionLayer> lines;
    for (const std::int32_t n : layers)
        if (const KeptLayer* layer = Kept(n))
            lines.push_back(layer->Lines);
    return figures::SolutionFigure(Title(), lines, options_.Grid.SpaceSteps, decimalSeparator);
}

Figure LayerFigures::ErrorsFigure() const {
    std::array<LinePoints, 3> lines;
    for (std::size_t k = 0; k < errors_.size() && k < lines.size(); ++k)
        lines[k] = errors_[k].Points();
    return figures::ErrorsFigure(Title(), frame_.ErrorsTitle, lines, options_.Grid.TimeSteps);
}

Figure LayerFigures::IterationsFigure(char decimalSeparator) const {
    return figures::IterationsFigure(Title(), iterations_, options_.Grid.Eps, columns_, decimalSeparator);
}

Figure LayerFigures::MakeFigure(char decimalSeparator) const {
    switch (options_.Format) {
    case OutputFormat::Errors:
        return ErrorsFigure();
    case OutputFormat::Iterations:
        return IterationsFigure(decimalSeparator);
    case OutputFormat::Report:
    case OutputFormat::Csv:
    case OutputFormat::Json:
    case OutputFormat::Study:
    case OutputFormat::StudyJson:
        break;
    }
    // Reached by the formats that break out of the switch; solutionLayers_ is filled for report,
    // csv and json.
    return SolutionFigure(solutionLayers_, decimalSeparator);
}

std::vector<Figure> LayerFigures::MakeAnimation(char decimalSeparator) const {
    std::vector<Figure> frames;
    // One pair of ranges for every frame: the values of all of them.
    double xLo = 0.0, xHi = 0.0, yLo = 0.0, yHi = 0.0;
    bool first = true;
    for (const std::int32_t n : animationLayers_) {
        const KeptLayer* layer = Kept(n);
        if (!layer)
            continue;
        // The ranges start from the first layer's own values; starting from 0 would stretch the
        // axes to include 0 even where no value is near it.
        if (first) {
            xLo = xHi = layer->Lines.U.X.front();
            yLo = yHi = layer->Lines.U.Y.front();
            first = false;
        }
        Span(layer->Lines.U.X, xLo, xHi);
        Span(layer->Lines.U.Y, yLo, yHi);
        Span(layer->Lines.Y.Y, yLo, yHi);
        frames.push_back(SolutionFigure({n}, decimalSeparator));
    }
    // A second pass, because the common ranges are known only after the last frame's values are
    // in.
    for (Figure& frame : frames) {
        frame.XRange = AxisRange{xLo, xHi};
        frame.YRange = AxisRange{yLo, yHi};
    }
    return frames;
}

}  // namespace cli
