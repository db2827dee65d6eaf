#include "mainwindow/app_list_view.h"

#include "common/palette_colors.h"

#include "image_scaling.h"

#include <QApplication>
#include <QCoreApplication>
#include <QHash>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmapCache>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTextDocument>
#include <QToolTip>

#include <algorithm>
#include <functional>
#include <optional>
#include <utility>
#include <cmath>

namespace {

constexpr int IconColumn = AppListModel::ColumnOf(AppColumn::Icon);

// Draws the "Icon" cell itself, so that the icon is scaled once per size and
// screen pixel ratio (crisp on high-density screens). A selected row draws
// every cell, "Status" too, in the selection's text colour: a status colour
// on the selection's background can be unreadable.
class AppListDelegate : public QStyledItemDelegate
{
public:
    AppListDelegate(const AppListModel *model, QObject *parent)
        : QStyledItemDelegate(parent)
        , m_model(model)
    {
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        if (index.column() != IconColumn) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        // The cell's background and selection only: the view's option carries no
        // text or decoration, and initStyleOption would turn the image into an icon.
        QStyleOptionViewItem background(option);
        background.index = index;
        const QWidget *widget = option.widget;
        QStyle *style = widget ? widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &background, painter, widget);

        const QImage icon = index.data(Qt::DecorationRole).value<QImage>();
        if (icon.isNull())
            return;
        // Device pixels per logical pixel: the screen's ratio, or the target's when rendered.
        const QTransform toDevice = painter->deviceTransform();
        const qreal ratio = std::max(1.0, std::hypot(toDevice.m11(), toDevice.m12()));
        const QPixmap pixmap = ScaledIcon(icon, m_model->IconSize(), ratio);
        if (pixmap.isNull())
            return;
        QRectF target(QPointF(0, 0), pixmap.deviceIndependentSize());
        target.moveCenter(QRectF(option.rect).center());
        // On whole device pixels: a half-pixel offset would blur the icon again.
        const QPointF topLeft(std::round(target.left() * ratio) / ratio, std::round(target.top() * ratio) / ratio);
        painter->drawPixmap(topLeft, pixmap);
    }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        if (index.column() == IconColumn)
            return QSize(m_model->IconSize() + 8, m_model->IconSize() + 4);
        if (!m_measured)
            return QStyledItemDelegate::sizeHint(option, index);
        // The model gives the cells of a column one font and alignment and no icon: a
        // text cell's hint is its column's and its text's alone.
        QSize &hint = (*m_measured)[{index.column(), index.data(Qt::DisplayRole).toString()}];
        if (!hint.isValid())
            hint = QStyledItemDelegate::sizeHint(option, index);
        return hint;
    }

    // While a view sizes its columns to their contents, with one option for every cell,
    // each text of a column is measured once: the first rows repeat many texts.
    class MeasuringOnce
    {
    public:
        explicit MeasuringOnce(const QAbstractItemView &view)
            : m_delegate(*static_cast<AppListDelegate *>(view.itemDelegate()))
        {
            m_delegate.m_measured.emplace();
        }
        ~MeasuringOnce() { m_delegate.m_measured.reset(); }
        MeasuringOnce(const MeasuringOnce &) = delete;
        MeasuringOnce &operator=(const MeasuringOnce &) = delete;

    private:
        AppListDelegate &m_delegate;
    };

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        // Styles that draw selected text in the item's own colour get the selection's.
        if (option->state & QStyle::State_Selected)
            option->palette.setBrush(QPalette::Text, option->palette.brush(QPalette::HighlightedText));
    }

private:
    static QPixmap ScaledIcon(const QImage &icon, int size, qreal ratio)
    {
        const int pixels = qRound(size * ratio);
        const QString key = QStringLiteral("quillbox-icon-%1-%2").arg(icon.cacheKey()).arg(pixels);
        QPixmap pixmap;
        if (!QPixmapCache::find(key, &pixmap)) {
            pixmap = QPixmap::fromImage(ScaleBitmapToFit(pixels, pixels, icon));
            QPixmapCache::insert(key, pixmap);
        }
        pixmap.setDevicePixelRatio(ratio);
        return pixmap;
    }

    const AppListModel *m_model;
    mutable std::optional<QHash<std::pair<int, QString>, QSize>> m_measured;
};

