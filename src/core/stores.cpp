/*
 * Opens the stores of one work folder, connects the catalogue to the icons and store details, and
 * hands out the optional stores on request. It also works out the package names a fetch should run
 * on.
 */
#include "stores.h"

#include "common/errors.h"

Stores::Stores(const QString &workDir) : Stores(workDir, Options())
{
}

Stores::Stores(const QString &workDir, const Options &options)
    : m_workDir(workDir), m_catalogue(workDir, options.Presence), m_icons(workDir), m_play(workDir)
{
    // The catalogue is given the addresses of sibling members, which hold because the class cannot
    // be copied.
    m_catalogue.SetIconStore(&m_icons);
    m_catalogue.SetPlayStore(&m_play);
    // A front end that only reads goes through the store details once, a package at a
    // time: a cache that would hold all of them only grows (the catalogue sizes its own).
    if (options.Presence == Catalogue::Presence::Listed) {
        // SQLite reads a negative cache_size as KiB, so this caps the cache at 2 MiB; the setting
        // lasts as long as the connection and is not stored in the file.
        m_icons.connection().Exec(QStringLiteral("PRAGMA cache_size=-2048;"));
        m_play.connection().Exec(QStringLiteral("PRAGMA cache_size=-2048;"));
    }
    if (options.Screenshots)
        m_screenshots.emplace(m_play, workDir, options.CaFile);
    if (options.Settings)
        m_settings.emplace(workDir);
}

void Stores::EndReads()
{
    m_catalogue.connection().EndRead();
    m_icons.connection().EndRead();
    m_play.connection().EndRead();
    if (m_screenshots)
        m_screenshots->connection().EndRead();
}

ScreenshotStore &Stores::screenshots()
{
    // Throws rather than dereferencing an empty optional.
    if (!m_screenshots)
        throw QuillboxError(QStringLiteral("The screenshot store is not open"));
    return *m_screenshots;
}

Settings &Stores::settings()
{
    if (!m_settings)
        throw QuillboxError(QStringLiteral("The settings store is not open"));
    return *m_settings;
}

std::unique_ptr<PackageIconStore> OpenPackageIconStore(const QString &workDir)
{
    return std::make_unique<IconStore>(workDir);
}

QStringList PackagesToFetch(QStringList names)
{
    // The sort is case-sensitive: "b", "A", "b" gives "A", "b".
    names.sort();
    names.removeDuplicates();
    return names;
}

QStringList PackagesToFetch(Catalogue &catalogue, const QString &folder, bool includeSubfolders)
{
    QStringList names;
    for (const AppRow &app : catalogue.GetAppList({.Folder = folder, .IncludeSubfolders = includeSubfolders}))
        if (!app.PackageName.isEmpty())
            names << app.PackageName;
    // The same package may occur in several files, so the names go through the other overload.
    return PackagesToFetch(names);
}
