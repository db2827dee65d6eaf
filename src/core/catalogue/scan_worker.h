#pragma once

#include "catalogue/bundle.h"
#include "catalogue/icon_store.h"
#include "common/worker_thread.h"

#include <QElapsedTimer>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class Catalogue;

// One progress report, as OnProgress carries it, with the reason of a failed file.
struct ProgressReport
{
    int Index = 0;
    int Total = 0;
    QString FileName;
    bool Failed = false;
    QString FailReason;
};

// Brings the catalogue up to date with one folder on a worker thread. Reports
// progress through OnProgressBatch (connect it queued: the reports are handed
// over by value, at most every 50 ms, and the worker goes on meanwhile) or
// through OnProgress (connect it blocking-queued, so the worker waits for the
// handler), reads the interruption request between files (a running aapt gets
// a few seconds' grace), and deletes itself after its finished() signal has
// been delivered, after every report.
//
// With jobs above 1, up to that many files are read (aapt and the hash) on
// helper threads ahead of the file being stored; the worker alone writes the
// catalogue, and stores and reports the files strictly in listing order, so
// reports, failures and rows are those of a one-by-one scan. A stop ends the
// runs ahead of the file in hand: they are neither stored nor reported.
//
// The worker opens its own connections to the catalogue and the icon store of
// the work folder on its thread, and closes them before it ends; the front
// end's connections see what it stored once it has ended.


class ScanWorker : public WorkerThread
{
    Q_OBJECT

public:
    // workDir: the folder of the catalogue and icon store (the current directory when empty).
    // aaptTimeout: seconds one aapt run may take before its file counts as failed
    // (0: no limit; at most MaxAaptTimeoutSeconds). jobs: files read at once (1: one
    // after the other; fewer when the limit of open files allows no more).
    ScanWorker(const QString &folder, bool recurse, const QString &workDir, const QString &aaptLocation,
                   bool useMD5, int aaptTimeout = 0, int jobs = 1, QObject *parent = nullptr);

    // Off: files are catalogued without their signature, to measure what reading
    // it costs a scan. Set before start; on by default.
    void SetReadSignatures(bool read) { m_readSignatures = read; }
    // On: the files known to be unreadable (UnreadableFiles) are read again
    // like changed ones. Set before start; off by default.
    void SetRetryUnreadable(bool retry) { m_retryUnreadable = retry; }

    // Valid during a blocking report and in the end notification.
    const QString &Folder() const { return m_folder; }
    const QString &CurrentFile() const { return m_currentFile; }
    bool Recurse() const { return m_recurse; }
    int Index() const { return m_index; }
    int Total() const { return m_total; }
    bool Failed() const { return m_failed; }
    // Why the last file handled failed; empty when it did not.
    const QString &FailReason() const { return m_failReason; }
    // One line per name the listing left out (escaped, with the reason); set
    // before the first report, so any report's handler may read it.
    const QStringList &SkippedFiles() const { return m_skippedFiles; }
    // The files in scope known to be unreadable that this scan did not fail
    // again, as "path: reason", sorted by path; set before the closing report.
    const QStringList &KnownUnreadable() const { return m_knownUnreadable; }
    // Given to the icon store of the scan: which entry each icon came from and why.
    // Set before start; called on the worker's thread.
    void SetIconChoiceReport(IconStore::ChoiceReport report) { m_iconChoiceReport = std::move(report); }

signals:
    void OnProgress(int index, int total, const QString &fileName, bool failed);
    // The same reports in the same order, several per call: those gathered in
    // 50 ms, or before the worker waits for a tool. When a handler is connected
    // to it at the start, OnProgress is not emitted.
    void OnProgressBatch(const QList<ProgressReport> &reports);

protected:
    void Execute() override;
    void Ended() override;

private:
    IconStore::ChoiceReport m_iconChoiceReport;
    struct FileRead;
    // Reads a file as far as it can be read away from the catalogue; order is
    // its place in the listing.
    FileRead ReadFile(const QString &filePath, int order, const CancelCheck &abandon) const;
    // Stores the file read ahead (none: the catalogue has it unchanged).
    void ProcessFile(const QString &filePath, std::optional<FileRead> read);
    // flush: hand over the gathered reports now (else they may wait a moment).
    void ReportProgress(bool flush = true);
    void FlushReports();
    // How long the gathered reports may still wait.
    qint64 ReportWaitMs() const;

    const QString m_folder;
    QString m_currentFile;
    const bool m_recurse;
    int m_index = 0;
    int m_total = 0;
    bool m_failed = false;
    QString m_failReason;
    QStringList m_skippedFiles;
    QStringList m_knownUnreadable;
    QSet<QString> m_failedNow; // kept as unreadable by this scan
    bool m_retryUnreadable = false;
    bool m_listed = false;
    bool m_batchReports = false;
    QList<ProgressReport> m_reports; // gathered, not yet handed over
    QElapsedTimer m_sinceFlush;
    const QString m_workDir;
    Catalogue *m_catalogue = nullptr; // this thread's own, while Execute runs
    IconStore *m_icons = nullptr;      // the same
    const QString m_aaptLocation;
    const bool m_useMD5;
    const int m_aaptTimeout;
    const int m_jobs;
    bool m_readSignatures = true;
    std::unique_ptr<BundleScratch> m_scratch; // where bundles' bases are copied, while a scan runs
    QString m_scratchError;                    // why there is none
};
