// The module the page's worker loads: the compute and graph commands of the window, lumbra-cli's
// grid study, and the texts to download, each a C function that takes and returns JSON text.
//
//   lumbra_compute(request)  converts the two fields as the window does, runs the computation into
//                            the module's one state (whole tables, as the window keeps them), and
//                            returns the report, the window's chart of the layers and the run's JSON
//   lumbra_layers(times)     the solution at the layers nearest the given absolute times
//   lumbra_iterations(times) each iteration's largest change and residual on the chosen layers
//   lumbra_csv()             the state's layers as lumbra-cli --format csv writes them
//   lumbra_study(request)    the grid study: its JSON and its csv, as lumbra-cli writes them
//
// A request: {"sigma_text", "aux_text", "decimal_separator", "conductivity": "sum-power" |
// "mean-power", "solver": "picard" | "newton", "space_steps", "time_steps", "eps",
// "refinements", "time_refinement", "report_lines_max"}; any key left out has lumbra-cli's default.
// A failure returns {"ok": false, "message": the window's error box text[, "hint": what to try]};
// a failed run leaves the state of the last good one. The returned text lives until the next call.
// Progress goes to Module.onProgress(grid, layer) once per finished layer, if the page set it.

#include <emscripten/emscripten.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "analysis/advice.h"
#include "analysis/choices.h"
#include "analysis/run_description.h"
#include "analysis/study.h"
#include "output/layer_report.h"
#include "output/plot_layers.h"
#include "platform/chart/tchart.h"
#include "platform/chart/tchart_series.h"
#include "platform/rtl/display_message.h"
#include "platform/rtl/exception.h"
#include "platform/rtl/number_chars.h"
#include "solver/compute_command.h"
#include "solver/layer_stream.h"
#include "solver/solver.h"
#include "web/src/run_text.h"

EM_JS(void, ReportProgress, (int grid, int layer), {
    if (Module["onProgress"])
        Module["onProgress"](grid, layer);
});

