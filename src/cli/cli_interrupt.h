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
class InterruptGuard
{
public:
    explicit InterruptGuard(const std::function<void()> &onInterrupt);
    ~InterruptGuard();
    InterruptGuard(const InterruptGuard &) = delete;
    InterruptGuard &operator=(const InterruptGuard &) = delete;

private:
    std::unique_ptr<QSocketNotifier> m_notifier;
    struct sigaction m_previous = {};
    struct sigaction m_previousTerm = {};
};

// How a worker's run ended.
struct WorkerEnd
{
    QString error;       // the error that ended it early
    bool interrupted = false;
};

// Starts the worker and runs this thread's event loop until it has ended, so its
// blocking reports are served here; Ctrl+C asks it to stop after the item in hand.
template <typename TWorker>
WorkerEnd RunWorkerToEnd(TWorker *worker)
{
    WorkerEnd end;
    QEventLoop loop;
    QObject::connect(worker, &QThread::finished, &loop, [&] {
        end.error = worker->ErrorMessage();
        loop.quit();
    });
    const QPointer<TWorker> running(worker);
    InterruptGuard guard([&] {
        end.interrupted = true;
        if (running)
            running->requestInterruption();
    });
    worker->start();
    loop.exec();
    return end;
}
