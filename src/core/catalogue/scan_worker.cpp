#include "catalogue/scan_worker.h"

#include "catalogue/apk_signature.h"
#include "catalogue/badging.h"
#include "catalogue/bundle.h"
#include "catalogue/catalogue.h"
#include "catalogue/icon_store.h"
#include "catalogue/unreadable_files.h"
#include "common/errors.h"
#include "common/picture_work.h"
#include "common/sqlite_db.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMetaMethod>
#include <QSet>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <future>
#include <mutex>
#include <memory>
#include <thread>

#include <sys/resource.h>

namespace {

const int MaxReadsOfChangingFile = 3;
// Stores are made durable at least this often; a crash loses no more.
const qint64 BatchCommitMs = 250;
// Reports of unchanged files are handed over together, at least this often.
const qint64 ReportBatchMs = 50;
const int MaxReportBatch = 1000;

// The descriptors one file read at once may hold: the tool's channels and
// pipes, its thread's wakeup, the bundle, its copied-out base and the hash.
const int FilesPerJob = 12;
// Left over for everything else: databases and their journals, new threads.
const int SpareFiles = 32;

// The files that can be read at once within the limit of open files: more
// would fail files for want of descriptors, or end the process (a thread's
// event loop that cannot make its wakeup aborts).
int JobsForOpenFiles(int jobs)
{
    rlimit limit;
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return jobs;
    const qint64 open =
        QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot).size();
    const qint64 left = qint64(limit.rlim_cur) - open - SpareFiles;
    return int(std::clamp<qint64>(left / FilesPerJob, 1, jobs));
}

// Ends the store batch when Execute is left by an error: what was stored stays.
struct BatchGuard
{
    explicit BatchGuard(Catalogue &catalogue) : m_catalogue(catalogue) { m_catalogue.BeginStoreBatch(); }
    ~BatchGuard()
    {
        if (m_ended)
            return;
        try {
            m_catalogue.EndStoreBatch();
        } catch (...) {
            // The error that left Execute is the one reported.
        }
    }
    void End()
    {
        m_ended = true;
        m_catalogue.EndStoreBatch();
    }
    Catalogue &m_catalogue;
    bool m_ended = false;
};

} // namespace

// One file as a helper thread read it.
struct ScanWorker::FileRead
{
    std::optional<BadgingRead> Badging; // none: the tool printed nothing, or its run was cancelled
    std::exception_ptr Error;            // what reading threw, thrown again when the file is stored
    FileStamp Stamp;                     // the file's before it was read
};

ScanWorker::ScanWorker(const QString &folder, bool recurse, const QString &workDir,
                               const QString &aaptLocation, bool useMD5, int aaptTimeout, int jobs, QObject *parent)
    : WorkerThread(parent), m_folder(folder), m_recurse(recurse), m_workDir(workDir),
      m_aaptLocation(aaptLocation), m_useMD5(useMD5), m_aaptTimeout(std::clamp(aaptTimeout, 0, MaxAaptTimeoutSeconds)),
      m_jobs(std::max(1, jobs))
{
}

void ScanWorker::ReportProgress(bool flush)
{
    if (!m_batchReports) {
        emit OnProgress(m_index, m_total, m_currentFile, m_failed);
        return;
    }
    m_reports.append({m_index, m_total, m_currentFile, m_failed, m_failReason});
    // Handed over at most every ReportBatchMs (and before a wait for a tool),
    // so that neither a run of unchanged files nor a fast parallel scan costs
    // the front end a call per file.
    if (flush || m_sinceFlush.elapsed() >= ReportBatchMs || m_reports.size() >= MaxReportBatch)
        FlushReports();
}

qint64 ScanWorker::ReportWaitMs() const
{
    return std::max<qint64>(0, ReportBatchMs - m_sinceFlush.elapsed());
}

void ScanWorker::FlushReports()
{
    if (m_reports.isEmpty())
        return;
    emit OnProgressBatch(m_reports);
    m_reports.clear();
    m_sinceFlush.restart();
}

