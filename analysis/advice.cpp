/*
 * Builds the texts that accompany a failed run, or a run whose result may mislead, from values the
 * caller already holds. The failure texts turn one error or one rejected input into a line, or
 * into no value when there is nothing to add. The run warnings are tried from the most fundamental
 * problem down, and the first that applies ends the search, so a run gets at most one. Nothing
 * here prints or keeps state: an exception from a trial conversion or a trial formula is caught
 * and read as an answer.
 */
#include "analysis/advice.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "analysis/run_description.h"
#include "analysis/study.h"
#include "platform/rtl/exception.h"
#include "platform/rtl/number_chars.h"
#include "platform/rtl/text_to_float.h"
#include "solver/scheme.h"
#include "solver/solver.h"

namespace analysis {

namespace {

// The window's grid and tolerance, which the defaults of GridOptions are.
constexpr solver::GridOptions WindowGrid{};

std::string GridName(const solver::GridOptions& grid) {
    return std::to_string(grid.SpaceSteps) + " x " + std::to_string(grid.TimeSteps);
}

// The largest value of the start profile (at x = 0, t = 1), which bounds u at every later time;
// none when the formula fails for this sigma.
std::optional<double> Peak(double sigma) {
    // A failing formula is an answer here: RunWarnings then skips the two checks that need a peak
    // and goes on to the grid check.
    try {
        return solver::scheme::ProfileValue(sigma, 0.0, solver::StartTime);
    } catch (const rtl::Exception&) {
        return std::nullopt;
    }
}

// A power of ten a million times below value, as 1e-8: a tolerance that lets a layer settle to
// about six digits of u.
std::string ToleranceBelow(double value) {
    // The decade of value less 6: 0.05 has a log10 of about -1.3, floor -2, so the text is 1e-8.
    // value must be above 0, because the logarithm of 0 is infinite and has no int; RunWarnings
    // returns on a zero peak before it comes here.
    return "1e" + std::to_string(static_cast<int>(std::floor(std::log10(value))) - 6);
}

// Three significant digits: a size, not a value to read back.
std::string Rounded(double value) {
    return rtl::GeneralText(value, 3);
}

}  // namespace

std::string RoundingFloorAdvice(const solver::ELayerAtRoundingFloor& e, double eps) {
    const double smallest = e.SmallestChange();
    double reachable = smallest;
    // A zero or non-finite change has no decade to round in, so it is reported as it is.
    if (smallest > 0.0 && std::isfinite(smallest)) {
        const double unit = std::pow(10.0, std::floor(std::log10(smallest)));
        // Rounds up in units of the leading digit: 3.2e-13 has the unit 1e-13 and becomes 4e-13.
        reachable = std::ceil(smallest / unit) * unit;
    }
    return "eps " + ShortestText(eps) + " is below the rounding floor of this layer (about " +
           rtl::GeneralText(smallest, 2) + ", where rounding values up to " + rtl::GeneralText(e.LargestValue(), 2) +
           " stops the change falling); the smallest eps that can be reached is about " +
           rtl::GeneralText(reachable, 1);
}

std::optional<std::string> DecimalSeparatorProblem(char c) {
    if (rtl::IsDecimalSeparatorChoice(c))
        return std::nullopt;
    return std::string("needs a character that cannot be part of a number (such as '.' or ',')");
}

std::optional<std::string> SeparatorAdvice(std::string_view text, char separator, std::string_view source,
                                           std::string_view optionPrefix) {
    const char other = separator == '.' ? ',' : '.';
    try {
        // Called only to see whether it throws; the converted value is dropped.
        rtl::TextToFloat(text, other);
    } catch (const rtl::Exception&) {
        return std::nullopt;
    }
    std::string rewritten(text);
    // With separator '.' and the text 2,5 the other separator is ',', and the rewritten text is
    // 2.5.
    for (char& c : rewritten)
        if (c == other)
            c = separator;
    return std::string(source) + " writes " + rewritten + "; or give " + std::string(optionPrefix) +
           "decimal-separator " + other;
}

std::optional<std::string> SigmaFailureAdvice(std::string_view sigmaText, double sigma) {
    const std::string named = "sigma = " + std::string(sigmaText);
    // A NaN fails both comparisons and so gets no line.
    if (sigma == 0.0)
        return named + " has no reference: its exponent 1/sigma divides by zero; sigma must be above 0";
    if (sigma < 0.0)
        return named + " is negative: u_t = (u^sigma u_x)_x has no self-similar solution of this form "
                       "(the reference's exponents 1/sigma and 1/(sigma+2)); sigma must be above 0";
    return std::nullopt;
}

std::vector<std::string> RunWarnings(const RunParameters& p, double sigma, bool study, bool epsGiven,
                                     std::string_view optionPrefix) {
    std::vector<std::string> warnings;
    const std::string sigmaName = "sigma = " + p.SigmaText;
    const std::string epsOption = std::string(optionPrefix) + "eps ";
    if (sigma < 0.0) {
        warnings.push_back(sigmaName + " is negative: there is no self-similar solution of this form, so the "
                                       "start and the reference are the formula's values, not a solution");
        return warnings;
    }
    const std::optional<double> peak = Peak(sigma);
    // Must come before the eps check, which would divide and take the logarithm of this zero. A
    // sigma of 0.001 makes the factor about 10^-3602, which underflows.
    if (peak && *peak == 0.0) {
        warnings.push_back(sigmaName + " gives u = 0 everywhere: the reference's factor " +
                           "(sigma/(2 (sigma+2)))^(1/sigma) is below the smallest double");
        return warnings;
    }
    const double eps = p.Grid.Eps;
    // With a peak of 0.5 the limit is 0.05: an eps of 0.05 or more warns and suggests 1e-7.
    if (peak && eps >= *peak / 10.0) {
        warnings.push_back("eps is absolute: u is at most " + Rounded(*peak) + " here (" + sigmaName +
                           "), so a layer stops once no node changes by more than eps = " + ShortestText(eps) +
                           "; give a smaller one, e.g. " + epsOption + ToleranceBelow(*peak));
        return warnings;
    }
    const std::vector<solver::GridOptions> grids = study ? StudyGrids(p) : std::vector{p.Grid};
    const bool otherGrid = std::any_of(grids.begin(), grids.end(), [](const solver::GridOptions& g) {
        return g.SpaceSteps != WindowGrid.SpaceSteps || g.TimeSteps != WindowGrid.TimeSteps;
    });
    // An eps the user gave is not questioned. An empty list of grids makes otherGrid false, so
    // grids.back() is reached only when there is a last grid.
    if (!epsGiven && otherGrid)
        warnings.push_back("eps = " + ShortestText(eps) + " is the window's tolerance, for its " +
                           GridName(WindowGrid) + " grid; on " + (study ? "the study's grids, up to " : "") +
                           "N x M = " + GridName(grids.back()) +
                           (study ? "," : "") + " a layer stops while u may still change by that much: give a smaller one, e.g. " +
                           epsOption + "1e-9");
    return warnings;
}

}  // namespace analysis
