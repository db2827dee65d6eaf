#pragma once

#include "catalogue/badging.h"
#include "catalogue/icon_xml.h"
#include "common/sqlite_db.h"
#include "common/store_seams.h"

#include <QByteArray>
#include <QMap>
#include <QString>

#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

// The icon entries that a package's badging names.
struct IconChoice
{
    QString Location;                 // of the application line
    QMap<int, QString> ByDensity;     // of the application-icon-NNN lines
    // The bundle a base was copied out of: its density splits may hold the rasters.
    QString Bundle;
};

// An icon as stored: the package's image, fitted to 16 and 32 pixels as BMP, and its hash.
struct EncodedIcon
{
    QByteArray Bytes;
    QByteArray Small;
    QByteArray Large;
    QString Hash;
};

// What StoreIconFromApk stores, chosen and encoded away from the store's connection.
struct PreparedIcon
{
    std::optional<EncodedIcon> Encoded; // none: no entry gave a picture
    QString Choice;                     // which entry gave it and why, or why none did
    std::exception_ptr Error;           // what choosing threw, thrown again when it is stored
};

// The icon store, IconCache.db3: one icon per package, unscaled and fitted to 16 and 32 pixels.
class IconStore : public PackageIconStore, public ListIconSource
{
public:
    static constexpr int DbVersion = 47;
    // A larger icon entry is not taken out of a package: no real icon comes near it.
    static constexpr qint64 MaxIconEntrySize = 16 * 1024 * 1024;
    // An icon held as XML is drawn this large: 48 dp on the densest screens (640 dpi).
    static constexpr int DrawnIconSize = 192;
    // The print of the platform's resource table is some 34 MiB.
    static constexpr qint64 MaxFrameworkTableOutput = 128 * 1024 * 1024;
    // The platform's compiled table (some 32 MiB today), read whole.
    static constexpr qint64 MaxFrameworkTableSize = 128 * 1024 * 1024;

    // Opens or creates IconCache.db3 in the folder (the current directory by default).
    explicit IconStore(const QString &folder = QString());

    QString DatabaseFile() const { return m_conn.FileName(); }
    Sqlite::Connection &connection() { return m_conn; }

    // column is "PackageName" or "IconHash".
    bool IconExists(const QString &column, const QString &value);
    bool HasIcon(const QString &packageName) override;
    // Takes the named entry out of the package and stores it; an entry that is
    // missing, too large or not an image stores nothing.
    void StoreIconFromApk(const QString &apkFile, const QString &iconLocation, const QString &packageName);
    // Stores the sharpest icon the package offers: the densest raster of the
    // choice's densities, else its location's image; an icon held as compiled XML
    // (adaptive or vector) is drawn with aapt's help, within IconDrawBudget and
    // until aapt.Cancel answers true, else the densest raster of the same name in
    // another folder is taken. Nothing is stored when none of
    // these gives a picture. Throws FileError when the file is no ZIP archive.
    void StoreIconFromApk(const QString &apkFile, const IconChoice &choice, const QString &packageName,
                          const AaptTool &aapt = {});
    // StoreIconFromApk in two halves: the choice, reading, drawing and encoding,
    // which touches no connection and may run on any thread (the platform's
    // resources are read once per store, under a lock); and the write and the
    // choice's report, on the store's own thread.
    PreparedIcon PrepareIconFromApk(const QString &apkFile, const IconChoice &choice, const AaptTool &aapt = {});
    void StorePreparedIcon(const QString &packageName, const PreparedIcon &icon);
    // Told, for every package whose icon is looked for, which entry gave it and why
    // (or why none did). Called on the thread that stores; set before a scan starts.
    using ChoiceReport = std::function<void(const QString &packageName, const QString &choice)>;
    void SetChoiceReport(ChoiceReport report) { m_report = std::move(report); }
    // The platform's resources that drawings refer to, read with aapt once for this store.
    static QString FrameworkResFile();
    std::shared_ptr<const ResourceTable> FrameworkResources(const AaptTool &aapt);
    // Stores an icon when the bytes hold a recognised, decodable image.
    void StoreIcon(const QString &packageName, QByteArray bytes) override;
    // The stored bitmaps of 16 and 32 pixels and the icon as it came; empty when the
    // package has none. A row without its 32-pixel copy gets it now.
    QByteArray LoadIcon16(const QString &packageName);
    QByteArray LoadIcon32(const QString &packageName);
    QByteArray LoadIcon(const QString &packageName);
    // Read in one transaction.
    QHash<QString, QByteArray> LoadListIcons(const QStringList &packageNames, int pixels) override;

private:
    // StoreIcon; whether the bytes were stored.
    bool StoreIconBytes(const QString &packageName, QByteArray bytes);
    // None when the bytes hold no recognised, decodable image.
    static std::optional<EncodedIcon> EncodeIcon(QByteArray bytes);
    void WriteIcon(const QString &packageName, const EncodedIcon &icon);
    // PrepareIconFromApk, throwing.
    PreparedIcon ChooseIcon(const QString &apkFile, const IconChoice &choice, const AaptTool &aapt);
    void CheckSchema();
    void CreateSchema();

    void Report(const QString &packageName, const QString &choice) const;

    Sqlite::Connection m_conn;
    ChoiceReport m_report;
    std::mutex m_frameworkLock;
    std::shared_ptr<const ResourceTable> m_framework;
};
