#include "cli/run.h"

#include <unistd.h>

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <exception>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "analysis/advice.h"
#include "analysis/run_description.h"
#include "analysis/study.h"
#include "cli/chart_export.h"
#include "cli/layer_figures.h"
#include "cli/layer_text.h"
#include "cli/options.h"
#include "cli/output_writer.h"
#include "cli/problem_run.h"
#include "cli/progress.h"
#include "cli/report.h"
#include "cli/signal_deferral.h"
#include "cli/study.h"
#include "cli/study_figure.h"
#include "cli/text_formats.h"
#include "platform/rtl/decimal_separator.h"
#include "platform/rtl/display_message.h"
#include "platform/rtl/exception.h"
#include "platform/rtl/text_to_float.h"
#include "solver/compute_command.h"
#include "solver/layer_stream.h"
#include "solver/solver.h"

namespace cli {

namespace {

// What goes to stderr: when even that fails there is nowhere left to complain to.
void ReportFailure(std::string_view message) { WriteAll(STDERR_FILENO, rtl::MessageForDisplay(message) + "\n"); }

// What to try after a layer did not settle: the second line of the failure, lumbra-cli's own.
std::string NotSettledHint(const solver::ELayerNotSettled& e, const Options& options) {
    char change[32];
    char* end = std::to_chars(change, change + sizeof change, e.LargestChange(), std::chars_format::scientific, 1).ptr;
    return "the largest change was still " + std::string(change, static_cast<std::size_t>(end - change)) + " after " +
           std::to_string(solver::MaxIterationsPerLayer) + " iterations; try " +
           (options.Grid.Solver == solver::LayerSolver::Newton ? "" : "--solver newton, ") +
           "more --time-steps or a larger --eps\n";
}

// The run's warnings, as lines for stderr. They are written once the run has succeeded, before its
// output: a failure's first line stays the window's message, and stdout stays what it always was.
std::string Warnings(const Options& options, const analysis::RunParameters& parameters, double sigma) {
    std::string lines;
    for (const std::string& warning :
         analysis::RunWarnings(parameters, sigma, IsStudy(options.Format), options.EpsGiven))
        lines += std::string(ProgramName) + ": warning: " + warning + "\n";
    return lines;
}

int ExecuteStudy(const Options& options, char separator) {
    const analysis::RunParameters parameters = RunParametersOf(options, separator);
    // A field the window would reject fails the run before any grid, with the window's message alone.
    const solver::SolverState fields = analysis::ConvertInputs(parameters);
    const std::string warnings = Warnings(options, parameters, fields.Sigma);
    std::vector<analysis::StudyRow> rows;
    {
        Progress progress(STDERR_FILENO, ShowsProgress(options), DelayOfProgress(options),
                          analysis::StudyGrids(parameters));
        rows = analysis::RunStudy(parameters, fields,
                                  {[&progress](int k) { progress.StartGrid(k); }, progress.SolverTick(), {}});
    }
    // The figure before the table: a figure that cannot be written fails the run with stdout empty.
    if (options.Figure)
        ExportFigure(MakeStudyFigure(rows, options), options, separator);
    const analysis::Json description = analysis::DescribeStudy(ProgramName, parameters, fields);
    OutputWriter out(STDOUT_FILENO);
    if (options.Format == OutputFormat::StudyJson) {
        WriteStudyJson(rows, description, out);
    } else {
        if (options.HeaderComments)
            out.Append(analysis::HeaderComments(description));
        if (options.Table == TableStyle::Csv)
            WriteStudy(rows, out);
        else
            WriteStudyTable(rows, options.Table, out);
    }
    WriteAll(STDERR_FILENO, warnings);
    out.Flush();
    return ExitSuccess;
}

// The iteration observer of the format that writes and draws every iteration; its residuals cost
// an evaluation of every interface per iteration, so the other formats go without.
solver::IterationObserver IterationWriter(OutputFormat format, LayerText& text, LayerFigures& figures) {
    if (format != OutputFormat::Iterations)
        return {};
    return [&text, &figures](std::int32_t layer, std::int32_t iteration, double maxChange, double residual) {
        text.Iteration(layer, iteration, maxChange, residual);
        figures.Iteration(layer, iteration, maxChange, residual);
    };
}

// The solver's tick: the text counts the iterations, the progress line shows them.
solver::IterationTick Ticks(LayerText& text, Progress& progress) {
    return [&text, tick = progress.SolverTick()](std::int32_t layer, std::int32_t iteration) {
        text.Tick(layer, iteration);
        if (tick)
            tick(layer, iteration);
    };
}

// The layers as the solver finishes them, keeping two, to the text and to the figures (which keep
// the few layers they show). A fault of the text or the figures (an error sum that overflows) is
// held back until the computation has ended: the window computes everything before anything is
// written, so a fault of the computation on a later layer is the one it reports.
void StreamLayers(solver::SolverState& s, const solver::GridOptions& grid, LayerText& text, LayerFigures& figures,
                  const solver::IterationObserver& onIteration, const solver::IterationTick& onTick) {
    std::exception_ptr textFault;
    solver::StreamComputation(
        s, grid,
        [&](const solver::FinishedLayer& layer) {
            if (textFault)
                return;
            try {
                text.Layer(layer);
                figures.Layer(s, layer);
            } catch (const rtl::EMathError&) {
                textFault = std::current_exception();
            }
        },
        onIteration, onTick);
    if (textFault)
        std::rethrow_exception(textFault);
}

char SeparatorOf(const Options& options) {
    return options.DecimalSeparator ? *options.DecimalSeparator : rtl::LocaleDecimalSeparator();
}

// The line under the window's message about a field that is not a number, when the other decimal
// separator would have read it; empty otherwise. Sigma is converted first, so the failing field
// is sigma's unless sigma converts.
std::string ConversionHint(const Options& options) {
    const char separator = SeparatorOf(options);
    std::string_view text = options.SigmaText;
    try {
        rtl::TextToFloat(text, separator);
        text = options.AuxText;
    } catch (const rtl::Exception&) {
    }
    const std::string source =
        options.DecimalSeparator ? "--decimal-separator " + std::string(1, separator) : std::string("this locale");
    const auto advice = analysis::SeparatorAdvice(text, separator, source);
    return advice ? *advice + "\n" : std::string();
}

// The line under a computation's fault that sigma explains; empty when it does not.
std::string SigmaHint(const Options& options) {
    try {
        const double sigma = rtl::TextToFloat(options.SigmaText, SeparatorOf(options));
        const auto advice = analysis::SigmaFailureAdvice(options.SigmaText, sigma);
        return advice ? *advice + "\n" : std::string();
    } catch (const rtl::Exception&) {
        return {};
    }
}

// Everything after the arguments have been read. Raises the failure that ends the run.
int Execute(const Options& options) {
    if (options.GeneralProblem)
        return ExecuteProblem(options);
    const char separator = SeparatorOf(options);
    if (options.ReportFolder) {
        const std::string index = WriteReport(options, separator, ShowsProgress(options));
        solver::SolverState fields = analysis::ConvertInputs(RunParametersOf(options, separator));
        WriteAll(STDERR_FILENO, Warnings(options, RunParametersOf(options, separator), fields.Sigma));
        WriteAll(STDOUT_FILENO, index + "\n");
        return ExitSuccess;
    }
    if (IsStudy(options.Format))
        return ExecuteStudy(options, separator);

    const analysis::RunParameters parameters = RunParametersOf(options, separator);
    solver::SolverState s;
    solver::StoreInputs(s, options.SigmaText, options.AuxText, separator);
    const std::string warnings = Warnings(options, parameters, s.Sigma);
    std::string leading;
    if (options.Format == OutputFormat::Json)
        leading = analysis::JsonArrayHead(analysis::DescribeRun(ProgramName, parameters, s), "layers");
    else if (options.HeaderComments)
        leading = analysis::HeaderComments(analysis::DescribeRun(ProgramName, parameters, s));
    // Held until the run has succeeded: a failure part-way leaves stdout empty, and no figure.
    OutputWriter out(STDOUT_FILENO, Delivery::Held);
    const std::unique_ptr<LayerText> writer = MakeLayerText(options.Format, s, separator, out, leading);
    LayerText& text = *writer;
    LayerFigures figures(options);
    Progress progress(STDERR_FILENO, ShowsProgress(options), DelayOfProgress(options), {options.Grid});
    const solver::IterationObserver onIteration = IterationWriter(options.Format, text, figures);
    if (options.Figure && options.Chart == ChartKind::Window) {
        // The window's chart needs the whole tables, as the window holds them; the text is read
        // from them.
        solver::RunComputation(s, options.Grid, onIteration, Ticks(text, progress));
        progress.Clear();
        ForEachTableLayer(s, [&](const solver::FinishedLayer& layer) {
            text.Layer(layer);
            figures.Layer(s, layer);
        });
        // The graph command plots first; in Dotrell the plot stops with the list error, the
        // figure shows what it had drawn, and no report follows.
        const std::string plotFailure = ExportLayerChart(s, options, separator);
        if (!plotFailure.empty()) {
            ReportFailure(plotFailure);
            return ExitFailure;
        }
    } else {
        StreamLayers(s, options.Grid, text, figures, onIteration, Ticks(text, progress));
        progress.Clear();
        if (options.Figure)
            ExportFigure(figures.MakeFigure(separator), options, separator);
    }
    text.Finish();
    if (options.AnimationPath)
        ExportAnimation(figures.MakeAnimation(separator), options, separator);
    WriteAll(STDERR_FILENO, warnings);
    out.Flush();
    return ExitSuccess;
}

}  // namespace

int Run(std::span<const std::string_view> args) {
    Options options;
    // A problem that is wrong as a whole (or its file) is said with its reason alone; an option's
    // text that its reader does not take, with the usage.
    const auto problemError = [](const std::string& message) {
        WriteAll(STDERR_FILENO, "lumbra-cli: " + message + "\nTry 'lumbra-cli --help' for more information.\n");
        return ExitUsage;
    };
    const auto usageError = [](const std::string& message) {
        WriteAll(STDERR_FILENO, "lumbra-cli: " + message + "\n" + std::string(UsageText()) +
                                    "Try 'lumbra-cli --help' for more information.\n");
        return ExitUsage;
    };
    try {
        options = ParseCommandLine(args);
    } catch (const EProblemError& e) {
        return problemError(e.Message());
    } catch (const analysis::EProblemInput& e) {
        return problemError(e.Message());
    } catch (const EUsageError& e) {
        return usageError(e.Message());
    } catch (const analysis::EProblemText& e) {
        return usageError(e.Message());
    }
    switch (options.Action) {
    case Action::Help:
        WriteAll(STDOUT_FILENO, HelpText());
        return ExitSuccess;
    case Action::Version:
        WriteAll(STDOUT_FILENO, std::string(ProgramName) + " " + std::string(analysis::ProgramVersion()) + "\n");
        return ExitSuccess;
    case Action::Run:
        break;
    }
    try {
        return Execute(options);
    } catch (const ESignalled& e) {
        // What the run made is removed; the process ends as the signal would have ended it.
        EndBySignal(e.Signal);
    } catch (const EProblemError& e) {
        WriteAll(STDERR_FILENO, "lumbra-cli: " + e.Message() + "\nTry 'lumbra-cli --help' for more information.\n");
        return ExitUsage;
    } catch (const EFigureError& e) {
        WriteAll(STDERR_FILENO, e.Message() + "\n");
    } catch (const solver::ELayerAtRoundingFloor& e) {
        ReportFailure(e.Message());
        WriteAll(STDERR_FILENO, analysis::RoundingFloorAdvice(e, options.Grid.Eps) + "\n");
    } catch (const solver::ELayerNotSettled& e) {
        ReportFailure(e.Message());
        WriteAll(STDERR_FILENO, NotSettledHint(e, options));
    } catch (const rtl::EConvertError& e) {
        ReportFailure(e.Message());
        WriteAll(STDERR_FILENO, ConversionHint(options));
    } catch (const rtl::Exception& e) {
        // A fault of the computation (in a study, after the grid's name).
        ReportFailure(e.Message());
        WriteAll(STDERR_FILENO, SigmaHint(options));
    } catch (const std::bad_alloc&) {
        ReportFailure("Out of memory");
    } catch (const std::exception& e) {
        // Not one of ours, but still one line and status 1 rather than an abort.
        ReportFailure(e.what());
    }
    return ExitFailure;
}

}  // namespace cli
