/*
 * Feeds the table of package files to its views: rows arrive whole through SetApps, and data
 * answers each role from the stored row when a view asks. Icons are loaded by package as cells are
 * drawn and kept in a bounded cache, which is emptied when the rows, the source or the size
 * change. Columns are numbered one above the AppColumn values because of "#", so the two are
 * converted before a lookup. The proxy sorts by SortRole and filters on the rows themselves; its
 * row numbers differ from the list's and must be mapped.
 */
#include "mainwindow/app_list_model.h"

#include "common/palette_colors.h"
#include "image_codecs.h"

#include <QBrush>
#include <QCoreApplication>
#include <QLocale>

namespace {

QString AppToolTip(const AppRow &app)
{
    // Both texts go into one arg call, which replaces in a single pass: a label that itself
    // contains "%2" is shown as it is, where chained calls would put the version into it.
    const QString apkLabel = QCoreApplication::translate("AppListModel", "APK Label: %1 %2").arg(app.Label, app.Version);
    const QString package = QCoreApplication::translate("AppListModel", "Package: %1").arg(app.PackageName);
    // Without a store label the store lines would be blank, so the tooltip ends after the label
    // and the package.
    if (app.PlayLabel.isEmpty())
        return apkLabel + QLatin1Char('\n') + package;
    return QStringList{apkLabel,
                       QCoreApplication::translate("AppListModel", "App Label: %1").arg(app.PlayLabel),
                       package,
                       QCoreApplication::translate("AppListModel", "Category: %1 - %2")
                           .arg(app.PlayMainCategory, app.PlaySubCategory),
                       QCoreApplication::translate("AppListModel", "Price: %1").arg(PriceText(app.PlayPrice)),
                       QCoreApplication::translate("AppListModel", "Rating: %1 (%2)")
                           .arg(AppCellText(app, AppColumn::Rating, QLocale()),
                                AppCellText(app, AppColumn::RatingVotes, QLocale()))}
        .join(QLatin1Char('\n'));
}

// The package's lines, one a line: the signer's first 8 hex digits or "unsigned", and the versions.
QString LinesToolTip(const AppRows &apps, const AppRow &app)
{
    QStringList texts{QCoreApplication::translate("AppListModel", "Files of %n signer(s):", nullptr, app.Lines)};
    // All rows are passed because the files of one package are separate rows, and one row knows
    // only its own signer.
    for (const SignerLine &line : PackageLines(apps, app.PackageName)) {
        const QString signer = line.Signer.isEmpty() ? QCoreApplication::translate("AppListModel", "unsigned")
                                                     : line.Signer.left(8);
        texts << signer + QStringLiteral(": ") + line.Versions.join(QStringLiteral(", "));
    }
    return texts.join(QLatin1Char('\n'));
}

bool IsCentred(int column)
{
    return column == AppListModel::NumberColumn || column == AppListModel::ColumnOf(AppColumn::Status);
}

bool IsTag(int tag)
{
    // Keeps a number outside the column table from being cast to AppColumn; "#" gives tag -1 and
    // fails here too.
    return tag >= 0 && tag < AppColumnCount;
}

// Some screens of rows, as many packages: scrolling back and forth reads no icon twice.
constexpr qsizetype IconCacheSize = 512;

} // namespace

// Compares the untranslated status words, so callers pass the plain text without the marker. Any
// status other than "Old" and "Duplicate" gets the green.
QColor StatusColor(const QString &status, const QColor &background)
{
    const bool dark = IsDarkColor(background);
    if (status == QLatin1String("Old"))
        return dark ? QColor(0xFF, 0x8A, 0x80) : QColor(0xFF, 0x00, 0x00);
    if (status == QLatin1String("Duplicate"))
        return dark ? QColor(0x8A, 0xB4, 0xF8) : QColor(0x00, 0x00, 0xFF);
    return dark ? QColor(0x66, 0xD1, 0x7A) : QColor(0x00, 0x80, 0x00);
}

int AppListModel::ColumnOfTitle(const QString &title)
{
    if (title == QLatin1String("#"))
        return NumberColumn;
    const std::optional<AppColumn> column = AppColumnOfTitle(title);
    return column ? ColumnOf(*column) : -1;
}

QString AppListModel::ColumnTitle(int column)
{
    if (column == NumberColumn)
        return QStringLiteral("#");
    const int tag = TagOfColumn(column);
    return IsTag(tag) ? AppColumnTitle(AppColumn(tag)) : QString();
}

AppListModel::AppListModel(QObject *parent)
    : QAbstractTableModel(parent), m_icons(IconCacheSize)
{
}

