/*
 * Writes a finished SolverState as csv text and measures how far U lies from the reference Y in
 * each layer. The csv goes out layer by layer, and the x texts are formatted once up front for all
 * of them. The errors take two steps, so the numbers can be used without the text:
 * ComputeLayerErrors gathers one entry per column of U, and WriteErrors prints them. The
 * arithmetic on the values goes through rtl's checked operations.
 */
#include "cli/grid_tables.h"

#include <charconv>
#include <cmath>
#include <cstddef>
#include <string>

#include "platform/rtl/checked_math.h"

namespace cli {

namespace {

// The texts of all x coordinates, written once and reused in every layer: formatting a double is
// most of the cost of a row.
class NodeTexts {
public:
    explicit NodeTexts(const std::vector<double>& xs) {
        starts_.reserve(xs.size() + 1);
        chars_.reserve(xs.size() * 20);
        char text[32];
        for (double x : xs) {
            starts_.push_back(chars_.size());
            chars_.append(text, std::to_chars(text, text + sizeof text, x).ptr);
        }
        // A closing entry, because operator[] ends text j at starts_[j + 1]. For xs = {0, 0.5} the
        // characters are "00.5" and the starts 0, 1 and 4.
        starts_.push_back(chars_.size());
    }
    std::string_view operator[](std::size_t j) const {
        return std::string_view(chars_).substr(starts_[j], starts_[j + 1] - starts_[j]);
    }

private:
    std::string chars_;
    std::vector<std::size_t> starts_;
};

}  // namespace

void WriteCsv(const solver::SolverState& s, OutputWriter& out) {
    out.Append("layer,node,t,x,u,y\n");
    const std::size_t nodes = s.U.Rows();
    const std::size_t layers = s.U.Cols();
    // Layers and nodes are written at a stride of a whole row of U; they go out in the order the
    // format asks for, which is not the order the table is stored in.
    const NodeTexts x(s.XNodes);
    for (std::size_t n = 0; n < layers; ++n) {
        char layer[24];
        const std::string_view layerText(layer, std::to_chars(layer, layer + sizeof layer, n).ptr);
        char time[40];
        time[0] = ',';
        // The conversion may use all but the last char of the buffer, so the comma written at
        // timeEnd has room.
        char* const timeEnd =
            std::to_chars(time + 1, time + sizeof time - 1, rtl::CheckedAdd(solver::StartTime, s.TLayers[n])).ptr;
        *timeEnd = ',';
        const std::string_view timeText(time, static_cast<std::size_t>(timeEnd + 1 - time));
        for (std::size_t j = 0; j < nodes; ++j) {
            out.Append(layerText);
            out.Append(',');
            out.AppendInteger(static_cast<long long>(j));
            out.Append(timeText);
            out.Append(x[j]);
            out.Append(',');
            out.AppendShortest(s.U[j][n]);
            out.Append(',');
            out.AppendShortest(s.Y[j][n]);
            out.Append('\n');
        }
    }
}

LayerError ComputeLayerError(const solver::SolverState& s, std::size_t n) {
    using rtl::CheckedAdd;
    using rtl::CheckedMul;
    using rtl::CheckedSub;
    double max = 0.0;
    double sum = 0.0;
    double squares = 0.0;
    for (std::size_t j = 0; j < s.U.Rows(); ++j) {
        const double d = std::fabs(CheckedSub(s.U[j][n], s.Y[j][n]));
        if (d > max)
            max = d;
        sum = CheckedAdd(sum, d);
        squares = CheckedAdd(squares, CheckedMul(d, d));
    }
    // With h = 0.5 and differences 0.1 and 0.3, Max is 0.3, L1 is 0.5 * 0.4 = 0.2 and L2 is
    // sqrt(0.5 * 0.1), about 0.224.
    return {CheckedAdd(solver::StartTime, s.TLayers[n]), max, CheckedMul(s.SpaceStep, sum),
            std::sqrt(CheckedMul(s.SpaceStep, squares))};
}

std::vector<LayerError> ComputeLayerErrors(const solver::SolverState& s) {
    std::vector<LayerError> errors(s.U.Cols());
    // The index is the layer's number, which WriteErrors prints as the first column.
    for (std::size_t n = 0; n < errors.size(); ++n)
        errors[n] = ComputeLayerError(s, n);
    return errors;
}

void WriteErrors(const std::vector<LayerError>& errors, OutputWriter& out) {
    out.Append("layer,t,max_error,l1_error,l2_error\n");
    for (std::size_t n = 0; n < errors.size(); ++n) {
        out.AppendInteger(static_cast<long long>(n));
        for (double v : {errors[n].Time, errors[n].Max, errors[n].L1, errors[n].L2}) {
            out.Append(',');
            out.AppendShortest(v);
        }
        out.Append('\n');
    }
}

}  // namespace cli
