#include "cli_args.h"

#include "common/rename_pattern.h"
#include "stores.h"

namespace {

int RunRename(const QString &workDir, const CommandArgs &args, QTextStream &out, QTextStream &err)
{
    const QString pattern = args.Value("pattern");
    if (pattern.isEmpty())
        throw UsageError{QStringLiteral("rename: --pattern is needed and may not be empty")};
    if (const QString error = RenamePatternError(pattern); !error.isEmpty())
        throw UsageError{QStringLiteral("rename: ") + error};
    const QString folder = ExistingFolder(args.Folder());
    Stores stores(workDir, {.Screenshots = false, .Settings = false, .CaFile = {}});
    const AppRows apps = stores.catalogue().GetAppList({.Folder = folder, .IncludeSubfolders = args.Has("recurse")});
    const bool dryRun = args.Has("dry-run");
    // The run is one operation of the journal, which undo puts back as a whole.
    std::optional<JournalScope> operation;
    if (!dryRun)
        operation.emplace(stores.catalogue(), JournalKind::Rename);
    int failed = 0;
    for (const RenameStep &step : PlanRename(apps, pattern, args.Value("dest"), args.Has("ascii"))) {
        if (step.Kind == RenameStep::NoName) {
            err << "quillbox-cli: " << step.From << ": the pattern gives no file name for it; skipped\n";
            continue;
        }
        if (step.Kind == RenameStep::Settled)
            continue;
        if (dryRun) {
            out << step.From << " -> " << step.To << "\n";
            continue;
        }
        QString arrived;
        if (!stores.catalogue().RenameAppFile(step.Id, step.From, step.To, &arrived)) {
            ++failed;
            err << "quillbox-cli: could not rename " << step.From << "\n";
        } else if (arrived != step.From) {
            out << step.From << " -> " << arrived << "\n";
        }
    }
    return failed ? CliFailed : CliOk;
}

} // namespace

Command RenameCommand()
{
    return {"Usage: quillbox-cli [--workdir DIR] rename FOLDER --pattern P [--dest DIR] [--ascii] [--recurse] [--dry-run]\n"
            "\n"
            "Renames (and with --dest moves) every catalogued app of FOLDER by a pattern and\n"
            "prints each 'before -> after'; a file already at its place is not listed. A name\n"
            "that a file has or another file of the run takes gets the first free of \"_1\",\n"
            "\"_2\", ... before the extension; no file is ever replaced. --dry-run prints the\n"
            "same plan as the run.\n"
            "Tokens: %filename% %apkname% %apkversion% %apkrevision% %apkpackage%\n"
            "        %googlename% %googlemaincat% %googlesubcat% %apkversioncode% %minsdk%\n"
            "        %signer% (8 hex digits); \"/\" makes subfolders.\n"
            "  --pattern P  the rename pattern, for example \"%apkname% %apkversion%\"\n"
            "  --dest DIR   move the files into DIR (default: each file's own folder)\n"
            "  --ascii      leave non-ASCII characters out of the app names\n"
            "  --recurse    include the files of all subfolders\n"
            "  --dry-run    print what would be done and change nothing\n",
            {QStringLiteral("ascii"), QStringLiteral("recurse"), QStringLiteral("dry-run")},
            {QStringLiteral("pattern"), QStringLiteral("dest")}, 1, 1, "FOLDER", RunRename};
}
