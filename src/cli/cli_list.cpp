#include "cli_args.h"
#include "cli_output.h"

#include "catalogue/app_columns.h"
#include "catalogue/app_row.h"
#include "catalogue/package_files.h"
#include "stores.h"

namespace {

// The list's columns that have a text (every one but "Icon"), in table order.
QList<AppColumn> TextColumns()
{
    QList<AppColumn> columns;
    for (const AppColumnInfo &column : AppColumns)
        if (column.HasText)
            columns << column.Id;
    return columns;
}

int RunList(const QString &workDir, const CommandArgs &args, QTextStream &out, QTextStream &)
{
    const QString format = args.Value("format", QStringLiteral("tsv"));
    if (format != QLatin1String("tsv") && format != QLatin1String("json"))
        throw UsageError{QStringLiteral("list: unknown format '%1' (use tsv or json)").arg(format)};
    const QString folder = ExistingFolder(args.Folder());
    Stores stores(workDir, {.Screenshots = false, .Settings = false, .CaFile = {}});
    const AppRows apps = stores.catalogue().GetAppList({.Folder = folder, .IncludeSubfolders = args.Has("recurse")});
    const QList<AppColumn> columns = TextColumns();
    if (format == QLatin1String("json")) {
        out << "[";
        for (int i = 0; i < apps.size(); ++i) {
            const AppRow &app = apps.at(i);
            out << (i ? ",\n " : "\n ") << "{\"#\": " << app.RowNo << ", \"Id\": " << app.Id;
            // Scripting output: the English titles, numbers in the C locale.
            for (const AppColumn column : columns)
                out << ", " << JsonString(AppColumnTitle(column)) << ": " << JsonString(AppCellText(app, column));
            out << ", \"Kind\": " << JsonString(PackageFileKind(app.FileName)) << "}";
        }
        out << (apps.isEmpty() ? "]\n" : "\n]\n");
    } else {
        out << "#\tId";
        for (const AppColumn column : columns)
            out << "\t" << AppColumnTitle(column);
        out << "\tKind\n";
        for (const AppRow &app : apps) {
            out << app.RowNo << "\t" << app.Id;
            for (const AppColumn column : columns)
                out << "\t" << TsvField(AppCellText(app, column));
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
