// The figures' data, before any drawing: the study's reference lines, the layers a figure
// chooses, and the thinning of a line for drawing. A picture can look right with these wrong (a
// reference line that rises where it must fall still crosses the plot).

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "cli/layer_figures.h"
#include "cli/study_figure.h"

namespace {

using cli::FigureLine;
using analysis::StudyRow;

StudyRow Row(double h, double max, double l1, double l2) {
    StudyRow row;
    row.H = h;
    row.Error.Max = max;
    row.Error.L1 = l1;
    row.Error.L2 = l2;
    return row;
}

const FigureLine* Find(const cli::Figure& figure, const std::string& name) {
    for (const FigureLine& line : figure.Lines)
        if (line.Name == name)
            return &line;
    return nullptr;
}

// The slope-p lines fall as h^p from the coarsest h, and stay within the errors' range, for
// studies whose errors fall fast, slowly, or rise.
TEST(StudyFigure, ReferenceLinesFallAsHToThePowerWithinTheErrorsRange) {
    const std::vector<std::vector<StudyRow>> studies = {
        // second order over four grids: the slope-2 line would reach far below the errors
        {Row(0.4, 4e-2, 3e-2, 2e-2), Row(0.2, 1e-2, 7e-3, 5e-3), Row(0.1, 2.5e-3, 1.8e-3, 1.2e-3),
         Row(0.05, 6e-4, 4e-4, 3e-4)},
        // errors that barely fall (sigma 0.05 at a steep front)
        {Row(0.4, 0.3, 0.2, 0.25), Row(0.2, 0.29, 0.19, 0.24), Row(0.1, 0.28, 0.18, 0.23)},
        // one error falls, the others rise
        {Row(0.4, 2e-3, 3e-3, 4e-3), Row(0.2, 5e-4, 3.5e-3, 4.5e-3)},
    };
    cli::Options options;
    options.SigmaText = "2";
    for (const auto& rows : studies) {
        SCOPED_TRACE(rows.size());
        const cli::Figure figure = cli::MakeStudyFigure(rows, options);
        double lo = INFINITY, hi = 0.0;
        for (const StudyRow& row : rows)
            for (const double e : {row.Error.Max, row.Error.L1, row.Error.L2}) {
                lo = std::min(lo, e);
                hi = std::max(hi, e);
            }
        for (const int order : {1, 2}) {
            const FigureLine* line = Find(figure, "order " + std::to_string(order));
            ASSERT_NE(line, nullptr) << order;
            ASSERT_EQ(line->X.size(), 2u);
            // From the coarsest h down, in ascending x as every line is given.
            EXPECT_EQ(line->X[1], rows.front().H);
            EXPECT_LT(line->X[0], line->X[1]);
            EXPECT_GE(line->X[0], rows.back().H);
            const double slope = std::log(line->Y[1] / line->Y[0]) / std::log(line->X[1] / line->X[0]);
            EXPECT_NEAR(slope, order, 1e-9);
            for (const double y : line->Y) {
                EXPECT_GE(y, lo * (1 - 1e-12));
                EXPECT_LE(y, hi * (1 + 1e-12));
            }
        }
    }
}

// One grid has no slope to show, nor has a study whose smallest error is the coarsest grid's:
// their points alone, one line per norm.
TEST(StudyFigure, WithoutRoomToFallThereAreNoReferenceLines) {
    cli::Options options;
    options.SigmaText = "2";
    const std::vector<std::vector<StudyRow>> studies = {{Row(0.4, 0.2, 0.5, 0.3)},
                                                        {Row(0.4, 1e-3, 1e-3, 1e-3), Row(0.2, 2e-3, 2e-3, 2e-3)}};
    for (const auto& rows : studies) {
        const cli::Figure figure = cli::MakeStudyFigure(rows, options);
        ASSERT_EQ(figure.Lines.size(), 3u);
        for (const FigureLine& line : figure.Lines) {
            EXPECT_TRUE(line.Marked);
            EXPECT_EQ(line.X.size(), rows.size());
        }
    }
}

TEST(LayerFigures, ChosenLayersAreTheNearestWithoutRepeats) {
    cli::Options options;
    const struct {
        int timeSteps;
        std::vector<double> times;
        std::int32_t first;
        std::vector<std::int32_t> layers;
    } cases[] = {
        {10, {}, 0, {0, 3, 5, 8, 10}},   {100, {}, 0, {0, 25, 50, 75, 100}},
        {3, {}, 0, {0, 1, 2, 3}},        {1, {}, 0, {0, 1}},
        {10, {}, 1, {1, 3, 6, 8, 10}},   {5, {2, 1, 1.5}, 0, {0, 3, 5}},
        {10, {1.5, 1.52, 1.49}, 0, {5}}, {100000, {1.00001, 2}, 0, {1, 100000}},
        {10, {1, 2}, 1, {1, 10}},
    };
    for (const auto& c : cases) {
        options.Grid.TimeSteps = c.timeSteps;
        options.Times = c.times;
        EXPECT_EQ(cli::ChosenLayers(options, c.first), c.layers) << c.timeSteps;
    }
    EXPECT_EQ(cli::AnimationLayers(5), (std::vector<std::int32_t>{0, 1, 2, 3, 4, 5}));
    const std::vector<std::int32_t> many = cli::AnimationLayers(1000);
    EXPECT_EQ(many.size(), 200u);
    EXPECT_EQ(many.front(), 0);
    EXPECT_EQ(many.back(), 1000);
}

// A line of a million points thinned to 100 columns keeps its ends and, in every column, its
// lowest and highest value: the envelope a drawing of every point would show.
TEST(LayerFigures, ThinningKeepsTheEnvelopeAndTheEnds) {
    const int columns = 100;
    cli::LineEnvelope envelope(-1.0, 1.0, columns);
    const int count = 1'000'001;
    std::vector<double> lowest(columns, INFINITY), highest(columns, -INFINITY);
    for (int k = 0; k < count; ++k) {
        const double x = -1.0 + 2.0 * k / (count - 1);
        const double y = std::sin(300 * x) + ((k % 7) == 0 ? 0.5 : 0.0);  // a jagged line
        envelope.Add(x, y);
        const int column = std::min(static_cast<int>((x + 1.0) / 2.0 * columns), columns - 1);
        lowest[static_cast<std::size_t>(column)] = std::min(lowest[static_cast<std::size_t>(column)], y);
        highest[static_cast<std::size_t>(column)] = std::max(highest[static_cast<std::size_t>(column)], y);
    }
    const cli::LinePoints points = envelope.Points();
    EXPECT_LE(points.X.size(), 2u * columns + 2);
    EXPECT_TRUE(std::is_sorted(points.X.begin(), points.X.end()));
    EXPECT_EQ(points.X.front(), -1.0);
    EXPECT_EQ(points.X.back(), 1.0);
    std::vector<double> keptLow(columns, INFINITY), keptHigh(columns, -INFINITY);
    for (std::size_t j = 0; j < points.X.size(); ++j) {
        const int column = std::min(static_cast<int>((points.X[j] + 1.0) / 2.0 * columns), columns - 1);
        keptLow[static_cast<std::size_t>(column)] = std::min(keptLow[static_cast<std::size_t>(column)], points.Y[j]);
        keptHigh[static_cast<std::size_t>(column)] = std::max(keptHigh[static_cast<std::size_t>(column)], points.Y[j]);
    }
    EXPECT_EQ(keptLow, lowest);
    EXPECT_EQ(keptHigh, highest);

    // A short line is kept whole.
    cli::LineEnvelope few(0.0, 1.0, columns);
    for (int k = 0; k <= 10; ++k)
        few.Add(k / 10.0, k * k);
    EXPECT_EQ(few.Points().X.size(), 11u);
}

}  // namespace
