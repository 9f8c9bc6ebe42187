/*
 * Holds the two main windows as data. CommonWindow fills in everything they share, and each Make
 * function takes its own copy and adds the series class, the marker settings and the series list.
 * The public functions build their description on first use and hand out references to it. TForm1
 * finds controls by the component names given here, so renaming one means changing Bind too.
 */
#include "app/window_description.h"

namespace app {

namespace {

using namespace chart;
using graphics::fsBold;
using graphics::fsItalic;
using graphics::TCursor;
using graphics::TFont;
using graphics::TScrollStyle;

// Drawn for 96 pixels per inch.
WindowDescription CommonWindow() {
    // The position and size have no defaults in WindowDescription, so they are indeterminate until
    // assigned below.
    WindowDescription d;
    d.Caption = "Задача№4";
    d.Left = 118;
    d.Top = 107;
    d.Width = 568;
    d.Height = 428;
    d.Color = clBlue;
    d.Font = TFont{"MS Sans Serif", -11, clWindowText, 0};

    using enum ComponentClass;
    // One component a row, as a form designer lists them.
    // clang-format off
    d.Components = {
        {.Name = "Label1", .Class = TLabel, .Left = 32, .Top = 7, .Width = 129, .Height = 18,
         .Text = "Enter please sigma ",
         .Font = TFont{"Monotype Corsiva", -16, clAqua, fsBold | fsItalic}},
        {.Name = "Button1", .Class = TButton, .Left = 480, .Top = 272, .Width = 75, .Height = 25,
         .Text = "Button1", .TabOrder = 0},
        {.Name = "Edit1", .Class = TEdit, .Left = 176, .Top = 8, .Width = 33, .Height = 21, .Text = "",
         .TabOrder = 1, .Color = clActiveCaption, .Cursor = TCursor::crHandPoint},
        {.Name = "Chart1", .Class = TChart, .Left = 8, .Top = 48, .Width = 465, .Height = 337, .Text = "",
         .TabOrder = 2},
        {.Name = "BitBtn1", .Class = TBitBtn, .Left = 480, .Top = 297, .Width = 75, .Height = 25,
         .Text = "BitBtn1", .TabOrder = 3},
        {.Name = "Memo1", .Class = TMemo, .Left = 560, .Top = 40, .Width = 185, .Height = 329, .Text = "Memo1",
         .TabOrder = 4, .Visible = false, .ScrollBars = TScrollStyle::ssVertical},
        {.Name = "Button2", .Class = TButton, .Left = 480, .Top = 322, .Width = 75, .Height = 25,
         .Text = "Exit", .TabOrder = 5},
        {.Name = "Edit2", .Class = TEdit, .Left = 256, .Top = 8, .Width = 57, .Height = 21, .Text = "",
         .TabOrder = 6},
    };
    // clang-format on

    ChartDescription& c = d.Chart;
    // Fields not named in these braces keep the defaults of their types.
    c.Gradient = {.Visible = true, .StartColor = clBlue, .EndColor = clAqua};
    c.TitleText = {""};
    c.Chart3DPercent = 5;
    c.View3DOptions = {.Elevation = 343, .Zoom = 101};
    c.View3DWalls = false;
    c.BackWall = {.Color = clNone, .Brush = {.Color = clWhite, .Style = bsClear}};
    c.LeftWall = {.Color = 0xFF3E9E, .Brush = {.Color = clWhite}};
    c.BottomWall = {.Color = 0x8C0046, .Brush = {.Color = clWhite}};
    c.BevelWidth = 5;
    c.BorderWidth = 10;

    // Only the settings common to both programs are made here. Class, Pointer.Visible and
    // Marks.ArrowLength are left to the two functions below.
    SeriesSettings& s = d.EverySeries;
    s.Pointer.Style = psRectangle;
    s.Pointer.InflateMargins = true;
    s.Marks.Visible = false;
    return d;
}

// SetUpChart adds the series in list order, so a position in this list becomes the index in the
// chart. Series8 to Series19 stand at the index equal to their number, but Series7 is at 6 and
// Series21 at 20.
WindowDescription MakeLumbraWindow() {
    WindowDescription d = CommonWindow();
    d.EverySeries.Class = SeriesClass::TLineSeries;
    // The rectangle style from CommonWindow stays stored, but the lines are drawn without markers.
    d.EverySeries.Pointer.Visible = false;
    d.EverySeries.Marks.ArrowLength = 8;
    // Index 7 is Series20: the series are listed in the chart's order, not by name.
    d.Series = {
        {"Series1", clRed},    {"Series2", clGreen},   {"Series3", clYellow},  {"Series4", clBlue},
        {"Series5", clWhite},  {"Series6", clGray},    {"Series7", clFuchsia}, {"Series20", clRed},
        {"Series8", clTeal},   {"Series9", clNavy},    {"Series10", clMaroon}, {"Series11", clLime},
        {"Series12", clOlive}, {"Series13", clPurple}, {"Series14", clSilver}, {"Series15", clAqua},
        {"Series16", clBlack}, {"Series17", clRed},    {"Series18", clRed},    {"Series19", clRed},
        {"Series21", clRed},   {"Series22", clGreen},
    };
    return d;
}

WindowDescription MakeDotrellWindow() {
    WindowDescription d = CommonWindow();
    // This value makes SetUpChart create point series; without it the default would give lines.
    d.EverySeries.Class = SeriesClass::TPointSeries;
    d.EverySeries.Pointer.Visible = true;
    d.EverySeries.Marks.ArrowLength = 0;
    // The same names and colours, in the same order, as the first six series of the other window.
    d.Series = {
        {"Series1", clRed},  {"Series2", clGreen}, {"Series3", clYellow},
        {"Series4", clBlue}, {"Series5", clWhite}, {"Series6", clGray},
    };
    return d;
}

}  // namespace

const WindowDescription& LumbraWindow() {
    // Built once, on the first call, and kept until the program ends, so callers may hold on to
    // the reference. The initialisation of a local static is also thread-safe.
    static const WindowDescription d = MakeLumbraWindow();
    return d;
}

const WindowDescription& DotrellWindow() {
    // A separate object from the other window's, built only if this function is called.
    static const WindowDescription d = MakeDotrellWindow();
    return d;
}

}  // namespace app
