#include "cli/study.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>
#include <vector>

#include "platform/rtl/display_message.h"
#include "platform/rtl/exception.h"
#include "solver/compute_command.h"
#include "solver/layer_stream.h"
#include "solver/solver.h"

namespace cli {

solver::GridOptions StudyGrid(const Options& options, int k) {
    solver::GridOptions grid = options.Grid;
    for (int step = 0; step < k; ++step) {
        grid.SpaceSteps *= 2;
        grid.TimeSteps *= options.TimeRefinement;
    }
    return grid;
}

void CheckStudyGrids(const Options& options) {
    long long n = options.Grid.SpaceSteps;
    long long m = options.Grid.TimeSteps;
    for (int k = 1; k < options.Refinements; ++k) {
        // Stops growing once past the bound, so that nothing overflows.
        n = std::min(n * 2, MaxSteps + 1);
        m = std::min(m * options.TimeRefinement, MaxSteps + 1);
    }
    const std::string finest = "the study's finest grid (" + std::to_string(options.Refinements) + " of " +
                               std::to_string(options.Refinements) + ")";
    if (n > MaxSteps || m > MaxSteps)
        throw EUsageError(finest + " has more than " + std::to_string(MaxSteps) + " " +
                          (n > MaxSteps ? "space" : "time") + " steps");
}

std::vector<solver::GridOptions> StudyGrids(const Options& options) {
    std::vector<solver::GridOptions> grids;
    for (int k = 0; k < options.Refinements; ++k)
        grids.push_back(StudyGrid(options, k));
    return grids;
}

std::vector<StudyRow> RunStudy(const Options& options, char decimalSeparator, Progress* progress,
                               const std::function<void()>& afterLayer) {
    // A field the window would reject fails the run before any grid, with the window's message alone.
    solver::SolverState fields;
    solver::StoreInputs(fields, options.SigmaText, options.AuxText, decimalSeparator);

    std::vector<StudyRow> rows;
    for (int k = 0; k < options.Refinements; ++k) {
        const solver::GridOptions grid = StudyGrid(options, k);
        // Each grid as a stream of layers, of which only the last is measured: the study keeps
        // two layers of the grid being computed and a row per grid finished.
        solver::SolverState s;
        LayerError last;
        const auto onGrid = [&](const std::string& message) {
            return "Grid " + std::to_string(k + 1) + " of " + std::to_string(options.Refinements) + " (" +
                   std::to_string(grid.SpaceSteps) + "x" + std::to_string(grid.TimeSteps) +
                   "): " + rtl::MessageForDisplay(message);
        };
        if (progress)
            progress->StartGrid(k);
        try {
            solver::StoreInputs(s, options.SigmaText, options.AuxText, decimalSeparator);
            solver::StreamComputation(
                s, grid,
                [&s, &last, &afterLayer](const solver::FinishedLayer& layer) {
                    if (layer.Layer == s.TimeSteps)
                        last = ComputeLayerError(s, layer);
                    if (afterLayer)
                        afterLayer();
                },
                {}, progress ? progress->SolverTick() : solver::IterationTick{});
        } catch (const solver::ELayerNotSettled& e) {
            throw solver::ELayerNotSettled(onGrid(e.Message()), e.LargestChange());
        } catch (const rtl::Exception& e) {
            throw rtl::Exception(onGrid(e.Message()));
        }
        rows.push_back({s.SpaceSteps, s.TimeSteps, s.SpaceStep, s.TimeStep, last});
    }
    return rows;
}

std::optional<double> ObservedOrder(double previousError, double error, double previousH, double h) {
    if (!(previousError > 0.0 && error > 0.0))
        return std::nullopt;
    const double order = std::log(previousError / error) / std::log(previousH / h);
    if (!std::isfinite(order))
        return std::nullopt;
    return order;
}

void WriteStudy(const std::vector<StudyRow>& rows, OutputWriter& out) {
    out.Append("space_steps,time_steps,h,tau,max_error,max_order,l1_error,l1_order,l2_error,l2_order\n");
    for (std::size_t k = 0; k < rows.size(); ++k) {
        const StudyRow& row = rows[k];
        out.AppendInteger(row.SpaceSteps);
        out.Append(',');
        out.AppendInteger(row.TimeSteps);
        out.Append(',');
        out.AppendShortest(row.H);
        out.Append(',');
        out.AppendShortest(row.Tau);
        const double LayerError::*const norms[] = {&LayerError::Max, &LayerError::L1, &LayerError::L2};
        for (const auto norm : norms) {
            out.Append(',');
            out.AppendShortest(row.Error.*norm);
            out.Append(',');
            if (k == 0)
                continue;
            if (const auto order = ObservedOrder(rows[k - 1].Error.*norm, row.Error.*norm, rows[k - 1].H, row.H))
                out.AppendShortest(*order);
        }
        out.Append('\n');
    }
}

void WriteStudyJson(const std::vector<StudyRow>& rows, const Json& description, OutputWriter& out) {
    out.Append(JsonArrayHead(description, "rows"));
    for (std::size_t k = 0; k < rows.size(); ++k) {
        const StudyRow& row = rows[k];
        Json entry = {{"space_steps", row.SpaceSteps}, {"time_steps", row.TimeSteps}, {"h", row.H}, {"tau", row.Tau}};
        const std::pair<const char*, double LayerError::*> norms[] = {
            {"max", &LayerError::Max}, {"l1", &LayerError::L1}, {"l2", &LayerError::L2}};
        for (const auto& [name, norm] : norms) {
            entry[std::string(name) + "_error"] = row.Error.*norm;
            std::optional<double> order;
            if (k > 0)
                order = ObservedOrder(rows[k - 1].Error.*norm, row.Error.*norm, rows[k - 1].H, row.H);
            entry[std::string(name) + "_order"] = order ? Json(*order) : Json(nullptr);
        }
        if (k > 0)
            out.Append(",\n");
        out.Append(JsonText(entry));
    }
    out.Append("\n]}\n");
}

namespace {

// "4.375e-01": four significant digits.
std::string Scientific(double value, TableStyle style) {
    char text[32];
    const auto [end, error] = std::to_chars(text, text + sizeof text, value, std::chars_format::scientific, 3);
    std::string s(text, error == std::errc() ? end : text);
    if (style != TableStyle::Latex || !std::isfinite(value))
        return s;
    const std::size_t e = s.find('e');
    int exponent = 0;
    std::from_chars(s.data() + e + 1 + (s[e + 1] == '+'), s.data() + s.size(), exponent);
    return "$" + s.substr(0, e) + "\\times10^{" + std::to_string(exponent) + "}$";
}

// "2.01": two decimals; "-" (LaTeX: an en dash) where there is no order.
std::string Order(std::optional<double> order, TableStyle style) {
    if (!order)
        return style == TableStyle::Latex ? "--" : "-";
    char text[32];
    const auto [end, error] = std::to_chars(text, text + sizeof text, *order, std::chars_format::fixed, 2);
    const std::string s(text, error == std::errc() ? end : text);
    return style == TableStyle::Latex ? "$" + s + "$" : s;
}

}  // namespace

void WriteStudyTable(const std::vector<StudyRow>& rows, TableStyle style, OutputWriter& out) {
    const bool latex = style == TableStyle::Latex;
    std::vector<std::vector<std::string>> cells;
    if (latex)
        cells.push_back(
            {"$N$", "$M$", "$h$", "$\\tau$", "max error", "order", "$L^1$ error", "order", "$L^2$ error", "order"});
    else
        cells.push_back({"N", "M", "h", "tau", "max error", "order", "L1 error", "order", "L2 error", "order"});
    for (std::size_t k = 0; k < rows.size(); ++k) {
        const StudyRow& row = rows[k];
        std::vector<std::string> line = {std::to_string(row.SpaceSteps), std::to_string(row.TimeSteps),
                                         Scientific(row.H, style), Scientific(row.Tau, style)};
        const double LayerError::*const norms[] = {&LayerError::Max, &LayerError::L1, &LayerError::L2};
        for (const auto norm : norms) {
            line.push_back(Scientific(row.Error.*norm, style));
            line.push_back(Order(k == 0 ? std::nullopt
                                        : ObservedOrder(rows[k - 1].Error.*norm, row.Error.*norm, rows[k - 1].H, row.H),
                                 style));
        }
        cells.push_back(std::move(line));
    }
    std::vector<std::size_t> widths(cells.front().size(), 0);
    for (const auto& line : cells)
        for (std::size_t c = 0; c < line.size(); ++c)
            widths[c] = std::max(widths[c], line[c].size());
    const auto padded = [&widths](const std::string& cell, std::size_t c) {
        return std::string(widths[c] - cell.size(), ' ') + cell;
    };

    const std::string_view separator = style == TableStyle::Text ? "  " : style == TableStyle::Markdown ? " | " : " & ";
    if (latex) {
        out.Append("\\begin{tabular}{" + std::string(widths.size(), 'r') + "}\n\\toprule\n");
    }
    for (std::size_t r = 0; r < cells.size(); ++r) {
        std::string text = style == TableStyle::Markdown ? "| " : "";
        for (std::size_t c = 0; c < cells[r].size(); ++c) {
            if (c > 0)
                text += separator;
            text += padded(cells[r][c], c);
        }
        text += style == TableStyle::Markdown ? " |\n" : latex ? " \\\\\n" : "\n";
        out.Append(text);
        if (r > 0)
            continue;
        // Under the header: a rule, the pipe table's alignment row, or booktabs' mid rule.
        if (style == TableStyle::Text) {
            std::size_t width = 2 * (widths.size() - 1);
            for (const std::size_t w : widths)
                width += w;
            out.Append(std::string(width, '-') + "\n");
        } else if (style == TableStyle::Markdown) {
            std::string rule = "|";
            for (const std::size_t w : widths)
                rule += std::string(w + 1, '-') + ":|";
            out.Append(rule + "\n");
        } else {
            out.Append("\\midrule\n");
        }
    }
    if (latex)
        out.Append("\\bottomrule\n\\end{tabular}\n");
}

}  // namespace cli
