#pragma once

#include "catalogue/app_row.h"
#include "catalogue/catalogue.h"
#include "common/worker_thread.h"
#include "mainwindow/folder_watcher.h"

#include <QString>

#include <atomic>
#include <mutex>
#include <optional>

// One load of the main window's list: the folder check, the count of the
// folder's package files (both from one listing) and the folder's rows.
struct AppListLoad
{
    bool FolderUnchanged = false;
    int FilesInFolder = 0;
    // Of those, the ones known not to be readable (they have no row and need none).
    int KnownUnreadable = 0;
    // Only while the folder is unchanged: else a scan comes first.
    AppRows Apps;

    // The load on the calling thread through its catalogue; with refreshPresence
    // every catalogued file is first marked present or not.
    static AppListLoad Now(Catalogue &catalogue, const FolderOptions &folder, bool refreshPresence);
};

// The same load away from the GUI thread, on connections of its own: the
// listing, the presence refresh followed by the check, and the read of the
// rows run side by side. The rows are handed over as soon as they are read
// (RowsRead), before the check has ended; again if the refresh changed them.
// Start it with start(); requestInterruption() leaves out what has not begun.
// It deletes itself after its finished() (see WorkerThread).
class AppListLoader : public WorkerThread
{
    Q_OBJECT

public:
    AppListLoader(const QString &workDir, const FolderOptions &folder, bool refreshPresence);

    const FolderOptions &Folder() const { return m_folder; }
    // Whether the presence was refreshed (the run may have been stopped or failed after it).
    bool PresenceRefreshed() const { return m_presenceRefreshed; }
    // In the handler of RowsRead: the rows read last, unless an earlier handler took them.
    std::optional<AppRows> TakeRows();
    // After finished(), when the run was neither stopped nor failed (ErrorMessage()). Its
    // Apps stay empty: the rows came with RowsRead.
    AppListLoad TakeResult() { return std::move(m_result); }
    // With the result: the folder's package files as the check listed them, for the watcher.
    FolderWatcher::Snapshot TakeSnapshot() { return std::move(m_snapshot); }

signals:
    // Emitted on the loader's thread; the rows are taken with TakeRows.
    void RowsRead();

protected:
    void Execute() override;

private:
    void HandOver(AppRows rows);

    const QString m_workDir;
    const FolderOptions m_folder;
    const bool m_refreshPresence;
    std::atomic<bool> m_presenceRefreshed = false;
    std::mutex m_rowsLock;
    std::optional<AppRows> m_rows;
    AppListLoad m_result;
    FolderWatcher::Snapshot m_snapshot;
};
