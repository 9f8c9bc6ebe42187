#pragma once
// The chart as the graph command leaves it, written as a PNG file. The Qt half of the companion
// lives in a module of its own (lumbra-cli-chart.so) that is loaded only when a run asks for a
// picture, so that every other run starts without loading Qt at all.

#include <cstddef>
#include <string>

#include "options.h"
#include "solver/solver_state.h"

namespace cli {

struct ChartRequest {
    ChartVariant Variant = ChartVariant::Lumbra;
    int Width = 0;
    int Height = 0;
    std::string File;
};

// Plots s on a fresh chart of the variant as the graph command does, renders it and writes it to
// request.File, also when the plot stops part-way. Returns the plot's failure message (empty when
// the plot completed). Raises rtl::Exception when the module cannot be loaded or the file cannot
// be written.
std::string ExportChart(const solver::SolverState& s, const ChartRequest& request);

// The module's one entry point, looked up by this name. It catches everything: it writes the
// plot's failure (or an empty text) to message, and returns false with the reason the picture
// could not be made in error. Both are zero-terminated texts cut to their capacity; only plain
// data crosses the boundary, as the module and the executable need not share a C++ library.
using ExportChartEntry = bool (*)(const solver::SolverState& s, int variant, int width, int height,
                                  const char* file, char* message, std::size_t messageCapacity, char* error,
                                  std::size_t errorCapacity);
inline constexpr const char* ExportChartEntryName = "LumbraCliExportChart";

}  // namespace cli
