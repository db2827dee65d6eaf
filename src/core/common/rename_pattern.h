#pragma once

#include "catalogue/app_row.h"

#include <QList>
#include <QString>

// Rename patterns: text with the tokens %filename%, %apkname%, %apkversion%,
// %apkrevision%, %apkpackage%, %googlename%, %googlemaincat%, %googlesubcat%,
// %apkversioncode%, %minsdk% and %signer% (the signer's first 8 hex digits).
// "/" and "\" in a pattern make subfolders. Nothing here reads the disk or the clock
// but PlanRename: it reads the current directory, for a relative destination, and which
// names are taken.

// The full path the app's file is to get: the destination folder (or the file's own
// folder when the destination is empty) followed by the expanded pattern. Results use
// "/" only and always lie inside that folder; an empty expansion gives the folder alone.
QString GetRenameTarget(const AppRow &app, const QString &pattern, const QString &destination,
                        bool removeNonASCII);

// The relative name (subfolders, name, ".apk") for the app, or empty text when the
// pattern gives no file name (nothing, or nothing before ".apk" once cleaned): such an app
// has no new name. A split-APK bundle gets its own extension (".apks", ".xapk", ".apkm",
// in lower case) in place of ".apk". Never begins with "/" and has no "." or ".." level.
// The expansion is cut at 32768 characters, as values may hold further tokens.
QString ApplyRenamePattern(const AppRow &app, const QString &pattern, bool removeNonASCII);

// The words between two "%" that are not tokens ("%bogus%"), each with its "%", in the
// order of the pattern, each once. Tokens are spelled in lower case.
QStringList UnknownRenameTokens(const QString &pattern);
// Whether the pattern holds at least one token (a pattern of plain text gives
// every file the same name).
bool HasRenameToken(const QString &pattern);
// "Unknown token in the pattern: %bogus%" (all of them, comma-separated); empty for a
// pattern without one.
QString RenamePatternError(const QString &pattern);

// Deletes every control character (C0, DEL, C1), '"', '\'', '*', ':', '?' and '|', then trims
// every character of code 32 or less from both ends.
QString CleanFileName(const QString &text);

// Deletes every character below 32 or above 127 and every '?'; 127 itself stays.
QString RemoveNonASCII(const QString &text);

// One file of a rename run.
struct RenameStep
{
    enum StepKind {
        Move,       // To differs from From
        Settled,    // the file is at its target already
        NoName      // the pattern gives no file name for it: it keeps its name
    };
    StepKind Kind = Move;
    qint64 Id = 0;
    QString From;   // the file's current path
    QString To;     // the final target, free when planned; empty for NoName
    QString Wanted; // the normalised target of the pattern; To differs on a clash
    bool Clashes() const { return Kind == Move && To != Wanted; }
};

// The steps of renaming every app of the list by the pattern, in list order, made once with
// the final names: a target that a file has or an earlier step takes gives way to the first
// free name (FirstFreeName: "name_1.apk", "name_2.apk", ...), the file's own name counting
// as free, so a file already at its place is Settled and a repeated run moves nothing.
// Targets are normalised (a relative destination counts from the current directory).
QList<RenameStep> PlanRename(const AppRows &apps, const QString &pattern, const QString &destination,
                              bool removeNonASCII);
