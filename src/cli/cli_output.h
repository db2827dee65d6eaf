#pragma once

#include "cli_interrupt.h"

#include <QString>
#include <QStringList>
#include <QTextStream>

// Scripting output is written the same way whatever the user's locale: numbers go through
// QTextStream (the C locale) or the core's C-locale texts, never through QLocale::system().

// One TSV field: tabs and line breaks become spaces, other control characters \xNN.
QString TsvField(QString text);
// The text as a JSON string, quotes included; DEL and C1 are escaped too.
QString JsonString(const QString &text);
// The exit code of a worker's run, with its message on standard error.
int WorkerExitCode(const WorkerEnd &end, const char *what, QTextStream &err);
