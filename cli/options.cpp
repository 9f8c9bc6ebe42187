/*
 * Turns the argument list into a checked Options value and holds the usage and help texts. One
 * table, Rows, drives both: ParseCommandLine finds an option's row, lets ReadValue check the text
 * by the row's kind and hands the result to the row's Store, while MakeHelp prints the same rows
 * with their numbers filled in. After the last argument the order is fixed: merge the problem
 * file, read --times against the run's time span, settle the defaults that depend on other
 * options, then check the combinations, which judge the settled values. Bad input leaves as an
 * exception.
 */
#include "cli/options.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "analysis/advice.h"
#include "analysis/choices.h"
#include "analysis/run_description.h"
#include "analysis/study.h"
#include "cli/output_writer.h"
#include "solver/newton.h"
#include "solver/solver.h"
#include "solver/solver_state.h"

namespace cli {

namespace {

// Used twice: UsageText hands it out alone, and MakeHelp puts it at the head of the help. It is
// written by hand, so a new row in Rows reaches the detailed help by itself but has to be added
// here as well.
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
    "                  [--report DIR [--compare sigma|solver|conductivity=VALUE]]\n"
    "       lumbra-cli [--problem FILE.json] [--k EXPR] [--source EXPR] [--initial EXPR] [--exact EXPR]\n"
    "                  [--left KIND:EXPR] [--right KIND:EXPR] [--interval A,B] [--start-time T0]\n"
    "                  [--end-time T] [--set NAME=V,...] [--interface midpoint|arithmetic|harmonic]\n"
    "                  [--format csv|errors|study|iterations|json|study-json] [grid and table options]\n"
    "       lumbra-cli -h | --help | --version\n";

// The help: Introduction, each option of the table below with its text, then Closing.
constexpr std::string_view Introduction =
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
    "\n";

// MakeHelp appends this text and Introduction as they stand, without ExpandHelp, so a name in
// braces would be printed literally. A number that should follow a constant belongs in a row's
// help.
constexpr std::string_view Closing =
    "  A figure or animation is written only when the whole run has succeeded, and replaces its\n"
    "  file only once complete.\n"
    "  -h, --help          this text; status 0\n"
    "  --version           the version; status 0\n"
    "\n"
    "An option's value follows it as the next argument (--sigma 2) or after '=' (--sigma=2), and is\n"
    "taken as it stands, even when it is empty or begins with '-'. Each option may be given once\n"
    "(--set as often as needed).\n"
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
    "and nothing on stdout (a second line may say what to try: for a layer that did not settle, its\n"
    "largest change; for a field the other decimal separator would read, that separator; for sigma\n"
    "0 or below, why it has no reference); 2 for a usage error, reported with this usage on stderr.\n"
    "A run that succeeds but means less than it seems (the window's eps on another grid, an eps\n"
    "large against u, a negative sigma, u all 0) says so on stderr, after 'lumbra-cli: warning:'.\n";

// The quotes make an empty or blank value visible in a message: an empty text is shown as ''.
std::string Quoted(std::string_view text) { return "'" + std::string(text) + "'"; }

// The whole text as a decimal integer, no sign but '-', no blanks.
std::int64_t ParseInteger(std::string_view option, std::string_view text) {
    // from_chars skips no blanks, takes no leading '+' and ignores the locale. It stops at the
    // first character that does not fit, so the end pointer has to be compared as well: "12x"
    // converts to 12 without an error but stops before the x. A number beyond 64 bits comes back
    // as an error and gets the same message.
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || text.empty())
        throw EUsageError(std::string(option) + " needs a whole number, not " + Quoted(text));
    return value;
}

// "WxH", both sides whole numbers within 1..MaxChartSide.
void ParseSize(std::string_view text, Options& options) {
    // The text is split at the first 'x', and the conversion must then use up each side
    // completely. "800x600" gives 800 and 600, while "8x6x4" leaves "6x4" as the second side,
    // which stops at its own x and is refused.
    const auto x = text.find('x');
    bool ok = x != std::string_view::npos;
    std::int64_t side[2] = {0, 0};
    if (ok) {
        const std::string_view parts[2] = {text.substr(0, x), text.substr(x + 1)};
        for (int k = 0; k < 2 && ok; ++k) {
            const auto [end, error] = std::from_chars(parts[k].data(), parts[k].data() + parts[k].size(), side[k]);
            // The range is tested on the 64-bit value, before the casts to int, so a huge number
            // is refused rather than cut down to one that looks valid.
            ok = error == std::errc() && end == parts[k].data() + parts[k].size() && !parts[k].empty() &&
                 side[k] >= 1 && side[k] <= MaxChartSide;
        }
    }
    if (!ok)
        throw EUsageError("--size needs WxH with whole numbers from 1 to " + std::to_string(MaxChartSide) + ", not " +
                          Quoted(text));
    // SettleDefaults later copies these two to the animation, so one --size serves both pictures.
    options.ChartWidth = static_cast<int>(side[0]);
    options.ChartHeight = static_cast<int>(side[1]);
}

// A finite number above 0, the whole text in C syntax.
double ParsePositive(std::string_view option, std::string_view text) {
    double value = 0.0;
    const auto [end, error] =
        std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
    // from_chars also reads "inf" and "nan", which isfinite turns away, and a number too large for
    // a double, such as 1e999, arrives as a range error. 0 and negative numbers fail the last
    // test.
    if (error != std::errc() || end != text.data() + text.size() || text.empty() || !std::isfinite(value) ||
        !(value > 0.0))
        throw EUsageError(std::string(option) + " needs a finite number above 0, not " + Quoted(text));
    return value;
}

// --plot's format, from the end of the file name, in either case.
FigureFormat FormatOfName(std::string_view name) {
    // The last dot decides, so "run.v2.SVG" is an svg. Without a dot the extension is empty and
    // falls through to the error, as does a name whose last dot belongs to a folder: "out.d/plot"
    // gives "d/plot".
    const auto dot = name.rfind('.');
    std::string extension(dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1));
    // Only A to Z are folded, by arithmetic instead of tolower, so the locale cannot change which
    // names are recognised.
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
    // The empty name gets its own message, since the test of the ending below would answer with
    // nothing but a pair of quotes.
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

// "1,1.5,2": absolute times within [first, last], in C syntax, at most MaxChosenTimes. Read once the
// run's times are known (a problem's come from its file as well as the command line).
void ParseTimes(std::string_view text, Options& options, double first, double last) {
    // The limits are formatted once, because the rule, the example and the range message quote
    // them.
    const std::string firstText = analysis::ShortestText(first);
    const std::string lastText = analysis::ShortestText(last);
    // The example in the message fits the run at hand: for times from 0 to 4 it is "0,2,4", the
    // two ends and the middle.
    const std::string example = first == solver::StartTime && last == solver::StartTime + 1.0
                                    ? "1,1.5,2"
                                    : firstText + "," + analysis::ShortestText(first + (last - first) / 2) + "," +
                                          lastText;
    const std::string rule =
        "--times needs times from " + firstText + " to " + lastText + " separated by commas (" + example + "), not ";
    std::vector<double> times;
    std::size_t start = 0;
    while (true) {
        // find gives npos after the last comma, and min turns that into the end of the text, so
        // the last item is cut like the others. For "1,1.5" the items are [0, 1) and [2, 5), and
        // the second reaches text.size(), which ends the loop.
        const std::size_t comma = std::min(text.find(',', start), text.size());
        const std::string_view item = text.substr(start, comma - start);
        double t = 0.0;
        const auto [end, error] =
            std::from_chars(item.data(), item.data() + item.size(), t, std::chars_format::general);
        // An empty item is an error, so "1,,2" is refused, and so is "1,": after its comma, start
        // equals the size and the item cut there is empty. An empty text fails the same way in the
        // first turn.
        if (item.empty() || error != std::errc() || end != item.data() + item.size())
            throw EUsageError(rule + Quoted(text));
        // Written as a negation so that a NaN, which from_chars accepts and which fails both
        // comparisons, is refused as well. Both ends of the span are allowed.
        if (!(t >= first && t <= last))
            throw EUsageError("--times: " + Quoted(item) + " is not within the run's times, from " + firstText +
                              " to " + lastText);
        times.push_back(t);
        if (comma == text.size())
            break;
        start = comma + 1;
    }
    // Tested after the loop so that the message can give the full count. Repeated times count too,
    // since nothing here merges them.
    if (times.size() > static_cast<std::size_t>(MaxChosenTimes))
        throw EUsageError("--times takes at most " + std::to_string(MaxChosenTimes) + " times, not " +
                          std::to_string(times.size()));
    options.Times = std::move(times);
}

// --plot and --png share the one options.Figure, and the parser lets each be given only once. A
// filled slot therefore means that the other option came first, and comparing the paths only picks
// the clearer message.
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
    // Rounding comes before the test: 800x600 at scale 2 gives 1600x1200, while scale 0.0005 gives
    // 0.4x0.3, which rounds to 0x0 and is refused. An infinite product has been capped by now, so
    // the casts to long long in the message are defined.
    if (!(width >= 1 && height >= 1 && width <= MaxChartSide && height <= MaxChartSide))
        throw EUsageError("--scale " + Quoted(scaleText) + " makes the picture " +
                          std::to_string(static_cast<long long>(width)) + "x" +
                          std::to_string(static_cast<long long>(height)) + " pixels; each side must be from 1 to " +
                          std::to_string(MaxChartSide));
}

