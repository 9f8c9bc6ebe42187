// lumbra-cli as a user's shell runs it: arguments in; stdout, stderr and the exit status out.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#ifdef LUMBRA_CLI_HAS_CHART
#include <QImage>
#include <QString>
#endif

#include "run_process.h"
#include "solver/solver.h"

namespace {

using cli_test::ProcessResult;
using cli_test::RunProcess;

// A plain environment with the C locale, so '.' is the locale's separator, and no display; the
// sanitizers' settings of a sanitizer build pass through to the child.
std::vector<std::string> MakePlainEnv() {
    std::vector<std::string> env = {"PATH=/usr/bin:/bin", "LC_ALL=C"};
    for (const char* name : {"ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS"})
        if (const char* value = std::getenv(name))
            env.push_back(std::string(name) + "=" + value);
    return env;
}
const std::vector<std::string> PlainEnv = MakePlainEnv();

ProcessResult Cli(const std::vector<std::string>& args, const std::vector<std::string>& env = PlainEnv) {
    return RunProcess(LUMBRA_CLI_PATH, args, env);
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    EXPECT_EQ(start, text.size()) << "the last line has no newline";
    return lines;
}

std::vector<std::string> Fields(const std::string& line) {
    std::vector<std::string> fields;
    std::stringstream in(line);
    for (std::string field; std::getline(in, field, ',');)
        fields.push_back(field);
    return fields;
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
    EXPECT_EQ(dot.Err, "'2.0' is not a valid floating point value.\n");
    EXPECT_EQ(dot.Out, "");
}

TEST(CliReport, TheLocalesSeparatorIsTheDefault) {
    if (::access("/usr/lib/locale/locale-archive", R_OK) != 0)
        GTEST_SKIP() << "no compiled locales";
    std::vector<std::string> env = PlainEnv;
    env[1] = "LC_ALL=de_DE.UTF-8";
    const ProcessResult r = Cli({"--sigma", "2,0"}, env);
    if (r.Status != 0 && r.Err.find("'2,0'") != std::string::npos)
        GTEST_SKIP() << "de_DE.UTF-8 is not installed";
    EXPECT_EQ(r.Status, 0) << r.Err;
    EXPECT_NE(r.Out.find("u[5,10]= 0,2478   y[5,10]= 0,4204\n"), std::string::npos);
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

// --- failures ---------------------------------------------------------------------------------

// The arguments as a shell would show them, so that each case reads by its command line.
std::string Joined(const std::vector<std::string>& args) {
    std::string text;
    for (const std::string& a : args)
        text += (text.empty() ? "" : " ") + (a.empty() || a.find(' ') != std::string::npos ? "'" + a + "'" : a);
    return text;
}

struct FailureCase {
    std::vector<std::string> Args;
    std::string Line;
};
void PrintTo(const FailureCase& c, std::ostream* os) { *os << Joined(c.Args); }

class CliFailure : public testing::TestWithParam<FailureCase> {};

TEST_P(CliFailure, OneLineOnStderrStatusOneNothingOnStdout) {
    const ProcessResult r = Cli(GetParam().Args);
    EXPECT_EQ(r.Status, 1);
    EXPECT_EQ(r.Err, GetParam().Line + "\n");
    EXPECT_EQ(r.Out, "");
}

INSTANTIATE_TEST_SUITE_P(
    Messages, CliFailure,
    testing::Values(FailureCase{{"--sigma", ""}, "'' is not a valid floating point value."},
                    FailureCase{{"--sigma", " 2 x"}, "' 2 x' is not a valid floating point value."},
                    FailureCase{{"--sigma", "2", "--aux", "abc"}, "'abc' is not a valid floating point value."},
                    FailureCase{{"--sigma", "2", "--aux", "1e400"}, "Floating point overflow."},
                    FailureCase{{"--sigma", "-2"}, "Floating point division by zero."},
                    FailureCase{{"--sigma", "0"}, "Floating point division by zero."},
                    FailureCase{{"--sigma", "-1"}, "Invalid floating point operation."},
                    FailureCase{{"--sigma", "-1.9995"}, "Floating point overflow."},
                    // Sigma is converted first, so its failure hides the second field's.
                    FailureCase{{"--sigma", "x", "--aux", "y"}, "'x' is not a valid floating point value."},
                    FailureCase{{"--sigma", "-2", "--format", "csv"}, "Floating point division by zero."},
                    FailureCase{{"--sigma", "-1", "--format", "errors"}, "Invalid floating point operation."}));

// --- usage errors -----------------------------------------------------------------------------

struct UsageCase {
    std::vector<std::string> Args;
    std::string Reason;
};
void PrintTo(const UsageCase& c, std::ostream* os) { *os << Joined(c.Args); }

class CliUsage : public testing::TestWithParam<UsageCase> {};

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
        UsageCase{{}, "--sigma is required"},
        UsageCase{{"--sigma", "2", "--bogus"}, "unknown option '--bogus'"},
        UsageCase{{"--sigma", "2", "extra"}, "unexpected argument 'extra'"},
        UsageCase{{"--sigma"}, "--sigma needs a value"},
        UsageCase{{"--sigma", "2", "--sigma", "3"}, "--sigma given twice"},
        UsageCase{{"--sigma", "2", "--space-steps", "0"}, "--space-steps must be at least 1 and at most 10000000, not '0'"},
        UsageCase{{"--sigma", "2", "--space-steps", "-5"}, "--space-steps must be at least 1 and at most 10000000, not '-5'"},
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
        UsageCase{{"--sigma", "2", "--space-steps", "10000", "--time-steps", "10000"},
                  "the grid has 100020001 cells; (N+1)*(M+1) must be at most 50000000"},
        UsageCase{{"--sigma", "2", "--eps", "0"}, "--eps needs a finite number above 0, not '0'"},
        UsageCase{{"--sigma", "2", "--eps", "-1"}, "--eps needs a finite number above 0, not '-1'"},
        UsageCase{{"--sigma", "2", "--eps", "inf"}, "--eps needs a finite number above 0, not 'inf'"},
        UsageCase{{"--sigma", "2", "--eps", "nan"}, "--eps needs a finite number above 0, not 'nan'"},
        UsageCase{{"--sigma", "2", "--eps", "1e999"}, "--eps needs a finite number above 0, not '1e999'"},
        UsageCase{{"--sigma", "2", "--decimal-separator", ""}, "--decimal-separator needs exactly one character, not ''"},
        UsageCase{{"--sigma", "2", "--decimal-separator", ".,"},
                  "--decimal-separator needs exactly one character, not '.,'"},
        UsageCase{{"--sigma", "2", "--format", "xml"}, "--format needs report, csv or errors, not 'xml'"},
        UsageCase{{"--sigma", "2", "--conductivity", "mean"},
                  "--conductivity needs sum-power or mean-power, not 'mean'"},
        UsageCase{{"--sigma", "2", "--png", "a.png", "--size", "0x10"},
                  "--size needs WxH with whole numbers from 1 to 8192, not '0x10'"},
        UsageCase{{"--sigma", "2", "--png", "a.png", "--size", "465"},
                  "--size needs WxH with whole numbers from 1 to 8192, not '465'"},
        UsageCase{{"--sigma", "2", "--png", "a.png", "--variant", "both"}, "--variant needs lumbra or dotrell, not 'both'"},
        UsageCase{{"--sigma", "2", "--variant", "dotrell"}, "--variant needs --png"},
        UsageCase{{"--sigma", "2", "--png", ""}, "--png needs a file name"}));

