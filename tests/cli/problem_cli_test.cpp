// lumbra-cli with the user's own problem, as a shell runs it: bad expressions and inconsistent input
// (status 2, the place shown), faults of a run (status 1, nothing on stdout), the problem file and
// the options that override it, a run's JSON read back as its problem, and the examples' studies.

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/support/run_process.h"
#include "tests/support/temporary_folder.h"
#include "tests/support/text.h"

namespace {

using lumbra_test::Fields;
using lumbra_test::Lines;
using lumbra_test::ProcessResult;
using lumbra_test::RunProcess;

// Built once, before any test runs, and handed to each process that Cli starts, so all runs in
// this file see the same variables. It is const, so no test can change what a later one gets.
const std::vector<std::string> PlainEnv = lumbra_test::PlainEnvironment();

// The tests below start the program only through here. They look at the result's three parts:
// Status, the exit code; Out, the text of stdout; and Err, the text of stderr.
ProcessResult Cli(const std::vector<std::string>& args) { return RunProcess(LUMBRA_CLI_PATH, args, PlainEnv); }

// A problem small enough to run in milliseconds, with the rest of args after it.
std::vector<std::string> Small(std::vector<std::string> args) {
    // These options go after the caller's own, so a test that wraps its arguments here leaves out
    // the end time and the grid. The end time of 0.1 and the 4 time steps are relied on further
    // down: the progress tests expect "of 4", and the failing run there needs layers of 0.1 / 4 =
    // 0.025. The vector is taken by value, so the caller's copy stays as it was and can be used
    // again.
    for (const char* a : {"--end-time", "0.1", "--space-steps", "8", "--time-steps", "4"})
        args.emplace_back(a);
    return args;
}

// The stream is a temporary, destroyed at the end of the statement. That flushes and closes the
// file before the program is started to read it.
void Write(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

// Reads a csv field without regard to the locale. from_chars leaves v alone when the text does not
// start with a number, so NaN comes back; NaN equals nothing, and the EXPECT_EQ on it then fails
// instead of passing on a stray zero.
double Number(const std::string& text) {
    double v = std::nan("");
    std::from_chars(text.data(), text.data() + text.size(), v);
    return v;
}

// --- an expression that does not compile: its name, the column and a caret under it ----------------

struct ExpressionCase {
    // Only the options under test; the test itself adds the end time and the grid through Small.
    std::vector<std::string> Args;
    std::string Reason;  // the first line after "lumbra-cli: "
    std::string Text;    // the expression as shown
    int Column;          // where the caret stands, 1-based
};
// GoogleTest finds this by argument-dependent lookup and uses it to show the parameter in its
// messages; without it the struct would appear as raw bytes. It has to stay in the namespace of
// the type it prints.
void PrintTo(const ExpressionCase& c, std::ostream* os) { *os << c.Reason; }

class CliProblemExpression : public testing::TestWithParam<ExpressionCase> {};

// The message is checked as four lines: the reason, the expression indented by two spaces, the
// caret and the hint at --help. Nothing may reach stdout, since the expression is refused before
// there is a result.
TEST_P(CliProblemExpression, NamesTheExpressionAndPointsAtTheColumn) {
    const ExpressionCase& c = GetParam();
    const ProcessResult r = Cli(Small(c.Args));
    EXPECT_EQ(r.Status, 2);
    EXPECT_EQ(r.Out, "");
    const std::vector<std::string> lines = Lines(r.Err);
    // ASSERT, not EXPECT: the test has to stop here when lines are missing, because the checks
    // below index up to lines[3].
    ASSERT_GE(lines.size(), 4u) << r.Err;
    EXPECT_EQ(lines[0], "lumbra-cli: " + c.Reason);
    EXPECT_EQ(lines[1], "  " + c.Text);
    // The two spaces of indent plus the Column - 1 characters before the fault make Column + 1
    // spaces. For column 5 that is 6 spaces, which puts the caret under the fifth character of the
    // expression.
    EXPECT_EQ(lines[2], std::string(1 + static_cast<std::size_t>(c.Column), ' ') + "^");
    EXPECT_EQ(lines[3], "Try 'lumbra-cli --help' for more information.");
}

// The first two expressions end too early, so the column is one past their last character: "1+u^"
// has 4 characters and the fault is at 5, "sin(pi*x" has 8 and the fault is at 9. In the third,
// column 8 is the surplus parenthesis. In the last, columns count from the start of the expression
// and not of the option's value: "value:" is left out, and column 3 is the second star of "2**t".
INSTANTIATE_TEST_SUITE_P(
    Places, CliProblemExpression,
    testing::Values(
        ExpressionCase{{"--k", "1+u^", "--initial", "0"}, "k: at column 5: a number, a name or '(' expected", "1+u^", 5},
        ExpressionCase{{"--k", "1", "--initial", "sin(pi*x"}, "initial: at column 9: an operator, ',' or ')' expected", "sin(pi*x", 9},
        ExpressionCase{{"--k", "1", "--initial", "0", "--source", "u*(1-u))"},
                       "source: at column 8: an operator or the end of the expression expected", "u*(1-u))", 8},
        ExpressionCase{{"--k", "1", "--initial", "0", "--left", "value:2**t"},
                       "left: at column 3: a number, a name or '(' expected", "2**t", 3}));

// The two halves belong together: a name that k does not know is refused with the list of those it
// may use, while a name defined by --set is accepted in the same place.
TEST(CliProblemExpression, AnUnknownNameListsTheNamesAllowedThere) {
    const ProcessResult r = Cli(Small({"--k", "1+t", "--initial", "0"}));
    EXPECT_EQ(r.Status, 2);
    // k depends on x and u only; t is the source's and the boundaries'.
    EXPECT_NE(r.Err.find("k: at column 3: unknown name 't'; k may use the variables x and u"), std::string::npos)
        << r.Err;
    // With alpha = 2 and a start of 0, k is 1 + 2*0 = 1, which is positive, so the run goes
    // through and status 0 shows that the name was accepted.
    const ProcessResult set = Cli(Small({"--k", "1+alpha*u", "--initial", "0", "--set", "alpha=2"}));
    EXPECT_EQ(set.Status, 0) << set.Err;
}

// --- inconsistent input ------------------------------------------------------------------------------

struct InputCase {
    // Passed to the program as they stand, without Small. Several reasons depend on the end time,
    // either the one given or the default: "from 0 to 1" for --times 2 would read differently if
    // Small had set the end to 0.1.
    std::vector<std::string> Args;
    std::string Reason;
};
void PrintTo(const InputCase& c, std::ostream* os) { *os << c.Reason; }

class CliProblemInput : public testing::TestWithParam<InputCase> {};

// Only the first line of stderr is compared, so text after the reason is free to change. If there
// is no newline, find returns npos and substr takes the whole text.
TEST_P(CliProblemInput, StatusTwoWithTheReason) {
    const ProcessResult r = Cli(GetParam().Args);
    EXPECT_EQ(r.Status, 2);
    EXPECT_EQ(r.Out, "");
    EXPECT_EQ(r.Err.substr(0, r.Err.find('\n')), "lumbra-cli: " + GetParam().Reason);
}

// Some cases sit on an edge. The interval 1,1 is refused like the reversed 2,1, so a = b is not
// enough. The point 1.25 is measured against the default interval [0, 1], and -1.5 against the one
// given, [-1, 1]. The list "0.5," has an empty second item, which is reported as '' and not
// skipped. The cases with "-1,1" and "-1.5" also need a value that starts with a minus sign to be
// taken as a value and not as an option.
INSTANTIATE_TEST_SUITE_P(
    Reasons, CliProblemInput,
    testing::Values(
        InputCase{{"--k", "1", "--initial", "0", "--interval", "1,1"}, "the interval needs a < b, not a = 1, b = 1"},
        InputCase{{"--k", "1", "--initial", "0", "--interval", "2,1"}, "the interval needs a < b, not a = 2, b = 1"},
        InputCase{{"--k", "1", "--initial", "0", "--start-time", "1", "--end-time", "1"},
                  "the end time must come after the start time, not start 1, end 1"},
        InputCase{{"--k", "1"}, "a problem needs its start: --initial EXPR (or --exact EXPR, which gives it)"},
        InputCase{{"--k", "1", "--initial", "0", "--left", "dirichlet:0"},
                  "--left needs value:EXPR, flux:EXPR or cooling:H,UENV, not 'dirichlet:0'"},
        InputCase{{"--k", "1", "--initial", "0", "--right", "cooling:1"},
                  "right: a cooling condition takes two texts, h and u_env, 1 given"},
        InputCase{{"--k", "1", "--initial", "0", "--interval", "0;1"},
                  "--interval needs two numbers a,b with a < b, not '0;1'"},
        InputCase{{"--k", "1", "--initial", "0", "--set", "2a=1"},
                  "--set needs name=value,name2=value2 (names of letters, digits and '_'), not '2a=1'"},
        InputCase{{"--k", "1", "--initial", "0", "--set", "a=x"}, "--set a needs a finite number, not 'x'"},
        InputCase{{"--k", "1", "--initial", "0", "--format", "errors"},
                  "--format errors needs an exact solution (--exact); without one, --format study estimates the "
                  "errors from three grids"},
        InputCase{{"--k", "1", "--initial", "0", "--sigma", "2"},
                  "--sigma belongs to the exercise, not to a problem: a problem names its parameters with --set "
                  "(--set sigma=2)"},
        InputCase{{"--k", "1", "--initial", "0", "--format", "report"},
                  "--format report is the window's report of the exercise; a problem writes csv, errors, "
                  "iterations, json, study or study-json"},
        InputCase{{"--k", "1", "--initial", "0", "--times", "2"},
                  "--times: '2' is not within the run's times, from 0 to 1"},
        InputCase{{"--k", "1", "--initial", "0", "--format", "study", "--points", "0.5,1.25"},
                  "the point 1.25 lies outside the interval [0, 1]"},
        InputCase{{"--k", "1", "--initial", "0", "--format", "study", "--interval", "-1,1", "--points", "-1.5"},
                  "the point -1.5 lies outside the interval [-1, 1]"},
        InputCase{{"--k", "1", "--initial", "0", "--format", "study", "--points", "0.5,"},
                  "--points needs a finite number, not ''"},
        InputCase{{"--problem", "/nonexistent/p.json"},
                  "--problem: cannot read '/nonexistent/p.json': No such file or directory"}));

struct FileCase {
    // Written to the file byte for byte, so it may be broken JSON.
    std::string Text;
    std::string Reason;  // after "lumbra-cli: --problem 'FILE'"
};
void PrintTo(const FileCase& c, std::ostream* os) { *os << c.Text; }

class CliProblemFile : public testing::TestWithParam<FileCase> {};

// The path differs from run to run, so the expected line is put together here around it. Each
// Reason brings its own separator, a space or a colon, to follow the closing quote.
TEST_P(CliProblemFile, AnInvalidFileIsNamedWithWhatIsWrong) {
    lumbra_test::TemporaryFolder folder;
    const std::string path = folder.Path("p.json");
    Write(path, GetParam().Text);
    const ProcessResult r = Cli({"--problem", path});
    EXPECT_EQ(r.Status, 2);
    EXPECT_EQ(r.Out, "");
    EXPECT_EQ(r.Err.substr(0, r.Err.find('\n')), "lumbra-cli: --problem '" + path + "'" + GetParam().Reason);
}

// In the first text the surplus comma is character 10, so the parser stops at the brace, character
// 11. Texts such as {"points": []} also lack k and initial, yet the reason expected is about the
// points: a key's own fault has to be reported ahead of what the problem is missing.
INSTANTIATE_TEST_SUITE_P(
    Files, CliProblemFile,
    testing::Values(
        FileCase{"{\"k\": \"1\",}",
                 " is not JSON: parse error at line 1, column 11: syntax error while parsing object key - unexpected "
                 "'}'; expected string literal"},
        FileCase{"[1, 2]", ": a problem is a JSON object"},
        FileCase{"{\"kk\": \"1\"}",
                 ": unknown key 'kk'; a problem has k, source, initial, left, right, interval, start_time, end_time, "
                 "exact, parameters, interface and points"},
        FileCase{"{\"points\": []}", ": 'points' must be one or more numbers, [x1, x2, ...]"},
        FileCase{"{\"points\": [0.5, \"x\"]}", ": 'points' must be a finite number"},
        FileCase{"{\"interval\": [0]}", ": 'interval' must be two numbers, [a, b]"},
        FileCase{"{\"left\": {\"robin\": 1}}",
                 ": 'left' must be one of {\"value\": g}, {\"flux\": q} or {\"cooling\": [h, u_env]}, not 'robin'"},
        FileCase{"{\"k\": true}", ": 'k' must be an expression (a text or a number)"},
        FileCase{"{\"parameters\": {\"a\": \"x\"}}", ": 'parameters.a' must be a finite number"},
        FileCase{"{\"interface\": \"geometric\", \"initial\": \"0\"}",
                 ": the interface must be midpoint, arithmetic or harmonic, not 'geometric'"}));

// The study's points: the quarter points by default, else the chosen ones (the ends included), from
// the command line or the file, the line's replacing the file's; a run's JSON carries them back.
TEST(CliProblemFile, TheStudysPointsFromTheLineOrTheFile) {
    lumbra_test::TemporaryFolder folder;
    const std::string path = folder.Path("p.json");
    Write(path, R"j({"k": "1", "initial": "sin(pi*x)", "interval": [0, 2], "points": [0, 0.3]})j");
    // Runs a study and returns the x of each point in the order of the output. The status is
    // checked with EXPECT because ASSERT macros return without a value and so cannot be used in a
    // function that returns one.
    const auto pointsOf = [](const std::vector<std::string>& args) {
        const ProcessResult r = Cli(Small(args));
        EXPECT_EQ(r.Status, 0) << r.Err;
        std::vector<double> xs;
        // Kept in a variable of its own because at() returns a reference into the document.
        // Looping straight over parse(...).at("points") would leave that reference pointing into a
        // temporary already destroyed.
        const nlohmann::json document = nlohmann::json::parse(r.Out);
        for (const auto& p : document.at("points"))
            xs.push_back(p["x"].get<double>());
        return xs;
    };
    const std::vector<std::string> study = {"--format", "study-json", "--refinements", "3"};
    std::vector<std::string> args = {"--k", "1", "--initial", "sin(pi*x)", "--interval", "0,2"};
    args.insert(args.end(), study.begin(), study.end());
    // The interval is [0, 2], so the quarter points are 2 * 1/4 = 0.5, 1 and 1.5, not fixed values
    // of x.
    EXPECT_EQ(pointsOf(args), (std::vector<double>{0.5, 1.0, 1.5}));
    args = {"--problem", path};
    args.insert(args.end(), study.begin(), study.end());
    EXPECT_EQ(pointsOf(args), (std::vector<double>{0.0, 0.3}));
    // args still names the file, whose points are 0 and 0.3, so this checks that the line's list
    // replaces the file's and is not joined to it. The values are out of order on purpose of the
    // check: they must come back as given, unsorted, and 2 is the right end of the file's
    // interval.
    args.insert(args.end(), {"--points", "2,1.75,0.1"});
    EXPECT_EQ(pointsOf(args), (std::vector<double>{2.0, 1.75, 0.1}));
    const ProcessResult echoed = Cli(Small(args));
    // JSON numbers compare by value, so it does not matter whether the 2 is written back as 2 or
    // as 2.0.
    EXPECT_EQ(nlohmann::json::parse(echoed.Out)["problem"]["points"], nlohmann::json::parse("[2, 1.75, 0.1]"));
}

// --- faults of the run and the warning ------------------------------------------------------------------

TEST(CliProblemRun, ANonPositiveConductivityStopsTheRunWithWhereItHappened) {
    // The start is negative left of the middle, for example 0.25 - 0.5 = -0.25 at x = 0.25, and k
    // = u is negative with it. The input itself is consistent, so this counts as a fault of the
    // run, status 1, and not as bad input, status 2.
    const ProcessResult r = Cli(Small({"--k", "u", "--initial", "x - 0.5"}));
    EXPECT_EQ(r.Status, 1);
    EXPECT_EQ(r.Out, "");
    EXPECT_NE(r.Err.find("Invalid floating point operation\nk = "), std::string::npos) << r.Err;
    EXPECT_NE(r.Err.find(" at x = "), std::string::npos) << r.Err;
}

TEST(CliProblemRun, AValueThatDisagreesWithTheStartIsAWarningOnly) {
    // The left value 1 equals the start there. --right is not given, and its default does not
    // agree with a start of 1, which leaves exactly one warning.
    const ProcessResult r = Cli(Small({"--k", "1", "--initial", "1", "--left", "value:1"}));
    EXPECT_EQ(r.Status, 0);
    EXPECT_EQ(Lines(r.Err).size(), 1u) << r.Err;  // the right end only: the left one agrees
    // rfind with position 0 can match only at the very start, so this tests for a prefix.
    EXPECT_EQ(r.Err.rfind("lumbra-cli: warning: right: ", 0), 0u) << r.Err;
    EXPECT_EQ(Lines(r.Out).front(), "layer,node,t,x,u");
}

// The exercise's progress line, on the pipe only when asked for: a run's layers, a study's grids, and
// erased before the output ends or a failure's message is written.
TEST(CliProblemRun, TheProgressLineAsTheExercisesWhenAskedFor) {
    // The same arguments run without and then with --progress. The line may change stderr alone:
    // stdout has to stay the same to the byte. The carriage return starts each redraw at the left
    // edge and "\033[K" clears the rest of the row, so an ending of just these two means that the
    // line was erased.
    const std::vector<std::string> run = Small({"--k", "1 + u^2", "--exact", "exp(-t)*sin(pi*x)", "--format", "errors"});
    const ProcessResult plain = Cli(run);
    ASSERT_EQ(plain.Status, 0) << plain.Err;
    EXPECT_EQ(plain.Err, "");
    std::vector<std::string> on = run;
    on.push_back("--progress");
    const ProcessResult shown = Cli(on);
    EXPECT_EQ(shown.Out, plain.Out);
    EXPECT_TRUE(shown.Err.starts_with("\rlayer 1 of 4, 0:00 elapsed\033[K")) << shown.Err;
    EXPECT_TRUE(shown.Err.ends_with("\r\033[K")) << shown.Err;

    // A study names the grid as well as the layer. The first grid has the 4 layers that Small asks
    // for.
    const ProcessResult study = Cli(Small({"--k", "1", "--initial", "sin(pi*x)", "--format", "study", "--progress"}));
    ASSERT_EQ(study.Status, 0) << study.Err;
    EXPECT_TRUE(study.Err.starts_with("\rgrid 1 of 4, layer 1 of 4, 0:00 elapsed\033[K")) << study.Err;
    EXPECT_TRUE(study.Err.ends_with("\r\033[K")) << study.Err;

    // k = u turns negative in the second layer, once the line is shown.
    const ProcessResult failed =
        Cli(Small({"--k", "u", "--initial", "1", "--source", "-30", "--left", "value:1", "--right", "value:1", "--progress"}));
    // Each layer lasts 0.025, so the source takes up to 30 * 0.025 = 0.75 from u: the first layer
    // stays above zero and the second does not. The end values of 1 match the start, so no warning
    // is written ahead of the progress line. The search must succeed at position 0, which fixes
    // the order: the line drawn, then erased, then the message.
    EXPECT_EQ(failed.Status, 1);
    EXPECT_EQ(failed.Err.find("\rlayer 1 of 4, 0:00 elapsed\033[K\r\033[KInvalid floating point operation\nk = "), 0u)
        << failed.Err;
}

TEST(CliProblemRun, TheCsvCarriesTheProblemsTimesAndTheExactSolution) {
    // No --initial is given; the start comes from the exact solution.
    const ProcessResult r =
        Cli({"--k", "1", "--exact", "x*t", "--start-time", "2", "--end-time", "3", "--interval", "-1,1",
             "--space-steps", "2", "--time-steps", "2"});
    ASSERT_EQ(r.Status, 0) << r.Err;
    const std::vector<std::string> lines = Lines(r.Out);
    // Two steps each way give 3 layers of 3 nodes, plus the header: 10 lines. Layer L, node N
    // stands at index 1 + 3*L + N, so layer 2, node 0 is lines[7].
    ASSERT_EQ(lines.size(), 1u + 3 * 3);
    EXPECT_EQ(lines[0], "layer,node,t,x,u,exact");
    // Layer 2, node 0: t = 3, x = -1, and u = x t exactly, the scheme being exact for a linear u.
    const std::vector<std::string> last = Fields(lines[7]);
    EXPECT_EQ(last[0], "2");
    EXPECT_EQ(Number(last[2]), 3.0);
    EXPECT_EQ(Number(last[3]), -1.0);
    EXPECT_EQ(Number(last[5]), -3.0);
}

// --- the file, the overrides and the round trip ------------------------------------------------------

TEST(CliProblemFile, OptionsOverrideTheFilesKeysAndParametersOneByOne) {
    lumbra_test::TemporaryFolder folder;
    const std::string path = folder.Path("p.json");
    Write(path, R"J({"k": "a + u^2", "initial": "sin(pi*x)", "end_time": 0.5, "parameters": {"a": 1, "b": 3},
                   "right": {"flux": "b"}})J");
    // The file sets a and b. --set replaces b, adds c and leaves a alone, so parameters are merged
    // by name, and the option may be given more than once.
    const ProcessResult r = Cli({"--problem", path, "--end-time", "0.25", "--set", "b=4", "--set", "c=5",
                                 "--format", "json", "--space-steps", "4", "--time-steps", "2"});
    ASSERT_EQ(r.Status, 0) << r.Err;
    // The first line of the output holds the problem and leaves an array open for the lines after
    // it. Closing that array and the object makes the line a document of its own, so the layers
    // need not be parsed.
    const nlohmann::json problem = nlohmann::json::parse(Lines(r.Out).front() + "]}")["problem"];
    EXPECT_EQ(problem["k"], "a + u^2");
    EXPECT_EQ(problem["end_time"], 0.25);
    EXPECT_EQ(problem["parameters"], nlohmann::json({{"a", 1.0}, {"b", 4.0}, {"c", 5.0}}));
    // The flux comes back as the text "b", not as the value 4 that b now has: expressions are
    // echoed as written.
    EXPECT_EQ(problem["right"], nlohmann::json({{"flux", "b"}}));
    // Neither the file nor the line sets the left end, so this is the default condition.
    EXPECT_EQ(problem["left"], nlohmann::json({{"value", "0"}}));
}

TEST(CliProblemFile, ARunsJsonReadsBackAsItsProblem) {
    lumbra_test::TemporaryFolder folder;
    // Given to both runs, because the step counts are not among a problem's keys and so cannot
    // come back from the file.
    const std::vector<std::string> grid = {"--format", "json", "--space-steps", "8", "--time-steps", "4"};
    // Nearly every part of a problem is set to something other than its simplest form, so that a
    // part lost on the way back would show. The cooling text has a comma inside min(1, t), which
    // must not be taken for the one between h and u_env.
    std::vector<std::string> args = {"--k", "1 + u^2", "--source", "s*u", "--initial", "cos(x)", "--left",
                                     "flux:t", "--right", "cooling:2, min(1, t)", "--interval", "0,1.5",
                                     "--start-time", "0.5", "--end-time", "0.75", "--set", "s=0.1",
                                     "--interface", "harmonic"};
    args.insert(args.end(), grid.begin(), grid.end());
    const ProcessResult first = Cli(args);
    ASSERT_EQ(first.Status, 0) << first.Err;
    const std::string path = folder.Path("run.json");
    Write(path, first.Out);
    std::vector<std::string> again = {"--problem", path};
    again.insert(again.end(), grid.begin(), grid.end());
    const ProcessResult second = Cli(again);
    ASSERT_EQ(second.Status, 0) << second.Err;
    // The whole text is compared, layers included, so the echoed expressions, times and parameters
    // must lead to the same numbers and not only to a similar problem.
    EXPECT_EQ(second.Out, first.Out);
    // And the numbers are the csv's too: the same problem.
    std::vector<std::string> csvFirst = args, csvSecond = {"--problem", path, "--space-steps", "8", "--time-steps", "4"};
    // Drops the six words of grid from the end, where they were appended above, and with them
    // --format json; the step counts are then put back. If grid were inserted anywhere else, this
    // would cut into the problem's own options.
    csvFirst.erase(csvFirst.end() - static_cast<long>(grid.size()), csvFirst.end());
    csvFirst.insert(csvFirst.end(), {"--space-steps", "8", "--time-steps", "4"});
    EXPECT_EQ(Cli(csvSecond).Out, Cli(csvFirst).Out);
}

// --- the examples ------------------------------------------------------------------------------------

struct ExampleCase {
    std::string File;
    // Read only when the study has rows. The examples that give 0 here must take the other branch,
    // since no error is below 0.
    double FinestMaxError;  // with an exact solution: the finest grid's max error is below this
    double LowOrder;        // the last observed order (L2, or the points') within [LowOrder, HighOrder]
    double HighOrder;
};
void PrintTo(const ExampleCase& c, std::ostream* os) { *os << c.File; }

class CliProblemExample : public testing::TestWithParam<ExampleCase> {};

// The study's own shape picks the checks: with rows, the finest grid's error and its observed
// order; without them, the order and the error estimate at each point. The tight --eps keeps the
// error of the iterations small beside that of the grid, which would otherwise disturb the order.
TEST_P(CliProblemExample, ItsStudyRunsWithTheOrdersOfTheScheme) {
    const ExampleCase& c = GetParam();
    const ProcessResult r = Cli({"--problem", std::string(EXAMPLES_DIR) + "/" + c.File, "--format", "study-json",
                                 "--eps", "1e-10", "--solver", "newton", "--no-progress"});
    ASSERT_EQ(r.Status, 0) << r.Err;
    const nlohmann::json study = nlohmann::json::parse(r.Out);
    if (study.contains("rows")) {
        // The rows run from the coarsest grid to the finest, so the last one carries the order
        // observed between the two finest grids.
        const nlohmann::json& finest = study["rows"].back();
        EXPECT_LT(finest["max_error"].get<double>(), c.FinestMaxError);
        EXPECT_GE(finest["l2_order"].get<double>(), c.LowOrder);
        EXPECT_LE(finest["l2_order"].get<double>(), c.HighOrder);
    } else {
        for (const nlohmann::json& point : study["points"]) {
            EXPECT_FALSE(point["oscillating"].get<bool>());
            EXPECT_GE(point["order"].get<double>(), c.LowOrder);
            EXPECT_LE(point["order"].get<double>(), c.HighOrder);
            EXPECT_LT(point["gci"].get<double>(), 1e-3);
        }
    }
}

// A scheme of second order cuts the error by 4 when the steps are halved, and log2(4) = 2. The
// range from 1.8 to 2.2 then allows a factor between about 3.5 and 4.6.
INSTANTIATE_TEST_SUITE_P(
    Gallery, CliProblemExample,
    testing::Values(ExampleCase{"manufactured.json", 1.5e-3, 1.8, 2.2},
                    ExampleCase{"fisher_kpp.json", 5e-3, 1.8, 2.2},
                    // The front of the porous medium, where k vanishes, leaves little of the order.
                    ExampleCase{"porous_medium.json", 2e-3, -1.0, 3.0},
                    ExampleCase{"heated_rod.json", 0, 1.8, 2.6},
                    ExampleCase{"saturating_source.json", 0, 1.8, 2.2}));

}  // namespace

