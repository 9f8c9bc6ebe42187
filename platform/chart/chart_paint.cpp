/*
 * Paints a whole chart through a QPainter, on a caller's painter or into a new image. PaintChart
 * draws the bevel and background, has LayOutChart place the texts and the plot using the painter's
 * own font metrics, and then draws from that layout, back to front, so that later parts cover
 * earlier ones. The layout's XPixel and YPixel give positions on the back plane, where grid and
 * series lie; the front edges are reached by subtracting the depth. The helpers share the
 * painter's state: those that change its font, clip or transform are bracketed by save and
 * restore, while pen and brush may be left changed, so each helper sets what it needs.
 */
#include "platform/chart/chart_paint.h"

#include "platform/chart/plot_layout.h"
#include "platform/graphics/qt_color.h"

#include <QFont>
#include <QFontMetrics>
#include <QLinearGradient>
#include <QPen>
#include <QPointF>
#include <QPolygon>
#include <QPolygonF>
#include <QString>

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace chart {

namespace {

// Drawing works in plain double arithmetic: every value a series holds is finite (AddXY rejects
// the rest) and the axis ranges are never empty, so no operation here can fault.

using graphics::ToQColor;

const QColor PanelFace(240, 240, 240);  // the background when the gradient is off
const QColor BevelLight(255, 255, 255);
const QColor BevelDark(128, 128, 128);
const QColor GridColor(128, 128, 128);

// Draws the frame and shrinks r by its width, so that what follows is placed inside it. A negative
// width counts as none, and a bevel that is neither absent nor raised is drawn sunken, by swapping
// the two colours.
void DrawBevel(QPainter& p, QRect& r, const TChart& chart) {
    const int width = chart.BevelOuter == bvNone ? 0 : std::max(chart.BevelWidth, 0);
    if (width == 0)
        return;
    const bool raised = chart.BevelOuter == bvRaised;
    const QColor topLeft = raised ? BevelLight : BevelDark;
    const QColor bottomRight = raised ? BevelDark : BevelLight;
    // QRect's right and bottom are the last pixels inside, so 1 is added to get the outer edges: a
    // rectangle 100 wide at 0 has right() 99 and rr 100.
    const int l = r.left(), t = r.top(), rr = r.right() + 1, b = r.bottom() + 1, w = width;
    p.setPen(Qt::NoPen);
    p.setBrush(topLeft);
    // An L of six corners along the top and left sides. Its ends are cut diagonally, from (rr, t)
    // to (rr - w, t + w) for instance, where the other L meets it in a mitre.
    p.drawPolygon(QPolygon({QPoint(l, t), QPoint(rr, t), QPoint(rr - w, t + w), QPoint(l + w, t + w),
                            QPoint(l + w, b - w), QPoint(l, b)}));
    p.setBrush(bottomRight);
    p.drawPolygon(QPolygon({QPoint(rr, t), QPoint(rr, b), QPoint(l, b), QPoint(l + w, b - w), QPoint(rr - w, b - w),
                            QPoint(rr - w, t + w)}));
    r.adjust(w, w, -w, -w);
}

void DrawBackground(QPainter& p, const QRect& r, const TChart& chart) {
    if (chart.Gradient.Visible) {
        QLinearGradient g(r.topLeft(), r.bottomLeft());
        g.setColorAt(0.0, ToQColor(chart.Gradient.StartColor));
        g.setColorAt(1.0, ToQColor(chart.Gradient.EndColor));
        p.fillRect(r, g);
    } else {
        p.fillRect(r, PanelFace);
    }
}

QRect ToQRect(const LayoutRect& r) { return {r.Left, r.Top, r.Width, r.Height}; }

QString FromUtf8(std::string_view text) { return QString::fromUtf8(text); }

// The painter's font at scale times its size (scale < 1: a text the layout found too long).
void ScaleFont(QPainter& p, double scale) {
    // Text is only ever shrunk; a scale above 1 leaves the font as it is.
    if (scale >= 1.0)
        return;
    QFont font = p.font();
    // Qt reports a point size of -1 for a font that was set in pixels, so such a font is scaled by
    // its pixel size instead. That is cut to a whole number, 12 at 0.7 giving 8, and kept at 1 or
    // more because Qt rejects a pixel size of 0.
    if (font.pointSizeF() > 0)
        font.setPointSizeF(font.pointSizeF() * scale);
    else
        font.setPixelSize(std::max(1, static_cast<int>(font.pixelSize() * scale)));
    p.setFont(font);
}

// A line that would not fit even alone is drawn in a smaller font, as the layout measured it.
void DrawTitle(QPainter& p, const std::vector<TitleLine>& title) {
    if (title.empty())
        return;
    p.setPen(Qt::black);
    for (const TitleLine& line : title) {
        // Saved and restored per line, since ScaleFont works from the current font: two lines of
        // scale 0.5 would otherwise leave the second at a quarter of the size.
        p.save();
        ScaleFont(p, line.Scale);
        p.drawText(ToQRect(line.Rect), Qt::AlignHCenter | Qt::AlignTop, FromUtf8(line.Text));
        p.restore();
    }
}

QPen LinePen(const TChartSeries& s, const QColor& color) {
    QPen pen(color, std::max(s.LinePen.Width, 1));
    if (s.LinePen.Style == psDash)
        pen.setDashPattern({4.0, 3.0});  // in pen widths: long enough to read as dashes at any width
    return pen;
}

// An entry's symbol: a colour box, or a stretch of the series' line with a mark in its middle.
void DrawLegendSymbol(QPainter& p, const QRect& symbol, const TChartSeries& s, bool lineSymbols) {
    const QColor color = ToQColor(s.SeriesColor);
    // The box keeps the caller's pen for its outline, the black one DrawLegend has set.
    if (!lineSymbols) {
        p.setBrush(color);
        p.drawRect(symbol);
        return;
    }
    const int y = symbol.center().y();
    // DrawLegend writes the entry's label right after this call, so the pen must come back black;
    // without the restore, a series without marks would colour its own label.
    p.save();
    if (s.JoinsPoints()) {
        p.setPen(LinePen(s, color));
        p.drawLine(symbol.left(), y, symbol.right(), y);
    }
    if (s.Pointer.Visible) {
        const int h = std::max(s.Pointer.HorizSize, 0), v = std::max(s.Pointer.VertSize, 0);
        const QRect mark(symbol.center().x() - h, y - v, 2 * h, 2 * v);
        p.setPen(Qt::black);
        p.setBrush(color);
        if (s.Pointer.Style == psCircle)
            p.drawEllipse(mark);
        else
            p.drawRect(mark);
    }
    p.restore();
}

// The legend's box with its shadow, and its entries, where the layout placed them.
void DrawLegend(QPainter& p, const TChart& chart, const ChartLayout& layout) {
    if (layout.LegendEntries.empty())
        return;
    const QRect box = ToQRect(layout.LegendBox);
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 96));
    // The shadow goes first, so that the opaque box covers all of it but the strip at the right
    // and bottom.
    p.drawRect(box.translated(LegendShadow, LegendShadow));
    p.setPen(Qt::black);
    p.setBrush(Qt::white);
    p.drawRect(box);
    // Set after the box is drawn, because a rectangle's outline runs one pixel beyond its right
    // and bottom edges and would be cut off there. From here on, a long label ends at the box.
    p.setClipRect(box);
    for (const LegendEntry& e : layout.LegendEntries) {
        DrawLegendSymbol(p, ToQRect(e.Symbol), chart.Series(e.Series), chart.Legend.LineSymbols);
        p.drawText(ToQRect(e.Label), Qt::AlignLeft | Qt::AlignVCenter, FromUtf8(e.Text));
    }
    p.restore();
}

