/*
 * Paints the same icon, drawn in 32 x 32 units by app::PaintMainIcon, either into a square raster
 * of the requested size or into an SVG document held in memory.
 */
#include "packaging/icon_render.h"

#include <QBuffer>
#include <QPainter>
#include <QSvgGenerator>

namespace packaging {

QImage RenderIconImage(int size, app::IconStyle style) {
    QImage image(size, size, QImage::Format_ARGB32);
    // A new QImage has uninitialised pixels; unpainted areas would show garbage without this.
    image.fill(Qt::transparent);
    QPainter p(&image);
    // At its own size the icon is the aliased pixel drawing; elsewhere its lines are smoothed.
    p.setRenderHint(QPainter::Antialiasing, size != 32);
    // The floating divisor keeps fractional factors: size 48 scales by 1.5, not 1.
    p.scale(size / 32.0, size / 32.0);
    app::PaintMainIcon(p, style);
    p.end();
    return image;
}

QByteArray RenderIconSvg(app::IconStyle style) {
    QByteArray svg;
    QBuffer buffer(&svg);
    QSvgGenerator generator;
    generator.setOutputDevice(&buffer);
    generator.setSize(QSize(32, 32));
    generator.setViewBox(QRect(0, 0, 32, 32));
    const bool lines = style == app::IconStyle::Lines;
    generator.setTitle(lines ? "Lumbra" : "Dotrell");
    generator.setDescription(lines ? "A heat profile at two times over its grid, as lines"
                                   : "A heat profile at two times over its grid, as points");
    QPainter p(&generator);
    p.setRenderHint(QPainter::Antialiasing, true);
    app::PaintMainIcon(p, style);
    // The generator finishes writing to the buffer when painting ends, so svg is complete only
    // from here.
    p.end();
    return svg;
}

}  // namespace packaging
