#include "mainwindow/app_list_loader.h"

#include "stores.h"

#include <future>
#include <malloc.h>
#include <utility>

namespace {

// Each part of a load reads its rows once, from end to end: pages kept (the
// catalogue's own cache holds tens of MiB) would only add to the peak of a start.
void UseSmallPageCache(Catalogue &catalogue)
{
    catalogue.ExecSql(QStringLiteral("PRAGMA cache_size=-512;"));
}

// The reads free much of what they held on threads of their own, whose memory the
// allocator would keep: it goes back to the system before the window takes its share.
void ReturnFreedMemory()
{
    ::malloc_trim(0);
}

// Changes whenever another connection has committed to the catalogue.
QVariant DataVersion(Catalogue &catalogue)
{
    return catalogue.connection().QueryValue(QStringLiteral("PRAGMA data_version;"));
}

// The check and the counts of one listing of the folder.
AppListLoad CheckFolder(Catalogue &catalogue, const FolderOptions &folder, const SeenFiles &files)
{
    AppListLoad load;
    load.FilesInFolder = int(files.size());
    load.KnownUnreadable = int(catalogue.Unreadable().Known(files.keys()).size());
    load.FolderUnchanged = catalogue.IsFolderUnchanged(folder, files);
    return load;
}

} // namespace

AppListLoad AppListLoad::Now(Catalogue &catalogue, const FolderOptions &folder, bool refreshPresence)
{
    if (refreshPresence)
        catalogue.RefreshFileExists();
    AppListLoad load = CheckFolder(catalogue, folder, FolderWatcher::TakeSnapshot(folder.Folder, folder.IncludeSubfolders));
    if (load.FolderUnchanged)
        load.Apps = catalogue.GetAppList(folder);
    return load;
}

AppListLoader::AppListLoader(const QString &workDir, const FolderOptions &folder, bool refreshPresence)
    : m_workDir(workDir), m_folder(folder), m_refreshPresence(refreshPresence)
{
}

std::optional<AppRows> AppListLoader::TakeRows()
{
    const std::lock_guard<std::mutex> hold(m_rowsLock);
    return std::exchange(m_rows, std::nullopt);
}

void AppListLoader::HandOver(AppRows rows)
{
    {
        const std::lock_guard<std::mutex> hold(m_rowsLock);
        m_rows = std::move(rows);
    }
    emit RowsRead();
}

void AppListLoader::Execute()
{
    // The futures of std::async wait for their threads when they go, also on an exception.
    // The listing needs no database: it runs beside the rest. With each file's size and
    // time it is the watcher's starting point too.
    std::future<FolderWatcher::Snapshot> listing = std::async(std::launch::async, [folder = m_folder] {
        return FolderWatcher::TakeSnapshot(folder.Folder, folder.IncludeSubfolders);
    });
    // The presence refresh and then the check, on a connection of their own (one per
    // thread), beside the read of the rows.
    std::future<AppListLoad> check = std::async(std::launch::async, [this, &listing] {
        Catalogue catalogue(m_workDir, Catalogue::Presence::AsStored);
        UseSmallPageCache(catalogue);
        if (m_refreshPresence) {
            catalogue.RefreshFileExists();
            m_presenceRefreshed = true;
        }
        m_snapshot = listing.get();
        return CheckFolder(catalogue, m_folder, m_snapshot);
    });
    Stores::Options options;
    options.Screenshots = false;
    options.Settings = false;
    options.Presence = Catalogue::Presence::AsStored;
    Stores stores(m_workDir, options);
    Catalogue &catalogue = stores.catalogue();
    UseSmallPageCache(catalogue);
    const QVariant before = DataVersion(catalogue);
    if (!Terminated()) {
        HandOver(catalogue.GetAppList(m_folder));
        ReturnFreedMemory();
    }
    AppListLoad checked = check.get();
    ReturnFreedMemory();
    if (Terminated())
        return;
    m_result = std::move(checked);
    // The refresh wrote while the rows were read (files came or went while the
    // program was closed): they are read again, as it left them.
    if (m_result.FolderUnchanged && DataVersion(catalogue) != before)
        HandOver(catalogue.GetAppList(m_folder));
}
