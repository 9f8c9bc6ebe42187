#pragma once
// Colours, fonts and mouse pointers as the window descriptions give them, and their Qt forms.
// A description names the fonts and system colours of the platform it was drawn on; this machine
// has neither, so each is mapped here, in one place, to what looks closest.

#include <QColor>
#include <QCursor>
#include <QFont>

#include <string>

#include "platform/chart/colors.h"

class QWidget;

namespace forms {

using chart::TColor;

enum TFontStyle : unsigned { fsBold = 1u, fsItalic = 2u, fsUnderline = 4u };

struct TFont {
    std::string Name = "MS Sans Serif";
    int Height = -11;  // negative: the character height in pixels, leading excluded
    TColor Color = chart::clWindowText;
    unsigned Style = 0;  // TFontStyle flags
};

enum class TCursor { crDefault, crHandPoint, crIBeam };

// RGB colours as they are; a system colour by its value on a classic desktop of the kind the
// descriptions were drawn on (clActiveCaption: the light steel blue of an active title bar).
QColor ToQColor(TColor color);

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
