#pragma once

#include <QCoreApplication>
#include <QKeySequence>
#include <QString>

class QAction;
class QActionGroup;
class QObject;

// The main window's commands. Menu, buttons and the ribbon are views over these
// same actions, so a command is enabled, checked and named in one place.
struct MainActions
{
    Q_DECLARE_TR_FUNCTIONS(MainActions)

public:
    explicit MainActions(QObject *owner);

    QAction *AcScanApkDir;
    QAction *AcGetPlayStoreInfos;
    QAction *AcGetPlayStoreInfoSelected; // the item menu's fetch of the selected app
    QAction *AcViewDetails;
    QAction *AcViewScreenshots;
    QAction *AcRenameFile;
    QAction *AcMassRename;
    QAction *AcCleanFiles;
    QAction *AcDeleteFile;
    QAction *AcRefresh;
    QAction *AcSettings;
    QAction *AcHelpAbout;
    QAction *AcHelpShortcuts; // the list of these commands' keys
    QAction *AcFileExit;
    QAction *AcChooseApkDir;
    QAction *AcFind;      // to the list's search field
    QAction *AcSelectAll; // every row of the list
    QAction *AcCopyPaths; // the selected files' paths to the clipboard
    QAction *AcUndo;      // puts back the last rename or clean-up
    QAction *AcOpenFolder; // the file manager on the folder of the app with the cursor
    QAction *AcDisplayColumns;
    QAction *AcGridSize16;
    QAction *AcGridSize32;
    QActionGroup *GridSizeGroup;
    QAction *AcSwitchInterfaceToClassic;
    QAction *AcSwitchInterfaceToRibbon;
    QActionGroup *InterfaceGroup;
};

// A second menu entry for an action under a caption of its own: it runs the
// action, follows its enabled state and shows its shortcut without owning it.
QAction *MenuAlias(QAction *action, const QString &caption, QObject *owner);

// A caption as shown: "&&" as "&", and no other "&" (which marks the mnemonic).
QString WithoutMnemonic(const QString &text);
// The command's name in a tooltip or a list: without its mnemonic, its "..." and a menu entry's shortcut.
QString CommandCaption(const QString &text);

// "Caption (Shortcut)": what a tooltip shows for a command with a shortcut.
QString ToolTipWithShortcut(const QString &caption, const QKeySequence &shortcut);
