/*
 * Shows an app's screenshots as a strip of thumbnails and one large picture, while a worker thread
 * fills the store and rotates pictures. ShowScreenshots empties the strip, sizes the lists of
 * names, frames and thumbnails alike and starts a job; the worker reports each stored picture by
 * its index in them. Every job has an id, and the report slots ignore an id other than
 * m_acceptedJob, so a dropped job cannot touch a newer strip. Only one worker runs at a time: a
 * newer job waits in m_pending until OnWorkerFinished starts it.
 */
#include "details/screenshot_viewer.h"

#include "common/app_selection.h"
#include "common/guard.h"
#include "common/line_breaks.h"
#include "common/prompt.h"
#include "common/window_position.h"
#include "settings/settings.h"
#include "store/store_details.h"
#include "store/screenshot_store.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <functional>

// The selected screenshot, proportional and centred: in fit mode (the first)
// as large as the view allows, at 1:1 one picture pixel to one screen pixel
// (in a scroll area when it does not fit).
class ScreenshotImage : public QWidget
{
public:
    explicit ScreenshotImage(QWidget *parent) : QWidget(parent)
    {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        setMinimumSize(1, 1);
    }
    void SetImage(const QImage &image)
    {
        m_image = image;
        UpdateMinimum();
        update();
    }
    const QImage &Image() const { return m_image; }
    void SetFit(bool fit)
    {
        m_fit = fit;
        UpdateMinimum();
        update();
    }
    // The picture's size on the screen at 1:1, in this widget's pixels.
    QSizeF ActualSize() const { return QSizeF(m_image.size()) / devicePixelRatioF(); }
    // Rounds in screen pixels, not widget units. At a ratio of 1.5, a 1080 x 1920 picture fitted
    // into a 400 x 600 widget gets 337.5 x 600 units, which is 506.25 x 900 screen pixels; the
    // width is cut to 506, and the left edge lies at (600 - 506) / 2 = 47. Fit mode also enlarges
    // pictures smaller than the view.
    QRectF ShownRect() const
    {
        if (m_image.isNull())
            return {};
        QSizeF shown = ActualSize();
        const qreal ratio = devicePixelRatioF();
        if (m_fit) {
            shown.scale(size(), Qt::KeepAspectRatio);
            shown = QSizeF(std::floor(shown.width() * ratio) / ratio, std::floor(shown.height() * ratio) / ratio);
        }
        // On whole screen pixels: a half-pixel offset would blur every pixel.
        const QPointF topLeft(std::round((width() - shown.width()) / 2 * ratio) / ratio,
                              std::round((height() - shown.height()) / 2 * ratio) / ratio);
        return QRectF(topLeft, shown);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (m_image.isNull())
            return;
        QPainter painter(this);
        // Only a scaled picture is smoothed; at 1:1 the pixels are copied as they are.
        painter.setRenderHint(QPainter::SmoothPixmapTransform, m_fit);
        painter.drawImage(ShownRect(), m_image);
    }
    void showEvent(QShowEvent *event) override
    {
        // The screen's pixel ratio is known for sure once the window shows.
        QWidget::showEvent(event);
        UpdateMinimum();
    }

private:
    // At 1:1 the scroll area around shows the whole picture.
    void UpdateMinimum()
    {
        // In fit mode a minimum of one pixel lets the widget shrink with the view, so no scroll
        // bars appear. At 1:1 the minimum is the picture itself, 720 x 1280 for 1080 x 1920 at a
        // ratio of 1.5, and the scroll area adds bars when the view is smaller.
        setMinimumSize(m_fit || m_image.isNull() ? QSize(1, 1) : ActualSize().toSize());
    }

    QImage m_image;
    bool m_fit = true;
};

// The frame around the selected thumbnail: a rectangle two pixels wide in the
// selection's colour, nothing inside.
class ThumbFrame : public QWidget
{
public:
    ThumbFrame(QWidget *parent, int tag) : QWidget(parent), Tag(tag)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    const int Tag;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        QPen pen(palette().color(QPalette::Highlight));
        pen.setWidth(2);
        pen.setJoinStyle(Qt::MiterJoin);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        // A pen two pixels wide reaches one pixel to each side of its line, so the line is drawn
        // one pixel inside to keep the whole frame visible.
        painter.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
    }
};

