#include "cli/options.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>
#include <system_error>
#include <vector>

#include "cli/study.h"
#include "solver/solver_state.h"

namespace cli {

namespace {

constexpr std::string_view Usage =
    "Usage: lumbra-cli --sigma TEXT [--aux TEXT] [--decimal-separator C]\n"
    "                  [--format report|csv|errors|study|iterations|json|study-json]\n"
    "                  [--header-comments]\n"
    "                  [--space-steps N] [--time-steps M] [--eps E] [--conductivity sum-power|mean-power]\n"
    "                  [--solver picard|newton] [--progress | --no-progress]\n"
    "                  [--refinements K] [--time-refinement R]\n"
    "                  [--table csv|text|markdown|latex]\n"
    "                  [--plot FILE | --png FILE] [--chart figure|window] [--variant lumbra|dotrell]\n"
    "                  [--times T1,T2,...] [--animate FILE.gif] [--fps F] [--size WxH] [--scale S]\n"
    "       lumbra-cli -h | --help | --version\n";

constexpr std::string_view Details =
    "\n"
    "By default lumbra-cli computes what the window computes: an implicit scheme for the nonlinear\n"
    "heat equation u_t = (u^sigma u_x)_x, but with the window's conductivity (a+b)^(1/(2 sigma))\n"
    "between nodes of values a and b, which is consistent with another equation: its layers do not\n"
    "approach the reference below as the grid is refined. --conductivity mean-power gives the\n"
    "consistent form, ((a+b)/2)^sigma, whose layers do.\n"
    "\n"
    "The equation is solved for times t from 1 to 2 on the interval -L <= x <= L, where\n"
    "L = 1 + 2^(1/(sigma+2)) lies 1 beyond where the heat has spread by t = 2. The temperature\n"
    "is 0 at both ends. At t = 1 it is the self-similar (Barenblatt-Pattle) profile, a bump that is\n"
    "positive for |x| < 1 and 0 outside; the same closed formula at every later time, whose front\n"
    "moves out as t^(1/(sigma+2)), is the reference the numbers are compared with. The scheme is\n"
    "implicit: each time layer is found by Picard iterations, each a tridiagonal solve, on N space\n"
    "intervals and M time steps (10 and 10 in the window), or by Newton's method on the same\n"
    "equations (--solver newton).\n"
    "\n"
    "Writes what the window's graph command produces, or a table of the errors, to stdout.\n"
    "\n"
    "  --sigma TEXT        the exponent sigma (required), converted as the window converts it\n"
    "  --aux TEXT          the window's second field (default 0): it must be a number, which is not used\n"
    "  --decimal-separator C\n"
    "                      the decimal separator of both fields and of the report, one character\n"
    "                      (default: the locale's, from LC_ALL, LC_NUMERIC or LANG; '.' if none)\n"
    "  --format report     the lines the graph command appends to the hidden memo (default)\n"
    "  --format csv        layer,node,t,x,u,y: every layer 0..M, every node 0..N; t is the absolute\n"
    "                      time (1 + the layer's time); numbers in their shortest exact form, '.'\n"
    "  --format errors     layer,t,max_error,l1_error,l2_error of U against the reference Y over\n"
    "                      nodes 0..N: max |U-Y|, h*sum |U-Y|, sqrt(h*sum (U-Y)^2), h the space step\n"
    "  --format study      a grid study: K grids, the first N x M, each next one with twice the space\n"
    "                      steps and R times the time steps; one line per grid,\n"
    "                      space_steps,time_steps,h,tau,max_error,max_order,l1_error,l1_order,\n"
    "                      l2_error,l2_order: the errors as --format errors gives them at the last\n"
    "                      layer (t = 2), and each order ln(e_previous/e) / ln(h_previous/h)\n"
    "                      (empty on the first line, and where an error is 0)\n"
    "  --format iterations layer,iteration,max_change,residual: every iteration of every layer 1..M\n"
    "                      as the solver runs it: the largest change at any node between the\n"
    "                      iterate it starts from and the one it gives (a layer ends at the first\n"
    "                      <= eps), and the largest residual |F_j| of the layer's equations at the\n"
    "                      new iterate, so that linear and quadratic convergence can be compared\n"
    "  --format json       the run as one JSON document: the program, its version, every parameter\n"
    "                      (sigma as typed and as converted, the conductivity, the solver, N, M,\n"
    "                      eps, the decimal separator) and per layer t, the iterations and the\n"
    "                      three errors of --format errors; every number reads back exactly\n"
    "  --format study-json the study as one JSON document: the same head, then its rows with\n"
    "                      the columns of --format study (an order that is empty there is null)\n"
    "  --header-comments   before the header of csv, errors, iterations or study, the program, its\n"
    "                      version and every parameter as '# key: value' lines (typed texts in\n"
    "                      JSON quotes), which pandas (comment='#') and gnuplot skip\n"
    "  --refinements K     the study's number of grids (default 4), 1 <= K <= 24\n"
    "  --time-refinement R the factor of the time steps from one grid to the next (default 4,\n"
    "                      which keeps tau proportional to h^2), R >= 1\n"
    "  --space-steps N     space intervals (default 10), 1 <= N <= 10000000\n"
    "  --time-steps M      time steps (default 10), 1 <= M <= 10000000; in a study these bounds\n"
    "                      apply to its finest grid. The text is written layer by layer as the\n"
    "                      solver finishes them, keeping two layers: memory grows with N, not M.\n"
    "                      Output beyond 64 KB waits in an unnamed file in $TMPDIR (else /tmp)\n"
    "                      until the run has succeeded. The window's chart (--chart window) keeps\n"
    "                      every point: (N+1)*(M+1) <= 50000000 (800 MB of tables)\n"
    "  --eps E             tolerance of each layer's iterations (default 0.01), finite and > 0;\n"
    "                      a layer that has not settled after 10000 iterations is a failure\n"
    "  --conductivity sum-power\n"
    "                      (a+b)^(1/(2 sigma)), the window's conductivity (default)\n"
    "  --conductivity mean-power\n"
    "                      ((a+b)/2)^sigma, the conductivity of u_t = (u^sigma u_x)_x\n"
    "  --solver picard     each layer by Picard iterations: the conductivities from the previous\n"
    "                      iterate, one tridiagonal sweep each (default; the window's scheme)\n"
    "  --solver newton     each layer by Newton's method on the same equations, with the exact\n"
    "                      (tridiagonal) Jacobian and the same sweep, stopping rule and bound.\n"
    "                      Safeguard: a step is kept only if it lowers the largest residual; it is\n"
    "                      halved up to 6 times (values below 0 are set to 0), and if none of\n"
    "                      these lowers it, the iteration takes Picard's step instead. On an\n"
    "                      even N >= 128 each layer starts from its solution on coarser grids\n"
    "                      (N/2, N/4, ...) interpolated, so that the front is in place; only the\n"
    "                      iterations on the N grid are counted and shown\n"
    "  --progress          show the progress line on stderr even when it is not a terminal, from\n"
    "                      the start; on a terminal it appears by itself once a run has lasted\n"
    "                      half a second (grid, layer, time so far and left), and is erased at the end\n"
    "  --no-progress       never show it\n"
    "  --table csv         the study's table as csv (default)\n"
    "  --table text        the study's table aligned for the terminal: errors with 4 significant\n"
    "                      digits, orders with 2 decimals; markdown: a pipe table; latex: a\n"
    "                      booktabs tabular (\\toprule, \\midrule, \\bottomrule)\n"
    "  --plot FILE         also draw a figure and write it to FILE, in the format its name ends in:\n"
    "                      .png, .svg or .pdf (the last two are vector files); no display is\n"
    "                      needed, and the --format output still goes to stdout. The figure\n"
    "                      (640x480 unless --size is given), by the format:\n"
    "                        report, csv  the solution: u against x at the chosen times (--times),\n"
    "                                     the numerical solution solid, the reference dashed in\n"
    "                                     the same colour, the run's parameters in the title\n"
    "                        errors       the three errors against t, on a logarithmic y axis\n"
    "                        iterations   each chosen layer's largest change against the\n"
    "                                     iteration, on a logarithmic y axis, with eps\n"
    "                        study        the three errors against h on logarithmic axes, with\n"
    "                                     lines of slope 1 and 2 to read the orders against\n"
    "                      A figure keeps only the layers it shows, so any grid can be drawn.\n"
    "  --png FILE          the window's chart, always as PNG (as --plot FILE --chart window)\n"
    "  --chart figure      what --plot draws for the format, as above (default with --plot)\n"
    "  --chart window      the window's chart as the graph command leaves it, 465x337 unless\n"
    "                      --size is given (default with --png or --variant); it keeps every\n"
    "                      point of the grid: (N+1)*(M+1) <= 50000000 (800 MB of tables)\n"
    "  --variant lumbra    the window chart of Lumbra, 22 line series (default)\n"
    "  --variant dotrell   the window chart of Dotrell, 6 point series: its graph command stops at\n"
    "                      series 6, so the partial chart is written, the list error goes to\n"
    "                      stderr, nothing to stdout, and the status is 1\n"
    "  --times T1,T2,...   the times of the solution and iterations figures, each from 1 to 2 (at\n"
    "                      most 20); each picks the nearest layer, and the legend shows that\n"
    "                      layer's own time. Default: five layers evenly spread from the first to\n"
    "                      the last (fewer when M < 4; from layer 1 for the iterations)\n"
    "  --animate FILE.gif  also write the layers over time as an animated GIF: the numerical\n"
    "                      solution against the reference on fixed axes, the time in the legend;\n"
    "                      at most 200 frames, the layers evenly chosen with the first and the last\n"
    "                      (640x480 unless --size is given; --scale applies)\n"
    "  --fps F             the animation's frames per second, 1 <= F <= 50 (default 20)\n"
    "  --size WxH          the figure's size in pixels (each side 1..8192)\n"
    "  --scale S           draw a PNG at S times the pixel density (default 1): WxH at scale 2 is a\n"
    "                      picture of 2W x 2H pixels with lines and labels twice as thick, and its\n"
    "                      resolution says 192 dots per inch; at most 8192 pixels a side\n"
    "                      (--size and --scale need --plot, --png or --animate; --chart and\n"
    "                      --variant need --plot or --png)\n"
    "  A figure or animation is written only when the whole run has succeeded, and replaces its\n"
    "  file only once complete.\n"
    "  -h, --help          this text; status 0\n"
    "  --version           the version; status 0\n"
    "\n"
    "An option's value follows it as the next argument (--sigma 2) or after '=' (--sigma=2), and is\n"
    "taken as it stands, even when it is empty or begins with '-'. Each option may be given once.\n"
    "'--' ends the options.\n"
    "\n"
    "Examples:\n"
    "  lumbra-cli --sigma 2 --space-steps 200 --time-steps 400 --times 1,1.5,2 --plot u.pdf\n"
    "                      the report, and the solution at t = 1, 1.5 and 2 as a PDF\n"
    "  lumbra-cli --sigma 2 --space-steps 200 --time-steps 400 --format errors --animate u.gif\n"
    "                      the errors of every layer, and the moving front as an animation\n"
    "  lumbra-cli --sigma 2 --png chart.png           the report, and the window's chart\n"
    "  lumbra-cli --sigma 2 --format study --conductivity mean-power --eps 1e-9 --plot study.svg\n"
    "                      errors and observed orders on 10x10, 20x40, 40x160 and 80x640, and\n"
    "                      their figure (add --table text for a table to read)\n"
    "  lumbra-cli --sigma 2 --format iterations --space-steps 100 --time-steps 20\n"
    "                      every Picard iteration's largest change and residual, layer by layer\n"
    "  lumbra-cli --sigma 2 --format iterations --space-steps 100 --time-steps 20 --solver newton\n"
    "                      the same for Newton's method: the residual squared at every iteration\n"
    "\n"
    "Exit status: 0 on success; 1 when the computation, an input field or a figure fails: one line\n"
    "on stderr, the message as the window's error box shows it (in a study, after the grid's name),\n"
    "and nothing on stdout (a layer that did not settle adds a second line: its largest change and\n"
    "what to try); 2 for a usage error, reported with this usage on stderr.\n";

std::string Quoted(std::string_view text) { return "'" + std::string(text) + "'"; }

// The whole text as a decimal integer, no sign but '-', no blanks.
std::int64_t ParseInteger(std::string_view option, std::string_view text) {
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || text.empty())
        throw EUsageError(std::string(option) + " needs a whole number, not " + Quoted(text));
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
            const auto [end, error] = std::from_chars(parts[k].data(), parts[k].data() + parts[k].size(), side[k]);
            ok = error == std::errc() && end == parts[k].data() + parts[k].size() && !parts[k].empty() &&
                 side[k] >= 1 && side[k] <= MaxChartSide;
        }
    }
    if (!ok)
        throw EUsageError("--size needs WxH with whole numbers from 1 to " + std::to_string(MaxChartSide) + ", not " +
                          Quoted(text));
    options.ChartWidth = static_cast<int>(side[0]);
    options.ChartHeight = static_cast<int>(side[1]);
}

