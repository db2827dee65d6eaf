#pragma once

#include "catalogue/app_columns.h"
#include "catalogue/app_row.h"
#include "mainwindow/app_list_model.h"
#include "settings/settings.h"

#include <QSet>
#include <QTableView>

#include <optional>

class QMenu;

// The main window's app grid (GridMain): one row per listed file, the "#"
// column always first, the other fifteen columns shown, hidden and moved by
// the user. Selection is kept by the app's Id, never by the row index, so that
// a refill or a sort never puts another app under a following command.
class AppListView : public QTableView
{
    Q_OBJECT

public:
    explicit AppListView(QWidget *parent = nullptr);

    AppListModel *Model() const { return m_model; }
    AppListProxy *Proxy() const { return m_proxy; }

    // Refills the list: the user's sort stays, the selected apps stay selected
    // and the cursor stays on its app (if that one is gone, on the first app
    // still selected, else the same row index clamped; the first row if nothing
    // was selected), then the columns are sized to their content.
    void SetApps(AppRows apps);
    // Takes over a renamed record without reloading; the selection stays.
    void UpdateAppInList(const AppRow &app);
    // 16 (rows 20 pixels high) or 32 (rows 36 pixels high); the rows drawn next
    // show the icons of that size.
    void SetIconSize(int pixels);
    // The theme's list colours (background, alternate rows), with the text
    // colour that goes with them (none keeps the palette's). On a dark desktop
    // palette the list takes the palette's own colours instead, and it follows
    // the desktop when its palette changes.
    void SetListColors(const QColor &background, const QColor &alternate, const QColor &text = QColor());
    // The filter over App Name, Package Name and File Name; the selected app
    // stays selected while it is shown, else the first row is selected.
    void SetFilterText(const QString &text);

    // Selection operations; all are safe on an empty list. The Select...
    // operations do not emit SelectionMoved: their caller shows the app itself.
    bool HasApps() const;
    // The row with the cursor among the selected ones.
    std::optional<AppRow> SelectedApp() const;
    // Every selected row, in the list's order.
    AppRows SelectedApps() const;
    // Every row the filter shows, in the order on screen.
    AppRows ShownApps() const;
    int SelectedCount() const;
    void SelectFirstApp();
    void SelectLastApp();
    void SelectNextApp();
    void SelectPreviousApp();
    bool IsFirstAppSelected() const;
    bool IsLastAppSelected() const;

    // The columns menu: fifteen check entries, the store ones in a submenu;
    // an entry is checked exactly when its column is shown.
    QMenu *ColumnsMenu() const { return m_columnsMenu; }
    // Where a newly shown column goes, counted in shown columns ("#" is 0);
    // always within 1 to the count of shown columns.
    int ColumnInsertIndex() const { return m_columnInsertIndex; }
    void SetColumnInsertIndex(int index);
    // Shows (at ColumnInsertIndex) or hides the column of a tag (an AppColumn).
    void SetColumnShown(int tag, bool shown);
    bool IsColumnShown(int tag) const;
    // Titles of the shown columns in display order, "#" included.
    QStringList ShownColumnTitles() const;

    void SetDefaultColumns();
    // Names that match no column are skipped; an empty list (or one where no
    // name matches) gives the default columns.
    void RestoreColumns(const ColumnInfoList &columns);
    // The shown columns in display order without "#", with their widths.
    ColumnInfoList SaveColumns() const;
    // The sort the user chose by a title click: its column's title ("#"
    // included), empty while the rows keep the catalogue's order.
    QString SortColumnTitle() const;
    bool IsSortDescending() const;
    // Sorts by the column of a title; an unknown or empty title leaves the catalogue's order.
    void RestoreSort(const QString &title, bool descending);

signals:
    // Double click on a data row, or Enter/Return with a selected row.
    void AppActivated();
    // The selected app or the count of selected rows changed by the user's click, keys or filter.
    void SelectionMoved();
    // Right press on a data row (now selected); the main window opens its item menu.
    void ItemMenuRequested(const QPoint &globalPos);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    void scrollTo(const QModelIndex &index, ScrollHint hint = EnsureVisible) override;
    bool viewportEvent(QEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The theme's colours or, on a dark desktop, the desktop's.
    void ApplyListColors();
    // Narrows the widest shown columns, never below their titles, until all
    // of them fit the view without scrolling.
    void FitColumnsToViewport();
    // Shown logical sections in visual order ("#" first).
    QList<int> ShownSections() const;
    // The shown position of the column under a viewport x position, clamped.
    int InsertIndexAt(int x) const;
    int SelectedRow() const; // proxy row, -1 when none
    void SelectRow(int proxyRow);
    // Adds the rows of these apps to the selection.
    void SelectIds(const QSet<qint32> &ids);
    std::optional<qint32> SelectedId() const;
    void NoteSelection();
    void SyncColumnsMenu();
    void OnSectionMoved(int logical, int oldVisual, int newVisual);

    AppListModel *m_model;
    AppListProxy *m_proxy;
    QMenu *m_columnsMenu;
    QList<QAction *> m_columnActions; // by tag
    int m_columnInsertIndex = 1;
    // The Id behind the last SelectionMoved, and whether a change is the program's own.
    std::optional<qint32> m_lastSelectedId;
    bool m_programSelects = false;
    int m_lastSelectedCount = 0;
    bool m_columnsSized = false;
    QColor m_themeBackground, m_themeAlternate, m_themeText;
    bool m_applyingColors = false;
    // A key that moves up or down the rows is being handled: the list scrolls only up or down.
    bool m_rowMove = false;
};
