#pragma once
// A program's icon as installed files: PNGs at the hicolor theme's sizes and a scalable SVG, both
// drawn by the icon's own painting code, so the files and the window's icon cannot drift apart.

#include <QByteArray>
#include <QImage>

#include "app/main_icon.h"

namespace packaging {

// The icon at size x size pixels. At 32 it is the window's icon pixel for pixel; other sizes are
// drawn antialiased at their own resolution, not scaled from the 32-pixel bitmap.
QImage RenderIconImage(int size, app::IconStyle style);

// The icon as an SVG document: vector lines on a 32 x 32 view box.
QByteArray RenderIconSvg(app::IconStyle style);

}  // namespace packaging
