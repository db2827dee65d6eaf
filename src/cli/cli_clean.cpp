/*
 * Implements the clean command, which moves the surplus files of a folder into a subfolder.
 * RunClean reads the folder's apps from the catalogue, counts the surplus, and then stops, prints
 * the plan or moves the files. The count, the plan and the move all work from the same list of
 * apps, so they describe the same state of the catalogue.
 */
#include "cli_args.h"

#include "catalogue/clean_up.h"
#include "stores.h"

#include <cstdio>
#include <unistd.h>

namespace {

// Asks on the terminal; anything but yes, or no terminal, is no.
bool AskYes(QTextStream &out, const QString &question)
{
    // Without this test a script would have its piped input read as the answer.
    if (!::isatty(STDIN_FILENO))
        return false;
    out << question << " [y/N] ";
    // The stream is buffered; without the flush the program could wait for an answer before the
    // question is visible.
    out.flush();
    QTextStream in(stdin);
    // At end of input readLine gives a null string, which counts as no.
    const QString answer = in.readLine().trimmed().toLower();
    return answer == QLatin1String("y") || answer == QLatin1String("yes");
}

int RunClean(const QString &workDir, const CommandArgs &args, QTextStream &out, QTextStream &err)
{
    const QString folder = ExistingFolder(args.Folder());
    Stores stores(workDir, {.Screenshots = false, .Settings = false, .CaFile = {}});
    const AppRows apps = stores.catalogue().GetAppList({.Folder = folder, .IncludeSubfolders = args.Has("recurse")});
    const CleanUpCounts counts = CountSurplus(apps, folder);
    if (counts.IsEmpty()) {
        out << "Nothing to clean up.\n";
        return CliOk;
    }
    for (const QString &line : CleanUpCountLines(counts))
        out << line << "\n";
    out << "These files will be moved to a folder called \"" << SurplusFolderName << "\": " << SurplusFolder(folder)
        << "\n";
    // Tested before --yes, so giving both options still moves nothing.
    if (args.Has("dry-run")) {
        for (const CleanUpMove &move : PlanCleanUp(apps, folder))
            out << move.From << " -> " << move.To << "\n";
        out << "Nothing was moved.\n";
        return CliOk;
    }
    if (!args.Has("yes") && !AskYes(out, QStringLiteral("Move them?"))) {
        out << "Nothing was moved.\n";
        return CliOk;
    }
    int failed = 0;
    // An empty To marks a file that could not be moved. The loop goes on to report the rest, and a
    // single failure is enough to make the exit code CliFailed.
    for (const CleanUpMove &move : CleanUpFiles(stores.catalogue(), apps, folder)) {
        if (move.To.isEmpty()) {
            ++failed;
            err << "quillbox-cli: could not move " << move.From << "\n";
        } else {
            out << move.From << " -> " << move.To << "\n";
        }
    }
    return failed ? CliFailed : CliOk;
}

} // namespace

Command CleanCommand()
{
    // The empty braces mean that no option takes a value, and 1, 1 asks for exactly one FOLDER, so
    // RunClean is not started without it.
    return {"Usage: quillbox-cli [--workdir DIR] clean FOLDER [--recurse] [--yes] [--dry-run]\n"
            "\n"
            "Counts the old versions and duplicates of FOLDER and moves them into the folder\n"
            "surplus_files, so they can be checked and deleted by hand; a file of a subfolder\n"
            "keeps that subfolder below surplus_files. Without --yes it asks on the terminal\n"
            "and moves nothing unless the answer is yes.\n"
            "  --recurse  include the files of all subfolders\n"
            "  --yes      move without asking\n"
            "  --dry-run  print each 'before -> after' and move nothing\n",
            {QStringLiteral("recurse"), QStringLiteral("yes"), QStringLiteral("dry-run")}, {}, 1, 1, "FOLDER", RunClean};
}
