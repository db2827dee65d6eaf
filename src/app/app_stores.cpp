/*
 * Builds every store on the same folder, then links the catalogue to the icon and play stores once
 * all members exist; also reduces app rows to package names.
 */
#include "app_stores.h"

TAppStores::TAppStores(const QString &folder)
    : catalogue(folder), icons(folder), play(folder), screenshots(play, folder), settings(folder)
{
    catalogue.SetIconStore(&icons);
    catalogue.SetPlayStore(&play);
}

QStringList PackageListOf(const TMainAppViewArr &apps)
{
    QStringList packages;
    packages.reserve(apps.size());
    for (const TMainAppView &app : apps)
        packages << app.PackageName;
    packages.sort();
    packages.removeDuplicates();
    return packages;
}
