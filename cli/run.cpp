#include "cli/run.h"

#include <unistd.h>

#include <cstdint>
#include <exception>
#include <new>
#include <string>
#include <vector>

#include "cli/chart_export.h"
#include "cli/layer_figures.h"
#include "cli/options.h"
#include "cli/output_writer.h"
#include "cli/study.h"
#include "cli/study_figure.h"
#include "cli/text_formats.h"
#include "platform/rtl/decimal_separator.h"
#include "platform/rtl/display_message.h"
#include "platform/rtl/exception.h"
#include "solver/compute_command.h"
#include "solver/layer_stream.h"
#include "solver/solver.h"

namespace cli {

namespace {

void WriteAll(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t n = ::write(fd, text.data(), text.size());
        if (n <= 0)
            return;  // nowhere left to complain to
        text.remove_prefix(static_cast<std::size_t>(n));
    }
}

void ReportFailure(std::string_view message) { WriteAll(STDERR_FILENO, rtl::MessageForDisplay(message) + "\n"); }

int ExecuteStudy(const Options& options, char separator) {
    const std::vector<StudyRow> rows = RunStudy(options, separator);
    // The figure before the table: a figure that cannot be written fails the run with stdout empty.
    if (options.Figure)
        ExportFigure(MakeStudyFigure(rows, options), options, separator);
    OutputWriter out(STDOUT_FILENO);
    if (options.Table == TableStyle::Csv)
        WriteStudy(rows, out);
    else
        WriteStudyTable(rows, options.Table, out);
    out.Flush();
    return ExitSuccess;
}

// The layers as the solver finishes them, keeping two, to the text and to the figures (which keep
// the few layers they show). A fault of the text or the figures (an error sum that overflows) is
// held back until the computation has ended: the window computes everything before anything is
// written, so a fault of the computation on a later layer is the one it reports.
void StreamLayers(solver::SolverState& s, const solver::GridOptions& grid, LayerText& text, LayerFigures& figures) {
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
        [&text, &figures](std::int32_t layer, std::int32_t iteration, double maxChange) {
            text.Iteration(layer, iteration, maxChange);
            figures.Iteration(layer, iteration, maxChange);
        });
    if (textFault)
        std::rethrow_exception(textFault);
}

// Everything after the arguments have been read. Raises the failure that ends the run.
int Execute(const Options& options) {
    const char separator = options.DecimalSeparator ? *options.DecimalSeparator : rtl::LocaleDecimalSeparator();
    if (options.Format == OutputFormat::Study)
        return ExecuteStudy(options, separator);

    solver::SolverState s;
    solver::StoreInputs(s, options.SigmaText, options.AuxText, separator);
    // Held until the run has succeeded: a failure part-way leaves stdout empty, and no figure.
    OutputWriter out(STDOUT_FILENO, Delivery::Held);
    LayerText text(options.Format, s, separator, out);
    LayerFigures figures(options);
    if (options.Figure && options.Chart == ChartKind::Window) {
        // The window's chart needs the whole tables, as the window holds them; the text is read
        // from them.
        solver::RunComputation(s, options.Grid, [&](std::int32_t layer, std::int32_t iteration, double change) {
            text.Iteration(layer, iteration, change);
            figures.Iteration(layer, iteration, change);
        });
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
        StreamLayers(s, options.Grid, text, figures);
        if (options.Figure)
            ExportFigure(figures.MakeFigure(separator), options, separator);
    }
    if (options.AnimationPath)
        ExportAnimation(figures.MakeAnimation(separator), options, separator);
    out.Flush();
    return ExitSuccess;
}

}  // namespace

int Run(std::span<const std::string_view> args) {
    Options options;
    try {
        options = ParseCommandLine(args);
    } catch (const EUsageError& e) {
        WriteAll(STDERR_FILENO, "lumbra-cli: " + e.Message() + "\n" + std::string(UsageText()) +
                                    "Try 'lumbra-cli --help' for more information.\n");
        return ExitUsage;
    }
    switch (options.Action) {
    case Action::Help:
        WriteAll(STDOUT_FILENO, HelpText());
        return ExitSuccess;
    case Action::Version:
        WriteAll(STDOUT_FILENO, "lumbra-cli " LUMBRA_VERSION "\n");
        return ExitSuccess;
    case Action::Run:
        break;
    }
    try {
        return Execute(options);
    } catch (const EFigureError& e) {
        WriteAll(STDERR_FILENO, e.Message() + "\n");
    } catch (const rtl::Exception& e) {
        ReportFailure(e.Message());
    } catch (const std::bad_alloc&) {
        ReportFailure("Out of memory");
    } catch (const std::exception& e) {
        // Not one of ours, but still one line and status 1 rather than an abort.
        ReportFailure(e.what());
    }
    return ExitFailure;
}

}  // namespace cli