// The cells of an N x M grid's tables, (N+1)*(M+1).
long long Cells(const solver::GridOptions& grid) {
    // Both factors are widened before the 1 is added, so neither a sum nor the product overflows.
    // A 10 x 10 grid gives 11 * 11 = 121 cells, and even the largest 32-bit step counts stay at
    // 2^62.
    return (static_cast<long long>(grid.SpaceSteps) + 1) * (static_cast<long long>(grid.TimeSteps) + 1);
}

// ---- The options -------------------------------------------------------------------------------------
// Every option is one row: its name, the kind of value it takes (with the kind's bounds or names),
// where the checked value goes, and its text in the help. The parser reads and checks the value by
// its kind, then hands it to the row's Store. Each option may be given once.

enum class ValueKind {
    Text,      // any text, empty included
    Whole,     // a decimal integer within [Low, High]
    Positive,  // a finite number above 0
    Choice,    // one of Choices' names
    Flag,      // no value: given or not
};

// Value is an enumerator cast to int, which lets one table type serve several enums. A Store that
// wants the enum casts it back, so a row has to pair its Choices with a Store for the same enum;
// the compiler cannot check that.
struct Choice {
    std::string_view Name;
    int Value;
};

// A value read and checked by its kind: Text always, and the field its kind fills.
struct OptionValue {
    // A view of the argument's characters, so whatever is to outlive them needs a copy.
    std::string_view Text;
    std::int64_t Whole = 0;
    double Number = 0.0;
    int Choice = 0;
};

// The help's text for "--option name", one per name that the help shows.
struct ChoiceHelp {
    std::string_view Name;
    std::string_view Help;
};

// A help text's lines are apart by '\n', and "{Name}" in it stands for a number: the row's Low or
// High, or one of HelpNumbers(), each from the constant or the default that the checks and the run
// use, so that the help cannot drift from them.
struct OptionRow {
    std::string_view Name;
    std::string_view Value = {};  // the help's name for the value ("N"); empty for a flag or a choice
    ValueKind Kind = ValueKind::Text;
    // Read for the Whole kind and by "{Low}" and "{High}" in the help. A Whole row that leaves
    // both at 0 would accept nothing but 0.
    std::int64_t Low = 0;  // Whole's bounds
    std::int64_t High = 0;
    std::span<const Choice> Choices = {};
    // A plain function pointer, so that Rows can be a constant table: its lambdas capture nothing
    // and get what they need as arguments. ParseCommandLine calls it without a test for null, so a
    // new row must set it.
    void (*Store)(Options& options, std::string_view option, const OptionValue& value) = nullptr;
    std::string_view Help = {};                    // beside "--name Value"
    // Need not match Choices one for one. A name without an entry is still accepted by the parser
    // but gets no line of its own in the help, as with harmonic, markdown and latex, which are
    // described under a neighbour's name.
    std::span<const ChoiceHelp> ChoiceHelps = {};  // a choice's: beside "--name choice" each
    bool Repeatable = false;                       // may be given more than once (--set)
};

// The order here is also the order in which ListOfNames shows the names when a value is wrong.
constexpr Choice Formats[] = {
    {"report", static_cast<int>(OutputFormat::Report)},         {"csv", static_cast<int>(OutputFormat::Csv)},
    {"errors", static_cast<int>(OutputFormat::Errors)},         {"study", static_cast<int>(OutputFormat::Study)},
    {"iterations", static_cast<int>(OutputFormat::Iterations)}, {"json", static_cast<int>(OutputFormat::Json)},
    {"study-json", static_cast<int>(OutputFormat::StudyJson)}};
// The rows of a choice whose names the core keeps (analysis/choices.h).
template <class T, std::size_t Count>
constexpr std::array<Choice, Count> ChoicesOf(const analysis::NamedChoice<T> (&named)[Count]) {
    // Evaluated at compile time, with the size taken from the core's table, so a name added there
    // is accepted here without a change. The help does not follow by itself: its ChoiceHelp
    // entries are written by hand.
    std::array<Choice, Count> choices{};
    for (std::size_t k = 0; k < Count; ++k)
        choices[k] = {named[k].Name, static_cast<int>(named[k].Value)};
    return choices;
}
// Named constants and not temporaries, because the rows hold only spans into them.
constexpr auto Conductivities = ChoicesOf(analysis::ConductivityForms);
constexpr auto Solvers = ChoicesOf(analysis::LayerSolvers);
constexpr Choice Charts[] = {{"figure", static_cast<int>(ChartKind::Figure)},
                             {"window", static_cast<int>(ChartKind::Window)}};
// Also read backwards: CheckCombinations finds the chosen style's name here through NameOf.
constexpr Choice Tables[] = {{"csv", static_cast<int>(TableStyle::Csv)},
                             {"text", static_cast<int>(TableStyle::Text)},
                             {"markdown", static_cast<int>(TableStyle::Markdown)},
                             {"latex", static_cast<int>(TableStyle::Latex)}};
// A general problem's conductivity between two nodes; the names are the problem file's too.
constexpr auto Interfaces = ChoicesOf(analysis::InterfaceMeans);
constexpr ChoiceHelp InterfaceHelp[] = {
    {"midpoint", "a general problem's conductivity between nodes j and j+1: k at the\n"
                 "midpoint and the mean of the two values (default; for k = u^sigma the\n"
                 "mean-power form)"},
    {"arithmetic", "the mean of the two nodes' k; harmonic: 2 k_j k_j+1 / (k_j + k_j+1)"},
};
constexpr Choice Variants[] = {{"lumbra", static_cast<int>(ChartVariant::Lumbra)},
                               {"dotrell", static_cast<int>(ChartVariant::Dotrell)}};

