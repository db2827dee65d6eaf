#include "common/progress_dialog.h"

#include "common/elided_label.h"
#include "common/guard.h"
#include "common/progress_clock.h"

#include <QCloseEvent>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

namespace {

QLabel *PlainLabel(const QString &name, const QString &text, Qt::Alignment alignment, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(alignment);
    label->setText(text);
    return label;
}

} // namespace

ProgressDialog::ProgressDialog(QWidget *owner, const QString &caption, const QString &waitText,
                             const QString &itemName, const QString &itemText, std::function<void()> fillGrid)
    : QDialog(owner), m_fillGrid(std::move(fillGrid))
{
    setWindowTitle(caption);
    setModal(true);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    auto *page = new QFrame(this);
    page->setObjectName(QStringLiteral("TabSheet1"));
    page->setFrameShape(QFrame::StyledPanel);

    m_labelWait = PlainLabel(QStringLiteral("LabelWait"), waitText, Qt::AlignCenter, page);
    m_labelItem = new ElidedLabel(page);
    m_labelItem->setObjectName(itemName);
    m_labelItem->setAlignment(Qt::AlignCenter);
    m_labelItem->SetFullText(itemText);

    m_progressBar = new QProgressBar(page);
    m_progressBar->setObjectName(QStringLiteral("ProgressBar"));
    m_progressBar->setTextVisible(false);
    m_progressBar->setMinimumHeight(36);

    m_labelTimeElapsed = PlainLabel(QStringLiteral("LabelTimeElapsed"), tr("Time"),
                                    Qt::AlignLeft | Qt::AlignVCenter, page);
    m_labelProgress = PlainLabel(QStringLiteral("LabelProgress"), tr("File Count"), Qt::AlignCenter, page);
    m_labelTimeETA = PlainLabel(QStringLiteral("LabelTimeETA"), tr("ETA"),
                                Qt::AlignRight | Qt::AlignVCenter, page);

    m_button = new QPushButton(style()->standardIcon(QStyle::SP_DialogCancelButton), tr("&Cancel"), page);
    m_button->setObjectName(QStringLiteral("Button"));
    m_button->setMinimumSize(103, 33);
    m_button->setAutoDefault(false);
    connect(m_button, &QPushButton::clicked, this, &ProgressDialog::ButtonClick);

    // The bar and the three labels under it share the middle of the page.
    auto *grid = new QGridLayout(page);
    grid->setContentsMargins(10, 12, 10, 12);
    grid->addWidget(m_labelWait, 0, 0, 1, 5);
    grid->addWidget(m_labelItem, 1, 0, 1, 5);
    grid->addWidget(m_progressBar, 2, 1, 1, 3);
    grid->addWidget(m_labelTimeElapsed, 3, 1);
    grid->addWidget(m_labelProgress, 3, 2);
    grid->addWidget(m_labelTimeETA, 3, 3);
    grid->addWidget(m_button, 4, 2, Qt::AlignHCenter);
    grid->setColumnMinimumWidth(0, 56);
    grid->setColumnMinimumWidth(4, 56);
    for (int column = 1; column <= 3; ++column) {
        grid->setColumnMinimumWidth(column, 120);
        grid->setColumnStretch(column, 1);
    }

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(8, 8, 8, 8);
    outer->addWidget(page);
    // A fixed border: the size follows the contents, never a long file name.
    outer->setSizeConstraint(QLayout::SetFixedSize);
    page->setMinimumWidth(520);

    m_timerUpdateClocks = new QTimer(this);
    m_timerUpdateClocks->setObjectName(QStringLiteral("TimerUpdateClocks"));
    m_timerUpdateClocks->setInterval(1000);
    connect(m_timerUpdateClocks, &QTimer::timeout, this, &ProgressDialog::TimerUpdateClocksTimer);
}

ProgressDialog::~ProgressDialog() = default;

