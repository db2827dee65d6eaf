/*
 * Runs one screenshot job on its own thread, with the store objects built inside run() so that
 * they belong to that thread. A fill reports along the way, a rotation once at its end, and a
 * standard exception from either becomes a single Failed signal.
 */
#include "details/screenshot_worker.h"

#include "common/cancel_check.h"
#include "common/errors.h"
#include "store/screenshot_cache.h"
#include "store/screenshot_store.h"
#include "store/store_details.h"

#include <exception>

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
            Fill(play, shots);
        } else if (!m_job.FileNames.isEmpty()) {
            const CancelCheck cancel = [this] { return isInterruptionRequested(); };
            const bool ok = shots.RotateScreenshot(m_job.FileNames.first(), m_job.Clockwise, cancel);
            emit Rotated(m_job.Id, m_job.Index, ok);
        }
        return;
    } catch (const std::exception &e) {
        message = MessageOf(e);
    }
    // Sent after the handler: unwinding has already destroyed shots and play, so neither is held
    // while the receiver deals with the report.
    emit Failed(m_job.Id, message);
}

void ScreenshotWorker::Fill(StoreDetails &play, ScreenshotStore &shots)
{
    const CancelCheck cancel = [this] { return isInterruptionRequested(); };
    ScreenshotReports reports;
    reports.Starting = [this](int index, int count) { emit Progress(m_job.Id, index, count); };
    reports.Done = [this](int index, const ScreenshotFetch &fetch) {
        // A screenshot that did not end up stored gets no signal of its own.
        if (fetch.Stored)
            emit ScreenshotStored(m_job.Id, index);
    };
    CacheScreenshots(play, shots, m_job.PackageName, cancel, reports);
}
