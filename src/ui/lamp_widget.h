#pragma once

#include <QWidget>

namespace brevanti {

// The gateway indicator: a filled circle, green when lit, dark grey otherwise.
class TLampWidget : public QWidget {
    Q_OBJECT
    Q_PROPERTY(bool lit READ IsLit WRITE SetLit)
public:
    explicit TLampWidget(QWidget* parent = nullptr);
    bool IsLit() const { return fLit; }
    void SetLit(bool lit);
    QSize sizeHint() const override { return {16, 16}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool fLit = false;
};

} // namespace brevanti
