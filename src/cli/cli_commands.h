#pragma once

#include <QStringList>
#include <QTextStream>

// Runs one command line (without the program name); output goes to out,
// messages to err. Returns the exit code.
int RunCli(const QStringList &args, QTextStream &out, QTextStream &err);
