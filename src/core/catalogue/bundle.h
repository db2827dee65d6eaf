#pragma once

#include "common/cancel_check.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <optional>

// Split-APK bundles (.apks, .xapk, .apkm): ZIP archives that hold a base APK
// and its splits. A bundle is read through its base, copied out to a private
// temporary file.

// "apk", "apks", "xapk" or "apkm" by the file name's extension (any letter
// case); empty for any other name.
QString PackageFileKind(const QString &fileName);
bool IsBundleFile(const QString &fileName);

// The largest base APK copied out of a bundle.
inline constexpr qint64 MaxBundleBaseBytes = qint64(1) << 30;

// A base copied out of a bundle; the file is removed with this.
class TExtractedBase
{
public:
    explicit TExtractedBase(const QString &path) : m_path(path) {}
    ~TExtractedBase();
    TExtractedBase(const TExtractedBase &) = delete;
    TExtractedBase &operator=(const TExtractedBase &) = delete;
    const QString &Path() const { return m_path; }
    // The badging of the base when finding it took a run of the tool.
    std::optional<QStringList> Lines;

private:
    QString m_path;
};

// The private folder (mode 0700) that the bases of one scan are copied to,
// removed with this. Its name carries the process id, so that the folders
// left by a process that crashed are removed when the next one is made.
class TBundleScratch
{
public:
    // Under parent, or the system's temporary folder when parent is empty.
    // Throws TQuillboxError when the folder cannot be made.
    explicit TBundleScratch(const QString &parent = QString());
    ~TBundleScratch();
    TBundleScratch(const TBundleScratch &) = delete;
    TBundleScratch &operator=(const TBundleScratch &) = delete;
    const QString &Path() const { return m_path; }

    // Copies the bundle's base APK into the folder: the entry "base.apk", else
    // the split that manifest.json names as base, else the one APK whose badging
    // has no split attribute. Throws TFileError with the reason when the bundle
    // has no base that can be read; nullptr when cancelled or abandoned.
    std::shared_ptr<TExtractedBase> ExtractBase(const QString &bundle, const QString &aaptLocation, int aaptTimeout,
                                                const TCancelCheck &cancel, const TCancelCheck &abandon,
                                                qint64 maxBytes = MaxBundleBaseBytes);

    static QString FolderPrefix();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_path;
};