// A '{' in these texts opens a number's name for ExpandHelp, so a literal brace cannot be written.
// Line breaks are set by hand, and AppendHelpEntry indents the lines after the first.
constexpr ChoiceHelp FormatHelp[] = {
    {"report", "the lines the graph command appends to the hidden memo (default)"},
    {"csv", "layer,node,t,x,u,y: every layer 0..M, every node 0..N; t is the absolute\n"
            "time (1 + the layer's time); numbers in their shortest exact form, '.'"},
    {"errors", "layer,t,max_error,l1_error,l2_error of U against the reference Y over\n"
               "nodes 0..N: max |U-Y|, h*sum |U-Y|, sqrt(h*sum (U-Y)^2), h the space step"},
    {"study", "a grid study: K grids, the first N x M, each next one with twice the space\n"
              "steps and R times the time steps; one line per grid,\n"
              "space_steps,time_steps,h,tau,max_error,max_order,l1_error,l1_order,\n"
              "l2_error,l2_order: the errors as --format errors gives them at the last\n"
              "layer (t = {LastTime}), and each order ln(e_previous/e) / ln(h_previous/h)\n"
              "(empty on the first line, and where an error is 0)"},
    {"iterations", "layer,iteration,max_change,residual: every iteration of every layer 1..M\n"
                   "as the solver runs it: the largest change at any node between the\n"
                   "iterate it starts from and the one it gives (a layer ends at the first\n"
                   "<= eps), and the largest residual |F_j| of the layer's equations at the\n"
                   "new iterate, so that linear and quadratic convergence can be compared"},
    {"json", "the run as one JSON document: the program, its version, every parameter\n"
             "(sigma as typed and as converted, the conductivity, the solver, N, M,\n"
             "eps, the decimal separator) and per layer t, the iterations and the\n"
             "three errors of --format errors; every number reads back exactly"},
    {"study-json", "the study as one JSON document: the same head, then its rows with\n"
                   "the columns of --format study (an order that is empty there is null)"},
};
constexpr ChoiceHelp ConductivityHelp[] = {
    {"sum-power", "(a+b)^(1/(2 sigma)), the window's conductivity (default)"},
    {"mean-power", "((a+b)/2)^sigma, the conductivity of u_t = (u^sigma u_x)_x"},
};
// The numbers in braces come from the solver's own constants by way of HelpNumbers, so a change
// there shows up in this text too.
constexpr ChoiceHelp SolverHelp[] = {
    {"picard", "each layer by Picard iterations: the conductivities from the previous\n"
               "iterate, one tridiagonal sweep each (default; the window's scheme)"},
    {"newton", "each layer by Newton's method on the same equations, with the exact\n"
               "(tridiagonal) Jacobian and the same sweep, stopping rule and bound.\n"
               "Safeguard: a step is kept only if it lowers the largest residual; the\n"
               "full step and its half are tried (values below 0 are set to 0), and if\n"
               "neither lowers it, the iteration takes Picard's step instead; after\n"
               "{StallFallbacks} such steps Picard's iteration finishes the layer. Where the\n"
               "front creeps and N >= {SequencedSpaceSteps}, a layer starts from its solution on\n"
               "coarser grids (about N/2, N/4, ...) interpolated, so that the front is in\n"
               "place; only the iterations on the N grid are counted and shown"},
};
// markdown and latex are told of with text.
constexpr ChoiceHelp TableHelp[] = {
    {"csv", "the study's table as csv (default)"},
    {"text", "the study's table aligned for the terminal: errors with 4 significant\n"
             "digits, orders with 2 decimals; markdown: a pipe table; latex: a\n"
             "booktabs tabular (\\toprule, \\midrule, \\bottomrule)"},
};
constexpr ChoiceHelp ChartHelp[] = {
    {"figure", "what --plot draws for the format, as above (default with --plot)"},
    {"window", "the window's chart as the graph command leaves it, {WindowChartWidth}x{WindowChartHeight} unless\n"
               "--size is given (default with --png or --variant); it keeps every\n"
               "point of the grid: (N+1)*(M+1) <= {MaxTableCells} ({TableMegabytes} MB of tables)"},
};
constexpr ChoiceHelp VariantHelp[] = {
    {"lumbra", "the window chart of Lumbra, 22 line series (default)"},
    {"dotrell", "the window chart of Dotrell, 6 point series: its graph command stops at\n"
                "series 6, so the partial chart is written, the list error goes to\n"
                "stderr, nothing to stdout, and the status is 1"},
};

// "sigma=3", "solver=newton" or "conductivity=mean-power": the second run of a report.
void ParseCompare(std::string_view text, Options& options) {
    // Split at the first '=', so "solver=newton" gives the key solver and the value newton, and a
    // further '=' stays in the value. Without any '=' the whole text becomes the key and the value
    // stays empty, which the test below refuses.
    const auto equals = text.find('=');
    const std::string_view key = text.substr(0, equals);
    const std::string_view value = equals == std::string_view::npos ? std::string_view() : text.substr(equals + 1);
    const bool known = key == "sigma" || key == "solver" || key == "conductivity";
    if (equals == std::string_view::npos || !known || value.empty())
        throw EUsageError("--compare needs sigma=TEXT, solver=NAME or conductivity=NAME, not " + Quoted(text));
    // The names of solver and conductivity are checked now, so a misspelling is reported while the
    // command line is read. The text of sigma only has to be there; it is not converted here.
    if (key == "solver" && !analysis::ParseSolver(value))
        throw EUsageError("--compare solver= needs " + analysis::QuotedNames(analysis::LayerSolvers, "") + ", not " +
                          Quoted(value));
    if (key == "conductivity" && !analysis::ParseConductivity(value))
        throw EUsageError("--compare conductivity= needs " + analysis::QuotedNames(analysis::ConductivityForms, "") +
                          ", not " + Quoted(value));
    // Whether --report is present is left to CheckCombinations, since it may still follow on the
    // command line.
    options.Compare = {std::string(key), std::string(value)};
}

