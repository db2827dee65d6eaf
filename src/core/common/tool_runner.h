#pragma once

#include "common/cancel_check.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// The longest time-out a run can be given; a longer one is taken as this.
inline constexpr qint64 MaxToolTimeoutMs = qint64(24) * 60 * 60 * 1000;

// How an external tool is run. The tool gets a process group of its own and is
// ended with it, so a wrapper script's children never outlive it.
struct ToolOptions
{
    bool captureOutput = false;   // else standard output goes nowhere
    qint64 outputLimit = 0;       // with captureOutput: more than this ends the run (0: no limit)
    qint64 timeoutMs = 0;         // longer than this ends the run (0: no limit; capped at MaxToolTimeoutMs)
    CancelCheck cancel;          // asked every 100 ms while the tool runs
    int cancelGraceMs = 0;        // how long a cancelled run may still go on to finish
    CancelCheck abandon;         // asked with cancel; ends the run at once, without the grace
};

struct ToolRun
{
    enum EndKind {
        Finished,        // the tool ended by itself
        NotStarted,      // it could not be started: Error says why
        OutOfFiles,      // not started: this process has too few file descriptors left
        TimedOut,
        Cancelled,
        OutputTooLarge,
    };
    EndKind End = NotStarted;
    bool Crashed = false;   // with Finished: ended by a signal
    int ExitCode = -1;      // with Finished and not Crashed
    QByteArray Output;      // with captureOutput; what came before the end
    QString Error;

    bool Succeeded() const { return End == Finished && !Crashed && ExitCode == 0; }
};

// Runs the program with the arguments, standard input empty and standard error
// to the null device (so no pipe can ever fill), until it ends or the options end it.
ToolRun RunTool(const QString &program, const QStringList &arguments, const ToolOptions &options);
