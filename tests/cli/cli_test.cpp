// lumbra-cli as a user's shell runs it: arguments in; stdout, stderr and the exit status out.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <map>
#include <ostream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#ifdef LUMBRA_CLI_HAS_CHART
#include <QImage>
#include <QString>

#include "tests/support/pixel_probe.h"
#endif

#include "solver/solver.h"
#include "tests/support/run_process.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/temporary_folder.h"
#include "tests/support/text.h"

namespace {

using lumbra_test::Fields;
using lumbra_test::Lines;
using lumbra_test::ProcessResult;
using lumbra_test::ReadFile;
using lumbra_test::RunProcess;

const std::vector<std::string> PlainEnv = lumbra_test::PlainEnvironment();

ProcessResult Cli(const std::vector<std::string>& args, const std::vector<std::string>& env = PlainEnv) {
    return RunProcess(LUMBRA_CLI_PATH, args, env);
}

double Number(const std::string& text) {
    double v = 0.0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), v);
    EXPECT_TRUE(error == std::errc() && end == text.data() + text.size()) << text;
    return v;
}

solver::SolverState Computed(double sigma, std::int32_t n, std::int32_t m) {
    solver::SolverState s;
    s.Sigma = sigma;
    solver::RunComputation(s, {n, m, 0.01, solver::ConductivityForm::SumPower});
    return s;
}

// The arguments as a shell would show them, so that each case reads by its command line.
std::string Joined(const std::vector<std::string>& args) {
    std::string text;
    for (const std::string& a : args)
        text += (text.empty() ? "" : " ") + (a.empty() || a.find(' ') != std::string::npos ? "'" + a + "'" : a);
    return text;
}

// stderr without the warnings of a run that succeeds (the window's eps on another grid, an eps large
// against u), which tests of other behaviour do not look at.
std::string WithoutWarnings(const std::string& err) {
    std::string kept;
    for (const std::string& line : Lines(err))
        if (!line.starts_with("lumbra-cli: warning: "))
            kept += line + "\n";
    return kept;
}

// --- the report -----------------------------------------------------------------------------

TEST(CliReport, Sigma2IsTheGraphCommandsReport) {
    const ProcessResult r = Cli({"--sigma", "2"});
    EXPECT_EQ(r.Status, 0);
    EXPECT_EQ(r.Err, "");
    EXPECT_EQ(r.Out, ReadFile(GOLDEN_DIR "/report_sigma2.txt"));
    const std::vector<std::string> lines = Lines(r.Out);
    ASSERT_EQ(lines.size(), 132u);
    EXPECT_EQ(lines[120], "layer  10");
    EXPECT_EQ(lines[126], "u[5,10]= 0.2478   y[5,10]= 0.4204");
}

TEST(CliReport, DecimalSeparatorReachesBothFieldsAndTheReport) {
    const ProcessResult comma = Cli({"--sigma", "2,0", "--aux", "0,5", "--decimal-separator", ","});
    EXPECT_EQ(comma.Status, 0) << comma.Err;
    std::string expected = ReadFile(GOLDEN_DIR "/report_sigma2.txt");
    // Every value has the form d.dddd; the node lines carry their indices as "[i,n]".
    for (std::size_t k = 0; (k = expected.find('.', k)) != std::string::npos;)
        expected[k] = ',';
    EXPECT_EQ(comma.Out, expected);

    // With the comma as separator the full stop is no separator at all.
    const ProcessResult dot = Cli({"--sigma", "2.0", "--decimal-separator", ","});
    EXPECT_EQ(dot.Status, 1);
    EXPECT_EQ(dot.Err, "'2.0' is not a valid floating point value.\n"
                       "--decimal-separator , writes 2,0; or give --decimal-separator .\n");
    EXPECT_EQ(dot.Out, "");
}

TEST(CliReport, TheLocalesSeparatorIsTheDefault) {
    SKIP_UNLESS_LOCALE_INSTALLED(lumbra_test::CommaLocale);
    std::vector<std::string> env = PlainEnv;
    env[1] = std::string("LC_ALL=") + lumbra_test::CommaLocale;
    const ProcessResult r = Cli({"--sigma", "2,0"}, env);
    EXPECT_EQ(r.Status, 0) << r.Err;
    EXPECT_NE(r.Out.find("u[5,10]= 0,2478   y[5,10]= 0,4204\n"), std::string::npos) << r.Out;

    // A full stop, which this locale does not write: the window's message, then what would do.
    const ProcessResult dot = Cli({"--sigma", "2.5"}, env);
    EXPECT_EQ(dot.Status, 1);
    EXPECT_EQ(dot.Out, "");
    EXPECT_EQ(dot.Err, "'2.5' is not a valid floating point value.\n"
                       "this locale writes 2,5; or give --decimal-separator .\n");
}

// --- header comments ----------------------------------------------------------------------------

// Every csv-shaped format, a run's and a study's, carries the parameters before its header when
// asked, each number reading back as the very value (eps 1e-9, not 0.000000), and the rest of the
// text is as without them.
TEST(CliHeaderComments, EveryCsvFormatCarriesParametersThatReadBackExactly) {
    for (const char* format : {"csv", "errors", "iterations", "study"}) {
        SCOPED_TRACE(format);
        const std::vector<std::string> run = {"--sigma",     "2.5", "--format",      format,
                                              "--eps",       "1e-9", "--conductivity", "mean-power",
                                              "--refinements", "2"};
        std::vector<std::string> plainRun = run;
        if (std::string(format) != "study")
            plainRun.resize(plainRun.size() - 2);  // --refinements is the study's alone
        const ProcessResult plain = Cli(plainRun);
        std::vector<std::string> withComments = plainRun;
        withComments.push_back("--header-comments");
        const ProcessResult r = Cli(withComments);
        ASSERT_EQ(r.Status, 0) << r.Err;
        const std::size_t header = r.Out.find("\n" + Lines(plain.Out)[0] + "\n");
        ASSERT_NE(header, std::string::npos) << r.Out.substr(0, 400);
        EXPECT_EQ(r.Out.substr(header + 1), plain.Out);
        std::map<std::string, std::string> values;
        for (const std::string& line : Lines(r.Out.substr(0, header + 1))) {
            ASSERT_TRUE(line.starts_with("# ")) << line;
            const std::size_t colon = line.find(": ");
            values[line.substr(2, colon - 2)] = line.substr(colon + 2);
        }
        EXPECT_EQ(Number(values["eps"]), 1e-9);
        EXPECT_EQ(Number(values["sigma"]), 2.5);
        EXPECT_EQ(values["sigma_text"], "\"2.5\"");
        EXPECT_EQ(values["conductivity"], "mean-power");
        EXPECT_EQ(values.count("refinements"), std::string(format) == "study" ? 1u : 0u);
    }
}

// --- warnings ---------------------------------------------------------------------------------

struct WarningCase {
    std::vector<std::string> Args;
    std::string Warning;  // the one line on stderr after "lumbra-cli: warning: "; empty: none
};

// A run that succeeds but means less than it seems says so once on stderr, and its stdout and
// status are those of the run without the warning.
TEST(CliWarnings, OnceOnStderrAndStdoutUnchanged) {
    const std::string windowEps = "eps = 0.01 is the window's tolerance, for its 10 x 10 grid; on ";
    const std::string giveSmaller = " a layer stops while u may still change by that much: give a smaller one, "
                                    "e.g. --eps 1e-9";
    const WarningCase cases[] = {
        {{"--sigma", "2", "--format", "errors"}, ""},
        {{"--sigma", "2", "--format", "errors", "--space-steps", "100", "--time-steps", "20"},
         windowEps + "N x M = 100 x 20" + giveSmaller},
        {{"--sigma", "2", "--format", "errors", "--time-steps", "11"}, windowEps + "N x M = 10 x 11" + giveSmaller},
        // A tolerance given is the user's, even the window's own.
        {{"--sigma", "2", "--format", "errors", "--space-steps", "100", "--eps", "0.01"}, ""},
        {{"--sigma", "2", "--format", "study", "--refinements", "2"},
         windowEps + "the study's grids, up to N x M = 20 x 40," + giveSmaller},
        {{"--sigma", "2", "--format", "study", "--refinements", "1"}, ""},
        // u of about 0.01: eps is absolute, given or not.
        {{"--sigma", "0.5", "--format", "errors"},
         "eps is absolute: u is at most 0.01 here (sigma = 0.5), so a layer stops once no node changes by more "
         "than eps = 0.01; give a smaller one, e.g. --eps 1e-8"},
        {{"--sigma", "0.5", "--format", "errors", "--eps", "0.005", "--space-steps", "40"},
         "eps is absolute: u is at most 0.01 here (sigma = 0.5), so a layer stops once no node changes by more "
         "than eps = 0.005; give a smaller one, e.g. --eps 1e-8"},
        {{"--sigma", "0.5", "--format", "errors", "--eps", "1e-8", "--space-steps", "40"}, ""},
        {{"--sigma", "-3", "--format", "errors"},
         "sigma = -3 is negative: there is no self-similar solution of this form, so the start and the "
         "reference are the formula's values, not a solution"},
        {{"--sigma", "1e-5", "--format", "csv"},
         "sigma = 1e-5 gives u = 0 everywhere: the reference's factor (sigma/(2 (sigma+2)))^(1/sigma) is below "
         "the smallest double"},
    };
    for (const WarningCase& c : cases) {
        SCOPED_TRACE(Joined(c.Args));
        const ProcessResult r = Cli(c.Args);
        EXPECT_EQ(r.Status, 0);
        EXPECT_EQ(r.Err, c.Warning.empty() ? "" : "lumbra-cli: warning: " + c.Warning + "\n");
        EXPECT_FALSE(r.Out.empty());
        // The same run with the window's eps given, which has no warning about it, writes the same.
        if (c.Warning.starts_with("eps = 0.01")) {
            std::vector<std::string> given = c.Args;
            given.insert(given.end(), {"--eps", "0.01"});
            const ProcessResult quiet = Cli(given);
            EXPECT_EQ(quiet.Err, "");
            EXPECT_EQ(quiet.Out, r.Out);
        }
    }
    // A run that fails says nothing of the warnings: the window's message comes first.
    const ProcessResult failed = Cli({"--sigma", "2", "--space-steps", "100", "--eps", "1e-300"});
    EXPECT_EQ(failed.Status, 1);
    EXPECT_TRUE(failed.Err.starts_with("Layer ")) << failed.Err;
}

// --- csv and errors ---------------------------------------------------------------------------

TEST(CliCsv, EveryCellReadsBackAsTheSolversValue) {
    const ProcessResult r = Cli({"--sigma", "2", "--format", "csv", "--space-steps", "4", "--time-steps", "3"});
    ASSERT_EQ(r.Status, 0) << r.Err;
    const std::vector<std::string> lines = Lines(r.Out);
    ASSERT_EQ(lines.size(), 1u + 4 * 5);
    EXPECT_EQ(lines[0], "layer,node,t,x,u,y");
    const solver::SolverState s = Computed(2.0, 4, 3);
    std::size_t row = 1;
    for (int n = 0; n <= 3; ++n)
        for (int j = 0; j <= 4; ++j, ++row) {
            const std::vector<std::string> f = Fields(lines[row]);
            ASSERT_EQ(f.size(), 6u) << lines[row];
            EXPECT_EQ(f[0], std::to_string(n));
            EXPECT_EQ(f[1], std::to_string(j));
            EXPECT_EQ(Number(f[2]), 1.0 + s.TLayers[n]);
            EXPECT_EQ(Number(f[3]), s.XNodes[j]);
            EXPECT_EQ(Number(f[4]), s.U[j][n]) << lines[row];
            EXPECT_EQ(Number(f[5]), s.Y[j][n]) << lines[row];
        }
    // Times are absolute and shortest: 1 + 1/3 needs every digit, the ends none.
    EXPECT_EQ(Fields(lines[1])[2], "1");
    EXPECT_EQ(Fields(lines[20])[2], "2");
    EXPECT_EQ(Fields(lines[6])[2], "1.3333333333333333");
}

