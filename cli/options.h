#pragma once
// The command line of lumbra-cli, read into Options. Every option's value is the next argument,
// taken as it stands (empty, or beginning with "-", alike). Anything the line gets wrong is an
// EUsageError, which main reports with the usage and status 2.

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/rtl/exception.h"
#include "solver/solver.h"

namespace cli {

class EUsageError : public rtl::Exception {
public:
    using rtl::Exception::Exception;
};

enum class Action { Run, Help, Version };
enum class OutputFormat { Report, Csv, Errors };
enum class ChartVariant { Lumbra, Dotrell };

// The grid must fit comfortably in memory: the two tables U and Y at most this many cells each
// ((N + 1) * (M + 1)), 8 bytes a cell, so 800 MB for both; and N or M at most MaxSteps, so that
// the solver's eight node arrays take at most 640 MB more.
inline constexpr long long MaxTableCells = 50'000'000;
inline constexpr long long MaxSteps = 10'000'000;
// The largest chart picture, in pixels along either side.
inline constexpr int MaxChartSide = 8192;

struct Options {
    Action action = Action::Run;
    std::string sigmaText;
    std::string auxText = "0";
    std::optional<char> decimalSeparator;  // unset: the locale's
    OutputFormat format = OutputFormat::Report;
    solver::GridOptions grid;
    std::optional<std::string> pngFile;
    int chartWidth = 465;  // the window's chart, Chart1, is 465 x 337
    int chartHeight = 337;
    ChartVariant variant = ChartVariant::Lumbra;
};

// args excludes the program name.
Options ParseCommandLine(std::span<const std::string_view> args);

std::string_view UsageText();
std::string_view HelpText();

}  // namespace cli
