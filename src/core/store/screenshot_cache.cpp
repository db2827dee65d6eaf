#include "store/screenshot_cache.h"

#include "store/store_details.h"
#include "store/screenshot_store.h"
#include "common/image_type.h"

#include <QByteArray>

QList<ScreenshotFetch> CacheScreenshots(StoreDetails &play, ScreenshotStore &shots,
                                         const QString &packageName, const CancelCheck &cancel)
{
    QList<ScreenshotFetch> fetches;
    for (const QString &link : play.LoadScreenshotLinks(packageName)) {
        if (IsCancelled(cancel))
            break;
        ScreenshotFetch fetch;
        fetch.Link = link;
        fetch.FileName = ScreenshotFileName(link);
        QByteArray image;
        if (!fetch.FileName.isEmpty()
            && (shots.ScreenshotExists(fetch.FileName) || shots.DownloadScreenshot(fetch.FileName, cancel))
            && shots.LoadScreenshot(fetch.FileName, image)) {
            fetch.Cached = true;
            fetch.TypeName = ImageTypeName(DetectImageType(image));
            fetch.Size = image.size();
        }
        fetches << fetch;
    }
    return fetches;
}
