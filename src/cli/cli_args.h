#pragma once

#include "cli_command.h"

#include <QString>
#include <QStringList>

// The options that come before the command.
struct GlobalArgs
{
    bool help = false;
    bool version = false;
    QString workDir;      // the current directory unless --workdir names one
};

// Takes the global options off the front of args; throws UsageError for an unknown one.
// Stops at --help and --version, which end the run.
GlobalArgs ParseGlobalArgs(QStringList &args);

// The command's arguments checked against its options and positional count; throws UsageError.
CommandArgs ParseCommandArgs(const QString &name, const Command &command, const QStringList &args);

// The folder as an absolute path; throws when it is not a folder.
QString ExistingFolder(const QString &folder);