class ThumbImage : public QLabel
{
public:
    ThumbImage(QWidget *parent, int tag) : QLabel(parent), Tag(tag)
    {
        setAlignment(Qt::AlignCenter);
        setCursor(Qt::PointingHandCursor);
    }
    const int Tag;
    std::function<void(int)> Clicked;

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        QLabel::mouseReleaseEvent(event);
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && Clicked)
            Clicked(Tag);
    }
};

namespace {

QToolButton *GlyphButton(QWidget *parent, const char *name, const QString &glyph, const QString &hint)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setText(glyph);
    button->setToolTip(hint);
    button->setAutoRaise(true);
    QFont f = button->font();
    f.setPointSizeF(f.pointSizeF() * 1.4);
    button->setFont(f);
    return button;
}

// "BMP", "JPEG" or "PNG" by the bytes' content; empty for any other kind.
QString ImageKindText(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    const QByteArray format = QImageReader::imageFormat(&buffer).toLower();
    if (format == "bmp")
        return QStringLiteral("BMP");
    if (format == "jpeg" || format == "jpg")
        return QStringLiteral("JPEG");
    if (format == "png")
        return QStringLiteral("PNG");
    return {};
}


// A widget that goes now from the screen and later from memory: a click handler or a report
// further up the stack may still be running on it.
void Retire(QWidget *widget)
{
    // Without a parent the widget has no owner, so deleteLater is what frees it. Leaving the strip
    // at once also keeps it from being found there beside its successor.
    widget->hide();
    widget->setParent(nullptr);
    widget->deleteLater();
}

} // namespace

ScreenshotViewer::ScreenshotViewer(QWidget *owner, StoreDetails &play, ScreenshotStore &shots,
                                   Settings &settings, AppSelection &selection, const QString &caFile)
    : QDialog(owner), m_play(play), m_shots(shots), m_settings(settings), m_selection(selection),
      m_workFolder(QFileInfo(shots.DatabaseFile()).absolutePath()), m_caFile(caFile)
{
    setObjectName(QStringLiteral("FormScreenshots"));
    setWindowTitle(tr("Screenshots"));
    setModal(false);
    setMinimumSize(255, 248);
    resize(720, 640);
    BuildControls();
    installEventFilter(this);
    // Covers the widgets that exist now. Thumbnails are made later and stay without the filter; as
    // labels they take no keyboard focus by default.
    for (QWidget *child : findChildren<QWidget *>())
        child->installEventFilter(this);
}

// Stops the worker without a deadlock. It may be waiting for one of this window's slots, which
// cannot run while this thread sits in wait(). Disconnecting first stops further reports; removing
// the posted ones then releases a worker that waits on them. The other order would leave a gap for
// a new report.
ScreenshotViewer::~ScreenshotViewer()
{
    if (m_worker) {
        ScreenshotWorker *worker = m_worker;
        worker->requestInterruption();
        // No report can wait on this window any more, so waiting for the worker cannot lock.
        disconnect(worker, nullptr, this, nullptr);
        QCoreApplication::removePostedEvents(this, QEvent::MetaCall);
        worker->wait();
        delete worker;
    }
}

