#pragma once
// The programs' icons: 32 x 32 pixels drawn once at start-up, in a few calm colours of the 16 that
// a 4-bit icon has (white, silver, gray, navy, teal, maroon): a heat profile at two times, the
// bell of the self-similar solution narrow and high, then wide and low, over its axis. Lumbra
// draws the profiles as lines, as its chart does; Dotrell as points at the nodes, as its chart does.

#include <QIcon>

class QPainter;

namespace app {

enum class IconStyle {
    Lines,   // Lumbra
    Points,  // Dotrell
};

QIcon MainIcon(IconStyle style);

// Draws the icon on the square (0, 0)-(32, 32), one unit a pixel of the 32 x 32 icon; the painter's
// transformation maps that square to the target (a larger image, an SVG). Antialiased painters get
// the same pixels' centres as the aliased 32 x 32 drawing.
void PaintMainIcon(QPainter& p, IconStyle style);

}  // namespace app
