#pragma once

#include <QEventLoop>
#include <QObject>
#include <QPointer>
#include <QSocketNotifier>
#include <QString>
#include <QThread>

#include <csignal>
#include <functional>
#include <memory>

// Ctrl+C (SIGINT) and SIGTERM while the guard lives call onInterrupt on this thread's event
// loop instead of ending the program; the previous handlers come back when it goes.
class TInterruptGuard
{
public:
    explicit TInterruptGuard(const std::function<void()> &onInterrupt);
    ~TInterruptGuard();
    TInterruptGuard(const TInterruptGuard &) = delete;
    TInterruptGuard &operator=(const TInterruptGuard &) = delete;

private:
    std::unique_ptr<QSocketNotifier> m_notifier;
    struct sigaction m_previous = {};
    struct sigaction m_previousTerm = {};
};

// How a worker's run ended.
struct TWorkerEnd
{
    QString error;       // the error that ended it early
    bool interrupted = false;
};

// Starts the worker and runs this thread's event loop until it has ended, so its
// blocking reports are served here; Ctrl+C asks it to stop after the item in hand.
template <typename TWorker>
TWorkerEnd RunWorkerToEnd(TWorker *worker)
{
    TWorkerEnd end;
    QEventLoop loop;
    QObject::connect(worker, &QThread::finished, &loop, [&] {
        end.error = worker->ErrorMessage();
        loop.quit();
    });
    const QPointer<TWorker> running(worker);
    TInterruptGuard guard([&] {
        end.interrupted = true;
        if (running)
            running->requestInterruption();
    });
    worker->start();
    loop.exec();
    return end;
}
