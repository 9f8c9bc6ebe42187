/*
 * Pins the text of the layer report, first on hand-filled states whose lines can be written out
 * whole, then on solver output. A layer is a header, a line holding one space, and a line for each
 * node from 1 up, so SpaceSteps + 2 lines in all. ComputedReport runs the solver once and its
 * tests only read the shared state. The closing tests drive the single-layer writer, comparing
 * streamed layers with the whole report and trying spans too short to give a node line.
 */
#include "output/layer_report.h"

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "solver/layer_stream.h"
#include "solver/solver.h"

namespace {

// Copies the list into a vector, so one EXPECT_EQ compares count, order and text together and
// prints both sides on a mismatch.
std::vector<std::string> Lines(const rtl::TStrings& lines) {
    std::vector<std::string> out;
    for (int i = 0; i < lines.Count(); ++i)
        out.emplace_back(lines[i]);
    return out;
}

TEST(WriteLayerReport, BeforeAnyGridIsOnlyLayerZerosHeaderAndSeparator) {
    const solver::SolverState fresh;
    rtl::TStrings lines;
    output::WriteLayerReport(fresh, lines, '.');
    EXPECT_EQ(Lines(lines), (std::vector<std::string>{"layer  0", " "}));
}

TEST(WriteLayerReport, CountsOfLayersAndNodesBoundTheLines) {
    solver::SolverState s;
    // Layers run from 0 to TimeSteps inclusive, so it takes -1 to have none; 2 gives three layers
    // below.
    s.TimeSteps = -1;
    rtl::TStrings lines;
    output::WriteLayerReport(s, lines, '.');
    EXPECT_EQ(lines.Count(), 0);

    s.TimeSteps = 2;  // no nodes: headers and separators only, the tables are never read
    output::WriteLayerReport(s, lines, '.');
    EXPECT_EQ(Lines(lines), (std::vector<std::string>{"layer  0", " ", "layer  1", " ", "layer  2", " "}));
}

// A grid small enough to write out whole: nodes 0..2, layers 0..1. Node 0 holds values that
// must never appear.
solver::SolverState SmallGrid() {
    solver::SolverState s;
    s.SpaceSteps = 2;
    s.TimeSteps = 1;
    // Both sizes are one more than the step counts: nodes 0..2 come first, layers 0..1 second.
    s.U.Resize(3, 2);
    s.Y.Resize(3, 2);
    // Rows are nodes and columns are layers, as in U[j][n]. Some values sit on formatting edges:
    // -0.00004 rounds to zero and loses its sign, and 9999.5 carries to 10000 at four digits, so
    // it prints as 1E0004.
    const double u[3][2] = {{7.0, 7.0}, {0.25, -0.00004}, {-12345.6, 1.0}};
    const double y[3][2] = {{8.0, 8.0}, {0.26, 2.0 / 3.0}, {9999.5, -0.5}};
    for (std::size_t j = 0; j < 3; ++j)
        for (std::size_t n = 0; n < 2; ++n) {
            s.U[j][n] = u[j][n];
            s.Y[j][n] = y[j][n];
        }
    return s;
}

TEST(WriteLayerReport, WritesEveryLayerAndNodeInOrder) {
    rtl::TStrings lines;
    output::WriteLayerReport(SmallGrid(), lines, '.');
    EXPECT_EQ(lines.Text(), "layer  0\n"
                            " \n"
                            "u[1,0]= 0.2500   y[1,0]= 0.2600\n"
                            "u[2,0]= -1.235E0004   y[2,0]= 1E0004\n"
                            "layer  1\n"
                            " \n"
                            "u[1,1]= 0.0000   y[1,1]= 0.6667\n"
                            "u[2,1]= 1.0000   y[2,1]= -0.5000\n");
}

TEST(WriteLayerReport, UsesTheGivenSeparatorAndAppends) {
    rtl::TStrings lines;
    lines.Add("Memo1 already holds this");
    output::WriteLayerReport(SmallGrid(), lines, ',');
    // Two layers of four lines follow the existing one, which shifts each report index by one:
    // lines[3] is layer 0's node 1.
    ASSERT_EQ(lines.Count(), 1 + 8);
    EXPECT_EQ(lines[0], "Memo1 already holds this");
    EXPECT_EQ(lines[3], "u[1,0]= 0,2500   y[1,0]= 0,2600");
    EXPECT_EQ(lines[4], "u[2,0]= -1,235E0004   y[2,0]= 1E0004");
}

class ComputedReport : public testing::Test {
protected:
    // Sigma has to be set before the run, which computes from it. The tests take the result as
    // const input, so their order does not matter.
    static void SetUpTestSuite() {
        state_.Sigma = 2.0;
        solver::RunComputation(state_);
    }
    static solver::SolverState state_;
};
solver::SolverState ComputedReport::state_;

TEST_F(ComputedReport, HasElevenLayersOfTwelveLines) {
    rtl::TStrings lines;
    output::WriteLayerReport(state_, lines, '.');
    // 11 layers times 12 lines. The assertion stops the test before a short list is indexed out of
    // range.
    ASSERT_EQ(lines.Count(), 132);
    for (int n = 0; n <= 10; ++n) {
        EXPECT_EQ(lines[12 * n], "layer  " + std::to_string(n));
        EXPECT_EQ(lines[12 * n + 1], " ");
    }
    EXPECT_EQ(lines[120], "layer  10");
    // Node 10 is the right boundary, beyond the profile's front at every time: both zero.
    EXPECT_EQ(lines[131], "u[10,10]= 0.0000   y[10,10]= 0.0000");
}

TEST_F(ComputedReport, NodeLinesCarryTheProfile) {
    rtl::TStrings lines;
    output::WriteLayerReport(state_, lines, '.');
    ASSERT_EQ(lines.Count(), 132);
    // Sigma = 2: the interval is +-(2^(1/4) + 1), so node 4 sits at x = -0.43784142...; at t = 1
    // the profile is 0.5 * sqrt(1 - x^2) = 0.44952610..., and layer 0 of U is that profile too.
    EXPECT_EQ(lines[2 + 3], "u[4,0]= 0.4495   y[4,0]= 0.4495");
    // Node 5 is the centre: at t = 2 the reference is 0.5 * 2^(-1/4) = 0.42044820...
    const std::string centre = std::string(lines[120 + 2 + 4]);
    // Only the label of u is checked, as its value here is the solver's approximation; y is the
    // reference and has a known value.
    EXPECT_EQ(centre.substr(0, 9), "u[5,10]= ");
    EXPECT_EQ(centre.substr(centre.find("   y[")), "   y[5,10]= 0.4204");
}

TEST_F(ComputedReport, TwoGraphCommandsAppendTheSameReportTwice) {
    rtl::TStrings lines;
    output::WriteLayerReport(state_, lines, ',');
    output::WriteLayerReport(state_, lines, ',');
    ASSERT_EQ(lines.Count(), 264);
    for (int i = 0; i < 132; ++i)
        EXPECT_EQ(lines[i], lines[132 + i]) << "line " << i;
}

// A writer that receives the layers one at a time as the solver finishes them writes the graph
// command's report, line for line, on the window's grid and on others.
TEST(WriteReportLayer, LayerByLayerFromTheStreamIsTheWholeReport) {
    const struct {
        double sigma;
        solver::GridOptions grid;
    } cases[] = {{2.0, {}}, {-4.0, {}}, {1.0, {13, 7, 0.01, solver::ConductivityForm::SumPower}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sigma);
        solver::SolverState full;
        full.Sigma = c.sigma;
        solver::RunComputation(full, c.grid);
        rtl::TStrings whole;
        output::WriteLayerReport(full, whole, ',');

        rtl::TStrings streamed;
        solver::SolverState s;
        s.Sigma = c.sigma;
        // A separate state is used, so the streamed text owes nothing to the results already held
        // in full.
        solver::StreamComputation(s, c.grid, [&streamed](const solver::FinishedLayer& layer) {
            output::WriteReportLayer(layer.Layer, layer.U, layer.Y, ',',
                                     [&streamed](std::string_view line) { streamed.Add(line); });
        });
        // The exact count also rules out two reports that agree because both are empty. The
        // default grid gives 11 * 12 = 132.
        ASSERT_EQ(streamed.Count(), (c.grid.TimeSteps + 1) * (c.grid.SpaceSteps + 2));
        EXPECT_EQ(streamed.Text(), whole.Text());
    }
}

TEST(WriteReportLayer, FewerThanTwoNodesGiveTheHeaderAndSeparatorAlone) {
    const double one[] = {5.0};
    for (std::span<const double> values : {std::span<const double>(), std::span<const double>(one)}) {
        std::vector<std::string> lines;
        output::WriteReportLayer(12, values, values, '.', [&lines](std::string_view l) { lines.emplace_back(l); });
        EXPECT_EQ(lines, (std::vector<std::string>{"layer  12", " "}));
    }
}

}  // namespace
