#pragma once

#include <QString>

enum class TMoveResult { Moved, TargetExists, Failed };

// Moves a file without ever replacing an existing target, also across file
// systems (copy, check the size, then remove the source). On any failure the
// source stays where it was and no partial target is left behind.
TMoveResult MoveFileNoReplace(const QString &source, const QString &target);

// True when something (a file, a folder, even a dangling link) has that name.
bool PathTaken(const QString &path);

// Whether the bytes are well-formed UTF-8 (no overlong forms, surrogates or
// code points past U+10FFFF).
bool IsValidUtf8(const QByteArray &bytes);
// A file name's bytes as text to show: valid UTF-8 as it is, every other byte
// and every control character written as \xNN.
QString EscapeNameBytes(const QByteArray &bytes);
