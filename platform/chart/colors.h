#pragma once
// The chart's colours are the graphics colours (platform/graphics/graphics.h), under the chart's
// namespace, where its settings and series use them.

#include "platform/graphics/graphics.h"

namespace chart {

using graphics::TColor;

using graphics::clActiveCaption;
using graphics::clAqua;
using graphics::clBlack;
using graphics::clBlue;
using graphics::clFuchsia;
using graphics::clGray;
using graphics::clGreen;
using graphics::clLime;
using graphics::clMaroon;
using graphics::clNavy;
using graphics::clNone;
using graphics::clOlive;
using graphics::clPurple;
using graphics::clRed;
using graphics::clSilver;
using graphics::clTeal;
using graphics::clWhite;
using graphics::clWindowText;
using graphics::clYellow;

using graphics::BlueOf;
using graphics::GreenOf;
using graphics::IsSystemColor;
using graphics::RedOf;

}  // namespace chart
