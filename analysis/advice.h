#pragma once
// What a front end adds to the window's messages so that a user knows what to do: a second line
// under a failure whose first line stays the window's, and warnings about a run that will succeed
// but mean less than it seems. Each function returns the text alone; the front end decides where
// it goes and how its own options are spelled (optionPrefix: "--" for the command line).

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/run_parameters.h"
#include "solver/solver.h"

namespace analysis {

// The line under a layer that stopped at its rounding floor: the floor, and the smallest eps that
// can be met there (the smallest change the layer reached, rounded up to one digit, so that an eps
// of that figure is met where that change was), for a run whose eps was eps.
std::string RoundingFloorAdvice(const solver::ELayerAtRoundingFloor& e, double eps);

// Why c cannot be the decimal separator of the input fields, none when it can: a separator must
// not be a character that a number's text may hold (a digit, a sign, the exponent's 'e' or 'E',
// a blank, any letter) nor a byte that is not a character of its own.
std::optional<std::string> DecimalSeparatorProblem(char c);

// For a field's text that the window's conversion rejected with separator: when the other usual
// separator would have converted it, the line that says so, as
//   this locale writes 2,5; or give --decimal-separator .
// source names where separator came from ("this locale", "--decimal-separator ,").
std::optional<std::string> SeparatorAdvice(std::string_view text, char separator, std::string_view source,
                                           std::string_view optionPrefix = "--");

// The line under a computation's failure for a sigma that makes no sense in the reference (sigma
// 0 or below); none for any other sigma. sigmaText as typed.
std::optional<std::string> SigmaFailureAdvice(std::string_view sigmaText, double sigma);

// The warnings of a run of p (a study when study) whose sigma field converted to sigma: a
// negative sigma, a sigma whose reference is 0 everywhere, the window's eps (epsGiven false) on a
// grid other than the window's, an eps that is large against u itself. At most one about eps.
std::vector<std::string> RunWarnings(const RunParameters& p, double sigma, bool study, bool epsGiven,
                                     std::string_view optionPrefix = "--");

}  // namespace analysis
