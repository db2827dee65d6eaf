#pragma once

#include "common/cancel_check.h"

#include <QString>
#include <QThread>

// The base of the scan and store fetch workers. Start it with start(); ask it
// to stop with requestInterruption() (the terminate request, read between
// items and, through InterruptionCheck(), inside long calls). It deletes itself once
// its finished() signal has reached every handler connected to it. What ends a
// run early is caught here and kept as ErrorMessage() (see common/errors.h).
class WorkerThread : public QThread
{
    Q_OBJECT

public:
    // The message of the error that ended the run early; empty when none did.
    const QString &ErrorMessage() const { return m_errorMessage; }

protected:
    explicit WorkerThread(QObject *parent = nullptr);

    // The work of the thread; what it throws ends the run and becomes ErrorMessage().
    virtual void Execute() = 0;
    // Runs after Execute, also when it threw, with ErrorMessage() set.
    virtual void Ended() {}

    bool Terminated() const { return isInterruptionRequested(); }
    // True once the run has been asked to stop; for the long calls of Execute.
    CancelCheck InterruptionCheck() const;

private:
    void run() final;

    QString m_errorMessage;
};