// A finite number above 0, the whole text in C syntax.
double ParsePositive(std::string_view option, std::string_view text) {
    double value = 0.0;
    const auto [end, error] =
        std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
    if (error != std::errc() || end != text.data() + text.size() || text.empty() || !std::isfinite(value) ||
        !(value > 0.0))
        throw EUsageError(std::string(option) + " needs a finite number above 0, not " + Quoted(text));
    return value;
}

// --plot's format, from the end of the file name, in either case.
FigureFormat FormatOfName(std::string_view name) {
    const auto dot = name.rfind('.');
    std::string extension(dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1));
    for (char& c : extension)
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    if (extension == "png")
        return FigureFormat::Png;
    if (extension == "svg")
        return FigureFormat::Svg;
    if (extension == "pdf")
        return FigureFormat::Pdf;
    throw EUsageError("--plot needs a file name ending in .png, .svg or .pdf, not " + Quoted(name));
}

// --animate's file: a GIF, by the end of its name in either case.
void SetAnimation(Options& options, std::string_view path) {
    if (path.empty())
        throw EUsageError("--animate needs a file name");
    const auto dot = path.rfind('.');
    std::string extension(dot == std::string_view::npos ? std::string_view() : path.substr(dot + 1));
    for (char& c : extension)
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    if (extension != "gif")
        throw EUsageError("--animate needs a file name ending in .gif, not " + Quoted(path));
    options.AnimationPath = std::string(path);
}

