#pragma once

#include <QMap>
#include <QString>
#include <QStringList>
#include <QTextStream>

// What every command of quillbox-cli is made of: its arguments, its usage text and its run.

// Exit codes of quillbox-cli.
enum CliExit { CliOk = 0, CliFailed = 1, CliUsage = 2, CliCancelled = 130 };

// A usage error: a one-line message and exit code 2.
struct UsageError
{
    QString message;
};

// The arguments of one command: positional arguments and named options.
struct CommandArgs
{
    QStringList positional;
    QMap<QString, QStringList> options; // a flag maps to an empty list

    bool Has(const char *name) const { return options.contains(QLatin1String(name)); }
    // The last value given for the option.
    QString Value(const char *name, const QString &fallback = QString()) const
    {
        const QStringList values = options.value(QLatin1String(name));
        return values.isEmpty() ? fallback : values.last();
    }
    QStringList Values(const char *name) const { return options.value(QLatin1String(name)); }
    const QString &Folder() const { return positional.first(); }
};

// Runs a command in the work folder; output goes to out, progress and messages to err.
// Returns the exit code; throws UsageError or QuillboxError.
using CommandRun = int (*)(const QString &workDir, const CommandArgs &args, QTextStream &out, QTextStream &err);

struct Command
{
    const char *usage;
    QStringList flags;         // options without a value
    QStringList valued;        // options with a value
    int minPositional;
    int maxPositional;         // -1: any number
    const char *positionalName;
    CommandRun run;
};

// An error's line on standard error: the program's name, then the message on
// one line with its control characters escaped.
void WriteError(QTextStream &err, const QString &message);

// One per command, each in its own file.
Command ListCommand();
Command CountCommand();
Command ScanCommand();
Command FetchCommand();
Command RenameCommand();
Command CleanCommand();
Command ShotsCommand();
Command UndoCommand();
Command JournalCommand();
