#include "common/report_dialog.h"

#include "common/line_breaks.h"

#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>

namespace {

// Room left for the window frame and title bar, which the layout does not see.
constexpr int FrameAllowance = 48;
constexpr int PreferredListLines = 16;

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
                           const QStringList &items, std::function<void(const QString &)> copy)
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
    m_list->setMinimumHeight(metrics.lineSpacing() * 4);

    auto *buttons = new QDialogButtonBox(this);
    m_copy = buttons->addButton(tr("&Copy List"), QDialogButtonBox::ActionRole);
    m_copy->setObjectName(QStringLiteral("ButtonCopyList"));
    m_copy->setVisible(!items.isEmpty());
    m_ok = buttons->addButton(QDialogButtonBox::Ok);
    m_ok->setObjectName(QStringLiteral("ButtonOk"));
    m_ok->setDefault(true);
    connect(m_copy, &QPushButton::clicked, this, [this, copy = std::move(copy)] {
        if (copy)
            copy(m_list->toPlainText());
    });
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto *top = new QHBoxLayout;
    top->addWidget(picture);
    top->addWidget(m_text, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_list, 1);
    layout->addWidget(buttons);

    // Wide enough for a usual path, high enough for a page of lines; never more than the screen.
    int widest = 0;
    for (const QString &item : items)
        widest = qMax(widest, metrics.horizontalAdvance(item));
    const int listHeight = metrics.lineSpacing() * int(qMin<qsizetype>(items.size() + 1, PreferredListLines));
    resize(qBound(420, widest + 60, 900), sizeHint().height() - m_list->sizeHint().height() + listHeight + 16);
    FitToScreen();
}

void ReportDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    FitToScreen();
}

void ReportDialog::FitToScreen()
{
    QScreen *shown = screen() ? screen() : (parentWidget() ? parentWidget()->screen() : nullptr);
    if (!shown)
        return;
    const QRect area = shown->availableGeometry();
    const QSize most(qMax(200, area.width() - FrameAllowance), qMax(150, area.height() - FrameAllowance));
    setMaximumSize(most);
    resize(size().boundedTo(most));
    if (isVisible() && !area.contains(frameGeometry()))
        move(area.left() + (area.width() - frameGeometry().width()) / 2,
             area.top() + (area.height() - frameGeometry().height()) / 2);
}
