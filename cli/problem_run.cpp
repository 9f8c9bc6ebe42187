/*
 * Takes a user's own problem from its parsed options to finished output on stdout. ExecuteProblem
 * compiles it once, then sends it down one of two paths: ExecuteLayers for the formats written
 * layer by layer, ExecuteStudy for the refinement study. On the layer path a single StreamProblem
 * call feeds ProblemText and one of two figure collectors through callbacks; these refer to the
 * compiled problem and the solver state instead of copying them, so both must outlive them. The
 * study path computes all its grids first, then writes either errors against the exact solution or
 * estimates made without one.
 */
#include "cli/problem_run.h"

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <deque>
#include <exception>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "analysis/choices.h"
#include "analysis/problem.h"
#include "analysis/run_description.h"
#include "cli/chart_export.h"
#include "cli/layer_figures.h"
#include "cli/layer_text.h"
#include "cli/output_writer.h"
#include "cli/progress.h"
#include "cli/run.h"
#include "cli/study.h"
#include "expression/expression.h"
#include "platform/graphics/graphics.h"
#include "platform/rtl/checked_math.h"
#include "solver/problem.h"

namespace cli {

namespace {

// The statement and its compiled problem. An expression that does not parse (the engine's message with
// the text and a caret) and inconsistent input are usage errors; the warnings go to stderr.
struct CompiledProblem {
    // Kept beside the compiled form because Describe prints the statement and ExecuteStudy takes
    // its optional points.
    analysis::ProblemStatement Statement;
    solver::Problem Problem;
};

// Warnings are collected during the compilation and printed only once it has succeeded; when it
// throws, the error alone is passed on.
CompiledProblem Compile(const Options& options) {
    CompiledProblem compiled{analysis::StatementOf(options.Problem), {}};
    std::vector<std::string> warnings;
    try {
        compiled.Problem = analysis::CompileProblem(compiled.Statement, warnings);
    } catch (const expression::ExpressionError& e) {
        throw EProblemError(e.Message());
    } catch (const analysis::EProblemInput& e) {
        throw EProblemError(e.Message());
    }
    for (const std::string& warning : warnings)
        WriteAll(STDERR_FILENO, "lumbra-cli: warning: " + warning + "\n");
    return compiled;
}

analysis::Json Describe(const Options& options, const analysis::ProblemStatement& statement) {
    analysis::Json parameters = {
        {"solver", analysis::SolverName(options.Grid)},
        {"space_steps", options.Grid.SpaceSteps},
        {"time_steps", options.Grid.TimeSteps},
        {"eps", options.Grid.Eps},
    };
    // Only a study refines its grid, so a layer run's description leaves these two settings out.
    if (IsStudy(options.Format)) {
        parameters["refinements"] = options.Refinements;
        parameters["time_refinement"] = options.TimeRefinement;
    }
    return {{"program", ProgramName},
            {"version", analysis::ProgramVersion()},
            {"parameters", std::move(parameters)},
            {"problem", analysis::StatementJson(statement)}};
}

// "# key: value" lines: the parameters as the exercise writes them, the problem's keys as JSON
// (an expression may hold anything).
std::string ProblemHeaderComments(const analysis::Json& description) {
    // Works on a copy, so that the problem's keys can still be read from description after they
    // are removed from the part that HeaderComments formats.
    analysis::Json plain = description;
    plain.erase("problem");
    std::string lines = analysis::HeaderComments(plain);
    for (const auto& [key, value] : description["problem"].items())
        lines += "# " + key + ": " + analysis::JsonText(value) + "\n";
    return lines;
}

// The layer formats of a problem, fed as the exercise's are.
class ProblemText {
public:
    // Writes what comes before the first layer: the caller's leading text, then the column names,
    // whose order must match the rows written later. Json gets no column names, because its
    // leading text already opens the layers array. The state s may still be unfilled here, since
    // it is first read in Layer.
    ProblemText(OutputFormat format, const solver::Problem& problem, const solver::SolverState& s, OutputWriter& out,
                std::string_view leading)
        : format_(format), problem_(problem), s_(s), out_(out) {
        out_.Append(leading);
        if (format_ == OutputFormat::Csv)
            out_.Append(problem_.Exact ? "layer,node,t,x,u,exact\n" : "layer,node,t,x,u\n");
        else if (format_ == OutputFormat::Errors)
            out_.Append("layer,t,max_error,l1_error,l2_error\n");
        else if (format_ == OutputFormat::Iterations)
            out_.Append("layer,iteration,max_change,residual\n");
    }

