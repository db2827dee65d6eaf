#pragma once

#include "catalogue/datamodule_icons.h"
#include "catalogue/datamodule_main.h"
#include "common/unit_globals.h"
#include "settings/datamodule_settings.h"
#include "store/datamodule_play.h"
#include "store/datamodule_screenshots.h"

#include <QString>
#include <QStringList>

// The program's stores, created in the order the start-up needs (the
// catalogue and icon stores read no setting) and destroyed in reverse, after
// every window. The catalogue lists its rows with the icons and store details.
struct TAppStores
{
    // folder: where the databases and settings.xml live (the current directory by default).
    explicit TAppStores(const QString &folder = QString());

    TDataModuleMain catalogue;
    TDataModuleIcons icons;
    TDataModulePlay play;
    TDataModuleScreenshots screenshots;
    TDataModuleSettings settings;
};

// The package names of a list for a store fetch: sorted, each once.
QStringList PackageListOf(const TMainAppViewArr &apps);
