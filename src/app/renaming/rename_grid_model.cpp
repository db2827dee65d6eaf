/*
 * Keeps one record per app for the mass rename grid: the app's place in the caller's list, its
 * tick, and the new path with its clash and typed marks. File names are read from the caller's
 * list on demand, while new paths are pushed in through SetAfterText. Sorting reorders only these
 * records, so code that holds a row number across a sort must go through AppOfRow and RowOfApp.
 * The setters emit dataChanged so that views redraw, and CellText supplies both the shown text and
 * the sort key.
 */
#include "renaming/rename_grid_model.h"

#include "common/natural_compare.h"
#include "renaming/rename_fields.h"

#include <QBrush>
#include <QGuiApplication>
#include <QPalette>

#include <algorithm>

RenameGridModel::RenameGridModel(AppRows &apps, QObject *parent)
    : QAbstractTableModel(parent)
    , m_apps(apps)
{
    // The rows are made once, here, so the list must keep its size and order while the model is in
    // use: the stored places are plain indexes into it.
    m_rows.reserve(apps.size());
    for (int i = 0; i < apps.size(); ++i)
        m_rows.append(Row{i, true, QString(), QString(), false});
}

int RenameGridModel::rowCount(const QModelIndex &parent) const
{
    // A table's cells have no children, so a valid parent has to report 0.
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int RenameGridModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCountValue;
}

QString RenameGridModel::CellText(const Row &row, int column) const
{
    switch (column) {
    case ColumnRename:
        // This text is only a sort key, as data() shows nothing but the check box in this column.
        // "0" sorts before "1", so ascending order puts unticked rows first.
        return row.Checked ? QStringLiteral("1") : QStringLiteral("0");
    case ColumnBefore:
        return m_apps.at(row.App).FileName;
    case ColumnAfter: {
        // With the folder "/apks/", the path "/apks/tools/a.apk" is shown as "tools/a.apk". A path
        // that does not start with the folder is shown whole.
        const QString folder = m_afterFolder.isEmpty() ? m_apps.at(row.App).FilePath : m_afterFolder;
        return row.After.startsWith(folder) ? row.After.mid(folder.size()) : row.After;
    }
    default:
        return {};
    }
}

QVariant RenameGridModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const Row &row = m_rows.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        if (index.column() == ColumnRename)
            return {};
        return CellText(row, index.column());
    case Qt::ToolTipRole:
        if (index.column() == ColumnRename)
            return {};
        if (index.column() == ColumnAfter && !row.Wanted.isEmpty())
            return QString(row.After + QLatin1Char('\n') + RenameClashText(row.Wanted));
        return index.column() == ColumnAfter ? row.After : BeforeText(index.row());
    case Qt::CheckStateRole:
        if (index.column() == ColumnRename)
            return row.Checked ? Qt::Checked : Qt::Unchecked;
        return {};
    case Qt::ForegroundRole:
        // Tested before the clash, so an unticked row is grey even when its new name clashes.
        if (!row.Checked)
            return QBrush(QGuiApplication::palette().color(QPalette::Disabled, QPalette::Text));
        if (index.column() == ColumnAfter && !row.Wanted.isEmpty())
            return QBrush(RenameClashColour(QGuiApplication::palette()));
        return {};
    default:
        return {};
    }
}

QVariant RenameGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
    case ColumnRename:
        return tr("Rename");
    case ColumnBefore:
        return tr("Before");
    case ColumnAfter:
        return tr("After");
    default:
        return {};
    }
}

