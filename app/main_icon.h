#pragma once
// The programs' icon: 32 x 32 pixels in a handful of flat colours (well within 16), drawn once at
// start-up: a heat profile, the bell of the self-similar solution, over its grid on blue.

#include <QIcon>

class QPainter;

namespace app {

QIcon MainIcon();

// Draws the icon on the square (0, 0)-(32, 32), one unit a pixel of the 32 x 32 icon; the painter's
// transformation maps that square to the target (a larger image, an SVG). Antialiased painters get
// the same pixels' centres as the aliased 32 x 32 drawing.
void PaintMainIcon(QPainter& p);

}  // namespace app
