// The chart's drawing, checked by its pixels: background, the points' own colours, whole marks at
// the plot's edges, repaints on new points. Also writes the pictures of the two programs' charts
// after a graph command next to the test, for a look by eye.
#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QEvent>
#include <QImage>
#include <QObject>
#include <QPainter>
#include <QSvgGenerator>
#include <QXmlStreamReader>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/chart_setup.h"
#include "app/window_description.h"
#include "output/plot_layers.h"
#include "platform/chart/chart_paint.h"
#include "platform/chart/chart_view.h"
#include "platform/chart/tchart.h"
#include "platform/rtl/exception.h"
#include "solver/solver.h"
#include "tests/support/pixel_probe.h"

namespace chart {
namespace {

using lumbra_test::BoundsOf;
using lumbra_test::CountColour;
using lumbra_test::LeftOfLegend;

class ChartViewTest : public ::testing::Test {
protected:
    // The window's chart settings.
    static void SetUpLikeTheWindow(TChart& c) {
        c.Gradient.Visible = true;
        c.Gradient.StartColor = clBlue;
        c.Gradient.EndColor = clAqua;
        c.Title.Text.Add("");
        c.Chart3DPercent = 5;
        c.View3DOptions.Elevation = 343;
        c.View3DOptions.Zoom = 101;
        c.View3DWalls = false;
        c.BackWall.Color = clNone;
        c.BackWall.Brush = {clWhite, bsClear};
        c.LeftWall.Color = 0x00FF3E9E;
        c.BottomWall.Color = 0x008C0046;
        c.BevelWidth = 5;
        c.BorderWidth = 10;
    }

    // The series of the window's chart, in its order: index 7 is Series20.
    template <class Series>
    static void AddSeries(TChart& c, int n) {
        const struct {
            const char* name;
            TColor color;
        } series[] = {{"Series1", clRed},    {"Series2", clGreen},   {"Series3", clYellow},  {"Series4", clBlue},
                      {"Series5", clWhite},  {"Series6", clGray},    {"Series7", clFuchsia}, {"Series20", clRed},
                      {"Series8", clTeal},   {"Series9", clNavy},    {"Series10", clMaroon}, {"Series11", clLime},
                      {"Series12", clOlive}, {"Series13", clPurple}, {"Series14", clSilver}, {"Series15", clAqua},
                      {"Series16", clBlack}, {"Series17", clRed},    {"Series18", clRed},    {"Series19", clRed},
                      {"Series21", clRed},   {"Series22", clGreen}};
        for (int k = 0; k < n; ++k) {
            auto& s = c.AddSeries(std::make_unique<Series>());
            s.Name = series[k].name;
            s.SeriesColor = series[k].color;
        }
    }

