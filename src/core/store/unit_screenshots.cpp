/*
 * Brings the screenshots of one package into the local store and reports one entry per link
 * handled, in the order the links are loaded. A screenshot that cannot be had stays in the list
 * with Cached unset.
 */
#include "store/unit_screenshots.h"

#include "store/datamodule_play.h"
#include "store/datamodule_screenshots.h"
#include "common/image_type.h"

#include <QByteArray>

QList<TScreenshotFetch> CacheScreenshots(TDataModulePlay &play, TDataModuleScreenshots &shots,
                                         const QString &packageName, const TCancelCheck &cancel)
{
    QList<TScreenshotFetch> fetches;
    for (const QString &link : play.LoadScreenshotLinks(packageName)) {
        if (IsCancelled(cancel))
            break;
        TScreenshotFetch fetch;
        fetch.Link = link;
        fetch.FileName = ScreenshotFileName(link);
        QByteArray image;
        // The order matters: a stored file skips the download, and type and size are taken from
        // the image as loaded back.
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
