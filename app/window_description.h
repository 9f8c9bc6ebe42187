#pragma once
// The main window of each program as data: the window, its components in the order they are
// listed, the chart's settings and its series. TForm1 turns a description into widgets. The two
// programs share everything but the chart's series (see DotrellWindow in the .cpp).
// Plain data: no toolkit is needed to read a description, only to build a window from it.

#include <optional>
#include <string>
#include <vector>

#include "platform/chart/colors.h"
#include "platform/chart/tchart.h"
#include "platform/chart/tchart_series.h"
#include "platform/graphics/graphics.h"

namespace app {

enum class ComponentClass { TLabel, TButton, TBitBtn, TEdit, TMemo, TChart };

struct ComponentDescription {
    std::string Name;
    ComponentClass Class = ComponentClass::TLabel;
    int Left = 0, Top = 0, Width = 0, Height = 0;  // pixels on the window's client area
    std::string Text = {};                         // caption, field text, or the memo's one line
    int TabOrder = -1;                             // -1: none (the label)
    bool Visible = true;
    std::optional<graphics::TFont> Font = {};  // an own font; otherwise the window's
    std::optional<chart::TColor> Color = {};   // an own background; otherwise the window's or the control's
    graphics::TCursor Cursor = graphics::TCursor::crDefault;
    graphics::TScrollStyle ScrollBars = graphics::TScrollStyle::ssNone;
};

struct ChartDescription {
    chart::TChartGradient Gradient;
    std::vector<std::string> TitleText;
    int Chart3DPercent = 15;
    chart::TView3DOptions View3DOptions;
    bool View3DWalls = true;
    chart::TChartWall BackWall, LeftWall, BottomWall;
    int BevelWidth = 1;
    int BorderWidth = 0;
};

enum class SeriesClass { TLineSeries, TPointSeries };

struct SeriesDescription {
    std::string Name;
    chart::TColor SeriesColor;
};

// Settings that every series of a chart shares.
struct SeriesSettings {
    SeriesClass Class = SeriesClass::TLineSeries;
    chart::TSeriesPointer Pointer;
    chart::TSeriesMarks Marks;
    chart::TChartValueList XValues{"X", chart::loAscending};
    chart::TChartValueList YValues{"Y", chart::loNone};
};

struct WindowDescription {
    std::string Caption;
    int Left, Top, Width, Height;  // on the screen; the outer size, frame included
    chart::TColor Color;
    graphics::TFont Font;
    std::vector<ComponentDescription> Components;
    ChartDescription Chart;  // of the one TChart component
    SeriesSettings EverySeries;
    std::vector<SeriesDescription> Series;  // in index order
};

const WindowDescription& LumbraWindow();   // 22 line series
const WindowDescription& DotrellWindow();  // 6 point series

}  // namespace app
