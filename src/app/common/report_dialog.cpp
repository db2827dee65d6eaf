/*
 * Builds one modal window in two forms: a report with a text list, or a question with a table. The
 * table constructor runs the report constructor with no items, so the list and its copy button
 * stay hidden, then puts the table in the list's place and adds Cancel. Both forms work out an
 * opening size from font metrics and then pass through FitToScreen, which runs again on show and
 * when the extra items are added. The list widget holds the text that is copied, so copying
 * follows whatever the list shows at that moment.
 */
#include "common/report_dialog.h"

#include "common/line_breaks.h"

#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QHeaderView>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Room left for the window frame and title bar, which the layout does not see.
constexpr int FrameAllowance = 48;
// Caps only the opening height; longer lists and tables scroll.
constexpr int PreferredListLines = 16;

// An icon without a case of its own, NoIcon included, gets the information picture.
QStyle::StandardPixmap PixmapOf(QMessageBox::Icon icon)
{
    switch (icon) {
    case QMessageBox::Warning:
        return QStyle::SP_MessageBoxWarning;
    case QMessageBox::Critical:
        return QStyle::SP_MessageBoxCritical;
    case QMessageBox::Question:
        return QStyle::SP_MessageBoxQuestion;
    default:
        return QStyle::SP_MessageBoxInformation;
    }
}

} // namespace

ReportDialog::ReportDialog(QWidget *parent, QMessageBox::Icon icon, const QString &caption, const QString &text,
                           const QStringList &items, std::function<void(const QString &)> copy,
                           const ReportExtra &extra)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("ReportDialog"));
    setWindowTitle(caption);
    setModal(true);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    auto *picture = new QLabel(this);
    const int iconSize = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    picture->setPixmap(style()->standardIcon(PixmapOf(icon), nullptr, this).pixmap(iconSize, iconSize));
    picture->setAlignment(Qt::AlignTop);
    m_text = new QLabel(ShownLines(text), this);
    m_text->setObjectName(QStringLiteral("LabelReportText"));
    m_text->setTextFormat(Qt::PlainText);
    m_text->setWordWrap(true);
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse);

    m_list = new QPlainTextEdit(this);
    m_list->setObjectName(QStringLiteral("ReportList"));
    m_list->setReadOnly(true);
    m_list->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_list->setPlainText(items.join(QLatin1Char('\n')));
    m_list->setVisible(!items.isEmpty());
    const QFontMetrics metrics(m_list->font());
    // Four lines stay readable even when the window is made small.
    m_list->setMinimumHeight(metrics.lineSpacing() * 4);

    // The extra part is counted on its line; its items join the list on request.
    m_extraLine = new QLabel(extra.Line, this);
    m_extraLine->setObjectName(QStringLiteral("LabelReportExtra"));
    m_extraLine->setTextFormat(Qt::PlainText);
    m_extraLine->setWordWrap(true);
    m_showExtra = new QPushButton(tr("&Show"), this);
    m_showExtra->setObjectName(QStringLiteral("ButtonShowExtra"));
    m_showExtra->setAutoDefault(false);
    const bool hasExtra = !extra.Line.isEmpty();
    m_extraLine->setVisible(hasExtra);
    // An extra line without items is shown as plain information, with no button beside it.
    m_showExtra->setVisible(hasExtra && !extra.Items.isEmpty());

    auto *buttons = m_buttons = new QDialogButtonBox(this);
    m_copy = buttons->addButton(tr("&Copy List"), QDialogButtonBox::ActionRole);
    m_copy->setObjectName(QStringLiteral("ButtonCopyList"));
    m_copy->setVisible(!items.isEmpty());
    m_ok = buttons->addButton(QDialogButtonBox::Ok);
    m_ok->setObjectName(QStringLiteral("ButtonOk"));
    m_ok->setDefault(true);
    // The text is read at the click, so extra items already shown are copied too. An empty copy
    // function, as the table form passes, makes the click do nothing.
    connect(m_copy, &QPushButton::clicked, this, [this, copy = std::move(copy)] {
        if (copy)
            copy(m_list->toPlainText());
    });
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    // The lambda keeps its own copies of items and extra, because the constructor's references are
    // gone by the time of a click. With 2 items and 3 extra ones the list becomes 7 lines: the 2,
    // a blank, the heading and the 3. Without items there is no leading blank.
    connect(m_showExtra, &QPushButton::clicked, this, [this, items, extra] {
        QStringList shown = items;
        if (!shown.isEmpty())
            shown << QString();
        shown << extra.Line + QLatin1Char(':') << extra.Items;
        m_list->setPlainText(shown.join(QLatin1Char('\n')));
        // Has to come before HeightFor, since a layout leaves hidden widgets out of its size hint.
        m_list->setVisible(true);
        m_copy->setVisible(true);
        // The items are added once; the button stays visible but disabled.
        m_showExtra->setEnabled(false);
        // Grows the window if needed but never shrinks one the user has enlarged.
        resize(width(), qMax(height(), HeightFor(shown.size())));
        FitToScreen();
    });

    auto *top = new QHBoxLayout;
    top->addWidget(picture);
    top->addWidget(m_text, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    auto *extraRow = new QHBoxLayout;
    extraRow->addWidget(m_extraLine, 1);
    extraRow->addWidget(m_showExtra);
    layout->addLayout(extraRow);
    layout->addWidget(m_list, 1);
    layout->addWidget(buttons);

    // Wide enough for a usual path, high enough for a page of lines; never more than the screen.
    int widest = 0;
    // Extra items are measured now as well, since the width is left alone when they are shown
    // later.
    for (const QString &item : items + extra.Items)
        widest = qMax(widest, metrics.horizontalAdvance(item));
    // The 60 pixels are room around the text. A widest line of 300 opens at 420, one of 700 at 760
    // and one of 1000 at 900.
    resize(qBound(420, widest + 60, 900), HeightFor(items.size()));
    FitToScreen();
}

