#include "cli_args.h"
#include "cli_output.h"

#include "catalogue/bundle.h"
#include "common/unit_globals.h"
#include "stores.h"

namespace {

int RunList(const QString &workDir, const CommandArgs &args, QTextStream &out, QTextStream &)
{
    const QString format = args.Value("format", QStringLiteral("tsv"));
    if (format != QLatin1String("tsv") && format != QLatin1String("json"))
        throw UsageError{QStringLiteral("list: unknown format '%1' (use tsv or json)").arg(format)};
    const QString folder = ExistingFolder(args.Folder());
    Stores stores(workDir, {.Screenshots = false, .Settings = false, .CaFile = {}});
    const AppRows apps = stores.catalogue().GetAppList(folder, args.Has("recurse"), false, false);
    const QStringList titles = TextColumnTitles();
    if (format == QLatin1String("json")) {
        out << "[";
        for (int i = 0; i < apps.size(); ++i) {
            const AppRow &app = apps.at(i);
            out << (i ? ",\n " : "\n ") << "{\"#\": " << app.RowNo << ", \"Id\": " << app.Id;
            for (const QString &title : titles)
                out << ", " << JsonString(title) << ": " << JsonString(ColumnCellText(app, title));
            out << ", \"Kind\": " << JsonString(PackageFileKind(app.FileName)) << "}";
        }
        out << (apps.isEmpty() ? "]\n" : "\n]\n");
    } else {
        out << "#\tId\t" << titles.join(QLatin1Char('\t')) << "\tKind\n";
        for (const AppRow &app : apps) {
            out << app.RowNo << "\t" << app.Id;
            for (const QString &title : titles)
                out << "\t" << TsvField(ColumnCellText(app, title));
            out << "\t" << PackageFileKind(app.FileName) << "\n";
        }
    }
    return CliOk;
}

} // namespace

Command ListCommand()
{
    return {"Usage: quillbox-cli [--workdir DIR] list FOLDER [--recurse] [--format tsv|json]\n"
            "\n"
            "Prints one row per catalogued app of FOLDER, in the order of the app list:\n"
            "'#', 'Id', the text columns of the list ('Status' is the third) and 'Kind',\n"
            "the kind of file: apk, or the split-APK bundle apks, xapk or apkm.\n"
            "  --recurse        include the files of all subfolders\n"
            "  --format FORMAT  tsv (default, with a header row) or json (an array of objects)\n",
            {QStringLiteral("recurse")}, {QStringLiteral("format")}, 1, 1, "FOLDER", RunList};
}
