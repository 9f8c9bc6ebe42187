// The figures' data, before any drawing: the study's reference lines, the layers a figure
// chooses, and the thinning of a line for drawing. A picture can look right with these wrong (a
// reference line that rises where it must fall still crosses the plot).

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "analysis/problem.h"
#include "cli/layer_figures.h"
#include "cli/problem_run.h"
#include "cli/study_figure.h"
#include "platform/graphics/graphics.h"
#include "solver/layer_stream.h"
#include "solver/problem.h"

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


// The run a figure is drawn from: options for a figure of the format, and the stream of its layers
// and iterations fed to LayerFigures as lumbra-cli feeds them.
struct FigureRun {
    cli::Options options;
    std::map<std::int32_t, std::vector<double>> u, y;  // per layer, as the solver finished it
    std::map<std::int32_t, std::vector<double>> changes, residuals;  // per layer, per iteration
    std::map<std::int32_t, double> times;

    FigureRun(cli::OutputFormat format, int spaceSteps, int timeSteps) {
        options.SigmaText = "2";
        options.Format = format;
        options.Figure = cli::FigureTarget{"figure.svg", cli::FigureFormat::Svg};
        options.Grid.SpaceSteps = spaceSteps;
        options.Grid.TimeSteps = timeSteps;
    }

    cli::Figure Draw() {
        cli::LayerFigures figures(options);
        solver::SolverState s;
        s.Sigma = 2.0;
        solver::StreamComputation(
            s, options.Grid,
            [&](const solver::FinishedLayer& layer) {
                u[layer.Layer].assign(layer.U.begin(), layer.U.end());
                y[layer.Layer].assign(layer.Y.begin(), layer.Y.end());
                times[layer.Layer] = solver::StartTime + s.TLayers[static_cast<std::size_t>(layer.Layer)];
                figures.Layer(s, layer);
            },
            [&](std::int32_t layer, std::int32_t, double change, double residual) {
                changes[layer].push_back(change);
                residuals[layer].push_back(residual);
                figures.Iteration(layer, static_cast<std::int32_t>(changes[layer].size()), change, residual);
            });
        return figures.MakeFigure('.');
    }
};

std::string TimeName(double t) {
    char text[32];
    std::snprintf(text, sizeof text, "t = %g", t);
    return text;
}

// The solution figure pairs each chosen layer's numerical solution (solid, named by its time)
// with the reference at the same layer (dashed, unnamed, in the same colour), each exactly as the
// solver finished it; a dashed key names the reference once.
TEST(LayerFigures, SolutionFigureDrawsTheReferenceDashedBesideTheSolution) {
    FigureRun run(cli::OutputFormat::Report, 10, 10);
    const cli::Figure figure = run.Draw();
    EXPECT_EQ(figure.Title, "sigma = 2, sum-power conductivity, picard solver, N x M = 10 x 10, eps = 0.01");
    const std::vector<std::int32_t> layers = {0, 3, 5, 8, 10};
    ASSERT_EQ(figure.Lines.size(), 2 * layers.size() + 1);
    for (std::size_t k = 0; k < layers.size(); ++k) {
        SCOPED_TRACE(layers[k]);
        const FigureLine& reference = figure.Lines[2 * k];
        const FigureLine& solution = figure.Lines[2 * k + 1];
        EXPECT_TRUE(reference.Dashed);
        EXPECT_EQ(reference.Name, "");
        EXPECT_EQ(reference.Y, run.y[layers[k]]);
        EXPECT_FALSE(solution.Dashed);
        EXPECT_EQ(solution.Name, TimeName(run.times[layers[k]]));
        EXPECT_EQ(solution.Y, run.u[layers[k]]);
        EXPECT_EQ(solution.X, reference.X);
        EXPECT_EQ(solution.Color, reference.Color);
        if (k > 0) {
            EXPECT_NE(solution.Color, figure.Lines[2 * k - 1].Color);
        }
    }
    // The two differ where the window's scheme misses the reference: the figure must show it.
    EXPECT_NE(figure.Lines[9].Y, figure.Lines[8].Y);
    const FigureLine& key = figure.Lines.back();
    EXPECT_EQ(key.Name, "reference");
    EXPECT_TRUE(key.Dashed);
    EXPECT_TRUE(key.X.empty());
}

