#pragma once

#include "settings/settings.h"

#include <QMargins>
#include <QRect>
#include <QSize>

class QObject;
class QWidget;

// A window's remembered bounds are its normal (not maximised) geometry, the
// inner area without the frame, and whether it is maximised.
WindowPosition WindowPositionOf(const QWidget &window);
// Puts the window at the bounds, moved and shrunk onto a screen present (its
// minimum size lowered to that screen where it is larger), then maximised
// when they say so.
void ApplyWindowPosition(QWidget &window, const WindowPosition &position);
// The bounds moved and shrunk onto the screen that shows most of them (the
// primary screen when none does), so that a window saved on a screen that is
// gone comes back where it can be reached; frame: the window's frame around
// the bounds, which has to fit too.
QRect ClampToScreens(const QRect &wanted, const QSize &minimum, const QMargins &frame = QMargins());
// The available area (without panels) of the screen that shows most of the
// bounds, the primary screen's when none does; empty without a screen.
QRect AvailableArea(const QRect &bounds);
// Where a window opens that has no saved bounds: two thirds of the primary
// screen's available area, wider or taller where needed says so, never more
// than that area with the frame, centred on it.
QRect FirstStartBounds(const QSize &needed, const QMargins &frame = QMargins());
// The frame the platform puts around the window (none where it is not known
// before the window shows).
QMargins FrameMargins(QWidget &window);
// Lowers the window's minimum size to the area less its frame where it is
// larger (a small screen, or a large scale factor), so that it always fits.
void FitMinimumToArea(QWidget &window, const QRect &area);
// A window that opens at its own size: that size and its minimum lowered to
// the screen it opens on where they are larger.
void FitToScreen(QWidget &window);
// Moves and shrinks a shown window whose frame reaches past its screen's
// available area back into it.
void KeepOnScreen(QWidget &window);
// From now on, while owner lives, every window of the program that shows is
// kept on its screen (KeepOnScreen, once the platform has told its frame).
void KeepWindowsOnScreen(QObject *owner);
// The primary screen's size, for centring a window that has no saved position
// yet; empty without a screen.
QSize PrimaryScreenSize();
