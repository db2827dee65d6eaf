#pragma once

#include "catalogue/app_row.h"

#include <QAbstractTableModel>
#include <QVector>

// The rows of the mass rename grid: "Rename" (a check mark), "Before" (the app's
// file name) and "After" (its new name, with the subfolders the pattern makes
// below the folder the files go to); the tooltips hold the whole paths. Each
// row is bound to an app of the caller's list by that app's place in the list,
// so sorting moves the binding with the row.
class RenameGridModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column { ColumnRename = 0, ColumnBefore = 1, ColumnAfter = 2, ColumnCountValue = 3 };

    // The list must outlive the model.
    explicit RenameGridModel(AppRows &apps, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    // Natural order of the cells' texts; rows keep their apps and check marks.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    // The place in the caller's list of the row's app, and back (-1 when none).
    int AppOfRow(int row) const;
    int RowOfApp(int app) const;
    AppRow &App(int row) { return m_apps[m_rows.at(row).App]; }
    // The whole paths.
    QString BeforeText(int row) const;
    QString AfterText(int row) const;
    // wanted: the taken name that text gives way to, marked in the cell; empty for none.
    // typed: the user typed the name.
    void SetAfterText(int row, const QString &text, const QString &wanted = QString(), bool typed = false);
    bool IsClash(int row) const;
    bool IsTyped(int row) const;
    int TypedCount() const;
    // The folder the "After" cells are shown below (with its separator); empty:
    // each file's own folder.
    void SetAfterFolder(const QString &folder);
    bool IsChecked(int row) const;
    void SetChecked(int row, bool checked);
    void SetAllChecked(bool checked);
    int CheckedCount() const;
    // The app's record changed (a rename): redraw its row.
    void AppChanged(int app);

private:
    struct Row
    {
        int App = 0;
        bool Checked = true;
        QString After;
        QString Wanted; // set on a clash
        bool Typed = false;
    };
    // What the cell shows, and sorts by.
    QString CellText(const Row &row, int column) const;

    AppRows &m_apps;
    QVector<Row> m_rows;
    QString m_afterFolder;
};