// In the order of the help.
constexpr OptionRow Rows[] = {
    {.Name = "--sigma",
     .Value = "TEXT",
     .Store = [](Options& o, std::string_view, const OptionValue& v) { o.SigmaText = v.Text; },
     .Help = "the exponent sigma (required), converted as the window converts it"},
    {.Name = "--aux",
     .Value = "TEXT",
     .Store = [](Options& o, std::string_view, const OptionValue& v) { o.AuxText = v.Text; },
     .Help = "the window's second field (default {DefaultAux}): it must be a number, which is not used"},
    {.Name = "--decimal-separator",
     .Value = "C",
     .Store =
         [](Options& o, std::string_view option, const OptionValue& v) {
             // Counted in bytes, so a character that takes several of them in UTF-8 is refused as
             // well.
             if (v.Text.size() != 1)
                 throw EUsageError(std::string(option) + " needs exactly one character, not " + Quoted(v.Text));
             // The returned text is a phrase that continues the sentence begun with the option's
             // name, so the two are joined by a blank.
             if (const auto problem = analysis::DecimalSeparatorProblem(v.Text[0]))
                 throw EUsageError(std::string(option) + " " + *problem + ", not " + Quoted(v.Text));
             o.DecimalSeparator = v.Text[0];
         },
     .Help = "the decimal separator of both fields and of the report, one character\n"
             "that cannot be part of a number (not a digit, sign, letter or blank)\n"
             "(default: the locale's, from LC_ALL, LC_NUMERIC or LANG; '.' if none)"},
    // The user's own problem: any of these runs it in place of the exercise.
    {.Name = "--problem",
     .Value = "FILE.json",
     .Store =
         [](Options& o, std::string_view option, const OptionValue& v) {
             if (v.Text.empty())
                 throw EUsageError(std::string(option) + " needs a file name");
             // This flag switches the run from the exercise to the user's problem. The rows from
             // --k to --interface set it too, so any of them is enough without a file.
             o.GeneralProblem = true;
             // Only the name is kept. The file is read after the whole command line, so an option
             // replaces its key in the file whether it stands before or after --problem.
             o.ProblemFile = std::string(v.Text);
         },
     .Help = "solve the problem in FILE.json in place of the exercise: an object with\n"
             "the keys k, source, initial, left, right, interval, start_time,\n"
             "end_time, exact, parameters, interface and points, each as the option\n"
             "below takes it (a boundary as an object of one key, its kind: \"value\":\n"
             "g, \"flux\": q or \"cooling\": [h, u_env]; the interval as [a, b]; the\n"
             "parameters as an object of numbers; the points as [x1, x2, ...]); a\n"
             "run's --format json is such a file again, and so is\n"
             "examples/problems/*.json.\n"
             "Options given beside it replace its keys. The problem:\n"
             "  u_t = (k(x,u) u_x)_x + f(x,t,u) on a <= x <= b, t0 <= t <= T,\n"
             "  u(x,t0) = u0(x), a condition at each end"},
    {.Name = "--k",
     .Value = "EXPR",
     .Store = [](Options& o, std::string_view, const OptionValue& v) { o.GeneralProblem = true, o.Problem.K = v.Text; },
     .Help = "the conductivity k(x,u) > 0 (default 1). Expressions: numbers, x, t, u\n"
             "where allowed, + - * / ^ and parentheses, exp log sqrt sin cos tan tanh\n"
             "abs min max pow, pi, e and the names of --set"},
    {.Name = "--source",
     .Value = "EXPR",
     .Store =
         [](Options& o, std::string_view, const OptionValue& v) { o.GeneralProblem = true, o.Problem.Source = v.Text; },
     .Help = "the source f(x,t,u) (default 0)"},
    {.Name = "--initial",
     .Value = "EXPR",
     .Store =
         [](Options& o, std::string_view, const OptionValue& v) { o.GeneralProblem = true, o.Problem.Initial = v.Text; },
     .Help = "the start u0(x) at t0 (required unless --exact gives it)"},
    {.Name = "--left",
     .Value = "KIND:EXPR",
     .Store =
         [](Options& o, std::string_view option, const OptionValue& v) {
             // The option's name is passed along because --left and --right share this parser.
             o.GeneralProblem = true, o.Problem.Left = analysis::ParseBoundary(option, v.Text);
         },
     .Help = "the condition at x = a, by what it fixes, data in t (default value:0):\n"
             "  value:G        u = G\n"
             "  flux:Q         k du/dn = Q, n the outward normal: Q > 0 heats\n"
             "  cooling:H,UENV k du/dn = H (UENV - u), Newton cooling\n"
             "With --exact only the kind counts (and cooling's H): the data come\n"
             "from the exact solution"},
    {.Name = "--right",
     .Value = "KIND:EXPR",
     .Store =
         [](Options& o, std::string_view option, const OptionValue& v) {
             o.GeneralProblem = true, o.Problem.Right = analysis::ParseBoundary(option, v.Text);
         },
     .Help = "the condition at x = b, as --left (default value:0)"},
    {.Name = "--interval",
     .Value = "A,B",
     .Store = [](Options& o, std::string_view, const OptionValue& v) { o.GeneralProblem = true, analysis::ParseInterval(v.Text, o.Problem); },
     .Help = "the interval a <= x <= b, a < b (default 0,1)"},
    {.Name = "--start-time",
     .Value = "T0",
     .Store =
         [](Options& o, std::string_view option, const OptionValue& v) {
             o.GeneralProblem = true, o.Problem.StartTime = analysis::ParseFinite(option, v.Text);
         },
     .Help = "the time of the start u0 (default 0)"},
    {.Name = "--end-time",
     .Value = "T",
     .Store =
         [](Options& o, std::string_view option, const OptionValue& v) {
             // Whether the end lies after the start cannot be judged here, as --start-time or the
             // file's value may still come. CheckProblem runs when both are settled.
             o.GeneralProblem = true, o.Problem.EndTime = analysis::ParseFinite(option, v.Text);
         },
     .Help = "the last time, T > t0 (default 1)"},
    {.Name = "--set",
     .Value = "NAME=V,...",
     .Store = [](Options& o, std::string_view, const OptionValue& v) { o.GeneralProblem = true, analysis::ParseSettings(v.Text, o.Problem); },
     .Help = "named parameters the expressions use (--set sigma=2,alpha=0.1); may be\n"
             "given more than once",
     .Repeatable = true},
    {.Name = "--exact",
     .Value = "EXPR",
     .Store = [](Options& o, std::string_view, const OptionValue& v) { o.GeneralProblem = true, o.Problem.Exact = v.Text; },
     .Help = "an exact solution u(x,t): the source is completed so that it solves the\n"
             "equation (the manufactured solution, from exact derivatives), the start\n"
             "and the boundary data are taken from it, and the errors are against it"},
    {.Name = "--points",
     .Value = "X1,X2,...",
     .Store = [](Options& o, std::string_view, const OptionValue& v) { o.GeneralProblem = true, analysis::ParsePoints(v.Text, o.Problem); },
     .Help = "where a study without an exact solution estimates u, each in [a, b]\n"
             "(default: the quarter points of the interval)"},
    {.Name = "--interface",
     .Kind = ValueKind::Choice,
     .Choices = Interfaces,
     .Store =
         [](Options& o, std::string_view, const OptionValue& v) {
             // Stored as the name and not as the enum's value that ReadValue also found. The name
             // is known to be valid by now, because ReadValue has matched it.
             o.GeneralProblem = true, o.Problem.Interface = std::string(v.Text);
         },
     .ChoiceHelps = InterfaceHelp},
    {.Name = "--format",
     .Kind = ValueKind::Choice,
     .Choices = Formats,
     .Store = [](Options& o, std::string_view,
                 const OptionValue& v) { o.Format = static_cast<OutputFormat>(v.Choice); },
     .ChoiceHelps = FormatHelp},
    {.Name = "--header-comments",
     .Kind = ValueKind::Flag,
     .Store = [](Options& o, std::string_view, const OptionValue&) { o.HeaderComments = true; },
     .Help = "before the header of csv, errors, iterations or study, the program, its\n"
             "version and every parameter as '# key: value' lines (typed texts in\n"
             "JSON quotes), which pandas (comment='#') and gnuplot skip"},
    {.Name = "--refinements",
     .Value = "K",
     .Kind = ValueKind::Whole,
     .Low = 1,
     .High = MaxRefinements,
     .Store = [](Options& o, std::string_view, const OptionValue& v) { o.Refinements = static_cast<int>(v.Whole); },
     .Help = "the study's number of grids (default {DefaultRefinements}), {Low} <= K <= {High}"},
    {.Name = "--time-refinement",
     .Value = "R",
     .Kind = ValueKind::Whole,
     .Low = 1,
     .High = MaxSteps,
     .Store = [](Options& o, std::string_view, const OptionValue& v) { o.TimeRefinement = static_cast<int>(v.Whole); },
     .Help = "the factor of the time steps from one grid to the next (default {DefaultTimeRefinement},\n"
             "which keeps tau proportional to h^2), R >= {Low}"},
    {.Name = "--space-steps",
     .Value = "N",
     .Kind = ValueKind::Whole,
     .Low = 1,
     .High = MaxSteps,
     .Store = [](Options& o, std::string_view,
                 const OptionValue& v) { o.Grid.SpaceSteps = static_cast<std::int32_t>(v.Whole); },
     .Help = "space intervals (default {DefaultSpaceSteps}), {Low} <= N <= {High}"},
    {.Name = "--time-steps",
     .Value = "M",
     .Kind = ValueKind::Whole,
     .Low = 1,
     .High = MaxSteps,
     .Store = [](Options& o, std::string_view,
                 const OptionValue& v) { o.Grid.TimeSteps = static_cast<std::int32_t>(v.Whole); },
     .Help = "time steps (default {DefaultTimeSteps}), {Low} <= M <= {High}; in a study these bounds\n"
             "apply to its finest grid. The text is written layer by layer as the\n"
             "solver finishes them, keeping two layers: memory grows with N, not M.\n"
             "Output beyond {OutputBufferKB} KB waits in an unnamed file in $TMPDIR (else /tmp)\n"
             "until the run has succeeded. The window's chart (--chart window) keeps\n"
             "every point: (N+1)*(M+1) <= {MaxTableCells} ({TableMegabytes} MB of tables)"},
    {.Name = "--eps",
     .Value = "E",
     .Kind = ValueKind::Positive,
     .Store =
         [](Options& o, std::string_view, const OptionValue& v) {
             o.Grid.Eps = v.Number;
             // Kept apart from the value, because --eps with the default number could not
             // otherwise be told from no --eps at all.
             o.EpsGiven = true;
         },
     .Help = "tolerance of each layer's iterations (default {DefaultEps}), finite and > 0;\n"
             "a layer that has not settled after {MaxIterationsPerLayer} iterations is a failure"},
    {.Name = "--conductivity",
     .Kind = ValueKind::Choice,
     .Choices = Conductivities,
     .Store = [](Options& o, std::string_view,
                 const OptionValue& v) { o.Grid.Conductivity = static_cast<solver::ConductivityForm>(v.Choice); },
     .ChoiceHelps = ConductivityHelp},
    {.Name = "--solver",
     .Kind = ValueKind::Choice,
     .Choices = Solvers,
     .Store = [](Options& o, std::string_view,
                 const OptionValue& v) { o.Grid.Solver = static_cast<solver::LayerSolver>(v.Choice); },
     .ChoiceHelps = SolverHelp},
    {.Name = "--progress",
     .Kind = ValueKind::Flag,
     .Store = [](Options& o, std::string_view, const OptionValue&) { o.Progress = true; },
     .Help = "show the progress line on stderr even when it is not a terminal, from\n"
             "the start; on a terminal it appears by itself once a run has lasted\n"
             "half a second (grid, layer, time so far and left), and is erased at the end"},
    {.Name = "--no-progress",
     .Kind = ValueKind::Flag,
     .Store = [](Options& o, std::string_view, const OptionValue&) { o.Progress = false; },
     .Help = "never show it"},
    {.Name = "--table",
     .Kind = ValueKind::Choice,
     .Choices = Tables,
     .Store = [](Options& o, std::string_view, const OptionValue& v) { o.Table = static_cast<TableStyle>(v.Choice); },
     .ChoiceHelps = TableHelp},
    {.Name = "--plot",
     .Value = "FILE",
     .Store =
         [](Options& o, std::string_view option, const OptionValue& v) {
             // An empty name skips FormatOfName, which would complain of the ending, and goes to
             // SetFigure, which says that a file name is needed. The Png passed in that case is
             // never stored, since SetFigure throws.
             SetFigure(o, option, v.Text.empty() ? FigureFormat::Png : FormatOfName(v.Text), v.Text);
         },
     .Help = "also draw a figure and write it to FILE, in the format its name ends in:\n"
             ".png, .svg or .pdf (the last two are vector files); no display is\n"
             "needed, and the --format output still goes to stdout. The figure\n"
             "({FigureWidth}x{FigureHeight} unless --size is given), by the format:\n"
             "  report, csv  the solution: u against x at the chosen times (--times),\n"
             "               the numerical solution solid, the reference dashed in\n"
             "               the same colour, the run's parameters in the title\n"
             "  errors       the three errors against t, on a logarithmic y axis\n"
             "  iterations   each chosen layer's largest change against the\n"
             "               iteration, on a logarithmic y axis, with eps\n"
             "  study        the three errors against h on logarithmic axes, with\n"
             "               lines of slope 1 and 2 to read the orders against\n"
             "A figure keeps only the layers it shows, so any grid can be drawn."},
    {.Name = "--png",
     .Value = "FILE",
     .Store = [](Options& o, std::string_view option,
                 const OptionValue& v) { SetFigure(o, option, FigureFormat::Png, v.Text); },
     .Help = "the window's chart, always as PNG (as --plot FILE --chart window)"},
    {.Name = "--chart",
     .Kind = ValueKind::Choice,
     .Choices = Charts,
     .Store = [](Options& o, std::string_view, const OptionValue& v) { o.Chart = static_cast<ChartKind>(v.Choice); },
     .ChoiceHelps = ChartHelp},
    {.Name = "--variant",
     .Kind = ValueKind::Choice,
     .Choices = Variants,
     .Store = [](Options& o, std::string_view,
                 const OptionValue& v) { o.Variant = static_cast<ChartVariant>(v.Choice); },
     .ChoiceHelps = VariantHelp},
    {.Name = "--times",
     .Value = "T1,T2,...",
     .Store = [](Options& o, std::string_view, const OptionValue& v) { o.TimesText = std::string(v.Text); },
     .Help = "the times of the solution and iterations figures, each from {FirstTime} to {LastTime} (at\n"
             "most {MaxChosenTimes}); each picks the nearest layer, and the legend shows that\n"
             "layer's own time. Default: five layers evenly spread from the first to\n"
             "the last (fewer when M < 4; from layer 1 for the iterations)"},
    {.Name = "--animate",
     .Value = "FILE.gif",
     .Store = [](Options& o, std::string_view, const OptionValue& v) { SetAnimation(o, v.Text); },
     .Help = "also write the layers over time as an animated GIF: the numerical\n"
             "solution against the reference on fixed axes, the time in the legend;\n"
             "at most {MaxFrames} frames, the layers evenly chosen with the first and the last\n"
             "({FigureWidth}x{FigureHeight} unless --size is given; --scale applies)"},
    {.Name = "--fps",
     .Value = "F",
     .Kind = ValueKind::Whole,
     .Low = 1,
     .High = MaxFramesPerSecond,
     .Store = [](Options& o, std::string_view, const OptionValue& v) { o.FramesPerSecond = static_cast<int>(v.Whole); },
     .Help = "the animation's frames per second, {Low} <= F <= {High} (default {DefaultFramesPerSecond})"},
    {.Name = "--report",
     .Value = "DIR",
     .Store =
         [](Options& o, std::string_view option, const OptionValue& v) {
             if (v.Text.empty())
                 throw EUsageError(std::string(option) + " needs a folder");
             // Only the name is stored; nothing here looks at the file system.
             o.ReportFolder = std::string(v.Text);
         },
     .Help = "write the whole report of the run into the new folder DIR (or an empty\n"
             "one): the solution, errors and iterations figures and the animation\n"
             "(PNG, GIF), the run as csv and JSON, a grid study (--refinements,\n"
             "--time-refinement) with its figure and its table as csv, text,\n"
             "Markdown and LaTeX, and index.md and index.html that show them with\n"
             "the parameters, each figure's own command and the observed orders.\n"
             "It is made in a hidden folder beside DIR and renamed to DIR only once\n"
             "complete; nothing goes to stdout but DIR/index.html. Needs the chart"},
    {.Name = "--compare",
     .Value = "KEY=VALUE",
     .Store = [](Options& o, std::string_view, const OptionValue& v) { ParseCompare(v.Text, o); },
     .Help = "with --report, a second run with sigma, solver or conductivity changed\n"
             "(sigma=3, solver=newton, conductivity=mean-power), drawn against the\n"
             "first: u and the reference at t = {LastTime}, and u - y against x"},
    {.Name = "--size",
     .Value = "WxH",
     .Store = [](Options& o, std::string_view, const OptionValue& v) { ParseSize(v.Text, o); },
     .Help = "the figure's size in pixels (each side 1..{MaxChartSide})"},
    {.Name = "--scale",
     .Value = "S",
     .Kind = ValueKind::Positive,
     .Store = [](Options& o, std::string_view, const OptionValue& v) { o.Scale = v.Number; },
     .Help = "draw a PNG at S times the pixel density (default {DefaultScale}): WxH at scale 2 is a\n"
             "picture of 2W x 2H pixels with lines and labels twice as thick, and its\n"
             "resolution says 192 dots per inch; at most {MaxChartSide} pixels a side\n"
             "(--size and --scale need --plot, --png or --animate; --chart and\n"
             "--variant need --plot or --png)"},
};

