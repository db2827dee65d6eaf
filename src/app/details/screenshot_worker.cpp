#include "details/screenshot_worker.h"

#include "common/cancel_check.h"
#include "common/errors.h"
#include "store/store_details.h"
#include "store/screenshot_store.h"

#include <exception>
#include <new>

ScreenshotWorker::ScreenshotWorker(const QString &workFolder, const QString &caFile, const ScreenshotJob &job,
                                       QObject *parent)
    : QThread(parent), m_workFolder(workFolder), m_caFile(caFile), m_job(job)
{
}

void ScreenshotWorker::run()
{
    QString message;
    try {
        StoreDetails play(m_workFolder);
        ScreenshotStore shots(play, m_workFolder, m_caFile);
        if (m_job.Kind == ScreenshotJob::JobKind::Fill) {
            Fill(shots);
        } else if (!m_job.FileNames.isEmpty()) {
            const CancelCheck cancel = [this] { return isInterruptionRequested(); };
            const bool ok = shots.RotateScreenshot(m_job.FileNames.first(), m_job.Clockwise, cancel);
            emit Rotated(m_job.Id, m_job.Index, ok);
        }
        return;
    } catch (const QuillboxError &e) {
        message = e.message();
    } catch (const std::bad_alloc &) {
        message = tr("Out of memory.");
    } catch (const std::exception &e) {
        message = QString::fromLocal8Bit(e.what());
    }
    emit Failed(m_job.Id, message);
}

void ScreenshotWorker::Fill(ScreenshotStore &shots)
{
    const CancelCheck cancel = [this] { return isInterruptionRequested(); };
    const int count = static_cast<int>(m_job.FileNames.size());
    for (int i = 0; i < count; ++i) {
        if (isInterruptionRequested())
            return;
        emit Progress(m_job.Id, i, count);
        const QString &name = m_job.FileNames.at(i);
        if (name.isEmpty())
            continue;
        if (shots.ScreenshotExists(name) || shots.DownloadScreenshot(name, cancel))
            emit ScreenshotStored(m_job.Id, i);
    }
}
