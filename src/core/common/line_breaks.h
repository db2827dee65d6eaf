#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <initializer_list>

// The line breaks of texts shown to people. Messages break their lines with
// CR LF, as the program has always written them (copied message box text keeps
// them); Qt's widgets break on LF, and a terminal line takes no break at all.

// The lines joined with CR LF; an empty line gives an empty row.
QString JoinLines(std::initializer_list<QStringView> lines);
QString JoinLines(const QStringList &lines);
// The text as a widget shows it: every CR LF as LF.
QString ShownLines(QString text);
// The text on one line: a line break becomes a space, or nothing after a space.
QString OneLine(const QString &text);
