#pragma once

#include "catalogue/icon_store.h"
#include "catalogue/catalogue.h"
#include "settings/settings.h"
#include "store/store_details.h"
#include "store/screenshot_store.h"

#include <QString>
#include <QStringList>

#include <optional>

// The stores of one work folder, created in the program's start order (catalogue, icons,
// store details, screenshots, settings) and wired together, so that every front end lists
// rows with their icons and store fields. They are destroyed in the reverse order.
class Stores
{
public:
    struct Options
    {
        // The screenshot store creates Screenshots.db3 and the settings store reads
        // settings.xml; a front end that needs neither leaves the work folder as it is.
        bool Screenshots = true;
        bool Settings = true;
        // A CA bundle the screenshot downloads trust instead of the system's.
        QString CaFile;
        // A front end that only reads the catalogue opens it with Catalogue::Presence::Listed;
        // AsStored leaves the presence flags as stored (a scan refreshes them at its end).
        Catalogue::Presence Presence = Catalogue::Presence::Refresh;
    };

    // Throws when a store cannot be opened; the stores opened before it are closed again.
    explicit Stores(const QString &workDir);
    Stores(const QString &workDir, const Options &options);
    Stores(const Stores &) = delete;
    Stores &operator=(const Stores &) = delete;

    // The folder the stores were opened in, for a worker that opens its own.
    const QString &WorkDir() const { return m_workDir; }
    // Ends the read transactions the connections hold, so that the next read sees what a
    // worker's connections wrote meanwhile.
    void EndReads();

    Catalogue &catalogue() { return m_catalogue; }
    IconStore &icons() { return m_icons; }
    StoreDetails &storeDetails() { return m_play; }
    bool HasScreenshots() const { return m_screenshots.has_value(); }
    // Only when opened (HasScreenshots, HasSettings).
    ScreenshotStore &screenshots();
    bool HasSettings() const { return m_settings.has_value(); }
    Settings &settings();

private:
    const QString m_workDir;
    Catalogue m_catalogue;
    IconStore m_icons;
    StoreDetails m_play;
    std::optional<ScreenshotStore> m_screenshots;
    std::optional<Settings> m_settings;
};

// Each package name once, in sorted order: the packages a fetch runs on.
QStringList PackagesToFetch(QStringList names);
// PackagesToFetch of the present files of a folder; a file without a package name has none.
QStringList PackagesToFetch(Catalogue &catalogue, const QString &folder, bool includeSubfolders);
