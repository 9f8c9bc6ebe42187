#include "platform/chart/series_points.h"

#include <algorithm>

namespace chart {

void PointGroup::Add(const TChartPoint& p, std::string_view label, std::uint64_t serial) {
    if (!points_.empty())
        steps_.Note({points_.back().Y, p.Y, p.Color}, serial);
    marks_.Note({p.Y, p.Color}, serial);
    if (!label.empty())
        labels_.emplace_back(Count(), std::string(label));
    points_.push_back(p);
}

std::string_view PointGroup::LabelAt(int indexInGroup) const {
    // labels_ is sorted by index, since points are only appended.
    const auto it = std::lower_bound(labels_.begin(), labels_.end(), indexInGroup,
                                     [](const auto& entry, int i) { return entry.first < i; });
    return it != labels_.end() && it->first == indexInGroup ? std::string_view(it->second) : std::string_view();
}

void SeriesPoints::Add(double key, const TChartPoint& p, std::string_view label) {
    if (count_ == 0) {
        minX_ = maxX_ = p.X;
        minY_ = maxY_ = p.Y;
    } else {
        minX_ = std::min(minX_, p.X);
        maxX_ = std::max(maxX_, p.X);
        minY_ = std::min(minY_, p.Y);
        maxY_ = std::max(maxY_, p.Y);
    }
    // A key seen before goes to the end of its group; a new one gets a group of its own, whose
    // place in the map puts it after every smaller key.
    groups_[key].Add(p, label, serial_++);
    ++count_;
}

void SeriesPoints::Clear() {
    groups_.clear();
    count_ = 0;
    serial_ = 0;
}

std::pair<const PointGroup*, int> SeriesPoints::Locate(int position) const {
    for (const auto& [key, group] : groups_) {
        if (position < group.Count())
            return {&group, position};
        position -= group.Count();
    }
    return {nullptr, 0};  // callers check the position first
}

const TChartPoint& SeriesPoints::At(int position) const {
    const auto [group, index] = Locate(position);
    return group->Points()[static_cast<std::size_t>(index)];
}

std::string_view SeriesPoints::LabelAt(int position) const {
    const auto [group, index] = Locate(position);
    return group->LabelAt(index);
}

}  // namespace chart