namespace {

solver::SolverState state;  // the last good run's, whole tables
analysis::RunParameters stateParameters;
std::string result;  // what the last call returned

analysis::RunParameters ReadRequest(const char* request) {
    const analysis::Json r = analysis::Json::parse(request);
    analysis::RunParameters p;
    p.SigmaText = r.value("sigma_text", "");
    p.AuxText = r.value("aux_text", "0");
    const std::string separator = r.value("decimal_separator", ".");
    p.DecimalSeparator = separator.empty() ? '.' : separator[0];
    p.Grid.Conductivity = analysis::ParseConductivity(r.value("conductivity", "sum-power"))
                              .value_or(solver::ConductivityForm::SumPower);
    p.Grid.Solver = analysis::ParseSolver(r.value("solver", "picard")).value_or(solver::LayerSolver::Picard);
    p.Grid.SpaceSteps = r.value("space_steps", 10);
    p.Grid.TimeSteps = r.value("time_steps", 10);
    p.Grid.Eps = r.value("eps", 0.01);
    p.Refinements = r.value("refinements", 4);
    p.TimeRefinement = r.value("time_refinement", 4);
    return p;
}

const char* Return(const analysis::Json& value) {
    result = analysis::JsonText(value);
    return result.c_str();
}

// The failure as the window's error box shows it; a layer that did not settle says what to try.
template <class Body>
const char* Guarded(const analysis::RunParameters& p, Body&& body) {
    analysis::Json failure = {{"ok", false}};
    try {
        return body();
    } catch (const solver::ELayerAtRoundingFloor& e) {
        failure["message"] = rtl::MessageForDisplay(e.Message());
        std::string hint = analysis::RoundingFloorAdvice(e, p.Grid.Eps) + ".";
        hint[0] = 'E';
        failure["hint"] = hint;
    } catch (const solver::ELayerNotSettled& e) {
        failure["message"] = rtl::MessageForDisplay(e.Message());
        char change[32];
        char* end = rtl::ScientificChars(change, change + sizeof change, e.LargestChange(), 1).ptr;
        failure["hint"] = "The largest change was still " + std::string(change, end) + " after " +
                          std::to_string(solver::MaxIterationsPerLayer) + " iterations; try " +
                          (p.Grid.Solver == solver::LayerSolver::Newton ? "" : "the Newton solver, ") +
                          "more time steps or a larger eps.";
    } catch (const rtl::Exception& e) {
        failure["message"] = rtl::MessageForDisplay(e.Message());
    } catch (const std::bad_alloc&) {
        failure["message"] = rtl::MessageForDisplay("Out of memory");
    }
    return Return(failure);
}

std::string CssColor(chart::TColor c) {
    // TColor holds blue in its high byte: 0x00BBGGRR.
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
    return text;
}

// The graph command's chart: PlotLayers into the window's first eleven line series (the only
// ones it fills), each series' points in the order the series keeps them, with their colours as
// runs [colour, count]. A series of more points than ChartColumns * 2 is thinned for drawing as
// lumbra-cli thins its figures: each of ChartColumns columns of x keeps its lowest and highest
// point, in their order; the data (csv, JSON) are never thinned.
constexpr int ChartColumns = 1000;

analysis::Json LayerChart(const solver::SolverState& s) {
    chart::TChart chart;
    for (int k = 0; k <= 10; ++k)
        chart.AddSeries(std::make_unique<chart::TLineSeries>());
    output::PlotLayers(s, chart);
    analysis::Json series = analysis::Json::array();
    for (int k = 0; k < chart.SeriesCount(); ++k) {
        const chart::SeriesPoints& points = chart.Series(k).Points();
        std::vector<chart::TChartPoint> kept;
        if (points.Count() <= 2 * ChartColumns) {
            points.ForEach([&kept](const chart::TChartPoint& p) { kept.push_back(p); });
        } else {
            const double x0 = points.MinX(), width = points.MaxX() - points.MinX();
            long column = -1;
            chart::TChartPoint lo, hi;
            bool loFirst = true;
            const auto flush = [&] {
                if (column < 0)
                    return;
                kept.push_back(loFirst ? lo : hi);
                kept.push_back(loFirst ? hi : lo);
            };
            int index = 0, loIndex = 0, hiIndex = 0;
            points.ForEach([&](const chart::TChartPoint& p) {
                const long c = width > 0 ? std::lround((p.X - x0) / width * (ChartColumns - 1)) : 0;
                if (c != column) {
                    flush();
                    column = c;
                    lo = hi = p;
                    loIndex = hiIndex = index;
                } else {
                    if (p.Y < lo.Y) { lo = p; loIndex = index; }
                    if (p.Y > hi.Y) { hi = p; hiIndex = index; }
                }
                loFirst = loIndex <= hiIndex;
                ++index;
            });
            flush();
        }
        std::vector<double> xs, ys;
        analysis::Json runs = analysis::Json::array();
        for (const chart::TChartPoint& p : kept) {
            xs.push_back(p.X);
            ys.push_back(p.Y);
            const std::string colour = CssColor(p.Color);
            if (!runs.empty() && runs.back()[0] == colour)
                runs.back()[1] = runs.back()[1].get<int>() + 1;
            else
                runs.push_back({colour, 1});
        }
        series.push_back({{"x", xs}, {"y", ys}, {"colour_runs", runs}, {"points", points.Count()}});
    }
    return series;
}

std::string ReportText(const solver::SolverState& s, char separator) {
    std::string text;
    for (std::size_t n = 0; n < s.U.Cols(); ++n)
        output::WriteReportLayer(static_cast<std::int32_t>(n), {s.U.Column(n), s.U.Rows()}, {s.Y.Column(n), s.Y.Rows()},
                                 separator, [&text](std::string_view line) {
                                     text += line;
                                     text += '\n';
                                 });
    return text;
}

// The layers a figure shows, as lumbra-cli's figures take them: the one nearest each absolute time
// t, round((t - StartTime) M), within first..M; without times, five layers evenly spread from
// first to M.
std::vector<std::int32_t> ChosenLayers(const analysis::Json& times, std::int32_t first) {
    const std::int32_t m = state.TimeSteps;
    first = std::min(first, m);
    std::vector<std::int32_t> layers;
    if (times.empty()) {
        for (int k = 0; k < 5; ++k) {
            const auto n = static_cast<std::int32_t>(std::lround(first + static_cast<double>(m - first) * k / 4));
            if (layers.empty() || n > layers.back())
                layers.push_back(n);
        }
        return layers;
    }
    for (const auto& t : times)
        layers.push_back(
            std::clamp(static_cast<std::int32_t>(std::lround((t.get<double>() - solver::StartTime) * m)), first, m));
    std::sort(layers.begin(), layers.end());
    layers.erase(std::unique(layers.begin(), layers.end()), layers.end());
    return layers;
}

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE const char* lumbra_compute(const char* request) {
    const analysis::RunParameters p = ReadRequest(request);
    const long long reportLinesMax = analysis::Json::parse(request).value("report_lines_max", 100000LL);
    return Guarded(p, [&] {
        solver::SolverState s;
        std::vector<std::int32_t> iterations(static_cast<std::size_t>(p.Grid.TimeSteps) + 1, 0);
        solver::StoreInputs(s, p.SigmaText, p.AuxText, p.DecimalSeparator);
        solver::RunComputation(s, p.Grid, {}, [&iterations](std::int32_t layer, std::int32_t iteration) {
            if (iteration == 1)
                ReportProgress(0, layer - 1);
            iterations[static_cast<std::size_t>(layer)] = iteration;
        });
        ReportProgress(0, s.TimeSteps);
        // The JSON's error sums may overflow: a fault of the text, after the whole computation.
        const std::string json = web::RunJson(p, s, iterations);
        analysis::Json out = {{"ok", true}, {"json", json}, {"space_steps", s.SpaceSteps}, {"time_steps", s.TimeSteps}};
        const long long lines = (static_cast<long long>(s.TimeSteps) + 1) * (static_cast<long long>(s.SpaceSteps) + 2);
        out["report_lines"] = lines;
        out["report"] = lines <= reportLinesMax ? analysis::Json(ReportText(s, p.DecimalSeparator)) : analysis::Json(nullptr);
        // The graph command: the plot first; a list error stops it, and the window shows its message.
        try {
            out["chart"] = LayerChart(s);
        } catch (const rtl::Exception& e) {
            out["chart_error"] = rtl::MessageForDisplay(e.Message());
        }
        state = std::move(s);
        stateParameters = p;
        return Return(out);
    });
}

EMSCRIPTEN_KEEPALIVE const char* lumbra_layers(const char* timesText) {
    const std::vector<std::int32_t> layers = ChosenLayers(analysis::Json::parse(timesText), 0);
    analysis::Json out = {{"x", state.XNodes}, {"layers", analysis::Json::array()}};
    if (state.U.Cols() == 0)
        return Return(out);
    for (const std::int32_t n : layers) {
        const auto col = static_cast<std::size_t>(n);
        out["layers"].push_back({{"layer", n},
                                 {"t", solver::StartTime + state.TLayers[col]},
                                 {"u", std::vector<double>(state.U.Column(col), state.U.Column(col) + state.U.Rows())},
                                 {"y", std::vector<double>(state.Y.Column(col), state.Y.Column(col) + state.Y.Rows())}});
    }
    return Return(out);
}

// The iterations of the chosen layers (from layer 1: layer 0 is the start, solved by nothing), each
// {"layer", "t", "iteration": [...], "change": [...], "residual": [...]}, as lumbra-cli --format
// iterations writes them. The state's run is computed once more for them: the residuals cost an
// evaluation of the layer's equations per iteration, which the compute command does not pay.
EMSCRIPTEN_KEEPALIVE const char* lumbra_iterations(const char* timesText) {
    const std::vector<std::int32_t> layers = ChosenLayers(analysis::Json::parse(timesText), 1);
    analysis::Json out = {{"ok", true}, {"eps", stateParameters.Grid.Eps}, {"layers", analysis::Json::array()}};
    if (state.U.Cols() == 0)
        return Return(out);
    return Guarded(stateParameters, [&] {
        std::vector<analysis::Json> lines;
        for (const std::int32_t n : layers)
            lines.push_back({{"layer", n},
                             {"t", solver::StartTime + state.TLayers[static_cast<std::size_t>(n)]},
                             {"iteration", analysis::Json::array()},
                             {"change", analysis::Json::array()},
                             {"residual", analysis::Json::array()}});
        solver::SolverState s = analysis::ConvertInputs(stateParameters);
        solver::StreamComputation(
            s, stateParameters.Grid, [](const solver::FinishedLayer& layer) { ReportProgress(0, layer.Layer); },
            [&](std::int32_t layer, std::int32_t iteration, double change, double residual) {
                const auto at = std::lower_bound(layers.begin(), layers.end(), layer);
                if (at == layers.end() || *at != layer)
                    return;
                analysis::Json& line = lines[static_cast<std::size_t>(at - layers.begin())];
                line["iteration"].push_back(iteration);
                line["change"].push_back(change);
                line["residual"].push_back(residual);
            });
        out["layers"] = std::move(lines);
        return Return(out);
    });
}

EMSCRIPTEN_KEEPALIVE const char* lumbra_csv() {
    result = state.U.Cols() == 0 ? std::string() : web::CsvText(state);
    return result.c_str();
}

EMSCRIPTEN_KEEPALIVE const char* lumbra_study(const char* request) {
    const analysis::RunParameters p = ReadRequest(request);
    if (const std::optional<std::string> reason = analysis::CheckStudyGrids(p))
        return Return({{"ok", false}, {"message", "The study cannot run: " + *reason + "."}});
    return Guarded(p, [&] {
        const solver::SolverState fields = analysis::ConvertInputs(p);
        // Progress as (grid, layer): the layers of each grid counted from 0 as they finish.
        int grid = 0;
        std::int32_t layer = 0;
        const std::vector<analysis::StudyRow> rows = analysis::RunStudy(
            p, fields,
            {[&grid, &layer](int k) {
                 grid = k;
                 layer = 0;
             },
             {}, [&grid, &layer] { ReportProgress(grid, layer++); }});
        return Return({{"ok", true}, {"json", web::StudyJson(p, fields, rows)}, {"csv", web::StudyCsv(rows)}});
    });
}

}  // extern "C"
