#include "mainwindow/folder_watcher.h"

#include "catalogue/app_row.h"
#include "catalogue/catalogue.h"

#include <QDir>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QSet>
#include <QTimer>

namespace {

// The folder and, with subfolders, every folder below it that the listing
// enters: links followed, each real folder once, surplus_files left out.
QStringList FoldersToWatch(const QString &folder, bool includeSubfolders)
{
    QStringList folders;
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return folders;
    QSet<QString> seen;
    QStringList pending{QDir(folder).absolutePath()};
    while (!pending.isEmpty() && folders.size() < FolderWatcher::MaxWatchedFolders) {
        const QString next = pending.takeFirst();
        const QString real = QFileInfo(next).canonicalFilePath();
        if (real.isEmpty() || seen.contains(real))
            continue;
        seen.insert(real);
        folders << next;
        if (!includeSubfolders)
            break;
        const QFileInfoList subfolders =
            QDir(next).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
        for (const QFileInfo &sub : subfolders)
            if (sub.fileName() != QLatin1String(SurplusFolderName))
                pending << sub.absoluteFilePath();
    }
    return folders;
}

} // namespace

FolderWatcher::FolderWatcher(QObject *parent)
    : QObject(parent), m_watcher(new QFileSystemWatcher(this)), m_timer(new QTimer(this))
{
    m_timer->setSingleShot(true);
    m_timer->setInterval(SettleMs);
    // Every event puts the look off again: a burst of changes is looked at once, after it.
    connect(m_watcher, &QFileSystemWatcher::directoryChanged, this, [this] {
        if (m_paused == 0)
            m_timer->start();
        else
            m_changedWhilePaused = true;
    });
    connect(m_timer, &QTimer::timeout, this, &FolderWatcher::Look);
}

void FolderWatcher::Watch(const QString &folder, bool includeSubfolders)
{
    m_folder = folder;
    m_includeSubfolders = includeSubfolders;
    if (m_paused > 0)
        return;
    Start(std::nullopt);
}

void FolderWatcher::Start(std::optional<Snapshot> found)
{
    m_timer->stop();
    Arm();
    m_baseline = found ? std::move(*found) : Take();
    m_seenChanging = false;
}

QStringList FolderWatcher::WatchedFolders() const
{
    return m_watcher->directories();
}

void FolderWatcher::Suspend()
{
    if (m_paused == 0)
        m_changedWhilePaused = false;
    ++m_paused;
    m_timer->stop();
}

void FolderWatcher::Resume()
{
    if (--m_paused > 0)
        return;
    // What the program changed itself it has listed and counted already.
    Watch(m_folder, m_includeSubfolders);
}

void FolderWatcher::ResumeFrom(Snapshot found)
{
    if (--m_paused > 0)
        return;
    Start(std::move(found));
    // The folder was found before the pause ended: what changed after that is looked at.
    if (m_changedWhilePaused)
        m_timer->start();
}

FolderWatcher::Snapshot FolderWatcher::Take() const
{
    return TakeSnapshot(m_folder, m_includeSubfolders);
}

FolderWatcher::Snapshot FolderWatcher::TakeSnapshot(const QString &folder, bool includeSubfolders)
{
    // The listing's own stat(): a second one per file, with its time in local time, costs
    // as much as the listing again.
    return Catalogue::SeeApkFiles({.Folder = folder, .IncludeSubfolders = includeSubfolders});
}

void FolderWatcher::Arm()
{
    const QStringList wanted = FoldersToWatch(m_folder, m_includeSubfolders);
    const QStringList watched = m_watcher->directories();
    // Looked up in sets: a tree of thousands of folders would otherwise compare each with each.
    const QSet<QString> wantedSet(wanted.cbegin(), wanted.cend());
    const QSet<QString> watchedSet(watched.cbegin(), watched.cend());
    QStringList gone;
    for (const QString &folder : watched)
        if (!wantedSet.contains(folder))
            gone << folder;
    if (!gone.isEmpty())
        m_watcher->removePaths(gone);
    QStringList added;
    for (const QString &folder : wanted)
        if (!watchedSet.contains(folder))
            added << folder;
    // A folder that cannot be watched (no watch left) is still listed at the next change elsewhere.
    if (!added.isEmpty())
        m_watcher->addPaths(added);
}

void FolderWatcher::Look()
{
    if (m_paused > 0)
        return;
    // Subfolders that appeared are watched from now on; their files are in this look already.
    Arm();
    const Snapshot now = Take();
    if (now == m_baseline) {
        m_seenChanging = false;
        emit Quiet();
        return;
    }
    // A file still being written changes between two looks: wait until it stays put.
    if (!m_seenChanging || now != m_changing) {
        m_changing = now;
        m_seenChanging = true;
        m_timer->start();
        return;
    }
    if (m_busy && m_busy()) {
        m_timer->start();
        return;
    }
    m_baseline = now;
    m_seenChanging = false;
    emit Changed();
}
