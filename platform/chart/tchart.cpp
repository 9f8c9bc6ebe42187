/*
 * Keeps the chart's series and counts changes to them: adding a series, or a point to a series
 * held here, ends in Changed(), which runs the view's callback if one is set.
 */
#include "platform/chart/tchart.h"

#include <string>
#include <utility>

#include "platform/rtl/exception.h"

namespace chart {

TChart::TChart() = default;

TChart::~TChart() = default;

TChartSeries& TChart::AddSeries(std::unique_ptr<TChartSeries> series) {
    series->owner_ = this;
    series_.push_back(std::move(series));
    Changed();
    return *series_.back();
}

void TChart::CheckIndex(int index) const {
    if (index < 0 || index >= SeriesCount())
        rtl::RaiseListIndexError(index);
}

TChartSeries& TChart::Series(int index) {
    CheckIndex(index);
    return *series_[static_cast<std::size_t>(index)];
}

const TChartSeries& TChart::Series(int index) const {
    CheckIndex(index);
    return *series_[static_cast<std::size_t>(index)];
}

void TChart::SetOnChange(std::function<void()> onChange) { onChange_ = std::move(onChange); }

void TChart::Changed() {
    // Counted first, so a callback that reads ChangeCount() already sees the new value.
    ++changes_;
    if (onChange_)
        onChange_();
}

}  // namespace chart
