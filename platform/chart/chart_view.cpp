#include "platform/chart/chart_view.h"

#include <QFontMetrics>
#include <QLinearGradient>
#include <QPaintEvent>
#include <QPen>
#include <QPointF>
#include <QPolygon>
#include <QString>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <numbers>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace chart {

namespace {

// Drawing works in plain double arithmetic: every value a series holds is finite (AddXY rejects
// the rest) and the axis ranges are never empty, so no operation here can fault.

constexpr int kTickLength = 4;      // pixels an axis tick reaches out of the plot
constexpr int kLabelGap = 3;        // pixels between a tick and its label
constexpr int kEmptyTitleRoom = 4;  // the room an empty title still takes at the top
constexpr int kLegendGap = 8;       // pixels between the plot's labels and the legend
constexpr int kLegendSymbol = 12;   // width of a legend entry's colour box
constexpr double kBoxRotation = 15.0;  // degrees the 3-D box is turned: how far its depth runs right

// A chart's settings and points name RGB colours only; a system colour draws as window text does.
QColor ToQColor(TColor c) {
    if (IsSystemColor(c))
        return QColor(Qt::black);
    return QColor(RedOf(c), GreenOf(c), BlueOf(c));
}

const QColor kPanelFace(240, 240, 240);  // the background when the gradient is off
const QColor kBevelLight(255, 255, 255);
const QColor kBevelDark(128, 128, 128);
const QColor kGridColor(128, 128, 128);

// A closed range of plotted values with its tick marks.
struct Axis {
    double min = 0.0;
    double max = 1.0;
    bool hasData = false;
    double step = 0.0;
    int decimals = 0;
    std::vector<double> ticks;

    double Fraction(double v) const { return (v - min) / (max - min); }
};

void Include(Axis& a, double lo, double hi) {
    if (!a.hasData) {
        a.min = lo;
        a.max = hi;
        a.hasData = true;
    } else {
        a.min = std::min(a.min, lo);
        a.max = std::max(a.max, hi);
    }
}

// A range holding a single value is widened around it, so that the value sits in the middle.
void Widen(Axis& a) {
    if (!a.hasData || a.max > a.min)
        return;
    const double delta = a.min == 0.0 ? 1.0 : std::abs(a.min) * 0.1;
    a.min -= delta;
    a.max += delta;
}

// Ticks at multiples of 1, 2 or 5 times a power of ten, at most maxTicks of them.
void PlaceTicks(Axis& a, int maxTicks) {
    a.ticks.clear();
    if (!a.hasData)
        return;
    maxTicks = std::max(maxTicks, 2);
    const double raw = (a.max - a.min) / maxTicks;
    const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
    const double scaled = raw / magnitude;
    const double factor = scaled <= 1.0 ? 1.0 : scaled <= 2.0 ? 2.0 : scaled <= 5.0 ? 5.0 : 10.0;
    a.step = factor * magnitude;
    a.decimals = std::max(0, -static_cast<int>(std::floor(std::log10(a.step) + 1e-9)));
    const double first = std::ceil(a.min / a.step - 1e-9);
    const double last = std::floor(a.max / a.step + 1e-9);
    for (double k = first; k <= last; k += 1.0)
        a.ticks.push_back(k * a.step);
}

QString TickLabel(const Axis& a, double v) {
    if (std::abs(v) < a.step * 1e-6)
        v = 0.0;  // no "-0.00" where a multiple of the step misses zero by rounding
    char text[64];
    const auto end = std::to_chars(text, text + sizeof text, v, std::chars_format::fixed, a.decimals).ptr;
    return QString::fromLatin1(text, static_cast<qsizetype>(end - text));
}

int WidestLabel(const Axis& a, const QFontMetrics& fm) {
    int widest = 0;
    for (double v : a.ticks)
        widest = std::max(widest, fm.horizontalAdvance(TickLabel(a, v)));
    return widest;
}

void PlaceHorizontalTicks(Axis& a, int length, const QFontMetrics& fm) {
    int maxTicks = std::max(2, length / 40);
    for (;;) {
        PlaceTicks(a, maxTicks);
        const int needed = static_cast<int>(a.ticks.size()) * (WidestLabel(a, fm) + 10);
        if (needed <= length || maxTicks <= 2)
            return;
        --maxTicks;
    }
}

void DrawBevel(QPainter& p, QRect& r, const TChart& chart) {
    const int width = chart.BevelOuter == bvNone ? 0 : std::max(chart.BevelWidth, 0);
    if (width == 0)
        return;
    const bool raised = chart.BevelOuter == bvRaised;
    const QColor topLeft = raised ? kBevelLight : kBevelDark;
    const QColor bottomRight = raised ? kBevelDark : kBevelLight;
    const int l = r.left(), t = r.top(), rr = r.right() + 1, b = r.bottom() + 1, w = width;
    p.setPen(Qt::NoPen);
    p.setBrush(topLeft);
    p.drawPolygon(QPolygon({QPoint(l, t), QPoint(rr, t), QPoint(rr - w, t + w), QPoint(l + w, t + w),
                            QPoint(l + w, b - w), QPoint(l, b)}));
    p.setBrush(bottomRight);
    p.drawPolygon(QPolygon({QPoint(rr, t), QPoint(rr, b), QPoint(l, b), QPoint(l + w, b - w),
                            QPoint(rr - w, b - w), QPoint(rr - w, t + w)}));
    r.adjust(w, w, -w, -w);
}

void DrawBackground(QPainter& p, const QRect& r, const TChart& chart) {
    if (chart.Gradient.Visible) {
        QLinearGradient g(r.topLeft(), r.bottomLeft());
        g.setColorAt(0.0, ToQColor(chart.Gradient.StartColor));
        g.setColorAt(1.0, ToQColor(chart.Gradient.EndColor));
        p.fillRect(r, g);
    } else {
        p.fillRect(r, kPanelFace);
    }
}

// Returns the room below the title.
QRect DrawTitle(QPainter& p, QRect r, const TChart& chart) {
    std::vector<QString> lines;
    if (chart.Title.Visible)
        for (int k = 0; k < chart.Title.Text.Count(); ++k)
            if (!chart.Title.Text[k].empty())
                lines.push_back(QString::fromUtf8(chart.Title.Text[k].data(),
                                                  static_cast<qsizetype>(chart.Title.Text[k].size())));
    if (lines.empty()) {
        r.setTop(r.top() + kEmptyTitleRoom);
        return r;
    }
    const QFontMetrics fm = p.fontMetrics();
    p.setPen(Qt::black);
    int y = r.top();
    for (const QString& line : lines) {
        p.drawText(QRect(r.left(), y, r.width(), fm.height()), Qt::AlignHCenter | Qt::AlignTop, line);
        y += fm.height();
    }
    r.setTop(y + kEmptyTitleRoom);
    return r;
}

struct LegendEntry {
    QString text;
    QColor color;
};

std::vector<LegendEntry> LegendEntries(const TChart& chart) {
    std::vector<LegendEntry> entries;
    if (!chart.Legend.Visible)
        return entries;
    for (int k = 0; k < chart.SeriesCount(); ++k) {
        const TChartSeries& s = chart.Series(k);
        if (s.Count() == 0)
            continue;
        const std::string& name = s.Title.empty() ? s.Name : s.Title;
        entries.push_back({QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())),
                           ToQColor(s.SeriesColor)});
    }
    return entries;
}

