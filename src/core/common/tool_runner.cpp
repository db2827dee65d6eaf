#include "common/tool_runner.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

// The descriptors starting a tool takes at once: its three standard channels,
// the output and start-up pipes, the child's handle and the thread's wakeup.
const int FilesToStartTool = 8;

// Whether this process has too few descriptors left to start a tool. The tool
// is then not started: a failed pipe fails the run, but a thread's event loop
// that cannot make its wakeup ends the whole process.
bool FewFileDescriptorsLeft()
{
    int fds[FilesToStartTool];
    int opened = 0;
    bool few = false;
    for (; opened < FilesToStartTool; ++opened) {
        fds[opened] = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (fds[opened] < 0) {
            few = errno == EMFILE || errno == ENFILE;
            break;
        }
    }
    for (int i = 0; i < opened; ++i)
        ::close(fds[i]);
    return few;
}

QString OutOfFilesText()
{
    rlimit limit;
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
        return QStringLiteral("too many open files (the limit is %1)").arg(quint64(limit.rlim_cur));
    return QStringLiteral("too many open files");
}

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
    if (FewFileDescriptorsLeft()) {
        run.End = ToolRun::OutOfFiles;
        run.Error = OutOfFilesText();
        return run;
    }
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
        const bool outOfFiles = FewFileDescriptorsLeft();
        run.End = outOfFiles ? ToolRun::OutOfFiles : ToolRun::NotStarted;
        run.Error = outOfFiles ? OutOfFilesText() : process.errorString();
        return run;
    }
    const qint64 timeoutMs = std::min(options.timeoutMs, MaxToolTimeoutMs);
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
        if (timeoutMs > 0 && clock.elapsed() > timeoutMs)
            return end(ToolRun::TimedOut);
    }
    if (options.captureOutput && !take())
        return end(ToolRun::OutputTooLarge);
    run.End = ToolRun::Finished;
    run.Crashed = process.exitStatus() != QProcess::NormalExit;
    run.ExitCode = run.Crashed ? -1 : process.exitCode();
    return run;
}
