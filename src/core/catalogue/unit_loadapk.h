#pragma once

#include "common/unit_worker.h"

#include <QString>
#include <QStringList>

class TDataModuleMain;

// Brings the catalogue up to date with one folder on a worker thread. Reports
// progress through OnProgress (connect it blocking-queued, so the worker waits
// for the handler), reads the interruption request between files (a running
// aapt gets a few seconds' grace), and deletes itself after its finished()
// signal has been delivered.
class TThreadLoadApk : public TWorkerThread
{
    Q_OBJECT

public:
    // aaptTimeout: seconds one file may take before it counts as failed (0: no limit).
    TThreadLoadApk(const QString &folder, bool recurse, TDataModuleMain &catalogue, const QString &aaptLocation,
                   bool useMD5, int aaptTimeout = 0, QObject *parent = nullptr);

    // Valid during a report and in the end notification.
    const QString &Folder() const { return m_folder; }
    const QString &CurrentFile() const { return m_currentFile; }
    bool Recurse() const { return m_recurse; }
    int Index() const { return m_index; }
    int Total() const { return m_total; }
    bool Failed() const { return m_failed; }
    // Why the last file handled failed; empty when it did not.
    const QString &FailReason() const { return m_failReason; }
    // One line per name the listing left out (escaped, with the reason); the
    // closing report is the one to show them with.
    const QStringList &SkippedFiles() const { return m_skippedFiles; }

signals:
    void OnProgress(int index, int total, const QString &fileName, bool failed);

protected:
    void Execute() override;
    void Ended() override;

private:
    void ProcessFile(const QString &filePath);
    void ReportProgress();

    const QString m_folder;
    QString m_currentFile;
    const bool m_recurse;
    int m_index = 0;
    int m_total = 0;
    bool m_failed = false;
    QString m_failReason;
    QStringList m_skippedFiles;
    bool m_listed = false;
    TDataModuleMain &m_catalogue;
    const QString m_aaptLocation;
    const bool m_useMD5;
    const int m_aaptTimeout;
};
