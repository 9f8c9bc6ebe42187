#pragma once
// The layer report: for every layer n = 0..M the header "layer  n", a separator " ", and for every
// node i = 1..N the line "u[i,n]= <U>   y[i,n]= <Y>". (M + 1) * (N + 2) lines in all.
//
// WriteLayerReport writes the report of a state's whole tables (the graph command);
// WriteReportLayer writes the lines of one layer, for a writer that receives the layers one at a
// time as the solver finishes them. The first is the second over n = 0..M.

#include <cstdint>
#include <functional>
#include <span>
#include <string_view>

#include "platform/rtl/tstrings.h"
#include "solver/solver_state.h"

namespace output {

void WriteLayerReport(const solver::SolverState& s, rtl::TStrings& lines, char decimalSeparator);

// Receives each line of the report, without its line end; the text is valid during the call only.
using ReportLine = std::function<void(std::string_view line)>;

// The lines of layer n: u and y hold the layer's values at the nodes 0..N, the same number of
// each. Node 0 is not written, so fewer than two nodes give the header and the separator alone.
void WriteReportLayer(std::int32_t n, std::span<const double> u, std::span<const double> y, char decimalSeparator,
                      const ReportLine& line);

}  // namespace output