TEST(CliUsage, ValuesAreTakenVerbatimEvenWhenTheyLookLikeOptions) {
    // "--format" is the value of --aux here, and no number.
    const ProcessResult r = Cli({"--sigma", "2", "--aux", "--format"});
    EXPECT_EQ(r.Status, 1);
    EXPECT_EQ(r.Err, "'--format' is not a valid floating point value.\n");
}

TEST(CliUsage, HelpAndVersionSucceed) {
    const ProcessResult help = Cli({"--help"});
    EXPECT_EQ(help.Status, 0);
    EXPECT_EQ(help.Err, "");
    for (const char* option : {"--sigma", "--aux", "--decimal-separator", "--format", "--space-steps", "--time-steps",
                               "--eps", "--conductivity", "--png", "--size", "--variant", "Exit status"})
        EXPECT_NE(help.Out.find(option), std::string::npos) << option;
    const ProcessResult version = Cli({"--version"});
    EXPECT_EQ(version.Status, 0);
    EXPECT_EQ(version.Out.rfind("lumbra-cli ", 0), 0u) << version.Out;
}

// --- the chart --------------------------------------------------------------------------------

class CliPng : public testing::Test {
protected:
    void SetUp() override {
#ifndef LUMBRA_CLI_HAS_CHART
        GTEST_SKIP() << "built without the chart";
#endif
        char folder[] = "/tmp/lumbra-cli-test-XXXXXX";
        ASSERT_NE(::mkdtemp(folder), nullptr);
        folder_ = folder;
    }
    void TearDown() override {
        if (folder_.empty())
            return;
        std::remove(File().c_str());
        ::rmdir(folder_.c_str());
    }
    std::string File() const { return folder_ + "/chart.png"; }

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
        int legend = image.width();
        for (int y = 10; y < image.height() - 10; ++y)
            for (int x = 10; x < legend; ++x)
                if ((image.pixel(x, y) & 0xFFFFFF) == 0xFFFFFF)
                    legend = x;
        ASSERT_LT(legend, image.width() * 9 / 10) << "no legend: the chart is not drawn";
        for (const std::uint32_t rgb : rgbs) {
            int pixels = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < legend; ++x)
                    pixels += (image.pixel(x, y) & 0xFFFFFF) == rgb;
            EXPECT_GT(pixels, 20) << "colour " << std::hex << rgb;
        }
