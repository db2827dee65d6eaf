#pragma once

#include "common/unit_globals.h"

#include <QByteArray>
#include <QString>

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
