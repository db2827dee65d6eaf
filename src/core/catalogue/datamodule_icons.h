#pragma once

#include "common/sqlite_db.h"
#include "common/store_seams.h"

#include <QByteArray>
#include <QImage>
#include <QString>

// The icon store, IconCache.db3: one icon per package, unscaled and fitted to 16 and 32 pixels.
class TDataModuleIcons : public TPackageIconStore
{
public:
    static constexpr int DbVersion = 47;
    // A larger icon entry is not taken out of a package: no real icon comes near it.
    static constexpr qint64 MaxIconEntrySize = 16 * 1024 * 1024;

    // Opens or creates IconCache.db3 in the folder (the current directory by default).
    explicit TDataModuleIcons(const QString &folder = QString());

    QString DatabaseFile() const { return m_conn.FileName(); }
    Sqlite::TConnection &Connection() { return m_conn; }

    // column is "PackageName" or "IconHash".
    bool IconExists(const QString &column, const QString &value);
    bool HasIcon(const QString &packageName) override;
    // Takes the named entry out of the package and stores it; an entry that is
    // missing, too large or not an image stores nothing.
    void StoreIconFromApk(const QString &apkFile, const QString &iconLocation, const QString &packageName);
    // Stores an icon when the bytes hold a recognised, decodable image.
    void StoreIcon(const QString &packageName, QByteArray bytes) override;
    // Null images when the package has no icon.
    QImage LoadIcon16(const QString &packageName);
    QImage LoadIcon32(const QString &packageName);
    QImage LoadIcon(const QString &packageName, bool forceScale, int boxWidth, int boxHeight);

private:
    void CheckSchema();
    void CreateSchema();

    Sqlite::TConnection m_conn;
};
