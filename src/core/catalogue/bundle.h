#pragma once

#include "catalogue/package_files.h"
#include "common/cancel_check.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <optional>

// Split-APK bundles (.apks, .xapk, .apkm): ZIP archives that hold a base APK
// and its splits. A bundle is read through its base, copied out to a private
// temporary file.

// The largest base APK copied out of a bundle.
inline constexpr qint64 MaxBundleBaseBytes = qint64(1) << 30;
// The most copied out of one bundle in all, while its base is looked for.
inline constexpr qint64 MaxBundleCopiedBytes = 2 * MaxBundleBaseBytes;
// The largest density split of a bundle read into memory for its icon.
inline constexpr qint64 MaxDensitySplitBytes = 64 * 1024 * 1024;
// The most APKs of one bundle copied out and read while its base is looked for.
inline constexpr int MaxBundleApksTried = 256;
// The most that the bases of one scan take at once in the temporary folder;
// they also take no more than half of what is free there.
inline constexpr qint64 MaxScratchBytes = 2 * MaxBundleBaseBytes;

// What looking for the base of one bundle may cost; past it the bundle fails.
struct BundleLimits
{
    qint64 MaxBaseBytes = MaxBundleBaseBytes;
    qint64 MaxCopiedBytes = MaxBundleCopiedBytes;
    int MaxApksTried = MaxBundleApksTried;
};

class ScratchRoom;

// A base copied out of a bundle; the file is removed with this, and the room
// it took in the temporary folder given back.
class ExtractedBase
{
public:
    ExtractedBase(const QString &path, std::shared_ptr<ScratchRoom> room, qint64 bytes);
    ~ExtractedBase();
    ExtractedBase(const ExtractedBase &) = delete;
    ExtractedBase &operator=(const ExtractedBase &) = delete;
    const QString &Path() const { return m_path; }
    // The badging of the base when finding it took a run of the tool.
    std::optional<QStringList> Lines;
    // The file names of every APK the bundle holds (the base among them), for the
    // ABIs that its splits are for.
    QStringList ApkNames;

private:
    friend class BundleScratch;
    QString m_path;
    std::shared_ptr<ScratchRoom> m_room;
    qint64 m_bytes;       // the room taken
    qint64 m_written = 0; // what its file has on disk
};

// The private folder (mode 0700) that the bases of one scan are copied to,
// removed with this. Its name carries the process id, so that the folders
// left by a process that crashed are removed when the next one is made.
class BundleScratch
{
public:
    // Under parent, or the system's temporary folder when parent is empty.
    // Throws QuillboxError when the folder cannot be made.
    explicit BundleScratch(const QString &parent = QString());
    ~BundleScratch();
    BundleScratch(const BundleScratch &) = delete;
    BundleScratch &operator=(const BundleScratch &) = delete;
    const QString &Path() const { return m_path; }

    // Copies the bundle's base APK into the folder: the entry "base.apk", else
    // the split that manifest.json names as base, else the one APK whose badging
    // has no split attribute. Throws FileError with the reason when the bundle
    // has no base that can be read, or it cannot be copied out; nullptr when
    // cancelled or abandoned. Safe to call from several threads at once.
    //
    // The bases in the folder take no more than their share of its free space:
    // a base that does not fit beside the others waits for room, and one that
    // would not fit alone fails. order is the file's place in the scan (files
    // are stored in that order, which gives their bases' room back): the base of
    // the file stored next (see Reach) never waits for room held by later ones.
    std::shared_ptr<ExtractedBase> ExtractBase(const QString &bundle, const QString &aaptLocation, int aaptTimeout,
                                                const CancelCheck &cancel, const CancelCheck &abandon, int order = 0,
                                                const BundleLimits &limits = {});

    // Every file before order is stored: the base of the file at order may take
    // room that the bases of later files hold.
    void Reach(int order);

    static QString FolderPrefix();
    // Removes the folders under parent (as above) left by processes that are gone,
    // as making one does.
    static void RemoveStale(const QString &parent = QString());

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_path;
    std::shared_ptr<ScratchRoom> m_room; // shared with the bases, which may outlive this
};
