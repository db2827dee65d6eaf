#include "catalogue/badging.h"

#include "common/errors.h"
#include "common/unit_globals.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>

#include <csignal>
#include <sys/types.h>
#include <unistd.h>

namespace {

// Ends the tool and whatever it started: a wrapper script's children would
// otherwise live on, holding the file and the output pipe.
void EndProcessGroup(QProcess &process)
{
    const qint64 pid = process.processId();
    if (pid > 0)
        ::kill(-pid_t(pid), SIGKILL);
    process.kill();
    process.waitForFinished(-1);
}

} // namespace

QStringList RunBadging(const QString &aaptLocation, const QString &filePath, int timeoutSeconds,
                       const std::function<bool()> &cancelRequested)
{
    QProcess process;
    // Nothing reads the tool's errors, so they go nowhere and can never fill a pipe.
    process.setStandardErrorFile(QProcess::nullDevice());
    process.setProcessChannelMode(QProcess::SeparateChannels);
    // A group of its own, so that the tool can be ended with all its children.
    process.setChildProcessModifier([] { ::setpgid(0, 0); });
    process.start(aaptLocation, {QStringLiteral("dump"), QStringLiteral("badging"), filePath}, QIODevice::ReadOnly);
    if (!process.waitForStarted(-1))
        throw TQuillboxError(QStringLiteral("Cannot run aapt (%1): %2").arg(aaptLocation, process.errorString()));
    // A tool that hangs must neither keep the scan from being cancelled nor
    // stop it for good. A cancelled run still gets a moment to finish its file.
    constexpr qint64 CancelGraceMs = 5000;
    QElapsedTimer clock;
    clock.start();
    qint64 cancelledAt = -1;
    QByteArray output;
    // The output is taken as it comes, so that no more than the limit (and one
    // pipe's worth) is ever held.
    const auto take = [&] {
        output += process.readAllStandardOutput();
        if (output.size() > MaxBadgingOutput) {
            EndProcessGroup(process);
            throw TFileError(QStringLiteral("aapt printed more than %1 MiB for this file")
                                 .arg(MaxBadgingOutput / (1024 * 1024)));
        }
    };
    for (;;) {
        const bool ready = process.waitForReadyRead(100);
        take();
        if (!ready) {
            if (process.state() == QProcess::NotRunning)
                break;
            // A tool that closed its output but runs on: waitForReadyRead
            // answers at once then, so wait here instead of spinning.
            QThread::msleep(20);
        }
        if (cancelledAt < 0 && cancelRequested && cancelRequested())
            cancelledAt = clock.elapsed();
        if (cancelledAt >= 0 && clock.elapsed() - cancelledAt > CancelGraceMs) {
            EndProcessGroup(process);
            return {};
        }
        if (timeoutSeconds > 0 && clock.elapsed() > qint64(timeoutSeconds) * 1000) {
            EndProcessGroup(process);
            throw TFileError(QStringLiteral("aapt did not finish within %1 seconds").arg(timeoutSeconds));
        }
    }
    take();
    // The exit code is not looked at: the output alone tells what was read.
    return SplitTextLines(output);
}

namespace {

bool IsLetter(QChar c)
{
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
}

// Whether a key ("letters='") begins at position i.
bool KeyStartsAt(const QString &line, qsizetype i)
{
    qsizetype j = i;
    while (j < line.size() && IsLetter(line.at(j)))
        ++j;
    return j > i && j + 1 < line.size() && line.at(j) == QLatin1Char('=') && line.at(j + 1) == QLatin1Char('\'');
}

} // namespace

QString GetBadgingValue(const QString &key, const QString &line)
{
    const QString marker = QLatin1Char(' ') + key + QStringLiteral("='");
    const qsizetype at = line.indexOf(marker);
    if (at < 0)
        return {};
    const qsizetype start = at + marker.size();
    for (qsizetype q = line.indexOf(QLatin1Char('\''), start); q >= 0; q = line.indexOf(QLatin1Char('\''), q + 1)) {
        if (q == line.size() - 1 || (line.at(q + 1) == QLatin1Char(' ') && KeyStartsAt(line, q + 2)))
            return line.mid(start, q - start);
    }
    // No quote closes the value where a key or the line's end follows: the
    // value runs to the last quote, or to the end without one.
    const qsizetype last = line.lastIndexOf(QLatin1Char('\''));
    return last >= start ? line.mid(start, last - start) : line.mid(start);
}

TBadgingInfo ParseBadgingLines(const QStringList &lines)
{
    TBadgingInfo info;
    const QString label = QStringLiteral("label");
    const QString icon = QStringLiteral("icon");
    for (const QString &line : lines) {
        // Only "package:" is the package line: aapt also prints lines such as
        // package-verifier: name='...', whose name is not the package's.
        if (line.startsWith(QLatin1String("package:"))) {
            info.PackageName = GetBadgingValue(QStringLiteral("name"), line);
            info.Version = GetBadgingValue(QStringLiteral("versionName"), line);
            info.Revision = GetBadgingValue(QStringLiteral("versionCode"), line);
        } else if (line.startsWith(QLatin1String("application"))) {
            // Only a line that carries a key sets it: aapt also prints lines
            // such as application-debuggable after the one with the label.
            if (line.contains(QLatin1Char(' ') + label + QStringLiteral("='")))
                info.Label = GetBadgingValue(label, line);
            if (line.contains(QLatin1Char(' ') + icon + QStringLiteral("='")))
                info.IconLocation = GetBadgingValue(icon, line);
        } else if (line == QLatin1String("app-widget")) {
            info.Widget = true;
        } else if (line == QLatin1String("wallpaper")) {
            info.Wallpaper = true;
        }
    }
    return info;
}

qint32 ParseVersionCode(const QString &text, const QString &filePath)
{
    static const QRegularExpression decimal(QStringLiteral("^-?[0-9]+$"));
    bool ok = decimal.match(text).hasMatch();
    const qint32 value = ok ? text.toInt(&ok) : 0;
    if (!ok)
        throw TFileError(QStringLiteral("'%1' is not a valid version code (in %2)").arg(text, filePath));
    return value;
}
