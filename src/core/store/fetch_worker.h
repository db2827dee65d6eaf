#pragma once

#include "common/worker_thread.h"
#include "store/store_info.h"

#include <QString>
#include <QStringList>

class HttpClient;
class StoreDetails;
class PackageIconStore;

// Fetches the store details page of each package on a worker thread, stores
// the details, the screenshot links and, for a package without one, the icon.
// OnProgress and OnError must be connected blocking-queued: the worker waits
// for them. The interruption request ends a transfer in hand at once; the
// package in hand is then neither stored nor failed. The object deletes itself
// after its finished() signal.
//
// The worker opens its own connections to the store database and the icon
// store of the work folder on its thread and closes them before it ends.
//
// A store that cannot be reached at all on the first package fetched ends the
// run with that as its ErrorMessage(); the later packages are not tried.
class FetchWorker : public WorkerThread
{
    Q_OBJECT

public:
    // workDir: the folder of the stores (the current directory when empty).
    FetchWorker(const QStringList &packageList, bool refetchExisting, const QString &workDir,
                          const QString &storeHost, const QString &caFile, QObject *parent = nullptr);

    // The store's language and country (hl and gl of each request); "en" and "us" unless set before the run.
    void SetStoreLocale(const QString &language, const QString &country);

    int CurrentIndex() const { return m_currentIndex; }
    int PackageCount() const { return m_packageCount; }
    const QString &CurrentPackage() const { return m_currentPackage; }

    struct FetchFailure
    {
        QString PackageName;
        QString Reason;   // the last attempt's cause, or "page not recognised"
    };
    // The packages whose page could not be fetched or stored, in run order; their details rows are untouched.
    // Read it after the run has ended.
    const QList<FetchFailure> &Failures() const { return m_failures; }
    // The packages the store does not list (HTTP 404 or 410, or its page saying so), in run
    // order: no failures, and nothing is stored for them. Read it after the run has ended.
    const QStringList &NotListed() const { return m_notListed; }

signals:
    void OnProgress(int position, int total, const QString &packageName);
    // One per package that could not be fetched: "An error occured: ", CR LF, the package and the
    // cause. The run goes on with the next package once it has been shown.
    void OnError(const QString &message);

protected:
    void Execute() override;

private:
    bool ProcessPackage(const QString &packageName);
    // Stores a fetched details page; throws what the stores throw.
    bool StorePage(const QString &packageName, const StoreInfo &info, QStringList &links, HttpClient &http,
                   const CancelCheck &cancel);
    void Fail(const QString &packageName, const QString &reason);

    const QStringList m_packageList;
    int m_currentIndex = 0;
    int m_packageCount = 0;
    QString m_currentPackage;
    const bool m_refetchExisting;
    QList<FetchFailure> m_failures;
    QStringList m_notListed;
    // Whether a request has been made yet this run: only the first tells that the store cannot be reached.
    bool m_triedStore = false;
    const QString m_workDir;
    // This thread's own, while Execute runs.
    StoreDetails *m_play = nullptr;
    PackageIconStore *m_icons = nullptr;
    const QString m_storeHost;
    const QString m_caFile;
    QString m_storeLanguage = QStringLiteral("en");
    QString m_storeCountry = QStringLiteral("us");
};