QList<int> DefaultTags()
{
    QList<int> tags;
    for (const AppColumn column : {AppColumn::Status, AppColumn::Icon, AppColumn::AppName, AppColumn::Version,
                                   AppColumn::VersionCode, AppColumn::FileName, AppColumn::FilePath,
                                   AppColumn::FileSize})
        tags << int(column);
    return tags;
}

QString MenuEntryName(const char *title)
{
    QString name = QStringLiteral("MenuGridColumn");
    for (const QChar c : QString(QLatin1String(title)))
        if (c.isLetterOrNumber())
            name += c;
    return name;
}

} // namespace

AppListView::AppListView(QWidget *parent)
    : QTableView(parent)
    , m_model(new AppListModel(this))
    , m_proxy(new AppListProxy(this))
    , m_columnsMenu(new QMenu(this))
{
    setObjectName(QStringLiteral("GridMain"));
    m_proxy->setSourceModel(m_model);
    setModel(m_proxy);
    setItemDelegate(new AppListDelegate(m_model, this));

    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setAlternatingRowColors(true);
    setWordWrap(false);
    setTextElideMode(Qt::ElideRight);
    setTabKeyNavigation(false);
    // Right presses are handled on press (columns menu, item menu), not as context menus.
    setContextMenuPolicy(Qt::PreventContextMenu);

    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setMinimumSectionSize(1);
    SetIconSize(16);

    QHeaderView *header = horizontalHeader();
    header->setSectionsMovable(true);
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setHighlightSections(false);
    header->setContextMenuPolicy(Qt::PreventContextMenu);
    header->viewport()->installEventFilter(this);
    // No sort until the user clicks a title: the rows keep the catalogue's order.
    header->setSortIndicator(-1, Qt::AscendingOrder);
    setSortingEnabled(true);
    connect(header, &QHeaderView::sectionMoved, this, &AppListView::OnSectionMoved);
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, &AppListView::NoteSelection);
    // The selected app is the one with the cursor: a cursor move within the selection changes it too.
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this, &AppListView::NoteSelection);

    m_columnsMenu->setObjectName(QStringLiteral("MenuGridColumns"));
    QMenu *storeMenu = nullptr;
    for (const AppColumnInfo &column : AppColumns) {
        const int tag = int(column.Id);
        // The store's columns go into their own submenu, where the first of them comes.
        if (column.FromStore && !storeMenu) {
            storeMenu = m_columnsMenu->addMenu(tr("Play Store (PS)"));
            storeMenu->setObjectName(QStringLiteral("MenuGridColumnsPlayStore"));
        }
        QMenu *menu = column.FromStore ? storeMenu : m_columnsMenu;
        QAction *action = menu->addAction(QCoreApplication::translate("AppColumns", column.Title));
        action->setObjectName(MenuEntryName(column.Title));
        action->setCheckable(true);
        action->setData(tag);
        connect(action, &QAction::triggered, this, [this, tag](bool checked) { SetColumnShown(tag, checked); });
        m_columnActions.append(action);
    }
    SetDefaultColumns();
}

void AppListView::SetApps(AppRows apps)
{
    const std::optional<qint32> id = SelectedId();
    const int row = SelectedRow();
    QSet<qint32> selectedIds;
    for (const QModelIndex &index : selectionModel()->selectedRows())
        selectedIds.insert(index.data(AppListModel::IdRole).toInt());
    m_programSelects = true;
    m_model->SetApps(std::move(apps));
    const auto proxyRowOf = [this](qint32 appId) {
        const int sourceRow = m_model->RowOfId(appId);
        return sourceRow < 0 ? -1 : m_proxy->mapFromSource(m_model->index(sourceRow, 0)).row();
    };
    int target = id ? proxyRowOf(*id) : -1;
    for (auto it = selectedIds.cbegin(); target < 0 && it != selectedIds.cend(); ++it)
        target = proxyRowOf(*it);
    const int count = m_proxy->rowCount();
    if (target < 0 && count > 0)
        target = row >= 0 ? std::min(row, count - 1) : 0;
    if (target >= 0)
        SelectRow(target);
    if (selectedIds.size() > 1)
        SelectIds(selectedIds);
    // Sized to the contents once; after that the widths are the user's.
    if (!m_columnsSized && count > 0) {
        {
            const AppListDelegate::MeasuringOnce measuring(*this);
            resizeColumnsToContents();
        }
        FitColumnsToViewport();
        m_columnsSized = true;
    }
    m_programSelects = false;
    m_lastSelectedId = SelectedId();
}

