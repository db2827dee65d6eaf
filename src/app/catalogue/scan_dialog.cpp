#include "catalogue/scan_dialog.h"

#include "catalogue/scan_worker.h"
#include "common/line_breaks.h"
#include "common/prompt.h"
#include "settings/settings.h"

#include <QFileInfo>

ScanSettings ScanSettings::From(const Settings &settings)
{
    return {settings.GetAaptLocation(), settings.GetUseMD5(), settings.GetAaptTimeout(), settings.GetScanJobs()};
}

ScanDialog::ScanDialog(QWidget *owner, const QString &workDir, std::function<void()> fillGrid)
    : ProgressDialog(owner, tr("Reading Files..."), tr("Please wait, reading file:"),
                    QStringLiteral("LabelFileName"), QString(), std::move(fillGrid)),
      m_workDir(workDir)
{
    setObjectName(QStringLiteral("FormLoadAPK"));
}

ScanOutcome ScanDialog::StartScan(const QString &folder, bool recurse, bool interactive,
                                     const ScanSettings &settings)
{
    m_folder = folder;
    m_interactive = interactive;
    auto *worker = new ScanWorker(folder, recurse, m_workDir, settings.AaptLocation, settings.UseMD5,
                                      settings.AaptTimeout, settings.ScanJobs);
    // Queued: the reports come by value, several at a time, and the worker
    // does not wait for this thread; the names left out and the error are read
    // once it has ended (WorkerEnded).
    connect(worker, &ScanWorker::OnProgressBatch, this,
            [this](const QList<ProgressReport> &reports) {
                for (const ProgressReport &report : reports) {
                    if (report.Failed && !m_failedFiles.contains(report.FileName))
                        m_failedFiles.insert(report.FileName, report.FailReason);
                }
                m_reported = true;
                if (!reports.isEmpty())
                    ShowProgress(reports.last().Index, reports.last().Total, reports.last().FileName);
            },
            Qt::QueuedConnection);
    RunModal(worker);
    return m_outcome;
}

void ScanDialog::ListNewFailures(const QSet<QString> &known)
{
    m_listNewFailures = true;
    m_knownFailures = known;
}

QStringList ScanDialog::Summary() const
{
    // Each section is its heading, its lines and an empty line. The files an
    // automatic scan could not read go to the status bar, not into a box: an
    // unreadable file is met again at every start. One that a change of the
    // folder brought is new to the user, and listed.
    const auto listed = [this](const QStringList &lines) {
        if (m_interactive)
            return lines;
        QStringList fresh;
        if (m_listNewFailures)
            for (const QString &line : lines)
                if (!m_knownFailures.contains(line))
                    fresh << line;
        return fresh;
    };
    QStringList lines;
    if (m_outcome.FolderMissing)
        lines << tr("The folder does not exist: ") << m_folder << QString();
    if (!m_outcome.ErrorMessage.isEmpty())
        lines << tr("The scan stopped on an error: ") << m_outcome.ErrorMessage << QString();
    if (const QStringList failed = listed(m_outcome.FailedFiles); !failed.isEmpty())
        lines << tr("The following file(s) failed to process: ") << failed << QString();
    if (const QStringList skipped = listed(m_outcome.SkippedFiles); !skipped.isEmpty())
        lines << tr("The following name(s) were left out: ") << skipped << QString();
    return lines;
}

bool ScanDialog::WorkerEnded(QThread *worker)
{
    if (auto *scan = qobject_cast<ScanWorker *>(worker)) {
        m_outcome.SkippedFiles = scan->SkippedFiles();
        m_outcome.KnownUnreadable = scan->KnownUnreadable();
        m_outcome.ErrorMessage = scan->ErrorMessage();
    }
    // The worker ends without a report when the folder is not there.
    m_outcome.FolderMissing = !m_reported && !QFileInfo(m_folder).isDir();
    m_outcome.Cancelled = CancelRequested();
    m_outcome.Position = Position();
    m_outcome.Total = Total();
    for (auto it = m_failedFiles.cbegin(); it != m_failedFiles.cend(); ++it)
        m_outcome.FailedFiles << (it.value().isEmpty() ? it.key() : it.key() + QStringLiteral(": ") + it.value());

    const int failed = int(m_outcome.FailedFiles.size());
    const int known = int(m_outcome.KnownUnreadable.size());
    // Files known to be unreadable were reported when they failed: now they are only counted.
    const QString knownLine = known == 1 ? tr("1 file known to be unreadable")
                                         : tr("%n files known to be unreadable", nullptr, known);
    // The report shows the known ones on a line of their own.
    QString reportText;
    if (m_outcome.FolderMissing) {
        m_outcome.EndText = reportText = tr("The folder does not exist.");
    } else if (m_outcome.Cancelled) {
        m_outcome.EndText = reportText = tr("Cancelled after %1 of %2").arg(m_outcome.Position).arg(m_outcome.Total);
    } else if (!m_outcome.ErrorMessage.isEmpty()) {
        m_outcome.EndText = reportText =
            tr("Stopped on an error after %1 of %2").arg(m_outcome.Position).arg(m_outcome.Total);
    } else {
        reportText = tr("Done: %1 read, %2 failed").arg(qMax(0, m_outcome.Total - failed - known)).arg(failed);
        m_outcome.EndText = known > 0 ? tr("%1, %2").arg(reportText, knownLine) : reportText;
    }
    ShowEndText(m_outcome.EndText);

    const QStringList summary = Summary();
    // An interactive scan lists them on request; an automatic one leaves them in its end text.
    ReportExtra extra;
    if (m_interactive && known > 0)
        extra = {knownLine, m_outcome.KnownUnreadable};
    if (!summary.isEmpty())
        CurrentPrompt().EndReport(this, QMessageBox::Warning, windowTitle(), reportText, summary, extra);
    else if (!extra.Line.isEmpty())
        CurrentPrompt().EndReport(this, QMessageBox::Information, windowTitle(), reportText, {}, extra);
    else if (m_interactive && Total() == 0)
        CurrentPrompt().Information(this, windowTitle(), tr("No changes detected."));
    return !m_interactive;
}
