#include "catalogue/badging.h"

#include "common/errors.h"
#include "common/text.h"
#include "common/tool_runner.h"

#include <QRegularExpression>

#include <algorithm>

QStringList RunBadging(const QString &aaptLocation, const QString &filePath, int timeoutSeconds,
                       const CancelCheck &cancelRequested, const CancelCheck &abandon)
{
    ToolOptions options;
    options.captureOutput = true;
    options.outputLimit = MaxBadgingOutput;
    timeoutSeconds = std::clamp(timeoutSeconds, 0, MaxAaptTimeoutSeconds);
    options.timeoutMs = qint64(timeoutSeconds) * 1000;
    // A tool that hangs must neither keep the scan from being cancelled nor
    // stop it for good. A cancelled run still gets a moment to finish its file.
    options.cancel = cancelRequested;
    options.cancelGraceMs = 5000;
    options.abandon = abandon;
    const ToolRun run = RunTool(aaptLocation, {QStringLiteral("dump"), QStringLiteral("badging"), filePath}, options);
    switch (run.End) {
    case ToolRun::NotStarted:
        throw QuillboxError(QStringLiteral("Cannot run aapt (%1): %2").arg(aaptLocation, run.Error));
    case ToolRun::OutOfFiles:
        // A shortage of this moment, not a missing tool: this file fails, the scan goes on.
        throw MomentaryFileError(QStringLiteral("aapt could not be started: %1").arg(run.Error));
    case ToolRun::OutputTooLarge:
        throw FileError(QStringLiteral("aapt printed more than %1 MiB for this file")
                             .arg(MaxBadgingOutput / (1024 * 1024)));
    case ToolRun::TimedOut:
        throw FileError(QStringLiteral("aapt did not finish within %1 seconds").arg(timeoutSeconds));
    case ToolRun::Cancelled:
        return {};
    case ToolRun::Finished:
        break;
    }
    // The exit code is not looked at: the output alone tells what was read.
    return SplitBadgingLines(run.Output);
}

QStringList SplitBadgingLines(const QByteArray &output)
{
    QStringList lines;
    const QByteArrayView bytes(output);
    qsizetype start = 0;
    while (start < bytes.size()) {
        qsizetype end = bytes.indexOf('\n', start);
        const qsizetype next = end < 0 ? bytes.size() : end + 1;
        if (end < 0)
            end = bytes.size();
        else if (end > start && bytes.at(end - 1) == '\r')
            --end;
        lines << QString::fromUtf8(bytes.sliced(start, end - start));
        start = next;
    }
    return lines;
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

BadgingInfo ParseBadgingLines(const QStringList &lines)
{
    BadgingInfo info;
    const QString label = QStringLiteral("label");
    const QString icon = QStringLiteral("icon");
    for (const QString &line : lines) {
        // Only "package:" is the package line: aapt also prints lines such as
        // package-verifier: name='...', whose name is not the package's.
        if (line.startsWith(QLatin1String("package:"))) {
            if (info.PackageName)
                continue;
            info.PackageName = GetBadgingValue(QStringLiteral("name"), line);
            info.Version = GetBadgingValue(QStringLiteral("versionName"), line);
            info.Revision = GetBadgingValue(QStringLiteral("versionCode"), line);
        } else if (line.startsWith(QLatin1String("application-icon-"))) {
            // application-icon-320:'res/mipmap-xhdpi/ic_launcher.png'
            static const QRegularExpression iconLine(QStringLiteral("^application-icon-([0-9]{1,5}):'(.*)'$"));
            const QRegularExpressionMatch m = iconLine.match(line);
            if (m.hasMatch() && !m.captured(2).isEmpty())
                info.IconsByDensity.insert(m.captured(1).toInt(), m.captured(2));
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
        throw FileError(QStringLiteral("'%1' is not a valid version code (in %2)").arg(text, filePath));
    return value;
}
