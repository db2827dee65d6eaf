/*
 * Works through a list of packages on a worker thread, fetching each one's store page and saving
 * its details, screenshot links and, where none is stored, its icon. The run loop hands each
 * package to ProcessPackage, which passes a page it cannot get or recognise to Fail; the loop then
 * carries on with the next package. An exception that gets past ProcessPackage ends the whole run
 * instead, with its text kept in m_errorMessage.
 */
#include "store/unit_playstore_thread.h"

#include "catalogue/datamodule_icons.h"
#include "common/errors.h"
#include "store/datamodule_play.h"
#include "store/http_client.h"
#include "store/store_page.h"

TThreadParsePlayStore::TThreadParsePlayStore(const QStringList &packageList, bool refetchExisting,
                                             TDataModulePlay &play, TDataModuleIcons &icons,
                                             const QString &storeHost, const QString &caFile, QObject *parent)
    : QThread(parent), m_packageList(packageList), m_refetchExisting(refetchExisting), m_play(play), m_icons(icons),
      m_storeHost(storeHost), m_caFile(caFile)
{
    // The worker thread posts finished() to each handler in turn, this one first;
    // waiting for the thread's end queues the deletion behind every later handler.
    connect(this, &QThread::finished, this, [this] {
        wait();
        deleteLater();
    }, Qt::QueuedConnection);
}

void TThreadParsePlayStore::run()
{
    m_packageCount = int(m_packageList.size());
    try {
        // Interruption is looked at between packages, so a package already begun is finished
        // first. The index moves on after ProcessPackage returns, so after an exception it still
        // points at the package that threw.
        while (!isInterruptionRequested() && m_currentIndex < m_packageCount) {
            m_currentPackage = m_packageList.at(m_currentIndex);
            emit OnProgress(m_currentIndex, m_packageCount, m_currentPackage);
            ProcessPackage(m_currentPackage);
            ++m_currentIndex;
        }
    } catch (const TQuillboxError &e) {
        m_errorMessage = e.message();
    } catch (const std::exception &e) {
        m_errorMessage = QString::fromLocal8Bit(e.what());
    }
}

bool TThreadParsePlayStore::ProcessPackage(const QString &packageName)
{
    // Without refetching, stored details end the work before any request, so links and icon are
    // not looked at either.
    if (!m_refetchExisting && m_play.HasStoreInfo(packageName))
        return false;
    THttpClient http(m_storeHost, m_caFile);
    const QString url = http.StoreUrl(QStringLiteral("/store/apps/details?id=") + PercentEncode(packageName));
    QList<QByteArray> lines;
    bool fetched = false;
    QString reason;
    // An exception, a failed request and a status outside 200 to 299 each use up one of three
    // tries, and reason keeps the latest cause. With statuses 500, 503 and 200 the third try
    // succeeds and nothing is reported.
    for (int attempt = 0; attempt < 3 && !fetched; ++attempt) {
        try {
            if (!http.GetText(url, lines)) {
                reason = http.LastError();
            } else if (http.LastStatus() < 200 || http.LastStatus() > 299) {
                // An error or redirect page is no details page, whatever it holds.
                reason = QStringLiteral("the store answered with HTTP status %1").arg(http.LastStatus());
                lines.clear();
            } else {
                fetched = true;
            }
        } catch (const std::exception &e) {
            reason = QString::fromLocal8Bit(e.what());
        }
    }
    if (!fetched) {
        Fail(packageName, reason);
        return false;
    }
    // The store's page for a package it does not list: nothing to store, and nothing failed.
    if (!IsValidStorePage(lines))
        return false;
    // Another layout would store blank details over good ones.
    if (!IsRecognisedStorePage(lines)) {
        Fail(packageName, QStringLiteral("page not recognised"));
        return false;
    }

    // The lookup runs during this call on the worker thread, so capturing this is enough.
    TGooglePlayInfo info = StorePageToInfo(packageName, lines, [this](const QString &value) {
        return m_play.GetCategoryIdByValue(value);
    });
    QStringList links;
    ParseScreenshotLinks(lines, links);
    lines.clear();
    m_play.SaveStoreInfo(info);
    m_play.SaveScreenshotLinks(packageName, links);

    // A stored icon is kept even when details are refetched. Three failed downloads leave the
    // package without an icon but still count as success, as the details are already saved.
    if (!m_icons.HasIcon(packageName) && !info.LargeIcon.isEmpty()) {
        QByteArray icon;
        for (int attempt = 0; attempt < 3; ++attempt) {
            if (http.GetBytes(info.LargeIcon, icon)) {
                m_icons.StoreIcon(packageName, icon);
                break;
            }
        }
    }
    return true;
}

void TThreadParsePlayStore::Fail(const QString &packageName, const QString &reason)
{
    // Runs on the worker thread; under Qt's default connection type, a receiver living in another
    // thread gets the signal through its event loop.
    m_failures.append({packageName, reason});
    emit OnError(QStringLiteral("An error occured: \r\n") + packageName + QStringLiteral(": ") + reason);
}
