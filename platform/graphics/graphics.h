#pragma once
// Colours, fonts, mouse pointers and scroll styles as a window description and a chart give them:
// plain values, no toolkit. The window descriptions, the chart model and lumbra-cli use them as
// they are; qt_color.h beside this file and platform/forms/qt_graphics.h turn them into Qt's.

#include <cstdint>
#include <string>

namespace graphics {

// A colour: 32 bits packed as 0x00BBGGRR (red in the lowest byte, green in the next, blue in the
// third). A system colour has 0xFF in the top byte and the platform's index of that colour in the
// lowest byte; what it looks like is the platform's to say (qt_color.h).
using TColor = std::uint32_t;

inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clMaroon = 0x000080;
inline constexpr TColor clGreen = 0x008000;
inline constexpr TColor clOlive = 0x008080;
inline constexpr TColor clNavy = 0x800000;
inline constexpr TColor clPurple = 0x800080;
inline constexpr TColor clTeal = 0x808000;
inline constexpr TColor clGray = 0x808080;
inline constexpr TColor clSilver = 0xC0C0C0;
inline constexpr TColor clRed = 0x0000FF;
inline constexpr TColor clLime = 0x00FF00;
inline constexpr TColor clYellow = 0x00FFFF;
inline constexpr TColor clBlue = 0xFF0000;
inline constexpr TColor clFuchsia = 0xFF00FF;
inline constexpr TColor clAqua = 0xFFFF00;
inline constexpr TColor clWhite = 0xFFFFFF;
inline constexpr TColor clActiveCaption = 0xFF000002;
inline constexpr TColor clWindowText = 0xFF000008;
inline constexpr TColor clNone = 0xFFFFFFFF;  // "no colour": nothing is drawn

constexpr int RedOf(TColor c) { return static_cast<int>(c & 0xFF); }
constexpr int GreenOf(TColor c) { return static_cast<int>((c >> 8) & 0xFF); }
constexpr int BlueOf(TColor c) { return static_cast<int>((c >> 16) & 0xFF); }
constexpr bool IsSystemColor(TColor c) { return (c >> 24) == 0xFF; }

enum TFontStyle : unsigned { fsBold = 1u, fsItalic = 2u, fsUnderline = 4u };

// A font by the name of its face; where the face is missing, the platform picks a substitute.
struct TFont {
    std::string Name = "MS Sans Serif";
    int Height = -11;  // negative: the character height in pixels, leading excluded
    TColor Color = clWindowText;
    unsigned Style = 0;  // TFontStyle flags
};

// The mouse pointer over a control.
enum class TCursor { crDefault, crHandPoint, crIBeam };

// The scroll bars of a multi-line text area.
enum class TScrollStyle { ssNone, ssHorizontal, ssVertical, ssBoth };

}  // namespace graphics
