#pragma once

#include <functional>

#include <QString>

enum class MoveResult { Moved, TargetExists, Failed };

// Moves a file without ever replacing an existing target, also across file
// systems: there it copies under a temporary name in the target's folder (with
// permissions and times), checks the size, syncs, gives the copy the target
// name and only then removes the source. On any failure the source stays where
// it was, and nothing partial ever has the target name, not even after a crash.
MoveResult MoveFileNoReplace(const QString &source, const QString &target);

// Removes what copies cut short by a crash left in the folder (none that a
// running copy still holds).
void RemovePartialCopies(const QString &folder);

// Sets TZ, when unset, to the system's zone file: mktime() (which libzip calls
// for every entry of an archive it opens) looks at the file again at every
// call while TZ is unset. Call it first in main, before any thread starts.
void ReadTimeZoneOnce();

// True when something (a file, a folder, even a dangling link) has that name.
bool PathTaken(const QString &path);

// The first of path, then "_1", "_2", ... put before the extension of its name
// ("a.apk", "a_1.apk", "a_2.apk"), that taken says is free.
QString FirstFreeName(const QString &path, const std::function<bool(const QString &)> &taken);

// Whether the bytes are well-formed UTF-8 (no overlong forms, surrogates or
// code points past U+10FFFF).
bool IsValidUtf8(const QByteArray &bytes);
// A file name's bytes as text to show: valid UTF-8 as it is, every other byte
// and every control character written as \xNN.
QString EscapeNameBytes(const QByteArray &bytes);

// A file's identity and last change as the file system keeps them. Rewriting,
// replacing or even touching a file back to its old time gives another stamp
// (the change time and the inode cannot be set back).
struct FileStamp
{
    bool Valid = false; // false when the file cannot be looked at
    quint64 Device = 0;
    quint64 Inode = 0;
    qint64 Size = 0;
    qint64 ModifiedNs = 0;
    qint64 ChangedNs = 0;

    // The stamp of the file a path names (a link counts by its target).
    static FileStamp Of(const QString &path);
    bool operator==(const FileStamp &) const = default;
};