void ScanWorker::Execute()
{
    if (!QFileInfo(m_folder).isDir())
        return;
    const FolderOptions scope{.Folder = m_folder, .IncludeSubfolders = m_recurse};
    // The picture library, loaded while the folder is listed and compared, before it is known
    // whether any icon is to be made: loaded later, it would hold up the starts of the first
    // tools (every start copies the process's mappings, which the loading adds to), and a scan
    // of an unchanged folder takes longer than the loading. Joined however the scan ends.
    const std::jthread pictures([] {
        try {
            Pictures().LoadCodecs();
        } catch (...) {
            // The first icon tells what failed.
        }
    });
    // Listed while the databases open, which it does not need; waited for however the
    // opening ends.
    std::future<QList<ListedFile>> listing = std::async(std::launch::async, [this, &scope] {
        return Catalogue::ListApkFileStamps(scope, &m_skippedFiles);
    });
    // Connections of this thread alone, closed before it ends; the helper
    // threads never touch them. The presence of the rows is refreshed at the
    // end of the scan, not twice.
    Catalogue catalogue(m_workDir, Catalogue::Presence::AsStored);
    IconStore icons(m_workDir);
    icons.SetChoiceReport(m_iconChoiceReport);
    catalogue.SetIconStore(&icons);
    m_catalogue = &catalogue;
    // The helper threads only choose icons with it (PrepareIcon): they never touch its connection.
    m_icons = &icons;
    struct ForgetCatalogue
    {
        ScanWorker &Worker;
        ~ForgetCatalogue()
        {
            Worker.m_catalogue = nullptr;
            Worker.m_icons = nullptr;
        }
    } forgetCatalogue{*this};
    const QList<ListedFile> listed = listing.get();
    QStringList files;
    for (const ListedFile &file : listed)
        files << file.Path;
    // Told by the listing's stamps against the folder's rows, read once.
    QList<bool> unchanged = m_catalogue->UnchangedFiles(scope, listed, m_useMD5, InterruptionCheck());
    // A file known to be unreadable, and still as it was, is not read again.
    if (!m_retryUnreadable) {
        // One read of the few kept, not a statement for each file.
        QStringList candidates;
        for (qsizetype i = 0; i < files.size(); ++i) {
            if (!unchanged.at(i))
                candidates << files.at(i);
        }
        QSet<QString> known;
        if (!candidates.isEmpty()) {
            for (const UnreadableFiles::Entry &e : m_catalogue->Unreadable().Known(candidates))
                known.insert(e.Path);
        }
        for (qsizetype i = 0; i < files.size(); ++i) {
            if (!unchanged.at(i) && known.contains(files.at(i)))
                unchanged[i] = true;
        }
    }
    // The files to read, in listing order, found before any is read: the
    // runs go to them however far apart they lie.
    QList<int> changed;
    for (int i = 0; i < files.size(); ++i) {
        if (!unchanged.at(i))
            changed << i;
    }
    // Made only when a bundle is to be read; what a crashed scan left is
    // removed by every scan. Without it only the bundles fail; the plain
    // packages are still read.
    try {
        if (std::any_of(changed.cbegin(), changed.cend(), [&](int i) { return IsBundleFile(files.at(i)); }))
            m_scratch = std::make_unique<BundleScratch>();
    } catch (const QuillboxError &e) {
        m_scratchError = e.message();
    }
    // Whatever way the scan ends, the bases copied out go with their folder.
    struct DropScratch
    {
        std::unique_ptr<BundleScratch> &Scratch;
        ~DropScratch() { Scratch.reset(); }
    } dropScratch{m_scratch};
    m_total = int(files.size());
    m_listed = true;
    m_batchReports = isSignalConnected(QMetaMethod::fromSignal(&ScanWorker::OnProgressBatch));
    m_sinceFlush.start();
    ReportProgress();
    BatchGuard batch(*m_catalogue);
    QElapsedTimer sinceCommit;
    sinceCommit.start();
    bool uncommitted = false; // a file was stored since the last commit
    const auto commitBatch = [&] {
        m_catalogue->CommitStoreBatch();
        sinceCommit.restart();
        uncommitted = false;
    };
    const auto finishFile = [&](int index) {
        m_currentFile = files.at(index);
        ReportProgress(false);
        ++m_index;
        if (sinceCommit.elapsed() >= BatchCommitMs)
            commitBatch();
    };

    // Taken now: the descriptors open are those of the scan about to run.
    const int jobs = JobsForOpenFiles(m_jobs);
    // Up to jobs runs at once; a finished one waits for its file's turn to be
    // stored, and at most waitingMax do (so a slow store bounds the reads held).
    const qsizetype waitingMax = 2 * jobs;
    struct ReadJob
    {
        std::optional<FileRead> Result; // set when done, under the lock
    };
    std::mutex lock;
    std::condition_variable wake; // a run has ended
    int running = 0;             // under the lock
    std::deque<std::shared_ptr<ReadJob>> started; // not yet stored, in listing order
    qsizetype nextStart = 0;                      // into changed
    std::atomic<bool> abandoned{false};
    const CancelCheck abandon = [&abandoned] { return abandoned.load(); };
    QThreadPool pool;
    pool.setMaxThreadCount(jobs);
    // Left in any way, the runs ahead are ended and waited for: no tool outlives the scan.
    struct EndRuns
    {
        std::atomic<bool> &Abandoned;
        QThreadPool &Pool;
        ~EndRuns()
        {
            Abandoned = true;
            Pool.waitForDone();
        }
    } endRuns{abandoned, pool};
    const auto startRuns = [&] {
        while (!Terminated() && nextStart < changed.size()) {
            {
                const std::lock_guard guard(lock);
                if (running >= jobs || qsizetype(started.size()) - running >= waitingMax)
                    return;
                ++running;
            }
            auto job = std::make_shared<ReadJob>();
            started.push_back(job);
            const int order = changed.at(nextStart++);
            pool.start([this, job, file = files.at(order), order, abandon, &lock, &wake, &running] {
                FileRead read;
                try {
                    read = ReadFile(file, order, abandon);
                } catch (...) {
                    read.Error = std::current_exception();
                }
                {
                    const std::lock_guard guard(lock);
                    job->Result = std::move(read);
                    --running;
                }
                wake.notify_all();
            });
        }
    };
    // How long the worker may wait before the gathered reports or the stores are due; -1: nothing is.
    const auto dueMs = [&]() -> qint64 {
        qint64 ms = -1;
        if (!m_reports.isEmpty())
            ms = ReportWaitMs();
        if (uncommitted) {
            const qint64 commitMs = std::max<qint64>(0, BatchCommitMs - sinceCommit.elapsed());
            ms = ms < 0 ? commitMs : std::min(ms, commitMs);
        }
        return ms;
    };
    startRuns();
    // Beside the scan, begun after the threads of the first runs (the loading of libraries
    // would hold them up) and joined however the scan ends: what a crashed scan left is
    // removed, and what the first signature would load is loaded while the first tools run.
    const bool scratchMade = m_scratch != nullptr;
    const bool reads = !changed.isEmpty();
    const std::jthread beside([scratchMade, reads] {
        try {
            if (!scratchMade)
                BundleScratch::RemoveStale();
            if (reads)
                PrepareSignatureReading();
        } catch (...) {
            // Nothing here is needed: the next scan removes, the first read loads.
        }
    });
    while (!Terminated() && m_index < files.size()) {
        startRuns();
        // Its base may take room that the bases of the files after it hold.
        if (m_scratch)
            m_scratch->Reach(m_index);
        std::optional<FileRead> read;
        if (!unchanged.at(m_index)) {
            // A stop asked for since the loop's own look started no run for this file.
            if (started.empty())
                break;
            const std::shared_ptr<ReadJob> job = started.front();
            started.pop_front();
            std::unique_lock guard(lock);
            while (!job->Result) {
                const qint64 ms = dueMs();
                bool due = ms == 0;
                if (ms < 0)
                    wake.wait(guard);
                else if (ms > 0)
                    due = wake.wait_for(guard, std::chrono::milliseconds(ms)) == std::cv_status::timeout;
                const bool done = job->Result.has_value();
                guard.unlock();
                // Nothing is left uncommitted or unreported for long while the worker waits for a tool.
                if (due && !done) {
                    commitBatch();
                    FlushReports();
                }
                // A run that ended gives its place to the next file at once.
                startRuns();
                guard.lock();
            }
            read = std::move(job->Result);
            guard.unlock();
            uncommitted = true;
        }
        ProcessFile(files.at(m_index), std::move(read));
        finishFile(m_index);
    }
    // Only files that are there stay known as unreadable.
    m_catalogue->Unreadable().ForgetGone();
    batch.End();
    QList<UnreadableFiles::Entry> known = m_catalogue->Unreadable().Known(files);
    known.removeIf([this](const UnreadableFiles::Entry &e) { return m_failedNow.contains(e.Path); });
    m_knownUnreadable = UnreadableFiles::Lines(known);
    // Files removed or renamed since the catalogue opened are no longer
    // present, so the list after the scan never shows a file that is gone.
    m_catalogue->RefreshFileExists();
}