// A point that an axis cannot show (a value <= 0 on a logarithmic axis) is left out, and so are
// the segments to and from it.
void DrawLineSeries(QPainter& p, const TChartSeries& s, const PlotLayout& f) {
    // Stored values are multiplied before the axis is asked about them, so the test for being
    // shown and the pixel position refer to the same number.
    const double mx = s.XValues.Multiplier;
    const double my = s.YValues.Multiplier;
    QPointF previous;  // where the last drawn point sits, while hasPrevious
    bool hasPrevious = false;
    // Means that no pen has been set yet. Both callers of use rule out clNone first, so the first
    // stroke is sure to set the pen; later ones do so only when the colour changes.
    TColor penColor = clNone;
    auto use = [&](TColor c) {
        if (c != penColor) {
            p.setPen(LinePen(s, ToQColor(c)));
            penColor = c;
        }
    };
    // A group is drawn at one x, that of its first point. A segment joins the previous group's
    // last point to this group's first, the steps inside the group become vertical strokes, and
    // the group's last point is where the next segment starts.
    s.Points().ForEachGroup([&](const PointGroup& g) {
        const double vx = g.First().X * mx;
        if (!f.X.Shows(vx)) {
            hasPrevious = false;
            return;
        }
        const double x = f.XPixel(vx);
        const double firstY = g.First().Y * my;
        // A segment takes the colour of the point it runs to. A first point coloured clNone
        // suppresses that segment only: the position kept below does not depend on colour, so the
        // line can resume from there.
        if (hasPrevious && f.Y.Shows(firstY) && g.First().Color != clNone) {
            use(g.First().Color);
            p.drawLine(previous, QPointF(x, f.YPixel(firstY)));
        }
        g.ForEachStep([&](const GroupStep& step) {
            const double from = step.FromY * my, to = step.ToY * my;
            if (step.Color == clNone || !f.Y.Shows(from) || !f.Y.Shows(to))
                return;
            const QPointF a(x, f.YPixel(from)), b(x, f.YPixel(to));
            // Steps from 10.2 to 10.4 both round to 10 and are skipped.
            if (std::lround(a.y()) == std::lround(b.y()))
                return;  // within one pixel, where the neighbouring segments end anyway
            use(step.Color);
            p.drawLine(a, b);
        });
        const double lastY = g.Last().Y * my;
        // Decided by the group's last value alone, so a hidden last point breaks the line even if
        // the first one was drawn.
        hasPrevious = f.Y.Shows(lastY);
        if (hasPrevious)
            previous = QPointF(x, f.YPixel(lastY));
    });
}

