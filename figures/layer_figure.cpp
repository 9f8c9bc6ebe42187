/*
 * Turns computed results into plain Figure records: solution layers, error norms and iteration
 * histories become coloured lines. Helpers choose which layers to show and name them by time.
 * Iteration histories pass through a LineEnvelope, which takes the points in ascending x and
 * returns a bounded number that still shows every column's extremes. Line styles shared by several
 * layers are explained through legend entries that have no points.
 */
#include "figures/layer_figure.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <utility>

#include "analysis/choices.h"
#include "analysis/chosen_layers.h"
#include "analysis/run_description.h"
#include "platform/graphics/graphics.h"

namespace figures {

namespace {

// The lines' colours in the order of their layers: dark enough to read on white, apart enough to
// tell from one another; repeated beyond the eighth.
constexpr graphics::TColor LayerColors[] = {graphics::clBlue,  graphics::clRed,  graphics::clGreen,  graphics::clPurple,
                                            graphics::clOlive, graphics::clTeal, graphics::clMaroon, graphics::clNavy};

// Wraps around, so the ninth layer (k = 8) is blue again.
graphics::TColor LayerColor(std::size_t k) { return LayerColors[k % std::size(LayerColors)]; }

// Lines of at most this many points carry a mark at each.
constexpr std::size_t MostMarkedPoints = 41;

// "t = 1.5": six significant digits tell apart the layers of any grid up to a million steps.
std::string TimeName(double time, char separator) {
    char text[32];
    // to_chars ignores the locale and writes '.', which is what makes the replacement below
    // reliable.
    const auto [end, error] = std::to_chars(text, text + sizeof text, time, std::chars_format::general, 6);
    std::string s(text, error == std::errc() ? end : text);
    std::replace(s.begin(), s.end(), '.', separator);
    return "t = " + s;
}

}  // namespace

std::string RunTitle(std::string_view sigmaText, const solver::GridOptions& grid, std::string_view gridName) {
    return "sigma = " + std::string(sigmaText) + ", " + std::string(analysis::ConductivityName(grid.Conductivity)) +
           " conductivity, " + std::string(analysis::SolverName(grid)) + " solver, " + std::string(gridName) + " = " +
           std::to_string(grid.SpaceSteps) + " x " + std::to_string(grid.TimeSteps) +
           ", eps = " + analysis::ShortestText(grid.Eps);
}

// Rounds count equally spaced positions to whole layers. From 0 to 10 with count 4 the positions
// 0, 3.33, 6.67 and 10 give 0, 3, 7 and 10.
std::vector<std::int32_t> EvenlySpread(std::int32_t first, std::int32_t last, std::int32_t count) {
    std::vector<std::int32_t> layers;
    for (std::int32_t k = 0; k < count; ++k) {
        // The divisor is at least 1, so a count of 1 yields just first. The product is formed in
        // double, where it cannot overflow 32 bits.
        const double at = first + static_cast<double>(last - first) * k / std::max(count - 1, 1);
        const auto n = static_cast<std::int32_t>(std::lround(at));
        // A short range rounds several positions to one layer; keeping only increasing values
        // drops the repeats. From 0 to 2 with count 5, the rounded 0, 1, 1, 2, 2 become 0, 1, 2.
        if (layers.empty() || n > layers.back())
            layers.push_back(n);
    }
    return layers;
}

std::vector<std::int32_t> ChosenLayers(const std::vector<double>& times, std::int32_t timeSteps, std::int32_t first) {
    // Keeps first from passing the last layer, which would turn the spread's range backwards.
    first = std::min(first, timeSteps);
    if (times.empty())
        return EvenlySpread(first, timeSteps, 5);
    return analysis::NearestLayers(times, timeSteps, first);
}

// ---- LineEnvelope ---------------------------------------------------------------------------------

LineEnvelope::LineEnvelope(double x0, double x1, int columns)
    : x0_(x0), x1_(x1), columns_(static_cast<std::size_t>(std::max(columns, 1))) {}

// Files every point in its column's low and high, and also keeps the raw points while there are
// few. Points must come in ascending x, since the first and last ones added are taken as the
// line's ends.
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
            // The raw points can go without loss, because the columns have been filled from the
            // first point on.
            whole_ = false;
            all_ = {};
        }
    }
    const double span = x1_ - x0_;
    // With x0 = 1, x1 = 101 and 50 columns, x = 51 falls in column 25. x = 101 gives 50, which the
    // clamp below brings back to the last column, 49. A span of zero puts everything in column 0.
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

