#pragma once

#include "settings/datamodule_settings.h"

#include <QSize>

class QWidget;

// A window's remembered bounds: the frame's top left, the inner size, maximised or not. A
// maximised window gives the bounds it goes back to.
TWindowPosition WindowPositionOf(const QWidget &window);
void ApplyWindowPosition(QWidget &window, const TWindowPosition &position);
// The screen's available size, for centring a window that has no saved position yet.
QSize AvailableScreenSize(const QWidget &window);
