#pragma once

#include "catalogue/app_row.h"
#include "catalogue/catalogue.h"
#include "common/worker_thread.h"

#include <QString>

// One load of the main window's list: the folder check, the count of the
// folder's package files (both from one listing) and the folder's rows.
struct AppListLoad
{
    bool FolderUnchanged = false;
    int FilesInFolder = 0;
    // Read only while the folder is unchanged: else a scan comes first.
    AppRows Apps;

    // The load on the calling thread through its catalogue; with refreshPresence
    // every catalogued file is first marked present or not.
    static AppListLoad Now(Catalogue &catalogue, const FolderOptions &folder, bool refreshPresence);
};

// The same load away from the GUI thread, on connections of its own: the
// listing runs beside the presence refresh, the check beside the read of the
// rows. Start it with start(); requestInterruption() leaves out what has not
// begun. It deletes itself after its finished() (see WorkerThread).
class AppListLoader : public WorkerThread
{
    Q_OBJECT

public:
    AppListLoader(const QString &workDir, const FolderOptions &folder, bool refreshPresence);

    const FolderOptions &Folder() const { return m_folder; }
    // Whether the presence was refreshed (the run may have been stopped or failed after it).
    bool PresenceRefreshed() const { return m_presenceRefreshed; }
    // After finished(), when the run was neither stopped nor failed (ErrorMessage()).
    AppListLoad TakeResult() { return std::move(m_result); }

protected:
    void Execute() override;

private:
    const QString m_workDir;
    const FolderOptions m_folder;
    const bool m_refreshPresence;
    bool m_presenceRefreshed = false;
    AppListLoad m_result;
};
