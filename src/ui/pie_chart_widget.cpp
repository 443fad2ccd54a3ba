/*
 * Paints a pie chart with a title line at the top, a centred, wrapping legend at the bottom and
 * the pie in the space between, all in the theme's colours. SetSlices and SetChartTheme store
 * their input and schedule a repaint; SetSlices also writes the slices out as the accessible
 * description. SliceColor is shared by the pie and the legend so they always agree. Negative
 * values count as zero in the pie.
 */
#include "ui/pie_chart_widget.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <numbers>

namespace brevanti {

namespace {

// The RORG palette: distinct hues that read on both chart backgrounds.
const QRgb kPalette[] = {0xFF4E79A7, 0xFFF28E2B, 0xFF59A14F, 0xFFE15759, 0xFF76B7B2,
                         0xFFEDC948, 0xFFB07AA1, 0xFFFF9DA7, 0xFF9C755F, 0xFFBAB0AC};

QString ValueText(double value) {
    // Keeps up to six significant digits, so 12.5 stays "12.5" and 1234567 becomes "1.23457e+06".
    return QString::number(value, 'g', 6);
}

} // namespace

TPieChartWidget::TPieChartWidget(const QString& title, bool valueMarks, QWidget* parent)
    : QWidget(parent), fTitle(title), fValueMarks(valueMarks) {
    setAccessibleName(title);
    setMinimumSize(220, 220);
}

void TPieChartWidget::SetSlices(std::vector<TChartSlice> slices) {
    fSlices = std::move(slices);
    QStringList parts;
    for (const auto& slice : fSlices)
        parts << QString::fromStdString(slice.Label) + ": " + ValueText(slice.Value);
    // Gives screen readers text such as "A: 3, B: 5".
    setAccessibleDescription(parts.join(", "));
    update();
}

void TPieChartWidget::SetChartTheme(const TChartTheme& theme) {
    fTheme = theme;
    update();
}

QColor TPieChartWidget::SliceColor(size_t index) const {
    // A colour of 0 means the slice has none of its own; the palette then wraps by index, so slice
    // 12 with ten palette entries takes entry 2.
    if (index < fSlices.size() && fSlices[index].Color != 0)
        return QColor::fromRgba(fSlices[index].Color);
    return QColor::fromRgba(kPalette[index % std::size(kPalette)]);
}

void TPieChartWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor background = QColor::fromRgba(fTheme.Background);
    const QColor text = QColor::fromRgba(fTheme.Text);
    painter.fillRect(rect(), background);

    QFont titleFont = font();
    titleFont.setBold(true);
    painter.setFont(titleFont);
    painter.setPen(text);
    const QFontMetrics titleMetrics(titleFont);
    const int margin = 8;
    QRect titleRect(margin, margin, width() - 2 * margin, titleMetrics.height());
    painter.drawText(titleRect, Qt::AlignHCenter | Qt::AlignVCenter,
                     titleMetrics.elidedText(fTitle, Qt::ElideRight, titleRect.width()));

