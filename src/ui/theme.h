#pragma once

#include "appcore/dashboard_slices.h"

namespace brevanti {

// Fusion with a light or a dark palette, set application-wide so that every window and every dialog created later
// takes the current theme.
void ApplyApplicationTheme(bool dark);
const TChartTheme& ChartThemeFor(bool dark);

} // namespace brevanti
