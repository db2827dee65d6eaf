#pragma once

#include "common/unit_globals.h"

#include <QString>

// Rename patterns: text with the tokens %filename%, %apkname%, %apkversion%,
// %apkrevision%, %apkpackage%, %googlename%, %googlemaincat% and %googlesubcat%.
// "/" and "\" in a pattern make subfolders. Nothing here reads the disk or the clock.

// The full path the app's file is to get: the destination folder (or the file's own
// folder when the destination is empty) followed by the expanded pattern. Results use
// "/" only and always lie inside that folder; an empty expansion gives the folder alone.
QString GetRenameTarget(const TMainAppView &app, const QString &pattern, const QString &destination,
                        bool removeNonASCII);

// The relative name (subfolders, name, ".apk") for the app, or empty text when the
// pattern gives no file name (nothing, or nothing before ".apk" once cleaned): such an app
// has no new name. Never begins with "/" and has no "." or ".." level.
// The expansion is cut at 32768 characters, as values may hold further tokens.
QString ApplyRenamePattern(const TMainAppView &app, const QString &pattern, bool removeNonASCII);

// Deletes every control character (C0, DEL, C1), '"', '\'', '*', ':', '?' and '|', then trims
// every character of code 32 or less from both ends.
QString CleanFileName(const QString &text);

// Deletes every character below 32 or above 127 and every '?'; 127 itself stays.
QString RemoveNonASCII(const QString &text);