    static void Save(const QImage& image, const char* file) {
        image.save(QString::fromUtf8(LUMBRA_TEST_OUTPUT_DIR "/") + QString::fromUtf8(file));
    }
};

TEST_F(ChartViewTest, BackgroundIsTheGradientInsideTheBevelAndBorder) {
    TChart c;
    SetUpLikeTheWindow(c);
    const QImage image = RenderChart(c, QSize(465, 337));
    ASSERT_EQ(image.size(), QSize(465, 337));
    const int inside = 5 + 10 + 2;  // bevel, border, and a little
    for (const QPoint at : {QPoint(inside, inside), QPoint(image.width() - 1 - inside, inside)}) {
        const QColor top = image.pixelColor(at);
        EXPECT_LT(top.red(), 20);
        EXPECT_LT(top.green(), 30);
        EXPECT_GT(top.blue(), 240);
    }
    for (const QPoint at : {QPoint(inside, image.height() - 1 - inside),
                            QPoint(image.width() - 1 - inside, image.height() - 1 - inside)}) {
        const QColor bottom = image.pixelColor(at);
        EXPECT_LT(bottom.red(), 20);
        EXPECT_GT(bottom.green(), 225);
        EXPECT_GT(bottom.blue(), 240);
    }
    // The raised bevel: light at the top-left edge, dark at the bottom-right.
    EXPECT_EQ(image.pixelColor(2, 100), QColor(255, 255, 255));
    EXPECT_EQ(image.pixelColor(image.width() - 3, 100), QColor(128, 128, 128));
}

// Each segment is drawn in the colour of the point it leads to, not in the series' own colour.
TEST_F(ChartViewTest, LinesTakeTheColourOfThePointTheyLeadTo) {
    TChart c;
    SetUpLikeTheWindow(c);
    c.Legend.Visible = false;
    auto& s = c.AddSeries(std::make_unique<TLineSeries>());
    s.SeriesColor = clFuchsia;
    s.AddXY(0, 0, "", clRed);     // the first point: no segment leads to it
    s.AddXY(1, 1, "", clLime);    // a rising segment, lime
    s.AddXY(2, 0, "", clYellow);  // a falling one, yellow
    const QImage image = RenderChart(c, QSize(465, 337));
    Save(image, "chart_lines.png");

    EXPECT_EQ(CountColour(image, qRgb(255, 0, 255)), 0);
    const QRect lime = BoundsOf(image, qRgb(0, 255, 0));
    const QRect yellow = BoundsOf(image, qRgb(255, 255, 0));
    ASSERT_FALSE(lime.isEmpty());
    ASSERT_FALSE(yellow.isEmpty());
    EXPECT_GT(lime.width(), 120);
    EXPECT_GT(lime.height(), 150);
    EXPECT_LT(lime.right(), yellow.left() + 3);  // the rising half lies left of the falling one
    EXPECT_NEAR(lime.top(), yellow.top(), 2);
    EXPECT_NEAR(lime.bottom(), yellow.bottom(), 2);
}

// Marks at the extreme points are whole: the margins leave room for half a mark and a pixel.
TEST_F(ChartViewTest, PointMarksAtThePlotsEdgesAreWhole) {
    TChart c;
    SetUpLikeTheWindow(c);
    c.Legend.Visible = false;
    auto& s = c.AddSeries(std::make_unique<TPointSeries>());
    s.AddXY(-3, 0, "", clRed);
    s.AddXY(5, 0.5, "", clLime);
    s.AddXY(5, 0.5, "", clLime);  // the same mark twice paints the same
    s.AddXY(9, 1, "", clYellow);
    const QImage image = RenderChart(c, QSize(465, 337));
    const int inner = (2 * s.Pointer.HorizSize - 1) * (2 * s.Pointer.VertSize - 1);
    EXPECT_EQ(CountColour(image, qRgb(255, 0, 0)), inner);
    EXPECT_EQ(CountColour(image, qRgb(0, 255, 0)), inner);
    EXPECT_EQ(CountColour(image, qRgb(255, 255, 0)), inner);
    EXPECT_LT(BoundsOf(image, qRgb(255, 0, 0)).center().x(), BoundsOf(image, qRgb(255, 255, 0)).center().x());
    EXPECT_GT(BoundsOf(image, qRgb(255, 0, 0)).center().y(), BoundsOf(image, qRgb(255, 255, 0)).center().y());
}

TEST_F(ChartViewTest, AnEmptyChartAndATinyOneDrawWithoutPoints) {
    TChart c;
    SetUpLikeTheWindow(c);
    AddSeries<TLineSeries>(c, 22);
    Save(RenderChart(c, QSize(465, 337)), "chart_empty.png");
    const QImage tiny = RenderChart(c, QSize(12, 9));
    EXPECT_EQ(tiny.size(), QSize(12, 9));
    EXPECT_TRUE(RenderChart(c, QSize(0, 0)).isNull());
}

class PaintCounter : public QObject {
public:
    int paints = 0;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            ++paints;
        return QObject::eventFilter(watched, event);
    }
};

TEST_F(ChartViewTest, ViewRepaintsWhenPointsAreAddedAndLetsGoOfTheChart) {
    TChart c;
    SetUpLikeTheWindow(c);
    AddSeries<TLineSeries>(c, 1);
    PaintCounter counter;
    {
        ChartView view;
        view.installEventFilter(&counter);
        view.SetChart(&c);
        EXPECT_EQ(view.sizeHint(), QSize(465, 337));
        view.resize(view.sizeHint());
        view.show();
        QApplication::processEvents();
        const int afterShow = counter.paints;
        QApplication::processEvents();
        EXPECT_EQ(counter.paints, afterShow);  // nothing changed, nothing painted
        for (int k = 0; k < 50; ++k)
            c.Series(0).AddXY(k, k % 7, "", clRed);
        QApplication::processEvents();
        EXPECT_EQ(counter.paints, afterShow + 1);  // one repaint for the lot
        const QImage shown = view.grab().toImage();
        EXPECT_GT(CountColour(shown, qRgb(255, 0, 0)), 50);
    }
    c.Series(0).AddXY(60, 1, "", clRed);  // the view is gone: nobody to tell
}

// The two programs' charts after one graph command, for a look by eye.
TEST_F(ChartViewTest, RendersThePlotOfBothPrograms) {
    solver::SolverState s;
    s.Sigma = 2.0;
    solver::RunComputation(s);

    TChart lines;
    SetUpLikeTheWindow(lines);
    AddSeries<TLineSeries>(lines, 22);
    output::PlotLayers(s, lines);
    const QImage lumbra = RenderChart(lines, QSize(465, 337));
    Save(lumbra, "chart_lumbra.png");
    EXPECT_GT(CountColour(lumbra, qRgb(0, 255, 0)), 200);  // layers 1..9
    EXPECT_GT(CountColour(lumbra, qRgb(0, 128, 0)), 20);   // the reference steps at layer 10

    TChart points;
    SetUpLikeTheWindow(points);
    AddSeries<TPointSeries>(points, 6);
    try {
        output::PlotLayers(s, points);
    } catch (const std::exception&) {
        // the list error at series 6, as in the program; layers 0..5 are there
    }
    const QImage dotrell = RenderChart(points, QSize(465, 337));
    Save(dotrell, "chart_dotrell.png");
    EXPECT_GT(CountColour(dotrell, qRgb(255, 0, 0)), 10 * 20);  // ten whole layer-0 marks at least
}

// The texts of the chart as PaintChart draws it into an SVG file, in their order.
std::vector<std::string> DrawnTexts(const TChart& c, QSize size) {
    QBuffer file;
    file.open(QIODevice::WriteOnly);
    QSvgGenerator svg;
    svg.setOutputDevice(&file);
    svg.setSize(size);
    svg.setViewBox(QRect(QPoint(0, 0), size));
    QPainter painter(&svg);
    PaintChart(painter, c, QRect(QPoint(0, 0), size));
    painter.end();
    std::vector<std::string> texts;
    QXmlStreamReader xml(file.data());
    while (!xml.atEnd())
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == u"text")
            texts.push_back(xml.readElementText(QXmlStreamReader::IncludeChildElements).trimmed().toStdString());
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    return texts;
}

