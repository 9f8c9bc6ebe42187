#pragma once
// The figure of a grid study, as plain data: the error at the last layer against the space step h
// on logarithmic axes, a line for each of the three norms, and two reference lines of slope 1 and 2
// (e ~ C h and e ~ C h^2), against which the observed orders can be read by eye.
//
// The reference lines start at the coarsest grid's h, at half the smallest error there, so that
// they run below the data they are compared with, and end at the finest grid's h.

#include <cstdint>
#include <string>
#include <vector>

#include "cli/options.h"
#include "cli/study.h"

namespace cli {

struct FigureLine {
    std::string Name;
    std::uint32_t Color = 0;  // red in the lowest byte
    bool Marked = false;
    std::vector<double> X;
    std::vector<double> Y;
};

struct Figure {
    std::string Title;
    std::string XTitle;
    std::string YTitle;
    bool XLogarithmic = false;
    bool YLogarithmic = false;
    std::vector<FigureLine> Lines;
};

Figure MakeStudyFigure(const std::vector<StudyRow>& rows, const Options& options);

}  // namespace cli
