#pragma once
// The one conversion of a colour into Qt's: the forms and the chart's view both draw with it, so
// that a system colour looks the same wherever it is used. Needs Qt's GUI module only.

#include <QColor>

#include "platform/graphics/graphics.h"

namespace forms {

// RGB colours as they are; a system colour by its value on a classic desktop of the kind the
// descriptions were drawn on (clActiveCaption: the light steel blue of an active title bar;
// clWindowText and any other: black). clNone has no look: it is the caller's to draw nothing.
inline QColor ToQColor(graphics::TColor color) {
    if (graphics::IsSystemColor(color))
        return color == graphics::clActiveCaption ? QColor(153, 180, 209) : QColor(0, 0, 0);
    return QColor(graphics::RedOf(color), graphics::GreenOf(color), graphics::BlueOf(color));
}

}  // namespace forms
