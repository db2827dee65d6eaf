#pragma once

#include "common/cancel_check.h"

#include <QList>
#include <QString>

#include <functional>

class StoreDetails;
class ScreenshotStore;

// One stored screenshot link of a package and what caching it gave.
struct ScreenshotFetch
{
    QString Link;
    QString FileName;  // the screenshot's key; empty for a link too short to have one
    bool Stored = false; // the store holds it: it was there, or the download succeeded
    bool Cached = false; // stored, and the stored bytes are a recognised image
    QString TypeName;  // "JPG", "PNG", ... when cached
    qsizetype Size = 0;
};

// What caching reports of each link, as it goes; either may be left out.
struct ScreenshotReports
{
    // Before link index (0-based) of count is handled.
    std::function<void(int index, int count)> Starting;
    // Link index has been handled; fetch is its entry.
    std::function<void(int index, const ScreenshotFetch &fetch)> Done;
};

// Makes sure every stored screenshot link of the package is in the screenshot store: a
// screenshot already there is read, any other one downloaded. One entry per link, in stored
// order; empty when the package has no links. cancel, when given, is asked before every
// link and during each download, and the run ends with the entries so far once it answers true.
QList<ScreenshotFetch> CacheScreenshots(StoreDetails &play, ScreenshotStore &shots,
                                         const QString &packageName,
                                         const CancelCheck &cancel = {},
                                         const ScreenshotReports &reports = {});
