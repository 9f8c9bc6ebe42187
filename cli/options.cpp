#include "options.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>
#include <system_error>

namespace cli {

namespace {

constexpr std::string_view Usage =
    "Usage: lumbra-cli --sigma TEXT [--aux TEXT] [--decimal-separator C]\n"
    "                  [--format report|csv|errors] [--space-steps N] [--time-steps M] [--eps E]\n"
    "                  [--conductivity sum-power|mean-power]\n"
    "                  [--png FILE [--size WxH] [--variant lumbra|dotrell]]\n"
    "       lumbra-cli --help | --version\n";

constexpr std::string_view Details =
    "\n"
    "Runs the compute command of Lumbra on the given fields and writes what its graph command\n"
    "produces, without a window.\n"
    "\n"
    "  --sigma TEXT        the sigma field (required), converted as the window converts it\n"
    "  --aux TEXT          the second field (default 0): it must be a number, which is not used\n"
    "  --decimal-separator C\n"
    "                      the decimal separator of both fields and of the report, one character\n"
    "                      (default: the locale's, from LC_ALL, LC_NUMERIC or LANG; '.' if none)\n"
    "  --format report     the lines the graph command appends to the hidden memo (default)\n"
    "  --format csv        layer,node,t,x,u,y: every layer 0..M, every node 0..N; t is the absolute\n"
    "                      time (1 + the layer's time); numbers in their shortest exact form, '.'\n"
    "  --format errors     layer,t,max_error,l1_error,l2_error of U against the reference Y over\n"
    "                      nodes 0..N: max |U-Y|, h*sum |U-Y|, sqrt(h*sum (U-Y)^2), h the space step\n"
    "  --space-steps N     space intervals (default 10), 1 <= N <= 10000000\n"
    "  --time-steps M      time steps (default 10), 1 <= M <= 10000000; also (N+1)*(M+1) <= 50000000,\n"
    "                      so that the tables take at most 800 MB (a whole run at most 1.7 GB,\n"
    "                      and the report, which is written whole, about 55 bytes a cell more)\n"
    "  --eps E             tolerance of each layer's iterations (default 0.01), finite and > 0;\n"
    "                      a layer that has not settled after 10000 iterations is a failure\n"
    "  --conductivity sum-power\n"
    "                      (a+b)^(1/(2 sigma)), the window's conductivity (default)\n"
    "  --conductivity mean-power\n"
    "                      ((a+b)/2)^sigma, the conductivity of u_t = (u^sigma u_x)_x\n"
    "  --png FILE          also draw the chart as the graph command leaves it and write it to FILE\n"
    "                      as PNG, without a display; the --format output still goes to stdout\n"
    "  --size WxH          the chart's size in pixels (default 465x337, each side 1..8192)\n"
    "  --variant lumbra    the chart of Lumbra, 22 line series (default)\n"
    "  --variant dotrell   the chart of Dotrell, 6 point series: its graph command stops at series\n"
    "                      6, so the partial chart is written, the list error goes to stderr,\n"
    "                      nothing to stdout, and the status is 1\n"
    "                      (--size and --variant need --png)\n"
    "  --help, --version   this text, the version; status 0\n"
    "\n"
    "Every option's value is the next argument, taken as it stands, even when it is empty or\n"
    "begins with '-'; each option may be given once.\n"
    "\n"
    "Exit status: 0 on success; 1 when the computation, an input field or the chart fails: one line\n"
    "on stderr, the message as the window's error box shows it, and nothing on stdout; 2 for a usage\n"
    "error, reported with this usage on stderr.\n";

std::string Quoted(std::string_view text) { return "'" + std::string(text) + "'"; }

// The whole text as a decimal integer, no sign but '-', no blanks.
std::int64_t ParseInteger(std::string_view option, std::string_view text) {
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || text.empty())
        throw EUsageError(std::string(option) + " needs a whole number, not " + Quoted(text));
    return value;
}

std::int32_t ParseStepCount(std::string_view option, std::string_view text) {
    const std::int64_t value = ParseInteger(option, text);
    if (value < 1 || value > MaxSteps)
        throw EUsageError(std::string(option) + " must be at least 1 and at most " + std::to_string(MaxSteps) +
                          ", not " + Quoted(text));
    return static_cast<std::int32_t>(value);
}

double ParseEps(std::string_view text) {
    double value = 0.0;
    const auto [end, error] =
        std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
    if (error != std::errc() || end != text.data() + text.size() || text.empty() || !std::isfinite(value) ||
        !(value > 0.0))
        throw EUsageError("--eps needs a finite number above 0, not " + Quoted(text));
    return value;
}

// "WxH", both sides whole numbers within 1..MaxChartSide.
void ParseSize(std::string_view text, Options& options) {
    const auto x = text.find('x');
    bool ok = x != std::string_view::npos;
    std::int64_t side[2] = {0, 0};
    if (ok) {
        const std::string_view parts[2] = {text.substr(0, x), text.substr(x + 1)};
        for (int k = 0; k < 2 && ok; ++k) {
            const auto [end, error] =
                std::from_chars(parts[k].data(), parts[k].data() + parts[k].size(), side[k]);
            ok = error == std::errc() && end == parts[k].data() + parts[k].size() && !parts[k].empty() &&
                 side[k] >= 1 && side[k] <= MaxChartSide;
        }
    }
    if (!ok)
        throw EUsageError("--size needs WxH with whole numbers from 1 to " + std::to_string(MaxChartSide) +
                          ", not " + Quoted(text));
    options.chartWidth = static_cast<int>(side[0]);
    options.chartHeight = static_cast<int>(side[1]);
}

}  // namespace

