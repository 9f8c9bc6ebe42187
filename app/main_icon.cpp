#include "app/main_icon.h"

#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QPolygon>

namespace app {

void PaintMainIcon(QPainter& p) {
    p.fillRect(QRectF(0, 0, 32, 32), QColor(0, 0, 255));
    p.save();
    // An aliased one-unit pen at integer coordinates fills the pixel right of and below the point;
    // an antialiased or vector pen is centred on the point, so it draws half a unit on to cover the
    // same pixels.
    if (p.testRenderHint(QPainter::Antialiasing))
        p.translate(0.5, 0.5);
    p.setPen(QColor(0, 0, 128));
    p.drawRect(0, 0, 31, 31);
    p.setPen(QColor(0, 255, 255));
    p.drawLine(3, 27, 28, 27);  // the x axis
    // The profile at two times: narrow and high (yellow), wider and lower (red).
    const QPolygon early{{5, 27}, {9, 26}, {12, 20}, {14, 10}, {16, 6}, {18, 10}, {20, 20}, {23, 26}, {27, 27}};
    const QPolygon late{{3, 27}, {7, 25}, {10, 19}, {13, 14}, {16, 12}, {19, 14}, {22, 19}, {25, 25}, {29, 27}};
    p.setPen(QPen(QColor(255, 0, 0), 2));
    p.drawPolyline(late);
    p.setPen(QPen(QColor(255, 255, 0), 2));
    p.drawPolyline(early);
    p.restore();
}

QIcon MainIcon() {
    QImage image(32, 32, QImage::Format_ARGB32);
    QPainter p(&image);
    // No antialiasing: every pixel stays one of the few colours of the drawing.
    p.setRenderHint(QPainter::Antialiasing, false);
    PaintMainIcon(p);
    p.end();
    return QIcon(QPixmap::fromImage(image));
}

}  // namespace app
