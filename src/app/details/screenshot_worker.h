#pragma once

#include <QString>
#include <QStringList>
#include <QThread>

// One piece of screenshot work off the GUI thread: filling a strip (the core's screenshot
// caching: each screenshot not stored yet is downloaded) or turning one screenshot. It opens its own connections to the store
// databases of the work folder, so the GUI thread keeps reading its own while a download or
// jpegtran runs. Reports are blocking queued calls into the GUI thread; a stop request is read
// between screenshots and during each transfer and jpegtran run.
struct ScreenshotJob
{
    enum class JobKind { Fill, Rotate };
    JobKind Kind = JobKind::Fill;
    int Id = 0;
    // Fill: the package whose stored screenshot links make the strip, in stored order.
    QString PackageName;
    // Rotate: the file name to turn.
    QStringList FileNames;
    // Rotate: the strip index of the file name.
    int Index = 0;
    bool Clockwise = true;
};

class ScreenshotWorker : public QThread
{
    Q_OBJECT

public:
    ScreenshotWorker(const QString &workFolder, const QString &caFile, const ScreenshotJob &job,
                       QObject *parent = nullptr);

    const ScreenshotJob &Job() const { return m_job; }

signals:
    // Fill: before screenshot index (0-based) of count.
    void Progress(int jobId, int index, int count);
    // Fill: the screenshot at index is stored (it was there, or the download succeeded).
    void ScreenshotStored(int jobId, int index);
    // Rotate: done; ok false when the store kept the screenshot as it was.
    void Rotated(int jobId, int index, bool ok);
    // The work ended on an error (a database that cannot be opened or written).
    void Failed(int jobId, const QString &message);

protected:
    void run() override;

private:
    void Fill(class StoreDetails &play, class ScreenshotStore &shots);

    QString m_workFolder;
    QString m_caFile;
    ScreenshotJob m_job;
};
