#include "cli_args.h"
#include "cli_output.h"

#include "catalogue/app_columns.h"
#include "catalogue/app_row.h"
#include "catalogue/package_files.h"
#include "common/text.h"
#include "stores.h"

#include <array>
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

std::array<FactField, 9> FactFields(const AppRow &app)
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

void AppendJsonValue(QByteArray &out, const FactField &field)
{
    if (field.IsNumber) {
        out += field.Number ? QByteArray::number(*field.Number) : QByteArrayLiteral("null");
    } else if (field.IsList) {
        out += '[';
        for (qsizetype i = 0; i < field.List.size(); ++i) {
            if (i)
                out += ", ";
            AppendJsonString(out, field.List.at(i));
        }
        out += ']';
    } else {
        AppendJsonString(out, field.Text);
    }
}

void AppendTsvValue(QByteArray &out, const FactField &field)
{
    if (field.IsNumber) {
        if (field.Number)
            out += QByteArray::number(*field.Number);
    } else {
        AppendTsvField(out, field.IsList ? field.List.join(QLatin1Char(',')) : field.Text);
    }
}

// ", "Title": " of a JSON member, made once for every row.
QByteArray JsonKey(const QString &title)
{
    QByteArray key = ", ";
    AppendJsonString(key, title);
    return key + ": ";
}

int RunList(const QString &workDir, const CommandArgs &args, QTextStream &out, QTextStream &)
{
    const QString format = args.Value("format", QStringLiteral("tsv"));
    if (format != QLatin1String("tsv") && format != QLatin1String("json"))
        throw UsageError{QStringLiteral("list: unknown format '%1' (use tsv or json)").arg(format)};
    const bool json = format == QLatin1String("json");
    const QString folder = ExistingFolder(args.Folder());
    Stores stores(workDir,
                  {.Screenshots = false, .Settings = false, .CaFile = {}, .Presence = Catalogue::Presence::Listed});
    const QList<AppColumn> columns = TextColumns();
    QList<QByteArray> columnKeys;
    for (const AppColumn column : columns)
        columnKeys << JsonKey(AppColumnTitle(column));
    QList<QByteArray> factKeys;
    for (const FactField &field : FactFields({}))
        factKeys << JsonKey(QLatin1String(field.Title));

    // Each row is printed as it is read: a long list is never held whole.
    ByteOut bytes(out);
    QByteArray &line = bytes.Bytes();
    if (json) {
        line += '[';
    } else {
        line += "#\tId";
        for (const AppColumn column : columns)
            line += '\t' + AppColumnTitle(column).toLatin1();
        line += "\tKind";
        for (const FactField &field : FactFields({}))
            line += QByteArray("\t") + field.Title;
        line += '\n';
    }
    // Rows are printed on several threads; each starts with its separator, told by its number.
    const auto print = [&](const AppRow &app, QByteArray &printed) {
        const std::array<FactField, 9> facts = FactFields(app);
        if (json) {
            printed += app.RowNo > 1 ? ",\n " : "\n ";
            printed += "{\"#\": " + QByteArray::number(app.RowNo) + ", \"Id\": " + QByteArray::number(app.Id);
            // Scripting output: the English titles, numbers in the C locale.
            // The rating as stored: the cell rounds it for reading.
            for (qsizetype c = 0; c < columns.size(); ++c) {
                const AppColumn column = columns.at(c);
                printed += columnKeys.at(c);
                AppendJsonString(printed, column == AppColumn::Rating && app.PlayRatingValue
                                          ? QString::number(*app.PlayRatingValue, 'g', 15)
                                          : AppCellText(app, column));
            }
            printed += ", \"Kind\": ";
            AppendJsonString(printed, PackageFileKind(app.FileName));
            for (size_t f = 0; f < facts.size(); ++f) {
                printed += factKeys.at(qsizetype(f));
                AppendJsonValue(printed, facts[f]);
            }
            printed += '}';
        } else {
            printed += QByteArray::number(app.RowNo) + '\t' + QByteArray::number(app.Id);
            for (const AppColumn column : columns) {
                printed += '\t';
                AppendTsvField(printed, AppCellText(app, column));
            }
            printed += '\t';
            AppendUtf8(printed, PackageFileKind(app.FileName));
            for (const FactField &field : facts) {
                printed += '\t';
                AppendTsvValue(printed, field);
            }
            printed += '\n';
        }
    };
    bool any = false;
    stores.catalogue().PrintListedApps({.Folder = folder, .IncludeSubfolders = args.Has("recurse")}, print,
                                       [&](QByteArray &run) {
                                           any = any || !run.isEmpty();
                                           // Copied, not shared: the run's buffer is filled again.
                                           line.append(run.constData(), run.size());
                                           bytes.Written();
                                       });
    if (json)
        line += any ? "\n]\n" : "]\n";
    bytes.Flush();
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