    // The legend: as many rows as the entries need at the widget's width.
    painter.setFont(font());
    const QFontMetrics metrics(font());
    // The colour square is 4 px shorter than a text line.
    const int swatch = metrics.height() - 4;
    std::vector<int> entryWidths;
    for (size_t i = 0; i < fSlices.size(); ++i) {
        const QString label = QString::fromStdString(fSlices[i].Label) + " (" + ValueText(fSlices[i].Value) + ")";
        // Each entry's width is the square, a 4 px gap, the label, and 12 px of spacing before the
        // next entry.
        entryWidths.push_back(swatch + 4 + metrics.horizontalAdvance(label) + 12);
    }
    // Wraps greedily: an entry starts a new row only if the current row already holds something,
    // so an entry wider than the space still gets a row to itself. For example, with 300 px
    // available and widths of 120 each, three entries give rows {0,1} and {2}.
    std::vector<std::vector<size_t>> rows(1);
    int rowWidth = 0;
    const int available = width() - 2 * margin;
    for (size_t i = 0; i < entryWidths.size(); ++i) {
        if (rowWidth > 0 && rowWidth + entryWidths[i] > available) {
            rows.emplace_back();
            rowWidth = 0;
        }
        rows.back().push_back(i);
        rowWidth += entryWidths[i];
    }
    const int legendHeight = static_cast<int>(rows.size()) * (metrics.height() + 2);
    // The legend's top is set so that its last row ends one margin above the bottom edge.
    int y = height() - margin - legendHeight;
    for (const auto& row : rows) {
        int total = 0;
        for (size_t i : row)
            total += entryWidths[i];
        // Centres each row; a row wider than the space starts at the left margin.
        int x = margin + std::max(0, (available - total) / 2);
        for (size_t i : row) {
            painter.fillRect(QRect(x, y + 2, swatch, swatch), SliceColor(i));
            painter.setPen(text);
            const QString label = QString::fromStdString(fSlices[i].Label) + " (" + ValueText(fSlices[i].Value) + ")";
            painter.drawText(QRect(x + swatch + 4, y, entryWidths[i] - swatch - 4, metrics.height()),
                             Qt::AlignLeft | Qt::AlignVCenter, label);
            x += entryWidths[i];
        }
        y += metrics.height() + 2;
    }

    // The pie in the space between.
    const int top = titleRect.bottom() + margin;
    const int bottom = height() - margin - legendHeight - margin;
    const int side = std::max(0, std::min(width() - 2 * margin, bottom - top));
    // Below 8 px there is no room for a pie, so only the title and legend are drawn.
    if (side < 8)
        return;
    const QRectF pie((width() - side) / 2.0, top + (bottom - top - side) / 2.0, side, side);
    double total = 0;
    for (const auto& slice : fSlices)
        total += std::max(0.0, slice.Value);
    painter.setPen(QPen(background, 1.5));
    if (total <= 0) {
        // Nothing counted yet: an empty ring in the first slice's colour keeps the chart's place.
        painter.setBrush(fSlices.empty() ? QColor(0x90, 0x90, 0x90) : SliceColor(0));
        painter.drawEllipse(pie);
        return;
    }
    // Qt angles are in sixteenths of a degree, counter-clockwise from three o'clock. Starting at
    // 90*16 puts the first slice at twelve o'clock, and negative spans run clockwise; for example,
    // values 1 and 3 give spans of -1440 and -4320.
    double start = 90.0 * 16;
    std::vector<std::pair<double, size_t>> middles;
    for (size_t i = 0; i < fSlices.size(); ++i) {
        const double value = std::max(0.0, fSlices[i].Value);
        if (value <= 0)
            continue;
        const double span = -360.0 * 16 * value / total;
        painter.setBrush(SliceColor(i));
        // Only the angles passed to drawPie are rounded; start stays a double, so the rounding
        // does not add up over many slices.
        painter.drawPie(pie, static_cast<int>(std::lround(start)), static_cast<int>(std::lround(span)));
        // The slice's middle angle in degrees, kept to place its value mark.
        middles.emplace_back((start + span / 2) / 16.0, i);
        start += span;
    }
    if (!fValueMarks)
        return;
    painter.setPen(QColor(0x10, 0x10, 0x10));
    for (const auto& [degrees, i] : middles) {
        const double radians = degrees * std::numbers::pi / 180.0;
        // 0.32 of the side is 64% of the radius out from the centre. Sine is subtracted because
        // screen y grows downward.
        const QPointF at(pie.center().x() + std::cos(radians) * side * 0.32,
                         pie.center().y() - std::sin(radians) * side * 0.32);
        const QString mark = ValueText(fSlices[i].Value);
        // A 40 px wide box centred on the point, one text line high.
        const QRectF box(at.x() - 20, at.y() - metrics.height() / 2.0, 40, metrics.height());
        painter.drawText(box, Qt::AlignCenter, mark);
    }
}

} // namespace brevanti
