#include "app/main_icon.h"

#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QPolygon>

#include <utility>

namespace app {

namespace {

// The colours, each one of the 16 of a 4-bit icon.
const QColor White(255, 255, 255);
const QColor Silver(192, 192, 192);
const QColor Gray(128, 128, 128);
const QColor Navy(0, 0, 128);
const QColor Teal(0, 128, 128);
const QColor Maroon(128, 0, 0);

// The two profiles, y growing downwards from the top, 0 at y = 26 just above the x axis. Early:
// narrow and high; late: the same heat spread wider and lower. As lines, through nodes 4 units
// apart; as points, at nodes 6 units apart, so that the marks stand apart. Even coordinates and
// areas of whole even units keep the marks, the frame and the axis on whole pixels at 16 pixels as
// at 32 and above.
const QPolygon EarlyLine{{8, 26}, {12, 20}, {16, 6}, {20, 20}, {24, 26}};
const QPolygon LateLine{{4, 26}, {8, 22}, {12, 16}, {16, 14}, {20, 16}, {24, 22}, {28, 26}};
const QPolygon EarlyPoints{{4, 26}, {10, 24}, {16, 6}, {22, 24}, {28, 26}};
const QPolygon LatePoints{{10, 18}, {16, 12}, {22, 18}};

// A square mark of 4 x 4 units centred on each node.
void DrawMarks(QPainter& p, const QPolygon& nodes, const QColor& colour) {
    for (const QPoint& node : nodes)
        p.fillRect(QRect(node.x() - 2, node.y() - 2, 4, 4), colour);
}

}  // namespace

void PaintMainIcon(QPainter& p, IconStyle style) {
    p.fillRect(QRect(0, 0, 32, 32), Gray);  // the frame, two units wide
    p.fillRect(QRect(2, 2, 28, 28), White);
    for (const int x : {10, 16, 22})
        p.fillRect(QRect(x, 4, 1, 24), Silver);  // the grid
    p.fillRect(QRect(2, 28, 28, 2), Gray);       // the x axis, below the nodes' row
    if (style == IconStyle::Points) {
        DrawMarks(p, LatePoints, Teal);
        DrawMarks(p, EarlyPoints, Maroon);
        return;
    }
    p.save();
    // Lines of an odd width centred on the nodes: an aliased pen at integer coordinates covers the
    // pixel right of and below the point and as many either side, an antialiased or vector pen is
    // centred on the point, so it draws half a unit on to cover the same pixels.
    if (p.testRenderHint(QPainter::Antialiasing))
        p.translate(0.5, 0.5);
    for (const auto& [profile, colour] : {std::pair{&LateLine, Teal}, std::pair{&EarlyLine, Maroon}}) {
        p.setPen(QPen(colour, 3, Qt::SolidLine, Qt::FlatCap, Qt::BevelJoin));
        p.drawPolyline(*profile);
    }
    p.restore();
}

QIcon MainIcon(IconStyle style) {
    QImage image(32, 32, QImage::Format_ARGB32);
    QPainter p(&image);
    // No antialiasing: every pixel stays one of the few colours of the drawing.
    p.setRenderHint(QPainter::Antialiasing, false);
    PaintMainIcon(p, style);
    p.end();
    return QIcon(QPixmap::fromImage(image));
}

}  // namespace app
