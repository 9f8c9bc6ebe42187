#include "cli/study_figure.h"

#include <algorithm>
#include <cmath>
#include <tuple>
#include <utility>

#include "analysis/choices.h"
#include "cli/layer_figures.h"
#include "platform/graphics/graphics.h"

namespace cli {

Figure MakeStudyFigure(const std::vector<analysis::StudyRow>& rows, const Options& options) {
    using analysis::LayerError;
    using analysis::StudyRow;
    Figure figure;
    figure.Title = "Errors at t = 2: " + RunTitle(options, "first grid N x M");
    figure.XTitle = "h (space step)";
    figure.YTitle = "error at t = 2";
    figure.XLogarithmic = true;
    figure.YLogarithmic = true;

    struct Norm {
        const char* Name;
        double LayerError::*Value;
        graphics::TColor Color;
    };
    const Norm norms[] = {{"max error", &LayerError::Max, graphics::clRed},
                          {"L1 error", &LayerError::L1, graphics::clBlue},
                          {"L2 error", &LayerError::L2, graphics::clGreen}};
    // The errors a logarithmic axis can show: their range bounds the reference lines.
    double smallest = 0.0;
    for (const Norm& norm : norms) {
        FigureLine line{norm.Name, norm.Color, true, false, 1, {}, {}};
        for (const StudyRow& row : rows) {
            line.X.push_back(row.H);
            line.Y.push_back(row.Error.*norm.Value);
            const double e = row.Error.*norm.Value;
            if (e > 0.0 && (smallest == 0.0 || e < smallest))
                smallest = e;
        }
        figure.Lines.push_back(std::move(line));
    }

    // A slope needs two distinct steps, and an anchor that a logarithmic axis can show.
    if (rows.size() < 2 || !(rows.back().H < rows.front().H)) {
        figure.Note = "No order guides: a slope needs two grids";
        return figure;
    }
    double anchor = 0.0;
    for (const Norm& norm : norms) {
        const double e = rows.front().Error.*norm.Value;
        if (e > 0.0 && (anchor == 0.0 || e < anchor))
            anchor = e;
    }
    if (anchor == 0.0) {
        figure.Note = "No order guides: the coarsest grid's errors are 0";
        return figure;
    }
    // Half of it runs below the data, unless that leaves their range: then the line starts at it.
    if (anchor / 2.0 >= smallest)
        anchor /= 2.0;
    const double h0 = rows.front().H;
    for (const auto& [order, name, color] :
         {std::tuple{1, "order 1", graphics::clGray}, std::tuple{2, "order 2", graphics::clBlack}}) {
        // e = anchor (h / h0)^p falls to the smallest error at h = h0 (smallest / anchor)^(1/p).
        const double h1 = std::max(rows.back().H, h0 * std::pow(smallest / anchor, 1.0 / order));
        if (!(h1 < h0))
            continue;  // the anchor is the smallest error: no room for the line to fall
        figure.Lines.push_back({name, color, false, false, 1, {h1, h0}, {anchor * std::pow(h1 / h0, order), anchor}});
    }
    if (figure.Lines.size() == std::size(norms)) {
        figure.Note = "No order guides: the errors do not fall with h";
        if (options.Grid.Conductivity == solver::ConductivityForm::SumPower)
            figure.Note += " (sum-power converges to another equation)";
    }
    return figure;
}

}  // namespace cli
