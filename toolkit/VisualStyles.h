// The system's visual styles (uxtheme), loaded from the system folder on first use. The
// library is not imported by the executable: a copy planted beside the wizard would be
// loaded before any code of ours could prevent it.
#pragma once

#include <windows.h>

// True when the application is drawn with visual styles.
bool VisualStylesActive();

// Draws a check box in the current visual style; false when there is none.
bool DrawThemedCheckBox(HWND hwnd, HDC dc, const RECT& box, bool checked);
