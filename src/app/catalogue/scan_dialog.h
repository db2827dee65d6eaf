#pragma once

#include "common/progress_dialog.h"

#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>

class Settings;

// What a scan needs from the settings, read once before it starts: the
// worker reads no setting while it runs.
struct ScanSettings
{
    QString AaptLocation;
    bool UseMD5 = false;
    int AaptTimeout = 0; // seconds per file, 0: no limit
    int ScanJobs = 1;    // files read at once

    static ScanSettings From(const Settings &settings);
};

// How a scan ended.
struct ScanOutcome
{
    bool FolderMissing = false;
    bool Cancelled = false;
    int Position = 0;      // of the last report
    int Total = 0;         // of the last report
    QStringList FailedFiles; // "path: reason", sorted by path, each file once
    QStringList SkippedFiles; // names the listing left out, with the reason
    QStringList KnownUnreadable; // "path: reason" of the files not read again, sorted by path
    QString ErrorMessage;  // the error that ended the scan; empty when none did
    QString EndText;       // "Done: ..." or "Cancelled after ...", as the dialog shows it
};

// The modal dialog in which a scan of one folder runs. Create it on the
// stack with the main window as owner and call StartScan once.
class ScanDialog : public ProgressDialog
{
    Q_OBJECT

public:
    // workDir: the folder of the stores, which the scan opens on its own thread.
    // fillGrid: the main window's FillGrid(true), called once at the end.
    ScanDialog(QWidget *owner, const QString &workDir, std::function<void()> fillGrid);

    // Runs the scan in the dialog and returns when the dialog has closed. An
    // interactive scan stays open at its end until the user closes it; an
    // automatic one closes by itself.
    ScanOutcome StartScan(const QString &folder, bool recurse, bool interactive, const ScanSettings &settings);
    // For an automatic scan started by a change of the folder: the files that
    // failed and the names left out are still listed at its end, all but those
    // in known (lines of an earlier outcome, met before). Call before StartScan.
    void ListNewFailures(const QSet<QString> &known);

protected:
    bool WorkerEnded(QThread *worker) override;

private:
    QStringList Summary() const;

    const QString m_workDir;
    QString m_folder;
    bool m_interactive = false;
    bool m_listNewFailures = false;
    QSet<QString> m_knownFailures;
    bool m_reported = false;
    QMap<QString, QString> m_failedFiles; // path -> reason
    ScanOutcome m_outcome;
};
