#pragma once

#include "common/progress_dialog.h"

#include <QString>
#include <QStringList>

#include <functional>

// How a store fetch ended.
struct FetchOutcome
{
    bool Cancelled = false;
    int Position = 0;        // of the last report
    int Total = 0;           // of the last report
    QStringList Failures;    // "package: reason", in run order
    QStringList NotListed;   // packages the store does not list, in run order; no failures
    QString ErrorMessage;    // the error that ended the run; empty when none did
    QString EndText;         // "Done: ..." or "Cancelled after ...", as the dialog shows it
};

// The modal dialog in which one store fetch runs. Create it on the stack
// with the calling window as owner and call StartFetch once; it closes by
// itself when the fetch has ended.
class FetchDialog : public ProgressDialog
{
    Q_OBJECT

public:
    // workDir: the folder of the stores, which the fetch opens on its own thread.
    // storeHost, caFile: where the pages come from and the CA bundle to trust
    // (the program passes the built-in StoreHost and no bundle).
    // fillGrid: the main window's FillGrid(true), called once at the end.
    FetchDialog(QWidget *owner, const QString &workDir, const QString &storeHost, const QString &caFile,
                    std::function<void()> fillGrid);

    // The store's language and country for the pages; empty ones keep "en" and "us".
    void SetStoreLocale(const QString &language, const QString &country)
    {
        m_storeLanguage = language;
        m_storeCountry = country;
    }
    // Returns when the dialog has closed.
    FetchOutcome StartFetch(const QStringList &packageList, bool refetchExisting);

protected:
    bool WorkerEnded(QThread *worker) override;

private:
    QStringList Summary() const;
    int m_requested = 0; // packages asked for; the reports count more steps than that

    QString m_storeLanguage;
    QString m_storeCountry;
    const QString m_workDir;
    const QString m_storeHost;
    const QString m_caFile;
    QStringList m_errors; // the worker's error reports, in run order
    FetchOutcome m_outcome;
};
