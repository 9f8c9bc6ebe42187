#pragma once
// The chart module (lumbra-cli-chart.so) loaded at run time, and a Figure handed across its plain C
// boundary (chart_module_abi.h). The module holds all of the Qt that drawing needs, so that a program
// that loads it only to write a figure starts without Qt, and one built without the GUI still runs.

#include <string>
#include <vector>

#include "figures/chart_module_abi.h"
#include "figures/figure.h"
#include "platform/rtl/exception.h"

namespace figures {

// The module's file name, wherever it lies.
inline constexpr char ChartModuleName[] = "lumbra-cli-chart.so";

// A figure that could not be made, for a reason of the program's own (the module, the file): its
// message is shown as it stands, not in the form of the window's error box.
class EFigureError : public rtl::Exception {
public:
    using rtl::Exception::Exception;
};

// The entry of the given name in the first of candidates (paths of the module) that exists; the
// module stays loaded until the process ends. Raises EFigureError when none exists, or the one
// found does not load or lacks the entry.
void* LoadChartEntry(const std::vector<std::string>& candidates, const char* entryName);

// A figure as the boundary takes it: its lines' records point into the figure, which must outlive
// the request.
struct FigureRequest {
    std::vector<LumbraFigureLine> lines;
    std::string title;  // the note on a line of its own under the title
    LumbraFigure figure{};

    FigureRequest(const Figure& f, char decimalSeparator);
    FigureRequest(const FigureRequest&) = delete;
    FigureRequest& operator=(const FigureRequest&) = delete;
};

// Draws figure through entry (LUMBRA_WRITE_FIGURE_ENTRY's) and writes it to file. Raises
// EFigureError with the module's reason when the file could not be written.
void WriteFigure(LumbraWriteFigureEntry entry, const Figure& figure, const LumbraFigureFile& file,
                 char decimalSeparator);

}  // namespace figures