void ScreenshotViewer::BuildControls()
{
    auto *upper = new QWidget(this);
    auto *grid = new QGridLayout(upper);
    // The picture, the wait panel and both button groups share cell 0, 0 and lie on top of each
    // other; the alignment puts the buttons in the lower corners and the panel in the middle.
    grid->setContentsMargins(0, 0, 0, 0);
    m_scrollImage = new QScrollArea(upper);
    m_scrollImage->setObjectName(QStringLiteral("ScrollBoxImage"));
    m_scrollImage->setFrameShape(QFrame::NoFrame);
    m_scrollImage->setWidgetResizable(true);
    m_imageMain = new ScreenshotImage(m_scrollImage);
    m_imageMain->setObjectName(QStringLiteral("ImageMain"));
    m_scrollImage->setWidget(m_imageMain);
    grid->addWidget(m_scrollImage, 0, 0);

    m_panelWait = new QFrame(upper);
    m_panelWait->setObjectName(QStringLiteral("PanelWait"));
    m_panelWait->setFrameShape(QFrame::StyledPanel);
    m_panelWait->setAutoFillBackground(true);
    auto *waitLayout = new QVBoxLayout(m_panelWait);
    waitLayout->setContentsMargins(24, 16, 24, 16);
    m_labelWait = new QLabel(m_panelWait);
    m_labelWait->setObjectName(QStringLiteral("LabelWait"));
    m_labelWait->setTextFormat(Qt::PlainText);
    m_labelWait->setAlignment(Qt::AlignCenter);
    waitLayout->addWidget(m_labelWait);
    m_panelWait->hide();
    grid->addWidget(m_panelWait, 0, 0, Qt::AlignCenter);

    auto *rotate = new QWidget(upper);
    auto *rotateLayout = new QHBoxLayout(rotate);
    rotateLayout->setContentsMargins(4, 4, 4, 4);
    m_buttonRotateCCW = GlyphButton(rotate, "ButtonRotateCCW", QStringLiteral("\u21BA"), tr("Rotate counter-clockwise"));
    m_buttonRotateCW = GlyphButton(rotate, "ButtonRotateCW", QStringLiteral("\u21BB"), tr("Rotate clockwise"));
    rotateLayout->addWidget(m_buttonRotateCCW);
    rotateLayout->addWidget(m_buttonRotateCW);
    grid->addWidget(rotate, 0, 0, Qt::AlignLeft | Qt::AlignBottom);

    auto *zoom = new QWidget(upper);
    auto *zoomLayout = new QHBoxLayout(zoom);
    zoomLayout->setContentsMargins(4, 4, 4, 4);
    m_buttonZoomActual =
        GlyphButton(zoom, "ButtonZoomActual", QStringLiteral("1:1"), tr("Actual pixels: one pixel of the picture to one of the screen"));
    m_buttonZoomFit = GlyphButton(zoom, "ButtonZoomFit", QStringLiteral("\u2922"), tr("Fit to window"));
    zoomLayout->addWidget(m_buttonZoomActual);
    zoomLayout->addWidget(m_buttonZoomFit);
    grid->addWidget(zoom, 0, 0, Qt::AlignRight | Qt::AlignBottom);
    // A phone's screenshot is taller than most views: the whole picture first.
    m_buttonZoomFit->setEnabled(false);

    m_scrollBoxThumbs = new QScrollArea(this);
    m_scrollBoxThumbs->setObjectName(QStringLiteral("ScrollBoxThumbs"));
    m_scrollBoxThumbs->setFixedHeight(StripHeight);
    // The strip keeps the size ShowScreenshots computes for it and is scrolled when wider than the
    // view.
    m_scrollBoxThumbs->setWidgetResizable(false);
    m_scrollBoxThumbs->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scrollBoxThumbs->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_stripContent = new QWidget;
    m_stripContent->setObjectName(QStringLiteral("StripContent"));
    m_stripContent->setFixedSize(1, 100);
    m_scrollBoxThumbs->setWidget(m_stripContent);

    m_statusBar = new QStatusBar(this);
    m_statusBar->setObjectName(QStringLiteral("StatusBar"));
    m_statusPanel = new QLabel(m_statusBar);
    m_statusPanel->setObjectName(QStringLiteral("StatusPanel"));
    m_statusPanel->setTextFormat(Qt::PlainText);
    m_statusPanel->setMinimumWidth(100);
    m_labelProgress = new QLabel(m_statusBar);
    m_labelProgress->setObjectName(QStringLiteral("LabelProgress"));
    m_labelProgress->setTextFormat(Qt::PlainText);
    m_buttonCancel = new QPushButton(tr("&Cancel"), m_statusBar);
    m_buttonCancel->setObjectName(QStringLiteral("ButtonCancel"));
    m_buttonCancel->setAutoDefault(false);
    m_buttonCancel->hide();
    m_statusBar->addWidget(m_statusPanel);
    m_statusBar->addWidget(m_labelProgress, 1);
    m_statusBar->addPermanentWidget(m_buttonCancel);

    auto *main = new QVBoxLayout(this);
    main->setContentsMargins(0, 0, 0, 0);
    main->setSpacing(0);
    main->addWidget(upper, 1);
    main->addWidget(m_scrollBoxThumbs);
    main->addWidget(m_statusBar);

    connect(m_buttonRotateCCW, &QToolButton::clicked, this, [this] { Rotate(false); });
    connect(m_buttonRotateCW, &QToolButton::clicked, this, [this] { Rotate(true); });
    connect(m_buttonZoomActual, &QToolButton::clicked, this, [this] { SetZoomFit(false); });
    connect(m_buttonZoomFit, &QToolButton::clicked, this, [this] { SetZoomFit(true); });
    connect(m_buttonCancel, &QPushButton::clicked, this, &ScreenshotViewer::Cancel);
    UpdateButtons();
}