// Takes the legend's room at the right of r and draws it there, level with the room's top.
QRect DrawLegend(QPainter& p, QRect r, const std::vector<LegendEntry>& entries) {
    if (entries.empty())
        return r;
    const QFontMetrics fm = p.fontMetrics();
    int textWidth = 0;
    for (const LegendEntry& e : entries)
        textWidth = std::max(textWidth, fm.horizontalAdvance(e.text));
    const int pad = 4;
    const int rowHeight = fm.height();
    const int width = pad + kLegendSymbol + pad + textWidth + pad;
    const int height = pad + rowHeight * static_cast<int>(entries.size()) + pad;
    const QRect box(r.right() - width - 2, r.top(), width, std::min(height, r.height() - 2));

    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 96));
    p.drawRect(box.translated(2, 2));  // the legend's shadow
    p.setPen(Qt::black);
    p.setBrush(Qt::white);
    p.drawRect(box);
    p.setClipRect(box);
    int y = box.top() + pad;
    for (const LegendEntry& e : entries) {
        const QRect symbol(box.left() + pad, y + (rowHeight - 8) / 2, kLegendSymbol, 8);
        p.setBrush(e.color);
        p.drawRect(symbol);
        p.drawText(QRect(symbol.right() + pad + 1, y, textWidth + pad, rowHeight),
                   Qt::AlignLeft | Qt::AlignVCenter, e.text);
        y += rowHeight;
    }
    p.restore();

    r.setRight(box.left() - kLegendGap);
    return r;
}

// Where the series' values go on the screen: the value area of the plot's front face, and the
// offset of the back plane on which the series are drawn.
struct Frame {
    QRectF area;  // value range -> this rectangle (front plane)
    QPointF depth;
    const Axis* x = nullptr;
    const Axis* y = nullptr;

    QPointF Front(double vx, double vy) const {
        return {area.left() + x->Fraction(vx) * area.width(), area.bottom() - y->Fraction(vy) * area.height()};
    }
    QPointF Back(double vx, double vy) const { return Front(vx, vy) + depth; }
};