void AppListView::UpdateAppInList(const AppRow &app)
{
    m_programSelects = true;
    m_model->UpdateApp(app);
    m_programSelects = false;
    m_lastSelectedId = SelectedId();
}

void AppListView::SetIconSize(int pixels)
{
    m_model->SetIconSize(pixels);
    verticalHeader()->setDefaultSectionSize(pixels <= 16 ? 20 : 36);
    if (!horizontalHeader()->isSectionHidden(IconColumn))
        resizeColumnToContents(IconColumn);
}

void AppListView::SetListColors(const QColor &background, const QColor &alternate, const QColor &text)
{
    m_themeBackground = background;
    m_themeAlternate = alternate;
    m_themeText = text;
    ApplyListColors();
}

void AppListView::ApplyListColors()
{
    if (!m_themeBackground.isValid())
        return;
    const QScopedValueRollback applying(m_applyingColors, true);
    // What the rest of the desktop's windows are drawn with, not this view's own.
    const QPalette desktop = parentWidget() ? parentWidget()->palette() : QApplication::palette();
    // Only these three roles are the view's own; the rest (the header's
    // buttons, the selection) keep following the desktop.
    QPalette colors = desktop;
    colors.setResolveMask(0);
    if (IsDarkPalette(desktop)) {
        const QColor base = desktop.color(QPalette::Base);
        // A palette that darkens only some roles may keep a light alternate.
        QColor alternate = desktop.color(QPalette::AlternateBase);
        if (alternate == base || !IsDarkColor(alternate))
            alternate = base.lighter(125);
        colors.setColor(QPalette::Base, base);
        colors.setColor(QPalette::AlternateBase, m_themeAlternate != m_themeBackground ? alternate : base);
        colors.setColor(QPalette::Text, desktop.color(QPalette::Text));
    } else {
        colors.setColor(QPalette::Base, m_themeBackground);
        colors.setColor(QPalette::AlternateBase, m_themeAlternate);
        colors.setColor(QPalette::Text, m_themeText.isValid() ? m_themeText : desktop.color(QPalette::Text));
    }
    setPalette(colors);
    m_model->SetBackground(colors.color(QPalette::Base));
}

void AppListView::changeEvent(QEvent *event)
{
    QTableView::changeEvent(event);
    // The desktop's palette reaches the view through its window.
    if (event->type() == QEvent::PaletteChange && !m_applyingColors)
        ApplyListColors();
}

void AppListView::SetFilterText(const QString &text)
{
    const std::optional<qint32> before = m_lastSelectedId;
    m_programSelects = true;
    m_proxy->SetFilterText(text);
    if (SelectedRow() < 0 && m_proxy->rowCount() > 0)
        SelectRow(0);
    m_programSelects = false;
    m_lastSelectedId = SelectedId();
    if (m_lastSelectedId != before)
        emit SelectionMoved();
}

bool AppListView::HasApps() const
{
    return m_proxy->rowCount() > 0;
}

std::optional<AppRow> AppListView::SelectedApp() const
{
    const int row = SelectedRow();
    if (row < 0)
        return std::nullopt;
    return m_model->AppAt(m_proxy->mapToSource(m_proxy->index(row, 0)).row());
}

void AppListView::SelectFirstApp()
{
    if (HasApps())
        SelectRow(0);
}

void AppListView::SelectLastApp()
{
    if (HasApps())
        SelectRow(m_proxy->rowCount() - 1);
}

void AppListView::SelectNextApp()
{
    const int row = SelectedRow();
    if (row < 0)
        SelectFirstApp();
    else if (row + 1 < m_proxy->rowCount())
        SelectRow(row + 1);
}

void AppListView::SelectPreviousApp()
{
    const int row = SelectedRow();
    if (row < 0)
        SelectFirstApp();
    else if (row > 0)
        SelectRow(row - 1);
}

bool AppListView::IsFirstAppSelected() const
{
    return SelectedRow() == 0;
}

bool AppListView::IsLastAppSelected() const
{
    const int row = SelectedRow();
    return row >= 0 && row == m_proxy->rowCount() - 1;
}

void AppListView::SetColumnInsertIndex(int index)
{
    m_columnInsertIndex = std::clamp(index, 1, int(ShownSections().size()));
}

