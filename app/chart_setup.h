#pragma once
// Chart1 as a window description sets it up: the chart's settings, then its series in index order,
// each of the description's class with the settings every series shares, and no points. The
// window builds its chart with this, and lumbra-cli builds the chart it draws into a picture with
// the same call, so the two cannot drift apart.

#include "app/window_description.h"
#include "platform/chart/tchart.h"

namespace app {

// chart is expected to be fresh: the series are appended after any it already holds.
void SetUpChart(chart::TChart& chart, const WindowDescription& description);

}  // namespace app
