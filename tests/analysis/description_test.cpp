// The names of a run's choices and the run's description: what JSON, the header comments, the
// figures' titles and the Python module print of a run's parameters.

#include <gtest/gtest.h>

#include <string>

#include "analysis/choices.h"
#include "analysis/run_description.h"

namespace {

using analysis::Json;

// Takes each table entry both ways: the name must parse to its value, and the value must give back
// the same name, so a second name for one value would fail here.
TEST(Choices, EveryNameSelectsItsChoiceAndNamesItBack) {
    for (const auto& [name, form] : analysis::ConductivityForms) {
        EXPECT_EQ(analysis::ParseConductivity(name), form);
        EXPECT_EQ(analysis::ConductivityName(form), name);
    }
    for (const auto& [name, layerSolver] : analysis::LayerSolvers) {
        EXPECT_EQ(analysis::ParseSolver(name), layerSolver);
        solver::GridOptions grid;
        grid.Solver = layerSolver;
        // SolverName reads the choice out of a whole GridOptions, while ConductivityName takes the
        // bare form, hence the grid built for each entry.
        EXPECT_EQ(analysis::SolverName(grid), name);
    }
    // The names users type, and the window's choice first.
    EXPECT_EQ(analysis::QuotedNames(analysis::ConductivityForms, "'"), "'sum-power' or 'mean-power'");
    EXPECT_EQ(analysis::QuotedNames(analysis::LayerSolvers, ""), "picard or newton");
    EXPECT_EQ(analysis::ConductivityName(solver::GridOptions{}.Conductivity), "sum-power");
    EXPECT_EQ(analysis::SolverName(solver::GridOptions{}), "picard");
}

TEST(Choices, ANameOutsideTheTableSelectsNothing) {
    // Near misses in case, a trailing space and a shortened name: matching is exact, with no
    // trimming or folding.
    for (const char* name : {"", "Sum-power", "sum-power ", "mean", "Newton", "gauss"}) {
        EXPECT_FALSE(analysis::ParseConductivity(name)) << name;
        EXPECT_FALSE(analysis::ParseSolver(name)) << name;
    }
}

// The grid differs from GridOptions' defaults in all five fields, so a description that printed a
// default would fail. The braces fill the fields by position: swapping the two step counts in the
// struct would still compile.
analysis::RunParameters Parameters() {
    analysis::RunParameters p;
    p.SigmaText = "2,5";
    p.AuxText = "a \"b\"";
    p.DecimalSeparator = ',';
    p.Grid = {20, 40, 1e-9, solver::ConductivityForm::MeanPower, solver::LayerSolver::Newton};
    p.Refinements = 3;
    p.TimeRefinement = 2;
    return p;
}

// The numbers are set directly, not converted from the texts. AuxText is no number, yet aux prints
// as 0.1, which shows that the description takes its numbers from this state.
solver::SolverState Fields() {
    solver::SolverState fields;
    fields.Sigma = 2.5;
    fields.AuxValue = 0.1;
    return fields;
}

TEST(DescribeRun, NamesTheProgramThenEveryParameterInOrder) {
    const Json run = analysis::DescribeRun("prog", Parameters(), Fields());
    // The whole text is compared, so key order, spacing and number format are all fixed; a new
    // parameter changes this string and the header comments' below.
    EXPECT_EQ(analysis::JsonText(run),
              "{\"program\":\"prog\",\"version\":\"" + std::string(analysis::ProgramVersion()) +
                  "\",\"parameters\":{\"sigma_text\":\"2,5\",\"sigma\":2.5,\"aux_text\":\"a \\\"b\\\"\",\"aux\":0.1,"
                  "\"decimal_separator\":\",\",\"conductivity\":\"mean-power\",\"solver\":\"newton\","
                  "\"space_steps\":20,\"time_steps\":40,\"eps\":1e-09}}");
    // A study adds its refinements after the run's parameters, and only a study does.
    const Json study = analysis::DescribeStudy("prog", Parameters(), Fields());
    EXPECT_EQ(study["parameters"].size(), run["parameters"].size() + 2);
    // Refinements is 3 and the time refinement 2, so a last value of 2 shows which of them comes
    // last.
    EXPECT_EQ(study["parameters"].back(), 2);
    EXPECT_EQ(study["parameters"]["refinements"], 3);
    EXPECT_EQ(study["parameters"]["time_refinement"], 2);
    EXPECT_FALSE(run["parameters"].contains("refinements"));
}

TEST(HeaderComments, QuoteTypedTextsAndWriteNumbersShortest) {
    analysis::RunParameters p = Parameters();
    // Written raw, the line break would start a header line of its own; escaped as \n, the text
    // stays on its key's line.
    p.SigmaText = "2\n# not a key";
    EXPECT_EQ(analysis::HeaderComments(analysis::DescribeRun("prog", p, Fields())),
              "# program: prog\n"
              "# version: " +
                  std::string(analysis::ProgramVersion()) +
                  "\n"
                  "# sigma_text: \"2\\n# not a key\"\n"
                  "# sigma: 2.5\n"
                  "# aux_text: \"a \\\"b\\\"\"\n"
                  "# aux: 0.1\n"
                  "# decimal_separator: \",\"\n"
                  "# conductivity: mean-power\n"
                  "# solver: newton\n"
                  "# space_steps: 20\n"
                  "# time_steps: 40\n"
                  "# eps: 1e-09\n");
}

TEST(JsonText, ReplacesAByteThatIsNotUtf8AndEndsAHeadBeforeItsArray) {
    // The byte 0xFF never occurs in UTF-8; U+FFFD, three bytes long, takes its place.
    EXPECT_EQ(analysis::JsonText(Json(std::string("a\xff"))), "\"a\xef\xbf\xbd\"");
    // The object and the array stay open, for rows to follow.
    EXPECT_EQ(analysis::JsonArrayHead(Json{{"program", "prog"}}, "rows"), "{\"program\":\"prog\",\"rows\":[\n");
}

TEST(ShortestText, ReadsBackExactly) {
    for (const double v : {0.1, 1e-9, 2.0, 1.0 / 3.0, 6.02214076e23}) {
        const std::string text = analysis::ShortestText(v);
        // Exact equality, not a tolerance: the text must identify the very same double.
        EXPECT_EQ(std::stod(text), v) << text;
    }
    // Reading back alone would also accept 0.10000000000000001 for 0.1; these two fix the short
    // form.
    EXPECT_EQ(analysis::ShortestText(0.01), "0.01");
    EXPECT_EQ(analysis::ShortestText(1e-9), "1e-09");
}

}  // namespace