void AppListView::SetColumnShown(int tag, bool shown)
{
    if (tag < 0 || tag >= AppColumnCount)
        return;
    QHeaderView *header = horizontalHeader();
    const int logical = AppListModel::ColumnOfTag(tag);
    if (shown != header->isSectionHidden(logical)) {
        SyncColumnsMenu();
        return;
    }
    if (shown) {
        const QList<int> sections = ShownSections();
        const int place = std::clamp(m_columnInsertIndex, 1, int(sections.size()));
        const int from = header->visualIndex(logical);
        if (place < sections.size()) {
            // Just before the column now at that place.
            const int to = header->visualIndex(sections.at(place));
            header->moveSection(from, from < to ? to - 1 : to);
        } else {
            const int to = header->visualIndex(sections.last());
            header->moveSection(from, from < to ? to : to + 1);
        }
        header->showSection(logical);
        const AppListDelegate::MeasuringOnce measuring(*this);
        resizeColumnToContents(logical);
    } else {
        header->hideSection(logical);
    }
    SyncColumnsMenu();
}

bool AppListView::IsColumnShown(int tag) const
{
    return tag >= 0 && tag < AppColumnCount && !horizontalHeader()->isSectionHidden(AppListModel::ColumnOfTag(tag));
}

QStringList AppListView::ShownColumnTitles() const
{
    QStringList titles;
    for (const int logical : ShownSections())
        titles.append(AppListModel::ColumnTitle(logical));
    return titles;
}

void AppListView::SetDefaultColumns()
{
    RestoreColumns({});
}

void AppListView::RestoreColumns(const ColumnInfoList &columns)
{
    QList<int> tags;
    for (const ColumnInfo &column : columns) {
        const int logical = AppListModel::ColumnOfTitle(column.Name);
        if (logical > AppListModel::NumberColumn && !tags.contains(AppListModel::TagOfColumn(logical)))
            tags.append(AppListModel::TagOfColumn(logical));
    }
    // Also when every saved name is unknown: a list of "#" alone helps nobody.
    if (tags.isEmpty())
        tags = DefaultTags();
    QHeaderView *header = horizontalHeader();
    for (int logical = 1; logical <= AppColumnCount; ++logical)
        header->hideSection(logical);
    for (int i = 0; i < tags.size(); ++i) {
        m_columnInsertIndex = i + 1;
        SetColumnShown(tags.at(i), true);
    }
    m_columnInsertIndex = 1;
    // The shown columns size themselves as they appear; "#" is always there.
    resizeColumnToContents(AppListModel::NumberColumn);
    SyncColumnsMenu();
}

ColumnInfoList AppListView::SaveColumns() const
{
    ColumnInfoList columns;
    for (const int logical : ShownSections()) {
        if (logical != AppListModel::NumberColumn)
            columns.append(ColumnInfo{columnWidth(logical), AppListModel::ColumnTitle(logical)});
    }
    return columns;
}

QString AppListView::SortColumnTitle() const
{
    const int section = horizontalHeader()->sortIndicatorSection();
    return section < 0 || section >= m_model->columnCount() ? QString() : AppListModel::ColumnTitle(section);
}

bool AppListView::IsSortDescending() const
{
    return horizontalHeader()->sortIndicatorOrder() == Qt::DescendingOrder;
}

void AppListView::RestoreSort(const QString &title, bool descending)
{
    const int column = title.isEmpty() ? -1 : AppListModel::ColumnOfTitle(title);
    if (column < 0)
        return;
    sortByColumn(column, descending ? Qt::DescendingOrder : Qt::AscendingOrder);
}

void AppListView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::RightButton) {
        QTableView::mousePressEvent(event);
        return;
    }
    const QPoint pos = event->position().toPoint();
    m_columnInsertIndex = InsertIndexAt(pos.x());
    const QModelIndex index = indexAt(pos);
    if (index.isValid()) {
        // A user's choice of row: SelectionMoved follows as for a left click. A
        // press on one of several selected rows keeps them, for the menu's commands.
        const bool inSelection = selectionModel()->isRowSelected(index.row(), QModelIndex());
        selectionModel()->setCurrentIndex(index, inSelection ? QItemSelectionModel::NoUpdate
                                                             : QItemSelectionModel::ClearAndSelect
                                                                   | QItemSelectionModel::Rows);
        emit ItemMenuRequested(viewport()->mapToGlobal(pos));
    }
    event->accept();
}

void AppListView::mouseDoubleClickEvent(QMouseEvent *event)
{
    QTableView::mouseDoubleClickEvent(event);
    if (event->button() != Qt::LeftButton)
        return;
    const QModelIndex index = indexAt(event->position().toPoint());
    if (!index.isValid())
        return;
    if (SelectedRow() != index.row())
        selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    emit AppActivated();
}

