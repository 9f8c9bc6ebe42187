#include "cli/layer_figures.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <utility>

#include "analysis/choices.h"
#include "analysis/chosen_layers.h"
#include "analysis/run_description.h"
#include "platform/graphics/graphics.h"

namespace cli {

namespace {

// The lines' colours in the order of their layers: dark enough to read on white, apart enough to
// tell from one another; repeated beyond the eighth.
constexpr graphics::TColor LayerColors[] = {graphics::clBlue,  graphics::clRed,  graphics::clGreen,  graphics::clPurple,
                                            graphics::clOlive, graphics::clTeal, graphics::clMaroon, graphics::clNavy};

graphics::TColor LayerColor(std::size_t k) { return LayerColors[k % std::size(LayerColors)]; }

// Lines of at most this many points carry a mark at each.
constexpr std::size_t MostMarkedPoints = 41;

// "t = 1.5": six significant digits tell apart the layers of any grid up to a million steps.
std::string TimeName(double time, char separator) {
    char text[32];
    const auto [end, error] = std::to_chars(text, text + sizeof text, time, std::chars_format::general, 6);
    std::string s(text, error == std::errc() ? end : text);
    std::replace(s.begin(), s.end(), '.', separator);
    return "t = " + s;
}

std::vector<std::int32_t> EvenlySpread(std::int32_t first, std::int32_t last, std::int32_t count) {
    std::vector<std::int32_t> layers;
    for (std::int32_t k = 0; k < count; ++k) {
        const double at = first + static_cast<double>(last - first) * k / std::max(count - 1, 1);
        const auto n = static_cast<std::int32_t>(std::lround(at));
        if (layers.empty() || n > layers.back())
            layers.push_back(n);
    }
    return layers;
}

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
    return "sigma = " + options.SigmaText + ", " + std::string(analysis::ConductivityName(options.Grid.Conductivity)) +
           " conductivity, " + std::string(analysis::SolverName(options.Grid)) + " solver, " +
           std::string(grid) + " = " + std::to_string(options.Grid.SpaceSteps) + " x " + std::to_string(options.Grid.TimeSteps) +
           ", eps = " + analysis::ShortestText(options.Grid.Eps);
}

std::vector<std::int32_t> ChosenLayers(const Options& options, std::int32_t first) {
    const std::int32_t m = options.Grid.TimeSteps;
    first = std::min(first, m);
    if (options.Times.empty())
        return EvenlySpread(first, m, 5);
    return analysis::NearestLayers(options.Times, m, first);
}

std::vector<std::int32_t> AnimationLayers(std::int32_t timeSteps) {
    return EvenlySpread(0, timeSteps, std::min(timeSteps + 1, MaxFrames));
}

// ---- LineEnvelope ---------------------------------------------------------------------------------

LineEnvelope::LineEnvelope(double x0, double x1, int columns)
    : x0_(x0), x1_(x1), columns_(static_cast<std::size_t>(std::max(columns, 1))) {}

void LineEnvelope::Add(double x, double y) {
    if (count_ == 0) {
        firstX_ = x;
        firstY_ = y;
    }
    lastX_ = x;
    lastY_ = y;
    ++count_;
    if (whole_) {
        if (all_.X.size() < 2 * columns_.size()) {
            all_.X.push_back(x);
            all_.Y.push_back(y);
        } else {
            whole_ = false;
            all_ = {};
        }
    }
    const double span = x1_ - x0_;
    const double at = span > 0.0 ? (x - x0_) / span * static_cast<double>(columns_.size()) : 0.0;
    const auto k = static_cast<std::size_t>(std::clamp(at, 0.0, static_cast<double>(columns_.size() - 1)));
    Column& c = columns_[k];
    if (c.Count == 0 || y < c.LowY) {
        c.LowX = x;
        c.LowY = y;
    }
    if (c.Count == 0 || y > c.HighY) {
        c.HighX = x;
        c.HighY = y;
    }
    ++c.Count;
}

LinePoints LineEnvelope::Points() const {
    if (whole_)
        return all_;
    std::vector<std::pair<double, double>> points = {{firstX_, firstY_}, {lastX_, lastY_}};
    for (const Column& c : columns_)
        if (c.Count > 0) {
            points.emplace_back(c.LowX, c.LowY);
            points.emplace_back(c.HighX, c.HighY);
        }
    std::stable_sort(points.begin(), points.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    points.erase(std::unique(points.begin(), points.end()), points.end());
    LinePoints line;
    for (const auto& [x, y] : points) {
        line.X.push_back(x);
        line.Y.push_back(y);
    }
    return line;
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
        const auto n = static_cast<std::int32_t>(std::lround((t - frame.StartTime) / (frame.EndTime - frame.StartTime) * m));
        layers.push_back(std::clamp(n, std::min(first, m), m));
    }
    std::sort(layers.begin(), layers.end());
    layers.erase(std::unique(layers.begin(), layers.end()), layers.end());
    return layers;
}

}  // namespace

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
    }
}

void LayerFigures::Layer(const solver::SolverState& s, const solver::FinishedLayer& layer) {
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
    kept.Time = frame_.StartTime + s.TLayers[static_cast<std::size_t>(layer.Layer)];
    const double x0 = s.XNodes.front(), x1 = s.XNodes.back();
    LineEnvelope u(x0, x1, columns_), y(x0, x1, columns_);
    for (std::size_t j = 0; j < layer.U.size(); ++j) {
        u.Add(s.XNodes[j], layer.U[j]);
        y.Add(s.XNodes[j], layer.Y[j]);
    }
    kept.U = u.Points();
    kept.Y = y.Points();
    kept_.push_back(std::move(kept));
}

