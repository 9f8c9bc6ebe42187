#pragma once
// The points of one series in their stored order, with what drawing them needs.
//
// Every point carries a sort key (the series derives it from x). A new point goes directly after
// the last point whose key is less than or equal to its own, so points with one key form a run
// in the order in which they were added, and that run only ever grows at its end. Each run is a
// PointGroup, and the groups sit in an ordered map by key: adding a point costs O(log groups),
// whatever the number of points, and a series that receives the same x again and again (every
// graph command adds the same nodes) never moves a point. Reading the point at a position walks
// the groups; nothing but a lookup by position needs it.
//
// Keys compare as doubles, so -0.0 and 0.0 are one key and share a group, as the "<=" rule wants.

#include <algorithm>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/chart/colors.h"

namespace chart {

struct TChartPoint {
    double X = 0.0;
    double Y = 0.0;
    TColor Color = clNone;
};

// Within a group every point has the same x: the line between two consecutive points of the group
// is a vertical step, and the marks differ only in y and colour.
struct GroupStep {
    double FromY = 0.0;
    double ToY = 0.0;
    TColor Color = clNone;  // the colour of the point the step leads to
    auto operator<=>(const GroupStep&) const = default;
};

struct GroupMark {
    double Y = 0.0;
    TColor Color = clNone;
    auto operator<=>(const GroupMark&) const = default;
};

namespace detail {

// The distinct members of a sequence, each with the serial number of its last occurrence.
// Drawing the distinct members in the order of their last occurrence paints exactly what drawing
// the whole sequence paints, since where drawings overlap the last one shows. Members compare as
// doubles (every value on a chart is finite), so -0.0 and 0.0 are one member.
template <class Key>
class LastOccurrenceSet {
public:
    void Note(const Key& key, std::uint64_t serial) { last_[key] = serial; }

    std::size_t Size() const { return last_.size(); }

    template <class F>
    void ForEachByLastOccurrence(F&& f) const {
        std::vector<std::pair<std::uint64_t, const Key*>> order;
        order.reserve(last_.size());
        for (const auto& [member, serial] : last_)
            order.emplace_back(serial, &member);
        std::sort(order.begin(), order.end());  // the serials are distinct
        for (const auto& [serial, member] : order)
            f(*member);
    }

private:
    std::map<Key, std::uint64_t> last_;
};

}  // namespace detail

// The points of one key in the order in which they were added, and their drawing summary.
class PointGroup {
public:
    std::span<const TChartPoint> Points() const { return points_; }
    const TChartPoint& First() const { return points_.front(); }
    const TChartPoint& Last() const { return points_.back(); }
    int Count() const { return static_cast<int>(points_.size()); }
    std::string_view LabelAt(int indexInGroup) const;

    // The distinct steps between consecutive points of the group, and the distinct marks, in the
    // order of their last occurrence.
    template <class F>
    void ForEachStep(F&& f) const {
        steps_.ForEachByLastOccurrence(std::forward<F>(f));
    }
    template <class F>
    void ForEachMark(F&& f) const {
        marks_.ForEachByLastOccurrence(std::forward<F>(f));
    }
    std::size_t DistinctSteps() const { return steps_.Size(); }
    std::size_t DistinctMarks() const { return marks_.Size(); }

private:
    friend class SeriesPoints;
    void Add(const TChartPoint& p, std::string_view label, std::uint64_t serial);

    std::vector<TChartPoint> points_;
    detail::LastOccurrenceSet<GroupStep> steps_;
    detail::LastOccurrenceSet<GroupMark> marks_;
    // Labels are nearly always empty: only the others are kept, by their index in the group.
    std::vector<std::pair<int, std::string>> labels_;
};

class SeriesPoints {
public:
    // Adds the point after every point whose key is <= key.
    void Add(double key, const TChartPoint& p, std::string_view label);
    void Clear();

    int Count() const { return count_; }
    int GroupCount() const { return static_cast<int>(groups_.size()); }
    // position in 0..Count()-1.
    const TChartPoint& At(int position) const;
    std::string_view LabelAt(int position) const;

    // Bounds of x and y over every point; meaningful when Count() > 0.
    double MinX() const { return minX_; }
    double MaxX() const { return maxX_; }
    double MinY() const { return minY_; }
    double MaxY() const { return maxY_; }

    template <class F>
    void ForEachGroup(F&& f) const {
        for (const auto& [key, group] : groups_)
            f(group);
    }
    template <class F>
    void ForEach(F&& f) const {
        ForEachGroup([&f](const PointGroup& g) {
            for (const TChartPoint& p : g.Points())
                f(p);
        });
    }

private:
    // The group that holds a position, and the position's index within it.
    std::pair<const PointGroup*, int> Locate(int position) const;

    // Keys compare as doubles: -0.0 and 0.0 find the same group.
    std::map<double, PointGroup> groups_;
    int count_ = 0;
    std::uint64_t serial_ = 0;  // numbers the points in the order in which they were added
    double minX_ = 0.0;
    double maxX_ = 0.0;
    double minY_ = 0.0;
    double maxY_ = 0.0;
};

}  // namespace chart
