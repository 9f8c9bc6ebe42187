#pragma once
// The figure of a grid study, as plain data: the error at the last layer against the space step h
// on logarithmic axes, a line for each of the three norms, and two reference lines of slope 1 and 2
// (e ~ C h and e ~ C h^2), against which the observed orders can be read by eye.
//
// The reference lines start at the coarsest grid's h, at half the smallest error there (at that
// error itself where half would be below every error), so that they run below the data they are
// compared with, and fall as C h^p until the finest grid's h or the smallest error, whichever comes first:
// they stay within the range of the data, which alone decides the axes.

#include <vector>

#include "analysis/study.h"
#include "cli/options.h"
#include "figures/figure.h"

namespace cli {

using figures::AxisRange;
using figures::Figure;
using figures::FigureLine;

Figure MakeStudyFigure(const std::vector<analysis::StudyRow>& rows, const Options& options);

}  // namespace cli
