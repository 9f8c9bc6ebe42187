#pragma once
// Drawing a TChart with Qt's painter: into any QPainter (a widget, an image, an SVG or PDF writer),
// and off screen into an image. Needs Qt's GUI module only, not its widgets.
//
// What a chart looks like, from the outside in: a raised bevel of BevelWidth pixels, the background
// (a vertical gradient from Gradient.StartColor to Gradient.EndColor), a margin of BorderWidth
// pixels, the title's lines (wrapped to the width), the legend at the right or, where the chart is
// too narrow for that, below (the series that hold points), and the plot, all as LayOutChart
// (plot_layout.h) places them: automatic axes that span every point, linear or
// logarithmic, with their titles; walls, grid, axes and the series drawn on the back plane of a shallow 3-D box
// whose depth is Chart3DPercent of the plot's width. Every point is drawn in its own colour: a line
// series draws the segment that leads to the point, a series with a visible pointer a mark at it.
// Drawing reads each series' summary of distinct steps and marks, so its cost follows what the
// picture shows, not how often the same point was added.

#include <QImage>
#include <QPainter>
#include <QRect>
#include <QSize>

#include "platform/chart/tchart.h"

namespace chart {

void PaintChart(QPainter& painter, const TChart& chart, QRect rect);

// The chart as PaintChart draws it into an image of the given size, without any window.
// Needs a QGuiApplication (for the fonts), as every text drawing in Qt does.
QImage RenderChart(const TChart& chart, QSize size);

}  // namespace chart
