#pragma once
// The Qt forms of the description's fonts, font colours and mouse pointers (platform/graphics).
// A description names the fonts and system colours of the platform it was drawn on; this machine
// has neither, so each is mapped here, in one place, to what looks closest.

#include <QCursor>
#include <QFont>

#include "platform/graphics/qt_color.h"
#include "platform/graphics/graphics.h"

class QWidget;

namespace forms {

using graphics::fsBold;
using graphics::fsItalic;
using graphics::fsUnderline;
using graphics::TColor;
using graphics::ToQColor;
using graphics::TCursor;
using graphics::TFont;
using graphics::TFontStyle;
using graphics::TScrollStyle;

// The family substitutes: "MS Sans Serif" -> "Liberation Sans", "Monotype Corsiva" -> "Z003"
// (a chancery italic of the same kind); any other name is passed to the font matcher as it is.
// The colour is not part of a QFont: it goes to the widget's palette.
QFont ToQFont(const TFont& font);

// Whether the face the font matcher picks for this font has a bold of the font's slant (a face
// that has none is drawn in its one weight, whatever the font asks for).
bool HasBoldFace(const QFont& font);

// Gives a widget the font and its colour as the colour of every kind of text the widget draws.
void ApplyFont(QWidget& widget, const TFont& font);

Qt::CursorShape ToCursorShape(TCursor cursor);

}  // namespace forms
