#include "cli/text_formats.h"

#include <charconv>
#include <cstddef>

#include "output/layer_report.h"
#include "platform/rtl/checked_math.h"

namespace cli {

void ForEachTableLayer(const solver::SolverState& s, const solver::LayerObserver& onLayer) {
    // A table's cells lie layer by layer, so a layer's nodes are one contiguous column.
    const std::size_t nodes = s.U.Rows();
    for (std::size_t n = 0; n < s.U.Cols(); ++n)
        onLayer({static_cast<std::int32_t>(n), {s.U.Column(n), nodes}, {s.Y.Column(n), nodes}});
}

LayerText::LayerText(OutputFormat format, const solver::SolverState& s, char decimalSeparator, OutputWriter& out,
                     std::string_view leading)
    : format_(format), s_(s), separator_(decimalSeparator), out_(out) {
    out_.Append(leading);
    switch (format_) {
    case OutputFormat::Csv:
        out_.Append("layer,node,t,x,u,y\n");
        break;
    case OutputFormat::Errors:
        out_.Append("layer,t,max_error,l1_error,l2_error\n");
        break;
    case OutputFormat::Iterations:
        out_.Append("layer,iteration,max_change,residual\n");
        break;
    case OutputFormat::Report:
    case OutputFormat::Study:
    case OutputFormat::Json:
    case OutputFormat::StudyJson:
        break;
    }
}

void LayerText::Finish() {
    if (format_ == OutputFormat::Json)
        out_.Append("\n]}\n");
}

void LayerText::Layer(const solver::FinishedLayer& layer) {
    switch (format_) {
    case OutputFormat::Report:
        // Node 0 is never reported, and a grid without interior nodes reports headers alone.
        output::WriteReportLayer(layer.Layer, layer.U, layer.Y, separator_, [this](std::string_view line) {
            out_.Append(line);
            out_.Append('\n');
        });
        break;
    case OutputFormat::Csv:
        CsvLayer(layer);
        break;
    case OutputFormat::Errors: {
        const analysis::LayerError e = analysis::ComputeLayerError(s_, layer);
        out_.AppendInteger(layer.Layer);
        for (double v : {e.Time, e.Max, e.L1, e.L2}) {
            out_.Append(',');
            out_.AppendShortest(v);
        }
        out_.Append('\n');
        break;
    }
    case OutputFormat::Json:
        JsonLayer(layer);
        break;
    case OutputFormat::Iterations:
    case OutputFormat::Study:
    case OutputFormat::StudyJson:
        break;
    }
}

void LayerText::Tick(std::int32_t layer, std::int32_t iteration) {
    if (format_ != OutputFormat::Json)
        return;
    // A layer's iterations arrive numbered from 1 in order; the last one seen is its count.
    if (!pendingIterations_.empty() && pendingIterations_.back().first == layer)
        pendingIterations_.back().second = iteration;
    else
        pendingIterations_.emplace_back(layer, iteration);
}

void LayerText::Iteration(std::int32_t layer, std::int32_t iteration, double maxChange, double residual) {
    if (format_ != OutputFormat::Iterations)
        return;
    out_.AppendInteger(layer);
    out_.Append(',');
    out_.AppendInteger(iteration);
    out_.Append(',');
    out_.AppendShortest(maxChange);
    out_.Append(',');
    out_.AppendShortest(residual);
    out_.Append('\n');
}

void LayerText::CsvLayer(const solver::FinishedLayer& layer) {
    if (xStarts_.empty()) {
        xStarts_.reserve(s_.XNodes.size() + 1);
        xChars_.reserve(s_.XNodes.size() * 20);
        char text[32];
        for (double x : s_.XNodes) {
            xStarts_.push_back(xChars_.size());
            xChars_.append(text, std::to_chars(text, text + sizeof text, x).ptr);
        }
        xStarts_.push_back(xChars_.size());
    }
    const auto n = static_cast<std::size_t>(layer.Layer);
    char layerText[24];
    const std::string_view layerField(layerText, std::to_chars(layerText, layerText + sizeof layerText, n).ptr);
    char time[40];
    time[0] = ',';
    char* const timeEnd =
        std::to_chars(time + 1, time + sizeof time - 1, rtl::CheckedAdd(solver::StartTime, s_.TLayers[n])).ptr;
    *timeEnd = ',';
    const std::string_view timeField(time, static_cast<std::size_t>(timeEnd + 1 - time));
    const std::string_view xs(xChars_);
    for (std::size_t j = 0; j < layer.U.size(); ++j) {
        out_.Append(layerField);
        out_.Append(',');
        out_.AppendInteger(static_cast<long long>(j));
        out_.Append(timeField);
        out_.Append(xs.substr(xStarts_[j], xStarts_[j + 1] - xStarts_[j]));
        out_.Append(',');
        out_.AppendShortest(layer.U[j]);
        out_.Append(',');
        out_.AppendShortest(layer.Y[j]);
        out_.Append('\n');
    }
}

void LayerText::JsonLayer(const solver::FinishedLayer& layer) {
    std::int32_t iterations = 0;
    if (!pendingIterations_.empty() && pendingIterations_.front().first == layer.Layer) {
        iterations = pendingIterations_.front().second;
        pendingIterations_.pop_front();
    }
    const analysis::LayerError e = analysis::ComputeLayerError(s_, layer);
    if (layer.Layer > 0)
        out_.Append(",\n");
    out_.Append(analysis::JsonText(analysis::Json{{"layer", layer.Layer},
                                                  {"t", e.Time},
                                                  {"iterations", iterations},
                                                  {"max_error", e.Max},
                                                  {"l1_error", e.L1},
                                                  {"l2_error", e.L2}}));
}

}  // namespace cli
