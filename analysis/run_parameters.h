#pragma once
// A run's parameters as plain data: what every front end (the command line, Python) translates its
// own input into before anything is computed. The input fields stay texts, converted as the window
// converts them (with DecimalSeparator) when the run starts, so that a failure of the conversion
// is the window's.

#include <string>

#include "solver/solver.h"

namespace analysis {

// N or M at most MaxSteps, so that the solver's node arrays take at most 640 MB.
inline constexpr long long MaxSteps = 10'000'000;
// A study of more grids than this would pass MaxSteps from any start.
inline constexpr int MaxRefinements = 24;

struct RunParameters {
    std::string SigmaText;
    std::string AuxText = "0";
    char DecimalSeparator = '.';  // the one both texts are converted with
    solver::GridOptions Grid;
    // A study: Refinements grids, the first of them Grid; each next one with twice the space steps
    // and TimeRefinement times the time steps.
    int Refinements = 4;
    int TimeRefinement = 4;
};

}  // namespace analysis