// "1,1.5,2": absolute times within [StartTime, StartTime + 1], in C syntax, at most MaxChosenTimes.
void ParseTimes(std::string_view text, Options& options) {
    const std::string rule = "--times needs times from 1 to 2 separated by commas (1,1.5,2), not ";
    std::vector<double> times;
    std::size_t start = 0;
    while (true) {
        const std::size_t comma = std::min(text.find(',', start), text.size());
        const std::string_view item = text.substr(start, comma - start);
        double t = 0.0;
        const auto [end, error] =
            std::from_chars(item.data(), item.data() + item.size(), t, std::chars_format::general);
        if (item.empty() || error != std::errc() || end != item.data() + item.size())
            throw EUsageError(rule + Quoted(text));
        if (!(t >= solver::StartTime && t <= solver::StartTime + 1.0))
            throw EUsageError("--times: " + Quoted(item) + " is not within the run's times, from 1 to 2");
        times.push_back(t);
        if (comma == text.size())
            break;
        start = comma + 1;
    }
    if (times.size() > static_cast<std::size_t>(MaxChosenTimes))
        throw EUsageError("--times takes at most " + std::to_string(MaxChosenTimes) + " times, not " +
                          std::to_string(times.size()));
    options.Times = std::move(times);
}

void SetFigure(Options& options, std::string_view option, FigureFormat format, std::string_view path) {
    if (options.Figure)
        throw EUsageError(options.Figure->Path == path
                              ? "--plot and --png name the same figure: give one of them"
                              : "--plot and --png each ask for the run's one figure: give one of them");
    if (path.empty())
        throw EUsageError(std::string(option) + " needs a file name");
    options.Figure = FigureTarget{std::string(path), format};
}

