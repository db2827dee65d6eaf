#include "mainwindow/app_list_loader.h"

#include "stores.h"

#include <future>
#include <utility>

namespace {

// Each pass of a load reads the catalogue once from end to end: pages kept
// between the passes would only add their size to the peak of a start.
void UseSmallPageCache(Catalogue &catalogue)
{
    catalogue.ExecSql(QStringLiteral("PRAGMA cache_size=-4096;"));
}

} // namespace

AppListLoad AppListLoad::Now(Catalogue &catalogue, const FolderOptions &folder, bool refreshPresence)
{
    if (refreshPresence)
        catalogue.RefreshFileExists();
    const QStringList files = Catalogue::ListApkFiles(folder);
    AppListLoad load;
    load.FilesInFolder = int(files.size());
    load.FolderUnchanged = catalogue.IsFolderUnchanged(folder, files);
    if (load.FolderUnchanged)
        load.Apps = catalogue.GetAppList(folder);
    return load;
}

AppListLoader::AppListLoader(const QString &workDir, const FolderOptions &folder, bool refreshPresence)
    : m_workDir(workDir), m_folder(folder), m_refreshPresence(refreshPresence)
{
}

void AppListLoader::Execute()
{
    // The listing needs no database; it runs while the presence is refreshed.
    // A future of std::async waits for its thread when it goes, also on an exception.
    std::future<QStringList> listing =
        std::async(std::launch::async, [folder = m_folder] { return Catalogue::ListApkFiles(folder); });
    Stores::Options options;
    options.Screenshots = false;
    options.Settings = false;
    options.Presence = Catalogue::Presence::AsStored;
    Stores stores(m_workDir, options);
    UseSmallPageCache(stores.catalogue());
    if (m_refreshPresence) {
        stores.catalogue().RefreshFileExists();
        m_presenceRefreshed = true;
    }
    if (Terminated())
        return;
    // The check on a connection of its own (one per thread), beside the read of the rows.
    std::future<std::pair<bool, int>> check = std::async(std::launch::async, [this, &listing] {
        const QStringList files = listing.get();
        Catalogue catalogue(m_workDir, Catalogue::Presence::AsStored);
        UseSmallPageCache(catalogue);
        return std::pair{catalogue.IsFolderUnchanged(m_folder, files), int(files.size())};
    });
    AppRows apps = stores.catalogue().GetAppList(m_folder);
    const auto [unchanged, files] = check.get();
    m_result.FolderUnchanged = unchanged;
    m_result.FilesInFolder = files;
    if (unchanged)
        m_result.Apps = std::move(apps);
}
