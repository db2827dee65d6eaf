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

// A base copied out of a bundle; the file is removed with this.
class ExtractedBase
{
public:
    explicit ExtractedBase(const QString &path) : m_path(path) {}
    ~ExtractedBase();
    ExtractedBase(const ExtractedBase &) = delete;
    ExtractedBase &operator=(const ExtractedBase &) = delete;
    const QString &Path() const { return m_path; }
    // The badging of the base when finding it took a run of the tool.
    std::optional<QStringList> Lines;

private:
    QString m_path;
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
    // has no base that can be read; nullptr when cancelled or abandoned.
    std::shared_ptr<ExtractedBase> ExtractBase(const QString &bundle, const QString &aaptLocation, int aaptTimeout,
                                                const CancelCheck &cancel, const CancelCheck &abandon,
                                                qint64 maxBytes = MaxBundleBaseBytes);

    static QString FolderPrefix();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_path;
};
