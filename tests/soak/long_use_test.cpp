// Long use: one compute (sigma 2) and then ten thousand graph commands through Lumbra's graph
// button, as someone who keeps pressing it would. Nothing is ever removed, so the window ends up
// holding 1.2 million chart points and 1.32 million report lines; it must keep them all, still
// draw the whole chart, and hold them in heap memory that grows with what it holds.
//
// The heap is read from the C library's allocator (mallinfo2) between the 100th and the 10000th
// command. Under AddressSanitizer the allocator is not the C library's, so only the counts and
// the drawing are checked there.

#include <gtest/gtest.h>

#include <malloc.h>

#include <QImage>
#include <QTest>
#include <QWidget>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>

#include "platform/chart/chart_paint.h"
#include "platform/chart/chart_view.h"
#include "tests/app/app_test_support.h"
#include "tests/support/pixel_probe.h"

#if defined(__SANITIZE_ADDRESS__)
#define LUMBRA_FOREIGN_ALLOCATOR 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer)
#define LUMBRA_FOREIGN_ALLOCATOR 1
#endif
#endif

namespace {

using app_test::ErrorRecorder;
using app_test::Program;

constexpr int Commands = 10000;
constexpr int FirstMeasured = 100;
constexpr int ReportLines = 132;

// Bytes handed out by the allocator and not yet freed: the arenas' and the mapped chunks'.
std::size_t HeapInUse() {
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

long long TotalPoints(const chart::TChart& c) {
    long long n = 0;
    for (int k = 0; k < c.SeriesCount(); ++k)
        n += c.Series(k).Count();
    return n;
}

QImage Rgb(const QImage& image) { return image.convertToFormat(QImage::Format_RGB32); }

using lumbra_test::MaxChannelDifference;

TEST(LongUse, TenThousandGraphCommandsKeepEveryPointAndLineAndTheChartStillDraws) {
    ErrorRecorder errors;
    Program p(app::LumbraWindow());
    app::TForm1& f = *p.Form;
    f.Edit1->SetFocus();
    QTest::keyClicks(f.Edit1->Widget(), "2");
    f.Edit2->SetFocus();
    QTest::keyClicks(f.Edit2->Widget(), "1");
    QTest::mouseClick(f.Button1->Widget(), Qt::LeftButton);
    ASSERT_TRUE(errors.Shown.empty()) << errors.Shown.front().Text;
    ASSERT_EQ(p.State.SpaceSteps, 10);

    QWidget* graph = f.BitBtn1->Widget();
    auto* view = f.Widget()->findChild<chart::ChartView*>();
    ASSERT_NE(view, nullptr);

    const QImage empty = Rgb(view->grab().toImage());
    for (int i = 0; i < FirstMeasured; ++i)
        QTest::mouseClick(graph, Qt::LeftButton);
    // From the second command on, every further one adds the same points again: the picture
    // after 100 commands is the picture after 10000.
    const QImage early = Rgb(view->grab().toImage());
    const std::size_t heapEarly = HeapInUse();
    const long long pointsEarly = TotalPoints(*f.Chart1);
    const long long linesEarly = f.Memo1->Lines.Count();

    for (int i = FirstMeasured; i < Commands; ++i)
        QTest::mouseClick(graph, Qt::LeftButton);
    const std::size_t heapLate = HeapInUse();
    const long long pointsLate = TotalPoints(*f.Chart1);
    const long long linesLate = f.Memo1->Lines.Count();

    EXPECT_TRUE(errors.Shown.empty());
    for (int k = 0; k < f.Chart1->SeriesCount(); ++k) {
        const int expected = k < 10 ? 10 * Commands : k == 10 ? 20 * Commands : 0;
        EXPECT_EQ(f.Chart1->Series(k).Count(), expected) << "series " << k;
    }
    EXPECT_EQ(pointsLate, 120LL * Commands);
    ASSERT_EQ(linesLate, 1LL * ReportLines * Commands);
    // Ten thousand copies of one report, in order.
    long long reportChars = 0;
    for (int i = 0; i < ReportLines; ++i)
        reportChars += static_cast<long long>(f.Memo1->Lines[i].size());
    EXPECT_EQ(f.Memo1->Lines[0], "layer  0");
    EXPECT_EQ(f.Memo1->Lines[ReportLines - 1].substr(0, 10), "u[10,10]= ");
    int differing = 0;
    for (int i = ReportLines; i < linesLate; ++i)
        differing += f.Memo1->Lines[i] != f.Memo1->Lines[i % ReportLines];
    EXPECT_EQ(differing, 0);

    // The window repainted at the end: the full chart, drawn as after 100 commands, and the
    // window shows what the chart's own view draws.
    f.Widget()->repaint();
    const QImage late = Rgb(view->grab().toImage());
    const QImage window = Rgb(f.Widget()->grab().toImage());
    ASSERT_FALSE(late.isNull());
    EXPECT_NE(late, empty);
    EXPECT_EQ(late, early);
    // Inside the window the gradient is painted at the view's offset and rounds a level or two
    // differently; everything else is the view's own picture.
    EXPECT_LE(MaxChannelDifference(window.copy(view->geometry()), late), 2);
    EXPECT_EQ(late, Rgb(chart::RenderChart(*f.Chart1, view->size())));

    const long long points = pointsLate - pointsEarly;
    const long long lines = linesLate - linesEarly;
    const double growth = static_cast<double>(heapLate) - static_cast<double>(heapEarly);
    const double perItem = growth / static_cast<double>(points + lines);
    std::printf("[ long use ] %lld points, %lld lines; heap %.1f MB after %d commands, %.1f MB after %d: "
                "%.1f bytes per point+line added\n",
                pointsLate, linesLate, static_cast<double>(heapEarly) / 1e6, FirstMeasured,
                static_cast<double>(heapLate) / 1e6, Commands, perItem);
    RecordProperty("heap_bytes_per_point_plus_line", static_cast<int>(perItem + 0.5));
#ifndef LUMBRA_FOREIGN_ALLOCATOR
    // At least what is held: each point's x and y, each line's characters. At most a generous
    // constant per item: the growth follows what is held and nothing else.
    const double held =
        16.0 * static_cast<double>(points) + static_cast<double>(reportChars) * (Commands - FirstMeasured);
    EXPECT_GE(growth, held);
    EXPECT_LT(perItem, 200.0);
#else
    (void)reportChars;
#endif
}

}  // namespace