void DrawLineSeries(QPainter& p, const TChartSeries& s, const Frame& f) {
    const double mx = s.XValues.Multiplier;
    const double my = s.YValues.Multiplier;
    std::optional<QPointF> previous;
    TColor penColor = clNone;
    auto use = [&](TColor c) {
        if (c != penColor) {
            p.setPen(QPen(ToQColor(c), 1));
            penColor = c;
        }
    };
    s.Points().ForEachGroup([&](const PointGroup& g) {
        const QPointF first = f.Back(g.First().X * mx, g.First().Y * my);
        if (previous && g.First().Color != clNone) {
            use(g.First().Color);
            p.drawLine(*previous, first);
        }
        const double x = first.x();
        g.ForEachStep([&](const GroupStep& step) {
            if (step.Color == clNone)
                return;
            const QPointF from(x, f.Back(0.0, step.FromY * my).y());
            const QPointF to(x, f.Back(0.0, step.ToY * my).y());
            if (std::lround(from.y()) == std::lround(to.y()))
                return;  // within one pixel, where the neighbouring segments end anyway
            use(step.Color);
            p.drawLine(from, to);
        });
        previous = f.Back(g.Last().X * mx, g.Last().Y * my);
    });
}

void DrawMarks(QPainter& p, const TChartSeries& s, const Frame& f) {
    const double mx = s.XValues.Multiplier;
    const double my = s.YValues.Multiplier;
    const int h = std::max(s.Pointer.HorizSize, 0);
    const int v = std::max(s.Pointer.VertSize, 0);
    p.save();
    p.setPen(Qt::black);
    if (s.Pointer.Style == psCircle)
        p.setRenderHint(QPainter::Antialiasing, true);
    s.Points().ForEachGroup([&](const PointGroup& g) {
        const double x = f.Back(g.First().X * mx, 0.0).x();
        g.ForEachMark([&](const GroupMark& m) {
            if (m.Color == clNone)
                return;
            const QPoint c(static_cast<int>(std::lround(x)),
                           static_cast<int>(std::lround(f.Back(0.0, m.Y * my).y())));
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
    fill(chart.BottomWall,
         QPolygon({front.bottomLeft(), back.bottomLeft(), back.bottomRight(), front.bottomRight()}));
}

}  // namespace

void PaintChart(QPainter& p, const TChart& chart, QRect rect) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setClipRect(rect);

    QRect r = rect;
    DrawBevel(p, r, chart);
    DrawBackground(p, r, chart);
    const int border = std::max(chart.BorderWidth, 0);
    r.adjust(border, border, -border, -border);
    r = DrawTitle(p, r, chart);
    r = DrawLegend(p, r, LegendEntries(chart));

    // The axes span every point of every series; a visible pointer that inflates the margins keeps
    // a mark's half size plus one pixel between the outermost points and the plot's edge.
    Axis ax, ay;
    int marginX = 1, marginY = 1;
    for (int k = 0; k < chart.SeriesCount(); ++k) {
        const TChartSeries& s = chart.Series(k);
        if (s.Count() == 0)
            continue;
        const SeriesPoints& pts = s.Points();
        const double x1 = pts.MinX() * s.XValues.Multiplier, x2 = pts.MaxX() * s.XValues.Multiplier;
        const double y1 = pts.MinY() * s.YValues.Multiplier, y2 = pts.MaxY() * s.YValues.Multiplier;
        Include(ax, std::min(x1, x2), std::max(x1, x2));
        Include(ay, std::min(y1, y2), std::max(y1, y2));
        if (s.Pointer.Visible && s.Pointer.InflateMargins) {
            marginX = std::max(marginX, s.Pointer.HorizSize + 1);
            marginY = std::max(marginY, s.Pointer.VertSize + 1);
        }
    }
    Widen(ax);
    Widen(ay);

    // Lay the plot out: the left axis' labels need the y ticks, which need the plot's height.
    const QFontMetrics fm = p.fontMetrics();
    const int bottomRoom = kTickLength + kLabelGap + fm.height();
    const int topRoom = fm.height() / 2;  // the top label is centred on its tick
    QRect plot(r.left(), r.top() + topRoom, r.width(), r.height() - topRoom - bottomRoom);
    PlaceTicks(ay, plot.height() / (2 * fm.height()));
    plot.setLeft(plot.left() + WidestLabel(ay, fm) + kLabelGap + kTickLength);
    plot.setRight(plot.right() - fm.averageCharWidth() * 2);  // the last x label is centred on its tick

    // The 3-D box: its depth, in percent of the plot's width, runs back to the right and up.
    QPoint depth;
    if (chart.View3D && chart.Chart3DPercent > 0) {
        const double d = plot.width() * chart.Chart3DPercent / 100.0 * chart.View3DOptions.Zoom / 100.0;
        const double down = std::clamp(360.0 - chart.View3DOptions.Elevation, 0.0, 90.0);
        const double toRadians = std::numbers::pi / 180.0;
        depth = QPoint(static_cast<int>(std::lround(d * std::sin(kBoxRotation * toRadians))),
                       -static_cast<int>(std::lround(d * std::sin(down * toRadians))));
        plot.adjust(0, -depth.y(), -depth.x(), 0);
    }
    PlaceHorizontalTicks(ax, plot.width(), fm);
    if (plot.width() < 4 || plot.height() < 4) {
        p.restore();
        return;
    }

    Frame f;
    f.area = QRectF(plot).adjusted(marginX, marginY, -marginX, -marginY);
    f.depth = depth;
    f.x = &ax;
    f.y = &ay;
    const QRect back = plot.translated(depth);

    if (chart.View3D && chart.View3DWalls)
        DrawWalls(p, chart, plot, depth);

    // Grid on the back plane, one line per tick.
    p.setPen(QPen(kGridColor, 1, Qt::DotLine));
    for (double v : ay.ticks) {
        const int y = static_cast<int>(std::lround(f.Back(0.0, v).y()));
        p.drawLine(back.left(), y, back.right(), y);
    }
    for (double v : ax.ticks) {
        const int x = static_cast<int>(std::lround(f.Back(v, 0.0).x()));
        p.drawLine(x, back.top(), x, back.bottom());
    }

    // The axes: the front's left and bottom edges, with the box's edges running back from them.
    p.setPen(QPen(Qt::black, 1));
    p.drawLine(plot.bottomLeft(), plot.topLeft());
    p.drawLine(plot.bottomLeft(), plot.bottomRight());
    if (!depth.isNull()) {
        p.drawLine(plot.topLeft(), back.topLeft());
        p.drawLine(plot.bottomLeft(), back.bottomLeft());
        p.drawLine(plot.bottomRight(), back.bottomRight());
        p.drawLine(back.bottomLeft(), back.topLeft());
        p.drawLine(back.bottomLeft(), back.bottomRight());
    }
    for (double v : ay.ticks) {
        const int y = static_cast<int>(std::lround(f.Front(0.0, v).y()));
        p.drawLine(plot.left() - kTickLength, y, plot.left(), y);
        const QString label = TickLabel(ay, v);
        const int right = plot.left() - kTickLength - kLabelGap;
        p.drawText(QRect(r.left(), y - fm.height() / 2, right - r.left(), fm.height()),
                   Qt::AlignRight | Qt::AlignVCenter, label);
    }
    for (double v : ax.ticks) {
        const int x = static_cast<int>(std::lround(f.Front(v, 0.0).x()));
        p.drawLine(x, plot.bottom(), x, plot.bottom() + kTickLength);
        const QString label = TickLabel(ax, v);
        const int w = fm.horizontalAdvance(label);
        p.drawText(QRect(x - w / 2 - 1, plot.bottom() + kTickLength + kLabelGap, w + 2, fm.height()),
                   Qt::AlignHCenter | Qt::AlignTop, label);
    }

    // The series, in the order of the list: a later one is drawn over an earlier one.
    p.setClipRect(back.adjusted(-marginX, -marginY, marginX + 1, marginY + 1).intersected(rect));
    for (int k = 0; k < chart.SeriesCount(); ++k) {
        const TChartSeries& s = chart.Series(k);
        if (s.Count() == 0)
            continue;
        if (s.JoinsPoints())
            DrawLineSeries(p, s, f);
        if (s.Pointer.Visible)
            DrawMarks(p, s, f);
    }
    p.restore();
}

QImage RenderChart(const TChart& chart, QSize size) {
    QImage image(size, QImage::Format_RGB32);
    if (image.isNull())
        return image;
    image.fill(Qt::white);
    QPainter p(&image);
    PaintChart(p, chart, image.rect());
    return image;
}

ChartView::ChartView(QWidget* parent) : QWidget(parent) {}

ChartView::~ChartView() {
    if (chart_)
        chart_->SetOnChange({});
}

void ChartView::SetChart(TChart* chart) {
    if (chart == chart_)
        return;
    if (chart_)
        chart_->SetOnChange({});
    chart_ = chart;
    if (chart_)
        chart_->SetOnChange([this] { update(); });  // update() coalesces: one repaint per command
    update();
}

// The size of the window's chart, at which the axes' labels and the legend read well.
QSize ChartView::sizeHint() const { return {465, 337}; }
QSize ChartView::minimumSizeHint() const { return {160, 120}; }

void ChartView::paintEvent(QPaintEvent* /*event*/) {
    QPainter p(this);
    if (chart_)
        PaintChart(p, *chart_, rect());
    else
        p.fillRect(rect(), palette().window());
}

}  // namespace chart