Options ParseCommandLine(std::span<const std::string_view> args) {
    Options options;
    bool haveSigma = false;
    bool haveSize = false;
    bool haveVariant = false;
    std::string seen;  // every option met so far, each followed by a blank

    for (std::size_t k = 0; k < args.size(); ++k) {
        const std::string_view option = args[k];
        if (option == "--help") {
            options.action = Action::Help;
            return options;
        }
        if (option == "--version") {
            options.action = Action::Version;
            return options;
        }
        static constexpr std::string_view Known[] = {
            "--sigma", "--aux", "--decimal-separator", "--format", "--space-steps", "--time-steps",
            "--eps", "--conductivity", "--png", "--size", "--variant"};
        bool known = false;
        for (std::string_view name : Known)
            known = known || option == name;
        if (!known)
            throw EUsageError(option.starts_with("-") ? "unknown option " + Quoted(option)
                                                      : "unexpected argument " + Quoted(option));
        if (seen.find(std::string(option) + ' ') != std::string::npos)
            throw EUsageError(std::string(option) + " given twice");
        seen += std::string(option) + ' ';
        if (k + 1 == args.size())
            throw EUsageError(std::string(option) + " needs a value");
        const std::string_view value = args[++k];

        if (option == "--sigma") {
            options.sigmaText = value;
            haveSigma = true;
        } else if (option == "--aux") {
            options.auxText = value;
        } else if (option == "--decimal-separator") {
            if (value.size() != 1)
                throw EUsageError("--decimal-separator needs exactly one character, not " + Quoted(value));
            options.decimalSeparator = value[0];
        } else if (option == "--format") {
            if (value == "report")
                options.format = OutputFormat::Report;
            else if (value == "csv")
                options.format = OutputFormat::Csv;
            else if (value == "errors")
                options.format = OutputFormat::Errors;
            else
                throw EUsageError("--format needs report, csv or errors, not " + Quoted(value));
        } else if (option == "--space-steps") {
            options.grid.SpaceSteps = ParseStepCount(option, value);
        } else if (option == "--time-steps") {
            options.grid.TimeSteps = ParseStepCount(option, value);
        } else if (option == "--eps") {
            options.grid.Eps = ParseEps(value);
        } else if (option == "--conductivity") {
            if (value == "sum-power")
                options.grid.Conductivity = solver::ConductivityForm::SumPower;
            else if (value == "mean-power")
                options.grid.Conductivity = solver::ConductivityForm::MeanPower;
            else
                throw EUsageError("--conductivity needs sum-power or mean-power, not " + Quoted(value));
        } else if (option == "--png") {
            if (value.empty())
                throw EUsageError("--png needs a file name");
            options.pngFile = std::string(value);
        } else if (option == "--size") {
            ParseSize(value, options);
            haveSize = true;
        } else if (option == "--variant") {
            if (value == "lumbra")
                options.variant = ChartVariant::Lumbra;
            else if (value == "dotrell")
                options.variant = ChartVariant::Dotrell;
            else
                throw EUsageError("--variant needs lumbra or dotrell, not " + Quoted(value));
            haveVariant = true;
        }
    }

    if (!haveSigma)
        throw EUsageError("--sigma is required");
    const long long cells = (static_cast<long long>(options.grid.SpaceSteps) + 1) *
                            (static_cast<long long>(options.grid.TimeSteps) + 1);
    if (cells > MaxTableCells)
        throw EUsageError("the grid has " + std::to_string(cells) + " cells; (N+1)*(M+1) must be at most " +
                          std::to_string(MaxTableCells));
    if ((haveSize || haveVariant) && !options.pngFile)
        throw EUsageError(std::string(haveSize ? "--size" : "--variant") + " needs --png");
    return options;
}

std::string_view UsageText() { return Usage; }

std::string_view HelpText() {
    static const std::string text = std::string(Usage) + std::string(Details);
    return text;
}

}  // namespace cli
