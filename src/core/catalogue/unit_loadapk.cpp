#include "catalogue/unit_loadapk.h"

#include "catalogue/badging.h"
#include "catalogue/bundle.h"
#include "catalogue/datamodule_main.h"
#include "common/errors.h"
#include "common/sqlite_db.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QMetaMethod>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <deque>
#include <exception>
#include <future>
#include <memory>

namespace {

const int MaxReadsOfChangingFile = 3;
// Stores are made durable at least this often; a crash loses no more.
const qint64 BatchCommitMs = 250;
// Reports of unchanged files are handed over together, at least this often.
const qint64 ReportBatchMs = 50;
const int MaxReportBatch = 1000;

// Ends the store batch when Execute is left by an error: what was stored stays.
struct TBatchGuard
{
    explicit TBatchGuard(TDataModuleMain &catalogue) : m_catalogue(catalogue) { m_catalogue.BeginStoreBatch(); }
    ~TBatchGuard()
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
    TDataModuleMain &m_catalogue;
    bool m_ended = false;
};

} // namespace

// One file as a helper thread read it.
struct TThreadLoadApk::TRead
{
    std::optional<TBadgingRead> Badging; // none: the tool printed nothing, or its run was cancelled
    std::exception_ptr Error;            // what reading threw, thrown again when the file is stored
};

TThreadLoadApk::TThreadLoadApk(const QString &folder, bool recurse, TDataModuleMain &catalogue,
                               const QString &aaptLocation, bool useMD5, int aaptTimeout, int jobs, QObject *parent)
    : TWorkerThread(parent), m_folder(folder), m_recurse(recurse), m_catalogue(catalogue),
      m_aaptLocation(aaptLocation), m_useMD5(useMD5), m_aaptTimeout(aaptTimeout), m_jobs(std::max(1, jobs))
{
}

void TThreadLoadApk::ReportProgress(bool flush)
{
    if (!m_batchReports) {
        emit OnProgress(m_index, m_total, m_currentFile, m_failed);
        return;
    }
    m_reports.append({m_index, m_total, m_currentFile, m_failed, m_failReason});
    // Reports wait at most a moment, so that progress still moves while the
    // unchanged files go by.
    if (flush || m_sinceFlush.elapsed() >= ReportBatchMs || m_reports.size() >= MaxReportBatch)
        FlushReports();
}

void TThreadLoadApk::FlushReports()
{
    if (m_reports.isEmpty())
        return;
    emit OnProgressBatch(m_reports);
    m_reports.clear();
    m_sinceFlush.restart();
}

void TThreadLoadApk::Execute()
{
    if (!QFileInfo(m_folder).isDir())
        return;
    QStringList files = TDataModuleMain::ListApkFiles(m_folder, m_recurse, &m_skippedFiles);
    // Made for every scan: making it also removes what a crashed scan left.
    // Without it only the bundles fail; the plain packages are still read.
    try {
        m_scratch = std::make_unique<TBundleScratch>();
    } catch (const TQuillboxError &e) {
        m_scratchError = e.message();
    }
    // Whatever way the scan ends, the bases copied out go with their folder.
    struct TDropScratch
    {
        std::unique_ptr<TBundleScratch> &Scratch;
        ~TDropScratch() { Scratch.reset(); }
    } dropScratch{m_scratch};
    m_total = int(files.size());
    m_listed = true;
    m_batchReports = isSignalConnected(QMetaMethod::fromSignal(&TThreadLoadApk::OnProgressBatch));
    m_sinceFlush.start();
    ReportProgress();
    TBatchGuard batch(m_catalogue);
    QElapsedTimer sinceCommit;
    sinceCommit.start();
    const auto commitBatch = [&] {
        m_catalogue.CommitStoreBatch();
        sinceCommit.restart();
    };
    const auto finishFile = [&](int index, bool read) {
        m_currentFile = files.at(index);
        // A file that was read took long enough for its report to go at once.
        ReportProgress(read);
        ++m_index;
        if (sinceCommit.elapsed() >= BatchCommitMs)
            commitBatch();
    };

    if (m_jobs == 1) {
        while (!Terminated() && m_index < files.size()) {
            const QString &file = files.at(m_index);
            std::optional<TRead> read;
            if (!m_catalogue.IsFileUnchanged(file, m_useMD5)) {
                // Nothing is left uncommitted or unreported while the tool runs, however long it takes.
                commitBatch();
                FlushReports();
                read = ReadFile(file, {});
            }
            const bool wasRead = read.has_value();
            ProcessFile(file, std::move(read));
            finishFile(m_index, wasRead);
        }
    } else {
        struct TJob
        {
            std::promise<TRead> Promise;
            std::future<TRead> Result = Promise.get_future();
        };
        struct TPending
        {
            int Index;
            std::shared_ptr<TJob> Job; // none: the file is unchanged
        };
        std::atomic<bool> abandoned{false};
        const TCancelCheck abandon = [&abandoned] { return abandoned.load(); };
        QThreadPool pool;
        pool.setMaxThreadCount(m_jobs);
        // Left in any way, the runs ahead are ended and waited for: no tool outlives the scan.
        struct TEndRuns
        {
            std::atomic<bool> &Abandoned;
            QThreadPool &Pool;
            ~TEndRuns()
            {
                Abandoned = true;
                Pool.waitForDone();
            }
        } endRuns{abandoned, pool};
        std::deque<TPending> pending;
        // Unchanged files ahead cost a line each; the bound keeps a long run of them short.
        const size_t lookahead = size_t(std::max(64, 4 * m_jobs));
        int next = 0;
        int reading = 0; // jobs started and not yet stored: never more than m_jobs
        while (!Terminated() && m_index < files.size()) {
            while (next < files.size() && reading < m_jobs && pending.size() < lookahead && !Terminated()) {
                const QString &file = files.at(next);
                if (m_catalogue.IsFileUnchanged(file, m_useMD5)) {
                    pending.push_back({next++, nullptr});
                    continue;
                }
                auto job = std::make_shared<TJob>();
                pool.start([this, job, file, abandon] {
                    try {
                        job->Promise.set_value(ReadFile(file, abandon));
                    } catch (...) {
                        job->Promise.set_exception(std::current_exception());
                    }
                });
                ++reading;
                pending.push_back({next++, job});
            }
            const TPending head = pending.front();
            pending.pop_front();
            std::optional<TRead> read;
            if (head.Job) {
                // Nothing is left uncommitted while the worker waits for a tool.
                if (head.Job->Result.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
                    commitBatch();
                    FlushReports();
                }
                read = head.Job->Result.get();
                --reading;
            }
            const bool wasRead = read.has_value();
            ProcessFile(files.at(head.Index), std::move(read));
            finishFile(head.Index, wasRead);
        }
    }
    batch.End();
    // Files removed or renamed since the catalogue opened are no longer
    // present, so the list after the scan never shows a file that is gone.
    m_catalogue.RefreshFileExists();
}

