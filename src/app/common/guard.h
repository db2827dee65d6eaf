#pragma once

#include "common/errors.h"
#include "common/prompt.h"

#include <QGuiApplication>

#include <exception>
#include <utility>

class QWidget;

// Runs a call that can throw (every store call can) and shows the error in a
// box instead: Qt's behaviour is undefined when an exception leaves a slot.
// Returns false when the call threw; the window stays usable.
template <typename F>
bool Guarded(QWidget *parent, F &&call)
{
    QString message;
    try {
        std::forward<F>(call)();
        return true;
    } catch (const std::exception &e) {
        message = MessageOf(e);
    }
    // Shown once the handler is left: the box runs its own event loop.
    CurrentPrompt().Error(parent, QCoreApplication::translate("Guarded", "Error"), message);
    return false;
}

// The busy pointer for as long as the guard lives, also when the work throws.
class BusyCursor
{
public:
    BusyCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QGuiApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor &) = delete;
    BusyCursor &operator=(const BusyCursor &) = delete;
};
