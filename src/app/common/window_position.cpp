#include "common/window_position.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

WindowPosition WindowPositionOf(const QWidget &window)
{
    const QRect bounds = window.isMaximized() ? window.normalGeometry() : window.geometry();
    return WindowPosition{bounds.left(), bounds.top(), bounds.width(), bounds.height(), window.isMaximized()};
}

void ApplyWindowPosition(QWidget &window, const WindowPosition &position)
{
    window.setGeometry(ClampToScreens(QRect(position.Left, position.Top, position.Width, position.Height),
                                      window.minimumSize()));
    const Qt::WindowStates state = window.windowState();
    window.setWindowState(position.Maximized ? (state | Qt::WindowMaximized) : (state & ~Qt::WindowMaximized));
}

QRect ClampToScreens(const QRect &wanted, const QSize &minimum)
{
    QScreen *best = nullptr;
    qint64 bestArea = 0;
    for (QScreen *screen : QGuiApplication::screens()) {
        const QRect overlap = screen->availableGeometry() & wanted;
        const qint64 area = qint64(overlap.width()) * overlap.height();
        if (area > bestArea) {
            best = screen;
            bestArea = area;
        }
    }
    if (!best)
        best = QGuiApplication::primaryScreen();
    if (!best)
        return wanted;
    const QRect avail = best->availableGeometry();
    const int width = std::min(std::max(wanted.width(), minimum.width()), avail.width());
    const int height = std::min(std::max(wanted.height(), minimum.height()), avail.height());
    const int left = std::clamp(wanted.left(), avail.left(), avail.left() + avail.width() - width);
    const int top = std::clamp(wanted.top(), avail.top(), avail.top() + avail.height() - height);
    return QRect(left, top, width, height);
}

QSize PrimaryScreenSize()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->size() : QSize();
}