// A line thinned for drawing keeps only points it was given: columns that no point falls in add
// nothing (a line over -2..-1 and 1..2 has no point near x = 0, let alone at (0, 0)).
TEST(LayerFigures, ThinningAddsNoPointOfItsOwn) {
    const struct {
        double x0, x1;
        int columns;
        std::vector<std::pair<double, double>> spans;  // x ranges the points fill
    } cases[] = {
        {-2.0, 2.0, 100, {{-2.0, -1.0}, {1.0, 2.0}}},
        {-2.0, 2.0, 641, {{-2.0, -1.9}, {1.9, 2.0}}},
        {1.0, 3.0, 10, {{1.0, 1.5}, {2.9, 3.0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.columns);
        cli::LineEnvelope envelope(c.x0, c.x1, c.columns);
        std::vector<std::pair<double, double>> given;
        for (const auto& [from, to] : c.spans)
            for (int k = 0; k <= 10 * c.columns; ++k) {
                const double x = from + (to - from) * k / (10 * c.columns);
                given.emplace_back(x, 1.0 + x * x);
                envelope.Add(x, 1.0 + x * x);
            }
        const cli::LinePoints points = envelope.Points();
        ASSERT_LT(points.X.size(), given.size()) << "thinned";
        for (std::size_t j = 0; j < points.X.size(); ++j)
            EXPECT_NE(std::find(given.begin(), given.end(), std::pair{points.X[j], points.Y[j]}), given.end())
                << "(" << points.X[j] << ", " << points.Y[j] << ") was never given";
    }
}

// Without --times the iterations figure shows five layers from layer 1 (layer 0 has no
// iterations), each layer's largest change solid and its residual dashed in its colour, on an
// iteration axis of whole numbers, with eps and keys to the two line styles.
TEST(LayerFigures, IterationsFigureShowsChangeAndResidualOfFiveLayersFromLayerOne) {
    FigureRun run(cli::OutputFormat::Iterations, 10, 10);
    run.options.Grid.Eps = 1e-6;
    const cli::Figure figure = run.Draw();
    EXPECT_TRUE(figure.XWholeNumbers);
    EXPECT_TRUE(figure.YLogarithmic);
    EXPECT_EQ(figure.YTitle, "largest change, residual");
    const std::vector<std::int32_t> layers = {1, 3, 6, 8, 10};
    ASSERT_EQ(figure.Lines.size(), 2 * layers.size() + 3);
    for (std::size_t k = 0; k < layers.size(); ++k) {
        SCOPED_TRACE(layers[k]);
        const FigureLine& residual = figure.Lines[2 * k];
        const FigureLine& change = figure.Lines[2 * k + 1];
        EXPECT_EQ(change.Name, TimeName(1.0 + layers[k] / 10.0));
        EXPECT_FALSE(change.Dashed);
        EXPECT_EQ(change.Y, run.changes[layers[k]]);
        EXPECT_TRUE(residual.Dashed);
        EXPECT_EQ(residual.Name, "");
        EXPECT_EQ(residual.Y, run.residuals[layers[k]]);
        EXPECT_EQ(residual.Color, change.Color);
        ASSERT_FALSE(change.X.empty());
        for (std::size_t j = 0; j < change.X.size(); ++j)
            EXPECT_EQ(change.X[j], static_cast<double>(j + 1));
    }
    const std::string keys[] = {"eps", "largest change", "residual"};
    for (std::size_t k = 0; k < 3; ++k)
        EXPECT_EQ(figure.Lines[2 * layers.size() + k].Name, keys[k]);
    EXPECT_EQ(figure.Lines[2 * layers.size()].Y, (std::vector<double>{1e-6, 1e-6}));
}

// A study's title names everything that tells two studies apart (the solver, eps, the first grid),
// and where the order guides are left out a note says why, naming sum-power's cause.
TEST(StudyFigure, TitleNamesTheRunAndANoteSaysWhyTheGuidesAreMissing) {
    const std::vector<StudyRow> falling = {Row(0.4, 4e-2, 3e-2, 2e-2), Row(0.2, 1e-2, 7e-3, 5e-3)};
    const std::vector<StudyRow> flat = {Row(0.4, 0.17, 0.48, 0.25), Row(0.2, 0.18, 0.46, 0.25),
                                        Row(0.1, 0.19, 0.49, 0.26)};
    const struct {
        solver::LayerSolver solver;
        solver::ConductivityForm conductivity;
        const std::vector<StudyRow>* rows;
        std::string title, note;
    } cases[] = {
        {solver::LayerSolver::Picard, solver::ConductivityForm::SumPower, &flat,
         "Errors at t = 2: sigma = 2, sum-power conductivity, picard solver, first grid N x M = 20 x 40, eps = 1e-09",
         "No order guides: the errors do not fall with h (sum-power converges to another equation)"},
        {solver::LayerSolver::Newton, solver::ConductivityForm::SumPower, &flat,
         "Errors at t = 2: sigma = 2, sum-power conductivity, newton solver, first grid N x M = 20 x 40, eps = 1e-09",
         "No order guides: the errors do not fall with h (sum-power converges to another equation)"},
        {solver::LayerSolver::Newton, solver::ConductivityForm::MeanPower, &flat,
         "Errors at t = 2: sigma = 2, mean-power conductivity, newton solver, first grid N x M = 20 x 40, eps = 1e-09",
         "No order guides: the errors do not fall with h"},
        {solver::LayerSolver::Picard, solver::ConductivityForm::MeanPower, &falling,
         "Errors at t = 2: sigma = 2, mean-power conductivity, picard solver, first grid N x M = 20 x 40, eps = 1e-09",
         ""},
    };
    for (const auto& c : cases) {
        cli::Options options;
        options.SigmaText = "2";
        options.Grid = {20, 40, 1e-9, c.conductivity, c.solver};
        const cli::Figure figure = cli::MakeStudyFigure(*c.rows, options);
        EXPECT_EQ(figure.Title, c.title);
        EXPECT_EQ(figure.Note, c.note);
        EXPECT_EQ(Find(figure, "order 1") != nullptr, c.note.empty()) << c.title;
    }
}

}  // namespace

namespace {

// A problem's errors and iterations figures are the exercise's, on the problem's own times (here
// 3 to 5), with its title and its errors against its exact solution.
TEST(ProblemFigures, ErrorsAndIterationsOnTheProblemsTimes) {
    analysis::ProblemStatement statement;
    statement.K = "1 + u^2";
    statement.Exact = "exp(-t)*sin(pi*x)";
    statement.StartTime = 3.0;
    statement.EndTime = 5.0;
    std::vector<std::string> warnings;
    const solver::Problem problem = analysis::CompileProblem(statement, warnings);
    for (const cli::OutputFormat format : {cli::OutputFormat::Errors, cli::OutputFormat::Iterations}) {
        cli::Options options;
        options.Format = format;
        options.Figure = cli::FigureTarget{};
        options.Grid.SpaceSteps = 8;
        options.Grid.TimeSteps = 4;
        options.Grid.Eps = 1e-8;
        options.Grid.Solver = solver::LayerSolver::Newton;
        options.Times = {4.0, 5.0};
        cli::LayerFigures figures(options, cli::ProblemFrame(options, problem));
        std::map<std::int32_t, double> maxError;
        std::map<std::int32_t, std::vector<double>> changes;
        solver::SolverState s;
        solver::StreamProblem(
            problem, s, options.Grid,
            [&](const solver::FinishedLayer& layer) {
                double largest = 0.0;
                for (std::size_t j = 0; j < layer.U.size(); ++j)
                    largest = std::max(largest, std::fabs(layer.U[j] - layer.Y[j]));
                maxError[layer.Layer] = largest;
                figures.Layer(s, layer);
            },
            [&](std::int32_t layer, std::int32_t iteration, double change, double residual) {
                changes[layer].push_back(change);
                figures.Iteration(layer, iteration, change, residual);
            });
        const cli::Figure figure = figures.MakeFigure('.');
        EXPECT_EQ(figure.Title, "k = 1 + u^2, newton solver, N x M = 8 x 4, eps = 1e-08");
        if (format == cli::OutputFormat::Errors) {
            EXPECT_EQ(figure.YTitle, "error against the exact solution");
            const FigureLine* max = Find(figure, "max error");
            ASSERT_NE(max, nullptr);
            EXPECT_EQ(max->X, (std::vector<double>{3.0, 3.5, 4.0, 4.5, 5.0}));
            ASSERT_EQ(max->Y.size(), 5u);
            for (std::int32_t n = 0; n <= 4; ++n)
                EXPECT_DOUBLE_EQ(max->Y[static_cast<std::size_t>(n)], maxError[n]) << "layer " << n;
            EXPECT_GT(max->Y.back(), 0.0);
            EXPECT_NE(Find(figure, "L1 error"), nullptr);
            EXPECT_NE(Find(figure, "L2 error"), nullptr);
        } else {
            // --times 4,5: layers 2 and 4 of 4, named by their times, their largest changes.
            const FigureLine* four = Find(figure, "t = 4");
            const FigureLine* five = Find(figure, "t = 5");
            ASSERT_NE(four, nullptr);
            ASSERT_NE(five, nullptr);
            EXPECT_EQ(four->Y, changes[2]);
            EXPECT_EQ(five->Y, changes[4]);
            EXPECT_EQ(Find(figure, "t = 4.5"), nullptr);
        }
    }
}

}  // namespace