TEST(CliCsv, NumbersIgnoreTheLocaleAndTheSeparator) {
    const ProcessResult r = Cli({"--sigma", "2,5", "--decimal-separator", ",", "--format", "csv"});
    ASSERT_EQ(r.Status, 0) << r.Err;
    const std::vector<std::string> lines = Lines(r.Out);
    ASSERT_EQ(lines.size(), 1u + 11 * 11);
    for (std::size_t k = 1; k < lines.size(); ++k)
        ASSERT_EQ(Fields(lines[k]).size(), 6u) << lines[k];
    EXPECT_EQ(lines[1].substr(0, 6), "0,0,1,");
}

TEST(CliErrors, OneRowPerLayerAgainstTheReference) {
    const ProcessResult r = Cli({"--sigma", "2", "--format", "errors", "--space-steps", "6", "--time-steps", "4"});
    ASSERT_EQ(r.Status, 0) << r.Err;
    const std::vector<std::string> lines = Lines(r.Out);
    ASSERT_EQ(lines.size(), 1u + 5);
    EXPECT_EQ(lines[0], "layer,t,max_error,l1_error,l2_error");
    // Layer 0 is the reference itself.
    EXPECT_EQ(lines[1], "0,1,0,0,0");
    const solver::SolverState s = Computed(2.0, 6, 4);
    for (int n = 1; n <= 4; ++n) {
        double max = 0.0, sum = 0.0, squares = 0.0;
        for (int j = 0; j <= 6; ++j) {
            const double d = std::fabs(s.U[j][n] - s.Y[j][n]);
            max = std::max(max, d);
            sum += d;
            squares += d * d;
        }
        const std::vector<std::string> f = Fields(lines[n + 1]);
        ASSERT_EQ(f.size(), 5u);
        EXPECT_EQ(f[0], std::to_string(n));
        EXPECT_EQ(Number(f[1]), 1.0 + s.TLayers[n]);
        EXPECT_EQ(Number(f[2]), max);
        EXPECT_EQ(Number(f[3]), s.SpaceStep * sum);
        EXPECT_EQ(Number(f[4]), std::sqrt(s.SpaceStep * squares));
        EXPECT_GT(max, 0.0);
    }
}

TEST(CliErrors, MeanPowerConvergesWhereSumPowerDoesNot) {
    // The l1 error at t = 2 on a finer grid: the mean-power conductivity approaches the reference,
    // the window's sum-power conductivity stays far from it.
    auto l1AtEnd = [](const std::string& form, const std::string& n, const std::string& m) {
        const ProcessResult r = Cli({"--sigma", "2", "--format", "errors", "--eps", "1e-9", "--conductivity", form,
                                     "--space-steps", n, "--time-steps", m});
        EXPECT_EQ(r.Status, 0) << r.Err;
        const std::vector<std::string> lines = Lines(r.Out);
        return Number(Fields(lines.back())[3]);
    };
    const double mean10 = l1AtEnd("mean-power", "10", "10");
    const double mean40 = l1AtEnd("mean-power", "40", "160");
    EXPECT_LT(mean40, mean10 / 4);
    EXPECT_GT(l1AtEnd("sum-power", "40", "160"), 0.4);
}

// --- the Picard iterations ---------------------------------------------------------------------

struct Iteration {
    int Layer;
    int Number;
    double MaxChange;
    double Residual;
};

std::vector<Iteration> IterationLines(const std::vector<std::string>& args) {
    std::vector<std::string> all = args;
    all.insert(all.end(), {"--format", "iterations"});
    const ProcessResult r = Cli(all);
    EXPECT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(WithoutWarnings(r.Err), "");
    std::vector<Iteration> trace;
    const std::vector<std::string> lines = Lines(r.Out);
    if (lines.empty())
        return trace;
    EXPECT_EQ(lines[0], "layer,iteration,max_change,residual");
    for (std::size_t k = 1; k < lines.size(); ++k) {
        const std::vector<std::string> f = Fields(lines[k]);
        EXPECT_EQ(f.size(), 4u) << lines[k];
        if (f.size() == 4)
            trace.push_back({std::stoi(f[0]), std::stoi(f[1]), Number(f[2]), Number(f[3])});
    }
    return trace;
}

// The iterations each layer 1..M took, as the trace numbers them: 1, 2, ... within a layer,
// layers in order, each present.
std::vector<int> IterationsPerLayer(const std::vector<Iteration>& trace) {
    std::vector<int> counts;
    for (const Iteration& i : trace) {
        if (i.Number == 1) {
            EXPECT_EQ(i.Layer, static_cast<int>(counts.size()) + 1);
            counts.push_back(0);
        }
        EXPECT_FALSE(counts.empty());
        if (counts.empty())
            break;
        EXPECT_EQ(i.Layer, static_cast<int>(counts.size()));
        EXPECT_EQ(i.Number, ++counts.back());
    }
    return counts;
}

struct WorkedIterations {
    std::string Sigma;
    std::vector<int> PerLayer;
};
void PrintTo(const WorkedIterations& c, std::ostream* os) { *os << "sigma " << c.Sigma; }

class CliIterations : public testing::TestWithParam<WorkedIterations> {};

// The window's grid and tolerance: the counts of the worked examples, and the stopping rule seen
// from outside: every iteration but a layer's last changed the layer by more than eps = 0.01.
TEST_P(CliIterations, EachLayersIterationsAsTheWorkedExampleCountsThem) {
    const std::vector<Iteration> trace = IterationLines({"--sigma", GetParam().Sigma});
    EXPECT_EQ(IterationsPerLayer(trace), GetParam().PerLayer);
    for (std::size_t k = 0; k < trace.size(); ++k) {
        const bool last = k + 1 == trace.size() || trace[k + 1].Number == 1;
        if (last)
            EXPECT_LE(trace[k].MaxChange, 0.01) << "layer " << trace[k].Layer;
        else
            EXPECT_GT(trace[k].MaxChange, 0.01) << "layer " << trace[k].Layer;
    }
}

INSTANTIATE_TEST_SUITE_P(WorkedExamples, CliIterations,
                         testing::Values(WorkedIterations{"2", {3, 2, 2, 2, 2, 2, 2, 2, 2, 2}},
                                         WorkedIterations{"1", {2, 2, 1, 1, 1, 1, 1, 1, 1, 1}},
                                         WorkedIterations{"0.5", {1, 1, 1, 1, 1, 1, 1, 1, 1, 1}}));

TEST(CliIterationsTrace, Sigma2sFirstLayerSettlesAsInTheWorkedExample) {
    const std::vector<Iteration> trace = IterationLines({"--sigma", "2"});
    ASSERT_GE(trace.size(), 3u);
    const double expected[] = {0.0664, 0.0124, 0.00147};
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(trace[k].MaxChange, expected[k], 0.005 * expected[k]) << "iteration " << k + 1;
}

// Another grid, conductivity and tolerance: the trace is the solver's own, every value to the bit.
TEST(CliIterationsTrace, IsTheSolversOwnTraceBitForBit) {
    const std::vector<Iteration> trace = IterationLines({"--sigma", "1.5", "--space-steps", "17", "--time-steps", "9",
                                                         "--eps", "1e-7", "--conductivity", "mean-power"});
    std::vector<Iteration> solvers;
    solver::SolverState s;
    s.Sigma = 1.5;
    solver::RunComputation(s, {17, 9, 1e-7, solver::ConductivityForm::MeanPower},
                           [&solvers](std::int32_t layer, std::int32_t number, double maxChange, double residual) {
                               solvers.push_back({layer, number, maxChange, residual});
                           });
    ASSERT_EQ(trace.size(), solvers.size());
    EXPECT_GT(trace.size(), 9u * 3);
    for (std::size_t k = 0; k < trace.size(); ++k) {
        EXPECT_EQ(trace[k].Layer, solvers[k].Layer);
        EXPECT_EQ(trace[k].Number, solvers[k].Number);
        EXPECT_EQ(trace[k].MaxChange, solvers[k].MaxChange) << "line " << k + 2;
        EXPECT_EQ(trace[k].Residual, solvers[k].Residual) << "line " << k + 2;
    }
}

// --- the two solvers --------------------------------------------------------------------------

// Newton's trace has the residual column too, and its layers end after far fewer iterations, the
// residual squared from one to the next once it is small.
TEST(CliSolver, NewtonsTraceShowsQuadraticConvergence) {
    const std::vector<std::string> grid = {"--sigma",       "2",   "--conductivity", "mean-power", "--eps", "1e-12",
                                           "--space-steps", "200", "--time-steps",   "20"};
    std::vector<std::string> newtonArgs = grid;
    newtonArgs.insert(newtonArgs.end(), {"--solver", "newton"});
    const std::vector<Iteration> newton = IterationLines(newtonArgs);
    const std::vector<Iteration> picard = IterationLines(grid);
    EXPECT_EQ(IterationsPerLayer(newton).size(), 20u);
    EXPECT_LT(2 * newton.size(), picard.size());
    int squared = 0;
    for (std::size_t k = 1; k < newton.size(); ++k)
        if (newton[k].Number > 1 && newton[k - 1].Residual < 1e-4 && newton[k].Residual > 1e-13) {
            EXPECT_LE(newton[k].Residual, 100 * newton[k - 1].Residual * newton[k - 1].Residual) << "line " << k + 2;
            ++squared;
        }
    EXPECT_GE(squared, 10);
}

// --solver reaches every kind of run: the stream, the whole tables behind a figure, and the study.
TEST(CliSolver, ReachesStreamsFiguresAndStudies) {
    const lumbra_test::TemporaryFolder folder;
    const std::string svg = folder.Path("solver.svg");
    std::vector<std::vector<std::string>> runs = {{"--sigma", "2", "--format", "errors", "--space-steps", "40"},
                                                  {"--sigma", "2", "--format", "study", "--refinements", "2"}};
#ifdef LUMBRA_CLI_HAS_CHART
    // With a figure, the layers come the figure's way; without the chart there is none to draw.
    runs.push_back({"--sigma", "2", "--format", "errors", "--space-steps", "40", "--plot", svg});
    runs.push_back({"--sigma", "2", "--format", "study", "--refinements", "2", "--plot", svg});
#endif
    for (const std::vector<std::string>& base : runs) {
        std::vector<std::string> newtonArgs = base;
        newtonArgs.insert(newtonArgs.end(), {"--solver", "newton"});
        std::vector<std::string> picardArgs = base;
        picardArgs.insert(picardArgs.end(), {"--solver", "picard"});
        const ProcessResult newton = Cli(newtonArgs);
        const ProcessResult picard = Cli(picardArgs);
        const ProcessResult byDefault = Cli(base);
        EXPECT_EQ(newton.Status, 0) << newton.Err;
        EXPECT_EQ(picard.Out, byDefault.Out);
        EXPECT_NE(newton.Out, picard.Out) << base.back();
        EXPECT_EQ(Lines(newton.Out).size(), Lines(picard.Out).size());
    }
}

