#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// Lines of bytes, split at CR LF, LF or CR; a final line break ends the last
// line without adding an empty one.
QList<QByteArray> SplitByteLines(const QByteArray &bytes);
// The same lines as UTF-8 text.
QStringList SplitTextLines(const QByteArray &bytes);

// The text with every control character (C0, DEL, C1) written as \xNN, so that
// outside text (labels, file names) never reaches a terminal raw.
QString EscapeControlText(const QString &text);
