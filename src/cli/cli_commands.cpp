#include "cli_commands.h"

#include "cli_args.h"
#include "cli_command.h"
#include "cli_journal.h"

#include "common/errors.h"
#include "common/line_breaks.h"
#include "common/program_version.h"
#include "common/text.h"

#include <QDir>
#include <QFileInfo>

#include <map>

namespace {

const char *const MainUsage =
    "Usage: quillbox-cli [--workdir DIR] COMMAND [OPTIONS]\n"
    "\n"
    "Keeps a collection of Android APK files in order. The catalogue databases and\n"
    "settings.xml live in the work folder (default: the current directory).\n"
    "\n"
    "Commands:\n"
    "  list FOLDER [--recurse] [--format tsv|json]   the catalogued apps of a folder\n"
    "  count FOLDER [--recurse]                      the number of .apk files in a folder\n"
    "  scan FOLDER [--recurse] [--aapt PATH]         read new and changed .apk files into the catalogue\n"
    "  fetch (FOLDER | --package NAME...)            fetch store details, screenshot links and icons\n"
    "  rename FOLDER --pattern P [--dest DIR] ...    rename and move files by a pattern\n"
    "  clean FOLDER [--recurse] [--yes]              move old versions and duplicates to surplus_files\n"
    "  shots PACKAGE...                              download and cache the packages' screenshots\n"
    "  undo                                          put back the last rename or clean-up\n"
    "  journal                                       list the renames and clean-ups that undo can put back\n"
    "\n"
    "Run 'quillbox-cli COMMAND --help' for a command's options.\n";

const std::map<QString, Command> &Commands()
{
    static const std::map<QString, Command> commands = {
        {QStringLiteral("list"), ListCommand()},     {QStringLiteral("count"), CountCommand()},
        {QStringLiteral("scan"), ScanCommand()},     {QStringLiteral("fetch"), FetchCommand()},
        {QStringLiteral("rename"), RenameCommand()}, {QStringLiteral("clean"), CleanCommand()},
        {QStringLiteral("shots"), ShotsCommand()},   {QStringLiteral("undo"), UndoCommand()},
        {QStringLiteral("journal"), JournalCommand()},
    };
    return commands;
}

} // namespace

int RunCli(const QStringList &argsIn, QTextStream &out, QTextStream &err)
{
    QStringList args = argsIn;
    // The one guard of the command-line tool: every error ends here as a message and an exit code.
    try {
        const GlobalArgs global = ParseGlobalArgs(args);
        if (global.help) {
            out << MainUsage;
            return CliOk;
        }
        if (global.version) {
            LoadProgramVersion();
            out << "quillbox-cli " << ProgramVersion << "\n";
            return CliOk;
        }
        const QString &workDir = global.workDir;
        if (args.isEmpty()) {
            out << MainUsage;
            return CliUsage;
        }
        const QString name = args.takeFirst();
        if (name == QLatin1String("help")) {
            out << MainUsage;
            return CliOk;
        }
        const auto it = Commands().find(name);
        if (it == Commands().end())
            throw UsageError{QStringLiteral("unknown command '%1' (see quillbox-cli --help)").arg(name)};
        const Command &command = it->second;
        if (args.contains(QLatin1String("--help")) || args.contains(QLatin1String("-h"))) {
            out << command.usage;
            return CliOk;
        }
        const CommandArgs parsed = ParseCommandArgs(name, command, args);
        const QFileInfo wd(workDir);
        if (!wd.isDir() || !wd.isReadable() || !QDir(workDir).isReadable())
            throw UsageError{QStringLiteral("cannot use the work folder '%1': not a readable folder").arg(workDir)};
        // Whatever a crash cut short is put back before anything else reads the files.
        SettleJournal(wd.absoluteFilePath(), err);
        return command.run(wd.absoluteFilePath(), parsed, out, err);
    } catch (const UsageError &e) {
        err << "quillbox-cli: " << e.message << "\n";
        return CliUsage;
    } catch (const std::exception &e) {
        WriteError(err, MessageOf(e));
        return CliFailed;
    }
}

void WriteError(QTextStream &err, const QString &message)
{
    err << "quillbox-cli: " << EscapeControlText(OneLine(message)) << "\n";
}
