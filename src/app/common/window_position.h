#pragma once

#include "settings/settings.h"

#include <QRect>
#include <QSize>

class QWidget;

// A window's remembered bounds are its normal (not maximised) geometry, the
// inner area without the frame, and whether it is maximised.
WindowPosition WindowPositionOf(const QWidget &window);
// Puts the window at the bounds, moved and shrunk onto a screen present (at
// least the window's minimum size), then maximised when they say so.
void ApplyWindowPosition(QWidget &window, const WindowPosition &position);
// The bounds moved and shrunk onto the screen that shows most of them (the
// primary screen when none does), so that a window saved on a screen that is
// gone comes back where it can be reached.
QRect ClampToScreens(const QRect &wanted, const QSize &minimum);
// The primary screen's size, for centring a window that has no saved position
// yet; empty without a screen.
QSize PrimaryScreenSize();
