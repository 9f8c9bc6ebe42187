#pragma once
// The widget that shows a chart it is handed, drawn by PaintChart (chart_paint.h).

#include <QSize>
#include <QWidget>

#include "platform/chart/tchart.h"

namespace chart {

class ChartView : public QWidget {
    Q_OBJECT

public:
    explicit ChartView(QWidget* parent = nullptr);
    ~ChartView() override;

    // The chart to show; the view does not own it and repaints whenever its series change.
    // nullptr shows an empty panel.
    void SetChart(TChart* chart);
    TChart* Chart() const { return chart_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TChart* chart_ = nullptr;
};

}  // namespace chart
