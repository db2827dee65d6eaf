/*
 * Takes a package's links one at a time: turns each into a store key, asks the store for that key,
 * downloads only on a miss, then reads the bytes back to fill in type and size. The two reports
 * bracket the work on each link.
 */
#include "store/screenshot_cache.h"

#include "store/store_details.h"
#include "store/screenshot_store.h"
#include "common/image_type.h"

#include <QByteArray>

QList<ScreenshotFetch> CacheScreenshots(StoreDetails &play, ScreenshotStore &shots,
                                         const QString &packageName, const CancelCheck &cancel,
                                         const ScreenshotReports &reports)
{
    QList<ScreenshotFetch> fetches;
    const QStringList links = play.LoadScreenshotLinks(packageName);
    const int count = int(links.size());
    for (int index = 0; index < count; ++index) {
        if (IsCancelled(cancel))
            break;
        if (reports.Starting)
            reports.Starting(index, count);
        ScreenshotFetch fetch;
        fetch.Link = links.at(index);
        fetch.FileName = ScreenshotFileName(fetch.Link);
        // The tests run in order: an empty key never reaches the store, and a row already there
        // spares the download.
        fetch.Stored = !fetch.FileName.isEmpty()
                       && (shots.ScreenshotExists(fetch.FileName) || shots.DownloadScreenshot(fetch.FileName, cancel));
        QByteArray image;
        // The type name comes from the bytes read back, not from the row's ImageType.
        if (fetch.Stored && shots.LoadScreenshot(fetch.FileName, image)) {
            fetch.Cached = true;
            fetch.TypeName = ImageTypeName(DetectImageType(image));
            fetch.Size = image.size();
        }
        fetches << fetch;
        if (reports.Done)
            reports.Done(index, fetch);
    }
    return fetches;
}
