#pragma once
// A chart written to a file as PNG, SVG or PDF, through Qt's own writers. The file appears only
// complete: everything goes to a temporary file in the target's folder, which then replaces the
// target, so a failure part-way leaves whatever was there before.

#include <QImage>

#include <string>

#include "figures/chart_module_abi.h"
#include "platform/chart/tchart.h"

namespace cli {

// Draws chart into file.path in file.format. Returns why the file could not be written ("Cannot
// write the chart to 'x.png': No such file or directory"), or an empty text once it has been.
// Needs a QGuiApplication (for the fonts).
std::string WriteChartFile(const chart::TChart& chart, const LumbraFigureFile& file);

// The chart as WriteChartFile draws a PNG of it: file.width x file.height at file.scale, in
// Format_RGB32; a null image when there is not memory enough for it.
QImage DrawChartImage(const chart::TChart& chart, const LumbraFigureFile& file);

}  // namespace cli