// A dashed line in the series' colour, one stroke per run of points the axes show, so that the
// dashes run on across points however close together they lie.
void DrawDashedSeries(QPainter& p, const TChartSeries& s, const PlotLayout& f) {
    const double mx = s.XValues.Multiplier;
    const double my = s.YValues.Multiplier;
    p.setPen(LinePen(s, ToQColor(s.SeriesColor)));
    QPolygonF run;
    // Ends the current run. A single point makes no stroke, but it is cleared as well, so that it
    // cannot be joined to points beyond the gap.
    auto flush = [&] {
        if (run.size() > 1)
            p.drawPolyline(run);
        run.clear();
    };
    s.Points().ForEachGroup([&](const PointGroup& g) {
        const double vx = g.First().X * mx;
        if (!f.X.Shows(vx)) {
            flush();
            return;
        }
        const double x = f.XPixel(vx);
        // A group adds at most two points, its first and its last value. When they coincide, as in
        // a group of one point, the comparison below drops the second.
        for (const double vy : {g.First().Y * my, g.Last().Y * my}) {
            if (!f.Y.Shows(vy)) {
                flush();
                // Only this value is skipped: if the group's first value is hidden and its last is
                // not, the last one starts a new run.
                continue;
            }
            const QPointF point(x, f.YPixel(vy));
            if (run.isEmpty() || run.back() != point)
                run.push_back(point);
        }
    });
    // No gap follows the last run, so it has to be drawn here.
    flush();
}

void DrawMarks(QPainter& p, const TChartSeries& s, const PlotLayout& f) {
    const double mx = s.XValues.Multiplier;
    const double my = s.YValues.Multiplier;
    const int h = std::max(s.Pointer.HorizSize, 0);
    const int v = std::max(s.Pointer.VertSize, 0);
    p.save();
    p.setPen(Qt::black);
    // PaintChart turned antialiasing off; circles switch it on for themselves, and the restore at
    // the end keeps it from reaching the next series' lines.
    if (s.Pointer.Style == psCircle)
        p.setRenderHint(QPainter::Antialiasing, true);
    s.Points().ForEachGroup([&](const PointGroup& g) {
        const double vx = g.First().X * mx;
        if (!f.X.Shows(vx))
            return;
        const double x = f.XPixel(vx);
        g.ForEachMark([&](const GroupMark& m) {
            const double vy = m.Y * my;
            if (m.Color == clNone || !f.Y.Shows(vy))
                return;
            // Centres are rounded to whole pixels, so that equal marks look alike wherever they
            // fall. With h = 3 and a centre at 50 the rectangle starts at 47 and is 6 wide, and
            // its outline reaches 53, three pixels either side.
            const QPoint c(static_cast<int>(std::lround(x)), static_cast<int>(std::lround(f.YPixel(vy))));
            const QRect mark(c.x() - h, c.y() - v, 2 * h, 2 * v);
            p.setBrush(ToQColor(m.Color));
            if (s.Pointer.Style == psCircle)
                p.drawEllipse(mark);
            else
                p.drawRect(mark);
        });
    });
    p.restore();
}

