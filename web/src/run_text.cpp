#include "web/src/run_text.h"

#include <charconv>
#include <cmath>
#include <cstddef>

#include "platform/rtl/checked_math.h"
#include "platform/rtl/display_message.h"
#include "platform/rtl/exception.h"
#include "solver/compute_command.h"
#include "solver/layer_stream.h"

namespace web {

namespace {

LayerError ErrorOf(const solver::SolverState& s, std::int32_t n, const double* u, const double* y, std::size_t nodes) {
    using rtl::CheckedAdd;
    using rtl::CheckedMul;
    using rtl::CheckedSub;
    double max = 0.0;
    double sum = 0.0;
    double squares = 0.0;
    for (std::size_t j = 0; j < nodes; ++j) {
        const double d = std::fabs(CheckedSub(u[j], y[j]));
        if (d > max)
            max = d;
        sum = CheckedAdd(sum, d);
        squares = CheckedAdd(squares, CheckedMul(d, d));
    }
    return {CheckedAdd(solver::StartTime, s.TLayers[static_cast<std::size_t>(n)]), max, CheckedMul(s.SpaceStep, sum),
            std::sqrt(CheckedMul(s.SpaceStep, squares))};
}

// The description as the head of a longer JSON document: the object without its closing brace,
// then ,"key":[ and a newline; the entries follow, and ]} closes it.
std::string JsonArrayHead(const Json& description, const char* key) {
    std::string head = JsonText(description);
    head.pop_back();
    head += ",";
    head += JsonText(Json(key));
    head += ":[\n";
    return head;
}

void AppendShortest(std::string& out, double v) {
    char text[32];
    out.append(text, std::to_chars(text, text + sizeof text, v).ptr);
}

}  // namespace

LayerError ComputeLayerError(const solver::SolverState& s, std::int32_t n) {
    const auto col = static_cast<std::size_t>(n);
    return ErrorOf(s, n, s.U.Column(col), s.Y.Column(col), s.U.Rows());
}

std::string ShortestText(double v) {
    std::string text;
    AppendShortest(text, v);
    return text;
}

Json DescribeRun(const RunParameters& p, const solver::SolverState& fields, bool study) {
    Json parameters = {
        {"sigma_text", p.SigmaText},
        {"sigma", fields.Sigma},
        {"aux_text", p.AuxText},
        {"aux", fields.AuxValue},
        {"decimal_separator", std::string(1, p.DecimalSeparator)},
        {"conductivity", p.Grid.Conductivity == solver::ConductivityForm::MeanPower ? "mean-power" : "sum-power"},
        {"solver", p.Grid.Solver == solver::LayerSolver::Newton ? "newton" : "picard"},
        {"space_steps", p.Grid.SpaceSteps},
        {"time_steps", p.Grid.TimeSteps},
        {"eps", p.Grid.Eps},
    };
    if (study) {
        parameters["refinements"] = p.Refinements;
        parameters["time_refinement"] = p.TimeRefinement;
    }
    return {{"program", "lumbra-cli"}, {"version", LUMBRA_VERSION}, {"parameters", std::move(parameters)}};
}

std::string JsonText(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

std::string RunJson(const RunParameters& p, const solver::SolverState& s, const std::vector<std::int32_t>& iterations) {
    std::string text = JsonArrayHead(DescribeRun(p, s, false), "layers");
    for (std::int32_t n = 0; n <= s.TimeSteps; ++n) {
        const LayerError e = ComputeLayerError(s, n);
        if (n > 0)
            text += ",\n";
        text += JsonText(Json{{"layer", n},
                              {"t", e.Time},
                              {"iterations", iterations[static_cast<std::size_t>(n)]},
                              {"max_error", e.Max},
                              {"l1_error", e.L1},
                              {"l2_error", e.L2}});
    }
    text += "\n]}\n";
    return text;
}

std::string CsvText(const solver::SolverState& s) {
    std::string text = "layer,node,t,x,u,y\n";
    std::vector<std::string> xs;
    xs.reserve(s.XNodes.size());
    for (double x : s.XNodes)
        xs.push_back(ShortestText(x));
    for (std::size_t n = 0; n < s.U.Cols(); ++n) {
        const std::string head = std::to_string(n) + ",";
        const std::string time = "," + ShortestText(rtl::CheckedAdd(solver::StartTime, s.TLayers[n])) + ",";
        const double* u = s.U.Column(n);
        const double* y = s.Y.Column(n);
        for (std::size_t j = 0; j < s.U.Rows(); ++j) {
            text += head;
            text += std::to_string(j);
            text += time;
            text += xs[j];
            text += ',';
            AppendShortest(text, u[j]);
            text += ',';
            AppendShortest(text, y[j]);
            text += '\n';
        }
    }
    return text;
}

std::vector<StudyRow> RunStudy(const RunParameters& p, const StudyTick& tick) {
    solver::SolverState fields;
    solver::StoreInputs(fields, p.SigmaText, p.AuxText, p.DecimalSeparator);
    std::vector<StudyRow> rows;
    solver::GridOptions grid = p.Grid;
    for (int k = 0; k < p.Refinements; ++k) {
        if (k > 0) {
            grid.SpaceSteps *= 2;
            grid.TimeSteps *= p.TimeRefinement;
        }
        solver::SolverState s;
        LayerError last;
        const auto onGrid = [&](const std::string& message) {
            return "Grid " + std::to_string(k + 1) + " of " + std::to_string(p.Refinements) + " (" +
                   std::to_string(grid.SpaceSteps) + "x" + std::to_string(grid.TimeSteps) +
                   "): " + rtl::MessageForDisplay(message);
        };
        try {
            solver::StoreInputs(s, p.SigmaText, p.AuxText, p.DecimalSeparator);
            solver::StreamComputation(
                s, grid,
                [&](const solver::FinishedLayer& layer) {
                    if (layer.Layer == s.TimeSteps)
                        last = ErrorOf(s, layer.Layer, layer.U.data(), layer.Y.data(), layer.U.size());
                    if (tick)
                        tick(k, layer.Layer);
                });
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

namespace {

// The three norms by the names of their columns.
constexpr std::pair<const char*, double LayerError::*> Norms[] = {
    {"max", &LayerError::Max}, {"l1", &LayerError::L1}, {"l2", &LayerError::L2}};

std::optional<double> OrderOf(const std::vector<StudyRow>& rows, std::size_t k, double LayerError::*norm) {
    if (k == 0)
        return std::nullopt;
    return ObservedOrder(rows[k - 1].Error.*norm, rows[k].Error.*norm, rows[k - 1].H, rows[k].H);
}

}  // namespace

std::string StudyJson(const RunParameters& p, const std::vector<StudyRow>& rows) {
    solver::SolverState fields;
    solver::StoreInputs(fields, p.SigmaText, p.AuxText, p.DecimalSeparator);
    std::string text = JsonArrayHead(DescribeRun(p, fields, true), "rows");
    for (std::size_t k = 0; k < rows.size(); ++k) {
        const StudyRow& row = rows[k];
        Json entry = {{"space_steps", row.SpaceSteps}, {"time_steps", row.TimeSteps}, {"h", row.H}, {"tau", row.Tau}};
        for (const auto& [name, norm] : Norms) {
            entry[std::string(name) + "_error"] = row.Error.*norm;
            const std::optional<double> order = OrderOf(rows, k, norm);
            entry[std::string(name) + "_order"] = order ? Json(*order) : Json(nullptr);
        }
        if (k > 0)
            text += ",\n";
        text += JsonText(entry);
    }
    text += "\n]}\n";
    return text;
}

std::string StudyCsv(const std::vector<StudyRow>& rows) {
    std::string text = "space_steps,time_steps,h,tau,max_error,max_order,l1_error,l1_order,l2_error,l2_order\n";
    for (std::size_t k = 0; k < rows.size(); ++k) {
        const StudyRow& row = rows[k];
        text += std::to_string(row.SpaceSteps) + "," + std::to_string(row.TimeSteps) + ",";
        AppendShortest(text, row.H);
        text += ',';
        AppendShortest(text, row.Tau);
        for (const auto& [name, norm] : Norms) {
            text += ',';
            AppendShortest(text, row.Error.*norm);
            text += ',';
            if (const std::optional<double> order = OrderOf(rows, k, norm))
                AppendShortest(text, *order);
        }
        text += '\n';
    }
    return text;
}

}  // namespace web