void AppListView::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (SelectedRow() >= 0) {
            emit AppActivated();
            event->accept();
        } else {
            event->ignore();
        }
        return;
    }
    if ((event->key() == Qt::Key_Home || event->key() == Qt::Key_End) && event->modifiers() & Qt::ControlModifier) {
        // The same as Home and End: in a list of whole rows, Ctrl moving the cursor
        // without the selection would leave the commands on another row than the cursor's.
        QKeyEvent plain(event->type(), event->key(), event->modifiers() & ~Qt::ControlModifier, event->text(),
                        event->isAutoRepeat(), event->count());
        keyPressEvent(&plain);
        event->setAccepted(plain.isAccepted());
        return;
    }
    const QScopedValueRollback rowMove(m_rowMove,
                                       QList<int>{Qt::Key_Up, Qt::Key_Down, Qt::Key_PageUp, Qt::Key_PageDown,
                                                  Qt::Key_Home, Qt::Key_End}
                                           .contains(event->key()));
    QTableView::keyPressEvent(event);
}

QModelIndex AppListView::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers)
{
    // Whole rows are selected: Home and End go to the first and last row, with
    // or without Ctrl, and the cursor keeps its column.
    if (cursorAction == MoveHome || cursorAction == MoveEnd) {
        if (m_proxy->rowCount() == 0)
            return QModelIndex();
        const int column = currentIndex().isValid() ? currentIndex().column() : AppListModel::NumberColumn;
        return m_proxy->index(cursorAction == MoveHome ? 0 : m_proxy->rowCount() - 1, column);
    }
    return QTableView::moveCursor(cursorAction, modifiers);
}

void AppListView::scrollTo(const QModelIndex &index, ScrollHint hint)
{
    // A move through the rows shows the row, where the user left the list scrolled sideways.
    const int sideways = horizontalScrollBar()->value();
    QTableView::scrollTo(index, hint);
    if (m_rowMove)
        horizontalScrollBar()->setValue(sideways);
}

bool AppListView::viewportEvent(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        // Labels and store texts come from outside: always shown as plain text.
        const auto *help = static_cast<QHelpEvent *>(event);
        const QModelIndex index = indexAt(help->pos());
        const QString text = index.isValid() ? index.data(Qt::ToolTipRole).toString() : QString();
        if (text.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), Qt::convertFromPlainText(text, Qt::WhiteSpaceNoWrap), viewport(),
                               visualRect(index));
        return true;
    }
    return QTableView::viewportEvent(event);
}

bool AppListView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == horizontalHeader()->viewport() && event->type() == QEvent::MouseButtonPress) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::RightButton) {
            m_columnInsertIndex = InsertIndexAt(mouse->position().toPoint().x());
            m_columnsMenu->popup(mouse->globalPosition().toPoint());
            return true;
        }
    }
    return QTableView::eventFilter(watched, event);
}

void AppListView::FitColumnsToViewport()
{
    QHeaderView *header = horizontalHeader();
    // Room for the vertical scroll bar too, which a longer list brings.
    int room = viewport()->width();
    if (!verticalScrollBar()->isVisible() && verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff)
        room -= style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, verticalScrollBar());
    const QList<int> sections = ShownSections();
    QList<int> widths;
    for (const int logical : sections)
        widths << header->sectionSize(logical);
    // The widest columns come down to one width, the largest that fits, never
    // below a floor: the column's title, or where even the titles do not fit
    // (a narrow screen at a large scale), a few letters of it.
    const int letters = fontMetrics().averageCharWidth() * 4 + 2 * style()->pixelMetric(QStyle::PM_HeaderMargin);
    const auto fit = [&](const std::function<int(int)> &floorOf) {
        const auto fitted = [&](int cap) {
            int total = 0;
            for (qsizetype i = 0; i < widths.size(); ++i)
                total += std::max(std::min(widths.at(i), cap), std::min(widths.at(i), floorOf(sections.at(i))));
            return total;
        };
        const int widest = widths.isEmpty() ? 0 : *std::max_element(widths.cbegin(), widths.cend());
        if (fitted(widest) <= room)
            return true;
        if (fitted(0) > room)
            return false;
        int low = 0;
        int high = widest;
        while (low < high) {
            const int cap = (low + high + 1) / 2;
            if (fitted(cap) <= room)
                low = cap;
            else
                high = cap - 1;
        }
        for (qsizetype i = 0; i < widths.size(); ++i)
            if (widths.at(i) > low)
                header->resizeSection(sections.at(i), std::max(low, std::min(widths.at(i), floorOf(sections.at(i)))));
        return true;
    };
    if (room <= 0 || fit([header](int logical) { return header->sectionSizeHint(logical); }))
        return;
    fit([letters](int) { return letters; });
}

