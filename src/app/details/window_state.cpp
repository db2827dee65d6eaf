/*
 * Reads a window's bounds, puts them back, and tells how much screen room there is.
 */
#include "details/window_state.h"

#include <QScreen>
#include <QWidget>

TWindowPosition WindowPositionOf(const QWidget &window)
{
    const bool maximized = window.isMaximized();
    // While maximised, geometry() is the enlarged size, so the bounds to go back to come from
    // normalGeometry().
    const QRect bounds = maximized ? window.normalGeometry() : window.geometry();
    const QPoint frameTopLeft = maximized ? bounds.topLeft() : window.frameGeometry().topLeft();
    TWindowPosition position;
    position.Left = frameTopLeft.x();
    position.Top = frameTopLeft.y();
    position.Width = bounds.width();
    position.Height = bounds.height();
    position.Maximized = maximized;
    return position;
}

void ApplyWindowPosition(QWidget &window, const TWindowPosition &position)
{
    // move() places the frame's corner and resize() sets the size without the frame, the same pair
    // that WindowPositionOf() reads from a window that is not maximised.
    window.move(position.Left, position.Top);
    window.resize(position.Width, position.Height);
    const Qt::WindowStates state = window.windowState();
    window.setWindowState(position.Maximized ? (state | Qt::WindowMaximized) : (state & ~Qt::WindowMaximized));
}

QSize AvailableScreenSize(const QWidget &window)
{
    const QScreen *screen = window.screen();
    return screen ? screen->availableGeometry().size() : QSize();
}
