/*
 * Turns catalogue rows into cell texts, sort values and tooltips through one constant table of
 * small functions. A caller picks an entry by its AppColumn and calls the function pointers in it,
 * so the functions above the table keep no state of their own and read just the row and the locale
 * passed in. A missing value gives an empty text, while the numeric sort functions replace it with
 * -1, so that such rows gather at one end. The order of the table is checked while compiling,
 * because lookups index it without searching. Size and price formatting are plain functions that
 * can also be called without a row.
 */
#include "catalogue/app_columns.h"

#include <cmath>

const QLocale &CLocale()
{
    // Initialised on the first call, which C++ makes safe when several threads arrive together.
    // Callers get a reference to this one object, so it may be kept for the rest of the run.
    static const QLocale c = QLocale::c();
    return c;
}

namespace {

using Text = QString (*)(const AppRow &, const QLocale &);
using Sort = QVariant (*)(const AppRow &);

// Text columns sort by their scripting text.
template <Text text>
QVariant SortByText(const AppRow &app)
{
    // The text function is a template argument, so each column gets its own plain function with
    // the signature SortValue needs, without a capture. Passing the C locale keeps the sort value
    // the same whatever language is on screen.
    return text(app, CLocale());
}

// Numbers in the C locale are what QString::number writes, which it writes without a
// look into the locale's data: the command-line list writes some for every row.
bool IsC(const QLocale &locale)
{
    return locale == CLocale();
}

// 1234567 gives "1234567" in the C locale, and "1,234,567" in a US English one with default
// options.
QString NumberText(qint64 number, const QLocale &locale)
{
    return IsC(locale) ? QString::number(number) : locale.toString(number);
}

QString StatusText(const AppRow &app, const QLocale &) { return AppStatusText(app.Status()); }
QString NoText(const AppRow &, const QLocale &) { return {}; }
// An empty string rather than an invalid QVariant, so that rows compare as equal on this column.
QVariant NoSortValue(const AppRow &) { return QString(); }
QString LabelText(const AppRow &app, const QLocale &) { return app.Label; }
QString VersionText(const AppRow &app, const QLocale &) { return app.Version; }
QString PackageText(const AppRow &app, const QLocale &) { return app.PackageName; }
QString FileNameText(const AppRow &app, const QLocale &) { return app.FileName; }
QString FilePathText(const AppRow &app, const QLocale &) { return app.FilePath; }
QString SizeText(const AppRow &app, const QLocale &) { return FileSizeToText(app.FileSize); }
// The bytes, not the text: in natural order "2 MiB" would come before "900 KiB".
QVariant SizeSortValue(const AppRow &app) { return app.FileSize; }
QString StoreNameText(const AppRow &app, const QLocale &) { return app.PlayLabel; }
QString StoreVersionText(const AppRow &app, const QLocale &) { return app.PlayCurrentVersion; }
QString PriceCellText(const AppRow &app, const QLocale &) { return PriceText(app.PlayPrice); }
QString CategoryText(const AppRow &app, const QLocale &)
{
    // Both parts are needed. With just one of them known the cell stays empty, rather than showing
    // a dangling " - ".
    if (!app.PlayMainCategory.isEmpty() && !app.PlaySubCategory.isEmpty())
        return app.PlayMainCategory + QStringLiteral(" - ") + app.PlaySubCategory;
    return {};
}
QString InstallsText(const AppRow &app, const QLocale &) { return app.PlayInstalls; }
QString RatingText(const AppRow &app, const QLocale &locale)
{
    // Tests whether a rating exists, not whether it is zero: a stored 0 still shows as "0.0".
    if (!app.PlayRatingValue)
        return {};
    return IsC(locale) ? QString::number(*app.PlayRatingValue, 'f', 1) : locale.toString(*app.PlayRatingValue, 'f', 1);
}
// A row without a rating sorts before every rated one.
QVariant RatingSortValue(const AppRow &app) { return app.PlayRatingValue.value_or(-1.0); }
// The count is grouped as the locale asks, and a missing count is an empty text, distinct from a
// known count of 0.
QString VotesText(const AppRow &app, const QLocale &locale)
{
    return app.PlayRatingCount ? NumberText(*app.PlayRatingCount, locale) : QString();
}
// -1 keeps rows without a count apart from those with a count of 0, which come after them in
// ascending order.
QVariant VotesSortValue(const AppRow &app) { return app.PlayRatingCount.value_or(-1); }
// Ignores the locale on purpose of form: a code such as 20240115 is written without group
// separators on screen too, unlike the vote and permission counts.
QString VersionCodeText(const AppRow &app, const QLocale &)
{
    return app.VersionCode ? QString::number(*app.VersionCode) : QString();
}
// A row whose facts are not known sorts before every other.
QVariant VersionCodeSortValue(const AppRow &app) { return app.VersionCode.value_or(-1); }
QString MinSdkText(const AppRow &app, const QLocale &) { return app.MinSdk ? QString::number(*app.MinSdk) : QString(); }
// The optional holds an int; the cast keeps to the number types that SortValue promises, qint64 or
// double. An unknown level becomes -1.
QVariant MinSdkSortValue(const AppRow &app) { return qint64(app.MinSdk.value_or(-1)); }
QString TargetSdkText(const AppRow &app, const QLocale &)
{
    return app.TargetSdk ? QString::number(*app.TargetSdk) : QString();
}
QVariant TargetSdkSortValue(const AppRow &app) { return qint64(app.TargetSdk.value_or(-1)); }
QString AbisText(const AppRow &app, const QLocale &) { return app.Abis.join(QStringLiteral(", ")); }
// The first 8 hex digits tell signers apart at a glance; the tooltip has the whole one.
QString SignerText(const AppRow &app, const QLocale &) { return app.Signer.left(8); }
QString SignatureText(const AppRow &app, const QLocale &) { return app.SigningSchemes; }
QString PermissionsText(const AppRow &app, const QLocale &locale)
{
    // A row not read yet has no count, rather than none requested.
    return app.SigningSchemes.isEmpty() ? QString() : NumberText(qint64(app.Permissions.size()), locale);
}
// Uses the same test as PermissionsText, so a row with an empty cell sorts as -1, before a row
// that was read and requests 0 permissions.
QVariant PermissionsSortValue(const AppRow &app)
{
    // Both branches are qint64, so the QVariant holds one type for read and unread rows alike.
    return app.SigningSchemes.isEmpty() ? qint64(-1) : qint64(app.Permissions.size());
}

// Checks that each entry stands at the index equal to its Id, for example that table[3] is
// Version. It is constexpr so that the static_assert below can run it. An entry left out at the
// end is caught too: it would be zero-filled, and its Id would read as Status, which is 0.
constexpr bool InOrder(const std::array<AppColumnInfo, AppColumnCount> &table)
{
    for (std::size_t i = 0; i < table.size(); ++i)
        if (std::size_t(table[i].Id) != i)
            return false;
    return true;
}

} // namespace