void ScanWorker::Ended()
{
    // The closing report, also after an error; a folder that is not there gets none.
    if (m_listed)
        ReportProgress();
    FlushReports();
}

ScanWorker::FileRead ScanWorker::ReadFile(const QString &filePath, int order, const CancelCheck &abandon) const
{
    FileRead read;
    try {
        const FileStamp stamp = FileStamp::Of(filePath);
        read.Stamp = stamp;
        std::shared_ptr<ExtractedBase> base;
        QStringList lines;
        if (IsBundleFile(filePath)) {
            if (!m_scratch)
                throw MomentaryFileError(m_scratchError);
            // Cancelled while copied out: not read.
            base = m_scratch->ExtractBase(filePath, m_aaptLocation, m_aaptTimeout, InterruptionCheck(), abandon, order);
            if (!base)
                return read;
            lines = base->Lines ? *base->Lines
                                : RunBadging(m_aaptLocation, base->Path(), m_aaptTimeout, InterruptionCheck(), abandon);
        } else {
            lines = RunBadging(m_aaptLocation, filePath, m_aaptTimeout, InterruptionCheck(), abandon);
        }
        // The signature and the icon are read here too, beside the tool: the storing thread only writes.
        if (!lines.isEmpty()) {
            read.Badging = BadgingRead::Of(filePath, lines, stamp, std::move(base), m_readSignatures);
            // A run ahead that is abandoned ends at once, without the grace of the file in hand.
            const CancelCheck interrupted = InterruptionCheck();
            const CancelCheck cancel = [interrupted, abandon] { return interrupted() || IsCancelled(abandon); };
            if (m_icons)
                read.Badging->PrepareIcon(*m_icons, filePath, {m_aaptLocation, m_aaptTimeout, cancel, abandon});
        }
    } catch (...) {
        read.Error = std::current_exception();
    }
    return read;
}