void DrawSeries(QPainter& p, const TChart& chart, const PlotLayout& f) {
    // In the order of the list: a later series is drawn over an earlier one.
    for (int k = 0; k < chart.SeriesCount(); ++k) {
        const TChartSeries& s = chart.Series(k);
        if (s.Count() == 0)
            continue;
        // Dashed lines have their own path because DrawLineSeries strokes segment by segment,
        // which would restart the dash pattern at each point. The price is that point colours are
        // not used there. Marks follow, on top of their own series' line.
        if (s.JoinsPoints() && s.LinePen.Style == psDash)
            DrawDashedSeries(p, s, f);
        else if (s.JoinsPoints())
            DrawLineSeries(p, s, f);
        if (s.Pointer.Visible)
            DrawMarks(p, s, f);
    }
}

// The depth moves the front rectangle to the back one. The left and bottom walls are the slanted
// shapes between matching edges of the two, drawn after the back wall; a wall without colour or
// with a clear brush is skipped, outline included.
void DrawWalls(QPainter& p, const TChart& chart, const QRect& front, const QPoint& depth) {
    auto fill = [&](const TChartWall& wall, const QPolygon& shape) {
        if (wall.Color == clNone || wall.Brush.Style == bsClear)
            return;
        p.setPen(Qt::black);
        p.setBrush(ToQColor(wall.Color));
        p.drawPolygon(shape);
    };
    const QRect back = front.translated(depth);
    fill(chart.BackWall, QPolygon(back));
    fill(chart.LeftWall, QPolygon({front.topLeft(), back.topLeft(), back.bottomLeft(), front.bottomLeft()}));
    fill(chart.BottomWall, QPolygon({front.bottomLeft(), back.bottomLeft(), back.bottomRight(), front.bottomRight()}));
}

// One dotted line per tick on the back plane.
void DrawGrid(QPainter& p, const PlotLayout& f, const QRect& back) {
    p.setPen(QPen(GridColor, 1, Qt::DotLine));
    for (const AxisTick& t : f.Y.Ticks) {
        // Already a back plane position, so no depth is applied here, unlike in DrawAxes.
        const int y = static_cast<int>(std::lround(f.YPixel(t.Value)));
        p.drawLine(back.left(), y, back.right(), y);
    }
    for (const AxisTick& t : f.X.Ticks) {
        const int x = static_cast<int>(std::lround(f.XPixel(t.Value)));
        p.drawLine(x, back.top(), x, back.bottom());
    }
}

// The front's left and bottom edges with their ticks and labels, and the box's edges running back.
void DrawAxes(QPainter& p, const PlotLayout& f, const QRect& plot, const QPoint& depth) {
    const QRect back = plot.translated(depth);
    const QFontMetrics fm = p.fontMetrics();
    p.setPen(QPen(Qt::black, 1));
    p.drawLine(plot.bottomLeft(), plot.topLeft());
    p.drawLine(plot.bottomLeft(), plot.bottomRight());
    // With no depth the back edges would fall on the front ones, so they are left out.
    if (!depth.isNull()) {
        p.drawLine(plot.topLeft(), back.topLeft());
        p.drawLine(plot.bottomLeft(), back.bottomLeft());
        p.drawLine(plot.bottomRight(), back.bottomRight());
        p.drawLine(back.bottomLeft(), back.topLeft());
        p.drawLine(back.bottomLeft(), back.bottomRight());
    }
    for (const AxisTick& t : f.Y.Ticks) {
        // Subtracting the depth brings the tick from the back plane to the front edge: with a
        // depth of -10, a grid line at 90 has its tick at 100.
        const int y = static_cast<int>(std::lround(f.YPixel(t.Value))) - depth.y();
        p.drawLine(plot.left() - TickLength, y, plot.left(), y);
        const int right = plot.left() - TickLength - LabelGap;
        // The label's box is as wide as the widest label plus 2 pixels and ends at the same x for
        // each tick, so right alignment lines the numbers up.
        const int left = right - f.Y.LabelWidth - 2;
        p.drawText(QRect(left, y - fm.height() / 2, right - left, fm.height()), Qt::AlignRight | Qt::AlignVCenter,
                   FromUtf8(t.Label));
    }
    for (const AxisTick& t : f.X.Ticks) {
        const int x = static_cast<int>(std::lround(f.XPixel(t.Value))) - depth.x();
        p.drawLine(x, plot.bottom(), x, plot.bottom() + TickLength);
        const QString label = FromUtf8(t.Label);
        const int w = fm.horizontalAdvance(label);
        // One spare pixel on either side of the measured text, with the box centred on the tick.
        p.drawText(QRect(x - w / 2 - 1, plot.bottom() + TickLength + LabelGap, w + 2, fm.height()),
                   Qt::AlignHCenter | Qt::AlignTop, label);
    }
}

