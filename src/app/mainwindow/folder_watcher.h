#pragma once

#include "catalogue/catalogue.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <utility>

class QFileSystemWatcher;
class QTimer;

// Watches the listed folder, and with subfolders each folder below it but
// the surplus_files ones, for package files that come, go or change. A change
// is reported once the folder has stayed as it is for SettleMs, so a file
// still being copied is reported when the copy has ended. Other files (the
// databases, settings.xml, what a clean-up set aside) never count. While
// paused (the program's own scan, clean-up, rename or delete) nothing is
// looked for, and the folder as the resume finds it is the new starting point.
class FolderWatcher : public QObject
{
    Q_OBJECT

public:
    static constexpr int SettleMs = 1000;
    // inotify watches are shared by every program of the user: a tree of more
    // folders than this is watched in part.
    static constexpr int MaxWatchedFolders = 2000;

    // Size and last-write time of every package file, by path.
    using Snapshot = SeenFiles;
    // What the watcher compares with, taken on any thread.
    static Snapshot TakeSnapshot(const QString &folder, bool includeSubfolders);

    explicit FolderWatcher(QObject *parent = nullptr);

    // Watches the folder (empty: none) from its state now.
    void Watch(const QString &folder, bool includeSubfolders);
    QStringList WatchedFolders() const;
    // While busy answers true, a settled change waits: it is looked at again after SettleMs.
    void SetBusyCheck(std::function<bool()> busy) { m_busy = std::move(busy); }

    // Holds the watcher off for its lifetime; pauses nest.
    class Pause
    {
    public:
        explicit Pause(FolderWatcher &watcher) : m_watcher(watcher) { m_watcher.Suspend(); }
        ~Pause() { m_watcher.Resume(); }
        Pause(const Pause &) = delete;
        Pause &operator=(const Pause &) = delete;

    private:
        FolderWatcher &m_watcher;
    };
    // A pause that outlives a call: Suspend, then Resume, or ResumeFrom with
    // the folder watched as another thread found it meanwhile (TakeSnapshot)
    // as the new starting point, so that this thread looks at no file.
    void Suspend();
    void Resume();
    void ResumeFrom(Snapshot found);

signals:
    // Package files came, went or changed, and have settled.
    void Changed();
    // A look found the package files as they were: nothing to report.
    void Quiet();

private:
    // Watches the folders from the state found (none: as they are now).
    void Start(std::optional<Snapshot> found);
    Snapshot Take() const;
    // Watches the folders as they are now: one that appeared is added, one that went is dropped.
    void Arm();
    void Look();

    QFileSystemWatcher *m_watcher;
    QTimer *m_timer;
    QString m_folder;
    bool m_includeSubfolders = false;
    int m_paused = 0;
    bool m_changedWhilePaused = false;
    Snapshot m_baseline;
    // The last look's files while they differ from the baseline: reported once a look finds them again.
    Snapshot m_changing;
    bool m_seenChanging = false;
    std::function<bool()> m_busy;
};
