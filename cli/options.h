#pragma once
// The command line of lumbra-cli, read into Options, as GNU tools read theirs: an option's value is
// either the rest of the argument after '=' (--sigma=2) or the next argument (--sigma 2), taken as it
// stands (empty, or beginning with "-", alike); "--" ends the options. Anything the line gets wrong
// is an EUsageError, which main reports with the usage and status 2.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "analysis/run_parameters.h"
#include "figures/figure.h"
#include "analysis/problem_input.h"
#include "platform/rtl/exception.h"
#include "solver/solver.h"

namespace cli {

class EUsageError : public rtl::Exception {
public:
    using rtl::Exception::Exception;
};

// A usage error in the user's problem (its file, an expression, inconsistent numbers): reported
// with its reason alone, which may run over several lines (an expression and a caret under the
// place), and status 2, without the usage.
class EProblemError : public EUsageError {
public:
    using EUsageError::EUsageError;
};

enum class Action { Run, Help, Version };
// Json is the run (its parameters and each layer's iterations and errors) as one JSON document;
// StudyJson is the study so.
enum class OutputFormat { Report, Csv, Errors, Study, Iterations, Json, StudyJson };
enum class ChartVariant { Lumbra, Dotrell };
// What --plot draws for the layer formats: a figure of its own (the solution, the errors or the
// iterations, by the format), or the window's chart as its graph command leaves it.
enum class ChartKind { Figure, Window };
// The study's table: the csv, or aligned for the terminal, a Markdown pipe table or a LaTeX
// booktabs tabular.
enum class TableStyle { Csv, Text, Markdown, Latex };
// The figure's file format: --png's, or the one --plot's file name ends in.
enum class FigureFormat { Png, Svg, Pdf };

struct FigureTarget {
    std::string Path;
    FigureFormat Format = FigureFormat::Png;
};

// A chart keeps every point of the grid, so the grid of a run that draws one must fit comfortably
// in memory: the two tables U and Y at most this many cells each ((N + 1) * (M + 1)), 8 bytes a
// cell, so 800 MB for both. The text formats keep two layers, and are bounded by MaxSteps alone.
// N or M at most MaxSteps (the core's bound).
inline constexpr long long MaxTableCells = 50'000'000;
using analysis::MaxSteps;
// The largest chart picture, in pixels along either side (after --scale).
using figures::MaxChartSide;
using figures::FigureWidth;  // every figure but the window's chart, the animation's too
using figures::FigureHeight;
// An animation shows at most this many layers; --fps at most MaxFramesPerSecond (a GIF's delay
// is counted in hundredths of a second, and viewers slow down anything below two).
inline constexpr int MaxFrames = 200;
inline constexpr int MaxFramesPerSecond = 50;
inline constexpr int MaxChosenTimes = 20;
using analysis::MaxRefinements;  // the study's grids at most

struct Options {
    cli::Action Action = cli::Action::Run;
    std::string SigmaText;
    std::string AuxText = "0";
    std::optional<char> DecimalSeparator;  // unset: the locale's
    OutputFormat Format = OutputFormat::Report;
    // The run's program, version and parameters as "# key: value" lines before a csv header.
    bool HeaderComments = false;
    solver::GridOptions Grid;
    bool EpsGiven = false;  // --eps given: the window's tolerance is not merely the default
    std::optional<bool> Progress;  // unset: a progress line when stderr is a terminal
    // The study: Refinements grids, the first of them Grid; each next one with twice the space
    // steps and TimeRefinement times the time steps.
    int Refinements = 4;
    int TimeRefinement = 4;
    std::optional<FigureTarget> Figure;
    ChartKind Chart = ChartKind::Figure;
    // The absolute times of the solution figure's layers (each the nearest layer's), in the order
    // given; empty: five layers evenly spread from 0 to M.
    std::vector<double> Times;
    std::string TimesText;  // --times as given, read once the run's times are known
    // The window's chart, Chart1, is 465 x 337; every other figure, with its legend and axis
    // titles, is FigureWidth x FigureHeight unless --size says otherwise.
    int ChartWidth = 465;
    int ChartHeight = 337;
    double Scale = 1.0;  // pixels of a PNG (and of the animation) per pixel of the chart
    ChartVariant Variant = ChartVariant::Lumbra;
    std::optional<std::string> AnimationPath;  // a GIF of the layers over time
    int AnimationWidth = FigureWidth;
    int AnimationHeight = FigureHeight;
    int FramesPerSecond = 20;
    TableStyle Table = TableStyle::Csv;
    // The user's own problem (--problem FILE and the options that override its keys); with none of
    // them the run is the exercise's.
    bool GeneralProblem = false;
    std::optional<std::string> ProblemFile;
    analysis::ProblemInput Problem;  // the file's keys merged with the command line's
    // --report: the folder that receives every figure, text and table of the run, with an index.
    std::optional<std::string> ReportFolder;
    // --compare KEY=VALUE: a second run, this one with KEY (sigma, solver or conductivity) set to
    // VALUE, drawn beside it in the report.
    std::optional<std::pair<std::string, std::string>> Compare;
};

// A study's two forms, the csv and the JSON.
inline bool IsStudy(OutputFormat format) { return format == OutputFormat::Study || format == OutputFormat::StudyJson; }

// args excludes the program name.
Options ParseCommandLine(std::span<const std::string_view> args);

// The run that options ask for, its texts converted with decimalSeparator.
analysis::RunParameters RunParametersOf(const Options& options, char decimalSeparator);

std::string_view UsageText();
std::string_view HelpText();

}  // namespace cli
