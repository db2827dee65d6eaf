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
    if (!m_refetchExisting && m_play.HasStoreInfo(packageName))
        return false;
    THttpClient http(m_storeHost, m_caFile);
    const QString url = http.StoreUrl(QStringLiteral("/store/apps/details?id=") + PercentEncode(packageName));
    QList<QByteArray> lines;
    bool fetched = false;
    for (int attempt = 0; attempt < 3 && !fetched; ++attempt) {
        try {
            fetched = http.GetText(url, lines);
        } catch (const std::exception &e) {
            emit OnError(QStringLiteral("An error occured: \r\n") + QString::fromLocal8Bit(e.what()));
        }
    }
    if (!fetched || !IsValidStorePage(lines))
        return false;

    TGooglePlayInfo info = StorePageToInfo(packageName, lines, [this](const QString &value) {
        return m_play.GetCategoryIdByValue(value);
    });
    QStringList links;
    ParseScreenshotLinks(lines, links);
    lines.clear();
    m_play.SaveStoreInfo(info);
    m_play.SaveScreenshotLinks(packageName, links);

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