// A picture of chartWidth x chartHeight drawn at scale must have from 1 to MaxChartSide pixels a side.
void CheckPictureSize(int chartWidth, int chartHeight, double scale, std::string_view scaleText) {
    // Capped only so that the message's numbers stay whole numbers; no cap is ever drawn.
    const double width = std::min(std::round(chartWidth * scale), 1e12);
    const double height = std::min(std::round(chartHeight * scale), 1e12);
    if (!(width >= 1 && height >= 1 && width <= MaxChartSide && height <= MaxChartSide))
        throw EUsageError("--scale " + Quoted(scaleText) + " makes the picture " +
                          std::to_string(static_cast<long long>(width)) + "x" +
                          std::to_string(static_cast<long long>(height)) + " pixels; each side must be from 1 to " +
                          std::to_string(MaxChartSide));
}

// The cells of an N x M grid's tables, (N+1)*(M+1).
long long Cells(const solver::GridOptions& grid) {
    return (static_cast<long long>(grid.SpaceSteps) + 1) * (static_cast<long long>(grid.TimeSteps) + 1);
}

// ---- The options -------------------------------------------------------------------------------------
// Every option that takes a value is one row: its name, the kind of value it takes (with the kind's
// bounds or names), and where the checked value goes. The parser reads and checks the value by its
// kind, then hands it to the row's Store. Each option may be given once.