// Stays true after DropRunningJob until the stopped worker has really finished, since m_worker is
// cleared only in OnWorkerFinished.
bool ScreenshotViewer::IsBusy() const
{
    return m_worker || m_pending;
}

QString ScreenshotViewer::StatusText() const
{
    return m_statusPanel->text();
}

void ScreenshotViewer::SelectionChanged()
{
    if (!isVisible())
        return;
    if (const std::optional<AppRow> app = m_selection.SelectedApp())
        ShowScreenshots(*app);
}

void ScreenshotViewer::ShowScreenshots(const AppRow &app)
{
    if (!isVisible())
        show();
    m_app = app;
    setWindowTitle(tr("Viewing screenshots for %1").arg(app.Label));
    // Dropping comes before clearing: it sets m_acceptedJob to 0, so late reports cannot use their
    // indexes on the new strip, and its EndFill still sees the old lists.
    DropRunningJob();
    ClearStrip();
    // Another app's picture must not stay when this one's first screenshot fails.
    m_imageMain->SetImage({});
    m_mainBytes.clear();
    UpdateStatus();

    QStringList links;
    if (!Guarded(this, [&] { links = m_play.LoadScreenshotLinks(app.PackageName); }))
        links.clear();
    for (const QString &link : links)
        m_names << ScreenshotFileName(link);
    // The three lists share one index. A null entry is a screenshot whose thumbnail has not been
    // loaded, or could not be.
    m_frames.fill(nullptr, m_names.size());
    m_thumbs.fill(nullptr, m_names.size());
    m_stripContent->setFixedSize(std::max<int>(1, static_cast<int>(m_names.size()) * ThumbPitch + 5), 100);
    if (m_names.isEmpty()) {
        ShowWait(JoinLines({{}, tr("No Screenshots found.")}));
        UpdateButtons();
        return;
    }

    m_filling = true;
    // Reset before StartJob, whose UpdateButtons enables the Cancel button by this flag.
    m_cancelled = false;
    emit LoadingChanged(true);
    setCursor(Qt::BusyCursor);
    ShowWait(tr("Getting images, please wait...\r\n\r\n1 from %1").arg(m_names.size()));
    // The job names the package but not the files. OnStored applies the reported index to m_names,
    // so the worker has to number the links in the same order as here.
    ScreenshotJob job;
    job.Kind = ScreenshotJob::JobKind::Fill;
    job.PackageName = app.PackageName;
    StartJob(job);
}

void ScreenshotViewer::ClearStrip()
{
    for (ThumbFrame *frame : std::as_const(m_frames))
        if (frame)
            Retire(frame);
    for (ThumbImage *thumb : std::as_const(m_thumbs))
        if (thumb)
            Retire(thumb);
    m_frames.clear();
    m_thumbs.clear();
    m_names.clear();
    m_selected = -1;
    m_stripContent->setFixedSize(1, 100);
}

// Replaces a job still waiting. The id is accepted before the launch, so the very first report
// already matches; 0 is reserved for accepting none.
void ScreenshotViewer::StartJob(const ScreenshotJob &job)
{
    m_pending = job;
    m_pending->Id = ++m_nextJobId;
    m_acceptedJob = m_pending->Id;
    LaunchPending();
    UpdateButtons();
}