QList<int> AppListView::ShownSections() const
{
    const QHeaderView *header = horizontalHeader();
    QList<int> sections;
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        if (!header->isSectionHidden(logical))
            sections.append(logical);
    }
    return sections;
}

int AppListView::InsertIndexAt(int x) const
{
    const QList<int> sections = ShownSections();
    const int logical = horizontalHeader()->logicalIndexAt(x);
    // Right of the last column: the end; on "#": just after it.
    const int place = logical < 0 ? int(sections.size()) : int(sections.indexOf(logical));
    return std::clamp(place, 1, int(sections.size()));
}

int AppListView::SelectedRow() const
{
    // Of several selected rows, the one with the cursor: the last one clicked.
    const QModelIndex current = currentIndex();
    if (current.isValid() && selectionModel()->isRowSelected(current.row(), QModelIndex()))
        return current.row();
    const QModelIndexList selected = selectionModel()->selectedRows();
    return selected.isEmpty() ? -1 : selected.first().row();
}

AppRows AppListView::SelectedApps() const
{
    QList<int> rows;
    for (const QModelIndex &index : selectionModel()->selectedRows())
        rows << index.row();
    std::sort(rows.begin(), rows.end());
    AppRows apps;
    for (const int row : rows)
        apps.push_back(m_model->AppAt(m_proxy->mapToSource(m_proxy->index(row, 0)).row()));
    return apps;
}

AppRows AppListView::ShownApps() const
{
    AppRows apps;
    for (int row = 0; row < m_proxy->rowCount(); ++row)
        apps.push_back(m_model->AppAt(m_proxy->mapToSource(m_proxy->index(row, 0)).row()));
    return apps;
}

int AppListView::SelectedCount() const
{
    return int(selectionModel()->selectedRows().size());
}

void AppListView::SelectRow(int proxyRow)
{
    const int column = currentIndex().isValid() ? currentIndex().column() : AppListModel::NumberColumn;
    const QModelIndex index = m_proxy->index(proxyRow, column);
    const bool own = m_programSelects;
    m_programSelects = true;
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    scrollTo(index);
    m_programSelects = own;
    m_lastSelectedId = SelectedId();
}

void AppListView::SelectIds(const QSet<qint32> &ids)
{
    // One range per run of selected rows: a whole list selected is one range, not thousands.
    QItemSelection selection;
    const int last = m_proxy->columnCount() - 1;
    int first = -1;
    for (int row = 0; row <= m_proxy->rowCount(); ++row) {
        const bool selected =
            row < m_proxy->rowCount() && ids.contains(m_proxy->index(row, 0).data(AppListModel::IdRole).toInt());
        if (selected && first < 0)
            first = row;
        if (!selected && first >= 0) {
            selection.select(m_proxy->index(first, 0), m_proxy->index(row - 1, last));
            first = -1;
        }
    }
    const bool own = m_programSelects;
    m_programSelects = true;
    selectionModel()->select(selection, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    m_programSelects = own;
}

std::optional<qint32> AppListView::SelectedId() const
{
    const int row = SelectedRow();
    if (row < 0)
        return std::nullopt;
    return m_proxy->index(row, 0).data(AppListModel::IdRole).toInt();
}

void AppListView::NoteSelection()
{
    const std::optional<qint32> id = SelectedId();
    const int count = SelectedCount();
    if (id == m_lastSelectedId && count == m_lastSelectedCount)
        return;
    m_lastSelectedId = id;
    m_lastSelectedCount = count;
    if (!m_programSelects)
        emit SelectionMoved();
}

void AppListView::SyncColumnsMenu()
{
    for (int tag = 0; tag < m_columnActions.size(); ++tag)
        m_columnActions.at(tag)->setChecked(IsColumnShown(tag));
}

void AppListView::OnSectionMoved(int /*logical*/, int oldVisual, int newVisual)
{
    // "#" stays first: a move that puts anything before it is undone.
    QHeaderView *header = horizontalHeader();
    if (header->visualIndex(AppListModel::NumberColumn) != 0)
        header->moveSection(newVisual, oldVisual);
}