// To add a column, extend the enum and AppColumnCount and put the entry at the matching place
// here. The fields run Id, Title, HasText, FromStore, Text, SortValue. QT_TRANSLATE_NOOP only
// marks a title for translation and leaves the English text in the table. The extern keeps the
// array visible to other sources, since constexpr alone would imply internal linkage.
extern constexpr std::array<AppColumnInfo, AppColumnCount> AppColumns = {{
    {AppColumn::Status, QT_TRANSLATE_NOOP("AppColumns", "Status"), true, false, StatusText, SortByText<StatusText>},
    {AppColumn::Icon, QT_TRANSLATE_NOOP("AppColumns", "Icon"), false, false, NoText, NoSortValue},
    {AppColumn::AppName, QT_TRANSLATE_NOOP("AppColumns", "App Name"), true, false, LabelText, SortByText<LabelText>},
    {AppColumn::Version, QT_TRANSLATE_NOOP("AppColumns", "Version"), true, false, VersionText, SortByText<VersionText>},
    {AppColumn::PackageName, QT_TRANSLATE_NOOP("AppColumns", "Package Name"), true, false, PackageText,
     SortByText<PackageText>},
    {AppColumn::FileName, QT_TRANSLATE_NOOP("AppColumns", "File Name"), true, false, FileNameText,
     SortByText<FileNameText>},
    {AppColumn::FilePath, QT_TRANSLATE_NOOP("AppColumns", "File Path"), true, false, FilePathText,
     SortByText<FilePathText>},
    {AppColumn::FileSize, QT_TRANSLATE_NOOP("AppColumns", "File Size"), true, false, SizeText, SizeSortValue},
    {AppColumn::StoreName, QT_TRANSLATE_NOOP("AppColumns", "App Name (PS)"), true, true, StoreNameText,
     SortByText<StoreNameText>},
    {AppColumn::StoreVersion, QT_TRANSLATE_NOOP("AppColumns", "Current Version (PS)"), true, true, StoreVersionText,
     SortByText<StoreVersionText>},
    {AppColumn::Price, QT_TRANSLATE_NOOP("AppColumns", "Price (PS)"), true, true, PriceCellText,
     SortByText<PriceCellText>},
    {AppColumn::Category, QT_TRANSLATE_NOOP("AppColumns", "Category (PS)"), true, true, CategoryText,
     SortByText<CategoryText>},
    {AppColumn::Installs, QT_TRANSLATE_NOOP("AppColumns", "Installs (PS)"), true, true, InstallsText,
     SortByText<InstallsText>},
    {AppColumn::Rating, QT_TRANSLATE_NOOP("AppColumns", "Rating (PS)"), true, true, RatingText, RatingSortValue},
    {AppColumn::RatingVotes, QT_TRANSLATE_NOOP("AppColumns", "Rating Votes (PS)"), true, true, VotesText,
     VotesSortValue},
    {AppColumn::VersionCode, QT_TRANSLATE_NOOP("AppColumns", "Version Code"), true, false, VersionCodeText,
     VersionCodeSortValue},
    {AppColumn::MinSdk, QT_TRANSLATE_NOOP("AppColumns", "Min SDK"), true, false, MinSdkText, MinSdkSortValue},
    {AppColumn::TargetSdk, QT_TRANSLATE_NOOP("AppColumns", "Target SDK"), true, false, TargetSdkText,
     TargetSdkSortValue},
    {AppColumn::Abis, QT_TRANSLATE_NOOP("AppColumns", "ABIs"), true, false, AbisText, SortByText<AbisText>},
    {AppColumn::Signer, QT_TRANSLATE_NOOP("AppColumns", "Signer"), true, false, SignerText, SortByText<SignerText>},
    {AppColumn::Signature, QT_TRANSLATE_NOOP("AppColumns", "Signature"), true, false, SignatureText,
     SortByText<SignatureText>},
    {AppColumn::Permissions, QT_TRANSLATE_NOOP("AppColumns", "Permissions"), true, false, PermissionsText,
     PermissionsSortValue},
}};
static_assert(InOrder(AppColumns), "AppColumns is indexed by AppColumn");

