#pragma once

#include <QStringList>
#include <QTextStream>

// Exit codes of quillbox-cli.
enum CliExit { CliOk = 0, CliFailed = 1, CliUsage = 2, CliCancelled = 130 };

// Runs one command line (without the program name); output goes to out,
// messages to err. Returns the exit code.
int RunCli(const QStringList &args, QTextStream &out, QTextStream &err);
