#include "cli/chart_export.h"

#include <dlfcn.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "cli/chart/chart_module_abi.h"
#include "platform/rtl/exception.h"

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
    const std::string candidates[] = {folder + LUMBRA_CLI_CHART_MODULE, folder + LUMBRA_CLI_CHART_MODULE_INSTALLED};
    std::string reason = "not found";
    for (const std::string& path : candidates) {
        if (::access(path.c_str(), F_OK) != 0)
            continue;
        void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (module == nullptr) {
            reason = ::dlerror();
            break;
        }
        if (void* entry = ::dlsym(module, name))
            return entry;
        reason = ::dlerror();
        break;
    }
    throw EFigureError("Cannot load the chart module " + std::string(LUMBRA_CLI_CHART_MODULE) + ": " + reason);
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

namespace {

// A figure as the boundary takes it: its lines' records point into the figure, which must outlive
// the request.
struct FigureRequest {
    std::vector<LumbraFigureLine> lines;
    std::string title;  // the note on a line of its own under the title
    LumbraFigure figure{};

    FigureRequest(const Figure& f, char decimalSeparator) {
        for (const FigureLine& line : f.Lines)
            lines.push_back({line.Name.c_str(), line.Color, line.Marked ? 1 : 0, line.Dashed ? 1 : 0, line.Width,
                             static_cast<std::int32_t>(line.X.size()), line.X.data(), line.Y.data()});
        title = f.Note.empty() ? f.Title : f.Title + "\n" + f.Note;
        figure = {title.c_str(),
                  f.XTitle.c_str(),
                  f.YTitle.c_str(),
                  f.XLogarithmic ? 1 : 0,
                  f.YLogarithmic ? 1 : 0,
                  decimalSeparator,
                  static_cast<std::int32_t>(lines.size()),
                  lines.data(),
                  f.XRange ? 1 : 0,
                  f.XRange ? f.XRange->Min : 0.0,
                  f.XRange ? f.XRange->Max : 0.0,
                  f.YRange ? 1 : 0,
                  f.YRange ? f.YRange->Min : 0.0,
                  f.YRange ? f.YRange->Max : 0.0,
                  f.XWholeNumbers ? 1 : 0};
    }
    FigureRequest(const FigureRequest&) = delete;
    FigureRequest& operator=(const FigureRequest&) = delete;
};

}  // namespace

void ExportFigure(const Figure& figure, const Options& options, char decimalSeparator) {
    const auto entry = reinterpret_cast<LumbraWriteFigureEntry>(LoadEntry(LUMBRA_WRITE_FIGURE_ENTRY));
    const FigureRequest request(figure, decimalSeparator);
    const LumbraFigureFile file = FigureFile(options);
    const auto outcome = std::make_unique<LumbraFigureOutcome>();
    if (!entry(&request.figure, &file, outcome.get()))
        throw EFigureError(outcome->error);
}

void ExportAnimation(const std::vector<Figure>& frames, const Options& options, char decimalSeparator) {
    const auto entry = reinterpret_cast<LumbraWriteAnimationEntry>(LoadEntry(LUMBRA_WRITE_ANIMATION_ENTRY));
    std::vector<std::unique_ptr<FigureRequest>> requests;
    std::vector<LumbraFigure> figures;
    for (const Figure& frame : frames) {
        requests.push_back(std::make_unique<FigureRequest>(frame, decimalSeparator));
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