enum class ValueKind {
    Text,      // any text, empty included
    Whole,     // a decimal integer within [Low, High]
    Positive,  // a finite number above 0
    Choice,    // one of Choices' names
    Flag,      // no value: given or not
};

struct Choice {
    std::string_view Name;
    int Value;
};

// A value read and checked by its kind: Text always, and the field its kind fills.
struct OptionValue {
    std::string_view Text;
    std::int64_t Whole = 0;
    double Number = 0.0;
    int Choice = 0;
};

struct OptionRow {
    std::string_view Name;
    ValueKind Kind;
    std::int64_t Low = 0;  // Whole's bounds
    std::int64_t High = 0;
    std::span<const Choice> Choices;
    void (*Store)(Options& options, std::string_view option, const OptionValue& value);
};

constexpr Choice Formats[] = {
    {"report", static_cast<int>(OutputFormat::Report)},         {"csv", static_cast<int>(OutputFormat::Csv)},
    {"errors", static_cast<int>(OutputFormat::Errors)},         {"study", static_cast<int>(OutputFormat::Study)},
    {"iterations", static_cast<int>(OutputFormat::Iterations)}, {"json", static_cast<int>(OutputFormat::Json)},
    {"study-json", static_cast<int>(OutputFormat::StudyJson)}};
constexpr Choice Conductivities[] = {{"sum-power", static_cast<int>(solver::ConductivityForm::SumPower)},
                                     {"mean-power", static_cast<int>(solver::ConductivityForm::MeanPower)}};
constexpr Choice Solvers[] = {{"picard", static_cast<int>(solver::LayerSolver::Picard)},
                              {"newton", static_cast<int>(solver::LayerSolver::Newton)}};
constexpr Choice Charts[] = {{"figure", static_cast<int>(ChartKind::Figure)},
                             {"window", static_cast<int>(ChartKind::Window)}};
constexpr Choice Tables[] = {{"csv", static_cast<int>(TableStyle::Csv)},
                             {"text", static_cast<int>(TableStyle::Text)},
                             {"markdown", static_cast<int>(TableStyle::Markdown)},
                             {"latex", static_cast<int>(TableStyle::Latex)}};
constexpr Choice Variants[] = {{"lumbra", static_cast<int>(ChartVariant::Lumbra)},
                               {"dotrell", static_cast<int>(ChartVariant::Dotrell)}};