void ScanWorker::ProcessFile(const QString &filePath, std::optional<FileRead> read)
{
    m_failReason.clear();
    if (!read) {
        m_failed = false;
        return;
    }
    // A problem of this one file makes it a failed file and the scan goes on;
    // an error of the catalogue itself (or of starting the tool) ends the scan.
    // A failure of what the file holds is kept, so that the file is not read
    // again while it stays as it is; one of the moment is not.
    const auto fail = [&](const QString &reason, bool keep) {
        m_failed = true;
        m_failReason = reason;
        if (keep && read) {
            m_catalogue->Unreadable().Remember(filePath, read->Stamp, reason);
            m_failedNow.insert(filePath);
        }
    };
    // A file that keeps changing under the tool (still being written) is
    // failed after a few reads; the next scan takes it.
    for (int attempt = 1;; ++attempt) {
        try {
            if (attempt > 1) {
                // The base of the read before gives its room back first.
                read.reset();
                read = ReadFile(filePath, m_index, {});
            }
            if (read->Error)
                std::rethrow_exception(read->Error);
            if (!read->Badging) {
                // A file whose tool run was cancelled is not a failed file: it was not read.
                if (Terminated())
                    m_failed = false;
                else
                    fail(QStringLiteral("aapt printed nothing: not a package it can read"), true);
                return;
            }
            m_catalogue->StoreBadging(filePath, *read->Badging, {m_aaptLocation, m_aaptTimeout, InterruptionCheck(), {}});
        } catch (const FileChangedError &e) {
            // Cancelled before it was read again: not read, so not failed.
            if (Terminated()) {
                m_failed = false;
                return;
            }
            if (attempt < MaxReadsOfChangingFile && QFileInfo::exists(filePath))
                continue;
            fail(e.message(), false);
            return;
        } catch (const MomentaryFileError &e) {
            fail(e.message(), false);
            return;
        } catch (const FileError &e) {
            fail(e.message(), true);
            return;
        } catch (const Sqlite::SqliteError &) {
            throw;
        } catch (const QuillboxError &) {
            // A file removed while it was being read is a failed file, not the end of the scan.
            if (QFileInfo::exists(filePath))
                throw;
            fail(QStringLiteral("the file was removed while it was read"), false);
            return;
        }
        m_catalogue->Unreadable().Forget(filePath);
        m_failed = false;
        return;
    }
}