void LayerFigures::Iteration(std::int32_t layer, std::int32_t iteration, double maxChange, double residual) {
    const auto at = std::lower_bound(iterationLayers_.begin(), iterationLayers_.end(), layer);
    if (at == iterationLayers_.end() || *at != layer)
        return;
    IterationLine& line = iterations_[static_cast<std::size_t>(at - iterationLayers_.begin())];
    line.Iteration.push_back(iteration);
    line.MaxChange.push_back(maxChange);
    line.Residual.push_back(residual);
}

const LayerFigures::KeptLayer* LayerFigures::Kept(std::int32_t layer) const {
    const auto at = std::lower_bound(kept_.begin(), kept_.end(), layer,
                                     [](const KeptLayer& k, std::int32_t n) { return k.Layer < n; });
    return at != kept_.end() && at->Layer == layer ? &*at : nullptr;
}

Figure LayerFigures::SolutionFigure(const std::vector<std::int32_t>& layers, char decimalSeparator) const {
    Figure figure;
    figure.Title = frame_.Title.empty() ? RunTitle(options_) : frame_.Title;
    figure.XTitle = "x";
    figure.YTitle = "u";
    const bool marked = static_cast<std::size_t>(options_.Grid.SpaceSteps) + 1 <= MostMarkedPoints;
    std::size_t k = 0;
    for (const std::int32_t n : layers) {
        const KeptLayer* layer = Kept(n);
        if (!layer)
            continue;
        const graphics::TColor color = LayerColor(k++);
        // The reference under the numerical solution: where the two agree, its dashes show on
        // either side of the thinner solid line.
        figure.Lines.push_back({"", color, false, true, 2, layer->Y.X, layer->Y.Y});
        figure.Lines.push_back(
            {TimeName(layer->Time, decimalSeparator), color, marked, false, 1, layer->U.X, layer->U.Y});
    }
    figure.Lines.push_back({"reference", graphics::clBlack, false, true, 2, {}, {}});
    return figure;
}

Figure LayerFigures::ErrorsFigure() const {
    Figure figure;
    figure.Title = frame_.Title.empty() ? RunTitle(options_) : frame_.Title;
    figure.XTitle = "t";
    figure.YTitle = frame_.ErrorsTitle;
    figure.YLogarithmic = true;
    const bool marked = static_cast<std::size_t>(options_.Grid.TimeSteps) + 1 <= MostMarkedPoints;
    const char* names[] = {"max error", "L1 error", "L2 error"};
    const graphics::TColor colors[] = {graphics::clRed, graphics::clBlue, graphics::clGreen};
    for (std::size_t k = 0; k < errors_.size(); ++k) {
        LinePoints line = errors_[k].Points();
        figure.Lines.push_back({names[k], colors[k], marked, false, 1, std::move(line.X), std::move(line.Y)});
    }
    return figure;
}

Figure LayerFigures::IterationsFigure(char decimalSeparator) const {
    Figure figure;
    figure.Title = frame_.Title.empty() ? RunTitle(options_) : frame_.Title;
    figure.XTitle = "iteration";
    figure.YTitle = "largest change, residual";
    figure.XWholeNumbers = true;
    figure.YLogarithmic = true;
    double most = 1.0;
    for (std::size_t k = 0; k < iterationLayers_.size(); ++k) {
        const IterationLine& line = iterations_[k];
        if (line.Iteration.empty())
            continue;
        most = std::max(most, line.Iteration.back());
        // (EndTime - StartTime) is 1 for the exercise: the same double as its layer / M.
        const double time = frame_.StartTime + static_cast<double>(iterationLayers_[k]) / options_.Grid.TimeSteps *
                                                   (frame_.EndTime - frame_.StartTime);
        const graphics::TColor color = LayerColor(k);
        const bool marked = line.Iteration.size() <= MostMarkedPoints;
        LineEnvelope change(line.Iteration.front(), line.Iteration.back(), columns_);
        LineEnvelope residual(line.Iteration.front(), line.Iteration.back(), columns_);
        for (std::size_t j = 0; j < line.Iteration.size(); ++j) {
            change.Add(line.Iteration[j], line.MaxChange[j]);
            residual.Add(line.Iteration[j], line.Residual[j]);
        }
        LinePoints points = residual.Points();
        figure.Lines.push_back({"", color, false, true, 1, std::move(points.X), std::move(points.Y)});
        points = change.Points();
        figure.Lines.push_back(
            {TimeName(time, decimalSeparator), color, marked, false, 1, std::move(points.X), std::move(points.Y)});
    }
    // A layer's iterations stop at the first change of at most eps.
    figure.Lines.push_back(
        {"eps", graphics::clGray, false, true, 1, {1.0, most}, {options_.Grid.Eps, options_.Grid.Eps}});
    // Keys to the two line styles each layer's colour is drawn in.
    figure.Lines.push_back({"largest change", graphics::clBlack, false, false, 1, {}, {}});
    figure.Lines.push_back({"residual", graphics::clBlack, false, true, 1, {}, {}});
    return figure;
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
        if (first) {
            xLo = xHi = layer->U.X.front();
            yLo = yHi = layer->U.Y.front();
            first = false;
        }
        Span(layer->U.X, xLo, xHi);
        Span(layer->U.Y, yLo, yHi);
        Span(layer->Y.Y, yLo, yHi);
        frames.push_back(SolutionFigure({n}, decimalSeparator));
    }
    for (Figure& frame : frames) {
        frame.XRange = AxisRange{xLo, xHi};
        frame.YRange = AxisRange{yLo, yHi};
    }
    return frames;
}

}  // namespace cli