// A tolerance below rounding: the layer stops after a few iterations with its own message, and a
// second line names the floor and the smallest eps that can be reached; that eps is met by the
// layer. Either
// solver, and a study (whose message names the grid).
TEST(CliSolver, ALayerStalledAtItsRoundingFloorNamesTheSmallestEps) {
    struct Case {
        std::vector<std::string> Args;
        std::string Message;  // the first line's start
    };
    const Case cases[] = {
        {{"--sigma", "2", "--eps", "1e-300", "--space-steps", "20", "--time-steps", "40"}, "Layer 1 stopped after "},
        {{"--sigma", "2", "--eps", "1e-300", "--space-steps", "20", "--time-steps", "40", "--solver", "newton"},
         "Layer 1 stopped after "},
        {{"--sigma", "2", "--eps", "1e-300", "--format", "study", "--refinements", "2"},
         "Grid 1 of 2 (10x10): Layer 1 stopped after "},
    };
    for (const Case& c : cases) {
        const ProcessResult r = Cli(c.Args);
        EXPECT_EQ(r.Status, 1);
        EXPECT_EQ(r.Out, "");
        ASSERT_TRUE(r.Err.starts_with(c.Message)) << r.Err;
        const std::size_t lineEnd = r.Err.find('\n');
        ASSERT_NE(lineEnd, std::string::npos);
        const std::string first = r.Err.substr(0, lineEnd);
        const std::string hint = r.Err.substr(lineEnd + 1);
        // "... after N iterations: ...": few, not the bound's 10000.
        const std::size_t count = c.Message.size();
        EXPECT_LT(Number(first.substr(count, first.find(' ', count) - count)), 100.0) << first;
        const std::string prefix = "eps 1e-300 is below the rounding floor of this layer (about ";
        ASSERT_TRUE(hint.starts_with(prefix)) << hint;
        const std::string reach = "the smallest eps that can be reached is about ";
        const std::size_t at = hint.find(reach);
        ASSERT_NE(at, std::string::npos) << hint;
        ASSERT_TRUE(hint.ends_with("\n")) << hint;
        const std::string floor = hint.substr(prefix.size(), hint.find(',', prefix.size()) - prefix.size());
        const std::string eps = hint.substr(at + reach.size(), hint.size() - at - reach.size() - 1);
        EXPECT_NE(first.find("(" + floor + " at its smallest)"), std::string::npos) << first;
        EXPECT_GE(Number(eps), Number(floor)) << hint;
        EXPECT_LT(Number(eps), 2.0 * Number(floor) + 1e-300) << hint;
        EXPECT_LT(Number(floor), 1e-12) << hint;
        std::vector<std::string> again = c.Args;
        *std::find(again.begin(), again.end(), "1e-300") = eps;
        // That layer settles (a later one, whose floor may lie higher, may stop in its turn).
        const ProcessResult rerun = Cli(again);
        EXPECT_TRUE(rerun.Status == 0 || !rerun.Err.starts_with(c.Message)) << "--eps " << eps << ": " << rerun.Err;
    }
}

// --- progress ---------------------------------------------------------------------------------

// The tests' stderr is a pipe: no line unless --progress asks for one, and then one that is
// erased at the end, before the output or a failure's message.
TEST(CliProgress, OnlyWhenAskedForOffATerminalAndErasedAtTheEnd) {
    const std::vector<std::string> run = {"--sigma", "2", "--format", "errors", "--space-steps", "200", "--eps", "0.01"};
    const ProcessResult plain = Cli(run);
    EXPECT_EQ(plain.Err, "");
    std::vector<std::string> off = run;
    off.push_back("--no-progress");
    EXPECT_EQ(Cli(off).Err, "");

    std::vector<std::string> on = run;
    on.push_back("--progress");
    const ProcessResult shown = Cli(on);
    EXPECT_EQ(shown.Status, 0);
    EXPECT_EQ(shown.Out, plain.Out);
    EXPECT_TRUE(shown.Err.starts_with("\rlayer 1 of 10, 0:00 elapsed\033[K")) << shown.Err;
    EXPECT_TRUE(shown.Err.ends_with("\r\033[K")) << shown.Err;
    EXPECT_EQ(shown.Err.find('\n'), std::string::npos);

    const ProcessResult study = Cli({"--sigma", "2", "--format", "study", "--refinements", "2", "--progress"});
    EXPECT_TRUE(study.Err.starts_with("\rgrid 1 of 2, layer 1 of 10, 0:00 elapsed\033[K")) << study.Err;

    const ProcessResult failed = Cli({"--sigma", "2", "--eps", "1e-300", "--space-steps", "20", "--progress"});
    EXPECT_EQ(failed.Status, 1);
    EXPECT_NE(failed.Err.find("\r\033[KLayer 2 stopped after "), std::string::npos) << failed.Err;
}

// What a terminal on lumbra-cli's stderr receives (stdout goes to /dev/null): read until the text
// holds until, then the program is sent SIGINT and read to its end; at most a minute in all.
std::string StderrOnATerminal(const std::vector<std::string>& args, const std::string& until) {
    int terminal = -1, program = -1;
    if (::openpty(&terminal, &program, nullptr, nullptr, nullptr) != 0) {
        ADD_FAILURE() << "no pseudo-terminal";
        return {};
    }
    std::vector<std::string> argv = {LUMBRA_CLI_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> argp, envp;
    for (std::string& a : argv)
        argp.push_back(a.data());
    argp.push_back(nullptr);
    std::vector<std::string> env = PlainEnv;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, STDIN_FILENO);
        ::dup2(null, STDOUT_FILENO);
        ::dup2(program, STDERR_FILENO);
        ::close(terminal);
        ::execve(argp[0], argp.data(), envp.data());
        ::_exit(127);
    }
    ::close(program);
    std::string text;
    bool signalled = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (true) {
        if (!signalled && (text.find(until) != std::string::npos || std::chrono::steady_clock::now() > deadline)) {
            ::kill(pid, SIGINT);
            signalled = true;
        }
        pollfd p{terminal, POLLIN, 0};
        if (::poll(&p, 1, 100) == 0)
            continue;
        char buffer[4096];
        const ssize_t n = ::read(terminal, buffer, sizeof buffer);
        if (n <= 0)
            break;  // EIO once the program has closed its side
        text.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(terminal);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return text;
}

// Without --progress or --no-progress the line is for a person: a terminal gets it once the run
// has lasted half a second; a pipe or a log file never does, however long the run. Both runs are
// long ones, ended by SIGINT.
TEST(CliProgress, ByDefaultOnATerminalAndNeverOnAPipe) {
    const std::vector<std::string> longRun = {"--sigma", "2", "--format", "errors", "--space-steps", "20000",
                                              "--time-steps", "1000000"};
    const std::string shown = StderrOnATerminal(longRun, "elapsed");
    EXPECT_NE(shown.find("\rlayer "), std::string::npos) << shown;
    EXPECT_NE(shown.find(" of 1000000, "), std::string::npos) << shown;

    const auto start = std::chrono::steady_clock::now();
    bool signalled = false;
    const ProcessResult piped =
        RunProcess(LUMBRA_CLI_PATH, longRun, PlainEnv, lumbra_test::Reader::Eager, [&](pid_t pid, const std::string&) {
            // Three times the delay after which a terminal has its line.
            if (!signalled && std::chrono::steady_clock::now() - start > std::chrono::milliseconds(1500)) {
                ::kill(pid, SIGINT);
                signalled = true;
            }
        });
    EXPECT_EQ(piped.Signal, SIGINT);
    EXPECT_EQ(piped.Err, "");
}

// --- failures ---------------------------------------------------------------------------------

struct FailureCase {
    std::vector<std::string> Args;
    std::string Line;
    std::string Hint = {};  // the second line, lumbra-cli's own; empty: none
};
void PrintTo(const FailureCase& c, std::ostream* os) { *os << Joined(c.Args); }

class CliFailure : public testing::TestWithParam<FailureCase> {};

TEST_P(CliFailure, OneLineOnStderrStatusOneNothingOnStdout) {
    const ProcessResult r = Cli(GetParam().Args);
    EXPECT_EQ(r.Status, 1);
    EXPECT_EQ(r.Err, GetParam().Line + "\n" + (GetParam().Hint.empty() ? "" : GetParam().Hint + "\n"));
    EXPECT_EQ(r.Out, "");
}

// A sigma of 0 or below has no reference: the window's fault, and what sigma did.
const std::string NegativeSigma = " is negative: u_t = (u^sigma u_x)_x has no self-similar solution of this form "
                                  "(the reference's exponents 1/sigma and 1/(sigma+2)); sigma must be above 0";
const std::string ZeroSigma = "sigma = 0 has no reference: its exponent 1/sigma divides by zero; sigma must be above 0";

INSTANTIATE_TEST_SUITE_P(
    Messages, CliFailure,
    testing::Values(FailureCase{{"--sigma", ""}, "'' is not a valid floating point value."},
                    FailureCase{{"--sigma", " 2 x"}, "' 2 x' is not a valid floating point value."},
                    FailureCase{{"--sigma", "2", "--aux", "abc"}, "'abc' is not a valid floating point value."},
                    FailureCase{{"--sigma", "2", "--aux", "1e400"}, "Floating point overflow."},
                    FailureCase{{"--sigma", "-2"}, "Floating point division by zero.", "sigma = -2" + NegativeSigma},
                    FailureCase{{"--sigma", "0"}, "Floating point division by zero.", ZeroSigma},
                    FailureCase{{"--sigma", "0", "--format", "study"},
                                "Grid 1 of 4 (10x10): Floating point division by zero.",
                                ZeroSigma},
                    FailureCase{{"--sigma", "-1"}, "Invalid floating point operation.", "sigma = -1" + NegativeSigma},
                    FailureCase{{"--sigma", "-1.9995"}, "Floating point overflow.", "sigma = -1.9995" + NegativeSigma},
                    // Sigma is converted first, so its failure hides the second field's.
                    FailureCase{{"--sigma", "x", "--aux", "y"}, "'x' is not a valid floating point value."},
                    FailureCase{{"--sigma", "-2", "--format", "csv"}, "Floating point division by zero.",
                                "sigma = -2" + NegativeSigma},
                    FailureCase{{"--sigma", "-1", "--format", "errors"}, "Invalid floating point operation.",
                                "sigma = -1" + NegativeSigma},
                    FailureCase{{"--sigma", "-2", "--format", "iterations"}, "Floating point division by zero.",
                                "sigma = -2" + NegativeSigma},
                    // The other separator would have read it: say so under the window's message.
                    FailureCase{{"--sigma", "2,5"}, "'2,5' is not a valid floating point value.",
                                "this locale writes 2.5; or give --decimal-separator ,"},
                    FailureCase{{"--sigma", "2", "--aux", "0,5", "--format", "study"},
                                "'0,5' is not a valid floating point value.",
                                "this locale writes 0.5; or give --decimal-separator ,"},
                    FailureCase{{"--sigma", "2.5", "--decimal-separator", ";"},
                                "'2.5' is not a valid floating point value.",
                                "--decimal-separator ; writes 2;5; or give --decimal-separator ."},
                    // No separator reads these: the window's message alone.
                    FailureCase{{"--sigma", "2,5.1"}, "'2,5.1' is not a valid floating point value."},
                    FailureCase{{"--sigma", "2", "--aux", "x,5"}, "'x,5' is not a valid floating point value."}));

// --- usage errors -----------------------------------------------------------------------------

struct UsageCase {
    std::vector<std::string> Args;
    std::string Reason;
};
void PrintTo(const UsageCase& c, std::ostream* os) { *os << Joined(c.Args); }

class CliUsage : public testing::TestWithParam<UsageCase> {};

const std::string SeparatorRule =
    "--decimal-separator needs a character that cannot be part of a number (such as '.' or ','), not ";