#ifdef LUMBRA_CLI_HAS_CHART
namespace {

// The solution figure of a problem: a line per chosen time named by it, the exact solution's key,
// k in the title; the csv still on stdout.
TEST(CliProblemFigure, TheSolutionAtTheChosenTimesWithTheExactSolutionsKey) {
    lumbra_test::TemporaryFolder folder;
    const std::string path = folder.Path("u.svg");
    // Four steps from 1 to 2 put layers at 1, 1.25, 1.5, 1.75 and 2. Both chosen times are layers,
    // and so is 1.5, which makes its absence from the figure below a real check of the choice.
    const ProcessResult r = Cli({"--k", "1 + u^2", "--exact", "exp(-t)*sin(pi*x)", "--start-time", "1", "--end-time",
                                 "2", "--space-steps", "8", "--time-steps", "4", "--times", "1.25,2", "--plot", path});
    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(Lines(r.Out).front(), "layer,node,t,x,u,exact");
    const std::string svg = lumbra_test::ReadFile(path);
    // The angle brackets tie a label to a whole text element of the SVG, so "t = 2" cannot match
    // inside a longer label. The one for k has none, because the title goes on after it.
    for (const char* text : {"k = 1 + u^2", ">t = 1.25<", ">t = 2<", ">exact<"})
        EXPECT_NE(svg.find(text), std::string::npos) << text;
    EXPECT_EQ(svg.find(">t = 1.5<"), std::string::npos);  // only the chosen times
}

// --plot with --format errors or iterations draws the exercise's figure of that kind for the
// problem; a study's figure is refused with the formats that draw one.
TEST(CliProblemFigure, ErrorsAndIterationsFiguresAndNoneForAStudy) {
    lumbra_test::TemporaryFolder folder;
    // One label for each format that appears only in that format's figure, so a figure of the
    // wrong kind fails the search.
    const struct {
        const char* Format;
        const char* Label;
    } cases[] = {{"errors", ">error against the exact solution<"}, {"iterations", ">largest change, residual<"}};
    for (const auto& c : cases) {
        const std::string path = folder.Path(std::string(c.Format) + ".svg");
        const ProcessResult r = Cli(Small({"--k", "1 + u^2", "--exact", "exp(-t)*sin(pi*x)", "--format", c.Format,
                                           "--plot", path}));
        ASSERT_EQ(r.Status, 0) << r.Err;
        const std::string svg = lumbra_test::ReadFile(path);
        EXPECT_NE(svg.find(c.Label), std::string::npos) << c.Format;
        // The comma shows that the title goes on after the expression for k.
        EXPECT_NE(svg.find(">k = 1 + u^2, "), std::string::npos) << c.Format;
    }
    // The combination is refused as bad input, with status 2, and the message has to name the
    // formats that can be drawn.
    const ProcessResult study = Cli(Small({"--k", "1", "--exact", "exp(-t)*sin(pi*x)", "--format", "study", "--plot",
                                           folder.Path("study.svg")}));
    EXPECT_EQ(study.Status, 2);
    EXPECT_NE(study.Err.find("give --format csv, json, errors or iterations"), std::string::npos) << study.Err;
}

}  // namespace
#endif
