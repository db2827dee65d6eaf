#pragma once

#include <QString>

enum class TMoveResult { Moved, TargetExists, Failed };

// Moves a file without ever replacing an existing target, also across file
// systems (copy with permissions and times, check the size, then remove the source). On any failure the
// source stays where it was and no partial target is left behind.
TMoveResult MoveFileNoReplace(const QString &source, const QString &target);

// True when something (a file, a folder, even a dangling link) has that name.
bool PathTaken(const QString &path);
