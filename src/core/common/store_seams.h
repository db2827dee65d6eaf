#pragma once

#include "catalogue/app_row.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>

// The two places where the catalogue and the store information meet. Each
// subsystem knows the other only through these, so neither includes the other;
// the icon store and the store database implement them, and the wiring of the
// stores connects them.

// What the catalogue's app list reads for the store fields of a package.
class StoreFieldsSource
{
public:
    virtual ~StoreFieldsSource() = default;
    // Copies the package's store details into the view; leaves it as it was without any.
    virtual void FillStoreFields(const QString &packageName, AppRow &view) = 0;
    // Around the lookups of one list, so that they share one read transaction.
    virtual void BeginListRead() {}
    virtual void EndListRead() {}
    // Another source of the same details, for the thread that calls it: a long list looks
    // them up on several threads at once.
    virtual std::unique_ptr<StoreFieldsSource> OpenAnother() const = 0;
};

// Where the app list on screen takes the icons of its packages from.
class ListIconSource
{
public:
    virtual ~ListIconSource() = default;
    // The icon, fitted to 16 or 32 pixels, of each named package that has one, as the
    // bitmap's bytes.
    virtual QHash<QString, QByteArray> LoadListIcons(const QStringList &packageNames, int pixels) = 0;
};

// Where the store fetch puts the store's icon of a package without one.
class PackageIconStore
{
public:
    virtual ~PackageIconStore() = default;
    virtual bool HasIcon(const QString &packageName) = 0;
    // Stores an icon when the bytes hold a recognised, decodable image.
    virtual void StoreIcon(const QString &packageName, QByteArray bytes) = 0;
};

// Opens the icon store of a work folder (the current directory when empty) on the calling
// thread, for a worker of the store subsystem that opens its own connections; the wiring of
// the stores defines it.
std::unique_ptr<PackageIconStore> OpenPackageIconStore(const QString &workDir);