// The legend lists the series that the graph command filled, in their order, and no empty one:
// Lumbra's graph command fills 11 of its 22 series, Dotrell's all 6 before its list error.
TEST_F(ChartViewTest, TheLegendListsTheSeriesTheGraphCommandFilled) {
    const struct {
        const app::WindowDescription& Window;
        std::size_t Filled;
    } programs[] = {{app::LumbraWindow(), 11}, {app::DotrellWindow(), 6}};
    for (const auto& program : programs) {
        solver::SolverState s;
        s.Sigma = 2.0;
        solver::RunComputation(s);
        TChart c;
        app::SetUpChart(c, program.Window);
        try {
            output::PlotLayers(s, c);
        } catch (const rtl::Exception&) {
            // Dotrell's list error: the series before it keep their points
        }
        std::vector<std::string> names, filled;
        for (int k = 0; k < c.SeriesCount(); ++k) {
            const TChartSeries& series = c.Series(k);
            names.push_back(series.Title.empty() ? series.Name : series.Title);
            if (series.Count() > 0)
                filled.push_back(names.back());
        }
        SCOPED_TRACE(std::to_string(names.size()) + " series");
        ASSERT_EQ(filled.size(), program.Filled);
        std::vector<std::string> legend;
        for (const std::string& text : DrawnTexts(c, QSize(465, 337)))
            if (std::find(names.begin(), names.end(), text) != names.end())
                legend.push_back(text);
        EXPECT_EQ(legend, filled);
    }
}

