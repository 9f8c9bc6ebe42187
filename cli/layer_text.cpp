/*
 * Writes a run's text one layer at a time, in the format chosen once by MakeLayerText. Each writer
 * puts its header out when it is made, appends rows as layers or iterations arrive, and may close
 * the text in Finish. The writers hold references to the OutputWriter and, where they need the
 * grid, to the SolverState, so both must outlive them. Only the JSON writer carries counts from
 * one call to a later one: Tick records a layer's iterations and Layer uses them up.
 */
#include "cli/layer_text.h"

#include <charconv>
#include <cstddef>
#include <deque>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "analysis/run_description.h"
#include "cli/text_formats.h"
#include "output/layer_report.h"
#include "platform/rtl/checked_math.h"

namespace cli {

namespace {

// Passes U and Y to the shared report code and only adds the line ends, so the layout of a line is
// decided there.
class ReportText final : public LayerText {
public:
    ReportText(char decimalSeparator, OutputWriter& out) : separator_(decimalSeparator), out_(out) {}

    void Layer(const solver::FinishedLayer& layer) override {
        // Node 0 is never reported, and a grid without interior nodes reports headers alone.
        output::WriteReportLayer(layer.Layer, layer.U, layer.Y, separator_, [this](std::string_view line) {
            out_.Append(line);
            out_.Append('\n');
        });
    }

private:
    char separator_;
    OutputWriter& out_;
};

class CsvText final : public LayerText {
public:
    CsvText(const solver::SolverState& s, OutputWriter& out) : s_(s), out_(out) { out_.Append("layer,node,t,x,u,y\n"); }

    void Layer(const solver::FinishedLayer& layer) override {
        // An empty xStarts_ means that nothing is formatted yet. FormatNodes leaves at least its
        // closing entry, so it runs once, and XNodes is first read here, not in the constructor.
        if (xStarts_.empty())
            FormatNodes();
        const auto n = static_cast<std::size_t>(layer.Layer);
        char layerText[24];
        const std::string_view layerField(layerText, std::to_chars(layerText, layerText + sizeof layerText, n).ptr);
        char time[40];
        time[0] = ',';
        // One char of the buffer is held back for the comma that goes after the number.
        char* const timeEnd =
            std::to_chars(time + 1, time + sizeof time - 1, rtl::CheckedAdd(solver::StartTime, s_.TLayers[n])).ptr;
        *timeEnd = ',';
        const std::string_view timeField(time, static_cast<std::size_t>(timeEnd + 1 - time));
        // Taken after FormatNodes, since appending to xChars_ could move the characters away from
        // an earlier view.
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

private:
    // Once, at layer 0: formatting a double is most of the cost of a csv row.
    void FormatNodes() {
        xStarts_.reserve(s_.XNodes.size() + 1);
        xChars_.reserve(s_.XNodes.size() * 20);
        char text[32];
        for (double x : s_.XNodes) {
            xStarts_.push_back(xChars_.size());
            xChars_.append(text, std::to_chars(text, text + sizeof text, x).ptr);
        }
        // Gives the last node an end: its text is cut at xStarts_[j + 1] like the others.
        xStarts_.push_back(xChars_.size());
    }

    const solver::SolverState& s_;
    OutputWriter& out_;
    // The texts of the x coordinates, reused in every layer; node j's is [xStarts_[j], xStarts_[j + 1]).
    std::string xChars_;
    std::vector<std::size_t> xStarts_;
};

// Computes each layer's errors as the layer arrives, so no table of past layers is needed.
class ErrorsText final : public LayerText {
public:
    ErrorsText(const solver::SolverState& s, OutputWriter& out) : s_(s), out_(out) {
        out_.Append("layer,t,max_error,l1_error,l2_error\n");
    }

    void Layer(const solver::FinishedLayer& layer) override {
        const analysis::LayerError e = analysis::ComputeLayerError(s_, layer);
        out_.AppendInteger(layer.Layer);
        for (double v : {e.Time, e.Max, e.L1, e.L2}) {
            out_.Append(',');
            out_.AppendShortest(v);
        }
        out_.Append('\n');
    }

private:
    const solver::SolverState& s_;
    OutputWriter& out_;
};

// Its rows come from the iterations, not from the layers.
class IterationsText final : public LayerText {
public:
    explicit IterationsText(OutputWriter& out) : out_(out) { out_.Append("layer,iteration,max_change,residual\n"); }