constexpr OptionRow Rows[] = {
    {"--sigma",
     ValueKind::Text,
     0,
     0,
     {},
     [](Options& o, std::string_view, const OptionValue& v) { o.SigmaText = v.Text; }},
    {"--aux",
     ValueKind::Text,
     0,
     0,
     {},
     [](Options& o, std::string_view, const OptionValue& v) { o.AuxText = v.Text; }},
    {"--decimal-separator",
     ValueKind::Text,
     0,
     0,
     {},
     [](Options& o, std::string_view option, const OptionValue& v) {
         if (v.Text.size() != 1)
             throw EUsageError(std::string(option) + " needs exactly one character, not " + Quoted(v.Text));
         o.DecimalSeparator = v.Text[0];
     }},
    {"--format", ValueKind::Choice, 0, 0, Formats,
     [](Options& o, std::string_view, const OptionValue& v) { o.Format = static_cast<OutputFormat>(v.Choice); }},
    {"--header-comments",
     ValueKind::Flag,
     0,
     0,
     {},
     [](Options& o, std::string_view, const OptionValue&) { o.HeaderComments = true; }},
    {"--space-steps",
     ValueKind::Whole,
     1,
     MaxSteps,
     {},
     [](Options& o, std::string_view, const OptionValue& v) {
         o.Grid.SpaceSteps = static_cast<std::int32_t>(v.Whole);
     }},
    {"--time-steps",
     ValueKind::Whole,
     1,
     MaxSteps,
     {},
     [](Options& o, std::string_view, const OptionValue& v) { o.Grid.TimeSteps = static_cast<std::int32_t>(v.Whole); }},
    {"--eps",
     ValueKind::Positive,
     0,
     0,
     {},
     [](Options& o, std::string_view, const OptionValue& v) { o.Grid.Eps = v.Number; }},
    {"--conductivity", ValueKind::Choice, 0, 0, Conductivities,
     [](Options& o, std::string_view, const OptionValue& v) {
         o.Grid.Conductivity = static_cast<solver::ConductivityForm>(v.Choice);
     }},
    {"--solver", ValueKind::Choice, 0, 0, Solvers,
     [](Options& o, std::string_view, const OptionValue& v) { o.Grid.Solver = static_cast<solver::LayerSolver>(v.Choice); }},
    {"--progress", ValueKind::Flag, 0, 0, {}, [](Options& o, std::string_view, const OptionValue&) { o.Progress = true; }},
    {"--no-progress", ValueKind::Flag, 0, 0, {},
     [](Options& o, std::string_view, const OptionValue&) { o.Progress = false; }},
    {"--refinements", ValueKind::Whole, 1, MaxRefinements, {},
     [](Options& o, std::string_view, const OptionValue& v) { o.Refinements = static_cast<int>(v.Whole); }},
    {"--time-refinement",
     ValueKind::Whole,
     1,
     MaxSteps,
     {},
     [](Options& o, std::string_view, const OptionValue& v) { o.TimeRefinement = static_cast<int>(v.Whole); }},
    {"--plot",
     ValueKind::Text,
     0,
     0,
     {},
     [](Options& o, std::string_view option, const OptionValue& v) {
         SetFigure(o, option, v.Text.empty() ? FigureFormat::Png : FormatOfName(v.Text), v.Text);
     }},
    {"--png",
     ValueKind::Text,
     0,
     0,
     {},
     [](Options& o, std::string_view option, const OptionValue& v) {
         SetFigure(o, option, FigureFormat::Png, v.Text);
     }},
    {"--size",
     ValueKind::Text,
     0,
     0,
     {},
     [](Options& o, std::string_view, const OptionValue& v) { ParseSize(v.Text, o); }},
    {"--scale",
     ValueKind::Positive,
     0,
     0,
     {},
     [](Options& o, std::string_view, const OptionValue& v) { o.Scale = v.Number; }},
    {"--variant", ValueKind::Choice, 0, 0, Variants,
     [](Options& o, std::string_view, const OptionValue& v) { o.Variant = static_cast<ChartVariant>(v.Choice); }},
    {"--chart", ValueKind::Choice, 0, 0, Charts,
     [](Options& o, std::string_view, const OptionValue& v) { o.Chart = static_cast<ChartKind>(v.Choice); }},
    {"--times",
     ValueKind::Text,
     0,
     0,
     {},
     [](Options& o, std::string_view, const OptionValue& v) { ParseTimes(v.Text, o); }},
    {"--animate",
     ValueKind::Text,
     0,
     0,
     {},
     [](Options& o, std::string_view, const OptionValue& v) { SetAnimation(o, v.Text); }},
    {"--fps",
     ValueKind::Whole,
     1,
     MaxFramesPerSecond,
     {},
     [](Options& o, std::string_view, const OptionValue& v) { o.FramesPerSecond = static_cast<int>(v.Whole); }},
    {"--table", ValueKind::Choice, 0, 0, Tables,
     [](Options& o, std::string_view, const OptionValue& v) { o.Table = static_cast<TableStyle>(v.Choice); }},
};

