/*
 * Reads, restores and corrects window geometry so that windows stay on a screen that is present.
 * AvailableArea picks the screen for given bounds, and the fitting functions build on it. Where a
 * window is both shrunk and moved, its minimum size is lowered first, because a larger minimum
 * would override the smaller geometry. An application-wide event filter applies the same
 * correction to windows as they are shown.
 */
#include "common/window_position.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace {

// Moves and shrinks each window that shows past the edges of its screen back
// onto it, once its frame is known.
class ScreenFitter : public QObject
{
public:
    using QObject::QObject;

protected:
    // Sees the events of the whole application, so it returns false to let each one go on to its
    // receiver. Child widgets, popups, tooltips and splash screens are left alone.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && watched->isWidgetType()) {
            auto *widget = static_cast<QWidget *>(watched);
            const Qt::WindowType type = widget->windowType();
            if (widget->isWindow() && type != Qt::Popup && type != Qt::ToolTip && type != Qt::SplashScreen) {
                // The platform tells the frame after the show.
                QMetaObject::invokeMethod(this, [window = QPointer<QWidget>(widget)] {
                    // The call is queued, so the window may have been deleted, hidden or maximised
                    // meanwhile; QPointer turns null on deletion.
                    if (window && window->isVisible() && !window->isMaximized() && !window->isFullScreen())
                        KeepOnScreen(*window);
                }, Qt::QueuedConnection);
            }
        }
        return false;
    }
};

} // namespace

WindowPosition WindowPositionOf(const QWidget &window)
{
    // A maximised window's current geometry is the whole screen, so its normal geometry is kept
    // for when it is restored.
    const QRect bounds = window.isMaximized() ? window.normalGeometry() : window.geometry();
    return WindowPosition{bounds.left(), bounds.top(), bounds.width(), bounds.height(), window.isMaximized()};
}

void ApplyWindowPosition(QWidget &window, const WindowPosition &position)
{
    const QRect wanted(position.Left, position.Top, position.Width, position.Height);
    FitMinimumToArea(window, AvailableArea(wanted));
    // Set before the maximised state, so that leaving that state returns to these bounds.
    window.setGeometry(ClampToScreens(wanted, window.minimumSize(), FrameMargins(window)));
    // Only the maximised bit is changed; other state flags are kept.
    const Qt::WindowStates state = window.windowState();
    window.setWindowState(position.Maximized ? (state | Qt::WindowMaximized) : (state & ~Qt::WindowMaximized));
}

// A window with 300 x 600 on one screen and 500 x 600 on another belongs to the second. On a tie
// the first screen listed wins.
QRect AvailableArea(const QRect &bounds)
{
    QScreen *best = nullptr;
    qint64 bestArea = 0;
    for (QScreen *screen : QGuiApplication::screens()) {
        const QRect overlap = screen->availableGeometry() & bounds;
        // Widened before multiplying, so that the product cannot overflow an int.
        const qint64 area = qint64(overlap.width()) * overlap.height();
        if (area > bestArea) {
            best = screen;
            bestArea = area;
        }
    }
    if (!best)
        best = QGuiApplication::primaryScreen();
    return best ? best->availableGeometry() : QRect();
}

QRect ClampToScreens(const QRect &wanted, const QSize &minimum, const QMargins &frame)
{
    const QRect screen = AvailableArea(wanted);
    if (screen.isEmpty())
        return wanted;
    const QRect avail = screen.marginsRemoved(frame);
    // The screen limit is applied last and so wins over the minimum. It also keeps the upper bound
    // of each clamp below from falling under the lower one, which std::clamp requires.
    const int width = std::min(std::max(wanted.width(), minimum.width()), avail.width());
    const int height = std::min(std::max(wanted.height(), minimum.height()), avail.height());
    // On an area from 0 to 1920 without a frame, a window 400 wide wanted at 1800 moves to 1520.
    const int left = std::clamp(wanted.left(), avail.left(), avail.left() + avail.width() - width);
    const int top = std::clamp(wanted.top(), avail.top(), avail.top() + avail.height() - height);
    return QRect(left, top, width, height);
}

QRect FirstStartBounds(const QSize &needed, const QMargins &frame)
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return QRect(QPoint(0, 0), needed);
    const QRect avail = screen->availableGeometry();
    // An area of 1920 x 1040 gives 1280 x 693; a needed size of 1400 x 600 makes that 1400 x 693.
    const QSize size = (avail.size() * 2 / 3).expandedTo(needed).boundedTo(avail.marginsRemoved(frame).size());
    // The frame is added for centring and then taken off, so the window is centred as seen, title
    // bar included.
    QRect bounds = QRect(QPoint(0, 0), size).marginsAdded(frame);
    bounds.moveCenter(avail.center());
    return bounds.marginsRemoved(frame);
}

QMargins FrameMargins(QWidget &window)
{
    if (!window.isWindow())
        return {};
    // Made now, so that the platform can tell its frame before the first show.
    if (!window.windowHandle())
        (void)window.winId();
    return window.windowHandle() ? window.windowHandle()->frameMargins() : QMargins();
}

void FitMinimumToArea(QWidget &window, const QRect &area)
{
    if (area.isEmpty())
        return;
    window.setMinimumSize(window.minimumSize().boundedTo(area.marginsRemoved(FrameMargins(window)).size()));
}

// Changes only the size; the position is left as it is.
void FitToScreen(QWidget &window)
{
    const QRect area = AvailableArea(window.geometry());
    if (area.isEmpty())
        return;
    FitMinimumToArea(window, area);
    window.resize(window.size().boundedTo(area.marginsRemoved(FrameMargins(window)).size()));
}

void KeepOnScreen(QWidget &window)
{
    const QRect frame = window.frameGeometry();
    const QRect area = AvailableArea(frame);
    // A window already wholly inside is not touched.
    if (area.isEmpty() || area.contains(frame))
        return;
    // Measured from the shown window itself: a frame top at 0 and an inner top at 30 give a top
    // margin of 30.
    const QMargins margins(window.geometry().left() - frame.left(), window.geometry().top() - frame.top(),
                           frame.right() - window.geometry().right(), frame.bottom() - window.geometry().bottom());
    window.setMinimumSize(window.minimumSize().boundedTo(area.marginsRemoved(margins).size()));
    window.setGeometry(ClampToScreens(window.geometry(), window.minimumSize(), margins));
}

void KeepWindowsOnScreen(QObject *owner)
{
    // As a child of owner the filter is deleted with it, and Qt then drops it. The application
    // object has to exist by now.
    qApp->installEventFilter(new ScreenFitter(owner));
}

QSize PrimaryScreenSize()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    // The full size, panels included, unlike the available areas used above.
    return screen ? screen->size() : QSize();
}
