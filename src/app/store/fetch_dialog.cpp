/*
 * Runs one store fetch on a worker thread behind a modal progress dialog and reports how it ended.
 * StartFetch creates the worker, connects its reports and waits in RunModal; WorkerEnded fills
 * m_outcome, which StartFetch then returns. The store locale must be set before StartFetch,
 * because it is handed to the worker there.
 */
#include "store/fetch_dialog.h"

#include "common/line_breaks.h"
#include "common/prompt.h"
#include "store/fetch_worker.h"

FetchDialog::FetchDialog(QWidget *owner, const QString &workDir, const QString &storeHost,
                                 const QString &caFile, std::function<void()> fillGrid)
    : ProgressDialog(owner, tr("Getting Info..."),
                    tr("Please wait, getting file information from Google Play Store on package:"),
                    QStringLiteral("LabelCurrentPackage"), tr("Current Package"), std::move(fillGrid)),
      m_workDir(workDir), m_storeHost(storeHost), m_caFile(caFile)
{
    setObjectName(QStringLiteral("FormParseStore"));
}

// Good for one call per dialog: m_errors and the failure list are appended to and not cleared, so
// a second run would add to the first one's results.
FetchOutcome FetchDialog::StartFetch(const QStringList &packageList, bool refetchExisting)
{
    m_requested = int(packageList.size());
    auto *worker = new FetchWorker(packageList, refetchExisting, m_workDir, m_storeHost, m_caFile);
    worker->SetStoreLocale(m_storeLanguage, m_storeCountry);
    // The worker waits until the dialog has handled each report, so reports cannot pile up and
    // m_errors needs no lock. The signals must come from the worker's own thread; emitted from the
    // dialog's thread, a blocking connection would deadlock.
    connect(worker, &FetchWorker::OnProgress, this,
            [this](int position, int total, const QString &packageName) { ShowProgress(position, total, packageName); },
            Qt::BlockingQueuedConnection);
    // One box per failed package would keep a long run waiting on the user;
    // the failures are listed once at the end instead.
    connect(worker, &FetchWorker::OnError, this, [this](const QString &message) { m_errors << message; },
            Qt::BlockingQueuedConnection);
    RunModal(worker);
    return m_outcome;
}

QStringList FetchDialog::Summary() const
{
    // Each section is its heading, its lines and an empty line.
    QStringList lines;
    if (!m_outcome.ErrorMessage.isEmpty())
        lines << tr("The fetch stopped on an error: ") << m_outcome.ErrorMessage << QString();
    if (!m_outcome.Failures.isEmpty())
        lines << tr("The store information of the following package(s) could not be fetched: ")
              << m_outcome.Failures << QString();
    // Not failures: the store answered that it does not list them.
    if (!m_outcome.NotListed.isEmpty())
        lines << tr("No store details for: ") << m_outcome.NotListed << QString();
    return lines;
}

bool FetchDialog::WorkerEnded(QThread *worker)
{
    m_outcome.Cancelled = CancelRequested();
    m_outcome.Position = Position();
    m_outcome.Total = Total();
    if (auto *fetch = qobject_cast<FetchWorker *>(worker)) {
        m_outcome.ErrorMessage = fetch->ErrorMessage();
        for (const FetchWorker::FetchFailure &failure : fetch->Failures())
            m_outcome.Failures << failure.PackageName + QStringLiteral(": ") + failure.Reason;
        m_outcome.NotListed = fetch->NotListed();
    } else {
        // Gone already: its error reports are all there is.
        for (QString message : m_errors)
            m_outcome.Failures << message.remove(JoinLines({u"An error occured: ", {}}));
    }
    // With 10 packages requested, 2 failed and 1 not listed, 7 count as fetched. The base is
    // m_requested because the reported total counts more steps than packages, and qMax keeps the
    // count from going below zero.
    const int failed = int(m_outcome.Failures.size());
    // A package the store does not list was neither fetched nor failed.
    const int fetched = qMax(0, m_requested - failed - int(m_outcome.NotListed.size()));
    // Cancelling takes precedence over an error in the end text; the error is still listed by
    // Summary and still makes the report a warning.
    if (m_outcome.Cancelled)
        m_outcome.EndText = tr("Cancelled after %1 of %2").arg(m_outcome.Position).arg(m_outcome.Total);
    else if (!m_outcome.ErrorMessage.isEmpty())
        m_outcome.EndText = tr("Stopped on an error after %1 of %2").arg(m_outcome.Position).arg(m_outcome.Total);
    else
        m_outcome.EndText = tr("Done: %1 fetched, %2 failed").arg(fetched).arg(failed);
    ShowEndText(m_outcome.EndText);
    // Summary reads m_outcome, so it can run only after the fields above are filled. A run with
    // nothing to list shows no box, and one with only unlisted packages gets an information box.
    const QStringList summary = Summary();
    const bool wentWrong = !m_outcome.Failures.isEmpty() || !m_outcome.ErrorMessage.isEmpty();
    if (!summary.isEmpty())
        CurrentPrompt().EndReport(this, wentWrong ? QMessageBox::Warning : QMessageBox::Information, windowTitle(),
                                  m_outcome.EndText, summary);
    return true;
}