// The name by which choices selects value.
std::string_view NameOf(std::span<const Choice> choices, int value) {
    // The reverse of the lookup in ReadValue. A value that is not in the table gives an empty
    // name, not an error.
    const auto choice =
        std::find_if(choices.begin(), choices.end(), [value](const Choice& c) { return c.Value == value; });
    return choice != choices.end() ? choice->Name : std::string_view();
}

// A name must match in full, dashes included: a shortened form such as --space finds no row, and
// the caller reports it as unknown. The pointer leads into the constant table, so it stays valid.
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
        // The separator goes before each name but the first, and the last one gets " or ". Of
        // three names the second is led by ", " and the third by " or "; a single name stands
        // alone.
        if (k > 0)
            list += k + 1 == choices.size() ? " or " : ", ";
        list += choices[k].Name;
    }
    return list;
}

// Fills the one field that the row's kind uses and leaves the other numbers at 0, so a Store
// should read only its own kind's field. A number out of bounds or an unknown name ends here as
// EUsageError, before Store is entered. The Text kind passes unchecked, and rows that need a rule
// for it apply it in Store.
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
        // The bounds are tested on the 64-bit value, before a Store casts it to a smaller type:
        // 4294967297, which would shrink to 1 in 32 bits, is compared with High as it stands.
        if (value.Whole < row.Low || value.Whole > row.High)
            throw EUsageError(option + " must be at least " + std::to_string(row.Low) + " and at most " +
                              std::to_string(row.High) + ", not " + Quoted(text));
        break;
    case ValueKind::Positive:
        value.Number = ParsePositive(option, text);
        break;
    case ValueKind::Choice: {
        // Names are compared as typed, case included, so "CSV" does not select csv. The message
        // lists the names from the same table and so cannot disagree with the test.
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

// ---- The help ----------------------------------------------------------------------------------------

// The numbers that the rows' help texts name, besides each row's Low and High.
std::vector<std::pair<std::string_view, std::string>> HelpNumbers() {
    // A default-constructed Options supplies the defaults, so the help shows what a run without
    // the option starts from. Its chart size is the one shown for the window's chart;
    // SettleDefaults puts FigureWidth and FigureHeight in its place for a figure.
    const Options defaults;
    // A name that a help text puts in braces must be listed here, apart from Low and High.
    // SequencedSpaceSteps is the smallest N with ceil(N/2) = MinCoarseIntervals: were that minimum
    // 20, the result would be 39, as ceil(39/2) = 20 while 38 gives only 19.
    return {
        {"DefaultAux", defaults.AuxText},
        {"DefaultSpaceSteps", std::to_string(defaults.Grid.SpaceSteps)},
        {"DefaultTimeSteps", std::to_string(defaults.Grid.TimeSteps)},
        {"DefaultEps", analysis::ShortestText(defaults.Grid.Eps)},
        {"DefaultRefinements", std::to_string(defaults.Refinements)},
        {"DefaultTimeRefinement", std::to_string(defaults.TimeRefinement)},
        {"DefaultFramesPerSecond", std::to_string(defaults.FramesPerSecond)},
        {"DefaultScale", analysis::ShortestText(defaults.Scale)},
        {"WindowChartWidth", std::to_string(defaults.ChartWidth)},
        {"WindowChartHeight", std::to_string(defaults.ChartHeight)},
        {"FigureWidth", std::to_string(FigureWidth)},
        {"FigureHeight", std::to_string(FigureHeight)},
        {"MaxChartSide", std::to_string(MaxChartSide)},
        {"MaxTableCells", std::to_string(MaxTableCells)},
        // U and Y, a double a cell.
        {"TableMegabytes", std::to_string(MaxTableCells * 2 * static_cast<long long>(sizeof(double)) / 1'000'000)},
        {"OutputBufferKB", std::to_string(OutputWriter::Capacity / 1024)},
        {"MaxIterationsPerLayer", std::to_string(solver::MaxIterationsPerLayer)},
        {"StallFallbacks", std::to_string(solver::scheme::StallFallbacks)},
        // The smallest grid whose first coarser level, ceil(N/2) intervals, has the fewest a coarser level may have.
        {"SequencedSpaceSteps", std::to_string(2 * solver::scheme::MinCoarseIntervals - 1)},
        {"FirstTime", analysis::ShortestText(solver::StartTime)},
        {"LastTime", analysis::ShortestText(solver::StartTime + 1.0)},
        {"MaxChosenTimes", std::to_string(MaxChosenTimes)},
        {"MaxFrames", std::to_string(MaxFrames)},
    };
}

// text with each "{Name}" replaced by its number.
std::string ExpandHelp(std::string_view text, const OptionRow& row,
                       const std::vector<std::pair<std::string_view, std::string>>& numbers) {
    std::string expanded;
    // Each turn copies what stands before the next '{', adds the number and drops both from the
    // front of text, so a number just inserted is not scanned again. With Low = 1, "{Low} <= K"
    // yields "1" in the first turn, and the rest, " <= K", is added after the loop.
    for (std::size_t open; (open = text.find('{')) != std::string_view::npos;) {
        const std::size_t close = text.find('}', open);
        // A broken or unknown name is a mistake in the tables above and not in the user's input,
        // hence logic_error and not EUsageError. It comes to light only when the help is built.
        if (close == std::string_view::npos)
            throw std::logic_error("the help has an unclosed '{'");
        const std::string_view name = text.substr(open + 1, close - open - 1);
        expanded += text.substr(0, open);
        // These two are taken from the row before the shared list is searched, because the same
        // word means a different number in each row.
        if (name == "Low" || name == "High") {
            expanded += std::to_string(name == "Low" ? row.Low : row.High);
        } else {
            const auto number =
                std::find_if(numbers.begin(), numbers.end(), [name](const auto& n) { return n.first == name; });
            if (number == numbers.end())
                throw std::logic_error("the help names no number " + std::string(name));
            expanded += number->second;
        }
        text.remove_prefix(close + 1);
    }
    return expanded += text;
}

// "  --name VALUE" and the text beside it, from the 23rd column; a name too long for its column
// stands on a line of its own.
void AppendHelpEntry(std::string& help, std::string_view label, std::string_view text) {
    // Counted from 0. The label "--sigma TEXT" has 12 characters, so it ends at column 2 + 12 = 14
    // and is followed by 22 - 2 - 12 = 8 blanks.
    constexpr std::size_t TextColumn = 22;
    help += "  ";
    help += label;
    // Strictly less, so that at least one blank separates label and text. A label of 20 characters
    // would end exactly at column 22 and gets a line of its own instead.
    if (label.size() + 2 < TextColumn)
        help.append(TextColumn - 2 - label.size(), ' ');
    else
        help += "\n" + std::string(TextColumn, ' ');
    // Lines after the first are indented to the text column, and what remains after the last line
    // break is added below the loop. A help text should therefore not end in a line break itself,
    // or a line of blanks would follow it.
    for (std::size_t end; (end = text.find('\n')) != std::string_view::npos; text.remove_prefix(end + 1)) {
        help += text.substr(0, end);
        help += "\n" + std::string(TextColumn, ' ');
    }
    help += text;
    help += '\n';
}

std::string MakeHelp() {
    // Built once and shared by the entries, since each expansion searches the same list.
    const auto numbers = HelpNumbers();
    std::string help(Usage);
    help += Introduction;
    for (const OptionRow& row : Rows) {
        const std::string name(row.Name);
        // A choice gets one entry for each name that has a help text, labelled "--format csv" and
        // so on. Its row.Help is not read, so a text put there would not appear. The other kinds
        // get a single entry, labelled with the name and the value's placeholder or, for a flag,
        // with the name alone.
        if (row.Kind == ValueKind::Choice) {
            for (const ChoiceHelp& choice : row.ChoiceHelps)
                AppendHelpEntry(help, name + " " + std::string(choice.Name), ExpandHelp(choice.Help, row, numbers));
        } else {
            AppendHelpEntry(help, row.Value.empty() ? name : name + " " + std::string(row.Value),
                            ExpandHelp(row.Help, row, numbers));
        }
    }
    help += Closing;
    return help;
}

// ---- The combinations --------------------------------------------------------------------------------

// The options met on the command line so far.
class GivenOptions {
public:
    // Keeps a view, not a copy. It stays valid because the parser passes row->Name, a literal in
    // Rows, and not the text of the argument.
    void Add(std::string_view option) { names_.push_back(option); }
    // Takes the full name with its dashes; a name misspelled in a call would simply never be
    // found. A repeated --set stands in the list more than once, which changes nothing here.
    bool operator()(std::string_view option) const {
        return std::find(names_.begin(), names_.end(), option) != names_.end();
    }

private:
    std::vector<std::string_view> names_;
};

// The defaults that depend on other options.
void SettleDefaults(Options& options, const GivenOptions& given) {
    // A problem has no window whose report it could repeat: its table is the csv.
    if (options.GeneralProblem && !given("--format"))
        options.Format = OutputFormat::Csv;
    // --png and --variant have always meant the window's chart; --chart says so by name.
    if (!given("--chart") && (given("--png") || given("--variant")))
        options.Chart = ChartKind::Window;
    // Without --size a figure takes its own default size, while the window's chart and the
    // animation keep the sizes Options starts with. With --size the chart's fields already hold
    // the given numbers and the animation takes them over. The test on Chart needs the lines above
    // to have settled it first.
    if (!given("--size")) {
        if (options.Chart == ChartKind::Figure) {
            options.ChartWidth = FigureWidth;
            options.ChartHeight = FigureHeight;
        }
    } else {
        options.AnimationWidth = options.ChartWidth;
        options.AnimationHeight = options.ChartHeight;
    }
}

// The rules of a general problem: the exercise's own options have no meaning for it, and its
// numbers must describe an interval and a time span.
void CheckProblem(const Options& options, const GivenOptions& given) {
    // Pairs each option with the reason shown to the user; if several were given, the first in
    // this order decides the message. --times is not among them, because a problem reads it
    // against its own time span.
    static constexpr std::pair<std::string_view, std::string_view> ExerciseOnly[] = {
        {"--sigma", "a problem names its parameters with --set (--set sigma=2)"},
        {"--aux", "it is the window's field"},
        {"--decimal-separator", "a problem's expressions and numbers are written with '.'"},
        {"--conductivity", "a problem chooses its interface conductivity with --interface"},
        {"--png", "the window's chart shows the exercise"},
        {"--chart", "the window's chart shows the exercise"},
        {"--variant", "the window's chart shows the exercise"},
        {"--animate", "the animation shows the exercise"},
    };
    for (const auto& [option, why] : ExerciseOnly)
        if (given(option))
            throw EUsageError(std::string(option) + " belongs to the exercise, not to a problem: " + std::string(why));
    // Only an explicit --format report gets here, as SettleDefaults has already chosen csv for a
    // problem without --format.
    if (options.Format == OutputFormat::Report)
        throw EUsageError("--format report is the window's report of the exercise; a problem writes csv, errors, "
                          "iterations, json, study or study-json");
    if (options.Figure && IsStudy(options.Format))
        throw EUsageError("--plot of a problem draws its solution (csv, json), its errors or its iterations, "
                          "not a study: give --format csv, json, errors or iterations");
    const analysis::ProblemInput& p = options.Problem;
    // Raised as EProblemError, since the line itself is well formed and it is the problem that
    // lacks something. The file has been merged by now, so an exact solution given there counts as
    // well.
    if (options.Format == OutputFormat::Errors && !p.Exact)
        throw EProblemError("--format errors needs an exact solution (--exact); without one, --format study "
                            "estimates the errors from three grids");
    // Comes after the rules about options, so the problem's own content is judged only once the
    // options around it fit.
    analysis::CheckProblemInput(p);
}

// Every rule that ties options together, in the order in which a line that breaks several of them
// is told of the first. scaleText is --scale's value as given.
void CheckCombinations(const Options& options, const GivenOptions& given, std::string_view scaleText) {
    // A problem is let through without sigma, and CheckProblem has already refused the option
    // there, so only the exercise requires it.
    if (!given("--sigma") && !options.GeneralProblem)
        throw EUsageError("--sigma is required");
    if (given("--compare") && !options.ReportFolder)
        throw EUsageError("--compare needs --report");
    if (options.ReportFolder && options.GeneralProblem)
        throw EUsageError("--report writes the exercise's report: a problem of your own takes --format and --plot");
    // A report has its own set of rules and leaves at the return below, so a rule added further
    // down does not reach it. This is why the progress, study and picture size checks stand in
    // both paths.
    if (options.ReportFolder) {
        // The report writes every format and figure itself, each under its own name.
        for (std::string_view option : {"--format", "--header-comments", "--table", "--plot", "--png", "--chart",
                                        "--variant", "--animate"})
            if (given(option))
                throw EUsageError(std::string(option) + " does not go with --report, which writes every format");
        if (given("--progress") && given("--no-progress"))
            throw EUsageError("--progress and --no-progress contradict each other: give one of them");
        // The report includes a grid study, so its grids are checked although no study format was
        // given. Starting from 10 x 10, four grids with a time factor of 4 end at 80 x 640, so a
        // modest first grid can lead to a large last one. The '.' merely fills the separator's
        // place in the parameters.
        if (const auto problem = analysis::CheckStudyGrids(RunParametersOf(options, '.')))
            throw EUsageError(*problem);
        // Both sizes are tested because a report draws an animation as well as figures, and
        // without --size the two are set separately.
        CheckPictureSize(options.AnimationWidth, options.AnimationHeight, options.Scale, scaleText);
        CheckPictureSize(options.ChartWidth, options.ChartHeight, options.Scale, scaleText);
        return;
    }
    // JSON has no comment lines, and its documents carry the parameters themselves. The remaining
    // formats are tables, which can be led by lines starting with '#'.
    if (options.HeaderComments && (options.Format == OutputFormat::Report || options.Format == OutputFormat::Json ||
                                   options.Format == OutputFormat::StudyJson))
        throw EUsageError("--header-comments needs --format csv, errors, iterations or study");
    if (given("--progress") && given("--no-progress"))
        throw EUsageError("--progress and --no-progress contradict each other: give one of them");
    // --png satisfies this as well as --plot, since both fill options.Figure.
    for (std::string_view option : {"--chart", "--variant"})
        if (given(option) && !options.Figure)
            throw EUsageError(std::string(option) + " needs --plot or --png");
    // Only an explicit --chart figure gets here: with --variant and no --chart, SettleDefaults has
    // already chosen the window's chart.
    if (given("--variant") && options.Chart != ChartKind::Window)
        throw EUsageError("--variant chooses the window's chart: give --chart window");
    if (given("--fps") && !options.AnimationPath)
        throw EUsageError("--fps needs --animate");
    if (given("--table") && options.Format != OutputFormat::Study)
        throw EUsageError("--table needs --format study");
    // A style other than csv implies --format study by now, because the test before this one has
    // refused --table with any other format.
    if (options.HeaderComments && options.Table != TableStyle::Csv)
        throw EUsageError("--header-comments goes with the csv table, not --table " +
                          std::string(NameOf(Tables, static_cast<int>(options.Table))));
    // True for the figures that draw single layers and so have times to choose from. The errors
    // figure runs over the whole time span, a study's is drawn against h, and the window's chart
    // keeps every point.
    const bool timedFigure = options.Figure && options.Chart == ChartKind::Figure &&
                             (options.Format == OutputFormat::Report || options.Format == OutputFormat::Csv ||
                              options.Format == OutputFormat::Json || options.Format == OutputFormat::Iterations);
    if (given("--times") && !timedFigure)
        throw EUsageError("--times needs --plot with --format report, csv, json or iterations");
    // A study is a series of grids whose layers are not kept, so it rules out the window's chart
    // and the animation and has the whole series checked. A single run instead refuses the two
    // options that only shape the series, and its table size matters only for the window's chart.
    if (IsStudy(options.Format)) {
        if (options.Chart == ChartKind::Window)
            throw EUsageError("--format study draws its own figure, not the window's chart");
        if (options.AnimationPath)
            throw EUsageError("--animate shows a run's layers, which --format study does not keep");
        if (const auto problem = analysis::CheckStudyGrids(RunParametersOf(options, '.')))
            throw EUsageError(*problem);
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
    // Only a PNG has pixels to count: an svg or pdf is a vector file, so its scaled size is not
    // held to the limit. Without --scale this still tests the chart's size at the default scale.
    if (options.Figure && options.Figure->Format == FigureFormat::Png)
        CheckPictureSize(options.ChartWidth, options.ChartHeight, options.Scale, scaleText);
}

}  // namespace

// Expects the arguments without the program's name. They are read from left to right and the first
// mistake is the one reported. Rules that tie options together wait until the loop is done, so
// they do not depend on the order of the options on the line.
Options ParseCommandLine(std::span<const std::string_view> args) {
    Options options;
    GivenOptions given;
    // The scale as typed, so that a message can quote it in the user's own form. It stays empty
    // when --scale is not given.
    std::string_view scaleText;
    for (std::size_t k = 0; k < args.size(); ++k) {
        const std::string_view argument = args[k];
        if (argument == "--") {
            // Everything after it is an operand, and lumbra-cli takes none.
            if (k + 1 < args.size())
                throw EUsageError("unexpected argument " + Quoted(args[k + 1]));
            break;
        }
        // Only an argument in an option's place gets here, since a value is consumed along with
        // its option: the -1 in "--sigma -1" is never tested. A lone "-" is refused like any
        // operand.
        if (!argument.starts_with("-") || argument == "-")
            throw EUsageError("unexpected argument " + Quoted(argument));
        // Help and version return at once. What follows them is not looked at and the checks after
        // the loop are skipped, so --help works without --sigma. A mistake further left has
        // already been thrown.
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
        // The cut is at the first '=' only, so "--set=sigma=2" gives the option --set and the
        // value "sigma=2". Without an '=' equals is npos and substr keeps the whole argument.
        const std::string_view option = argument.substr(0, equals);
        // The bare forms have returned above, so these two can only get here with an '=' after
        // them.
        if (option == "--help" || option == "--version")
            throw EUsageError(std::string(option) + " takes no value");
        const OptionRow* row = FindRow(option);
        if (!row)
            throw EUsageError("unknown option " + Quoted(option));
        // Has to be asked before Add, or each option would count as given twice the first time it
        // is met.
        if (given(option) && !row->Repeatable)
            throw EUsageError(std::string(option) + " given twice");
        given.Add(row->Name);
        std::string_view text;
        // The '=' alone is enough to refuse a flag: "--progress=" has an empty value but is still
        // an error.
        if (row->Kind == ValueKind::Flag) {
            if (equals != std::string_view::npos)
                throw EUsageError(std::string(option) + " takes no value");
        } else if (equals != std::string_view::npos) {
            text = argument.substr(equals + 1);
        } else {
            // The next argument is taken whatever it looks like. In "--aux --format csv" the text
            // "--format" becomes the value of --aux, and csv is then refused as an unexpected
            // argument.
            if (k + 1 == args.size())
                throw EUsageError(std::string(option) + " needs a value");
            // Moving k here makes the loop continue after the value, so it is not read again as an
            // option.
            text = args[++k];
        }
        row->Store(options, row->Name, ReadValue(*row, text));
        if (option == "--scale")
            scaleText = text;
    }
    // The command line's problem is passed second, so that its values replace the file's. This has
    // to come before --times is read, because the permitted span depends on the merged start and
    // end.
    if (options.ProblemFile)
        options.Problem = analysis::Merged(analysis::ReadProblemFile(*options.ProblemFile), options.Problem);
    // Delayed until here because the span may come from --start-time, --end-time or the file. A
    // problem that names no start or end falls back on the default times, while the exercise's
    // span is fixed. The text is read only if the option was given, so an absent --times leaves
    // options.Times as it was.
    if (given("--times")) {
        if (options.GeneralProblem)
            ParseTimes(options.TimesText, options, options.Problem.StartTime.value_or(analysis::DefaultProblemStartTime),
                       options.Problem.EndTime.value_or(analysis::DefaultProblemEndTime));
        else
            ParseTimes(options.TimesText, options, solver::StartTime, solver::StartTime + 1.0);
    }
    // Has to precede both checks, as they read the settled format, chart kind and sizes.
    SettleDefaults(options, given);
    // A problem's own rules go first, so that a line giving it --png learns that the option
    // belongs to the exercise, instead of meeting a general rule about figures.
    if (options.GeneralProblem)
        CheckProblem(options, given);
    CheckCombinations(options, given, scaleText);
    return options;
}

// The list is positional, so its order must follow the members of analysis::RunParameters. The
// separator is an argument because the option may be left out; the caller then decides which one
// applies, and the checks above pass '.'.
analysis::RunParameters RunParametersOf(const Options& options, char decimalSeparator) {
    return {options.SigmaText, options.AuxText, decimalSeparator, options.Grid, options.Refinements,
            options.TimeRefinement};
}

std::string_view UsageText() { return Usage; }

std::string_view HelpText() {
    // Built on the first call and kept until the program ends, so the returned view stays valid
    // and later calls reuse the same text. If a row names an unknown number, the exception from
    // ExpandHelp leaves through this call.
    static const std::string text = MakeHelp();
    return text;
}

}  // namespace cli
