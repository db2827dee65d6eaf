#include "store/fetch_worker.h"

#include "common/errors.h"
#include "common/line_breaks.h"
#include "common/sqlite_db.h"
#include "common/store_seams.h"
#include "store/store_details.h"
#include "store/http_client.h"
#include "store/store_data_page.h"
#include "store/store_page.h"

FetchWorker::FetchWorker(const QStringList &packageList, bool refetchExisting, const QString &workDir,
                                             const QString &storeHost, const QString &caFile, QObject *parent)
    : WorkerThread(parent), m_packageList(packageList), m_refetchExisting(refetchExisting), m_workDir(workDir),
      m_storeHost(storeHost), m_caFile(caFile)
{
}

void FetchWorker::Execute()
{
    m_packageCount = int(m_packageList.size());
    // Connections of this thread alone, closed before it ends.
    StoreDetails play(m_workDir);
    const std::unique_ptr<PackageIconStore> icons = OpenPackageIconStore(m_workDir);
    m_play = &play;
    m_icons = icons.get();
    struct ForgetStores
    {
        FetchWorker &Worker;
        ~ForgetStores()
        {
            Worker.m_play = nullptr;
            Worker.m_icons = nullptr;
        }
    } forgetStores{*this};
    while (!Terminated() && m_currentIndex < m_packageCount) {
        m_currentPackage = m_packageList.at(m_currentIndex);
        emit OnProgress(m_currentIndex, m_packageCount, m_currentPackage);
        ProcessPackage(m_currentPackage);
        ++m_currentIndex;
    }
}

bool FetchWorker::ProcessPackage(const QString &packageName)
{
    if (!m_refetchExisting && m_play->HasStoreInfo(packageName))
        return false;
    const CancelCheck cancel = InterruptionCheck();
    HttpClient http(m_storeHost, m_caFile);
    const QString url = http.StoreUrl(QStringLiteral("/store/apps/details?id=") + PercentEncode(packageName)
                                      + QStringLiteral("&hl=") + PercentEncode(m_storeLanguage)
                                      + QStringLiteral("&gl=") + PercentEncode(m_storeCountry));
    QList<QByteArray> lines;
    bool fetched = false;
    bool notListed = false;
    QString reason;
    bool unreachable = false;
    const bool firstRequest = !m_triedStore;
    m_triedStore = true;
    // A cancelled transfer gets no further attempt.
    for (int attempt = 0; attempt < 3 && !fetched && !notListed && !Terminated(); ++attempt) {
        unreachable = false;
        try {
            if (!http.GetText(url, lines, cancel)) {
                reason = http.LastError();
                unreachable = http.LastUnreachable();
            } else if (http.LastStatus() == 404 || http.LastStatus() == 410) {
                // The store's answer for a package it does not list: asking again changes nothing.
                notListed = true;
                lines.clear();
            } else if (http.LastStatus() < 200 || http.LastStatus() > 299) {
                // An error or redirect page is no details page, whatever it holds.
                reason = QStringLiteral("the store answered with HTTP status %1").arg(http.LastStatus());
                lines.clear();
            } else {
                fetched = true;
            }
        } catch (const std::exception &e) {
            reason = MessageOf(e);
        }
    }
    // A package whose fetch was cancelled was not read: nothing is stored and nothing failed.
    if (Terminated())
        return false;
    if (notListed) {
        m_notListed << packageName;
        return false;
    }
    // No network or no such host: every later package would fail alike, so the run ends with one message.
    if (!fetched && unreachable && firstRequest)
        throw QuillboxError(QStringLiteral("The store could not be reached: ") + reason);
    if (!fetched) {
        Fail(packageName, reason);
        return false;
    }
    // The store's page for a package it does not list: nothing to store, and nothing failed.
    if (!IsValidStorePage(lines)) {
        m_notListed << packageName;
        return false;
    }
    const auto categoryIdByValue = [this](const QString &value) { return m_play->GetCategoryIdByValue(value); };
    StoreInfo info;
    QStringList links;
    bool recognised = false;
    try {
        if (IsRecognisedStorePage(lines)) {
            info = StorePageToInfo(packageName, lines, categoryIdByValue);
            // The old reader takes one wrapper off; a link the store wrapped again keeps the rest.
            info.Description = UnwrapStoreLinks(info.Description);
            ParseScreenshotLinks(lines, links);
            recognised = true;
        } else if (HasStoreDataBlocks(lines)) {
            recognised = ReadStoreDataPage(packageName, lines, categoryIdByValue, info, links);
        }
    } catch (const Sqlite::SqliteError &e) {
        if (e.IsFileFault())
            throw;
        Fail(packageName, e.message());
        return false;
    }
    lines.clear();
    // Another layout would store blank details over good ones.
    if (!recognised) {
        Fail(packageName, QStringLiteral("page not recognised"));
        return false;
    }

    try {
        return StorePage(packageName, info, links, http, cancel);
    } catch (const Sqlite::SqliteError &e) {
        // A database that takes nothing more ends the run: every later package would fail alike.
        if (e.IsFileFault())
            throw;
        Fail(packageName, e.message());
    }
    return false;
}

bool FetchWorker::StorePage(const QString &packageName, const StoreInfo &info, QStringList &links, HttpClient &http,
                            const CancelCheck &cancel)
{
    // The icon is downloaded before anything is stored, so that a cancel during
    // its transfer leaves the package as it was.
    QByteArray icon;
    bool iconFetched = false;
    if (!m_icons->HasIcon(packageName) && !info.LargeIcon.isEmpty()) {
        for (int attempt = 0; attempt < 3 && !iconFetched && !Terminated(); ++attempt)
            iconFetched = http.GetBytes(info.LargeIcon, icon, HttpClient::MaxImageSize, cancel);
    }
    if (Terminated())
        return false;

    // The details row goes last: it marks the package as fetched, so a package that
    // fails on the way is fetched again by the next run.
    m_play->SaveScreenshotLinks(packageName, links);
    if (iconFetched)
        m_icons->StoreIcon(packageName, icon);
    m_play->SaveStoreInfo(info);
    return true;
}

void FetchWorker::SetStoreLocale(const QString &language, const QString &country)
{
    // An emptied setting would send a request the store answers in a language of its choosing.
    if (!language.trimmed().isEmpty())
        m_storeLanguage = language.trimmed();
    if (!country.trimmed().isEmpty())
        m_storeCountry = country.trimmed();
}

void FetchWorker::Fail(const QString &packageName, const QString &reason)
{
    m_failures.append({packageName, reason});
    emit OnError(JoinLines({u"An error occured: ", QString(packageName + QStringLiteral(": ") + reason)}));
}