// The window's own chart after a graph command, for sigmas from every regime that computes: each
// layer's colour is on the chart, and the points spread over most of the plot whatever the size
// of the solution (its peak is about 1e-72 at sigma 0.03, and near 2 for the large ones).
TEST_F(ChartViewTest, EverySigmaThatComputesIsShownAcrossThePlot) {
    const double sigmas[] = {1e-4, 0.01, 0.03, 0.05, 0.3, 1, 2, 10, 1e10, -2.5, -4, -1e6};
    // Layer 0, layers 1..9, layer 10 and the reference.
    const QRgb layers[] = {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(255, 255, 0), qRgb(0, 128, 0)};
    for (const double sigma : sigmas) {
        SCOPED_TRACE(testing::Message() << "sigma " << sigma);
        solver::SolverState s;
        s.Sigma = sigma;
        ASSERT_NO_THROW(solver::RunComputation(s));
        TChart c;
        app::SetUpChart(c, app::LumbraWindow());
        output::PlotLayers(s, c);
        const QImage whole = RenderChart(c, QSize(465, 337));
        Save(whole, ("chart_sigma_" + std::to_string(sigma) + ".png").c_str());
        const QImage image = LeftOfLegend(whole);
        ASSERT_LT(image.width(), 400);
        // The plot is about 300 x 250 pixels beside the legend; nodes 1..10 span 90 % of its width.
        QRect all;
        bool allZero = true;
        for (int i = 0; i <= 10; ++i)
            for (int n = 0; n <= 10; ++n)
                allZero = allZero && s.U[i][n] == 0.0 && s.Y[i][n] == 0.0;
        if (allZero) {
            // The smallest sigmas underflow to zero everywhere: one flat line across the middle,
            // where the last series drawn (layer 10) covers the others.
            const QRect flat = BoundsOf(image, layers[2]);
            EXPECT_GT(flat.width(), 240) << flat.width();
            EXPECT_LE(flat.height(), 2);
            EXPECT_NEAR(flat.center().y(), 337 / 2, 30);
            continue;
        }
        // Layer 0 is drawn first: where layer 1 lies on it to the pixel (the smallest sigmas hardly
        // move in time) the later lines cover it, as they would on any chart.
        double highest = 0.0, moved = 0.0;
        for (int i = 1; i <= 10; ++i) {
            highest = std::max({highest, std::abs(s.U[i][0]), std::abs(s.Y[i][10])});
            moved = std::max(moved, std::abs(s.U[i][1] - s.U[i][0]));
        }
        const bool layer0Shows = moved > highest * 0.02;
        for (const QRgb colour : layers) {
            const QRect bounds = BoundsOf(image, colour);
            if (colour != layers[0] || layer0Shows) {
                EXPECT_FALSE(bounds.isEmpty()) << "no pixel of " << std::hex << colour;
            }
            all |= bounds;
        }
        EXPECT_GT(all.width(), 240) << all.width();
        EXPECT_GT(all.height(), 180) << all.height();
        // The axis spans every series: the highest of layers 1..9 (lime) sits where its value puts
        // it between the lowest and the highest point of all. An axis that spans only some series
        // clips the others and lifts it to the top; a later line drawn over its apex only lowers it.
        double lowest = 0.0, top = 0.0, limeTop = -1e300;
        for (int i = 1; i <= 10; ++i) {
            for (int n = 0; n <= 10; ++n) {
                lowest = std::min(lowest, s.U[i][n]);
                top = std::max(top, s.U[i][n]);
                if (n >= 1 && n <= 9)
                    limeTop = std::max(limeTop, s.U[i][n]);
            }
            lowest = std::min(lowest, s.Y[i][10]);
            top = std::max(top, s.Y[i][10]);
        }
        const QRect lime = BoundsOf(image, layers[1]);
        const double drawn = double(all.bottom() - lime.top()) / (all.bottom() - all.top());
        const double expected = (limeTop - lowest) / (top - lowest);
        EXPECT_LE(drawn, expected + 0.03);
        EXPECT_GE(drawn, expected - 0.1);
    }
}

