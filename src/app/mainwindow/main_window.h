#pragma once

#include "catalogue/app_row.h"
#include "catalogue/catalogue.h"
#include "common/app_selection.h"
#include "mainwindow/main_actions.h"
#include "store/http_client.h"

#include <QMainWindow>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class QTimer;
class QToolButton;
class AlarmFrame;
class AppListLoader;
class FolderWatcher;
class AppListView;
struct AppListLoad;
class DetailsWindow;
class ScreenshotViewer;
class Ribbon;
class Stores;

// Where the store fetch goes: the real store, or a test's loopback server.
struct StoreEndpoint
{
    QString host = QString::fromLatin1(StoreHost);
    QString caFile;
};

// The program's main window: the folder controls, the app list and the
// commands that scan, fetch, rename, clean up and delete. It is wiring: the
// list, the dialogs and the stores do the work. It owns the details window and
// the screenshot viewer for the whole run, and lends them its list's selection.
class MainWindow : public QMainWindow, public AppSelection
{
    Q_OBJECT

public:
    explicit MainWindow(Stores &stores, const StoreEndpoint &endpoint = StoreEndpoint(),
                       QWidget *parent = nullptr);
    ~MainWindow() override;

    const MainActions &Actions() const { return m_actions; }
    AppListView *Grid() const { return m_grid; }
    DetailsWindow *FormAppInfo() const { return m_formAppInfo; }
    ScreenshotViewer *FormScreenshots() const { return m_formScreenshots; }
    Ribbon *ribbon() const { return m_ribbon; }
    QLineEdit *SearchField() const { return m_editSearch; }
    FolderWatcher *Watcher() const { return m_watcher; }
    QString CurrentDir() const { return m_currentDir; }
    bool IncludeSubdirs() const { return m_includeSubdirs; }
    bool IsFirstActivationPending() const { return m_firstActivation; }

    // Refills the list; with reload it first reads the folder's apps from the catalogue.
    void FillGrid(bool reload);
    void UpdateActionStates();
    // The folder refresh: takes the folder controls, scans when the folder no
    // longer matches the catalogue, refills and recounts. A folder that does
    // not exist empties the list, stores nothing and is reported beside the
    // editor. Async loads on threads of its own and does the rest once it has
    // (ListLoaded); until then the list commands are off and the rows shown
    // stay. Now does it all before it returns. Returns whether it scanned
    // (never for Async, whose scan comes later).
    enum class Load { Async, Now };
    bool RefreshFolder(Load how = Load::Async);
    // An Async refresh is under way.
    bool IsLoading() const;
    // A later start of the program asked for this window.
    void BringToFront();
    // Shows the ribbon or the classic menu and button panel, and remembers the
    // choice. The current folder, its flag and the list stay as they are.
    void SwitchInterface(bool ribbon);
    // Gives the ribbon a theme (0 Azure, 1 Silver), colours the list from it and stores it.
    void ApplyRibbonTheme(int theme);
    // The list's background and alternate rows from the ribbon's look and AlternateRowColors.
    void ApplyListColors();

    // The list's selection, for the details, screenshot and rename windows.
    bool HasApps() const override;
    std::optional<AppRow> SelectedApp() const override;
    void SelectFirstApp() override;
    void SelectLastApp() override;
    void SelectNextApp() override;
    void SelectPreviousApp() override;
    bool IsFirstAppSelected() const override;
    bool IsLastAppSelected() const override;
    void UpdateAppInList(const AppRow &app) override;
    void ReloadList() override;

signals:
    // The first activation (columns, aapt check, first refresh with its load) has run.
    void FirstActivationFinished();
    // An Async refresh has ended: the list, the counts and the commands show its outcome.
    void ListLoaded();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void BuildSurface();
    void ConnectCommands();
    void PlaceWindow();
    void FirstActivation();
    void EndFirstActivation();
    void CheckAaptLocation();
    // The stored aapt, or the one found on the path (then stored); false when neither is there.
    bool TakeKnownAaptLocation();
    bool CanLoadEarly();
    void ShowInterface(bool ribbon);
    void BuildRibbon();
    void FolderEditingFinished(QLineEdit *source);
    void BrowseFolder();
    void SetFolderText(const QString &folder);
    void ShowMissingFolder(bool missing);
    void SetGridSize(bool small);
    void StartAlarm();
    void StopAlarm();
    void AlarmTick();
    void UpdateCounts();
    FolderOptions CurrentFolder() const { return {.Folder = m_currentDir, .IncludeSubfolders = m_includeSubdirs}; }
    // The refresh's part after its load: the scan if the folder changed, the
    // rows (unless shown already) and counts, the folder stored. Returns whether it scanned.
    bool ApplyLoad(AppListLoad load, bool rowsShown);
    // Starts a load, or has it follow the one under way.
    void StartLoad();
    void LaunchLoad();
    // Whether what the loader reads is still wanted.
    bool IsWanted(AppListLoader *loader) const;
    // The rows come before the check has ended: shown, with the commands still off.
    void ShowLoadedRows(AppListLoader *loader);
    void LoadEnded(AppListLoader *loader);
    // The load under way lists what is no longer wanted: its outcome is dropped.
    void CancelLoad();
    // The list changed under the load under way: it loads once more.
    void ReloadIfLoading();
    // Shows the rows, with the counts and the alarm that go with them.
    void ShowApps(AppRows apps);
    void ShowListState();
    // Empties the list and its counts: the editor names no folder.
    void ClearList();
    // The counts in the classic panel, the ribbon and the status bar.
    void ShowCounts();
    void ShowSelectionState();
    // How the last scan, fetch or clean-up ended, in the status bar.
    void ShowLastRun(const QString &text);
    void PositionEmptyNotice();