// Returns at most 2 * columns + 2 points once the raw ones are dropped. An envelope that received
// nothing is still whole and returns an empty line.
LinePoints LineEnvelope::Points() const {
    if (whole_)
        return all_;
    // The ends are added explicitly, as they need not be extremes of their columns and the line
    // would otherwise stop short.
    std::vector<std::pair<double, double>> points = {{firstX_, firstY_}, {lastX_, lastY_}};
    for (const Column& c : columns_)
        if (c.Count > 0) {
            points.emplace_back(c.LowX, c.LowY);
            points.emplace_back(c.HighX, c.HighY);
        }
    // A column's low may lie to the right of its high, so the points are put back in x order. A
    // column holding one point has supplied it twice; sorting leaves the copies adjacent for
    // unique to remove.
    std::stable_sort(points.begin(), points.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    points.erase(std::unique(points.begin(), points.end()), points.end());
    LinePoints line;
    for (const auto& [x, y] : points) {
        line.X.push_back(x);
        line.Y.push_back(y);
    }
    return line;
}

// ---- The figures --------------------------------------------------------------------------------

Figure SolutionFigure(const std::string& title, const std::vector<SolutionLayer>& layers, std::int32_t spaceSteps,
                      char decimalSeparator) {
    Figure figure;
    figure.Title = title;
    figure.XTitle = "x";
    figure.YTitle = "u";
    // 40 space steps make 41 nodes and are still marked; 41 steps are not.
    const bool marked = static_cast<std::size_t>(spaceSteps) + 1 <= MostMarkedPoints;
    std::size_t k = 0;
    for (const SolutionLayer& layer : layers) {
        const graphics::TColor color = LayerColor(k++);
        // The reference under the numerical solution: where the two agree, its dashes show on
        // either side of the thinner solid line.
        figure.Lines.push_back({"", color, false, true, 2, layer.Y.X, layer.Y.Y});
        // Only this line of the pair is named, so a layer has one legend entry.
        figure.Lines.push_back({TimeName(layer.Time, decimalSeparator), color, marked, false, 1, layer.U.X, layer.U.Y});
    }
    figure.Lines.push_back({"reference", graphics::clBlack, false, true, 2, {}, {}});
    return figure;
}

Figure ErrorsFigure(const std::string& title, const std::string& yTitle, const std::array<LinePoints, 3>& errors,
                    std::int32_t timeSteps) {
    Figure figure;
    figure.Title = title;
    figure.XTitle = "t";
    figure.YTitle = yTitle;
    figure.YLogarithmic = true;
    const bool marked = static_cast<std::size_t>(timeSteps) + 1 <= MostMarkedPoints;
    const char* names[] = {"max error", "L1 error", "L2 error"};
    const graphics::TColor colors[] = {graphics::clRed, graphics::clBlue, graphics::clGreen};
    for (std::size_t k = 0; k < errors.size(); ++k)
        figure.Lines.push_back({names[k], colors[k], marked, false, 1, errors[k].X, errors[k].Y});
    return figure;
}

Figure IterationsFigure(const std::string& title, const std::vector<IterationLine>& layers, double eps, int columns,
                        char decimalSeparator) {
    Figure figure;
    figure.Title = title;
    figure.XTitle = "iteration";
    figure.YTitle = "largest change, residual";
    figure.XWholeNumbers = true;
    figure.YLogarithmic = true;
    double most = 1.0;
    for (std::size_t k = 0; k < layers.size(); ++k) {
        const IterationLine& line = layers[k];
        // A layer without iterations is skipped before front() and back() are used. Colours follow
        // k, so the remaining layers keep theirs.
        if (line.Iteration.empty())
            continue;
        // Tracks the longest history, so that the eps line below runs from 1 to its last
        // iteration.
        most = std::max(most, line.Iteration.back());
        const graphics::TColor color = LayerColor(k);
        // Judged by the history's full length, not by what the envelope leaves of it.
        const bool marked = line.Iteration.size() <= MostMarkedPoints;
        LineEnvelope change(line.Iteration.front(), line.Iteration.back(), columns);
        LineEnvelope residual(line.Iteration.front(), line.Iteration.back(), columns);
        for (std::size_t j = 0; j < line.Iteration.size(); ++j) {
            change.Add(line.Iteration[j], line.MaxChange[j]);
            residual.Add(line.Iteration[j], line.Residual[j]);
        }
        LinePoints points = residual.Points();
        figure.Lines.push_back({"", color, false, true, 1, std::move(points.X), std::move(points.Y)});
        // Assigning afresh makes points usable again after its vectors were moved into the
        // residual's line.
        points = change.Points();
        figure.Lines.push_back(
            {TimeName(line.Time, decimalSeparator), color, marked, false, 1, std::move(points.X), std::move(points.Y)});
    }
    // A layer's iterations stop at the first change of at most eps.
    figure.Lines.push_back({"eps", graphics::clGray, false, true, 1, {1.0, most}, {eps, eps}});
    // Keys to the two line styles each layer's colour is drawn in.
    figure.Lines.push_back({"largest change", graphics::clBlack, false, false, 1, {}, {}});
    figure.Lines.push_back({"residual", graphics::clBlack, false, true, 1, {}, {}});
    return figure;
}

}  // namespace figures
