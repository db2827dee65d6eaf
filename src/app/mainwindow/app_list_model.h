#pragma once

#include "catalogue/app_columns.h"
#include "catalogue/app_row.h"
#include "common/natural_compare.h"
#include "common/store_seams.h"

#include <QAbstractTableModel>
#include <QCache>
#include <QColor>
#include <QImage>
#include <QSortFilterProxyModel>

// Follows the status text of a row whose package has files of more than one signer.
inline constexpr QStringView StatusLinesMarker = u" \u2691";

// The colour of a row's "Status" text (without the marker) on the list's
// background: the classic red, blue and green, lighter on a dark background.
QColor StatusColor(const QString &status, const QColor &background);

// The app list as a table: logical column 0 is "#" (the row's 1-based position
// in the list as loaded), columns 1..AppColumnCount are the AppColumns table in its order
// (logical column = tag + 1, the tag being the AppColumn), so a column's
// identity never depends on where the user dragged it.
class AppListModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Role {
        SortRole = Qt::UserRole + 1, // raw value: bytes for "File Size", numbers for "#", else the text
        IdRole,                      // the app's Id
    };
    static constexpr int NumberColumn = 0;
    static constexpr int ColumnOfTag(int tag) { return tag + 1; }
    static constexpr int ColumnOf(AppColumn column) { return ColumnOfTag(int(column)); }
    static constexpr int TagOfColumn(int column) { return column - 1; }
    // The logical column of a title ("#" included); -1 for an unknown title.
    static int ColumnOfTitle(const QString &title);
    static QString ColumnTitle(int column);

    explicit AppListModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // Where the icons come from; none shows no icons. An icon is read when its
    // row is drawn, not for every row of a long list at once.
    void SetIconSource(ListIconSource *icons);
    // Takes the rows; their icons are read again, as they are drawn.
    void SetApps(AppRows apps);
    const AppRows &Apps() const { return m_apps; }
    const AppRow &AppAt(int sourceRow) const { return m_apps.at(sourceRow); }
    int RowOfId(qint32 id) const;
    // Takes over the record a rename returned: the Id's row takes the file
    // fields, every row of the same package the store fields.
    void UpdateApp(const AppRow &app);

    // 16 or 32: the square an icon is drawn into, and the size of the icons read.
    void SetIconSize(int pixels);
    int IconSize() const { return m_iconSize; }
    // The list's background, which the status colours are chosen for.
    void SetBackground(const QColor &background);

private:
    // The package's icon at the icon size; null when it has none or it cannot be read.
    QImage IconOf(const QString &packageName) const;

    AppRows m_apps;
    // The icons of the rows drawn lately, by package (the files of one package
    // share one image); a null image for a package without one.
    mutable QCache<QString, QImage> m_icons;
    ListIconSource *m_iconSource = nullptr;
    int m_iconSize = 16;
    QColor m_background = Qt::white;
};

// Sorts on SortRole (numbers as numbers, text by CompareNatural; ties keep the
// list's order) and filters by a text found in App Name, Package Name or File Name.
class AppListProxy : public QSortFilterProxyModel
{
    Q_OBJECT

public:
    explicit AppListProxy(QObject *parent = nullptr);

    void SetFilterText(const QString &text);
    QString FilterText() const { return m_filterText; }

protected:
    bool lessThan(const QModelIndex &left, const QModelIndex &right) const override;
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;

private:
    QString m_filterText;
};