void TThreadLoadApk::Ended()
{
    // The closing report, also after an error; a folder that is not there gets none.
    if (m_listed)
        ReportProgress();
    FlushReports();
}

TThreadLoadApk::TRead TThreadLoadApk::ReadFile(const QString &filePath, const TCancelCheck &abandon) const
{
    TRead read;
    try {
        const TFileStamp stamp = TFileStamp::Of(filePath);
        std::shared_ptr<TExtractedBase> base;
        QStringList lines;
        if (IsBundleFile(filePath)) {
            if (!m_scratch)
                throw TFileError(m_scratchError);
            // Cancelled while copied out: not read.
            base = m_scratch->ExtractBase(filePath, m_aaptLocation, m_aaptTimeout, CancelCheck(), abandon);
            if (!base)
                return read;
            lines = base->Lines ? *base->Lines
                                : RunBadging(m_aaptLocation, base->Path(), m_aaptTimeout, CancelCheck(), abandon);
        } else {
            lines = RunBadging(m_aaptLocation, filePath, m_aaptTimeout, CancelCheck(), abandon);
        }
        if (!lines.isEmpty()) {
            read.Badging = TBadgingRead::Of(filePath, lines, stamp);
            read.Badging->Base = std::move(base);
        }
    } catch (...) {
        read.Error = std::current_exception();
    }
    return read;
}

void TThreadLoadApk::ProcessFile(const QString &filePath, std::optional<TRead> read)
{
    m_failReason.clear();
    if (!read) {
        m_failed = false;
        return;
    }
    // A problem of this one file makes it a failed file and the scan goes on;
    // an error of the catalogue itself (or of starting the tool) ends the scan.
    const auto fail = [this](const QString &reason) {
        m_failed = true;
        m_failReason = reason;
    };
    // A file that keeps changing under the tool (still being written) is
    // failed after a few reads; the next scan takes it.
    for (int attempt = 1;; ++attempt) {
        try {
            if (attempt > 1)
                read = ReadFile(filePath, {});
            if (read->Error)
                std::rethrow_exception(read->Error);
            if (!read->Badging) {
                // A file whose tool run was cancelled is not a failed file: it was not read.
                if (Terminated())
                    m_failed = false;
                else
                    fail(QStringLiteral("aapt printed nothing: not a package it can read"));
                return;
            }
            m_catalogue.StoreBadging(filePath, *read->Badging, {m_aaptLocation, m_aaptTimeout, CancelCheck()});
        } catch (const TFileChangedError &e) {
            // Cancelled before it was read again: not read, so not failed.
            if (Terminated()) {
                m_failed = false;
                return;
            }
            if (attempt < MaxReadsOfChangingFile && QFileInfo::exists(filePath))
                continue;
            fail(e.message());
            return;
        } catch (const TFileError &e) {
            fail(e.message());
            return;
        } catch (const Sqlite::TSqliteError &) {
            throw;
        } catch (const TQuillboxError &) {
            // A file removed while it was being read is a failed file, not the end of the scan.
            if (QFileInfo::exists(filePath))
                throw;
            fail(QStringLiteral("the file was removed while it was read"));
            return;
        }
        m_failed = false;
        return;
    }
}