void RenameGridModel::sort(int column, Qt::SortOrder order)
{
    if (column < 0 || column >= ColumnCountValue)
        return;
    // Qt requires this signal before the rows move, so that views can save their state as
    // persistent indexes, which are collected next.
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Row numbers lose their meaning in the sort, so each persistent index is remembered by its
    // app.
    const QModelIndexList before = persistentIndexList();
    QVector<int> appsBefore;
    appsBefore.reserve(before.size());
    for (const QModelIndex &index : before)
        appsBefore.append(m_rows.at(index.row()).App);

    // Stable, so sorting by name and then by tick keeps the names in order within each group.
    // Descending order tests c > 0 instead of negating the ascending test, because equal rows must
    // compare as not less either way.
    std::stable_sort(m_rows.begin(), m_rows.end(), [&](const Row &a, const Row &b) {
        const int c = CompareNatural(CellText(a, column), CellText(b, column));
        return order == Qt::AscendingOrder ? c < 0 : c > 0;
    });

    QModelIndexList after;
    after.reserve(before.size());
    // An index at row 0 whose app moved to row 3 becomes an index at row 3 in the same column.
    for (int i = 0; i < before.size(); ++i)
        after.append(index(RowOfApp(appsBefore.at(i)), before.at(i).column()));
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

int RenameGridModel::AppOfRow(int row) const
{
    return row >= 0 && row < m_rows.size() ? m_rows.at(row).App : -1;
}

int RenameGridModel::RowOfApp(int app) const
{
    for (int i = 0; i < m_rows.size(); ++i) {
        if (m_rows.at(i).App == app)
            return i;
    }
    return -1;
}

QString RenameGridModel::BeforeText(int row) const
{
    const AppRow &app = m_apps.at(m_rows.at(row).App);
    return app.FilePath + app.FileName;
}

QString RenameGridModel::AfterText(int row) const
{
    return m_rows.at(row).After;
}

void RenameGridModel::SetAfterText(int row, const QString &text, const QString &wanted, bool typed)
{
    Row &item = m_rows[row];
    // Unchanged values send no signal, which spares the views a redraw when names are worked out
    // again.
    if (item.After == text && item.Wanted == wanted && item.Typed == typed)
        return;
    item.After = text;
    item.Wanted = wanted;
    item.Typed = typed;
    emit dataChanged(index(row, ColumnAfter), index(row, ColumnAfter));
}

bool RenameGridModel::IsClash(int row) const
{
    return !m_rows.at(row).Wanted.isEmpty();
}

bool RenameGridModel::IsTyped(int row) const
{
    return m_rows.at(row).Typed;
}

int RenameGridModel::TypedCount() const
{
    return static_cast<int>(std::count_if(m_rows.cbegin(), m_rows.cend(), [](const Row &r) { return r.Typed; }));
}

void RenameGridModel::SetAfterFolder(const QString &folder)
{
    if (folder == m_afterFolder)
        return;
    m_afterFolder = folder;
    // Without rows the last row would be -1, which makes no valid index.
    if (!m_rows.isEmpty())
        emit dataChanged(index(0, ColumnAfter), index(static_cast<int>(m_rows.size()) - 1, ColumnAfter));
}

bool RenameGridModel::IsChecked(int row) const
{
    return m_rows.at(row).Checked;
}

void RenameGridModel::SetChecked(int row, bool checked)
{
    m_rows[row].Checked = checked;
    // The whole row: unticked rows are drawn grey.
    emit dataChanged(index(row, 0), index(row, ColumnCountValue - 1));
}

void RenameGridModel::SetAllChecked(bool checked)
{
    for (Row &row : m_rows)
        row.Checked = checked;
    if (!m_rows.isEmpty())
        emit dataChanged(index(0, 0), index(static_cast<int>(m_rows.size()) - 1, ColumnCountValue - 1));
}

int RenameGridModel::CheckedCount() const
{
    return static_cast<int>(std::count_if(m_rows.cbegin(), m_rows.cend(), [](const Row &r) { return r.Checked; }));
}

void RenameGridModel::AppChanged(int app)
{
    // Only a redraw: the row keeps its position even if the new name would sort elsewhere.
    const int row = RowOfApp(app);
    if (row >= 0)
        emit dataChanged(index(row, 0), index(row, ColumnCountValue - 1));
}
