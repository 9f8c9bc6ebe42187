#include "packaging/icon_render.h"

#include <QBuffer>
#include <QPainter>
#include <QSvgGenerator>

#include "app/main_icon.h"

namespace packaging {

QImage RenderIconImage(int size) {
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    // At its own size the icon is the aliased pixel drawing; elsewhere its lines are smoothed.
    p.setRenderHint(QPainter::Antialiasing, size != 32);
    p.scale(size / 32.0, size / 32.0);
    app::PaintMainIcon(p);
    p.end();
    return image;
}

QByteArray RenderIconSvg() {
    QByteArray svg;
    QBuffer buffer(&svg);
    QSvgGenerator generator;
    generator.setOutputDevice(&buffer);
    generator.setSize(QSize(32, 32));
    generator.setViewBox(QRect(0, 0, 32, 32));
    generator.setTitle("Lumbra");
    generator.setDescription("A heat profile at two times over its grid");
    QPainter p(&generator);
    p.setRenderHint(QPainter::Antialiasing, true);
    app::PaintMainIcon(p);
    p.end();
    return svg;
}

}  // namespace packaging
