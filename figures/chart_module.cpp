/*
 * Finds and loads the chart module, then passes it a Figure as plain C records. FigureRequest
 * builds those records as pointers into the Figure and into its own members, so both must stay
 * alive during the entry's call. A failure on either side surfaces as an EFigureError.
 */
#include "figures/chart_module.h"

#include <dlfcn.h>
#include <unistd.h>

#include <memory>

namespace figures {

void* LoadChartEntry(const std::vector<std::string>& candidates, const char* entryName) {
    std::string reason = "not found";
    for (const std::string& path : candidates) {
        if (::access(path.c_str(), F_OK) != 0)
            continue;
        // RTLD_NOW makes an unresolved symbol fail here, with a reason to report, instead of in
        // the middle of drawing.
        void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (module == nullptr) {
            reason = ::dlerror();
            // The first file that exists decides: a later candidate is not tried, so the message
            // concerns this one.
            break;
        }
        if (void* entry = ::dlsym(module, entryName))
            return entry;
        reason = ::dlerror();
        break;
    }
    throw EFigureError("Cannot load the chart module " + std::string(ChartModuleName) + ": " + reason);
}

FigureRequest::FigureRequest(const Figure& f, char decimalSeparator) {
    for (const FigureLine& line : f.Lines)
        lines.push_back({line.Name.c_str(), line.Color, line.Marked ? 1 : 0, line.Dashed ? 1 : 0, line.Width,
                         static_cast<std::int32_t>(line.X.size()), line.X.data(), line.Y.data()});
    title = f.Note.empty() ? f.Title : f.Title + "\n" + f.Note;
    // Filled last, because growing lines or assigning title would move what these pointers refer
    // to.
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

void WriteFigure(LumbraWriteFigureEntry entry, const Figure& figure, const LumbraFigureFile& file,
                 char decimalSeparator) {
    const FigureRequest request(figure, decimalSeparator);
    // Large enough to stay off the stack.
    const auto outcome = std::make_unique<LumbraFigureOutcome>();
    if (!entry(&request.figure, &file, outcome.get()))
        throw EFigureError(outcome->error);
}

}  // namespace figures
