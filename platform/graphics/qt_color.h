#pragma once
// The one conversion of a colour into Qt's: the forms and the chart's painter both draw with it, so
// that a system colour looks the same wherever it is used. Needs Qt's GUI module only.

#include <QColor>

#include "platform/graphics/graphics.h"

namespace graphics {

// RGB colours as they are; a system colour by its value on a classic desktop of the kind the
// descriptions were drawn on (clActiveCaption: the light steel blue of an active title bar;
// clWindowText and any other: black). clNone has no look: it is the caller's to draw nothing.
inline QColor ToQColor(TColor color) {
    if (IsSystemColor(color))
        return color == clActiveCaption ? QColor(153, 180, 209) : QColor(0, 0, 0);
    return QColor(RedOf(color), GreenOf(color), BlueOf(color));
}

}  // namespace graphics
