#include "store/unit_screenshots.h"

#include "store/datamodule_play.h"
#include "store/datamodule_screenshots.h"
#include "store/image_type.h"

#include <QByteArray>

QList<TScreenshotFetch> CacheScreenshots(TDataModulePlay &play, TDataModuleScreenshots &shots,
                                         const QString &packageName, const std::function<bool()> &cancelled)
{
    QList<TScreenshotFetch> fetches;
    for (const QString &link : play.LoadScreenshotLinks(packageName)) {
        if (cancelled && cancelled())
            break;
        TScreenshotFetch fetch;
        fetch.Link = link;
        fetch.FileName = ScreenshotFileName(link);
        QByteArray image;
        if (!fetch.FileName.isEmpty()
            && (shots.ScreenshotExists(fetch.FileName) || shots.DownloadScreenshot(fetch.FileName))
            && shots.LoadScreenshot(fetch.FileName, image)) {
            fetch.Cached = true;
            fetch.TypeName = ImageTypeName(DetectImageType(image));
            fetch.Size = image.size();
        }
        fetches << fetch;
    }
    return fetches;
}
