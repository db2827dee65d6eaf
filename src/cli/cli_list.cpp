#include "cli_args.h"
#include "cli_output.h"

#include "catalogue/app_columns.h"
#include "catalogue/app_row.h"
#include "catalogue/package_files.h"
#include "stores.h"

#include <optional>

namespace {

// The list's columns that have a text (every one but "Icon"), in table order, up
// to the file's facts: those come after "Kind", in full (FactFields).
QList<AppColumn> TextColumns()
{
    QList<AppColumn> columns;
    for (const AppColumnInfo &column : AppColumns)
        if (column.HasText && !IsApkFactColumn(column.Id))
            columns << column.Id;
    return columns;
}

// One value after "Kind": a number (none when unknown), a list or a text.
struct FactField
{
    const char *Title;
    std::optional<qint64> Number;
    bool IsNumber = false;
    QStringList List;
    bool IsList = false;
    QString Text;
};

QList<FactField> FactFields(const AppRow &app)
{
    const auto number = [](const char *title, std::optional<qint64> value) {
        return FactField{title, value, true, {}, false, {}};
    };
    const auto optionalInt = [](std::optional<int> value) {
        return value ? std::optional<qint64>(*value) : std::nullopt;
    };
    return {number("Version Code", app.VersionCode),
            number("Min SDK", optionalInt(app.MinSdk)),
            number("Target SDK", optionalInt(app.TargetSdk)),
            FactField{"ABIs", {}, false, app.Abis, true, {}},
            FactField{"Permissions", {}, false, app.Permissions, true, {}},
            FactField{"Signer", {}, false, {}, false, app.Signer},
            FactField{"Signature", {}, false, {}, false, app.SigningSchemes},
            number("File Bytes", app.FileSize),
            number("Lines", app.Lines)};
}

QString JsonValue(const FactField &field)
{
    if (field.IsNumber)
        return field.Number ? QString::number(*field.Number) : QStringLiteral("null");
    if (field.IsList) {
        QStringList items;
        for (const QString &item : field.List)
            items << JsonString(item);
        return QLatin1Char('[') + items.join(QStringLiteral(", ")) + QLatin1Char(']');
    }
    return JsonString(field.Text);
}

QString TsvValue(const FactField &field)
{
    if (field.IsNumber)
        return field.Number ? QString::number(*field.Number) : QString();
    return TsvField(field.IsList ? field.List.join(QLatin1Char(',')) : field.Text);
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
            // The rating as stored: the cell rounds it for reading.
            for (const AppColumn column : columns)
                out << ", " << JsonString(AppColumnTitle(column)) << ": "
                    << JsonString(column == AppColumn::Rating && app.PlayRatingValue
                                      ? QString::number(*app.PlayRatingValue, 'g', 15)
                                      : AppCellText(app, column));
            out << ", \"Kind\": " << JsonString(PackageFileKind(app.FileName));
            for (const FactField &field : FactFields(app))
                out << ", " << JsonString(QLatin1String(field.Title)) << ": " << JsonValue(field);
            out << "}";
        }
        out << (apps.isEmpty() ? "]\n" : "\n]\n");
    } else {
        out << "#\tId";
        for (const AppColumn column : columns)
            out << "\t" << AppColumnTitle(column);
        out << "\tKind";
        for (const FactField &field : FactFields({}))
            out << "\t" << field.Title;
        out << "\n";
        for (const AppRow &app : apps) {
            out << app.RowNo << "\t" << app.Id;
            for (const AppColumn column : columns)
                out << "\t" << TsvField(AppCellText(app, column));
            out << "\t" << PackageFileKind(app.FileName);
            for (const FactField &field : FactFields(app))
                out << "\t" << TsvValue(field);
            out << "\n";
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
            "'#', 'Id', the text columns of the list ('Status' is the third), 'Kind',\n"
            "the kind of file: apk, or the split-APK bundle apks, xapk or apkm, and then\n"
            "what the file says: 'Version Code', 'Min SDK', 'Target SDK' (numbers, empty\n"
            "or null when not known), 'ABIs', 'Permissions' (lists: comma-separated in\n"
            "TSV, arrays in JSON), 'Signer' (the SHA-256 of the signing certificate),\n"
            "'Signature' (the signing schemes, 'unsigned' or 'damaged'), 'File Bytes' and\n"
            "'Lines', the number of signers of the package (the unsigned files count as one).\n"
            "  --recurse        include the files of all subfolders\n"
            "  --format FORMAT  tsv (default, with a header row) or json (an array of objects)\n",
            {QStringLiteral("recurse")}, {QStringLiteral("format")}, 1, 1, "FOLDER", RunList};
}
