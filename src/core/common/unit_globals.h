#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QImage>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <array>
#include <optional>

class QIODevice;

// One row of the app list: a catalogued file with its store fields and marks.
struct AppRow
{
    QString Label;
    QString PlayLabel;
    QString Version;
    QString PlayCurrentVersion;
    QString FileName;
    QString FilePath;            // ends with the native separator
    QString FileSizeText;
    QString PackageName;
    QString PlayInstalls;
    QString PlayPrice;
    QString PlayMainCategory;
    QString PlaySubCategory;
    // Numbers as stored, so that a view sorts by value and formats them in its own locale.
    std::optional<qint64> PlayRatingCount;
    std::optional<double> PlayRatingValue;
    QString PlayDescription;
    qint32 FileSize = 0;         // the stored size cut to 32 bits; sorts by size
    qint32 RowNo = 0;            // 1-based position as loaded
    qint32 Id = 0;
    qint32 HasDuplicates = 0;    // 0, or the Id of the one row of the group marked as the duplicate
    qint32 Revision = 0;
    bool Wallpaper = false;
    bool Widget = false;
    bool HasNewerVersion = false;
    QDateTime DateCreated;       // UTC
    QImage Icon;                 // implicitly shared; null when the package has no icon
};

using AppRows = QVector<AppRow>;

// The store fields of a package (every Play* field) from one record to another.
void CopyStoreFields(const AppRow &from, AppRow &to);

// Sizes as " b", " KiB", " MiB", " GiB" texts, always with "." as decimal point.
QString FileSizeToText(qint64 size);

// The MD5 digest of the device's whole content; the device is left at position 0.
QByteArray StreamMD5(QIODevice &stream);
// A digest as 32 upper-case hexadecimal digits.
QString HashText(const QByteArray &digest);
// HashText of the MD5 of a file's bytes; throws FileError when it is not a
// regular file or cannot be read.
QString FileHashText(const QString &filePath);

// A new image that fits the box with the source's aspect ratio, each side at least 1 pixel;
// empty for an empty source or box.
QImage ScaleBitmapToFit(int boxWidth, int boxHeight, const QImage &source);

// Lines of bytes, split at CR LF, LF or CR; a final line break ends the last
// line without adding an empty one.
QList<QByteArray> SplitByteLines(const QByteArray &bytes);
// The same lines as UTF-8 text.
QStringList SplitTextLines(const QByteArray &bytes);

QString QuoteSql(const QString &text);
QString EscapeSql(const QString &text);
QString SqlLiteral(const QVariant &value);

// The columns of the app list, in the order of the columns menu.
inline constexpr int ColumnCount = 15;
inline constexpr std::array<const char *, ColumnCount> ColumnTitles = {
    "Status", "Icon", "App Name", "Version", "Package Name", "File Name", "File Path", "File Size",
    "App Name (PS)", "Current Version (PS)", "Price (PS)", "Category (PS)", "Installs (PS)",
    "Rating (PS)", "Rating Votes (PS)"};

// The natural text order of every sortable list: -1, 0 or 1. Runs of digits
// compare as numbers ("file9" before "file10"), ASCII letters without case.
int CompareNatural(const QString &a, const QString &b);

// "Old", "Duplicate" or "Latest".
QString AppStatusText(const AppRow &app);
// Whether the row is surplus: an older version or the designated duplicate.
bool IsOldVersion(const AppRow &app);
bool IsDesignatedDuplicate(const AppRow &app);
// The text of one list cell; empty for "Icon" and unknown titles. Numbers are written in the
// locale: the C locale (the default) for scripting output, the user's on screen.
QString ColumnCellText(const AppRow &app, const QString &title, const QLocale &locale = QLocale::c());
// The price as the list shows it: "Free" for "0".
QString PriceText(const QString &playPrice);

// The text with every control character (C0, DEL, C1) written as \xNN, so that
// outside text (labels, file names) never reaches a terminal raw.
QString EscapeControlText(const QString &text);
