#include "platform/chart/tchart_series.h"

#include <cmath>
#include <utility>
#include <vector>

#include "platform/chart/tchart.h"
#include "platform/rtl/exception.h"

namespace chart {

double TChartSeries::KeyOf(double x) const {
    switch (keyOrder_) {
    case loAscending:
        return x;
    case loNone:
        break;
    }
    // Unordered: every point is a key of its own, after all before it.
    return static_cast<double>(points_.Count());
}

void TChartSeries::AddXY(double x, double y, std::string_view label, TColor color) {
    if (!std::isfinite(x) || !std::isfinite(y))
        throw rtl::EInvalidOp();
    if (XValues.Order != keyOrder_)
        Reorder();
    points_.Add(KeyOf(x), {x, y, color}, label);
    if (owner_)
        owner_->Changed();
}

// The order setting changed: add the points again, in their present order, under the new keys.
// Adding in order keeps points with equal keys in their present order.
void TChartSeries::Reorder() {
    std::vector<std::pair<TChartPoint, std::string>> points;
    points.reserve(static_cast<std::size_t>(points_.Count()));
    points_.ForEachGroup([&](const PointGroup& g) {
        for (int k = 0; k < g.Count(); ++k)
            points.emplace_back(g.Points()[static_cast<std::size_t>(k)], std::string(g.LabelAt(k)));
    });
    points_.Clear();
    keyOrder_ = XValues.Order;
    for (const auto& [p, label] : points)
        points_.Add(KeyOf(p.X), p, label);
}

void TChartSeries::CheckPosition(int position) const {
    if (position < 0 || position >= Count())
        rtl::RaiseListIndexError(position);
}

const TChartPoint& TChartSeries::Point(int position) const {
    CheckPosition(position);
    return points_.At(position);
}

std::string_view TChartSeries::Label(int position) const {
    CheckPosition(position);
    return points_.LabelAt(position);
}

}  // namespace chart
