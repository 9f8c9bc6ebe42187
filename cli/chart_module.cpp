// lumbra-cli-chart.so: the Qt half of lumbra-cli, loaded only by runs that write a picture.
// It plots the finished state on a fresh chart of the chosen program, exactly as that program's
// graph command would, and renders it off screen into a PNG file.

#include <QGuiApplication>
#include <QImage>
#include <QSize>
#include <QtGlobal>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <exception>
#include <string>
#include <string_view>
#include <type_traits>

#include "app/chart_setup.h"
#include "app/window_description.h"
#include "chart_export.h"
#include "platform/forms/font_preload.h"
#include "output/plot_layers.h"
#include "png_file.h"
#include "platform/chart/chart_view.h"
#include "platform/chart/tchart.h"
#include "platform/rtl/exception.h"

namespace {

// Qt's own notices (a missing runtime folder, a font substitution) are not failures of the run:
// stderr carries exactly one line, and only when the run fails.
void DropQtMessage(QtMsgType, const QMessageLogContext&, const QString&) {}

// Copies text into a buffer of the caller's, cut to its capacity and zero-terminated.
void CopyOut(std::string_view text, char* buffer, std::size_t capacity) {
    if (capacity == 0)
        return;
    const std::size_t n = std::min(text.size(), capacity - 1);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
}

bool Export(const solver::SolverState& s, int variant, int width, int height, const char* file, std::string* message,
            std::string* error) {
    // The offscreen platform, whatever the environment says: the picture needs fonts but no display.
    int argc = 3;
    char arg0[] = "lumbra-cli";
    char arg1[] = "-platform";
    char arg2[] = "offscreen";
    char* argv[] = {arg0, arg1, arg2, nullptr};
    qInstallMessageHandler(DropQtMessage);
    forms::FontPreload fonts;  // the font configuration loads beside Qt's own start
    QGuiApplication application(argc, argv);
    fonts.ApplicationReady();

    chart::TChart chart;
    app::SetUpChart(chart, variant == static_cast<int>(cli::ChartVariant::Dotrell) ? app::DotrellWindow()
                                                                                    : app::LumbraWindow());
    try {
        output::PlotLayers(s, chart);
    } catch (const rtl::Exception& e) {
        // Dotrell's list error: the points added before it stay on the chart, and are drawn.
        *message = e.Message();
    }
    const QImage image = chart::RenderChart(chart, QSize(width, height));
    if (!cli::WritePngFile(image, file)) {
        *error = "Cannot write the chart to '" + std::string(file) + "'";
        return false;
    }
    return true;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) bool LumbraCliExportChart(
    const solver::SolverState& s, int variant, int width, int height, const char* file, char* message,
    std::size_t messageCapacity, char* error, std::size_t errorCapacity) {
    // Nothing may leave the module as an exception: the caller gets every failure as text.
    std::string plotFailure;
    std::string failure;
    bool written = false;
    try {
        written = Export(s, variant, width, height, file, &plotFailure, &failure);
    } catch (const std::exception& e) {
        failure = e.what();
    } catch (...) {
        failure = "The chart could not be drawn";
    }
    CopyOut(plotFailure, message, messageCapacity);
    CopyOut(failure, error, errorCapacity);
    return written;
}

static_assert(std::is_same_v<decltype(&LumbraCliExportChart), cli::ExportChartEntry>);
