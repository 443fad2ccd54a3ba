/*
 * Draws the gateway lamp as a 16-pixel circle. SetLit repaints and updates the accessible
 * description only when the state changes. The circle is inset by 1.5 pixels so its 1-pixel
 * outline stays inside the widget.
 */
#include "ui/lamp_widget.h"

#include <QPainter>

namespace brevanti {

TLampWidget::TLampWidget(QWidget* parent) : QWidget(parent) {
    setFixedSize(16, 16);
    setAccessibleName("Gateway lamp");
}

void TLampWidget::SetLit(bool lit) {
    if (fLit == lit)
        return;
    fLit = lit;
    setAccessibleDescription(lit ? "Gateway connected" : "No gateway");
    update();
}

void TLampWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0x20, 0x20, 0x20), 1));
    painter.setBrush(fLit ? QColor(0x2E, 0xCC, 0x40) : QColor(0x55, 0x58, 0x5E));
    painter.drawEllipse(QRectF(1.5, 1.5, width() - 3, height() - 3));
}

} // namespace brevanti
