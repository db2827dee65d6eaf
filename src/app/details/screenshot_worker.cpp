#include "details/screenshot_worker.h"

#include "common/cancel_check.h"
#include "common/errors.h"
#include "store/datamodule_play.h"
#include "store/datamodule_screenshots.h"

#include <exception>
#include <new>

TThreadScreenshots::TThreadScreenshots(const QString &workFolder, const QString &caFile, const TScreenshotJob &job,
                                       QObject *parent)
    : QThread(parent), m_workFolder(workFolder), m_caFile(caFile), m_job(job)
{
}

void TThreadScreenshots::run()
{
    QString message;
    try {
        TDataModulePlay play(m_workFolder);
        TDataModuleScreenshots shots(play, m_workFolder, m_caFile);
        if (m_job.Kind == TScreenshotJob::TKind::Fill) {
            Fill(shots);
        } else if (!m_job.FileNames.isEmpty()) {
            const TCancelCheck cancel = [this] { return isInterruptionRequested(); };
            const bool ok = shots.RotateScreenshot(m_job.FileNames.first(), m_job.Clockwise, cancel);
            emit Rotated(m_job.Id, m_job.Index, ok);
        }
        return;
    } catch (const TQuillboxError &e) {
        message = e.message();
    } catch (const std::bad_alloc &) {
        message = QStringLiteral("Out of memory.");
    } catch (const std::exception &e) {
        message = QString::fromLocal8Bit(e.what());
    }
    emit Failed(m_job.Id, message);
}

void TThreadScreenshots::Fill(TDataModuleScreenshots &shots)
{
    const TCancelCheck cancel = [this] { return isInterruptionRequested(); };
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
