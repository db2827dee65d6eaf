#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

// Lines of bytes, split at CR LF, LF or CR; a final line break ends the last
// line without adding an empty one.
QList<QByteArray> SplitByteLines(const QByteArray &bytes);
// The same lines as UTF-8 text.
QStringList SplitTextLines(const QByteArray &bytes);

// The text with every control character (C0, DEL, C1) written as \xNN, so that
// outside text (labels, file names) never reaches a terminal raw.
QString EscapeControlText(const QString &text);

// Text for scripts, appended as UTF-8 to out, as a list is written while it is read.
// A lone surrogate becomes U+FFFD, as QTextStream writes it.
void AppendUtf8(QByteArray &out, QStringView text);
// One TSV field: tabs and line breaks become spaces, every other control character
// \xNN as EscapeControlText writes it, so that a row stays one line of fields.
void AppendTsvField(QByteArray &out, QStringView text);
// The text as a JSON string, quotes included, with the escapes of Qt's JSON writer
// (\" \\ \b \f \n \r \t, \u00xx for the rest of C0, \uxxxx for a lone surrogate),
// and DEL and C1 as \u00xx too, which read back the same.
void AppendJsonString(QByteArray &out, QStringView text);
