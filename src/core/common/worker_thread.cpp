#include "common/worker_thread.h"

#include "common/errors.h"

#include <exception>

WorkerThread::WorkerThread(QObject *parent) : QThread(parent)
{
    // The worker thread posts finished() to each handler in turn, this one first;
    // waiting for the thread's end queues the deletion behind every later handler.
    connect(this, &QThread::finished, this, [this] {
        wait();
        deleteLater();
    }, Qt::QueuedConnection);
}

CancelCheck WorkerThread::InterruptionCheck() const
{
    return [this] { return isInterruptionRequested(); };
}

void WorkerThread::run()
{
    // An exception must not leave run(): it would end the whole program.
    try {
        Execute();
    } catch (const std::exception &e) {
        m_errorMessage = MessageOf(e);
    }
    Ended();
}
