#include "cli_args.h"

#include "catalogue/catalogue.h"

namespace {

int RunCount(const QString &, const CommandArgs &args, QTextStream &out, QTextStream &)
{
    const QString folder = ExistingFolder(args.Folder());
    out << Catalogue::CountApkFiles({.Folder = folder, .IncludeSubfolders = args.Has("recurse")}) << "\n";
    return CliOk;
}

} // namespace

Command CountCommand()
{
    return {"Usage: quillbox-cli [--workdir DIR] count FOLDER [--recurse]\n"
            "\n"
            "Prints the number of .apk files (any letter case) in FOLDER.\n"
            "  --recurse  count the files of all subfolders too\n",
            {QStringLiteral("recurse")}, {}, 1, 1, "FOLDER", RunCount};
}
