#pragma once

#include "catalogue/datamodule_icons.h"
#include "catalogue/datamodule_main.h"
#include "settings/datamodule_settings.h"
#include "store/datamodule_play.h"
#include "store/datamodule_screenshots.h"

#include <QString>
#include <QStringList>

#include <optional>

// The stores of one work folder, created in the program's start order (catalogue, icons,
// store details, screenshots, settings) and wired together, so that every front end lists
// rows with their icons and store fields. They are destroyed in the reverse order.
class TStores
{
public:
    struct TOptions
    {
        // The screenshot store creates Screenshots.db3 and the settings store reads
        // settings.xml; a front end that needs neither leaves the work folder as it is.
        bool Screenshots = true;
        bool Settings = true;
        // A CA bundle the screenshot downloads trust instead of the system's.
        QString CaFile;
    };

    // Throws when a store cannot be opened; the stores opened before it are closed again.
    explicit TStores(const QString &workDir);
    TStores(const QString &workDir, const TOptions &options);
    TStores(const TStores &) = delete;
    TStores &operator=(const TStores &) = delete;

    TDataModuleMain &Catalogue() { return m_catalogue; }
    TDataModuleIcons &Icons() { return m_icons; }
    TDataModulePlay &Play() { return m_play; }
    bool HasScreenshots() const { return m_screenshots.has_value(); }
    // Only when opened (HasScreenshots, HasSettings).
    TDataModuleScreenshots &Screenshots();
    bool HasSettings() const { return m_settings.has_value(); }
    TDataModuleSettings &Settings();

private:
    TDataModuleMain m_catalogue;
    TDataModuleIcons m_icons;
    TDataModulePlay m_play;
    std::optional<TDataModuleScreenshots> m_screenshots;
    std::optional<TDataModuleSettings> m_settings;
};

// Each package name once, in sorted order: the packages a fetch runs on.
QStringList PackagesToFetch(QStringList names);
// PackagesToFetch of the present files of a folder; a file without a package name has none.
QStringList PackagesToFetch(TDataModuleMain &catalogue, const QString &folder, bool includeSubfolders);