TEST_P(CliUsage, ReasonAndUsageOnStderrStatusTwo) {
    const ProcessResult r = Cli(GetParam().Args);
    EXPECT_EQ(r.Status, 2);
    EXPECT_EQ(r.Out, "");
    EXPECT_EQ(r.Err.substr(0, r.Err.find('\n')), "lumbra-cli: " + GetParam().Reason);
    EXPECT_NE(r.Err.find("\nUsage: lumbra-cli --sigma TEXT"), std::string::npos) << r.Err;
}

INSTANTIATE_TEST_SUITE_P(
    Reasons, CliUsage,
    testing::Values(
        UsageCase{{}, "--sigma is required"}, UsageCase{{"--sigma", "2", "--bogus"}, "unknown option '--bogus'"},
        UsageCase{{"--sigma", "2", "extra"}, "unexpected argument 'extra'"},
        UsageCase{{"--sigma"}, "--sigma needs a value"},
        UsageCase{{"--sigma", "2", "--compare", "sigma=3"}, "--compare needs --report"},
        UsageCase{{"--sigma", "2", "--report", "r", "--compare", "eps=3"},
                  "--compare needs sigma=TEXT, solver=NAME or conductivity=NAME, not 'eps=3'"},
        UsageCase{{"--sigma", "2", "--report", "r", "--compare", "solver=euler"},
                  "--compare solver= needs picard or newton, not 'euler'"},
        UsageCase{{"--sigma", "2", "--report", "r", "--format", "csv"},
                  "--format does not go with --report, which writes every format"},
        UsageCase{{"--sigma", "2", "--report", "r", "--plot", "u.png"},
                  "--plot does not go with --report, which writes every format"},
        UsageCase{{"--sigma", "2", "--report", ""}, "--report needs a folder"},
        UsageCase{{"--k", "1", "--initial", "0", "--report", "r"},
                  "--report writes the exercise's report: a problem of your own takes --format and --plot"},
        // A separator that a number may hold would change what the number means (1e5 as 1.5).
        UsageCase{{"--sigma", "2", "--decimal-separator", "e"}, SeparatorRule + "'e'"},
        UsageCase{{"--sigma", "2", "--decimal-separator", "E"}, SeparatorRule + "'E'"},
        UsageCase{{"--sigma", "2", "--decimal-separator", "2"}, SeparatorRule + "'2'"},
        UsageCase{{"--sigma", "2", "--decimal-separator", "+"}, SeparatorRule + "'+'"},
        UsageCase{{"--sigma", "2", "--decimal-separator", "-"}, SeparatorRule + "'-'"},
        UsageCase{{"--sigma", "2", "--decimal-separator", "n"}, SeparatorRule + "'n'"},
        UsageCase{{"--sigma", "2", "--decimal-separator", " "}, SeparatorRule + "' '"},
        UsageCase{{"--sigma", "2", "--decimal-separator", ",,"}, "--decimal-separator needs exactly one character, not ',,'"},
        UsageCase{{"--sigma", "2", "--sigma", "3"}, "--sigma given twice"},
        UsageCase{{"--sigma", "2", "--space-steps", "0"},
                  "--space-steps must be at least 1 and at most 10000000, not '0'"},
        UsageCase{{"--sigma", "2", "--space-steps", "-5"},
                  "--space-steps must be at least 1 and at most 10000000, not '-5'"},
        UsageCase{{"--sigma", "2", "--space-steps", "1e9"}, "--space-steps needs a whole number, not '1e9'"},
        UsageCase{{"--sigma", "2", "--space-steps", "abc"}, "--space-steps needs a whole number, not 'abc'"},
        UsageCase{{"--sigma", "2", "--space-steps", ""}, "--space-steps needs a whole number, not ''"},
        UsageCase{{"--sigma", "2", "--space-steps", " 5"}, "--space-steps needs a whole number, not ' 5'"},
        UsageCase{{"--sigma", "2", "--time-steps", "99999999999999999999"},
                  "--time-steps needs a whole number, not '99999999999999999999'"},
        UsageCase{{"--sigma", "2", "--time-steps", "2147483647"},
                  "--time-steps must be at least 1 and at most 10000000, not '2147483647'"},
        UsageCase{{"--sigma", "2", "--space-steps", "10000001"},
                  "--space-steps must be at least 1 and at most 10000000, not '10000001'"},
        // The window's chart keeps every point; the text formats and the figures keep a few layers
        // and have no such bound.
        UsageCase{
            {"--sigma", "2", "--space-steps", "10000", "--time-steps", "10000", "--plot", "a.pdf", "--chart", "window"},
            "the grid has 100020001 cells; with the window's chart, (N+1)*(M+1) must be at most 50000000"},
        UsageCase{{"--sigma", "2", "--space-steps", "10000", "--time-steps", "10000", "--png", "a.png"},
                  "the grid has 100020001 cells; with the window's chart, (N+1)*(M+1) must be at most 50000000"},
        UsageCase{{"--sigma", "2", "--eps", "0"}, "--eps needs a finite number above 0, not '0'"},
        UsageCase{{"--sigma", "2", "--eps", "-1"}, "--eps needs a finite number above 0, not '-1'"},
        UsageCase{{"--sigma", "2", "--eps", "inf"}, "--eps needs a finite number above 0, not 'inf'"},
        UsageCase{{"--sigma", "2", "--eps", "nan"}, "--eps needs a finite number above 0, not 'nan'"},
        UsageCase{{"--sigma", "2", "--eps", "1e999"}, "--eps needs a finite number above 0, not '1e999'"},
        UsageCase{{"--sigma", "2", "--decimal-separator", ""},
                  "--decimal-separator needs exactly one character, not ''"},
        UsageCase{{"--sigma", "2", "--decimal-separator", ".,"},
                  "--decimal-separator needs exactly one character, not '.,'"},
        UsageCase{{"--sigma", "2", "--format", "xml"},
                  "--format needs report, csv, errors, study, iterations, json or study-json, not 'xml'"},
        UsageCase{{"--sigma", "2", "--header-comments"},
                  "--header-comments needs --format csv, errors, iterations or study"},
        UsageCase{{"--sigma", "2", "--format", "json", "--header-comments"},
                  "--header-comments needs --format csv, errors, iterations or study"},
        UsageCase{{"--sigma", "2", "--format", "csv", "--header-comments=yes"}, "--header-comments takes no value"},
        UsageCase{{"--sigma", "2", "--format", "study", "--header-comments", "--table", "markdown"},
                  "--header-comments goes with the csv table, not --table markdown"},
        UsageCase{{"--sigma", "2", "--conductivity", "mean"},
                  "--conductivity needs sum-power or mean-power, not 'mean'"},
        UsageCase{{"--sigma", "2", "--solver", "Newton"}, "--solver needs picard or newton, not 'Newton'"},
        UsageCase{{"--sigma", "2", "--solver="}, "--solver needs picard or newton, not ''"},
        UsageCase{{"--sigma", "2", "--solver"}, "--solver needs a value"},
        UsageCase{{"--sigma", "2", "--progress=yes"}, "--progress takes no value"},
        UsageCase{{"--sigma", "2", "--progress", "--no-progress"},
                  "--progress and --no-progress contradict each other: give one of them"},
        UsageCase{{"--sigma", "2", "--no-progress", "--no-progress"}, "--no-progress given twice"},
        UsageCase{{"--sigma", "2", "--png", "a.png", "--size", "0x10"},
                  "--size needs WxH with whole numbers from 1 to 8192, not '0x10'"},
        UsageCase{{"--sigma", "2", "--png", "a.png", "--size", "465"},
                  "--size needs WxH with whole numbers from 1 to 8192, not '465'"},
        UsageCase{{"--sigma", "2", "--png", "a.png", "--variant", "both"},
                  "--variant needs lumbra or dotrell, not 'both'"},
        UsageCase{{"--sigma", "2", "--variant", "dotrell"}, "--variant needs --plot or --png"},
        UsageCase{{"--sigma", "2", "--png", ""}, "--png needs a file name"},
        UsageCase{{"--sigma", "2", "--plot", "chart.gif"},
                  "--plot needs a file name ending in .png, .svg or .pdf, not 'chart.gif'"},
        UsageCase{{"--sigma", "2", "--plot", "png"},
                  "--plot needs a file name ending in .png, .svg or .pdf, not 'png'"},
        UsageCase{{"--sigma", "2", "--plot", "a.png", "--png", "b.png"},
                  "--plot and --png each ask for the run's one figure: give one of them"},
        UsageCase{{"--sigma", "2", "--png", "a.png", "--plot", "a.png"},
                  "--plot and --png name the same figure: give one of them"},
        UsageCase{{"--sigma", "2", "--scale", "2"}, "--scale needs --plot, --png or --animate"},
        UsageCase{{"--sigma", "2", "--size", "10x10"}, "--size needs --plot, --png or --animate"},
        UsageCase{{"--sigma", "2", "--chart", "window"}, "--chart needs --plot or --png"},
        UsageCase{{"--sigma", "2", "--plot", "a.png", "--chart", "both"}, "--chart needs figure or window, not 'both'"},
        UsageCase{{"--sigma", "2", "--plot", "a.png", "--chart", "figure", "--variant", "dotrell"},
                  "--variant chooses the window's chart: give --chart window"},
        UsageCase{{"--sigma", "2", "--times", "1,2"}, "--times needs --plot with --format report, csv, json or iterations"},
        UsageCase{{"--sigma", "2", "--format", "errors", "--plot", "a.png", "--times", "1,2"},
                  "--times needs --plot with --format report, csv, json or iterations"},
        UsageCase{{"--sigma", "2", "--png", "a.png", "--times", "1,2"},
                  "--times needs --plot with --format report, csv, json or iterations"},
        UsageCase{{"--sigma", "2", "--plot", "a.png", "--times", "1,,2"},
                  "--times needs times from 1 to 2 separated by commas (1,1.5,2), not '1,,2'"},
        UsageCase{{"--sigma", "2", "--plot", "a.png", "--times", ""},
                  "--times needs times from 1 to 2 separated by commas (1,1.5,2), not ''"},
        UsageCase{{"--sigma", "2", "--plot", "a.png", "--times", "1;2"},
                  "--times needs times from 1 to 2 separated by commas (1,1.5,2), not '1;2'"},
        UsageCase{{"--sigma", "2", "--plot", "a.png", "--times", "1, 2"},
                  "--times needs times from 1 to 2 separated by commas (1,1.5,2), not '1, 2'"},
        UsageCase{{"--sigma", "2", "--plot", "a.png", "--times", "1,2.5"},
                  "--times: '2.5' is not within the run's times, from 1 to 2"},
        UsageCase{{"--sigma", "2", "--plot", "a.png", "--times", "0.5"},
                  "--times: '0.5' is not within the run's times, from 1 to 2"},
        UsageCase{{"--sigma", "2", "--plot", "a.png", "--times", "nan"},
                  "--times: 'nan' is not within the run's times, from 1 to 2"},
        UsageCase{{"--sigma", "2", "--plot", "a.png", "--times", "1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1"},
                  "--times takes at most 20 times, not 21"},
        UsageCase{{"--sigma", "2", "--animate", "a.png"}, "--animate needs a file name ending in .gif, not 'a.png'"},
        UsageCase{{"--sigma", "2", "--animate", ""}, "--animate needs a file name"},
        UsageCase{{"--sigma", "2", "--fps", "10"}, "--fps needs --animate"},
        UsageCase{{"--sigma", "2", "--animate", "a.gif", "--fps", "0"},
                  "--fps must be at least 1 and at most 50, not '0'"},
        UsageCase{{"--sigma", "2", "--animate", "a.gif", "--size", "100x100", "--scale", "100"},
                  "--scale '100' makes the picture 10000x10000 pixels; each side must be from 1 to 8192"},
        UsageCase{{"--sigma", "2", "--format", "study", "--animate", "a.gif"},
                  "--animate shows a run's layers, which --format study does not keep"},
        UsageCase{{"--sigma", "2", "--table", "text"}, "--table needs --format study"},
        UsageCase{{"--sigma", "2", "--format", "study", "--table", "html"},
                  "--table needs csv, text, markdown or latex, not 'html'"},
        UsageCase{{"--sigma", "2", "--format", "study", "--plot", "a.svg", "--chart", "window"},
                  "--format study draws its own figure, not the window's chart"},
        UsageCase{{"--sigma", "2", "--plot", "a.png", "--scale", "0"},
                  "--scale needs a finite number above 0, not '0'"},
        UsageCase{{"--sigma", "2", "--plot", "a.png", "--scale", "20"},
                  "--scale '20' makes the picture 12800x9600 pixels; each side must be from 1 to 8192"},
        UsageCase{{"--sigma", "2", "--plot", "a.png", "--size", "1x1", "--scale", "0.1"},
                  "--scale '0.1' makes the picture 0x0 pixels; each side must be from 1 to 8192"},
        UsageCase{{"--sigma", "2", "--refinements", "3"}, "--refinements needs --format study"},
        UsageCase{{"--sigma", "2", "--time-refinement", "2"}, "--time-refinement needs --format study"},
        UsageCase{{"--sigma", "2", "--format", "study", "--refinements", "0"},
                  "--refinements must be at least 1 and at most 24, not '0'"},
        UsageCase{{"--sigma", "2", "--format", "study", "--time-refinement", "0"},
                  "--time-refinement must be at least 1 and at most 10000000, not '0'"},
        UsageCase{{"--sigma", "2", "--format", "study", "--plot", "a.svg", "--variant", "dotrell"},
                  "--format study draws its own figure, not the window's chart"},
        // The bounds apply to the finest grid.
        UsageCase{{"--sigma", "2", "--format", "study", "--refinements", "5", "--time-steps", "50000"},
                  "the study's finest grid (5 of 5) has more than 10000000 time steps"},
        UsageCase{{"--sigma", "2", "--format", "study", "--refinements", "24", "--time-refinement", "1"},
                  "the study's finest grid (24 of 24) has more than 10000000 space steps"},
        // GNU conventions: '=' joins a value to its option, "--" ends the options.
        UsageCase{{"--sigma=2", "--sigma=3"}, "--sigma given twice"},
        UsageCase{{"--sigma=2", "--bogus=1"}, "unknown option '--bogus'"},
        UsageCase{{"--sigma=2", "-x"}, "unknown option '-x'"},
        UsageCase{{"--sigma", "2", "--help=yes"}, "--help takes no value"},
        UsageCase{{"--sigma", "2", "--", "--format"}, "unexpected argument '--format'"},
        UsageCase{{"--", "--sigma", "2"}, "unexpected argument '--sigma'"},
        UsageCase{{"--sigma", "2", "--format=xml"},
                  "--format needs report, csv, errors, study, iterations, json or study-json, not 'xml'"}));

