#include "cli/run.h"

#include <unistd.h>

#include <exception>
#include <new>
#include <string>
#include <vector>

#include "cli/chart_export.h"
#include "cli/grid_tables.h"
#include "cli/options.h"
#include "cli/study.h"
#include "cli/output_writer.h"
#include "output/layer_report.h"
#include "platform/rtl/decimal_separator.h"
#include "platform/rtl/display_message.h"
#include "platform/rtl/exception.h"
#include "platform/rtl/tstrings.h"
#include "solver/compute_command.h"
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
    OutputWriter out(STDOUT_FILENO);
    WriteStudy(rows, out);
    out.Flush();
    return ExitSuccess;
}

// Everything after the arguments have been read. Raises the failure that ends the run.
int Execute(const Options& options) {
    const char separator = options.decimalSeparator ? *options.decimalSeparator : rtl::LocaleDecimalSeparator();
    if (options.format == OutputFormat::Study)
        return ExecuteStudy(options, separator);

    solver::SolverState s;
    solver::StoreInputs(s, options.sigmaText, options.auxText, separator);
    struct Iteration {
        std::int32_t Layer, Number;
        double MaxChange;
    };
    std::vector<Iteration> iterations;
    solver::IterationObserver onIteration;
    if (options.format == OutputFormat::Iterations)
        onIteration = [&iterations](std::int32_t layer, std::int32_t number, double maxChange) {
            iterations.push_back({layer, number, maxChange});
        };
    solver::RunComputation(s, options.grid, onIteration);

    // Whatever can still fail happens before the first byte goes to stdout.
    rtl::TStrings report;
    std::vector<LayerError> errors;
    if (options.format == OutputFormat::Report)
        output::WriteLayerReport(s, report, separator);
    else if (options.format == OutputFormat::Errors)
        errors = ComputeLayerErrors(s);
    if (options.figure) {
        // The graph command plots first; in Dotrell the plot stops with the list error, the
        // figure shows what it had drawn, and no report follows.
        const std::string plotFailure = ExportLayerChart(s, options);
        if (!plotFailure.empty()) {
            ReportFailure(plotFailure);
            return ExitFailure;
        }
    }

    OutputWriter out(STDOUT_FILENO);
    switch (options.format) {
    case OutputFormat::Report:
        // Line by line rather than through one joined copy: a fine grid's report is large.
        report.ForEachLine([&out](std::string_view line) {
            out.Append(line);
            out.Append('\n');
        });
        break;
    case OutputFormat::Csv:
        WriteCsv(s, out);
        break;
    case OutputFormat::Errors:
        WriteErrors(errors, out);
        break;
    case OutputFormat::Iterations:
        out.Append("layer,iteration,max_change\n");
        for (const Iteration& i : iterations) {
            out.AppendInteger(i.Layer);
            out.Append(',');
            out.AppendInteger(i.Number);
            out.Append(',');
            out.AppendShortest(i.MaxChange);
            out.Append('\n');
        }
        break;
    case OutputFormat::Study:
        break;  // ExecuteStudy's
    }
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
    switch (options.action) {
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
