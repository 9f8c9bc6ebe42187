#include "cli/study_figure.h"

#include <algorithm>
#include <cmath>
#include <tuple>
#include <utility>

namespace cli {

namespace {

// Colours as the chart takes them: red in the lowest byte.
constexpr std::uint32_t Red = 0x0000FF;
constexpr std::uint32_t Blue = 0xFF0000;
constexpr std::uint32_t Green = 0x008000;
constexpr std::uint32_t Gray = 0x808080;
constexpr std::uint32_t Black = 0x000000;

}  // namespace

Figure MakeStudyFigure(const std::vector<StudyRow>& rows, const Options& options) {
    Figure figure;
    figure.Title = "Errors at t = 2, sigma " + options.SigmaText + ", " +
                   (options.Grid.Conductivity == solver::ConductivityForm::MeanPower ? "mean-power" : "sum-power");
    figure.XTitle = "h (space step)";
    figure.YTitle = "error at t = 2";
    figure.XLogarithmic = true;
    figure.YLogarithmic = true;

    struct Norm {
        const char* Name;
        double LayerError::*Value;
        std::uint32_t Color;
    };
    const Norm norms[] = {{"max error", &LayerError::Max, Red},
                          {"L1 error", &LayerError::L1, Blue},
                          {"L2 error", &LayerError::L2, Green}};
    for (const Norm& norm : norms) {
        FigureLine line{norm.Name, norm.Color, true, {}, {}};
        for (const StudyRow& row : rows) {
            line.X.push_back(row.H);
            line.Y.push_back(row.Error.*norm.Value);
        }
        figure.Lines.push_back(std::move(line));
    }

    // A slope needs two distinct steps, and an anchor that a logarithmic axis can show.
    if (rows.size() < 2 || !(rows.back().H < rows.front().H))
        return figure;
    double anchor = 0.0;
    for (const Norm& norm : norms) {
        const double e = rows.front().Error.*norm.Value;
        if (e > 0.0 && (anchor == 0.0 || e < anchor))
            anchor = e;
    }
    if (anchor == 0.0)
        return figure;
    anchor /= 2.0;
    const double h0 = rows.front().H;
    const double h1 = rows.back().H;
    for (const auto& [order, name, color] : {std::tuple{1, "order 1", Gray}, std::tuple{2, "order 2", Black}}) {
        // A value that underflows to 0 is left out of the picture, as any value <= 0 is.
        figure.Lines.push_back({name, color, false, {h0, h1}, {anchor, anchor * std::pow(h1 / h0, order)}});
    }
    return figure;
}

}  // namespace cli
