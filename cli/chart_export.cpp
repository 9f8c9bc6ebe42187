#include "cli/chart_export.h"

#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "figures/chart_module_abi.h"

namespace cli {

namespace {

#ifdef LUMBRA_CLI_CHART_MODULE
// The folder that holds this executable, with a trailing '/'; empty if the system does not say.
std::string ExecutableFolder() {
    char path[4096];
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0)
        return {};
    const std::string exe(path, static_cast<std::size_t>(n));
    return exe.substr(0, exe.rfind('/') + 1);
}
#endif

// The module's entry of the given name; the module stays loaded until the process ends.
void* LoadEntry([[maybe_unused]] const char* name) {
#ifndef LUMBRA_CLI_CHART_MODULE
    throw EFigureError("This lumbra-cli was built without the chart");
#else
    const std::string folder = ExecutableFolder();
    // Beside the executable in the build tree, in the library folder once installed.
    return figures::LoadChartEntry({folder + LUMBRA_CLI_CHART_MODULE, folder + LUMBRA_CLI_CHART_MODULE_INSTALLED}, name);
#endif
}

LumbraFigureFile FigureFile(const Options& options) {
    static constexpr int Formats[] = {LumbraFigurePng, LumbraFigureSvg, LumbraFigurePdf};
    return {options.Figure->Path.c_str(), Formats[static_cast<int>(options.Figure->Format)], options.ChartWidth,
            options.ChartHeight, options.Scale};
}

}  // namespace

void RequireChart() { LoadEntry(LUMBRA_WRITE_FIGURE_ENTRY); }

std::string ExportLayerChart(const solver::SolverState& s, const Options& options, char decimalSeparator) {
    const auto entry = reinterpret_cast<LumbraWriteLayerChartEntry>(LoadEntry(LUMBRA_WRITE_LAYER_CHART_ENTRY));
    // The tables are lent as they lie: a table's cells are stored layer by layer, as the boundary wants.
    const LumbraGridTables tables = {s.SpaceSteps, s.TimeSteps, s.XNodes.data(), s.U.Column(0), s.Y.Column(0)};
    const LumbraFigureFile file = FigureFile(options);
    const int variant = options.Variant == ChartVariant::Dotrell ? LumbraChartDotrell : LumbraChartLumbra;
    // Large enough to stay off the stack.
    const auto outcome = std::make_unique<LumbraFigureOutcome>();
    if (!entry(&tables, variant, decimalSeparator, &file, outcome.get()))
        throw EFigureError(outcome->error);
    return outcome->plotFailure;
}

void ExportFigure(const Figure& figure, const Options& options, char decimalSeparator) {
    const auto entry = reinterpret_cast<LumbraWriteFigureEntry>(LoadEntry(LUMBRA_WRITE_FIGURE_ENTRY));
    figures::WriteFigure(entry, figure, FigureFile(options), decimalSeparator);
}

void ExportAnimation(const std::vector<Figure>& frames, const Options& options, char decimalSeparator) {
    const auto entry = reinterpret_cast<LumbraWriteAnimationEntry>(LoadEntry(LUMBRA_WRITE_ANIMATION_ENTRY));
    std::vector<std::unique_ptr<figures::FigureRequest>> requests;
    std::vector<LumbraFigure> figures;
    for (const Figure& frame : frames) {
        requests.push_back(std::make_unique<figures::FigureRequest>(frame, decimalSeparator));
        figures.push_back(requests.back()->figure);
    }
    const LumbraFigureFile file = {options.AnimationPath->c_str(), LumbraFigureGif, options.AnimationWidth,
                                   options.AnimationHeight, options.Scale};
    const auto outcome = std::make_unique<LumbraFigureOutcome>();
    if (!entry(figures.data(), static_cast<std::int32_t>(figures.size()), options.FramesPerSecond, &file,
               outcome.get()))
        throw EFigureError(outcome->error);
}

}  // namespace cli