void ScreenshotViewer::LaunchPending()
{
    // One worker at a time: a new job waits until a dropped one has seen its stop request.
    if (m_worker || !m_pending)
        return;
    auto *worker = new ScreenshotWorker(m_workFolder, m_caFile, *m_pending);
    m_pending.reset();
    // Blocking connections: the slots run in this thread while the worker waits for them, so it
    // goes on only after a picture has been dealt with. This thread must never wait for the worker
    // while they exist; the destructor cuts them first.
    connect(worker, &ScreenshotWorker::Progress, this, &ScreenshotViewer::OnProgress, Qt::BlockingQueuedConnection);
    connect(worker, &ScreenshotWorker::ScreenshotStored, this, &ScreenshotViewer::OnStored,
            Qt::BlockingQueuedConnection);
    connect(worker, &ScreenshotWorker::Rotated, this, &ScreenshotViewer::OnRotated, Qt::BlockingQueuedConnection);
    connect(worker, &ScreenshotWorker::Failed, this, &ScreenshotViewer::OnFailed, Qt::BlockingQueuedConnection);
    // finished is queued rather than blocking, as nobody needs its answer. This connection must
    // stay ahead of the deleteLater one: OnWorkerFinished still reads the worker's job.
    connect(worker, &QThread::finished, this, &ScreenshotViewer::OnWorkerFinished, Qt::QueuedConnection);
    connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    m_worker = worker;
    worker->start();
}

// Forgets the job at once but does not wait for its thread: m_worker stays set, and a new job
// waits in m_pending. A fill is ended here because OnWorkerFinished passes over a job no longer
// accepted.
void ScreenshotViewer::DropRunningJob()
{
    m_acceptedJob = 0;
    m_pending.reset();
    if (m_worker)
        m_worker->requestInterruption();
    if (m_filling)
        EndFill(false);
    m_labelProgress->clear();
}

// Unlike DropRunningJob, this keeps the running job accepted, so pictures already on their way
// still appear and OnWorkerFinished can report the end. If a job is pending, the running worker
// belongs to an older, dropped one, and the pending job is simply discarded.
void ScreenshotViewer::Cancel()
{
    if (!m_worker && !m_pending)
        return;
    m_cancelled = true;
    if (m_pending) {
        // The job waiting behind a dropped one never starts.
        m_pending.reset();
        m_acceptedJob = 0;
        if (m_filling)
            EndFill(false);
    }
    if (m_worker)
        m_worker->requestInterruption();
    m_labelProgress->setText(tr("Cancelling..."));
    UpdateButtons();
}

void ScreenshotViewer::OnProgress(int jobId, int index, int count)
{
    if (jobId != m_acceptedJob)
        return;
    // index counts from 0: 0 of 5 is shown as "1 from 5".
    ShowWait(tr("Getting images, please wait...\r\n\r\n%1 from %2").arg(index + 1).arg(count));
    // Progress that arrives after Cancel must not overwrite "Cancelling...".
    if (!m_cancelled)
        m_labelProgress->setText(tr("Getting image %1 from %2").arg(index + 1).arg(count));
    emit FillProgress(index, count);
}

void ScreenshotViewer::OnStored(int jobId, int index)
{
    if (jobId != m_acceptedJob || index < 0 || index >= m_names.size())
        return;
    LoadThumb(index);
    // The first thumbnail that can be read is selected. If picture 0 is damaged, m_selected stays
    // -1 and picture 1 gets its turn.
    if (m_selected < 0 && m_thumbs.at(index))
        SelectThumb(index);
}

void ScreenshotViewer::OnRotated(int jobId, int index, bool ok)
{
    if (jobId != m_acceptedJob || index < 0 || index >= m_names.size())
        return;
    if (!ok) {
        if (!m_cancelled)
            CurrentPrompt().Warning(this, tr("Screenshots"),
                             tr("The screenshot could not be rotated and is kept as it was.\r\n"
                                            "Either the image cannot be read, or jpegtran (package "
                                            "libjpeg-turbo-progs) is missing or failed."));
        return;
    }
    if (index == m_selected)
        ShowMainImage();
    LoadThumb(index);
    UpdateStatus();
}

void ScreenshotViewer::OnFailed(int jobId, const QString &message)
{
    if (jobId == m_acceptedJob)
        CurrentPrompt().Error(this, tr("Error"), message);
}