// The name by which choices selects value.
std::string_view NameOf(std::span<const Choice> choices, int value) {
    const auto choice =
        std::find_if(choices.begin(), choices.end(), [value](const Choice& c) { return c.Value == value; });
    return choice != choices.end() ? choice->Name : std::string_view();
}

const OptionRow* FindRow(std::string_view name) {
    for (const OptionRow& row : Rows)
        if (row.Name == name)
            return &row;
    return nullptr;
}

// "a, b or c"
std::string ListOfNames(std::span<const Choice> choices) {
    std::string list;
    for (std::size_t k = 0; k < choices.size(); ++k) {
        if (k > 0)
            list += k + 1 == choices.size() ? " or " : ", ";
        list += choices[k].Name;
    }
    return list;
}

OptionValue ReadValue(const OptionRow& row, std::string_view text) {
    const std::string option(row.Name);
    OptionValue value;
    value.Text = text;
    switch (row.Kind) {
    case ValueKind::Text:
    case ValueKind::Flag:
        break;
    case ValueKind::Whole:
        value.Whole = ParseInteger(option, text);
        if (value.Whole < row.Low || value.Whole > row.High)
            throw EUsageError(option + " must be at least " + std::to_string(row.Low) + " and at most " +
                              std::to_string(row.High) + ", not " + Quoted(text));
        break;
    case ValueKind::Positive:
        value.Number = ParsePositive(option, text);
        break;
    case ValueKind::Choice: {
        const auto choice =
            std::find_if(row.Choices.begin(), row.Choices.end(), [text](const Choice& c) { return c.Name == text; });
        if (choice == row.Choices.end())
            throw EUsageError(option + " needs " + ListOfNames(row.Choices) + ", not " + Quoted(text));
        value.Choice = choice->Value;
        break;
    }
    }
    return value;
}

}  // namespace

