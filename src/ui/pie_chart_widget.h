#pragma once

#include "appcore/dashboard_slices.h"

#include <QWidget>

#include <vector>

namespace brevanti {

// A small pie chart: a title, the pie, optional value marks on the slices and a legend at the bottom, in the
// theme's background and text colours. Slices without a colour take the palette in order.
class TPieChartWidget : public QWidget {
    Q_OBJECT
public:
    explicit TPieChartWidget(const QString& title, bool valueMarks, QWidget* parent = nullptr);

    void SetSlices(std::vector<TChartSlice> slices);
    const std::vector<TChartSlice>& Slices() const { return fSlices; }
    void SetChartTheme(const TChartTheme& theme);
    const TChartTheme& ChartTheme() const { return fTheme; }
    QString Title() const { return fTitle; }
    // The colour a slice is drawn in.
    QColor SliceColor(size_t index) const;

    QSize minimumSizeHint() const override { return {220, 220}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString fTitle;
    bool fValueMarks;
    std::vector<TChartSlice> fSlices;
    TChartTheme fTheme = kLightChartTheme;
};

} // namespace brevanti
