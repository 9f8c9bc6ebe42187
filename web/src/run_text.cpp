/*
 * Lays out finished solver results as JSON or CSV text, built up in one string and returned. The
 * JSON writers take an opening that ends inside an array, append one object per layer or study
 * row, then close the array and the outer object themselves. The CSV writers start from a fixed
 * header line, so the order of their appends must match it. Nothing is kept between calls, and the
 * solver state is only read.
 */
#include "web/src/run_text.h"

#include <cstddef>

#include "analysis/layer_error.h"
#include "analysis/run_description.h"
#include "platform/rtl/checked_math.h"
#include "platform/rtl/number_chars.h"
#include "solver/compute_command.h"
#include "solver/layer_stream.h"

namespace web {

namespace {

using analysis::Json;

// The conversion writes no terminating null, so the returned end pointer decides how much of the
// buffer is appended.
void AppendShortest(std::string& out, double v) {
    char text[rtl::ShortestCharsMax];
    out.append(text, rtl::ShortestChars(text, text + sizeof text, v).ptr);
}

// n must be from 0 to the last stored column: a negative value would turn into a huge index in the
// cast.
solver::FinishedLayer LayerOf(const solver::SolverState& s, std::int32_t n) {
    const auto col = static_cast<std::size_t>(n);
    return {n, {s.U.Column(col), s.U.Rows()}, {s.Y.Column(col), s.Y.Rows()}};
}

}  // namespace

std::string RunJson(const analysis::RunParameters& p, const solver::SolverState& s,
                    const std::vector<std::int32_t>& iterations) {
    std::string text = analysis::JsonArrayHead(analysis::DescribeRun(ProgramName, p, s), "layers");
    // The bound is inclusive because layer 0 is written too: TimeSteps = 2 gives three entries, so
    // iterations needs at least TimeSteps + 1 elements.
    for (std::int32_t n = 0; n <= s.TimeSteps; ++n) {
        const analysis::LayerError e = analysis::ComputeLayerError(s, LayerOf(s, n));
        if (n > 0)
            text += ",\n";
        text += analysis::JsonText(Json{{"layer", n},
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
    // Every layer repeats the same nodes, so their texts are made once and reused by row index;
    // XNodes must cover all rows of U.
    std::vector<std::string> xs;
    xs.reserve(s.XNodes.size());
    for (double x : s.XNodes)
        xs.push_back(rtl::ShortestText(x));
    for (std::size_t n = 0; n < s.U.Cols(); ++n) {
        const std::string head = std::to_string(n) + ",";
        // TLayers holds times relative to StartTime, hence the sum. It is constant within a layer,
        // so it is formatted outside the node loop.
        const std::string time = "," + rtl::ShortestText(rtl::CheckedAdd(solver::StartTime, s.TLayers[n])) + ",";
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

std::string StudyJson(const analysis::RunParameters& p, const solver::SolverState& fields,
                      const std::vector<analysis::StudyRow>& rows) {
    std::string text = analysis::JsonArrayHead(analysis::DescribeStudy(ProgramName, p, fields), "rows");
    for (std::size_t k = 0; k < rows.size(); ++k) {
        const analysis::StudyRow& row = rows[k];
        Json entry = {{"space_steps", row.SpaceSteps}, {"time_steps", row.TimeSteps}, {"h", row.H}, {"tau", row.Tau}};
        for (const analysis::StudyNorm& norm : analysis::StudyNorms) {
            entry[std::string(norm.Name) + "_error"] = row.Error.*norm.Error;
            const std::optional<double>& order = row.Order.*norm.Order;
            // A missing order becomes null, so every row keeps the same keys.
            entry[std::string(norm.Name) + "_order"] = order ? Json(*order) : Json(nullptr);
        }
        if (k > 0)
            text += ",\n";
        text += analysis::JsonText(entry);
    }
    text += "\n]}\n";
    return text;
}

std::string StudyCsv(const std::vector<analysis::StudyRow>& rows) {
    std::string text = "space_steps,time_steps,h,tau,max_error,max_order,l1_error,l1_order,l2_error,l2_order\n";
    for (const analysis::StudyRow& row : rows) {
        text += std::to_string(row.SpaceSteps) + "," + std::to_string(row.TimeSteps) + ",";
        AppendShortest(text, row.H);
        text += ',';
        AppendShortest(text, row.Tau);
        // The header is fixed but these columns follow StudyNorms, whose order must stay max, l1,
        // l2.
        for (const analysis::StudyNorm& norm : analysis::StudyNorms) {
            text += ',';
            AppendShortest(text, row.Error.*norm.Error);
            text += ',';
            // The comma is already written, so a missing order leaves an empty field and the row
            // still has ten columns.
            if (const std::optional<double>& order = row.Order.*norm.Order)
                AppendShortest(text, *order);
        }
        text += '\n';
    }
    return text;
}

}  // namespace web