void AppListModel::SetIconSource(ListIconSource *icons)
{
    // The pointer is kept but not owned: the source must outlive its use here or be replaced by
    // null. No signal is emitted, so cells already on screen change at their next repaint.
    m_iconSource = icons;
    m_icons.clear();
}

QImage AppListModel::IconOf(const QString &packageName) const
{
    if (!m_iconSource)
        return {};
    // A hit may be a null image, which also counts as known: a package without an icon is not
    // looked up at each repaint.
    if (const QImage *known = m_icons.object(packageName))
        return *known;
    QImage icon;
    try {
        icon = DecodeImage(m_iconSource->LoadListIcons({packageName}, m_iconSize).value(packageName));
    } catch (...) {
        // Asked while a row is drawn, where nothing may throw: an icon that
        // cannot be read is not shown (and not asked for again until a refill).
    }
    // The cache owns the new image and may delete older ones to stay within 512 entries of cost 1.
    // Callers therefore get a copy, which shares the pixels, and never a pointer into the cache.
    m_icons.insert(packageName, new QImage(icon));
    return icon;
}

int AppListModel::rowCount(const QModelIndex &parent) const
{
    // A table's cells have no children, so a valid parent has no rows.
    return parent.isValid() ? 0 : int(m_apps.size());
}

int AppListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : AppColumnCount + 1;
}

QVariant AppListModel::data(const QModelIndex &index, int role) const
{
    // Also rejects rows and columns out of range, which makes the unchecked use of the row below
    // valid.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const AppRow &app = m_apps.at(index.row());
    const int column = index.column();
    // For "#" this is -1, which names no column: the cases below answer that column first or only
    // compare the tag.
    const AppColumn tag = AppColumn(TagOfColumn(column));
    switch (role) {
    case Qt::DisplayRole:
        if (column == NumberColumn)
            return QString::number(index.row() + 1);
        if (!AppColumnOf(tag).HasText)
            return {};
        // The marker is added for display alone; the colour is chosen from the status text without
        // it.
        if (tag == AppColumn::Status && app.Lines > 1)
            return QString(AppCellText(app, tag, QLocale()) + StatusLinesMarker);
        // On screen numbers follow the user's locale.
        return AppCellText(app, tag, QLocale());
    case SortRole:
        // A number, not the displayed text, so that the proxy compares it as one.
        if (column == NumberColumn)
            return index.row() + 1;
        return AppCellSortValue(app, tag);
    case Qt::DecorationRole:
        if (tag == AppColumn::Icon) {
            if (QImage icon = IconOf(app.PackageName); !icon.isNull())
                return icon;
        }
        return {};
    case Qt::ForegroundRole:
        if (tag == AppColumn::Status)
            return QBrush(StatusColor(AppStatusText(app.Status()), m_background));
        return {};
    case Qt::TextAlignmentRole:
        return IsCentred(column) ? int(Qt::AlignCenter) : int(Qt::AlignLeft | Qt::AlignVCenter);
    case Qt::ToolTipRole:
        if (tag == AppColumn::Status && app.Lines > 1)
            return LinesToolTip(m_apps, app);
        // A cell that shows a part has the whole as its tooltip.
        if (column != NumberColumn) {
            // An empty text means the cell has nothing of its own to add, and the row's general
            // tooltip follows.
            if (const QString whole = AppCellToolTip(app, tag); !whole.isEmpty())
                return whole;
        }
        return AppToolTip(app);
    case IdRole:
        return app.Id;
    default:
        return {};
    }
}

QVariant AppListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // The last valid section equals AppColumnCount, as "#" takes section 0; anything beyond goes
    // to the base class instead of the column table.
    if (orientation != Qt::Horizontal || section < 0 || section > AppColumnCount)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (role) {
    case Qt::DisplayRole:
        // The English title names the column in the settings; the header shows it translated.
        if (section == NumberColumn)
            return ColumnTitle(section);
        return QCoreApplication::translate("AppColumns", AppColumnOf(AppColumn(TagOfColumn(section))).Title);
    case Qt::TextAlignmentRole:
        return IsCentred(section) ? int(Qt::AlignCenter) : int(Qt::AlignLeft | Qt::AlignVCenter);
    case Qt::InitialSortOrderRole:
        // A first click on a title sorts ascending, whatever the style's habit.
        return int(Qt::AscendingOrder);
    default:
        return {};
    }
}

Qt::ItemFlags AppListModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

// A full reset: views drop their selection and current row, so a caller that wants to keep them
// must note the Ids before and select again afterwards.
void AppListModel::SetApps(AppRows apps)
{
    beginResetModel();
    m_apps = std::move(apps);
    // A scan or a fetch may have given a package another icon.
    m_icons.clear();
    endResetModel();
}

