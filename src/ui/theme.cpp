/*
 * Sets the application's look: two fixed palettes, a Fusion-based proxy style that draws an extra
 * outline around check box indicators when the window colour is dark, and small accessors keyed on
 * a dark flag. ApplyApplicationTheme installs a new style and then a palette application-wide.
 * ThemePalette and ChartThemeFor only return values and change nothing. The palettes are built
 * afresh on every call, so callers get independent copies.
 */
#include "ui/theme.h"

#include <QApplication>
#include <QPainter>
#include <QPalette>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOption>

namespace brevanti {

namespace {

// setColor without a colour group sets the role in every group; the three Disabled lines after
// that override only the disabled text colours.
QPalette LightPalette() {
    QPalette p;
    p.setColor(QPalette::Window, QColor(0xF3, 0xF5, 0xF8));
    p.setColor(QPalette::WindowText, QColor(0x1A, 0x1C, 0x20));
    p.setColor(QPalette::Base, Qt::white);
    p.setColor(QPalette::AlternateBase, QColor(0xE9, 0xED, 0xF2));
    p.setColor(QPalette::ToolTipBase, QColor(0xFF, 0xFF, 0xE8));
    p.setColor(QPalette::ToolTipText, Qt::black);
    p.setColor(QPalette::PlaceholderText, QColor(0x70, 0x76, 0x80));
    p.setColor(QPalette::Text, QColor(0x1A, 0x1C, 0x20));
    p.setColor(QPalette::Button, QColor(0xE6, 0xEA, 0xEF));
    p.setColor(QPalette::ButtonText, QColor(0x1A, 0x1C, 0x20));
    p.setColor(QPalette::BrightText, Qt::red);
    p.setColor(QPalette::Link, QColor(0x1F, 0x5F, 0xA8));
    p.setColor(QPalette::Highlight, QColor(0x33, 0x63, 0x9B));
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Disabled, QPalette::Text, QColor(0x9A, 0x9E, 0xA6));
    p.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x9A, 0x9E, 0xA6));
    p.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0x9A, 0x9E, 0xA6));
    return p;
}

// Sets the same roles as the light palette, so a theme switch replaces every colour either one
// changes, plus one extra Disabled Light entry.
QPalette DarkPalette() {
    QPalette p;
    p.setColor(QPalette::Window, QColor(0x23, 0x25, 0x29));
    p.setColor(QPalette::WindowText, QColor(0xE6, 0xE8, 0xEB));
    p.setColor(QPalette::Base, QColor(0x19, 0x1A, 0x1D));
    p.setColor(QPalette::AlternateBase, QColor(0x2B, 0x2D, 0x32));
    p.setColor(QPalette::ToolTipBase, QColor(0x31, 0x33, 0x38));
    p.setColor(QPalette::ToolTipText, QColor(0xE6, 0xE8, 0xEB));
    p.setColor(QPalette::PlaceholderText, QColor(0x8A, 0x8F, 0x98));
    p.setColor(QPalette::Text, QColor(0xE6, 0xE8, 0xEB));
    p.setColor(QPalette::Button, QColor(0x31, 0x33, 0x38));
    p.setColor(QPalette::ButtonText, QColor(0xE6, 0xE8, 0xEB));
    p.setColor(QPalette::BrightText, QColor(0xFF, 0x6B, 0x6B));
    p.setColor(QPalette::Link, QColor(0x94, 0xDB, 0xC2));
    p.setColor(QPalette::Highlight, QColor(0x2E, 0x7D, 0x6B));
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Disabled, QPalette::Text, QColor(0x6E, 0x72, 0x7A));
    p.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x6E, 0x72, 0x7A));
    p.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0x6E, 0x72, 0x7A));
    // Fusion etches disabled text with the light colour; on a dark window that doubles the letters.
    p.setColor(QPalette::Disabled, QPalette::Light, QColor(0x23, 0x25, 0x29));
    return p;
}

// Fusion outlines a check box with a darker shade of the window colour, which on a dark window nearly vanishes into
// the list behind it: the engineer could not see which group entries are check boxes at all. Outline them in the
// placeholder grey there.
class TThemeStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;

    // The base primitive is drawn first so that the outline lands on top of Fusion's own
    // indicator. QColor lightness runs from 0 to 255: a window of lightness 127 gets the outline,
    // one of 128 or more does not, so the light palette is left untouched.
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        if (element != PE_IndicatorCheckBox || option->palette.color(QPalette::Window).lightness() >= 128)
            return;
        // save and restore keep the pen, brush and render hint changes out of whatever this
        // painter draws next.
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing, false);
        painter->setBrush(Qt::NoBrush);
        // A disabled check box takes the Disabled group's placeholder colour; the dark palette
        // sets PlaceholderText for all groups, so both states get the same grey.
        painter->setPen(option->palette.color(option->state & State_Enabled ? QPalette::Active : QPalette::Disabled,
                                              QPalette::PlaceholderText));
        // An outlined rectangle reaches one pixel past its right and bottom edges, so shrinking by
        // one keeps the outline inside the indicator: a 13 by 13 rect becomes 12 by 12 and covers
        // exactly 13 by 13 pixels.
        painter->drawRect(option->rect.adjusted(0, 0, -1, -1));
        painter->restore();
    }
};

} // namespace

// Each call returns a new proxy over a new Fusion style; the proxy owns that base style, and
// whoever receives the proxy owns it.
QStyle* NewApplicationStyle() {
    return new TThemeStyle(QStyleFactory::create("Fusion"));
}

void ApplyApplicationTheme(bool dark) {
    // Setting an application style puts the palette back to defaults, so the palette has to be set
    // after the style.
    QApplication::setStyle(NewApplicationStyle());
    QApplication::setPalette(dark ? DarkPalette() : LightPalette());
}

// Returns the palette without installing it.
QPalette ThemePalette(bool dark) {
    return dark ? DarkPalette() : LightPalette();
}

// Returns a reference to a constant outside this function, so the caller may keep it.
const TChartTheme& ChartThemeFor(bool dark) {
    return dark ? kDarkChartTheme : kLightChartTheme;
}

} // namespace brevanti
