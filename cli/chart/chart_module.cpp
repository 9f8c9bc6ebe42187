// lumbra-cli-chart.so: the Qt half of lumbra-cli, loaded only by runs that write a figure.
// It plots the finished tables on a fresh chart of the chosen program, exactly as that program's
// graph command would, or draws a figure of lines, off screen into a PNG, SVG or PDF file; or
// draws a figure per frame into an animated GIF.

#include <QGuiApplication>
#include <QtGlobal>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "app/chart_setup.h"
#include "app/window_description.h"
#include "figures/chart_module_abi.h"
#include "cli/chart/figure_file.h"
#include "cli/chart/gif_file.h"
#include "output/plot_layers.h"
#include "platform/chart/tchart.h"
#include "platform/chart/tchart_series.h"
#include "platform/rtl/exception.h"
#include "solver/solver_state.h"

namespace {

// Qt's own notices (a missing runtime folder, a font substitution) are not failures of the run:
// stderr carries exactly one line, and only when the run fails.
void DropQtMessage(QtMsgType, const QMessageLogContext&, const QString&) {}

// Copies text into a buffer of the caller's, cut to its capacity and zero-terminated.
template <std::size_t Capacity>
void CopyOut(std::string_view text, char (&buffer)[Capacity]) {
    const std::size_t n = std::min(text.size(), Capacity - 1);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
}

// The graph command reads layers 0..10 only, so only those are copied: a state whose tables hold
// min(M + 1, 11) layers plots exactly as the whole one does, the list error at a missing layer
// included, at a cost that does not grow with M.
constexpr std::size_t PlottedLayers = 11;

// The fraction of each axis' span added at either end of a figure's, so that no point or mark
// sits on the frame.
constexpr double FigurePadding = 0.04;

solver::SolverState StateForPlot(const LumbraGridTables& tables) {
    solver::SolverState s;
    s.SpaceSteps = tables.spaceSteps;
    s.TimeSteps = tables.timeSteps;
    const std::size_t nodes = static_cast<std::size_t>(tables.spaceSteps) + 1;
    const std::size_t layers = std::min(static_cast<std::size_t>(tables.timeSteps) + 1, PlottedLayers);
    s.XNodes.assign(tables.xNodes, tables.xNodes + nodes);
    s.U.Resize(nodes, layers);
    s.Y.Resize(nodes, layers);
    for (std::size_t n = 0; n < layers; ++n) {
        std::copy_n(tables.u + n * nodes, nodes, s.U.Column(n));
        std::copy_n(tables.y + n * nodes, nodes, s.Y.Column(n));
    }
    return s;
}

// Returns true when the file was written; the plot's failure and the file's go to outcome.
bool WriteLayerChart(const LumbraGridTables& tables, int variant, char decimalSeparator, const LumbraFigureFile& file,
                     LumbraFigureOutcome& outcome) {
    chart::TChart chart;
    app::SetUpChart(chart, variant == LumbraChartDotrell ? app::DotrellWindow() : app::LumbraWindow());
    chart.DecimalSeparator = decimalSeparator;
    try {
        output::PlotLayers(StateForPlot(tables), chart);
    } catch (const rtl::Exception& e) {
        // Dotrell's list error: the points added before it stay on the chart, and are drawn.
        CopyOut(e.Message(), outcome.plotFailure);
    }
    const std::string error = cli::WriteChartFile(chart, file);
    CopyOut(error, outcome.error);
    return error.empty();
}

// A plain chart for a figure on paper: white, flat, without a bevel; the lines' legend at the right,
// each entry a stretch of its line; the ranges padded so that no point sits on the frame.
void SetUpFigure(chart::TChart& chart, const LumbraFigure& figure) {
    chart.View3D = false;
    chart.View3DWalls = false;
    // White throughout: the background is a gradient from white to white.
    chart.Gradient.Visible = true;
    chart.Gradient.StartColor = chart::clWhite;
    chart.Gradient.EndColor = chart::clWhite;
    chart.BackColor() = chart::clWhite;
    chart.BevelOuter = chart::bvNone;
    chart.BorderWidth = 4;
    chart.Legend.LineSymbols = true;
    chart.DecimalSeparator = figure.decimalSeparator;
    if (figure.title[0] != '\0')
        chart.Title.Text.Add(figure.title);
    const struct {
        chart::TChartAxis& axis;
        const char* title;
        int logarithmic, fixed;
        double min, max;
    } axes[] = {{chart.BottomAxis, figure.xTitle, figure.xLogarithmic, figure.xFixed, figure.xMin, figure.xMax},
                {chart.LeftAxis, figure.yTitle, figure.yLogarithmic, figure.yFixed, figure.yMin, figure.yMax}};
    for (const auto& a : axes) {
        a.axis.Title = a.title;
        a.axis.Logarithmic = a.logarithmic != 0;
        a.axis.Automatic = a.fixed == 0;
        a.axis.Minimum = a.min;
        a.axis.Maximum = a.max;
        a.axis.Padding = FigurePadding;
    }
    chart.BottomAxis.WholeNumbers = figure.xWholeNumbers != 0;
    for (std::int32_t k = 0; k < figure.lineCount; ++k) {
        const LumbraFigureLine& line = figure.lines[k];
        auto series = std::make_unique<chart::TLineSeries>();
        series->Title = line.name;
        series->ShowInLegend = line.name[0] != '\0';
        series->SeriesColor = line.color;
        series->LinePen.Style = line.dashed != 0 ? chart::psDash : chart::psSolid;
        series->LinePen.Width = std::max(line.width, 1);
        series->Pointer.Visible = line.marked != 0;
        series->Pointer.Style = chart::psCircle;
        series->Pointer.HorizSize = 3;
        series->Pointer.VertSize = 3;
        chart::TChartSeries& added = chart.AddSeries(std::move(series));
        for (std::int32_t j = 0; j < line.count; ++j)
            added.AddXY(line.x[j], line.y[j], "", line.color);
    }
}

bool WriteFigure(const LumbraFigure& figure, const LumbraFigureFile& file, LumbraFigureOutcome& outcome) {
    chart::TChart chart;
    SetUpFigure(chart, figure);
    const std::string error = cli::WriteChartFile(chart, file);
    CopyOut(error, outcome.error);
    return error.empty();
}

// Each frame drawn as WriteFigure draws a PNG of it, then encoded. The GIF's delay is counted in
// hundredths of a second.
bool WriteAnimation(const LumbraFigure* frames, std::int32_t frameCount, int framesPerSecond,
                    const LumbraFigureFile& file, LumbraFigureOutcome& outcome) {
    std::vector<chart::TColor> colors;
    for (std::int32_t k = 0; k < frameCount; ++k)
        for (std::int32_t j = 0; j < frames[k].lineCount; ++j)
            if (std::find(colors.begin(), colors.end(), frames[k].lines[j].color) == colors.end())
                colors.push_back(frames[k].lines[j].color);
    const int delay = std::max(1, static_cast<int>(std::lround(100.0 / std::max(framesPerSecond, 1))));
    const int width = qRound(file.width * file.scale), height = qRound(file.height * file.scale);
    try {
        cli::GifFile gif(file.path, width, height, colors);
        for (std::int32_t k = 0; k < frameCount; ++k) {
            chart::TChart chart;
            SetUpFigure(chart, frames[k]);
            const QImage image = cli::DrawChartImage(chart, file);
            if (image.isNull())
                throw std::bad_alloc();
            gif.AddFrame(image, delay);
        }
        gif.Commit();
    } catch (const std::runtime_error& e) {
        CopyOut("Cannot write the animation to '" + std::string(file.path) + "': " + e.what(), outcome.error);
        return false;
    }
    return true;
}

// Runs draw with Qt's application object on the offscreen platform, whatever the environment says
// (a figure needs fonts but no display), and reports through outcome. Nothing may leave the module
// as an exception: the caller gets every failure as text.
template <class Draw>
int Guarded(LumbraFigureOutcome& outcome, std::string_view failure, Draw&& draw) {
    outcome.plotFailure[0] = '\0';
    outcome.error[0] = '\0';
    try {
        int argc = 3;
        char arg0[] = "lumbra-cli";
        char arg1[] = "-platform";
        char arg2[] = "offscreen";
        char* argv[] = {arg0, arg1, arg2, nullptr};
        qInstallMessageHandler(DropQtMessage);
        QGuiApplication application(argc, argv);
        return draw() ? 1 : 0;
    } catch (const std::bad_alloc&) {
        CopyOut("Out of memory", outcome.error);
    } catch (const std::exception& e) {
        CopyOut(e.what(), outcome.error);
    } catch (...) {
        CopyOut(failure, outcome.error);
    }
    return 0;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int LumbraCliWriteLayerChart(const LumbraGridTables* tables,
                                                                               int variant, char decimalSeparator,
                                                                               const LumbraFigureFile* file,
                                                                               LumbraFigureOutcome* outcome) {
    return Guarded(*outcome, "The chart could not be drawn",
                   [&] { return WriteLayerChart(*tables, variant, decimalSeparator, *file, *outcome); });
}

static_assert(std::is_same_v<decltype(&LumbraCliWriteLayerChart), LumbraWriteLayerChartEntry>);

extern "C" __attribute__((visibility("default"))) int
LumbraCliWriteFigure(const LumbraFigure* figure, const LumbraFigureFile* file, LumbraFigureOutcome* outcome) {
    return Guarded(*outcome, "The figure could not be drawn", [&] { return WriteFigure(*figure, *file, *outcome); });
}

static_assert(std::is_same_v<decltype(&LumbraCliWriteFigure), LumbraWriteFigureEntry>);

extern "C" __attribute__((visibility("default"))) int LumbraCliWriteAnimation(const LumbraFigure* frames,
                                                                              int32_t frameCount, int framesPerSecond,
                                                                              const LumbraFigureFile* file,
                                                                              LumbraFigureOutcome* outcome) {
    return Guarded(*outcome, "The animation could not be drawn",
                   [&] { return WriteAnimation(frames, frameCount, framesPerSecond, *file, *outcome); });
}

static_assert(std::is_same_v<decltype(&LumbraCliWriteAnimation), LumbraWriteAnimationEntry>);
