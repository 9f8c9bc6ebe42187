#include "platform/chart/chart_view.h"

#include <QPaintEvent>
#include <QPainter>

#include "platform/chart/chart_paint.h"

namespace chart {

ChartView::ChartView(QWidget* parent) : QWidget(parent) {}

ChartView::~ChartView() {
    if (chart_)
        chart_->SetOnChange({});
}

void ChartView::SetChart(TChart* chart) {
    if (chart == chart_)
        return;
    if (chart_)
        chart_->SetOnChange({});
    chart_ = chart;
    if (chart_)
        chart_->SetOnChange([this] { update(); });  // update() coalesces: one repaint per command
    update();
}

// The size of the window's chart, at which the axes' labels and the legend read well.
QSize ChartView::sizeHint() const { return {465, 337}; }
QSize ChartView::minimumSizeHint() const { return {160, 120}; }

void ChartView::paintEvent(QPaintEvent* /*event*/) {
    QPainter p(this);
    if (chart_)
        PaintChart(p, *chart_, rect());
    else
        p.fillRect(rect(), palette().window());
}

}  // namespace chart