// Takes the dialog's size hint and swaps the list's share for the wanted height. One line is added
// before the cap: 5 lines get the height of 6, and 40 get that of 16.
int ReportDialog::HeightFor(qsizetype lines) const
{
    const QFontMetrics metrics(m_list->font());
    const int listHeight = metrics.lineSpacing() * int(qMin<qsizetype>(lines + 1, PreferredListLines));
    return sizeHint().height() - m_list->sizeHint().height() + listHeight + 16;
}

ReportDialog::ReportDialog(QWidget *parent, QMessageBox::Icon icon, const QString &caption, const QString &text,
                           const QStringList &headers, const QList<QStringList> &rows, const QString &acceptText)
    : ReportDialog(parent, icon, caption, text, QStringList(), {})
{
    m_table = new QTreeWidget(this);
    m_table->setObjectName(QStringLiteral("ReportTable"));
    m_table->setColumnCount(int(headers.size()));
    m_table->setHeaderLabels(headers);
    m_table->setRootIsDecorated(false);
    m_table->setUniformRowHeights(true);
    m_table->setAllColumnsShowFocus(true);
    m_table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // A long path loses its middle, not the file name at its end.
    m_table->setTextElideMode(Qt::ElideMiddle);
    const QFontMetrics metrics(m_table->font());
    QList<int> widest(headers.size(), 0);
    for (int c = 0; c < headers.size(); ++c)
        widest[c] = metrics.horizontalAdvance(headers.at(c));
    QList<QTreeWidgetItem *> items;
    items.reserve(rows.size());
    for (const QStringList &row : rows) {
        // Item texts are never read as markup.
        auto *item = new QTreeWidgetItem(row);
        // A row may have more or fewer cells than there are headers; only cells with a header are
        // measured, which keeps both indexes in range.
        for (int c = 0; c < qMin(row.size(), widest.size()); ++c)
            widest[c] = qMax(widest.at(c), metrics.horizontalAdvance(row.at(c)));
        items << item;
    }
    // The tree takes ownership of the items.
    m_table->addTopLevelItems(items);
    const int padding = 3 * metrics.averageCharWidth();
    int width = 0;
    for (int c = 0; c < widest.size(); ++c) {
        // Each column as wide as its widest cell, within reason: the window is bounded below.
        m_table->header()->resizeSection(c, qMin(widest.at(c), 420) + padding);
        width += qMin(widest.at(c), 420) + padding;
    }
    m_table->header()->setStretchLastSection(true);
    m_table->header()->setSectionsMovable(false);
    // The cast relies on the report constructor having installed a QVBoxLayout. The table goes in
    // at the hidden list's index, so it sits above the buttons.
    auto *column = qobject_cast<QVBoxLayout *>(layout());
    column->insertWidget(column->indexOf(m_list), m_table, 1);

    // Only the label changes: the button keeps its accept role and stays the default.
    m_ok->setText(acceptText);
    m_cancel = m_buttons->addButton(QDialogButtonBox::Cancel);
    m_cancel->setObjectName(QStringLiteral("ButtonCancel"));
    connect(m_buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    const int rowHeight = metrics.lineSpacing() + 4;
    // Room for 4 to 16 rows: 2 rows get the height of 4, 10 get their own, and 50 get 16 and
    // scroll.
    const int tableHeight = m_table->header()->sizeHint().height()
                            + rowHeight * int(qMin<qsizetype>(qMax<qsizetype>(rows.size(), 4), PreferredListLines))
                            + 2 * m_table->frameWidth();
    m_table->setMinimumHeight(m_table->header()->sizeHint().height() + rowHeight * 4);
    // Columns with widest cells of 600 and 200 and a padding of 24 take 444 and 224, so the window
    // opens 728 wide.
    resize(qBound(420, width + 60, 900), sizeHint().height() - m_table->sizeHint().height() + tableHeight);
    FitToScreen();
}

void ReportDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The button box shows its buttons again when it lays them out: only a list shown can be copied.
    m_copy->setVisible(!m_list->isHidden());
    // The screen may differ from the one assumed at construction, so the limits are worked out
    // again.
    FitToScreen();
}

// Limits the size to the screen's available area less the frame allowance: 1920 x 1040 gives at
// most 1872 x 992. The maximum size is set too, so later resizing keeps to it. Without a screen
// nothing changes.
void ReportDialog::FitToScreen()
{
    QScreen *shown = screen() ? screen() : (parentWidget() ? parentWidget()->screen() : nullptr);
    if (!shown)
        return;
    const QRect area = shown->availableGeometry();
    const QSize most(qMax(200, area.width() - FrameAllowance), qMax(150, area.height() - FrameAllowance));
    setMaximumSize(most);
    resize(size().boundedTo(most));
    // A window not yet visible is only resized, as its final place is not settled. A visible one
    // that reaches outside is centred rather than nudged.
    if (isVisible() && !area.contains(frameGeometry()))
        move(area.left() + (area.width() - frameGeometry().width()) / 2,
             area.top() + (area.height() - frameGeometry().height()) / 2);
}
