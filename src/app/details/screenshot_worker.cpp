#include "details/screenshot_worker.h"

#include "common/errors.h"
#include "store/datamodule_play.h"
#include "store/datamodule_screenshots.h"

#include <exception>
#include <functional>
#include <new>

namespace {

// The store's downloads and rotations take a cancel check in newer cores; with an older one
// the stop request is read between screenshots only.
template <typename Store, typename Cancel>
bool Download(Store &shots, const QString &fileName, const Cancel &cancel)
{
    if constexpr (requires { shots.DownloadScreenshot(fileName, cancel); })
        return shots.DownloadScreenshot(fileName, cancel);
    else
        return shots.DownloadScreenshot(fileName);
}

template <typename Store, typename Cancel>
bool Rotate(Store &shots, const QString &fileName, bool clockwise, const Cancel &cancel)
{
    if constexpr (requires { shots.RotateScreenshot(fileName, clockwise, cancel); })
        return shots.RotateScreenshot(fileName, clockwise, cancel);
    else
        return shots.RotateScreenshot(fileName, clockwise);
}

} // namespace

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
            const std::function<bool()> cancel = [this] { return isInterruptionRequested(); };
            const bool ok = Rotate(shots, m_job.FileNames.first(), m_job.Clockwise, cancel);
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
    const std::function<bool()> cancel = [this] { return isInterruptionRequested(); };
    const int count = static_cast<int>(m_job.FileNames.size());
    for (int i = 0; i < count; ++i) {
        if (isInterruptionRequested())
            return;
        emit Progress(m_job.Id, i, count);
        const QString &name = m_job.FileNames.at(i);
        if (name.isEmpty())
            continue;
        if (shots.ScreenshotExists(name) || Download(shots, name, cancel))
            emit ScreenshotStored(m_job.Id, i);
    }
}
