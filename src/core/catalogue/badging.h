#pragma once

#include "common/cancel_check.h"

#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

// More output than this for one file is no badging: the run is ended.
inline constexpr qint64 MaxBadgingOutput = 16 * 1024 * 1024;

// The longest time-out of one aapt run; a longer one is taken as this.
inline constexpr int MaxAaptTimeoutSeconds = 24 * 60 * 60;

// The aapt that a scan runs, for whatever else it reads from a package.
struct AaptTool
{
    QString Location;       // empty: the tool is not run
    int TimeoutSeconds = 0; // 0: no limit; at most MaxAaptTimeoutSeconds
    CancelCheck Cancel;
    CancelCheck Abandon;    // ends a run at once, without the grace a cancel gets
};

// Runs "aapt dump badging FILE" and gives its standard output as lines
// (empty when it printed nothing). Throws QuillboxError when the tool cannot
// be started, and FileError when this process has too few file descriptors
// left to start it. A run that prints more than MaxBadgingOutput, or takes longer
// than timeoutSeconds (0: no limit; capped at MaxAaptTimeoutSeconds), is ended
// with its process group and throws FileError; one still running a few seconds after cancelRequested
// answered true is ended the same way and gives no lines; so is one at once
// when abandon answers true (a run whose result is no longer wanted).
QStringList RunBadging(const QString &aaptLocation, const QString &filePath, int timeoutSeconds = 0,
                       const CancelCheck &cancelRequested = {}, const CancelCheck &abandon = {});

// aapt's output as lines, split at LF only: aapt escapes a line feed inside a value but
// prints a label's other control characters as they are, so a lone CR is text of the line.
// A CR right before an LF is part of the line end; a final line break adds no empty line.
QStringList SplitBadgingLines(const QByteArray &output);

// The value of key in a badging line: written as a blank, the key, "=" and a
// quoted value. The value ends at the quote that ends the line or that is
// followed by a blank and the next key, so a quote inside a label stays in it.
QString GetBadgingValue(const QString &key, const QString &line);

// What a badging output says about a package; a field that no line sets is empty.
struct BadgingInfo
{
    std::optional<QString> PackageName;
    std::optional<QString> Version;
    std::optional<QString> Revision; // as written; converted when stored
    std::optional<QString> Label;
    std::optional<QString> IconLocation;
    // The icon entry of each density of the application-icon-NNN lines
    // (65534 stands for any density, 65535 for none).
    QMap<int, QString> IconsByDensity;
    bool Widget = false;
    bool Wallpaper = false;
};

// Only the first "package:" line names the package: aapt prints it first, and a later one
// can only come from a value that holds a line break of its own.
BadgingInfo ParseBadgingLines(const QStringList &lines);

// A version code as a strict decimal integer; throws FileError on anything else.
qint32 ParseVersionCode(const QString &text, const QString &filePath);
