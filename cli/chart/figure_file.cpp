#include "cli/chart/figure_file.h"

#include <QFont>
#include <QImage>
#include <QImageWriter>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QRect>
#include <QSaveFile>
#include <QSize>
#include <QSvgGenerator>
#include <QtMath>

#include "platform/chart/chart_paint.h"

namespace cli {

namespace {

// The density at which a picture of width x height pixels is meant to be seen: 96 dots per inch,
// the screen's own, so that a figure drawn at scale 2 prints at the same size with twice the detail.
constexpr double DotsPerInch = 96.0;
constexpr double MetresPerInch = 0.0254;

std::string Failure(const LumbraFigureFile& file, const QString& reason) {
    return "Cannot write the chart to '" + std::string(file.path) + "': " + reason.toStdString();
}

bool WritePng(const chart::TChart& chart, const LumbraFigureFile& file, QSaveFile& out, QString& reason) {
    QImage image = DrawChartImage(chart, file);
    if (image.isNull()) {
        reason = "Not enough memory for a picture of that size";
        return false;
    }
    // The file's resolution, set only now: the painter sizes the fonts by the image's density,
    // which must stay the screen's while the chart is drawn, or the texts would grow twice.
    const int dotsPerMetre = qRound(DotsPerInch / MetresPerInch * file.scale);
    image.setDotsPerMeterX(dotsPerMetre);
    image.setDotsPerMeterY(dotsPerMetre);
    QImageWriter writer(&out, "png");
    if (!writer.write(image)) {
        reason = writer.errorString();
        return false;
    }
    return true;
}

// Draws the chart on a vector device writing into out, in the chart's own width x height units.
bool PaintVector(QPaintDevice& device, const chart::TChart& chart, const LumbraFigureFile& file, QSaveFile& out,
                 QString& reason) {
    QPainter painter;
    if (!painter.begin(&device)) {
        reason = out.errorString();
        return false;
    }
    if (file.format == LumbraFigureSvg)  // the generic family, which every SVG viewer knows
        painter.setFont(QFont(QStringLiteral("sans-serif"), painter.font().pointSize()));
    chart::PaintChart(painter, chart, QRect(0, 0, file.width, file.height));
    return painter.end();
}

bool WriteSvg(const chart::TChart& chart, const LumbraFigureFile& file, QSaveFile& out, QString& reason) {
    QSvgGenerator svg;
    svg.setOutputDevice(&out);
    svg.setSize(QSize(file.width, file.height));
    svg.setViewBox(QRect(0, 0, file.width, file.height));
    svg.setResolution(qRound(DotsPerInch));
    svg.setTitle("Chart");
    return PaintVector(svg, chart, file, out, reason);
}

// One page exactly the chart's size, without margins, at the screen's density: a pixel of the
// window is a 1/96 inch on the page.
bool WritePdf(const chart::TChart& chart, const LumbraFigureFile& file, QSaveFile& out, QString& reason) {
    QPdfWriter pdf(&out);
    pdf.setCreator("lumbra-cli");
    pdf.setTitle("Chart");
    pdf.setResolution(qRound(DotsPerInch));
    const QSizeF points(file.width * 72.0 / DotsPerInch, file.height * 72.0 / DotsPerInch);
    pdf.setPageLayout(QPageLayout(QPageSize(points, QPageSize::Point, QString(), QPageSize::ExactMatch),
                                  QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
    return PaintVector(pdf, chart, file, out, reason);
}

}  // namespace

// The picture at scale times the pixel density: lines, texts and marks all grow with it, as the
// painter draws in the chart's own width x height units.
QImage DrawChartImage(const chart::TChart& chart, const LumbraFigureFile& file) {
    const QSize pixels(qRound(file.width * file.scale), qRound(file.height * file.scale));
    QImage image(pixels, QImage::Format_RGB32);
    if (image.isNull())
        return image;
    image.setDevicePixelRatio(file.scale);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        chart::PaintChart(painter, chart, QRect(0, 0, file.width, file.height));
    }
    return image;
}

std::string WriteChartFile(const chart::TChart& chart, const LumbraFigureFile& file) {
    QSaveFile out(QString::fromLocal8Bit(file.path));
    if (!out.open(QIODevice::WriteOnly))
        return Failure(file, out.errorString());
    QString reason;
    bool drawn = false;
    switch (file.format) {
    case LumbraFigurePng:
        drawn = WritePng(chart, file, out, reason);
        break;
    case LumbraFigureSvg:
        drawn = WriteSvg(chart, file, out, reason);
        break;
    case LumbraFigurePdf:
        drawn = WritePdf(chart, file, out, reason);
        break;
    default:
        reason = "Unknown file format";
        break;
    }
    if (!drawn) {
        out.cancelWriting();
        return Failure(file, reason.isEmpty() ? out.errorString() : reason);
    }
    // The writers report a full disk only here, when the buffered rest reaches the file.
    if (!out.commit())
        return Failure(file, out.errorString());
    return {};
}

}  // namespace cli