TEST(CliUsage, ValuesAreTakenVerbatimEvenWhenTheyLookLikeOptions) {
    // "--format" is the value of --aux here, and no number.
    const ProcessResult r = Cli({"--sigma", "2", "--aux", "--format"});
    EXPECT_EQ(r.Status, 1);
    EXPECT_EQ(r.Err, "'--format' is not a valid floating point value.\n");
}

// Each line spells the same run another way: the output must be the plain spelling's, byte for byte.
struct SpellingCase {
    std::vector<std::string> Args;
    std::vector<std::string> Plain;
};
void PrintTo(const SpellingCase& c, std::ostream* os) { *os << Joined(c.Args); }

class CliSpelling : public testing::TestWithParam<SpellingCase> {};

TEST_P(CliSpelling, SameOutputAsThePlainSpelling) {
    const ProcessResult r = Cli(GetParam().Args);
    const ProcessResult plain = Cli(GetParam().Plain);
    EXPECT_EQ(r.Status, plain.Status);
    EXPECT_EQ(r.Err, plain.Err);
    EXPECT_EQ(r.Out, plain.Out);
    EXPECT_FALSE(plain.Out.empty() && plain.Err.empty());
}

INSTANTIATE_TEST_SUITE_P(Gnu, CliSpelling,
                         testing::Values(SpellingCase{{"--sigma=2", "--format=errors", "--space-steps=6"},
                                                      {"--sigma", "2", "--format", "errors", "--space-steps", "6"}},
                                         // Only the first '=' separates: the rest is the value's.
                                         SpellingCase{{"--sigma==2"}, {"--sigma", "=2"}},
                                         SpellingCase{{"--sigma=", "--aux=1"}, {"--sigma", "", "--aux", "1"}},
                                         SpellingCase{{"--sigma=-2"}, {"--sigma", "-2"}},
                                         SpellingCase{{"--sigma", "2", "--"}, {"--sigma", "2"}},
                                         SpellingCase{{"-h"}, {"--help"}},
                                         SpellingCase{{"--sigma", "2", "-h", "--bogus"}, {"--help"}}));

TEST(CliUsage, HelpSaysWhatIsSolvedAndListsEveryOption) {
    const ProcessResult help = Cli({"--help"});
    EXPECT_EQ(help.Status, 0);
    EXPECT_EQ(help.Err, "");
    // Every line as written: the bounds and defaults in the options' texts are formatted from the
    // constants that the checks use, and must read as they always have.
    EXPECT_EQ(help.Out, ReadFile(GOLDEN_DIR "/help.txt"));
    // The problem comes first, right after the usage: the equation, where, from what, against what.
    const std::string problem = help.Out.substr(0, help.Out.find("--sigma TEXT    "));
    for (const char* words :
         {"u_t = (u^sigma u_x)_x", "from 1 to 2", "-L <= x <= L", "0 at both ends", "self-similar", "reference"})
        EXPECT_NE(problem.find(words), std::string::npos) << words;
    // Its first paragraph says that the default is the window's scheme, which is consistent with
    // another equation than the one named, and how to get the consistent form.
    const std::string first = help.Out.substr(0, help.Out.find("\n\n", help.Out.find("\n\n") + 2));
    for (const char* words : {"By default", "window's conductivity (a+b)^(1/(2 sigma))", "another equation",
                              "--conductivity mean-power", "((a+b)/2)^sigma"})
        EXPECT_NE(first.find(words), std::string::npos) << words;
    for (const char* option : {"--sigma",
                               "--aux",
                               "--decimal-separator",
                               "--format study",
                               "--format iterations",
                               "--space-steps",
                               "--time-steps",
                               "--eps",
                               "--conductivity",
                               "--refinements",
                               "--time-refinement",
                               "--plot",
                               "--png",
                               "--size",
                               "--scale",
                               "--variant",
                               "--solver newton",
                               "--progress",
                               "--no-progress",
                               "--chart",
                               "--times",
                               "--animate",
                               "--fps",
                               "--table",
                               "--problem FILE.json",
                               "--k EXPR",
                               "--left KIND:EXPR",
                               "--set NAME=V,...",
                               "--exact EXPR",
                               "--interface arithmetic",
                               "-h, --help",
                               "Exit status",
                               "lumbra-cli --sigma 2 --format study"})
        EXPECT_NE(help.Out.find(option), std::string::npos) << option;
    const ProcessResult version = Cli({"--version"});
    EXPECT_EQ(version.Status, 0);
    EXPECT_EQ(version.Out.rfind("lumbra-cli ", 0), 0u) << version.Out;
}

// --- the grid study ----------------------------------------------------------------------------

// The last line of --format errors on one grid: layer,t,max,l1,l2.
std::vector<double> LastLayerErrors(const std::vector<std::string>& common, int n, int m) {
    std::vector<std::string> args = common;
    for (const char* a : {"--format", "errors", "--space-steps"})
        args.push_back(a);
    args.push_back(std::to_string(n));
    args.push_back("--time-steps");
    args.push_back(std::to_string(m));
    const ProcessResult r = Cli(args);
    EXPECT_EQ(r.Status, 0) << r.Err;
    if (r.Status != 0)
        return {};
    const std::vector<std::string> f = Fields(Lines(r.Out).back());
    EXPECT_EQ(f[0], std::to_string(m));
    return {Number(f[2]), Number(f[3]), Number(f[4])};
}

struct StudyCase {
    std::vector<std::string> Common;  // what every grid shares: all but the grid
    int SpaceSteps;
    int TimeSteps;
    int Refinements;
    int TimeRefinement;
    std::vector<std::string> StudyArgs;  // the study's own options, as given
};
void PrintTo(const StudyCase& c, std::ostream* os) { *os << Joined(c.Common) << " " << Joined(c.StudyArgs); }

class CliStudy : public testing::TestWithParam<StudyCase> {};