    // Empty because the base class demands it; the layers still arrive, but add no rows to this
    // format.
    void Layer(const solver::FinishedLayer&) override {}

    void Iteration(std::int32_t layer, std::int32_t iteration, double maxChange, double residual) override {
        AppendIterationRow(out_, layer, iteration, maxChange, residual);
    }

private:
    OutputWriter& out_;
};

// Writes only the objects inside the "layers" array. The text passed as leading has to open the
// array, and Finish closes it together with the enclosing object.
class JsonLayersText final : public LayerText {
public:
    JsonLayersText(const solver::SolverState& s, OutputWriter& out) : s_(s), out_(out) {}

    void Tick(std::int32_t layer, std::int32_t iteration) override {
        // A layer's iterations arrive numbered from 1 in order; the last one seen is its count.
        if (!pendingIterations_.empty() && pendingIterations_.back().first == layer)
            pendingIterations_.back().second = iteration;
        else
            pendingIterations_.emplace_back(layer, iteration);
    }

    void Layer(const solver::FinishedLayer& layer) override {
        // Stays 0 when the front entry is not for this layer, as with layer 0, which is given and
        // not solved.
        std::int32_t iterations = 0;
        if (!pendingIterations_.empty() && pendingIterations_.front().first == layer.Layer) {
            iterations = pendingIterations_.front().second;
            // Removing the used entry brings the next layer's count to the front, so counts and
            // layers have to come in the same order.
            pendingIterations_.pop_front();
        }
        const analysis::LayerError e = analysis::ComputeLayerError(s_, layer);
        // The comma goes before each object but the first, so none is left over before the closing
        // bracket.
        if (layer.Layer > 0)
            out_.Append(",\n");
        out_.Append(analysis::JsonText(analysis::Json{{"layer", layer.Layer},
                                  {"t", e.Time},
                                  {"iterations", iterations},
                                  {"max_error", e.Max},
                                  {"l1_error", e.L1},
                                  {"l2_error", e.L2}}));
    }

    void Finish() override { out_.Append("\n]}\n"); }

private:
    const solver::SolverState& s_;
    OutputWriter& out_;
    // The iteration counts of the layers solved but not yet written, {layer, iterations}: from the
    // stream at most one, since a layer's iterations come just before the layer; from a finished
    // state's tables all of them, since the whole computation comes first.
    std::deque<std::pair<std::int32_t, std::int32_t>> pendingIterations_;
};

}  // namespace

// Stands outside the classes so that code without a LayerText can write the same row.
void AppendIterationRow(OutputWriter& out, std::int32_t layer, std::int32_t iteration, double maxChange,
                        double residual) {
    out.AppendInteger(layer);
    out.Append(',');
    out.AppendInteger(iteration);
    out.Append(',');
    out.AppendShortest(maxChange);
    out.Append(',');
    out.AppendShortest(residual);
    out.Append('\n');
}

std::unique_ptr<LayerText> MakeLayerText(OutputFormat format, const solver::SolverState& s, char decimalSeparator,
                                         OutputWriter& out, std::string_view leading) {
    // Has to come before the switch, because the writers' constructors append their headers at
    // once.
    out.Append(leading);
    switch (format) {
    case OutputFormat::Report:
        return std::make_unique<ReportText>(decimalSeparator, out);
    case OutputFormat::Csv:
        return std::make_unique<CsvText>(s, out);
    case OutputFormat::Errors:
        return std::make_unique<ErrorsText>(s, out);
    case OutputFormat::Iterations:
        return std::make_unique<IterationsText>(out);
    case OutputFormat::Json:
        return std::make_unique<JsonLayersText>(s, out);
    case OutputFormat::Study:
    case OutputFormat::StudyJson:
        break;
    }
    // The two study formats break out of the switch to here; the switch has no default.
    throw std::invalid_argument("a study has no layer text");
}

}  // namespace cli