// Gives the row in the list, not in a sorted or filtered view, or -1 when the Id is absent. It
// searches from the start, so each call costs up to the list's length.
int AppListModel::RowOfId(qint32 id) const
{
    for (int row = 0; row < m_apps.size(); ++row)
        if (m_apps.at(row).Id == id)
            return row;
    return -1;
}

// Changes rows in place without a reset, so the views keep their selection. The loop does not stop
// at the Id's row, because other files of the package can stand anywhere in the list.
void AppListModel::UpdateApp(const AppRow &app)
{
    const int last = AppColumnCount;
    for (int row = 0; row < m_apps.size(); ++row) {
        AppRow &item = m_apps[row];
        bool changed = false;
        if (item.Id == app.Id) {
            item.Label = app.Label;
            item.Version = app.Version;
            item.Revision = app.Revision;
            item.FileName = app.FileName;
            item.FilePath = app.FilePath;
            item.FileSize = app.FileSize;
            item.DateCreated = app.DateCreated;
            item.VersionCode = app.VersionCode;
            item.MinSdk = app.MinSdk;
            item.TargetSdk = app.TargetSdk;
            item.Abis = app.Abis;
            item.Permissions = app.Permissions;
            item.Debuggable = app.Debuggable;
            item.Signer = app.Signer;
            item.SigningSchemes = app.SigningSchemes;
            changed = true;
        }
        // Store data belongs to the package, not the file: with three files of one package,
        // renaming one updates the file fields of one row and the store fields of three.
        if (item.PackageName == app.PackageName) {
            CopyStoreFields(app, item);
            changed = true;
        }
        // Covers the whole row with no roles named, which means all of them; the proxy then sorts
        // and filters the row anew.
        if (changed)
            emit dataChanged(index(row, 0), index(row, last));
    }
}

void AppListModel::SetIconSize(int pixels)
{
    if (pixels == m_iconSize)
        return;
    m_iconSize = pixels;
    // The cache is keyed by package alone, so images of the old size would otherwise still be
    // found.
    m_icons.clear();
    // An empty list has no last row: the range would end at row -1, an invalid index.
    if (!m_apps.isEmpty()) {
        const int column = ColumnOf(AppColumn::Icon);
        emit dataChanged(index(0, column), index(int(m_apps.size()) - 1, column),
                         {Qt::DecorationRole, Qt::SizeHintRole});
    }
}

void AppListModel::SetBackground(const QColor &background)
{
    if (background == m_background)
        return;
    m_background = background;
    if (!m_apps.isEmpty()) {
        const int column = ColumnOf(AppColumn::Status);
        // Only the text colour depends on the background, so only that role of the status cells is
        // announced.
        emit dataChanged(index(0, column), index(int(m_apps.size()) - 1, column), {Qt::ForegroundRole});
    }
}

AppListProxy::AppListProxy(QObject *parent)
    : QSortFilterProxyModel(parent)
{
    setSortRole(AppListModel::SortRole);
    // Rows changed by UpdateApp move to their new place, or in and out of the filter, without a
    // new sort being asked for.
    setDynamicSortFilter(true);
}

void AppListProxy::SetFilterText(const QString &text)
{
    if (text == m_filterText)
        return;
    m_filterText = text;
    invalidateFilter();
}

bool AppListProxy::lessThan(const QModelIndex &left, const QModelIndex &right) const
{
    const QVariant a = left.data(sortRole());
    const QVariant b = right.data(sortRole());
    int order;
    // Numbers are compared as numbers only when both sides are; one text is enough to compare both
    // as text.
    if (a.typeId() != QMetaType::QString && b.typeId() != QMetaType::QString) {
        const double x = a.toDouble();
        const double y = b.toDouble();
        order = x < y ? -1 : (x > y ? 1 : 0);
    } else {
        order = CompareNatural(a.toString(), b.toString());
    }
    // Ties go by the list's order (the proxy would keep the previous sort's),
    // so that a second click reverses the whole list.
    return order != 0 ? order < 0 : left.row() < right.row();
}

bool AppListProxy::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    if (m_filterText.isEmpty())
        return true;
    // The filter reads the row directly rather than through cells, so a name is found even while
    // its column is hidden. With another kind of source model nothing is filtered out.
    const auto *list = qobject_cast<const AppListModel *>(sourceModel());
    if (!list || sourceParent.isValid())
        return true;
    const AppRow &app = list->AppAt(sourceRow);
    return app.Label.contains(m_filterText, Qt::CaseInsensitive) ||
           app.PackageName.contains(m_filterText, Qt::CaseInsensitive) ||
           app.FileName.contains(m_filterText, Qt::CaseInsensitive);
}
