/*
 * Parses the command line in two passes and checks folder arguments. ParseGlobalArgs removes the
 * leading global options from the list, so that what is left starts with the command;
 * ParseCommandArgs then checks the command's own arguments against its Command description. Wrong
 * usage throws UsageError, while a missing folder throws QuillboxError.
 */
#include "cli_args.h"

#include "common/errors.h"

#include <QDir>
#include <QFileInfo>

GlobalArgs ParseGlobalArgs(QStringList &args)
{
    GlobalArgs global;
    global.workDir = QDir::currentPath();
    while (!args.isEmpty() && args.first().startsWith(QLatin1String("--"))) {
        const QString a = args.takeFirst();
        if (a == QLatin1String("--help")) {
            global.help = true;
            return global;
        }
        if (a == QLatin1String("--version")) {
            global.version = true;
            return global;
        }
        if (a == QLatin1String("--workdir") || a.startsWith(QLatin1String("--workdir="))) {
            // Splits at the first '=' only, so --workdir=/a=b gives /a=b.
            if (a.contains(QLatin1Char('=')))
                global.workDir = a.section(QLatin1Char('='), 1);
            else if (!args.isEmpty())
                global.workDir = args.takeFirst();
            else
                throw UsageError{QStringLiteral("--workdir needs a folder")};
            continue;
        }
        throw UsageError{QStringLiteral("unknown option '%1'").arg(a)};
    }
    return global;
}

CommandArgs ParseCommandArgs(const QString &name, const Command &command, const QStringList &args)
{
    CommandArgs parsed;
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args.at(i);
        if (!a.startsWith(QLatin1String("--"))) {
            if (a.isEmpty())
                throw UsageError{QStringLiteral("%1: empty argument").arg(name)};
            parsed.positional << a;
            continue;
        }
        const QString option = a.section(QLatin1Char('='), 0, 0).mid(2);
        if (command.flags.contains(option)) {
            if (a.contains(QLatin1Char('=')))
                throw UsageError{QStringLiteral("%1: --%2 takes no value").arg(name, option)};
            // The key with an empty list marks the flag as given; repeating the flag changes
            // nothing.
            parsed.options.insert(option, QStringList());
        } else if (command.valued.contains(option)) {
            // The separate form takes the next argument as it is, even one that starts with "--".
            // Repeated options collect their values in order.
            QString value;
            if (a.contains(QLatin1Char('=')))
                value = a.section(QLatin1Char('='), 1);
            else if (i + 1 < args.size())
                value = args.at(++i);
            else
                throw UsageError{QStringLiteral("%1: --%2 needs a value").arg(name, option)};
            parsed.options[option] << value;
        } else {
            throw UsageError{QStringLiteral("%1: unknown option '%2'").arg(name, a)};
        }
    }
    if (parsed.positional.size() < command.minPositional)
        throw UsageError{QStringLiteral("%1: missing %2 argument").arg(name, QLatin1String(command.positionalName))};
    // A negative maximum means no limit. With a maximum of 1 and two arguments, at(1) names the
    // second, the first one too many.
    if (command.maxPositional >= 0 && parsed.positional.size() > command.maxPositional)
        throw UsageError{QStringLiteral("%1: unexpected argument '%2'").arg(name, parsed.positional.at(command.maxPositional))};
    return parsed;
}

// A relative path is resolved against the process's current directory, not against --workdir.
QString ExistingFolder(const QString &folder)
{
    const QFileInfo fi(folder);
    if (!fi.isDir())
        throw QuillboxError(QStringLiteral("No such folder: %1").arg(folder));
    return fi.absoluteFilePath();
}