    // Consecutive ticks of one layer share an entry that holds the latest iteration number, so the
    // count is right once the layer is finished. Ticks (1,1), (1,2), (2,1) leave {1,2} and {2,1}.
    // Being a queue, it lets ticks run ahead of the finished layers without losing their counts.
    void Tick(std::int32_t layer, std::int32_t iteration) {
        if (!pending_.empty() && pending_.back().first == layer)
            pending_.back().second = iteration;
        else
            pending_.emplace_back(layer, iteration);
    }

    void Iteration(std::int32_t layer, std::int32_t iteration, double maxChange, double residual) {
        AppendIterationRow(out_, layer, iteration, maxChange, residual);
    }

    void Layer(const solver::FinishedLayer& layer) {
        // TLayers holds times counted from the problem's start, so StartTime is added: with a
        // start of 2, a layer at 0.5 is written as t = 2.5.
        const double t = rtl::CheckedAdd(problem_.StartTime, s_.TLayers[static_cast<std::size_t>(layer.Layer)]);
        switch (format_) {
        case OutputFormat::Csv:
            // The loop runs over U alone, so XNodes, and Y where there is an exact solution, must
            // hold at least as many entries.
            for (std::size_t j = 0; j < layer.U.size(); ++j) {
                out_.AppendInteger(layer.Layer);
                out_.Append(',');
                out_.AppendInteger(static_cast<long long>(j));
                out_.Append(',');
                out_.AppendShortest(t);
                out_.Append(',');
                out_.AppendShortest(s_.XNodes[j]);
                out_.Append(',');
                out_.AppendShortest(layer.U[j]);
                if (problem_.Exact) {
                    out_.Append(',');
                    out_.AppendShortest(layer.Y[j]);
                }
                out_.Append('\n');
            }
            break;
        case OutputFormat::Errors: {
            const analysis::LayerError e = analysis::ProblemLayerError(problem_, s_, layer);
            out_.AppendInteger(layer.Layer);
            // The time in this row comes from the error record, not from t above.
            for (double v : {e.Time, e.Max, e.L1, e.L2}) {
                out_.Append(',');
                out_.AppendShortest(v);
            }
            out_.Append('\n');
            break;
        }
        case OutputFormat::Json: {
            // The count stays 0 for a layer that had no ticks, because the queue is then empty or
            // its front belongs to another layer. A matching entry is removed, which brings the
            // next layer's to the front; this relies on layers arriving in the order of their
            // ticks.
            std::int32_t iterations = 0;
            if (!pending_.empty() && pending_.front().first == layer.Layer) {
                iterations = pending_.front().second;
                pending_.pop_front();
            }
            analysis::Json entry = {{"layer", layer.Layer}, {"t", t}, {"iterations", iterations}};
            if (problem_.Exact) {
                const analysis::LayerError e = analysis::ProblemLayerError(problem_, s_, layer);
                entry["max_error"] = e.Max;
                entry["l1_error"] = e.L1;
                entry["l2_error"] = e.L2;
            }
            // The comma goes before every entry but layer 0's, so the array is well formed only if
            // layer 0 is the first one fed.
            if (layer.Layer > 0)
                out_.Append(",\n");
            out_.Append(analysis::JsonText(entry));
            break;
        }
        // The iterations format writes its rows from Iteration while the solver works, so a
        // finished layer adds nothing to it.
        default:
            break;
        }
    }