// The highest point is in the earlier series: the axis must reach it, not only the last series.
TEST_F(ChartViewTest, TheAxesSpanEverySeriesNotOnlyTheLast) {
    TChart c;
    SetUpLikeTheWindow(c);
    c.Legend.Visible = false;
    AddSeries<TLineSeries>(c, 3);
    c.Series(0).AddXY(0, 0, "", clRed);
    c.Series(0).AddXY(1, 10, "", clRed);
    c.Series(1).AddXY(0, 0, "", clLime);
    c.Series(1).AddXY(1, 1, "", clLime);
    const QImage image = RenderChart(c, QSize(465, 337));
    const QRect high = BoundsOf(image, qRgb(255, 0, 0));
    const QRect low = BoundsOf(image, qRgb(0, 255, 0));
    ASSERT_FALSE(high.isEmpty());
    ASSERT_FALSE(low.isEmpty());
    EXPECT_GT(high.height(), 200);
    EXPECT_NEAR(low.height(), high.height() / 10.0, 4);
    EXPECT_NEAR(low.bottom(), high.bottom(), 2);
}

// A log-log chart of errors against the step, with titles: the lines fall straight across the
// plot, and a value that is not positive leaves its segments out instead of spoiling the axis.
TEST_F(ChartViewTest, LogarithmicAxesWithTitles) {
    TChart c;
    c.Legend.Visible = false;
    c.View3D = false;
    c.LeftAxis.Logarithmic = true;
    c.BottomAxis.Logarithmic = true;
    c.LeftAxis.Title = "max error";
    c.BottomAxis.Title = "h";
    AddSeries<TLineSeries>(c, 2);
    for (const double h : {0.1, 0.05, 0.025, 0.0125, 0.00625}) {
        c.Series(0).AddXY(h, 3 * h * h, "", clRed);  // order 2: eight decades-worth of fall
        c.Series(1).AddXY(h, h == 0.025 ? 0.0 : h, "", clBlue);
    }
    const QImage image = RenderChart(c, QSize(465, 337));
    Save(image, "chart_loglog.png");
    const QRect red = BoundsOf(image, qRgb(255, 0, 0));
    ASSERT_FALSE(red.isEmpty());
    EXPECT_GT(red.width(), 250);
    EXPECT_GT(red.height(), 200);
    // Equal steps of h are equal steps across a logarithmic axis: the line is straight, so its
    // middle point (h = 0.025) lies halfway between its ends.
    const int middleX = red.left() + red.width() / 2;
    int topAtMiddle = -1;
    for (int y = 0; y < image.height() && topAtMiddle < 0; ++y)
        if ((image.pixel(middleX, y) & 0xFFFFFF) == 0xFF0000)
            topAtMiddle = y;
    EXPECT_NEAR(topAtMiddle, red.top() + red.height() / 2, 4);
    // The blue series has a hole where its value is 0: no blue pixel at the middle x.
    const QRect blue = BoundsOf(image, qRgb(0, 0, 255));
    ASSERT_FALSE(blue.isEmpty());
    int bluePixelsAtMiddle = 0;
    for (int y = 0; y < image.height(); ++y)
        bluePixelsAtMiddle += (image.pixel(middleX, y) & 0xFFFFFF) == 0x0000FF;
    EXPECT_EQ(bluePixelsAtMiddle, 0);
    // The titles: dark ink left of the plot's labels and below them.
    auto ink = [](const QImage& part) {
        int n = 0;
        for (int y = 0; y < part.height(); ++y)
            for (int x = 0; x < part.width(); ++x)
                n += qGray(part.pixel(x, y)) < 100;
        return n;
    };
    EXPECT_GT(ink(image.copy(0, 0, 20, image.height())), 20);
    EXPECT_GT(ink(image.copy(0, image.height() - 20, image.width(), 20)), 5);
}

}  // namespace
}  // namespace chart
