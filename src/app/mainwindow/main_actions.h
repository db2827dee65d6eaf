#pragma once

#include <QKeySequence>
#include <QString>

class QAction;
class QActionGroup;
class QObject;

// The main window's commands. Menu, buttons and the ribbon are views over these
// same actions, so a command is enabled, checked and named in one place.
struct TMainActions
{
    explicit TMainActions(QObject *owner);

    QAction *AcScanApkDir;
    QAction *AcGetPlayStoreInfos;
    QAction *AcGetPlayStoreInfoSelected; // the item menu's fetch of the selected app
    QAction *AcCleanFiles;
    QAction *AcDeleteFile;
    QAction *AcRefresh;
    QAction *AcFileExit;
    QAction *AcChooseApkDir;
    QAction *AcDisplayColumns;
    QAction *AcGridSize16;
    QAction *AcGridSize32;
    QActionGroup *GridSizeGroup;
    QAction *AcViewDetails;
    QAction *AcViewScreenshots;
    QAction *AcRenameFile;
    QAction *AcMassRename;
    QAction *AcHelpAbout;
    QAction *AcSettings;
    QAction *AcSwitchInterfaceToClassic;
    QAction *AcSwitchInterfaceToRibbon;
    QActionGroup *InterfaceGroup;
};

// "Caption (Shortcut)": what a tooltip shows for a command with a shortcut.
QString ToolTipWithShortcut(const QString &caption, const QKeySequence &shortcut);