    // The one place a change of the list's selection goes: the commands'
    // states and the windows that follow the selection.
    void GridSelectionChanged();
    void CreateDetailWindows();
    void ScreenshotsLoadingChanged(bool loading);

    void ScanApkDir();
    void RunScan(bool interactive);
    void RunFetch(const QStringList &packages, bool refetchExisting);
    // After a scan or fetch: the list as the worker's connections left the stores.
    void RefillAfterWorker();
    // The watched folder's package files changed on disk: refreshed as by the command.
    void FolderChangedOnDisk();
    void GetPlayStoreInfos();
    void GetPlayStoreInfoSelected();
    void CleanFiles();
    void DeleteFile();
    void DeleteFiles(const AppRows &apps);
    // The selected rows' full paths, one a line, to the clipboard.
    void CopyPaths();
    // Puts back the journal's last rename or clean-up, after a question.
    void Undo();
    void OpenContainingFolder();
    void ShowItemMenu(const QPoint &globalPos);
    void ViewDetails();
    void ViewScreenshots();
    void RenameFile();
    void MassRename();
    void ShowSettings();
    void ShowAbout();
    void ShowShortcuts();
    void RenameFromDetails(const AppRow &app);
    void FetchFromDetails(const QString &packageName);

    Stores &m_stores;
    const StoreEndpoint m_endpoint;
    MainActions m_actions;

    QString m_currentDir;
    bool m_includeSubdirs = false;
    bool m_firstActivation = true;
    bool m_firstActivationQueued = false;
    bool m_loadedEarly = false; // the first load began as the window was shown
    bool m_gridSmall = false;
    QStringList m_packageList;
    std::optional<int> m_dirCount; // set by the first folder refresh
    int m_knownUnreadable = 0;     // of the files counted in m_dirCount, set with it
    FolderWatcher *m_watcher = nullptr;
    bool m_watchedRefresh = false; // the refresh under way is the watcher's
    QSet<QString> m_knownFailures; // the last scan's lines of files it could not read
    QPointer<AppListLoader> m_loader; // the load under way, if any
    bool m_loadAgain = false;         // asked for while one was under way
    bool m_loadWatched = false;       // the load asked for last is the watcher's refresh
    bool m_watcherHeld = false;       // by the loads under way, until the last has ended
    // Every catalogued file marked present or not by a load (the program's
    // start leaves that to the first).
    bool m_presenceRefreshed = false;
    int m_alarmTicks = 0;

    QMenu *m_operationsMenu = nullptr;
    QMenu *m_itemMenu = nullptr;
    QWidget *m_panelButtons = nullptr;
    Ribbon *m_ribbon = nullptr;
    QLineEdit *m_editDefaultDir = nullptr;
    QToolButton *m_buttonBrowse = nullptr;
    QCheckBox *m_cbInclSubdirs = nullptr;
    QLabel *m_labelDirMissing = nullptr;
    QLabel *m_labelApkDirCount = nullptr;
    QLabel *m_labelApkListCount = nullptr;
    AlarmFrame *m_shapeAlarmApk = nullptr;
    QTimer *m_timerAlarmApkCount = nullptr;
    AppListView *m_grid = nullptr;
    QLabel *m_labelNoFiles = nullptr;
    QLineEdit *m_editSearch = nullptr;
    QLabel *m_statusCounts = nullptr;
    QLabel *m_statusSelection = nullptr;
    QLabel *m_statusLastRun = nullptr;
    DetailsWindow *m_formAppInfo = nullptr;
    ScreenshotViewer *m_formScreenshots = nullptr;
    bool m_gridHadFocus = false;
};
