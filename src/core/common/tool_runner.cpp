#include "common/tool_runner.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QThread>

#include <csignal>
#include <sys/prctl.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

// Ends the tool and whatever it started: a wrapper script's children would
// otherwise live on, holding files and the output pipe.
void EndProcessGroup(QProcess &process)
{
    const qint64 pid = process.processId();
    if (pid > 0)
        ::kill(-static_cast<pid_t>(pid), SIGKILL);
    process.kill();
    process.waitForFinished(-1);
}

} // namespace

ToolRun RunTool(const QString &program, const QStringList &arguments, const ToolOptions &options)
{
    ToolRun run;
    QProcess process;
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    if (!options.captureOutput)
        process.setStandardOutputFile(QProcess::nullDevice());
    process.setProcessChannelMode(QProcess::SeparateChannels);
    // A group of its own, so that the tool can be ended with all its children.
    // The tool dies with this program too: a killed scan leaves no tool behind.
    // A program killed before that was set has already left the tool to
    // another parent, so the tool does not run at all then.
    const pid_t parent = ::getpid();
    process.setChildProcessModifier([parent] {
        ::setpgid(0, 0);
        if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != parent)
            ::_exit(127);
    });
    process.start(program, arguments, QIODevice::ReadOnly);
    if (!process.waitForStarted(-1)) {
        run.Error = process.errorString();
        return run;
    }
    QElapsedTimer clock;
    clock.start();
    qint64 cancelledAt = -1;
    const auto end = [&](ToolRun::EndKind how) {
        EndProcessGroup(process);
        run.End = how;
        return run;
    };
    // The output is taken as it comes, so that no more than the limit (and one
    // pipe's worth) is ever held.
    const auto take = [&] {
        run.Output += process.readAllStandardOutput();
        return options.outputLimit <= 0 || run.Output.size() <= options.outputLimit;
    };
    for (;;) {
        if (options.captureOutput) {
            const bool ready = process.waitForReadyRead(100);
            if (!take())
                return end(ToolRun::OutputTooLarge);
            if (!ready) {
                if (process.state() == QProcess::NotRunning)
                    break;
                // A tool that closed its output but runs on: waitForReadyRead
                // answers at once then, so wait here instead of spinning.
                QThread::msleep(20);
            }
        } else if (process.waitForFinished(100) || process.state() == QProcess::NotRunning) {
            break;
        }
        if (IsCancelled(options.abandon))
            return end(ToolRun::Cancelled);
        if (cancelledAt < 0 && IsCancelled(options.cancel))
            cancelledAt = clock.elapsed();
        if (cancelledAt >= 0 && clock.elapsed() - cancelledAt >= options.cancelGraceMs)
            return end(ToolRun::Cancelled);
        if (options.timeoutMs > 0 && clock.elapsed() > options.timeoutMs)
            return end(ToolRun::TimedOut);
    }
    if (options.captureOutput && !take())
        return end(ToolRun::OutputTooLarge);
    run.End = ToolRun::Finished;
    run.Crashed = process.exitStatus() != QProcess::NormalExit;
    run.ExitCode = run.Crashed ? -1 : process.exitCode();
    return run;
}