// The bottom axis' title centred below its labels; the left axis' title read from bottom to top.
void DrawAxisTitles(QPainter& p, const TChart& chart, const PlotLayout& f) {
    p.setPen(Qt::black);
    if (!chart.BottomAxis.Title.empty()) {
        p.save();
        ScaleFont(p, f.BottomTitleScale);
        p.drawText(ToQRect(f.BottomTitle), Qt::AlignHCenter | Qt::AlignTop, FromUtf8(chart.BottomAxis.Title));
        p.restore();
    }
    if (!chart.LeftAxis.Title.empty()) {
        const LayoutRect& r = f.LeftTitle;
        p.save();
        ScaleFont(p, f.LeftTitleScale);
        // The origin moves to the rectangle's bottom left corner before the turn, after which x
        // runs up the page and y to the right; hence height and width are swapped below. For a
        // rectangle at (5, 20), 14 wide and 200 high, the origin is (5, 220) and the text runs up
        // to (5, 20).
        p.translate(r.Left, r.Top + r.Height);
        p.rotate(-90.0);
        p.drawText(QRect(0, 0, r.Height, r.Width), Qt::AlignHCenter | Qt::AlignTop, FromUtf8(chart.LeftAxis.Title));
        p.restore();
    }
}

TextMetrics MetricsOf(const QFontMetrics& fm) {
    TextMetrics m;
    // The metrics are captured by value, since the function outlives the reference passed in,
    // which PaintChart binds to a temporary.
    m.TextWidth = [fm](std::string_view text) { return fm.horizontalAdvance(FromUtf8(text)); };
    m.LineHeight = fm.height();
    m.AverageCharWidth = fm.averageCharWidth();
    return m;
}

}  // namespace

void PaintChart(QPainter& p, const TChart& chart, QRect rect) {
    // Each way out of this function needs its own restore, the two early returns included, or the
    // caller's painter keeps the clip set here.
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setClipRect(rect);

    QRect r = rect;
    DrawBevel(p, r, chart);
    DrawBackground(p, r, chart);
    const int border = std::max(chart.BorderWidth, 0);
    // Shrunk only after the background is painted, so the border shows the background while the
    // layout stays clear of it.
    r.adjust(border, border, -border, -border);
    const ChartLayout layout = LayOutChart(chart, {rect.left(), rect.top(), rect.width(), rect.height()},
                                           {r.left(), r.top(), r.width(), r.height()}, MetricsOf(p.fontMetrics()));
    DrawTitle(p, layout.Title);
    DrawLegend(p, chart, layout);

    const PlotLayout& f = layout.Plot;
    // Title and legend are already drawn at this point and stay visible beside the message.
    if (!f.NothingToDraw.empty()) {
        // In the plot's place, instead of an empty axis that would suggest a range.
        p.setPen(Qt::black);
        p.drawText(ToQRect(layout.PlotRoom), Qt::AlignCenter | Qt::TextWordWrap, FromUtf8(f.NothingToDraw));
        p.restore();
        return;
    }
    if (!f.Drawable) {
        p.restore();
        return;
    }
    const QRect plot = ToQRect(f.Plot);
    const QPoint depth(f.DepthX, f.DepthY);
    const QRect back = plot.translated(depth);
    if (chart.View3D && chart.View3DWalls)
        DrawWalls(p, chart, plot, depth);
    // The grid follows the walls, which would otherwise paint over it.
    DrawGrid(p, f, back);
    DrawAxes(p, f, plot, depth);
    DrawAxisTitles(p, chart, f);
    // Series lie on the back plane, so the clip is that rectangle, widened by the layout's
    // margins. A new clip replaces the earlier one, so it is intersected with rect to keep the
    // series inside the chart's area.
    p.setClipRect(back.adjusted(-f.MarginX, -f.MarginY, f.MarginX + 1, f.MarginY + 1).intersected(rect));
    DrawSeries(p, chart, f);
    p.restore();
}

QImage RenderChart(const TChart& chart, QSize size) {
    QImage image(size, QImage::Format_RGB32);
    // An empty size or a failed allocation gives a null image, which a painter cannot draw on; the
    // caller receives it as it is.
    if (image.isNull())
        return image;
    // A new QImage has uninitialised pixels, so it is filled before painting.
    image.fill(Qt::white);
    QPainter p(&image);
    PaintChart(p, chart, image.rect());
    return image;
}

}  // namespace chart