void ScreenshotViewer::OnWorkerFinished()
{
    auto *worker = qobject_cast<ScreenshotWorker *>(sender());
    if (!worker || worker != m_worker)
        return;
    const ScreenshotJob job = worker->Job();
    m_worker = nullptr;
    // A dropped job gets here too; its id no longer matches, so it leaves the wait panel and the
    // progress text to the job that follows.
    if (job.Id == m_acceptedJob) {
        if (job.Kind == ScreenshotJob::JobKind::Fill && m_filling)
            EndFill(true);
        m_acceptedJob = 0;
        m_labelProgress->setText(m_cancelled ? tr("Cancelled.") : QString());
    }
    LaunchPending();
    UpdateButtons();
    if (!IsBusy())
        emit Idle();
}

// ran is false for a fill that was dropped or never started; the message that nothing could be
// loaded needs a fill that ran to its end, uncancelled, without one thumbnail. The callers test
// m_filling first, so LoadingChanged(false) is sent once for each fill.
void ScreenshotViewer::EndFill(bool ran)
{
    m_filling = false;
    unsetCursor();
    const bool anyThumb = std::any_of(m_thumbs.cbegin(), m_thumbs.cend(), [](const ThumbImage *t) { return t; });
    if (ran && !anyThumb && !m_names.isEmpty() && !m_cancelled)
        ShowWait(JoinLines({{}, tr("No Screenshots could be loaded.")}));
    else
        m_panelWait->hide();
    UpdateStatus();
    emit LoadingChanged(false);
}

// Makes the label on the first success and only replaces its picture afterwards, as after a
// rotation. Unreadable data changes nothing: the entry stays null, or the old thumbnail stays.
void ScreenshotViewer::LoadThumb(int index)
{
    QByteArray bytes;
    bool ok = false;
    Guarded(this, [&] { ok = m_shots.LoadScreenshotThumb(m_names.at(index), bytes); });
    const QImage image = ok ? QImage::fromData(bytes) : QImage();
    if (image.isNull())
        return;
    if (!m_thumbs.at(index)) {
        // The frame is made first and so lies below the thumbnail. For index 0 it covers 3 to 97
        // and the picture 5 to 95, which leaves the two-pixel border around it.
        auto *frame = new ThumbFrame(m_stripContent, index);
        frame->setObjectName(QStringLiteral("ShapeThumb%1").arg(index + 1));
        frame->setGeometry(index * ThumbPitch + 3, 3, 94, 94);
        frame->setVisible(index == m_selected);
        auto *thumb = new ThumbImage(m_stripContent, index);
        thumb->setObjectName(QStringLiteral("ImageThumb%1").arg(index + 1));
        thumb->setGeometry(index * ThumbPitch + 5, 5, 90, 90);
        thumb->Clicked = [this](int tag) { SelectThumb(tag); };
        thumb->show();
        m_frames[index] = frame;
        m_thumbs[index] = thumb;
    }
    m_thumbs.at(index)->setPixmap(QPixmap::fromImage(image));
}

void ScreenshotViewer::SelectThumb(int index)
{
    if (index < 0 || index >= m_thumbs.size() || !m_thumbs.at(index))
        return;
    m_selected = index;
    for (ThumbFrame *frame : std::as_const(m_frames))
        if (frame)
            frame->setVisible(frame->Tag == index);
    QScrollBar *bar = m_scrollBoxThumbs->horizontalScrollBar();
    // 97 is the right edge of the frame, 3 + 94. An edge at 597 in a view of 500 scrolls to 97,
    // which puts the frame against the right side; one that fits in the view scrolls back to 0.
    const int rightEdge = index * ThumbPitch + 97;
    const int view = m_scrollBoxThumbs->viewport()->width();
    bar->setValue(rightEdge <= view ? 0 : rightEdge - view);
    ShowMainImage();
    UpdateStatus();
}

// direction is 1 or -1. With thumbnails 0 and 2 loaded and 1 missing, a step from 0 goes to 2.
// There is no wrapping: past either end the selection stays.
void ScreenshotViewer::Step(int direction)
{
    if (m_selected < 0)
        return;
    // A screenshot without a thumbnail is not in the strip: the keys pass over it.
    for (int i = m_selected + direction; i >= 0 && i < m_thumbs.size(); i += direction)
        if (m_thumbs.at(i)) {
            SelectThumb(i);
            return;
        }
}