void ProgressDialog::RunModal(QThread *worker)
{
    m_worker = worker;
    // Queued: the end is handled by this thread's loop, after the worker's last report.
    connect(worker, &QThread::finished, this, &ProgressDialog::OnWorkerFinished, Qt::QueuedConnection);

    m_progressBar->setRange(0, 1);
    m_progressBar->setValue(0);
    m_labelProgress->clear();
    m_labelTimeElapsed->setText(ClockText(0));
    m_labelTimeETA->setText(ClockText(0));
    m_startTime.start();
    m_timerUpdateClocks->start();
    exec();
    m_timerUpdateClocks->stop();
}

void ProgressDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (m_startPosted)
        return;
    m_startPosted = true;
    m_button->setText(tr("&Cancel"));
    m_button->setEnabled(true);
    // Started from the event loop, once the dialog is up: its first report
    // must find a shown dialog, and a start from here would run before the
    // window is on screen.
    QMetaObject::invokeMethod(this, &ProgressDialog::StartWorker, Qt::QueuedConnection);
}

void ProgressDialog::StartWorker()
{
    if (!m_worker) {
        OnWorkerFinished();
        return;
    }
    m_worker->start();
    // A request made before the start would be cleared by it.
    if (m_cancelRequested)
        m_worker->requestInterruption();
}

void ProgressDialog::ShowProgress(int position, int total, const QString &item)
{
    m_position = position;
    m_total = total;
    // A range of 0 to 0 would show a busy bar.
    m_progressBar->setRange(0, qMax(total, 1));
    m_progressBar->setValue(qBound(0, position, qMax(total, 1)));
    m_labelProgress->setText(QStringLiteral("%1 / %2").arg(position).arg(total));
    m_labelItem->SetFullText(item);
}

void ProgressDialog::TimerUpdateClocksTimer()
{
    const qint64 elapsed = m_startTime.elapsed();
    m_labelTimeElapsed->setText(ClockText(elapsed));
    if (const auto left = EstimateTimeLeft(elapsed, m_position, m_total))
        m_labelTimeETA->setText(ClockText(*left));
}

void ProgressDialog::ShowEndText(const QString &text)
{
    m_labelWait->setText(text);
}

void ProgressDialog::Cancel()
{
    if (m_ended)
        return;
    m_cancelRequested = true;
    m_button->setEnabled(false);
    if (m_worker && m_worker->isRunning())
        m_worker->requestInterruption();
}

void ProgressDialog::ButtonClick()
{
    if (m_ended)
        done(QDialog::Accepted);
    else
        Cancel();
}

void ProgressDialog::done(int result)
{
    // Escape (reject), the close box and any other close during a run ask the
    // worker to stop; the dialog closes when it has ended.
    if (!m_ended) {
        m_closeRequested = true;
        Cancel();
        return;
    }
    QDialog::done(result);
}

void ProgressDialog::closeEvent(QCloseEvent *event)
{
    if (!m_ended) {
        event->ignore();
        m_closeRequested = true;
        Cancel();
        return;
    }
    QDialog::closeEvent(event);
}

void ProgressDialog::OnWorkerFinished()
{
    if (m_ended)
        return;
    m_ended = true;
    // The clocks show the run's length from now on, not the time the dialog stays open.
    m_timerUpdateClocks->stop();
    m_labelTimeElapsed->setText(ClockText(m_startTime.elapsed()));
    m_labelTimeETA->setText(ClockText(0));
    QThread *worker = m_worker;
    m_worker = nullptr;
    if (m_fillGrid)
        Guarded(this, m_fillGrid);
    m_button->setText(tr("&Close"));
    m_button->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));
    m_button->setEnabled(true);
    const bool closeNow = WorkerEnded(worker);
    // A close asked for during the run is carried out now.
    if (closeNow || m_closeRequested)
        done(QDialog::Accepted);
    else
        m_button->setFocus();
}