    // Closes the array and the object that the leading text opened. It must come after the last
    // layer and before the writer is flushed.
    void Finish() {
        if (format_ == OutputFormat::Json)
            out_.Append("\n]}\n");
    }

private:
    OutputFormat format_;
    const solver::Problem& problem_;
    // The solver fills this after the constructor has run; Layer reads the layer times and the
    // nodes from it.
    const solver::SolverState& s_;
    OutputWriter& out_;
    std::deque<std::pair<std::int32_t, std::int32_t>> pending_;  // {layer, iterations} not yet written
};

// ---- The figures -----------------------------------------------------------------------------------------

// "k = 1 + u^2, newton solver, N x M = 8 x 4, eps = 0.001"
std::string ProblemTitle(const Options& options, const solver::Problem& problem) {
    return "k = " + problem.K.Text() + ", " + std::string(analysis::SolverName(options.Grid)) +
           " solver, N x M = " + std::to_string(options.Grid.SpaceSteps) + " x " +
           std::to_string(options.Grid.TimeSteps) + ", eps = " + analysis::ShortestText(options.Grid.Eps);
}

}  // namespace

FigureFrame ProblemFrame(const Options& options, const solver::Problem& problem) {
    FigureFrame frame;
    frame.StartTime = problem.StartTime;
    frame.EndTime = problem.EndTime;
    frame.Title = ProblemTitle(options, problem);
    frame.ErrorsTitle = "error against the exact solution";
    // The capture by reference is what ties the frame's life to the problem's.
    frame.Errors = [&problem](const solver::SolverState& s, const solver::FinishedLayer& layer) {
        return analysis::ProblemLayerError(problem, s, layer);
    };
    return frame;
}

namespace {

// u against x at the chosen layers (--times, each the nearest layer's; else five evenly spread),
// the exact solution dashed in the same colour where there is one; each line thinned to the
// figure's columns as it is fed, so that any grid can be drawn.
class ProblemFigure {
public:
    // Settles which layers to draw before any is computed, as a sorted list without duplicates,
    // which the binary search in Layer needs.
    ProblemFigure(const Options& options, const solver::Problem& problem) : options_(options), problem_(problem) {
        const std::int32_t m = options.Grid.TimeSteps;
        if (options.Times.empty()) {
            for (int k = 0; k < 5; ++k) {
                // Rounds to the nearest layer, halves away from zero: 10 time steps give 0, 3, 5,
                // 8, 10. With few steps several k land on the same layer and the test below keeps
                // it once, so 2 steps give 0, 1, 2.
                const auto n = static_cast<std::int32_t>(std::lround(static_cast<double>(m) * k / 4));
                if (layers_.empty() || n > layers_.back())
                    layers_.push_back(n);
            }
        } else {
            // Each time becomes its fraction of the time span, scaled to the number of steps:
            // between 1 and 3 with 8 steps, t = 1.5 gives 0.25 * 8, layer 2.
            for (const double t : options.Times)
                layers_.push_back(static_cast<std::int32_t>(
                    std::lround((t - problem.StartTime) / (problem.EndTime - problem.StartTime) * m)));
            // Times may come in any order, and two of them may round to the same layer.
            // std::unique drops only adjacent duplicates, so the sort has to come first.
            std::sort(layers_.begin(), layers_.end());
            layers_.erase(std::unique(layers_.begin(), layers_.end()), layers_.end());
        }
    }

    // Returns at once when no figure is wanted or the layer was not chosen, so only the chosen
    // layers take up memory.
    void Layer(const solver::SolverState& s, const solver::FinishedLayer& layer) {
        if (!options_.Figure || !std::binary_search(layers_.begin(), layers_.end(), layer.Layer))
            return;
        // A chart width of zero or less still gets one column.
        const int columns = std::max(options_.ChartWidth, 1);
        Kept kept{problem_.StartTime + s.TLayers[static_cast<std::size_t>(layer.Layer)],
                  LineEnvelope(problem_.A, problem_.B, columns), LineEnvelope(problem_.A, problem_.B, columns)};
        for (std::size_t j = 0; j < layer.U.size(); ++j) {
            kept.U.Add(s.XNodes[j], layer.U[j]);
            // An empty Y leaves its envelope without points; Make reads that envelope only for a
            // problem with an exact solution.
            if (!layer.Y.empty())
                kept.Y.Add(s.XNodes[j], layer.Y[j]);
        }
        kept_.push_back(std::move(kept));
    }

