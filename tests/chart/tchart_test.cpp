// The chart model: where AddXY puts a point, the series lookup and its list error, and the drawing
// summary that a group of equal-x points keeps.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/chart/tchart.h"
#include "platform/rtl/exception.h"
#include "tests/support/expect_throw_msg.h"

namespace chart {
namespace {

// Each point's y is its number in the order of addition, so the stored order reads as a list of them.
std::vector<int> StoredOrder(const TChartSeries& s) {
    std::vector<int> order;
    s.Points().ForEach([&](const TChartPoint& p) { order.push_back(static_cast<int>(p.Y)); });
    return order;
}

struct OrderCase {
    const char* name;
    std::vector<double> xs;        // added in this order; point k gets y = k
    std::vector<int> storedOrder;  // the points' numbers in stored order
};

TEST(TChartSeriesOrder, AscendingXKeepsEqualXInTheOrderAdded) {
    const OrderCase cases[] = {
        {"ascending appends", {1, 2, 3}, {0, 1, 2}},
        {"equal x appends", {5, 5, 5}, {0, 1, 2}},
        {"lower x goes to the front", {3, 2, 1}, {2, 1, 0}},
        {"equal to the first goes after it", {3, 2, 2}, {1, 2, 0}},
        {"middle goes after the last equal x", {1, 2, 3, 2, 2}, {0, 1, 3, 4, 2}},
        {"a new x between two runs", {1, 1, 3, 3, 2}, {0, 1, 4, 2, 3}},
        {"negative and fractional x", {0.5, -1, 0.25, -1.5}, {3, 1, 2, 0}},
        {"-0 and 0 are one x", {0.0, 1.0, -0.0, 0.0}, {0, 2, 3, 1}},
    };
    for (const OrderCase& c : cases) {
        SCOPED_TRACE(c.name);
        TLineSeries s;
        for (std::size_t k = 0; k < c.xs.size(); ++k)
            s.AddXY(c.xs[k], static_cast<double>(k), "", clRed);
        EXPECT_EQ(StoredOrder(s), c.storedOrder);
        ASSERT_EQ(s.Count(), static_cast<int>(c.xs.size()));
        for (int k = 0; k < s.Count(); ++k)
            EXPECT_EQ(s.Point(k).Y, c.storedOrder[static_cast<std::size_t>(k)]);
    }
}

TEST(TChartSeriesOrder, KeepsTheSignOfZeroItWasGiven) {
    TLineSeries s;
    s.AddXY(0.0, 0, "", clRed);
    s.AddXY(-0.0, 1, "", clRed);
    EXPECT_FALSE(std::signbit(s.Point(0).X));
    EXPECT_TRUE(std::signbit(s.Point(1).X));
}

// The rule written out the plain way: insert after the last point whose x <= the new x.
TEST(TChartSeriesOrder, MatchesTheRuleOnALongRandomSequence) {
    std::mt19937 random(12345);
    std::uniform_int_distribution<int> node(0, 40);  // few distinct x, so most points share one
    TPointSeries s;
    std::vector<TChartPoint> expected;
    for (int k = 0; k < 5000; ++k) {
        const double x = node(random) * 0.125 - 2.0;
        const TColor color = static_cast<TColor>(k % 7);
        std::size_t at = expected.size();
        while (at > 0 && expected[at - 1].X > x)
            --at;
        expected.insert(expected.begin() + static_cast<std::ptrdiff_t>(at), {x, double(k), color});
        s.AddXY(x, k, "", color);
    }
    ASSERT_EQ(s.Count(), static_cast<int>(expected.size()));
    int k = 0;
    s.Points().ForEach([&](const TChartPoint& p) {
        EXPECT_EQ(p.X, expected[static_cast<std::size_t>(k)].X);
        EXPECT_EQ(p.Y, expected[static_cast<std::size_t>(k)].Y);
        EXPECT_EQ(p.Color, expected[static_cast<std::size_t>(k)].Color);
        ++k;
    });
    for (int pos : {0, 1, 2499, 4999})
        EXPECT_EQ(s.Point(pos).Y, expected[static_cast<std::size_t>(pos)].Y);
}

TEST(TChartSeriesOrder, UnorderedX) {
    TLineSeries unordered;
    unordered.XValues.Order = loNone;
    const double xs[] = {2, 3, 1, 3, 2};
    for (int k = 0; k < 5; ++k)
        unordered.AddXY(xs[k], k, "", clRed);
    EXPECT_EQ(StoredOrder(unordered), (std::vector<int>{0, 1, 2, 3, 4}));

    // Switching to ascending sorts what is there, stably, before the next point goes in.
    unordered.XValues.Order = loAscending;
    unordered.AddXY(2, 5, "", clRed);
    EXPECT_EQ(StoredOrder(unordered), (std::vector<int>{2, 0, 4, 5, 1, 3}));
}

TEST(TChartSeries, KeepsLabelsAndColoursWithTheirPoints) {
    TLineSeries s;
    s.AddXY(2, 0, "", clRed);
    s.AddXY(2, 1, "second", clLime);
    s.AddXY(1, 2, "front", clBlue);
    s.AddXY(2, 3, "", clYellow);
    EXPECT_EQ(s.Label(0), "front");
    EXPECT_EQ(s.Label(1), "");
    EXPECT_EQ(s.Label(2), "second");
    EXPECT_EQ(s.Label(3), "");
    EXPECT_EQ(s.Point(0).Color, clBlue);
    EXPECT_EQ(s.Point(2).Color, clLime);
    EXPECT_EQ(s.Point(3).Color, clYellow);
}

TEST(TChartSeries, RejectsNonFiniteValuesAndKeepsItsPoints) {
    TLineSeries s;
    s.AddXY(1, 1, "", clRed);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_THROW_MSG(s.AddXY(nan, 1, "", clRed), rtl::EInvalidOp, "Invalid floating point operation");
    EXPECT_THROW_MSG(s.AddXY(1, inf, "", clRed), rtl::EInvalidOp, "Invalid floating point operation");
    EXPECT_EQ(s.Count(), 1);
}

TEST(TChartSeries, PositionOutsideThePointsIsAListError) {
    TLineSeries s;
    s.AddXY(1, 1, "", clRed);
    EXPECT_THROW_MSG(s.Point(1), rtl::EListError, "List index out of bounds (1)");
    EXPECT_THROW_MSG(s.Label(-1), rtl::EListError, "List index out of bounds (-1)");
}

TEST(TChartSeries, BoundsCoverEveryPoint) {
    TLineSeries s;
    s.AddXY(1, -2, "", clRed);
    s.AddXY(-3, 5, "", clRed);
    s.AddXY(0.5, 0.25, "", clRed);
    EXPECT_EQ(s.Points().MinX(), -3);
    EXPECT_EQ(s.Points().MaxX(), 1);
    EXPECT_EQ(s.Points().MinY(), -2);
    EXPECT_EQ(s.Points().MaxY(), 5);
}

// A group's summary holds each distinct step and mark once, in the order of its last occurrence,
// which is the order in which drawing them paints what drawing every point would.
TEST(PointGroupSummary, DistinctStepsAndMarksByLastOccurrence) {
    TLineSeries s;
    const struct {
        double y;
        TColor color;
    } points[] = {{1, clRed},  {2, clLime}, {1, clRed},    {3, clBlue},
                  {2, clLime}, {1, clRed},  {-0.0, clRed}, {0.0, clRed}};
    for (const auto& p : points)
        s.AddXY(7, p.y, "", p.color);
    ASSERT_EQ(s.Points().GroupCount(), 1);

    std::vector<GroupStep> steps;
    std::vector<GroupMark> marks;
    s.Points().ForEachGroup([&](const PointGroup& g) {
        g.ForEachStep([&](const GroupStep& st) { steps.push_back(st); });
        g.ForEachMark([&](const GroupMark& m) { marks.push_back(m); });
    });
    const std::vector<GroupStep> expectedSteps = {{1, 2, clLime}, {1, 3, clBlue}, {3, 2, clLime},
                                                  {2, 1, clRed},  {1, 0, clRed},  {0, 0, clRed}};
    const std::vector<GroupMark> expectedMarks = {{3, clBlue}, {2, clLime}, {1, clRed}, {0, clRed}};
    EXPECT_EQ(steps, expectedSteps);
    EXPECT_EQ(marks, expectedMarks);
}

// Repeating the same few points many times, as repeated graph commands do, leaves the summary as
// small as after the first time, also past the size at which a group indexes its members.
TEST(PointGroupSummary, StaysSmallUnderRepetition) {
    TLineSeries s;
    for (int round = 0; round < 1000; ++round)
        for (int k = 0; k < 40; ++k)
            s.AddXY(k % 2, k, "", k % 3 == 0 ? clRed : clLime);
    EXPECT_EQ(s.Count(), 40000);
    s.Points().ForEachGroup([](const PointGroup& g) {
        EXPECT_EQ(g.Count(), 20000);
        EXPECT_EQ(g.DistinctMarks(), 20u);
        EXPECT_EQ(g.DistinctSteps(), 20u);  // 19 within a round, and the one from a round to the next
    });
}

class TChartTest : public ::testing::Test {
protected:
    TChart chart;
    void AddSeries(int n) {
        for (int k = 0; k < n; ++k)
            chart.AddSeries(std::make_unique<TLineSeries>()).Name = "Series" + std::to_string(k + 1);
    }
};

TEST_F(TChartTest, SeriesLookupByIndex) {
    AddSeries(3);
    EXPECT_EQ(chart.SeriesCount(), 3);
    EXPECT_EQ(chart.Series(0).Name, "Series1");
    EXPECT_EQ(chart.Series(2).Name, "Series3");
}

TEST_F(TChartTest, IndexOutsideTheListIsAListErrorAndChangesNothing) {
    const struct {
        int series;
        int index;
        const char* message;
    } cases[] = {
        {0, 0, "List index out of bounds (0)"},
        {6, 6, "List index out of bounds (6)"},
        {6, 7, "List index out of bounds (7)"},
        {6, -1, "List index out of bounds (-1)"},
        {1, std::numeric_limits<int>::min(), "List index out of bounds (-2147483648)"},
    };
    for (const auto& c : cases) {
        TChart fresh;
        for (int k = 0; k < c.series; ++k)
            fresh.AddSeries(std::make_unique<TPointSeries>());
        const std::uint64_t changes = fresh.ChangeCount();
        EXPECT_THROW_MSG(fresh.Series(c.index), rtl::EListError, c.message);
        const TChart& constChart = fresh;
        EXPECT_THROW_MSG(constChart.Series(c.index), rtl::EListError, c.message);
        EXPECT_EQ(fresh.SeriesCount(), c.series);
        EXPECT_EQ(fresh.ChangeCount(), changes);
    }
}

TEST_F(TChartTest, TellsItsViewOfEveryPointAdded) {
    AddSeries(2);
    int calls = 0;
    chart.SetOnChange([&] { ++calls; });
    chart.Series(1).AddXY(1, 2, "", clRed);
    chart.Series(0).AddXY(1, 2, "", clRed);
    EXPECT_EQ(calls, 2);
    chart.SetOnChange({});
    chart.Series(0).AddXY(1, 2, "", clRed);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(chart.Series(0).ParentChart(), &chart);
}

}  // namespace
}  // namespace chart