#else
        (void)file;
        (void)rgbs;
#endif
    }
    static constexpr std::uint32_t kRed = 0xFF0000, kLime = 0x00FF00, kYellow = 0xFFFF00, kGreen = 0x008000;

    std::string folder_;
};

// No DISPLAY, no WAYLAND_DISPLAY, no QT_QPA_PLATFORM: the companion must not need any.
TEST_F(CliPng, LumbraWritesTheChartAndStillReports) {
    const ProcessResult r = Cli({"--sigma", "2", "--png", File()});
    EXPECT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(r.Err, "");
    EXPECT_EQ(r.Out, ReadFile(GOLDEN_DIR "/report_sigma2.txt"));
    ExpectPng(ReadFile(File()), 465, 337);
    ExpectColoursDrawn(File(), {kRed, kLime, kYellow, kGreen});
}

// Tiny, huge and negative sigmas: a solution near 1e-72, one that barely differs from its
// start, and a shrinking one are all drawn across the chart.
TEST_F(CliPng, EveryRegimeOfSigmaIsDrawn) {
    for (const char* sigma : {"0.03", "1e10", "-4"}) {
        SCOPED_TRACE(sigma);
        const ProcessResult r = Cli({"--sigma", sigma, "--png", File(), "--format", "csv"});
        EXPECT_EQ(r.Status, 0) << r.Err;
        ExpectColoursDrawn(File(), {kLime, kYellow, kGreen});
    }
}

TEST_F(CliPng, SizeIsThePicturesSize) {
    const ProcessResult r = Cli({"--sigma", "1", "--png", File(), "--size", "800x600", "--format", "errors"});
    EXPECT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(r.Out.rfind("layer,t,max_error", 0), 0u);
    ExpectPng(ReadFile(File()), 800, 600);
    ExpectColoursDrawn(File(), {kRed, kLime, kYellow, kGreen});
}

TEST_F(CliPng, DotrellWritesThePartialChartThenFailsWithTheListError) {
    const ProcessResult r = Cli({"--sigma", "2", "--png", File(), "--variant", "dotrell"});
    EXPECT_EQ(r.Status, 1);
    EXPECT_EQ(r.Err, "List index out of bounds (6)\n");
    EXPECT_EQ(r.Out, "");
    ExpectPng(ReadFile(File()), 465, 337);
    ExpectColoursDrawn(File(), {kRed, kLime});  // layers 0 and 1..5
}

TEST_F(CliPng, AFailedComputationWritesNoPicture) {
    const ProcessResult r = Cli({"--sigma", "0", "--png", File()});
    EXPECT_EQ(r.Status, 1);
    EXPECT_EQ(r.Err, "Floating point division by zero.\n");
    EXPECT_NE(::access(File().c_str(), F_OK), 0);
}

TEST_F(CliPng, AnUnwritableFileIsAFailure) {
    const ProcessResult r = Cli({"--sigma", "2", "--png", folder_ + "/missing/chart.png"});
    EXPECT_EQ(r.Status, 1);
    EXPECT_EQ(r.Out, "");
    EXPECT_EQ(std::count(r.Err.begin(), r.Err.end(), '\n'), 1) << r.Err;
    EXPECT_NE(r.Err.find("missing/chart.png"), std::string::npos) << r.Err;
}

// --- bit for bit with the plain implementation ------------------------------------------------

struct SameCase {
    std::string Sigma;
    std::string SpaceSteps;
    std::string TimeSteps;
};
void PrintTo(const SameCase& c, std::ostream* os) { *os << "sigma " << c.Sigma << ", " << c.SpaceSteps << "x" << c.TimeSteps; }

class CliMatchesStraightforward : public testing::TestWithParam<SameCase> {};

TEST_P(CliMatchesStraightforward, CsvByteForByte) {
    const SameCase& c = GetParam();
    const std::vector<std::string> args = {"--sigma", c.Sigma, "--space-steps", c.SpaceSteps,
                                           "--time-steps", c.TimeSteps, "--format", "csv"};
    const ProcessResult ours = Cli(args);
    const ProcessResult plain = RunProcess(STRAIGHTFORWARD_PATH, args, PlainEnv);
    ASSERT_EQ(ours.Status, 0) << ours.Err;
    ASSERT_EQ(plain.Status, 0) << plain.Err;
    EXPECT_GT(ours.Out.size(), 100u);
    EXPECT_TRUE(ours.Out == plain.Out) << "the two csv texts differ";
}

INSTANTIATE_TEST_SUITE_P(Grids, CliMatchesStraightforward,
                         testing::Values(SameCase{"2", "10", "10"}, SameCase{"1", "10", "10"},
                                         SameCase{"-4", "10", "10"}, SameCase{"0.5", "10", "10"},
                                         SameCase{"2", "400", "60"}, SameCase{"0.5", "250", "40"}));

}  // namespace