Options ParseCommandLine(std::span<const std::string_view> args) {
    Options options;
    std::string_view scaleText;
    std::vector<std::string_view> seen;  // every option met so far
    const auto given = [&seen](std::string_view option) {
        return std::find(seen.begin(), seen.end(), option) != seen.end();
    };

    for (std::size_t k = 0; k < args.size(); ++k) {
        const std::string_view argument = args[k];
        if (argument == "--") {
            // Everything after it is an operand, and lumbra-cli takes none.
            if (k + 1 < args.size())
                throw EUsageError("unexpected argument " + Quoted(args[k + 1]));
            break;
        }
        if (!argument.starts_with("-") || argument == "-")
            throw EUsageError("unexpected argument " + Quoted(argument));
        if (argument == "-h" || argument == "--help") {
            options.Action = Action::Help;
            return options;
        }
        if (argument == "--version") {
            options.Action = Action::Version;
            return options;
        }
        // "--name=value" carries its value; "--name" takes the next argument.
        const std::size_t equals = argument.starts_with("--") ? argument.find('=') : std::string_view::npos;
        const std::string_view option = argument.substr(0, equals);
        if (option == "--help" || option == "--version")
            throw EUsageError(std::string(option) + " takes no value");
        const OptionRow* row = FindRow(option);
        if (!row)
            throw EUsageError("unknown option " + Quoted(option));
        if (given(option))
            throw EUsageError(std::string(option) + " given twice");
        seen.push_back(row->Name);
        std::string_view text;
        if (row->Kind == ValueKind::Flag) {
            if (equals != std::string_view::npos)
                throw EUsageError(std::string(option) + " takes no value");
        } else if (equals != std::string_view::npos) {
            text = argument.substr(equals + 1);
        } else {
            if (k + 1 == args.size())
                throw EUsageError(std::string(option) + " needs a value");
            text = args[++k];
        }
        row->Store(options, row->Name, ReadValue(*row, text));
        if (option == "--scale")
            scaleText = text;
    }

    if (!given("--sigma"))
        throw EUsageError("--sigma is required");
    if (options.HeaderComments && (options.Format == OutputFormat::Report || options.Format == OutputFormat::Json ||
                                   options.Format == OutputFormat::StudyJson))
        throw EUsageError("--header-comments needs --format csv, errors, iterations or study");
    if (given("--progress") && given("--no-progress"))
        throw EUsageError("--progress and --no-progress contradict each other: give one of them");
    // --png and --variant have always meant the window's chart; --chart says so by name.
    if (!given("--chart") && (given("--png") || given("--variant")))
        options.Chart = ChartKind::Window;
    for (std::string_view option : {"--chart", "--variant"})
        if (given(option) && !options.Figure)
            throw EUsageError(std::string(option) + " needs --plot or --png");
    if (given("--variant") && options.Chart != ChartKind::Window)
        throw EUsageError("--variant chooses the window's chart: give --chart window");
    if (!given("--size")) {
        if (options.Chart == ChartKind::Figure) {
            options.ChartWidth = FigureWidth;
            options.ChartHeight = FigureHeight;
        }
    } else {
        options.AnimationWidth = options.ChartWidth;
        options.AnimationHeight = options.ChartHeight;
    }
    if (given("--fps") && !options.AnimationPath)
        throw EUsageError("--fps needs --animate");
    if (given("--table") && options.Format != OutputFormat::Study)
        throw EUsageError("--table needs --format study");
    if (options.HeaderComments && options.Table != TableStyle::Csv)
        throw EUsageError("--header-comments goes with the csv table, not --table " +
                          std::string(NameOf(Tables, static_cast<int>(options.Table))));
    const bool timedFigure = options.Figure && options.Chart == ChartKind::Figure &&
                             (options.Format == OutputFormat::Report || options.Format == OutputFormat::Csv ||
                              options.Format == OutputFormat::Json || options.Format == OutputFormat::Iterations);
    if (given("--times") && !timedFigure)
        throw EUsageError("--times needs --plot with --format report, csv, json or iterations");
    if (IsStudy(options.Format)) {
        if (options.Chart == ChartKind::Window)
            throw EUsageError("--format study draws its own figure, not the window's chart");
        if (options.AnimationPath)
            throw EUsageError("--animate shows a run's layers, which --format study does not keep");
        CheckStudyGrids(options);
    } else {
        for (std::string_view option : {"--refinements", "--time-refinement"})
            if (given(option))
                throw EUsageError(std::string(option) + " needs --format study");
        // Only the window's chart keeps every layer: the text formats and the figures keep a few.
        const long long cells = Cells(options.Grid);
        if (options.Figure && options.Chart == ChartKind::Window && cells > MaxTableCells)
            throw EUsageError("the grid has " + std::to_string(cells) +
                              " cells; with the window's chart, (N+1)*(M+1) must be "
                              "at most " +
                              std::to_string(MaxTableCells));
    }
    for (std::string_view option : {"--size", "--scale"})
        if (given(option) && !options.Figure && !options.AnimationPath)
            throw EUsageError(std::string(option) + " needs --plot, --png or --animate");
    if (options.AnimationPath)
        CheckPictureSize(options.AnimationWidth, options.AnimationHeight, options.Scale, scaleText);
    if (options.Figure && options.Figure->Format == FigureFormat::Png)
        CheckPictureSize(options.ChartWidth, options.ChartHeight, options.Scale, scaleText);
    return options;
}

std::string_view UsageText() { return Usage; }

std::string_view HelpText() {
    static const std::string text = std::string(Usage) + std::string(Details);
    return text;
}

}  // namespace cli