TEST_P(CliStudy, EachLineIsItsGridsErrorsWithTheOrdersBetweenNeighbours) {
    const StudyCase& c = GetParam();
    std::vector<std::string> args = c.Common;
    args.insert(args.end(), {"--format", "study"});
    args.insert(args.end(), c.StudyArgs.begin(), c.StudyArgs.end());
    const ProcessResult r = Cli(args);
    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(WithoutWarnings(r.Err), "");
    const std::vector<std::string> lines = Lines(r.Out);
    ASSERT_EQ(lines.size(), 1u + c.Refinements);
    EXPECT_EQ(lines[0], "space_steps,time_steps,h,tau,max_error,max_order,l1_error,l1_order,l2_error,l2_order");

    const double sigma = Number(c.Common[1]);
    std::vector<double> previous;
    double previousH = 0.0;
    int n = c.SpaceSteps;
    int m = c.TimeSteps;
    for (int k = 0; k < c.Refinements; ++k, n *= 2, m *= c.TimeRefinement) {
        SCOPED_TRACE(lines[k + 1]);
        const std::vector<std::string> f = Fields(lines[k + 1]);
        ASSERT_EQ(f.size(), 10u);
        EXPECT_EQ(f[0], std::to_string(n));
        EXPECT_EQ(f[1], std::to_string(m));
        const solver::SolverState grid = Computed(sigma, n, m);
        EXPECT_EQ(Number(f[2]), grid.SpaceStep);
        EXPECT_EQ(Number(f[3]), grid.TimeStep);
        const std::vector<double> errors = LastLayerErrors(c.Common, n, m);
        ASSERT_EQ(errors.size(), 3u);
        for (int norm = 0; norm < 3; ++norm) {
            EXPECT_EQ(Number(f[4 + 2 * norm]), errors[norm]) << "norm " << norm;
            const std::string& order = f[5 + 2 * norm];
            // No order on the first grid, nor beside an error of 0, whose logarithm has none.
            if (k == 0 || previous[norm] == 0.0 || errors[norm] == 0.0) {
                EXPECT_EQ(order, "") << "norm " << norm;
                continue;
            }
            const double expected = std::log(previous[norm] / errors[norm]) / std::log(previousH / grid.SpaceStep);
            EXPECT_NEAR(Number(order), expected, 1e-12 * std::fabs(expected)) << "norm " << norm;
        }
        previous = errors;
        previousH = grid.SpaceStep;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Grids, CliStudy,
    testing::Values(
        // The defaults: four grids, the time steps four times as many each time.
        StudyCase{{"--sigma", "2", "--conductivity", "mean-power", "--eps", "1e-9"}, 10, 10, 4, 4, {}},
        // The window's conductivity, another start, and the study's options given both ways.
        StudyCase{{"--sigma", "1"},
                  6,
                  5,
                  3,
                  2,
                  {"--space-steps", "6", "--time-steps=5", "--refinements=3", "--time-refinement", "2"}},
        // A single grid has no order at all.
        StudyCase{{"--sigma", "0.5"}, 10, 10, 1, 4, {"--refinements", "1"}},
        // One space interval has no interior node: its errors are 0, and the next grid's orders
        // are empty.
        StudyCase{{"--sigma", "2"}, 1, 1, 3, 4, {"--space-steps", "1", "--time-steps", "1", "--refinements", "3"}}));

// The study's table to read: the csv's numbers, rounded as the table promises, in each of the
// three forms, which must parse as what they claim to be; at a slow, a moderate and a fast
// diffusion (whose orders may be missing where an error is 0).
TEST(CliStudy, TheTablesAreTheCsvsNumbersAlignedAndParse) {
    for (const char* sigma : {"0.05", "2", "50"}) {
        SCOPED_TRACE(sigma);
        const std::vector<std::string> run = {"--sigma",        sigma,        "--format",      "study",
                                              "--conductivity", "mean-power", "--refinements", "3"};
        const ProcessResult csv = Cli(run);
        ASSERT_EQ(csv.Status, 0) << csv.Err;
        const std::vector<std::string> csvLines = Lines(csv.Out);
        ASSERT_EQ(csvLines.size(), 4u);

        std::vector<std::string> args = run;
        args.insert(args.end(), {"--table", "text"});
        const ProcessResult text = Cli(args);
        ASSERT_EQ(text.Status, 0) << text.Err;
        const std::vector<std::string> textLines = Lines(text.Out);
        ASSERT_EQ(textLines.size(), 5u);  // header, rule, three grids
        EXPECT_EQ(textLines[1], std::string(textLines[0].size(), '-'));
        for (const std::string& line : textLines)
            EXPECT_EQ(line.size(), textLines[0].size()) << "not aligned: " << line;
        // Each grid's numbers: N and M as they are, errors to 4 significant digits, orders to 2
        // decimals ("-" for none).
        for (std::size_t k = 1; k < csvLines.size(); ++k) {
            const std::vector<std::string> f = Fields(csvLines[k]);
            std::vector<std::string> cells;
            std::istringstream words(textLines[k + 1]);
            for (std::string w; words >> w;)
                cells.push_back(w);
            ASSERT_EQ(cells.size(), 10u) << textLines[k + 1];
            EXPECT_EQ(cells[0], f[0]);
            EXPECT_EQ(cells[1], f[1]);
            for (const std::size_t c : {2u, 3u, 4u, 6u, 8u}) {
                EXPECT_NE(cells[c].find('e'), std::string::npos) << cells[c];
                EXPECT_EQ(cells[c].find('e'), 5u) << "four significant digits: " << cells[c];
                EXPECT_NEAR(Number(cells[c]), Number(f[c]), Number(f[c]) * 5e-4) << cells[c];
            }
            for (const std::size_t c : {5u, 7u, 9u}) {
                if (f[c].empty()) {
                    EXPECT_EQ(cells[c], "-");
                    continue;
                }
                EXPECT_EQ(cells[c].size() - cells[c].find('.'), 3u) << "two decimals: " << cells[c];
                EXPECT_NEAR(Number(cells[c]), Number(f[c]), 0.005 + 1e-12) << cells[c];
            }
        }

        // Markdown: a pipe table, every row of ten cells, the second row the alignment row.
        args = run;
        args.insert(args.end(), {"--table", "markdown"});
        const ProcessResult markdown = Cli(args);
        ASSERT_EQ(markdown.Status, 0) << markdown.Err;
        const std::vector<std::string> rows = Lines(markdown.Out);
        ASSERT_EQ(rows.size(), 5u);
        for (std::size_t r = 0; r < rows.size(); ++r) {
            ASSERT_TRUE(rows[r].starts_with("|") && rows[r].ends_with("|")) << rows[r];
            EXPECT_EQ(std::count(rows[r].begin(), rows[r].end(), '|'), 11) << rows[r];
        }
        EXPECT_TRUE(std::regex_match(rows[1], std::regex(R"(\|(-+:\|){10})"))) << rows[1];

        // LaTeX: a booktabs tabular of ten right-aligned columns, each row ten cells ending in \\.
        args = run;
        args.insert(args.end(), {"--table", "latex"});
        const ProcessResult latex = Cli(args);
        ASSERT_EQ(latex.Status, 0) << latex.Err;
        const std::vector<std::string> tex = Lines(latex.Out);
        ASSERT_EQ(tex.size(), 9u);
        EXPECT_EQ(tex[0], "\\begin{tabular}{rrrrrrrrrr}");
        EXPECT_EQ(tex[1], "\\toprule");
        EXPECT_EQ(tex[3], "\\midrule");
        EXPECT_EQ(tex[7], "\\bottomrule");
        EXPECT_EQ(tex[8], "\\end{tabular}");
        for (const std::size_t r : {2u, 4u, 5u, 6u}) {
            EXPECT_EQ(std::count(tex[r].begin(), tex[r].end(), '&'), 9) << tex[r];
            EXPECT_TRUE(tex[r].ends_with(" \\\\")) << tex[r];
            EXPECT_EQ(std::count(tex[r].begin(), tex[r].end(), '$') % 2, 0) << "math mode left open: " << tex[r];
        }
        EXPECT_NE(tex[4].find("\\times10^{"), std::string::npos) << tex[4];
    }
}

TEST(CliStudy, AFailureOnTheSecondGridNamesItAndWritesNothing) {
    // At a tolerance near the rounding of the values, 10 x 10 still settles, 20 x 40 no longer does.
    const std::vector<std::string> common = {"--sigma", "2", "--eps", "1e-16"};
    std::vector<std::string> args = common;
    args.insert(args.end(), {"--format", "errors"});
    ASSERT_EQ(Cli(args).Status, 0);
    args.insert(args.end(), {"--space-steps", "20", "--time-steps", "40"});
    const ProcessResult second = Cli(args);
    ASSERT_EQ(second.Status, 1);

    std::vector<std::string> study = common;
    study.insert(study.end(), {"--format", "study"});
    const ProcessResult r = Cli(study);
    EXPECT_EQ(r.Status, 1);
    EXPECT_EQ(r.Out, "");
    EXPECT_EQ(r.Err, "Grid 2 of 4 (20x40): " + second.Err);
}

TEST(CliStudy, AFieldTheWindowRejectsFailsBeforeAnyGrid) {
    const ProcessResult r = Cli({"--sigma", "x", "--format", "study"});
    EXPECT_EQ(r.Status, 1);
    EXPECT_EQ(r.Out, "");
    EXPECT_EQ(r.Err, "'x' is not a valid floating point value.\n");
}

// --- the chart --------------------------------------------------------------------------------

class CliPng : public testing::Test {
protected:
    void SetUp() override {
#ifndef LUMBRA_CLI_HAS_CHART
        GTEST_SKIP() << "built without the chart";
#endif
    }
    std::string File() const { return folder_.Path("chart.png"); }

    // The PNG signature and the IHDR chunk's width and height.
    static void ExpectPng(const std::string& bytes, std::uint32_t width, std::uint32_t height) {
        ASSERT_GE(bytes.size(), 24u);
        EXPECT_EQ(bytes.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
        EXPECT_EQ(bytes.substr(12, 4), "IHDR");
        auto be32 = [&](std::size_t at) {
            std::uint32_t v = 0;
            for (std::size_t k = 0; k < 4; ++k)
                v = (v << 8) | static_cast<unsigned char>(bytes[at + k]);
            return v;
        };
        EXPECT_EQ(be32(16), width);
        EXPECT_EQ(be32(20), height);
    }

    // The picture decoded: each colour is drawn somewhere left of the legend (whose colour boxes
    // would otherwise pass for drawn points). A blank or empty chart fails.
    static void ExpectColoursDrawn(const std::string& file, std::initializer_list<std::uint32_t> rgbs) {
#ifdef LUMBRA_CLI_HAS_CHART
        QImage image;
        ASSERT_TRUE(image.load(QString::fromStdString(file), "PNG")) << file;
        // The legend is the only pure white inside the bevel: no point of the programs is white.
        const QImage plot = lumbra_test::LeftOfLegend(image);
        ASSERT_LT(plot.width(), image.width() * 9 / 10) << "no legend: the chart is not drawn";
        for (const std::uint32_t rgb : rgbs)
            EXPECT_GT(lumbra_test::CountColour(plot, rgb), 20) << "colour " << std::hex << rgb;
#else
        (void)file;
        (void)rgbs;
#endif
    }
    static constexpr std::uint32_t Red = 0xFF0000, Lime = 0x00FF00, Yellow = 0xFFFF00, Green = 0x008000;

    lumbra_test::TemporaryFolder folder_;
};

// Built without Qt, lumbra-cli has no chart: asked for a picture, it says so and writes nothing,
// neither the picture nor the text that would have come with it.
// --- the report folder --------------------------------------------------------------------------

#ifdef LUMBRA_CLI_HAS_CHART
// The words of a command line as index.md writes it (its arguments need no quotes here).
std::vector<std::string> Words(const std::string& line) {
    std::vector<std::string> words;
    std::istringstream in(line);
    for (std::string w; in >> w;)
        words.push_back(w);
    return words;
}
#endif

// Every piece of the report is what the command that index.md gives for it writes: each figure
// and table byte for byte, run again in another folder.
TEST(CliReportFolder, EveryPieceIsWhatItsOwnCommandWrites) {
#ifndef LUMBRA_CLI_HAS_CHART
    GTEST_SKIP() << "built without the chart";
#else
    const lumbra_test::TemporaryFolder folder;
    const std::string report = folder.Path("report");
    const ProcessResult r = Cli({"--sigma", "2", "--conductivity", "mean-power", "--eps", "1e-9", "--space-steps",
                                 "20", "--time-steps", "20", "--refinements", "3", "--times", "1,2", "--report",
                                 report});
    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(r.Out, report + "/index.html\n");
    EXPECT_EQ(r.Err, "");
    const std::set<std::string> expected = {"solution.png", "errors.png",     "iterations.png", "animation.gif",
                                            "run.csv",      "run.json",       "errors.csv",     "iterations.csv",
                                            "study.png",    "study.csv",      "study.txt",      "study.md",
                                            "study.tex",    "study.json",     "index.md",       "index.html"};
    EXPECT_EQ(folder.Entries(), std::set<std::string>{"report"});
    EXPECT_EQ(lumbra_test::FolderEntries(report), expected);

    const std::string index = ReadFile(report + "/index.md");
    // The parameters, and the study's orders in a sentence with the numbers of its table.
    EXPECT_NE(index.find("conductivity: mean-power\n"), std::string::npos) << index;
    EXPECT_NE(index.find("eps: 1e-09\n"), std::string::npos) << index;
    const std::vector<std::string> study = Lines(ReadFile(report + "/study.csv"));
    const std::vector<std::string> finest = Fields(study.back());
    char order[32];
    std::snprintf(order, sizeof order, "%.2f", Number(finest[7]));
    EXPECT_NE(index.find("Between the two finest grids, N x M = 40 x 80 and 80 x 320, the observed orders at t = 2 "
                         "are "),
              std::string::npos)
        << index;
    EXPECT_NE(index.find(std::string(order) + " (L1)"), std::string::npos) << order << "\n" << index;
    EXPECT_NE(ReadFile(report + "/index.html").find("<img src=\"study.png\""), std::string::npos);

    const lumbra_test::TemporaryFolder again;
    std::size_t commands = 0;
    for (const std::string& line : Lines(index)) {
        const std::size_t start = line.find("lumbra-cli --sigma");
        if (start == std::string::npos || line.find("--report") != std::string::npos)
            continue;
        const std::string command = line.substr(start, line.find('`', start) - start);
        SCOPED_TRACE(command);
        std::vector<std::string> args;
        std::vector<std::pair<std::string, std::string>> made;  // {the report's file, the command's}
        const std::vector<std::string> words = Words(command);
        for (std::size_t k = 1; k < words.size(); ++k) {
            if (words[k] == ">") {
                if (words[k + 1] != "/dev/null")
                    made.emplace_back(words[k + 1], "");
                break;
            }
            args.push_back(words[k]);
            if ((words[k] == "--plot" || words[k] == "--animate") && k + 1 < words.size()) {
                args.push_back(again.Path(words[++k]));
                made.emplace_back(words[k], args.back());
            }
        }
        ++commands;
        const ProcessResult piece = Cli(args);
        ASSERT_EQ(piece.Status, 0) << piece.Err;
        for (const auto& [file, path] : made)
            EXPECT_TRUE(ReadFile(report + "/" + file) == (path.empty() ? piece.Out : ReadFile(path)))
                << file << " differs from what its command writes";
    }
    EXPECT_EQ(commands, 14u);  // five figures, nine texts
#endif
}

// A report is written whole or not at all: a failure leaves no folder and no hidden half of one,
// and a folder that holds anything is never touched; an empty one is replaced.
TEST(CliReportFolder, WholeOrNotAtAll) {
#ifndef LUMBRA_CLI_HAS_CHART
    GTEST_SKIP() << "built without the chart";
#else
    const lumbra_test::TemporaryFolder folder;
    const std::string report = folder.Path("report");
    struct Case {
        std::vector<std::string> Args;
        std::string FirstLine;
    };
    const Case failures[] = {
        {{"--sigma", "abc", "--report", report}, "'abc' is not a valid floating point value."},
        // The run's layers fail after the folder has been made and filled in part (an eps below
        // rounding stops layer 2 at its rounding floor).
        {{"--sigma", "2", "--eps", "1e-300", "--space-steps", "20", "--report", report}, "Layer 2 stopped after"},
        // The study fails after the run's files and figures are written (10 x 10 settles at this
        // eps, 20 x 40 no longer does).
        {{"--sigma", "2", "--eps", "1e-16", "--refinements", "2", "--report", report}, "Grid 2 of 2 (20x40): "},
        {{"--sigma", "2", "--report", folder.Path("missing/report")}, "Cannot write the report to '"},
    };
    for (const Case& c : failures) {
        SCOPED_TRACE(Joined(c.Args));
        const ProcessResult r = Cli(c.Args);
        EXPECT_EQ(r.Status, 1);
        EXPECT_EQ(r.Out, "");
        EXPECT_TRUE(r.Err.starts_with(c.FirstLine)) << r.Err;
        EXPECT_TRUE(folder.Entries().empty()) << *folder.Entries().begin();
    }

    // A folder with anything in it stays as it is.
    ASSERT_TRUE(std::filesystem::create_directory(report));
    { std::ofstream(report + "/notes.txt") << "mine"; }
    const ProcessResult refused = Cli({"--sigma", "2", "--report", report});
    EXPECT_EQ(refused.Status, 1);
    EXPECT_EQ(refused.Err, "Cannot write the report to '" + report +
                               "': it exists and is not an empty folder; give a new folder, or remove this one first\n");
    EXPECT_EQ(lumbra_test::FolderEntries(report), std::set<std::string>{"notes.txt"});
    EXPECT_EQ(folder.Entries(), std::set<std::string>{"report"});

    // An empty one becomes the report.
    std::filesystem::remove(report + "/notes.txt");
    const ProcessResult written = Cli({"--sigma", "2", "--refinements", "2", "--report", report + "/"});
    EXPECT_EQ(written.Status, 0) << written.Err;
    EXPECT_TRUE(lumbra_test::FolderEntries(report).contains("index.html"));
    EXPECT_EQ(folder.Entries(), std::set<std::string>{"report"});
#endif
}

// --compare: the second run's figures beside the first's, and its label in the index.
TEST(CliReportFolder, CompareAddsTheTwoRunsFigures) {
#ifndef LUMBRA_CLI_HAS_CHART
    GTEST_SKIP() << "built without the chart";
#else
    for (const std::string compare : {"sigma=3", "solver=newton", "conductivity=mean-power"}) {
        SCOPED_TRACE(compare);
        const lumbra_test::TemporaryFolder folder;
        const std::string report = folder.Path("report");
        const ProcessResult r =
            Cli({"--sigma", "2", "--refinements", "2", "--report", report, "--compare", compare});
        ASSERT_EQ(r.Status, 0) << r.Err;
        const std::set<std::string> entries = lumbra_test::FolderEntries(report);
        EXPECT_TRUE(entries.contains("compare.png") && entries.contains("compare-error.png"));
        const std::string label = compare == "sigma=3" ? "sigma = 2 against sigma = 3"
                                  : compare == "solver=newton" ? "picard against newton"
                                                               : "sum-power against mean-power";
        EXPECT_NE(ReadFile(report + "/index.md").find("u - y at t = 2: " + label), std::string::npos);
        EXPECT_NE(ReadFile(report + "/compare.png"), ReadFile(report + "/compare-error.png"));
    }
#endif
}

TEST(CliWithoutChart, APictureIsAFailureThatSaysSo) {
#ifdef LUMBRA_CLI_HAS_CHART
    GTEST_SKIP() << "built with the chart";
#else
    const lumbra_test::TemporaryFolder folder;
    const std::vector<std::vector<std::string>> runs = {
        {"--sigma", "2", "--png", folder.Path("chart.png")},
        {"--sigma", "2", "--plot", folder.Path("chart.svg"), "--format", "csv"},
        {"--sigma", "2", "--format", "study", "--refinements", "2", "--plot", folder.Path("study.pdf")},
        {"--sigma", "2", "--png", folder.Path("chart.png"), "--variant", "dotrell"},
        // A report is mostly figures: it fails before anything is computed, and leaves no folder.
        {"--sigma", "2", "--report", folder.Path("report")},
    };
    for (const std::vector<std::string>& args : runs) {
        SCOPED_TRACE(args[3]);
        const ProcessResult r = Cli(args);
        EXPECT_EQ(r.Status, 1);
        EXPECT_EQ(r.Err, "This lumbra-cli was built without the chart\n");
        EXPECT_EQ(r.Out, "");
        EXPECT_TRUE(folder.Entries().empty());
    }
#endif
}

// No DISPLAY, no WAYLAND_DISPLAY, no QT_QPA_PLATFORM: the companion must not need any.
TEST_F(CliPng, LumbraWritesTheChartAndStillReports) {
    const ProcessResult r = Cli({"--sigma", "2", "--png", File()});
    EXPECT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(r.Err, "");
    EXPECT_EQ(r.Out, ReadFile(GOLDEN_DIR "/report_sigma2.txt"));
    ExpectPng(ReadFile(File()), 465, 337);
    ExpectColoursDrawn(File(), {Red, Lime, Yellow, Green});
}

// Tiny, huge and negative sigmas: a solution near 1e-72, one that barely differs from its
// start, and a shrinking one are all drawn across the chart.
TEST_F(CliPng, EveryRegimeOfSigmaIsDrawn) {
    for (const char* sigma : {"0.03", "1e10", "-4"}) {
        SCOPED_TRACE(sigma);
        const ProcessResult r = Cli({"--sigma", sigma, "--png", File(), "--format", "csv"});
        EXPECT_EQ(r.Status, 0) << r.Err;
        ExpectColoursDrawn(File(), {Lime, Yellow, Green});
    }
}

TEST_F(CliPng, SizeIsThePicturesSize) {
    const ProcessResult r = Cli({"--sigma", "1", "--png", File(), "--size", "800x600", "--format", "errors"});
    EXPECT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(r.Out.rfind("layer,t,max_error", 0), 0u);
    ExpectPng(ReadFile(File()), 800, 600);
    ExpectColoursDrawn(File(), {Red, Lime, Yellow, Green});
}

TEST_F(CliPng, DotrellWritesThePartialChartThenFailsWithTheListError) {
    const ProcessResult r = Cli({"--sigma", "2", "--png", File(), "--variant", "dotrell"});
    EXPECT_EQ(r.Status, 1);
    EXPECT_EQ(r.Err, "List index out of bounds (6)\n");
    EXPECT_EQ(r.Out, "");
    ExpectPng(ReadFile(File()), 465, 337);
    ExpectColoursDrawn(File(), {Red, Lime});  // layers 0 and 1..5
}

TEST_F(CliPng, AFailedComputationWritesNoPicture) {
    const ProcessResult r = Cli({"--sigma", "0", "--png", File()});
    EXPECT_EQ(r.Status, 1);
    EXPECT_TRUE(r.Err.starts_with("Floating point division by zero.\nsigma = 0 ")) << r.Err;
    EXPECT_NE(::access(File().c_str(), F_OK), 0);
}

TEST_F(CliPng, AnUnwritableFileIsAFailureThatSaysWhy) {
    const std::string file = folder_.Path() + "/missing/chart.png";
    const ProcessResult r = Cli({"--sigma", "2", "--png", file});
    EXPECT_EQ(r.Status, 1);
    EXPECT_EQ(r.Out, "");
    EXPECT_EQ(r.Err, "Cannot write the chart to '" + file + "': No such file or directory\n");
    const ProcessResult folder = Cli({"--sigma", "2", "--png", folder_.Path()});
    EXPECT_EQ(folder.Status, 1);
    EXPECT_EQ(folder.Err, "Cannot write the chart to '" + folder_.Path() + "': Filename refers to a directory\n");
}

// --- bit for bit with the plain implementation ------------------------------------------------

struct SameCase {
    std::string Sigma;
    std::string SpaceSteps;
    std::string TimeSteps;
};
void PrintTo(const SameCase& c, std::ostream* os) {
    *os << "sigma " << c.Sigma << ", " << c.SpaceSteps << "x" << c.TimeSteps;
}

class CliMatchesStraightforward : public testing::TestWithParam<SameCase> {};

// The layers as the stream passes them, against whole tables formatted afterwards.
TEST_P(CliMatchesStraightforward, CsvAndErrorsByteForByte) {
    const SameCase& c = GetParam();
    for (const char* format : {"csv", "errors"}) {
        const std::vector<std::string> args = {"--sigma",      c.Sigma,     "--space-steps", c.SpaceSteps,
                                               "--time-steps", c.TimeSteps, "--format",      format};
        const ProcessResult ours = Cli(args);
        const ProcessResult plain = RunProcess(STRAIGHTFORWARD_PATH, args, PlainEnv);
        ASSERT_EQ(ours.Status, 0) << ours.Err;
        ASSERT_EQ(plain.Status, 0) << plain.Err;
        EXPECT_GT(ours.Out.size(), 100u);
        EXPECT_TRUE(ours.Out == plain.Out) << "the two " << format << " texts differ";
    }
}

INSTANTIATE_TEST_SUITE_P(Grids, CliMatchesStraightforward,
                         testing::Values(SameCase{"2", "10", "10"}, SameCase{"1", "10", "10"},
                                         SameCase{"-4", "10", "10"}, SameCase{"0.5", "10", "10"},
                                         SameCase{"2", "400", "60"}, SameCase{"0.5", "250", "40"}));

// --- layer by layer ---------------------------------------------------------------------------

// Output beyond the writer's buffer (64 KB) waits in a temporary file until the run has succeeded.

TEST(CliHeldOutput, AFailureAfterMuchOutputLeavesStdoutEmpty) {
    // Layer 1 stalls below its rounding: layer 0's 2001 lines, beyond the buffer, have been written
    // by then.
    const ProcessResult r =
        Cli({"--sigma", "2", "--eps", "1e-300", "--space-steps", "2000", "--time-steps", "40", "--format", "csv"});
    EXPECT_EQ(r.Status, 1);
    EXPECT_TRUE(r.Err.starts_with("Layer 1 stopped after ")) << r.Err;
    EXPECT_EQ(r.Out, "");
}

TEST(CliHeldOutput, OnlyOutputBeyondTheBufferNeedsTheTemporaryFolder) {
    std::vector<std::string> env = PlainEnv;
    env.push_back("TMPDIR=/nonexistent/lumbra");
    const ProcessResult small = Cli({"--sigma", "2"}, env);
    EXPECT_EQ(small.Status, 0) << small.Err;
    EXPECT_EQ(small.Out, ReadFile(GOLDEN_DIR "/report_sigma2.txt"));

    // Just either side of the buffer's 65,536 bytes, and far beyond it.
    const struct {
        const char* SpaceSteps;
        const char* TimeSteps;
        bool Fits;
    } runs[] = {{"40", "25", true}, {"41", "25", false}, {"400", "60", false}};
    for (const auto& run : runs) {
        SCOPED_TRACE(std::string(run.SpaceSteps) + "x" + run.TimeSteps);
        const std::vector<std::string> args = {
            "--sigma", "2", "--format", "csv", "--space-steps", run.SpaceSteps, "--time-steps", run.TimeSteps};
        const ProcessResult usual = Cli(args);
        ASSERT_EQ(usual.Status, 0) << usual.Err;
        ASSERT_EQ(usual.Out.size() <= 65536, run.Fits) << usual.Out.size() << " bytes";
        ASSERT_GT(usual.Out.size(), run.Fits ? 60000u : 65536u) << "not near the buffer's size";
        const ProcessResult r = Cli(args, env);
        if (run.Fits) {
            EXPECT_EQ(r.Status, 0) << r.Err;
            EXPECT_TRUE(r.Out == usual.Out) << "the output differs";
        } else {
            EXPECT_EQ(r.Status, 1);
            EXPECT_EQ(r.Err, "Cannot hold the output in a temporary file in '/nonexistent/lumbra': No such file or "
                             "directory.\n");
            EXPECT_EQ(r.Out, "");
        }
    }
}

// A reader that stalls the pipe cuts the program's writes short: every byte still arrives once and
// in order, from the buffer (just below its 64 KB) and from the temporary file (just beyond).
TEST(CliHeldOutput, AStallingReaderGetsEveryByteOnce) {
    for (const char* spaceSteps : {"40", "41"}) {
        SCOPED_TRACE(spaceSteps);
        const std::vector<std::string> args = {"--sigma",       "2",        "--format",     "csv",
                                               "--space-steps", spaceSteps, "--time-steps", "25"};
        const ProcessResult usual = Cli(args);
        ASSERT_EQ(usual.Status, 0) << usual.Err;
        const ProcessResult stalled = RunProcess(LUMBRA_CLI_PATH, args, PlainEnv, lumbra_test::Reader::Stalling);
        ASSERT_EQ(stalled.Status, 0) << stalled.Err;
        EXPECT_EQ(stalled.Err, usual.Err);
        EXPECT_EQ(stalled.Out.size(), usual.Out.size());
        EXPECT_TRUE(stalled.Out == usual.Out) << "the output differs";
    }
}

// The largest layer number the progress text has shown so far ("layer K of M"), 0 before any.
std::int32_t LastProgressLayer(const std::string& err) {
    const std::size_t at = err.rfind("layer ");
    std::int32_t layer = 0;
    if (at != std::string::npos)
        std::from_chars(err.data() + at + 6, err.data() + err.size(), layer);
    return layer;
}

// Ctrl-C part-way through a long run, once layers 1 and 2 (several hundred KB of csv, beyond the
// writer's buffer) wait in the unnamed temporary file: the process ends by the signal, stdout got
// nothing, and the temporary folder holds no file. The signal is sent once the progress line (on a
// pipe with --progress) has reached layer 3, not after a fixed time.
TEST(CliHeldOutput, CtrlCPartWayLeavesStdoutEmptyAndNoFileBehind) {
    const lumbra_test::TemporaryFolder folder;
    std::vector<std::string> env = PlainEnv;
    env.push_back("TMPDIR=" + folder.Path());
    bool signalled = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    const ProcessResult r = RunProcess(
        LUMBRA_CLI_PATH,
        {"--sigma", "2", "--format", "csv", "--progress", "--space-steps", "20000", "--time-steps", "1000000"}, env,
        lumbra_test::Reader::Eager, [&](pid_t pid, const std::string& err) {
            if (!signalled && (LastProgressLayer(err) >= 3 || std::chrono::steady_clock::now() > deadline)) {
                ::kill(pid, SIGINT);
                signalled = true;
            }
        });
    const std::set<std::string> left = folder.Entries();

    EXPECT_GE(LastProgressLayer(r.Err), 3) << "the progress line never reached layer 3: " << r.Err;
    EXPECT_EQ(r.Signal, SIGINT) << "status " << r.Status;
    EXPECT_EQ(r.Out.size(), 0u);
    EXPECT_TRUE(left.empty()) << left.size() << " files left, the first " << *left.begin();
    EXPECT_TRUE(r.Err.ends_with("\r\033[K")) << "the progress line was not erased";
}

// Ctrl-C (or SIGTERM) part-way through a report removes the hidden folder it was being written in,
// then ends the process by the signal, as it ends any run: in the run's layers, in the study, and
// without a progress line (whose own handler is not there to see the signal).
TEST(CliReportFolder, ASignalPartWayLeavesNoHiddenFolder) {
#ifndef LUMBRA_CLI_HAS_CHART
    GTEST_SKIP() << "built without the chart";
#else
    struct Case {
        const char* What;
        int Signal;
        std::vector<std::string> Args;
        // Told of stderr so far and of what the folder holds: whether to send the signal now.
        std::function<bool(const std::string& err, const std::set<std::string>& entries)> Ready;
    };
    const std::vector<std::string> longRun = {"--sigma", "2", "--space-steps", "2000", "--time-steps", "100000"};
    const std::vector<std::string> longStudy = {"--sigma", "2", "--space-steps", "20", "--time-steps", "20",
                                                "--refinements", "8"};
    const auto with = [](std::vector<std::string> args, const char* more) {
        args.push_back(more);
        return args;
    };
    const Case cases[] = {
        {"in the run's layers", SIGINT, with(longRun, "--progress"),
         [](const std::string& err, const auto&) { return LastProgressLayer(err) >= 3; }},
        {"in the study", SIGTERM, with(longStudy, "--progress"),
         [](const std::string& err, const auto&) {
             const std::size_t study = err.find("report 2 of 3");
             return study != std::string::npos && err.find("grid 6 of 8", study) != std::string::npos;
         }},
        {"without a progress line", SIGINT, with(longRun, "--no-progress"),
         [](const std::string&, const std::set<std::string>& entries) { return !entries.empty(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        const lumbra_test::TemporaryFolder folder;
        std::vector<std::string> args = c.Args;
        args.insert(args.end(), {"--report", folder.Path("report")});
        bool signalled = false;
        bool sawHidden = false;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        const ProcessResult r = RunProcess(LUMBRA_CLI_PATH, args, PlainEnv, lumbra_test::Reader::Eager,
                                           [&](pid_t pid, const std::string& err) {
                                               const std::set<std::string> entries = folder.Entries();
                                               sawHidden = sawHidden || !entries.empty();
                                               if (!signalled && (c.Ready(err, entries) ||
                                                                  std::chrono::steady_clock::now() > deadline)) {
                                                   ::kill(pid, c.Signal);
                                                   signalled = true;
                                               }
                                           });
        const std::set<std::string> left = folder.Entries();
        EXPECT_TRUE(sawHidden) << "the report's folder was never seen being written";
        EXPECT_EQ(r.Signal, c.Signal) << "status " << r.Status << ", stderr " << r.Err;
        EXPECT_EQ(r.Out, "");
        EXPECT_TRUE(left.empty()) << *left.begin() << " left";
    }
#endif
}

// A file opened for appending takes no copy from the kernel: the output goes the long way, whole.
TEST(CliHeldOutput, ReachesAFileOpenedForAppending) {
    const lumbra_test::TemporaryFolder folder;
    const std::string file = folder.Path("out.csv");
    std::ofstream(file) << "before\n";
    const std::vector<std::string> args = {"--sigma",       "2",   "--format",     "csv",
                                           "--space-steps", "400", "--time-steps", "60"};
    const ProcessResult r = RunProcess("/bin/sh",
                                       {"-c", "exec \"$0\" \"$@\" >>" + file, LUMBRA_CLI_PATH, args[0], args[1],
                                        args[2], args[3], args[4], args[5], args[6], args[7]},
                                       PlainEnv);
    const std::string written = ReadFile(file);
    ASSERT_EQ(r.Status, 0) << r.Err;
    const ProcessResult direct = Cli(args);
    EXPECT_GT(direct.Out.size(), 1u << 20);
    EXPECT_TRUE(written == "before\n" + direct.Out) << "the appended output differs";
}

// Only a chart keeps the whole tables: a text format takes a grid of more cells than a chart may.
TEST(CliStream, ATextFormatTakesAGridBeyondTheChartsBound) {
    const ProcessResult r = Cli(
        {"--sigma", "2", "--format", "study", "--refinements", "1", "--space-steps", "999", "--time-steps", "50000"});
    ASSERT_EQ(r.Status, 0) << r.Err;
    const std::vector<std::string> lines = Lines(r.Out);
    ASSERT_EQ(lines.size(), 2u);
    const std::vector<std::string> f = Fields(lines[1]);
    ASSERT_EQ(f.size(), 10u);
    EXPECT_EQ(f[0] + "x" + f[1], "999x50000");
    EXPECT_GT(Number(f[4]), 0.0);
}

// With the window's chart the text comes from the whole tables; without it, or with a figure, from
// the stream: the same bytes.
TEST(CliStream, TheTextIsTheSameWithAndWithoutAChart) {
#ifndef LUMBRA_CLI_HAS_CHART
    GTEST_SKIP() << "built without the chart";
#endif
    const lumbra_test::TemporaryFolder folder;
    const std::string file = folder.Path("chart.svg");
    for (const char* format : {"report", "csv", "errors", "iterations"}) {
        const std::vector<std::string> args = {"--sigma", "1.5",          "--format", format,  "--space-steps",
                                               "30",      "--time-steps", "25",       "--eps", "1e-6"};
        std::vector<std::string> withChart = args;
        withChart.insert(withChart.end(), {"--plot", file, "--chart", "window"});
        std::vector<std::string> withFigure = args;
        withFigure.insert(withFigure.end(), {"--plot", file, "--animate", folder.Path("layers.gif")});
        const ProcessResult streamed = Cli(args);
        const ProcessResult tables = Cli(withChart);
        const ProcessResult figure = Cli(withFigure);
        ASSERT_EQ(streamed.Status, 0) << streamed.Err;
        ASSERT_EQ(tables.Status, 0) << tables.Err;
        ASSERT_EQ(figure.Status, 0) << figure.Err;
        EXPECT_GT(streamed.Out.size(), 1000u) << format;
        EXPECT_TRUE(streamed.Out == tables.Out) << "the " << format << " texts differ";
        EXPECT_TRUE(streamed.Out == figure.Out) << "the " << format << " texts differ with a figure";
    }
}

}  // namespace