// Compares the whole title, with case: "Min SDK" is found, "min sdk" is not. Translated titles are
// not looked at.
std::optional<AppColumn> AppColumnOfTitle(QStringView title)
{
    for (const AppColumnInfo &column : AppColumns)
        if (title == QLatin1String(column.Title))
            return column.Id;
    return std::nullopt;
}

// An empty result can also come from the two columns handled here, when the row has no signer or
// no permissions.
QString AppCellToolTip(const AppRow &app, AppColumn column)
{
    switch (column) {
    case AppColumn::Signer:
        return app.Signer;
    case AppColumn::Permissions:
        return app.Permissions.join(QLatin1Char('\n'));
    default:
        return {};
    }
}

QString FileSizeToText(qint64 size)
{
    // Whole bytes need no rounding: 1023 gives "1023 b", and 1024 is the first size shown as "1
    // KiB".
    if (size < 1024)
        return QString::number(size) + QStringLiteral(" b");
    // The unit is the largest that fits, up to GiB, so 2 TiB gives "2048 GiB". The quotient is
    // then rounded to hundredths: 1300 / 1024 is 1.2695, which becomes 127 hundredths and "1.27
    // KiB". The 'g' format with 15 digits drops trailing zeros and the binary noise of multiplying
    // by 0.01, so 1536 gives "1.5 KiB", not "1.50 KiB".
    double quotient;
    const char *unit;
    if (size < 1048576) {
        quotient = double(size) / 1024.0;
        unit = " KiB";
    } else if (size < 1073741824) {
        quotient = double(size) / 1048576.0;
        unit = " MiB";
    } else {
        quotient = double(size) / 1073741824.0;
        unit = " GiB";
    }
    // Two decimals, ties to even (the default rounding mode of nearbyint).
    const double rounded = std::nearbyint(quotient / 0.01) * 0.01;
    // QString::number never uses the locale, so the point is always ".".
    return QString::number(rounded, 'g', 15) + QLatin1String(unit);
}

QString PriceText(const QString &playPrice)
{
    // Just the exact text "0" is replaced; an empty price, meaning nothing is known, stays empty.
    return playPrice == QLatin1String("0") ? QStringLiteral("Free") : playPrice;
}