void ScreenshotViewer::ShowMainImage()
{
    QByteArray bytes;
    bool ok = false;
    if (m_selected >= 0)
        Guarded(this, [&] { ok = m_shots.LoadScreenshot(m_names.at(m_selected), bytes); });
    // The raw bytes are kept because a QImage does not tell which file format it came from. A
    // failed read clears both, so no old picture stays.
    m_mainBytes = ok ? bytes : QByteArray();
    m_imageMain->SetImage(ok ? QImage::fromData(bytes) : QImage());
}

// Refused while busy, since StartJob would make the running job's reports unacceptable. The index
// and name are fixed now; OnRotated copes with a selection that moves meanwhile.
void ScreenshotViewer::Rotate(bool clockwise)
{
    if (IsBusy() || m_selected < 0 || !m_thumbs.at(m_selected))
        return;
    ScreenshotJob job;
    job.Kind = ScreenshotJob::JobKind::Rotate;
    job.FileNames = QStringList{m_names.at(m_selected)};
    job.Index = m_selected;
    job.Clockwise = clockwise;
    m_cancelled = false;
    m_labelProgress->setText(tr("Rotating..."));
    StartJob(job);
}

void ScreenshotViewer::SetZoomFit(bool fit)
{
    m_imageMain->SetFit(fit);
    m_buttonZoomFit->setEnabled(!fit);
    m_buttonZoomActual->setEnabled(fit);
}

void ScreenshotViewer::UpdateStatus()
{
    const QImage &image = m_imageMain->Image();
    if (image.isNull()) {
        m_statusPanel->clear();
        return;
    }
    m_statusPanel->setText(tr("%1 x %2 %3 Image")
                             .arg(image.width())
                             .arg(image.height())
                             .arg(ImageKindText(m_mainBytes)));
}

void ScreenshotViewer::UpdateButtons()
{
    const bool busy = IsBusy();
    const bool shown = m_selected >= 0;
    m_buttonRotateCCW->setEnabled(shown && !busy);
    m_buttonRotateCW->setEnabled(shown && !busy);
    m_buttonCancel->setVisible(busy);
    m_buttonCancel->setEnabled(busy && !m_cancelled);
}

void ScreenshotViewer::ShowWait(const QString &text)
{
    m_labelWait->setText(ShownLines(text));
    m_panelWait->show();
    m_panelWait->raise();
}

// The arrow keys step through the strip instead of reaching the scroll areas, so at 1:1 they do
// not pan the picture.
bool ScreenshotViewer::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    const auto *key = static_cast<QKeyEvent *>(event);
    if (key->modifiers() & ~Qt::KeypadModifier)
        return QDialog::eventFilter(watched, event);
    switch (key->key()) {
    case Qt::Key_Escape:
        reject();
        return true;
    case Qt::Key_PageDown:
    case Qt::Key_Right:
    case Qt::Key_Down:
        Step(1);
        return true;
    case Qt::Key_PageUp:
    case Qt::Key_Left:
    case Qt::Key_Up:
        Step(-1);
        return true;
    default:
        return QDialog::eventFilter(watched, event);
    }
}

void ScreenshotViewer::setVisible(bool visible)
{
    if (visible && !isVisible())
        RestoreState();
    QDialog::setVisible(visible);
}

// Closing also drops the job and empties the strip, so nothing fills a hidden window; showing it
// again needs ShowScreenshots. The position is read first, while the window is visible.
void ScreenshotViewer::reject()
{
    if (isVisible())
        SaveState();
    DropRunningJob();
    ClearStrip();
    UpdateButtons();
    QDialog::reject();
}

void ScreenshotViewer::RestoreState()
{
    Guarded(this, [&] {
        // Nothing is applied unless remembering is on and a position was once saved; otherwise
        // FitToScreen settles the window.
        if (!m_settings.GetRememberWinPos() || !m_settings.HasScreenshotsPosition()) {
            FitToScreen(*this);
            return;
        }
        ApplyWindowPosition(*this, m_settings.LoadScreenshotsPosition(PrimaryScreenSize()));
    });
}

void ScreenshotViewer::SaveState()
{
    Guarded(this, [&] {
        if (m_settings.GetRememberWinPos())
            m_settings.SaveScreenshotsPosition(WindowPositionOf(*this));
    });
}
