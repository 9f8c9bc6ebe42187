#include "platform/chart/series_points.h"

#include <algorithm>
#include <bit>
#include <functional>

namespace chart {

namespace {

// -0.0 and 0.0 are the same value on the chart; one bit pattern for both lets them hash alike.
double Unsigned0(double v) { return v == 0.0 ? 0.0 : v; }

std::size_t Mix(std::size_t h, std::uint64_t v) {
    return h ^ (std::hash<std::uint64_t>{}(v) + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2));
}

}  // namespace

namespace detail {

std::size_t GroupKeyHash::operator()(const GroupStep& s) const noexcept {
    std::size_t h = std::hash<std::uint64_t>{}(std::bit_cast<std::uint64_t>(s.FromY));
    h = Mix(h, std::bit_cast<std::uint64_t>(s.ToY));
    return Mix(h, s.Color);
}

std::size_t GroupKeyHash::operator()(const GroupMark& m) const noexcept {
    return Mix(std::hash<std::uint64_t>{}(std::bit_cast<std::uint64_t>(m.Y)), m.Color);
}

}  // namespace detail

void PointGroup::Add(const TChartPoint& p, std::string_view label, std::uint64_t serial) {
    if (!points_.empty())
        steps_.Note({Unsigned0(points_.back().Y), Unsigned0(p.Y), p.Color}, serial);
    marks_.Note({Unsigned0(p.Y), p.Color}, serial);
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
