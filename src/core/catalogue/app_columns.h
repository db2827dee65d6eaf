#pragma once

#include "catalogue/app_row.h"

#include <QLocale>
#include <QString>
#include <QStringView>
#include <QVariant>
#include <QtGlobal>

#include <array>
#include <optional>

// The columns of the app list, in the order of the columns menu. The grid, the
// command-line list and the rename tokens all read a row's cells through this table.
enum class AppColumn {
    Status, Icon, AppName, Version, PackageName, FileName, FilePath, FileSize,
    StoreName, StoreVersion, Price, Category, Installs, Rating, RatingVotes,
    // What the file itself says, after the store's columns.
    VersionCode, MinSdk, TargetSdk, Abis, Signer, Signature, Permissions
};

inline constexpr int AppColumnCount = 22;

// The columns of what the file says: the command-line list writes them in full after "Kind".
inline bool IsApkFactColumn(AppColumn column) { return column >= AppColumn::VersionCode; }

struct AppColumnInfo
{
    AppColumn Id;
    // In English whatever the language on screen: it is the scripting header and the
    // column's name in the saved settings. Marked for translation of the on-screen title.
    const char *Title;
    bool HasText;   // false for "Icon", which shows a picture only
    bool FromStore; // filled by the store fetch
    // The cell as people read it; numbers are written in the locale (the C locale for
    // scripting output, the user's on screen).
    QString (*Text)(const AppRow &app, const QLocale &locale);
    // What the list sorts by: a number (qint64 or double) for numbers and sizes, else
    // the text in the C locale, which sorts by CompareNatural.
    QVariant (*SortValue)(const AppRow &app);
};

// Indexed by AppColumn.
extern const std::array<AppColumnInfo, AppColumnCount> AppColumns;

inline const AppColumnInfo &AppColumnOf(AppColumn column) { return AppColumns[std::size_t(column)]; }
// The English title; the context of its translation is "AppColumns".
inline QString AppColumnTitle(AppColumn column) { return QLatin1String(AppColumnOf(column).Title); }
// The column of an English title; none for an unknown one.
std::optional<AppColumn> AppColumnOfTitle(QStringView title);

// The C locale, made once: a QLocale made for every cell counts its uses in data that
// every thread shares.
const QLocale &CLocale();
inline QString AppCellText(const AppRow &app, AppColumn column, const QLocale &locale = CLocale())
{
    return AppColumnOf(column).Text(app, locale);
}
inline QVariant AppCellSortValue(const AppRow &app, AppColumn column) { return AppColumnOf(column).SortValue(app); }

// The whole text behind a cell that shows a part of it ("Signer": the whole
// signer; "Permissions": one a line); empty for every other column.
QString AppCellToolTip(const AppRow &app, AppColumn column);

// Sizes as " b", " KiB", " MiB", " GiB" texts, always with "." as decimal point.
QString FileSizeToText(qint64 size);
// The price as the list shows it: "Free" for "0".
QString PriceText(const QString &playPrice);