    Figure Make() const {
        Figure figure;
        figure.Title = ProblemTitle(options_, problem_);
        figure.XTitle = "x";
        figure.YTitle = "u";
        // The exercise's solution figure's colours, in the same order.
        constexpr graphics::TColor Colors[] = {graphics::clBlue,  graphics::clRed,  graphics::clGreen,
                                               graphics::clPurple, graphics::clOlive, graphics::clTeal,
                                               graphics::clMaroon, graphics::clNavy};
        // Nodes are marked only on grids of up to 41 of them, that is 40 space steps.
        const bool marked = options_.Grid.SpaceSteps + 1 <= 41;
        std::size_t k = 0;
        for (const Kept& kept : kept_) {
            // The index advances once per kept layer, so the exact and the computed line of one
            // layer share a colour. After eight layers the colours start again, the ninth being
            // blue.
            const graphics::TColor color = Colors[k++ % std::size(Colors)];
            if (problem_.Exact) {
                // The exact line has an empty label; the single entry added after the loop names
                // all of them.
                LinePoints exact = kept.Y.Points();
                figure.Lines.push_back({"", color, false, true, 2, std::move(exact.X), std::move(exact.Y)});
            }
            char text[32];
            // Six significant digits keep rounding noise out of the label: 0.30000000000000004
            // becomes 0.3. std::to_chars writes no terminating zero, so the string is built from
            // the range up to end.
            const auto end = std::to_chars(text, text + sizeof text, kept.Time, std::chars_format::general, 6).ptr;
            LinePoints u = kept.U.Points();
            figure.Lines.push_back({"t = " + std::string(text, end), color, marked, false, 1, std::move(u.X),
                                    std::move(u.Y)});
        }
        // An entry without points, present for its label: one black "exact" stands for the
        // unlabelled exact lines, whatever their colours.
        if (problem_.Exact)
            figure.Lines.push_back({"exact", graphics::clBlack, false, true, 2, {}, {}});
        return figure;
    }

private:
    struct Kept {
        double Time;
        LineEnvelope U, Y;
    };
    const Options& options_;
    const solver::Problem& problem_;
    std::vector<std::int32_t> layers_;
    // In the order the layers were fed, which is also the order of the lines in the figure.
    std::vector<Kept> kept_;
};

// Sets up the receivers, streams the layers through them, and only then writes the figure and the
// text. The writer and the state are declared before the receivers that refer to them, and so are
// destroyed after them.
int ExecuteLayers(const Options& options, const CompiledProblem& compiled) {
    const analysis::Json description = Describe(options, compiled.Statement);
    std::string leading;
    // JSON carries the description in its own head, so the HeaderComments option has no effect on
    // it; lines starting with # would not be valid JSON.
    if (options.Format == OutputFormat::Json)
        leading = analysis::JsonArrayHead(description, "layers");
    else if (options.HeaderComments)
        leading = ProblemHeaderComments(description);
    // Held until the run has succeeded: a failure part-way leaves stdout empty.
    OutputWriter out(STDOUT_FILENO, Delivery::Held);
    solver::SolverState s;
    ProblemText text(options.Format, compiled.Problem, s, out, leading);
    // The solution figure is the problem's own (its exact solution where it has one); errors and
    // iterations draw the exercise's figures.
    const bool solutionFigure = options.Format != OutputFormat::Errors && options.Format != OutputFormat::Iterations;
    ProblemFigure figure(options, compiled.Problem);
    // LayerFigures gets a copy of the options. Its figure is removed when ProblemFigure draws the
    // solution, so the two never both collect one, and its animation path is removed in every
    // case.
    Options otherOptions = options;
    if (solutionFigure)
        otherOptions.Figure.reset();
    otherOptions.AnimationPath.reset();
    LayerFigures figures(otherOptions, ProblemFrame(options, compiled.Problem));
    // Stays empty unless the iterations are the output; StreamProblem then receives an empty
    // observer.
    solver::IterationObserver onIteration;
    if (options.Format == OutputFormat::Iterations)
        onIteration = [&text, &figures](std::int32_t layer, std::int32_t iteration, double maxChange,
                                        double residual) {
            text.Iteration(layer, iteration, maxChange, residual);
            figures.Iteration(layer, iteration, maxChange, residual);
        };
    // A fault of the text (an error sum that overflows) waits until the computation has ended, as
    // the exercise's does: a fault of the computation on a later layer is the one reported.
    std::exception_ptr textFault;
    Progress progress(STDERR_FILENO, ShowsProgress(options), DelayOfProgress(options), {options.Grid});
    solver::StreamProblem(
        compiled.Problem, s, options.Grid,
        [&](const solver::FinishedLayer& layer) {
            // After the first fault the remaining layers are passed over, but the callback still
            // returns normally, so the computation can go on to its end.
            if (textFault)
                return;
            try {
                text.Layer(layer);
                if (solutionFigure)
                    figure.Layer(s, layer);
                else
                    figures.Layer(s, layer);
            } catch (const rtl::EMathError&) {
                // Only arithmetic faults are put off; any other exception leaves the callback at
                // once.
                textFault = std::current_exception();
            }
        },
        onIteration,
        [&text, tick = progress.SolverTick()](std::int32_t layer, std::int32_t iteration) {
            // The text needs every tick for its iteration counts, even with progress switched off.
            // The progress tick is then an empty std::function, and calling it would throw, hence
            // the test.
            text.Tick(layer, iteration);
            if (tick)
                tick(layer, iteration);
        });
    // Takes the progress line off the screen before an error message or the output can land on it.
    progress.Clear();
    if (textFault)
        std::rethrow_exception(textFault);
    // The figure before the text: a figure that cannot be written fails the run with stdout empty.
    if (options.Figure)
        ExportFigure(solutionFigure ? figure.Make() : figures.MakeFigure('.'), options, '.');
    // Finish only appends to the held writer. Flush is the step that puts the text on stdout, so
    // it comes after the figure is exported and the text is complete.
    text.Finish();
    out.Flush();
    return ExitSuccess;
}

// ---- The study without an exact solution ---------------------------------------------------------------

std::optional<double> Maybe(const std::optional<double>& v) { return v; }

void WriteEstimateCsv(const analysis::SolutionVerification& v, OutputWriter& out) {
    out.Append("quantity,x,coarse,medium,fine,order,extrapolated,gci,oscillating\n");
    // Writes its own leading comma, so a missing value leaves an empty field and the later columns
    // keep their places.
    const auto optional = [&out](const std::optional<double>& value) {
        out.Append(',');
        if (value)
            out.AppendShortest(*value);
    };
    for (const analysis::PointVerification& p : v.Points) {
        out.Append("u,");
        out.AppendShortest(p.X);
        for (double f : {p.Estimate.Coarse, p.Estimate.Medium, p.Estimate.Fine}) {
            out.Append(',');
            out.AppendShortest(f);
        }
        optional(p.Estimate.Order);
        optional(p.Estimate.Extrapolated);
        optional(p.Estimate.Gci);
        out.Append(p.Estimate.Oscillating ? ",yes\n" : ",no\n");
    }
    // A norm's row: the differences between the three finest grids (coarse: the middle grid against
    // the coarsest of the three, fine: the finest against the middle one) and their order.
    for (const analysis::NormVerification& n : v.Norms) {
        const std::size_t count = n.Differences.size();
        // The x, medium and last three columns stay empty for a norm. One named max with
        // differences 0.04 and 0.01 and order 2 gives max_difference,,0.04,,0.01,2,,, which has
        // nine fields like the heading.
        out.Append(n.Name + "_difference,");
        // With a single difference only the fine column is filled. The tests on count also keep
        // the unsigned index from wrapping round when there are too few differences.
        optional(count >= 2 ? std::optional<double>(n.Differences[count - 2]) : std::nullopt);
        out.Append(',');
        optional(count >= 1 ? std::optional<double>(n.Differences[count - 1]) : std::nullopt);
        optional(n.Orders.empty() ? std::nullopt : Maybe(n.Orders.back()));
        out.Append(",,,\n");
    }
}

void WriteEstimateTable(const analysis::SolutionVerification& v, TableStyle style, OutputWriter& out) {
    // A missing value becomes a dash, doubled for LaTeX, where two hyphens set an en dash.
    const auto number = [style](const std::optional<double>& value) {
        return value ? Scientific(*value, style) : std::string(style == TableStyle::Latex ? "--" : "-");
    };
    // All cells are gathered as text before anything is written, and each row must have the same
    // nine cells as this heading.
    std::vector<std::vector<std::string>> cells = {
        {"quantity", "x", "coarse", "medium", "fine", "order", "extrapolated", "GCI", "oscillating"}};
    for (const analysis::PointVerification& p : v.Points)
        cells.push_back({"u", number(p.X), number(p.Estimate.Coarse), number(p.Estimate.Medium),
                         number(p.Estimate.Fine), Order(p.Estimate.Order, style), number(p.Estimate.Extrapolated),
                         number(p.Estimate.Gci), p.Estimate.Oscillating ? "yes" : "no"});
    for (const analysis::NormVerification& n : v.Norms) {
        const std::size_t count = n.Differences.size();
        // A blank cell marks a column that does not apply to a norm, while the dash from number
        // marks a value that is missing.
        cells.push_back({n.Name + " difference", "", number(count >= 2 ? std::optional(n.Differences[count - 2]) : std::nullopt),
                         "", number(count >= 1 ? std::optional(n.Differences[count - 1]) : std::nullopt),
                         Order(n.Orders.empty() ? std::nullopt : n.Orders.back(), style), "", "", ""});
    }
    WriteAlignedTable(cells, style, out);
}


int ExecuteStudy(const Options& options, const CompiledProblem& compiled) {
    analysis::ProblemStudyOptions studyOptions{options.Grid, options.Refinements, options.TimeRefinement, {}};
    const solver::Problem& problem = compiled.Problem;
    // Points given in the statement replace the default ones entirely. The defaults are fractions
    // of the interval: 0.25 between A = 2 and B = 6 would give x = 3.
    if (compiled.Statement.Points)
        studyOptions.Points = *compiled.Statement.Points;
    else
        for (double fraction : analysis::StudyPointFractions)
            studyOptions.Points.push_back(problem.A + fraction * (problem.B - problem.A));
    analysis::ProblemStudy study;
    try {
        // Lives only inside this block, so its destructor erases the line and restores the signal
        // handlers before any output is written, also when the study throws.
        Progress progress(STDERR_FILENO, ShowsProgress(options), DelayOfProgress(options),
                          analysis::ProblemStudyGrids(studyOptions));
        study = analysis::RunProblemStudy(problem, studyOptions,
                                          {[&progress](int k) { progress.StartGrid(k); }, progress.SolverTick(), {}});
    } catch (const analysis::EProblemInput& e) {
        throw EProblemError(e.Message());
    }
    const analysis::Json description = Describe(options, compiled.Statement);
    // Immediate delivery is enough here, because the whole study has been computed by now and a
    // failure in it has left stdout empty.
    OutputWriter out(STDOUT_FILENO);
    const bool exact = problem.Exact.has_value();
    if (options.Format == OutputFormat::StudyJson) {
        if (exact) {
            WriteStudyJson(study.Rows, description, out);
        } else {
            // The estimates are merged into the top level of the description; a key present in
            // both takes the estimates' value.
            analysis::Json document = description;
            const analysis::Json estimates = analysis::EstimatesJson(study);
            for (const auto& [key, value] : estimates.items())
                document[key] = value;
            out.Append(analysis::JsonText(document) + "\n");
        }
    } else {
        if (options.HeaderComments)
            out.Append(ProblemHeaderComments(description));
        // With an exact solution the writers take study.Rows, without one study.Verification; the
        // table style then decides between CSV and an aligned table.
        if (exact && options.Table == TableStyle::Csv)
            WriteStudy(study.Rows, out);
        else if (exact)
            WriteStudyTable(study.Rows, options.Table, out);
        else if (options.Table == TableStyle::Csv)
            WriteEstimateCsv(study.Verification, out);
        else
            WriteEstimateTable(study.Verification, options.Table, out);
    }
    out.Flush();
    return ExitSuccess;
}

}  // namespace

// The compiled problem stays in this frame until the chosen run returns, since the objects made
// there hold references to it.
int ExecuteProblem(const Options& options) {
    const CompiledProblem compiled = Compile(options);
    if (IsStudy(options.Format))
        return ExecuteStudy(options, compiled);
    return ExecuteLayers(options, compiled);
}

}  // namespace cli
