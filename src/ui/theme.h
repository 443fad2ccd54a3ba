#pragma once

#include "appcore/dashboard_slices.h"

class QPalette;
class QStyle;

namespace brevanti {

// Fusion, with check boxes outlined so that they show on the dark palette as well.
QStyle* NewApplicationStyle();

// Fusion with a light or a dark palette, set application-wide so that every window and every dialog created later
// takes the current theme.
void ApplyApplicationTheme(bool dark);
const TChartTheme& ChartThemeFor(bool dark);
// The palette of either theme.
QPalette ThemePalette(bool dark);

} // namespace brevanti
