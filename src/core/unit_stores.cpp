/*
 * Builds the stores of a work folder, with screenshots and settings opened only if the options ask
 * for them, and turns names or a folder's catalogue rows into a list of packages to fetch.
 */
#include "unit_stores.h"

#include "common/errors.h"

TStores::TStores(const QString &workDir) : TStores(workDir, TOptions())
{
}

TStores::TStores(const QString &workDir, const TOptions &options)
    : m_catalogue(workDir), m_icons(workDir), m_play(workDir)
{
    // Both links are set before the constructor ends, so callers get a catalogue already wired up.
    m_catalogue.SetIconStore(&m_icons);
    m_catalogue.SetPlayStore(&m_play);
    if (options.Screenshots)
        m_screenshots.emplace(m_play, workDir, options.CaFile);
    if (options.Settings)
        m_settings.emplace(workDir);
}

TDataModuleScreenshots &TStores::Screenshots()
{
    if (!m_screenshots)
        throw TQuillboxError(QStringLiteral("The screenshot store is not open"));
    return *m_screenshots;
}

TDataModuleSettings &TStores::Settings()
{
    // Asking for settings left out by the options throws.
    if (!m_settings)
        throw TQuillboxError(QStringLiteral("The settings store is not open"));
    return *m_settings;
}

QStringList PackagesToFetch(QStringList names)
{
    names.sort();
    names.removeDuplicates();
    return names;
}

QStringList PackagesToFetch(TDataModuleMain &catalogue, const QString &folder, bool includeSubfolders)
{
    QStringList names;
    // Rows without a package name are dropped, so no empty name reaches a fetch.
    for (const TMainAppView &app : catalogue.GetAppList(folder, includeSubfolders, false))
        if (!app.PackageName.isEmpty())
            names << app.PackageName;
    return PackagesToFetch(names);
}
