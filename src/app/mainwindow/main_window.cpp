/*
 * Runs the main window: it builds the classic panel, the ribbon and the list, and carries out the
 * commands on the listed folder. The folder field and the subfolder box say what is wanted,
 * m_currentDir and m_includeSubdirs what is listed, and RefreshFolder takes the first over into
 * the second. A refresh normally reads in a loader thread: the rows are shown as soon as they are
 * read, and LoadEnded then either accepts them or runs a scan. Changes to files run with the
 * folder watcher paused, and afterwards bring list, counts and enabled commands up to date. Nearly
 * all work on the stores goes through Guarded, which keeps exceptions out of Qt's event loop.
 */
#include "mainwindow/main_window.h"

#include "stores.h"

#include "catalogue/package_files.h"
#include "catalogue/scan_dialog.h"
#include "catalogue/clean_up.h"
#include "catalogue/journal.h"
#include "common/guard.h"
#include "common/line_breaks.h"
#include "common/prompt.h"
#include "common/window_position.h"
#include "details/details_window.h"
#include "details/screenshot_viewer.h"
#include "mainwindow/alarm_frame.h"
#include "mainwindow/app_list_loader.h"
#include "mainwindow/folder_watcher.h"
#include "mainwindow/app_list_view.h"
#include "mainwindow/about_dialog.h"
#include "mainwindow/settings_dialog.h"
#include "mainwindow/undo_report.h"
#include "mainwindow/shortcuts_dialog.h"
#include "renaming/rename_dialog.h"
#include "renaming/mass_rename_dialog.h"
#include "ribbon/ribbon.h"
#include "store/fetch_dialog.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QCloseEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QScopedValueRollback>
#include <QScreen>
#include <QStatusBar>
#include <QKeyEvent>
#include <QStandardPaths>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Fits a screen of 800 x 600 with the window's frame and a panel.
constexpr int MinimumWidth = 780;
constexpr int MinimumHeight = 440;
constexpr int ButtonPanelHeight = 106;
// The alarm needs five ticks to come to rest, so it flashes for about 2.5 seconds.
constexpr int AlarmIntervalMs = 500;
constexpr qsizetype MaxStatusListLines = 20;
constexpr qsizetype MaxConfirmNames = 10;

const QString Caption = QStringLiteral("Quillbox");
// The macro only marks the text for translation. It is looked up by tr where it is shown, so these
// constants may be set up before a translator is installed.
const char *const BrowseCaption = QT_TRANSLATE_NOOP("MainWindow", "Browse for Folder containing apk files");
const char *const EmptyListNotice =
    QT_TRANSLATE_NOOP("MainWindow", "No files displayed.\r\nPlease select a directory\r\nwith .apk files from above.");
const char *const LoadingNotice = QT_TRANSLATE_NOOP("MainWindow", "Loading ...");
const char *const MissingFolderText =
    QT_TRANSLATE_NOOP("MainWindow", "The Directory that has been entered does not exist. Please correct the entry.");

// A free function has no tr of its own, so the context is named by hand. It has to stay
// "MainWindow" for the text to be found among the window's translations.
QString DirCountText(int count)
{
    return QCoreApplication::translate("MainWindow", "APK Files in Dir: %1").arg(count);
}

QString ListCountText(qsizetype count)
{
    return QCoreApplication::translate("MainWindow", "APK Files in List: %1").arg(count);
}

// A symbolic link to a folder counts as a folder, as QFileInfo follows it.
bool IsExistingFolder(const QString &folder)
{
    return !folder.isEmpty() && QFileInfo(folder).isDir();
}

// The folder a drop names: one local folder, or the folder of one APK file or bundle.
QString DroppedFolder(const QMimeData *data)
{
    // An empty result means that the drop is not ours. Two folders at once are refused, as only
    // one can be listed; "/data/apps/a.apk" gives "/data/apps", and a file of another kind gives
    // nothing.
    const QList<QUrl> urls = data ? data->urls() : QList<QUrl>();
    if (urls.size() != 1 || !urls.first().isLocalFile())
        return QString();
    const QFileInfo dropped(urls.first().toLocalFile());
    if (dropped.isDir())
        return dropped.absoluteFilePath();
    if (dropped.isFile() && !PackageFileKind(dropped.fileName()).isEmpty())
        return dropped.absolutePath();
    return QString();
}

} // namespace

// The order of the steps matters. The surface needs the actions, the ribbon needs the list and the
// layout from BuildSurface, and ConnectCommands needs the controls of both. PlaceWindow asks the
// ribbon for its width, so it comes after BuildRibbon. No folder is read here: that starts with
// the first showEvent.
MainWindow::MainWindow(Stores &stores, const StoreEndpoint &endpoint, QWidget *parent)
    : QMainWindow(parent), m_stores(stores), m_endpoint(endpoint), m_actions(this)
{
    setObjectName(QStringLiteral("FormMain"));
    setWindowTitle(Caption);
    setMinimumSize(MinimumWidth, MinimumHeight);
    KeepWindowsOnScreen(this);
    setAcceptDrops(true);
    m_watcher = new FolderWatcher(this);
    BuildSurface();

    // The classic controls hold the folder and the flag; filled before their
    // change signals are connected, so that filling them starts nothing.
    Guarded(this, [&] {
        m_editDefaultDir->setText(QDir::toNativeSeparators(m_stores.settings().GetAppFilePath()));
        m_cbInclSubdirs->setChecked(m_stores.settings().GetRecurseSubdirs());
    });
    // Taken from the controls, so that field and listed folder agree from the start. Were they
    // different, the watcher's busy check would hold back changes, and leaving the field unchanged
    // would start a refresh.
    m_currentDir = m_editDefaultDir->text().trimmed();
    m_includeSubdirs = m_cbInclSubdirs->isChecked();

    BuildRibbon();
    ConnectCommands();
    PlaceWindow();

    // These values hold when the settings cannot be read: large icons and the ribbon.
    bool small = false;
    bool ribbon = true;
    Guarded(this, [&] {
        small = m_stores.settings().GetGridSizeSmall();
        ribbon = m_stores.settings().GetRibbonInterface();
    });
    (small ? m_actions.AcGridSize16 : m_actions.AcGridSize32)->setChecked(true);
    SetGridSize(small);
    CreateDetailWindows();

    // The stored theme colours the list in either interface; the ribbon
    // keeps its look while the classic surface shows.
    RibbonTheme theme = RibbonTheme::Silver;
    Guarded(this, [&] { theme = m_stores.settings().GetRibbonTheme(); });
    ApplyRibbonTheme(static_cast<int>(theme));
    ShowInterface(ribbon);
    UpdateActionStates();
}

// The parts are taken down in a fixed order: the loader thread first, then the two windows that
// use this one as their selection, then the signals of the remaining children.
MainWindow::~MainWindow()
{
    // A load reads through connections of its own and reports to no one: it
    // ends soon, and must not outlive the window whose list it fills.
    if (m_loader) {
        // The interruption is asked for before the wait, otherwise closing would take as long as
        // the whole load.
        m_loader->requestInterruption();
        m_loader->wait();
    }
    // Before this window's own parts go: they hold its selection, and the viewer
    // stops its worker (and reports it) on the way out.
    delete m_formScreenshots;
    // GridSelectionChanged tests both pointers before it uses them, so they are cleared as soon as
    // their windows are gone.
    m_formScreenshots = nullptr;
    delete m_formAppInfo;
    m_formAppInfo = nullptr;
    // QWidget's destructor closes the window, which moves the focus: a focused
    // editor would then report editing finished to a window that is gone.
    for (QObject *child : findChildren<QObject *>())
        child->disconnect(this);
}

// Creates the widgets of the classic interface and those both interfaces share: search row, list,
// status bar and item menu. Apart from the aliases it connects no commands, so the constructor can
// fill the controls afterwards without starting a refresh.
void MainWindow::BuildSurface()
{
    // The menu bar.
    QMenu *fileMenu = menuBar()->addMenu(tr("&File"));
    fileMenu->setObjectName(QStringLiteral("MenuFile"));
    fileMenu->addAction(m_actions.AcSettings);
    fileMenu->addAction(m_actions.AcRefresh);
    QMenu *sizeMenu = fileMenu->addMenu(tr("&Icon Size"));
    sizeMenu->addAction(m_actions.AcGridSize16);
    sizeMenu->addAction(m_actions.AcGridSize32);
    fileMenu->addSeparator();
    fileMenu->addAction(m_actions.AcFileExit);

    m_operationsMenu = menuBar()->addMenu(tr("&Operations"));
    m_operationsMenu->setObjectName(QStringLiteral("MenuOperations"));
    m_operationsMenu->addAction(m_actions.AcScanApkDir);
    m_operationsMenu->addAction(m_actions.AcGetPlayStoreInfos);
    m_operationsMenu->addAction(m_actions.AcCleanFiles);
    m_operationsMenu->addAction(m_actions.AcMassRename);
    m_operationsMenu->addSeparator();
    m_operationsMenu->addAction(m_actions.AcViewDetails);
    m_operationsMenu->addAction(m_actions.AcViewScreenshots);
    // An alias because the caption differs from the action's own. It shows the key F2 but does not
    // register it, as a second action with the same key would make the shortcut ambiguous.
    m_operationsMenu->addAction(MenuAlias(m_actions.AcRenameFile, tr("&Rename Selected App..."), this));
    m_operationsMenu->addAction(m_actions.AcOpenFolder);
    m_operationsMenu->addSeparator();
    m_operationsMenu->addAction(m_actions.AcDeleteFile);

    QMenu *editMenu = menuBar()->addMenu(tr("&Edit"));
    editMenu->setObjectName(QStringLiteral("MenuEdit"));
    editMenu->addAction(m_actions.AcUndo);
    editMenu->addSeparator();
    editMenu->addAction(m_actions.AcFind);
    editMenu->addAction(m_actions.AcSelectAll);
    editMenu->addAction(m_actions.AcCopyPaths);

    QMenu *helpMenu = menuBar()->addMenu(tr("&Help"));
    helpMenu->setObjectName(QStringLiteral("MenuHelp"));
    helpMenu->addAction(m_actions.AcHelpShortcuts);
    helpMenu->addAction(m_actions.AcHelpAbout);
    // The shortcuts work from anywhere in the window, also while the menu bar
    // is hidden behind the ribbon. Del and Ctrl+A belong to the list alone.
    addActions({m_actions.AcScanApkDir, m_actions.AcGetPlayStoreInfos, m_actions.AcViewDetails,
                m_actions.AcViewScreenshots, m_actions.AcRenameFile, m_actions.AcMassRename, m_actions.AcCleanFiles,
                m_actions.AcRefresh, m_actions.AcSettings, m_actions.AcHelpShortcuts, m_actions.AcHelpAbout,
                m_actions.AcFileExit,
                m_actions.AcChooseApkDir, m_actions.AcFind, m_actions.AcUndo});

    // The button panel.
    auto *central = new QWidget(this);
    auto *outer = new QVBoxLayout(central);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto *panel = new QWidget(central);
    m_panelButtons = panel;
    panel->setObjectName(QStringLiteral("PanelButtons"));
    panel->setFixedHeight(ButtonPanelHeight);
    auto *grid = new QGridLayout(panel);
    grid->setContentsMargins(8, 6, 8, 6);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(4);

    auto *labelDir = new QLabel(tr("Select &Directory:"), panel);
    m_editDefaultDir = new QLineEdit(panel);
    m_editDefaultDir->setObjectName(QStringLiteral("EditDefaultDir"));
    m_editDefaultDir->setClearButtonEnabled(false);
    // A line edit takes drops itself and would insert the dropped address as text. The filter sees
    // the event first and opens the folder instead.
    m_editDefaultDir->installEventFilter(this);
    labelDir->setBuddy(m_editDefaultDir);
    m_buttonBrowse = new QToolButton(panel);
    m_buttonBrowse->setObjectName(QStringLiteral("ButtonBrowseDir"));
    m_buttonBrowse->setDefaultAction(m_actions.AcChooseApkDir);
    // Set after the default action, because setDefaultAction puts the action's own icon on the
    // button.
    m_buttonBrowse->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
    m_buttonBrowse->setToolButtonStyle(Qt::ToolButtonIconOnly);
    auto *dirRow = new QHBoxLayout;
    dirRow->setSpacing(2);
    dirRow->addWidget(m_editDefaultDir, 1);
    dirRow->addWidget(m_buttonBrowse);

    m_cbInclSubdirs = new QCheckBox(tr("&Include Subdirectories"), panel);
    m_cbInclSubdirs->setObjectName(QStringLiteral("cbInclSubdirs"));
    // A bar across the window between the panel and the list, shown while
    // the editor names a folder that does not exist.
    m_labelDirMissing = new QLabel(central);
    m_labelDirMissing->setObjectName(QStringLiteral("LabelDirMissing"));
    m_labelDirMissing->setTextFormat(Qt::PlainText);
    m_labelDirMissing->setWordWrap(true);
    m_labelDirMissing->setContentsMargins(8, 4, 8, 4);
    m_labelDirMissing->setStyleSheet(
        QStringLiteral("QLabel { color: #800000; background: #FFE4E1; border-top: 1px solid #E0A0A0; }"));
    m_labelDirMissing->hide();

    // No number until the first folder refresh has counted.
    m_labelApkDirCount = new QLabel(tr("APK Files in Dir:"), panel);
    m_labelApkDirCount->setObjectName(QStringLiteral("LabelApkDirCount"));
    m_labelApkListCount = new QLabel(tr("APK Files in List:"), panel);
    m_labelApkListCount->setObjectName(QStringLiteral("LabelApkListCount"));
    for (QLabel *label : {m_labelApkDirCount, m_labelApkListCount})
        label->setAlignment(Qt::AlignCenter);

    // The default action gives the button its text, tooltip and enabled state and keeps them up to
    // date, so UpdateActionStates never has to touch a button.
    auto makeButton = [panel](QAction *action, const QString &name) {
        auto *button = new QToolButton(panel);
        button->setObjectName(name);
        button->setDefaultAction(action);
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        button->setMinimumHeight(25);
        return button;
    };
    QToolButton *buttonFetch = makeButton(m_actions.AcGetPlayStoreInfos, QStringLiteral("ButtonGetPlayStoreInfos"));
    QToolButton *buttonScan = makeButton(m_actions.AcScanApkDir, QStringLiteral("ButtonScanApkDir"));
    QToolButton *buttonScreenshots = makeButton(m_actions.AcViewScreenshots, QStringLiteral("ButtonViewScreenshots"));
    QToolButton *buttonDetails = makeButton(m_actions.AcViewDetails, QStringLiteral("ButtonViewDetails"));
    QToolButton *buttonRename = makeButton(m_actions.AcRenameFile, QStringLiteral("ButtonRenameFile"));
    QToolButton *buttonMassRename = makeButton(m_actions.AcMassRename, QStringLiteral("ButtonMassRename"));
    QToolButton *buttonClean = makeButton(m_actions.AcCleanFiles, QStringLiteral("ButtonCleanFiles"));
    QToolButton *buttonColumns = makeButton(m_actions.AcDisplayColumns, QStringLiteral("ButtonDisplayColumns"));
    // The alarm frame takes the scan button into itself, so the frame goes into the grid in place
    // of the button, and the button is not passed to framed below.
    m_shapeAlarmApk = new AlarmFrame(buttonScan, panel);
    m_shapeAlarmApk->setObjectName(QStringLiteral("ShapeAlarmApk"));
    // The other buttons get the same outer margins, so the rows line up.
    auto framed = [panel](QWidget *button) {
        auto *holder = new QWidget(panel);
        auto *layout = new QHBoxLayout(holder);
        layout->setContentsMargins(4, 4, 4, 4);
        layout->addWidget(button);
        return holder;
    };

    // Folder | fetch, clean-up, dir count | scan, columns, list count |
    // details, screenshots | rename, mass rename.
    grid->addWidget(labelDir, 0, 0);
    grid->addLayout(dirRow, 1, 0);
    grid->addWidget(m_cbInclSubdirs, 2, 0);
    grid->addWidget(framed(buttonFetch), 0, 1);
    grid->addWidget(framed(buttonClean), 1, 1);
    grid->addWidget(m_labelApkDirCount, 2, 1);
    grid->addWidget(m_shapeAlarmApk, 0, 2);
    grid->addWidget(framed(buttonColumns), 1, 2);
    grid->addWidget(m_labelApkListCount, 2, 2);
    grid->addWidget(framed(buttonDetails), 0, 3);
    grid->addWidget(framed(buttonScreenshots), 1, 3);
    grid->addWidget(framed(buttonRename), 0, 4);
    grid->addWidget(framed(buttonMassRename), 1, 4);
    grid->setColumnStretch(0, 1);
    // At the minimum width of 780 the four columns of 125, four gaps of 8 and the margins of 2 x 8
    // use 548, which leaves at most 232 for the folder column. That column has the only stretch
    // and takes whatever a wider window adds.
    for (int column = 1; column <= 4; ++column)
        grid->setColumnMinimumWidth(column, 125);
    outer->addWidget(panel);
    outer->addWidget(m_labelDirMissing);

    // The search over the list, shared by both interfaces.
    auto *searchRow = new QHBoxLayout;
    searchRow->setContentsMargins(6, 3, 6, 3);
    auto *labelSearch = new QLabel(tr("Fi&nd:"), central);
    m_editSearch = new QLineEdit(central);
    m_editSearch->setObjectName(QStringLiteral("EditSearch"));
    m_editSearch->setPlaceholderText(tr("Label, package or file name"));
    m_editSearch->setClearButtonEnabled(true);
    m_editSearch->installEventFilter(this);
    labelSearch->setBuddy(m_editSearch);
    searchRow->addWidget(labelSearch);
    searchRow->addWidget(m_editSearch, 1);
    outer->addLayout(searchRow);

    // The list, with the notice of an empty list over its centre.
    m_grid = new AppListView(central);
    m_grid->setObjectName(QStringLiteral("GridMain"));
    m_grid->Model()->SetIconSource(&m_stores.icons());
    m_grid->installEventFilter(this);
    // These three actions have a shortcut context limited to a widget and its children. Adding
    // them to the list is what makes their keys work while the list has the focus.
    m_grid->addAction(m_actions.AcDeleteFile);
    m_grid->addAction(m_actions.AcSelectAll);
    m_grid->addAction(m_actions.AcCopyPaths);
    outer->addWidget(m_grid, 1);
    // A child of the list and in no layout, so nothing moves it by itself: PositionEmptyNotice has
    // to run whenever the list's size or the text changes.
    m_labelNoFiles = new QLabel(ShownLines(tr(EmptyListNotice)), m_grid);
    m_labelNoFiles->setObjectName(QStringLiteral("LabelNoFiles"));
    m_labelNoFiles->setTextFormat(Qt::PlainText);
    m_labelNoFiles->setAlignment(Qt::AlignCenter);
    // Clicks pass through the notice to the list below it.
    m_labelNoFiles->setAttribute(Qt::WA_TransparentForMouseEvents);
    QFont noticeFont = m_labelNoFiles->font();
    noticeFont.setPointSizeF(noticeFont.pointSizeF() * 1.3);
    m_labelNoFiles->setFont(noticeFont);
    m_labelNoFiles->adjustSize();
    setCentralWidget(central);

    // The status bar: the counts, the selection and how the last run ended.
    m_statusCounts = new QLabel(statusBar());
    m_statusCounts->setObjectName(QStringLiteral("StatusCounts"));
    m_statusSelection = new QLabel(statusBar());
    m_statusSelection->setObjectName(QStringLiteral("StatusSelection"));
    m_statusLastRun = new QLabel(statusBar());
    m_statusLastRun->setObjectName(QStringLiteral("StatusLastRun"));
    statusBar()->addWidget(m_statusCounts);
    statusBar()->addWidget(m_statusSelection);
    statusBar()->addPermanentWidget(m_statusLastRun);

    // The item menu of a data row.
    m_itemMenu = new QMenu(this);
    m_itemMenu->setObjectName(QStringLiteral("MenuItem"));
    m_itemMenu->addAction(MenuAlias(m_actions.AcViewDetails, tr("&Show Details"), m_itemMenu));
    m_itemMenu->addAction(MenuAlias(m_actions.AcRenameFile, tr("&Rename File..."), m_itemMenu));
    m_itemMenu->addAction(m_actions.AcDeleteFile);
    m_itemMenu->addAction(m_actions.AcCopyPaths);
    m_itemMenu->addAction(m_actions.AcOpenFolder);
    m_itemMenu->addAction(m_actions.AcViewScreenshots);
    m_itemMenu->addAction(m_actions.AcGetPlayStoreInfoSelected);

    m_timerAlarmApkCount = new QTimer(this);
    m_timerAlarmApkCount->setObjectName(QStringLiteral("TimerAlarmApkCount"));
    // Only the interval is set here; StartAlarm starts the timer and AlarmTick stops it.
    m_timerAlarmApkCount->setInterval(AlarmIntervalMs);
}

// The ribbon gets the same actions and the same column menu as the classic surface. Its folder
// field and box are filled here once; from ConnectCommands on, signals keep the two pairs alike.
// It stays hidden until ShowInterface has decided.
void MainWindow::BuildRibbon()
{
    m_ribbon = new Ribbon(m_actions, m_stores.settings(), m_grid->ColumnsMenu(), centralWidget());
    // The cast relies on BuildSurface having given the central widget a QVBoxLayout. Index 0 puts
    // the ribbon above the button panel.
    static_cast<QVBoxLayout *>(centralWidget()->layout())->insertWidget(0, m_ribbon);
    m_ribbon->FolderField()->setText(m_editDefaultDir->text());
    m_ribbon->CheckInclSubdirs()->setChecked(m_cbInclSubdirs->isChecked());
    m_ribbon->FolderField()->installEventFilter(this);
    m_ribbon->hide();
}

// Stores the choice, then shows it. A failed write is caught on its own, so the interface still
// changes for this session. The ribbon takes its theme from the settings again before it appears.
void MainWindow::SwitchInterface(bool ribbon)
{
    Guarded(this, [&] { m_stores.settings().SetRibbonInterface(ribbon); });
    if (ribbon)
        Guarded(this, [&] { ApplyRibbonTheme(static_cast<int>(m_stores.settings().GetRibbonTheme())); });
    ShowInterface(ribbon);
}

// Exactly one of the two interfaces is visible afterwards. Painting is off during the change, so
// that no state in between with both or neither is drawn. Checking the action emits toggled but
// not triggered, so SwitchInterface is not called again from here.
void MainWindow::ShowInterface(bool ribbon)
{
    setUpdatesEnabled(false);
    menuBar()->setVisible(!ribbon);
    m_panelButtons->setVisible(!ribbon);
    m_ribbon->setVisible(ribbon);
    if (ribbon) {
        m_ribbon->SelectTab(0);
        m_ribbon->LoadOptions();
    }
    (ribbon ? m_actions.AcSwitchInterfaceToRibbon : m_actions.AcSwitchInterfaceToClassic)->setChecked(true);
    setUpdatesEnabled(true);
}

// Used for the stored theme at the start and for a choice in the ribbon's menu. The ribbon goes
// first, as ApplyListColors reads its colours from the ribbon's appearance.
void MainWindow::ApplyRibbonTheme(int theme)
{
    m_ribbon->ApplyTheme(theme);
    ApplyListColors();
    // The theme is read back from the ribbon rather than taken from the argument, and only one of
    // the two known values is stored. An unexpected number therefore never reaches the settings.
    const int current = m_ribbon->CurrentTheme();
    if (current == RibbonThemeAzure || current == RibbonThemeSilver)
        Guarded(this, [&] { m_stores.settings().SetRibbonTheme(static_cast<RibbonTheme>(current)); });
    m_ribbon->UpdateThemeMenu();
}

// Called for a new theme and for a change of the alternate-rows option. If the option cannot be
// read, the rows get one colour.
void MainWindow::ApplyListColors()
{
    bool alternate = false;
    Guarded(this, [&] { alternate = m_stores.settings().GetAlternateRowColors(); });
    const RibbonAppearance &look = m_ribbon->Appearance();
    const QColor background = look.PaneBorderLight;
    // Alternation stays on in the view either way. Turning the option off gives both kinds of row
    // the same background, which looks like none.
    m_grid->setAlternatingRowColors(true);
    m_grid->SetListColors(background, alternate ? look.PaneGradientFrom : background, Qt::black);
}

// Joins actions, controls, timer, watcher and list to the methods of this window. It runs once,
// after both interfaces have been built and the stored folder has been filled in.
void MainWindow::ConnectCommands()
{
    // Every command runs through the guard: nothing may throw out of a slot.
    auto guarded = [this](void (MainWindow::*command)()) {
        // Turns a member function without arguments into a slot. The inner lambda copies the
        // member pointer, so it stays valid after this method has returned.
        return [this, command] { Guarded(this, [&] { (this->*command)(); }); };
    };
    connect(m_actions.AcScanApkDir, &QAction::triggered, this, guarded(&MainWindow::ScanApkDir));
    connect(m_actions.AcGetPlayStoreInfos, &QAction::triggered, this, guarded(&MainWindow::GetPlayStoreInfos));
    connect(m_actions.AcGetPlayStoreInfoSelected, &QAction::triggered, this,
            guarded(&MainWindow::GetPlayStoreInfoSelected));
    connect(m_actions.AcCleanFiles, &QAction::triggered, this, guarded(&MainWindow::CleanFiles));
    connect(m_actions.AcDeleteFile, &QAction::triggered, this, guarded(&MainWindow::DeleteFile));
    connect(m_actions.AcCopyPaths, &QAction::triggered, this, guarded(&MainWindow::CopyPaths));
    connect(m_actions.AcUndo, &QAction::triggered, this, guarded(&MainWindow::Undo));
    connect(m_actions.AcOpenFolder, &QAction::triggered, this, guarded(&MainWindow::OpenContainingFolder));
    connect(m_actions.AcRefresh, &QAction::triggered, this, [this] { Guarded(this, [&] { RefreshFolder(); }); });
    connect(m_actions.AcFileExit, &QAction::triggered, this, &QWidget::close);
    connect(m_actions.AcViewDetails, &QAction::triggered, this, guarded(&MainWindow::ViewDetails));
    connect(m_actions.AcViewScreenshots, &QAction::triggered, this, guarded(&MainWindow::ViewScreenshots));
    connect(m_actions.AcRenameFile, &QAction::triggered, this, guarded(&MainWindow::RenameFile));
    connect(m_actions.AcMassRename, &QAction::triggered, this, guarded(&MainWindow::MassRename));
    connect(m_actions.AcSettings, &QAction::triggered, this, guarded(&MainWindow::ShowSettings));
    connect(m_actions.AcHelpAbout, &QAction::triggered, this, guarded(&MainWindow::ShowAbout));
    connect(m_actions.AcHelpShortcuts, &QAction::triggered, this, guarded(&MainWindow::ShowShortcuts));
    connect(m_actions.AcSwitchInterfaceToClassic, &QAction::triggered, this,
            [this] { Guarded(this, [&] { SwitchInterface(false); }); });
    connect(m_actions.AcSwitchInterfaceToRibbon, &QAction::triggered, this,
            [this] { Guarded(this, [&] { SwitchInterface(true); }); });
    connect(m_actions.AcChooseApkDir, &QAction::triggered, this, guarded(&MainWindow::BrowseFolder));
    connect(m_actions.AcDisplayColumns, &QAction::triggered, this, [this] {
        // Below the button that was pressed, else below the pointer.
        QWidget *button = findChild<QToolButton *>(QStringLiteral("ButtonDisplayColumns"));
        // With the ribbon showing, the classic panel and its button are hidden, so the menu opens
        // at the pointer.
        const QPoint at = button && button->isVisible() ? button->mapToGlobal(QPoint(0, button->height()))
                                                        : QCursor::pos();
        m_grid->ColumnsMenu()->popup(at);
    });
    connect(m_actions.AcGridSize16, &QAction::triggered, this, [this] { Guarded(this, [&] { SetGridSize(true); }); });
    connect(m_actions.AcGridSize32, &QAction::triggered, this, [this] { Guarded(this, [&] { SetGridSize(false); }); });

    // The folder refresh runs when editing is done, never per keystroke: a
    // half-typed "/" with subfolders would catalogue the whole disk.
    connect(m_editDefaultDir, &QLineEdit::editingFinished, this,
            [this] { Guarded(this, [&] { FolderEditingFinished(m_editDefaultDir); }); });
    // textEdited comes only from typing, textChanged also from setText. The notice goes as soon as
    // the user corrects the entry, while the enabled commands follow every change of the text.
    connect(m_editDefaultDir, &QLineEdit::textEdited, this, [this] { ShowMissingFolder(false); });
    connect(m_editDefaultDir, &QLineEdit::textChanged, this, [this] { UpdateActionStates(); });
    // The box takes effect at once, unlike the text, as a click leaves nothing half-typed.
    connect(m_cbInclSubdirs, &QCheckBox::toggled, this, [this] { Guarded(this, [&] { RefreshFolder(); }); });

    // The ribbon's folder controls are a second view of the classic ones,
    // which hold the one current-folder state: the field commits into the
    // same folder refresh when its editing is finished.
    QLineEdit *field = m_ribbon->FolderField();
    QCheckBox *ribbonBox = m_ribbon->CheckInclSubdirs();
    // The text goes to the classic editor first, because FolderEditingFinished reads it there. The
    // ribbon's field is passed along as the source, so that on a missing folder the text is
    // selected in the field that has the focus.
    connect(field, &QLineEdit::editingFinished, this, [this, field] {
        m_editDefaultDir->setText(field->text());
        Guarded(this, [&] { FolderEditingFinished(field); });
    });
    connect(field, &QLineEdit::textEdited, this, [this](const QString &text) {
        ShowMissingFolder(false);
        m_editDefaultDir->setText(text);
    });
    // The comparison is needed while the user types in the ribbon's field: its text has just been
    // copied to the editor and comes back here, and a setText would move the cursor to the end
    // after each key.
    connect(m_editDefaultDir, &QLineEdit::textChanged, field, [field](const QString &text) {
        if (field->text() != text)
            field->setText(text);
    });
    connect(ribbonBox, &QCheckBox::clicked, m_cbInclSubdirs, &QCheckBox::setChecked);
    connect(m_cbInclSubdirs, &QCheckBox::toggled, ribbonBox, [ribbonBox](bool on) {
        // The blocker keeps the ribbon's box silent while it follows. The refresh hangs on the
        // classic box alone, so one click on either box starts one refresh.
        const QSignalBlocker block(ribbonBox);
        ribbonBox->setChecked(on);
    });
    connect(m_ribbon, &Ribbon::ThemeRequested, this, &MainWindow::ApplyRibbonTheme);
    connect(m_ribbon, &Ribbon::AlternateRowColorsChanged, this, &MainWindow::ApplyListColors);

    connect(m_actions.AcFind, &QAction::triggered, this, [this] {
        m_editSearch->setFocus(Qt::ShortcutFocusReason);
        m_editSearch->selectAll();
    });
    connect(m_actions.AcSelectAll, &QAction::triggered, this, [this] {
        m_grid->selectAll();
        GridSelectionChanged();
    });
    // The filter changes the rows shown, not the rows listed. The selected app may be filtered
    // out, so the counts and everything that depends on the selection are worked out again.
    connect(m_editSearch, &QLineEdit::textChanged, this, [this](const QString &text) {
        m_grid->SetFilterText(text);
        ShowCounts();
        GridSelectionChanged();
    });

    connect(m_timerAlarmApkCount, &QTimer::timeout, this, &MainWindow::AlarmTick);
    connect(m_watcher, &FolderWatcher::Changed, this, &MainWindow::FolderChangedOnDisk);
    // A change waits while a box or dialog is open (the list must not change under
    // a question about it) and while the folder field names another folder than the listed one.
    m_watcher->SetBusyCheck([this] {
        return QApplication::activeModalWidget() || QApplication::activePopupWidget()
               || m_editDefaultDir->text().trimmed() != m_currentDir
               || m_cbInclSubdirs->isChecked() != m_includeSubdirs;
    });
    connect(m_grid, &AppListView::SelectionMoved, this, &MainWindow::GridSelectionChanged);
    // Goes through the action and not straight to ViewDetails: trigger does nothing on a disabled
    // action, so a double click is ignored while a load has the commands switched off.
    connect(m_grid, &AppListView::AppActivated, m_actions.AcViewDetails, &QAction::trigger);
    connect(m_grid, &AppListView::ItemMenuRequested, this, &MainWindow::ShowItemMenu);
}

// A remembered position is used as loaded for the present screen size. If there is none, the
// option is off or reading fails, the window gets a computed size for a first start.
void MainWindow::PlaceWindow()
{
    WindowPosition position;
    bool saved = false;
    Guarded(this, [&] {
        saved = m_stores.settings().GetRememberWinPos() && m_stores.settings().HasMainPosition();
        if (saved)
            position = m_stores.settings().LoadMainPosition(PrimaryScreenSize());
    });
    if (saved) {
        ApplyWindowPosition(*this, position);
        return;
    }
    // Wide enough for the surface and the default columns, which the first
    // fill of the list then keeps in view.
    const QHeaderView *header = m_grid->horizontalHeader();
    // The width that shows every default column: with a header of 900, a frame of 1, a scroll bar
    // of 16 and a margin of 9 this is 900 + 2 + 16 + 18 = 936. The window takes the largest of
    // this, its own minimum hint and the ribbon's hint.
    const int columns = header->length() + 2 * m_grid->frameWidth()
                        + style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 2 * style()->pixelMetric(QStyle::PM_LayoutLeftMargin);
    const QSize needed(std::max({minimumSizeHint().width(), m_ribbon->sizeHint().width(), columns}), MinimumHeight);
    const QMargins frame = FrameMargins(*this);
    const QRect bounds = FirstStartBounds(needed, frame);
    // The minimum size is fitted to the screen first, because the next line passes minimumSize()
    // on. With the old minimum a small screen could still get a window too large for it.
    FitMinimumToArea(*this, AvailableArea(bounds));
    setGeometry(ClampToScreens(bounds, minimumSize(), frame));
}

// Also runs when the window is shown again later. The queued flag makes sure the first activation
// is posted only once, even if a second show arrives before it has run.
void MainWindow::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    PositionEmptyNotice();
    // Queued, so that the window is on the screen before the first boxes and
    // the first scan open over it.
    if (m_firstActivation && !m_firstActivationQueued) {
        m_firstActivationQueued = true;
        QMetaObject::invokeMethod(this, [this] { FirstActivation(); }, Qt::QueuedConnection);
        // The rows are read while the window is drawn when nothing of the first activation
        // has to come first: no operation cut short to put right, no aapt to ask for. The
        // rows come after the first activation all the same: it is queued before them.
        if (CanLoadEarly()) {
            // Tells FirstActivation that the folder is already being read, so that it does not
            // start a second refresh.
            m_loadedEarly = true;
            RefreshFolder();
        }
    }
}

// True when an aapt is known and no interrupted operation waits in the journal. The aapt test may
// store a path it finds, so this is more than a question. When it throws, the answer is false and
// the slower way through FirstActivation is taken.
bool MainWindow::CanLoadEarly()
{
    try {
        return TakeKnownAaptLocation() && !Journal::HasUnsettled(m_stores.WorkDir());
    } catch (const std::exception &) {
        // Told by the first activation, which tries again.
        return false;
    }
}

// Runs once from the event queue, after the first show. Each step has a guard of its own, so that
// unreadable column settings, for example, do not keep the folder from being read. The aapt
// question comes before the refresh, which may start a scan.
void MainWindow::FirstActivation()
{
    m_grid->setFocus();
    Guarded(this, [&] {
        m_grid->RestoreColumns(m_stores.settings().ReadColumns());
        m_grid->RestoreSort(m_stores.settings().GetGridSortColumn(), m_stores.settings().GetGridSortDescending());
    });
    Guarded(this, [&] { CheckAaptLocation(); });
    // What a crash cut short goes back before the folder is read.
    Guarded(this, [&] { UndoReport::ShowSettled(this, SettleInterrupted(m_stores.catalogue())); });
    // After an early load this would only drop the load under way and begin again.
    if (!m_loadedEarly)
        Guarded(this, [&] { RefreshFolder(); });
    UpdateActionStates();
    EndFirstActivation();
}

// Called at the end of FirstActivation and at the end of each load. The signal goes out once, from
// whichever call first finds no load running; if the first activation ends during a load,
// LoadEnded sends it.
void MainWindow::EndFirstActivation()
{
    if (!m_firstActivation || IsLoading())
        return;
    m_firstActivation = false;
    emit FirstActivationFinished();
}

// A stored path counts only while it still names a file. If it does not, an aapt found on the PATH
// replaces it in the settings. False means that the user has to be asked. It may throw when the
// settings fail, so callers guard it.
bool MainWindow::TakeKnownAaptLocation()
{
    const QString stored = m_stores.settings().GetAaptLocation();
    if (!stored.isEmpty() && QFileInfo(stored).isFile())
        return true;
    // An installed aapt is what the user would pick; take it without asking.
    const QString onPath = QStandardPaths::findExecutable(QStringLiteral("aapt"));
    if (onPath.isEmpty())
        return false;
    m_stores.settings().SetAaptLocation(onPath);
    return true;
}

// Asks only when no aapt is known. A cancelled dialog or a choice that is no file stores nothing
// and ends in a warning; the program goes on, and the question returns at the next start unless an
// aapt turns up by then.
void MainWindow::CheckAaptLocation()
{
    if (TakeKnownAaptLocation())
        return;
    CurrentPrompt().Information(this, tr("Action Required"),
                         tr("This app makes use of the aapt executable\r\n"
                                        "found in the Android SDK.\r\n"
                                        "A dialog will open to select this file\r\n"
                                        "when you close this information box."));
    const QString chosen = CurrentPrompt().OpenFileName(this, tr("Select aapt executable"), QString(),
                                                 tr("aapt executable (aapt aapt.exe)"));
    if (!chosen.isEmpty() && QFileInfo(chosen).isFile()) {
        m_stores.settings().SetAaptLocation(QFileInfo(chosen).absoluteFilePath());
        return;
    }
    CurrentPrompt().Warning(this, tr("No file supplied"),
                     tr("A suitable executable that can be used was not specified.\r\n"
                                    "This program cannot function without it."));
}

// Has three outcomes. A name that is no folder shows the notice and empties the list; an unchanged
// folder does nothing; anything else refreshes. An empty field passes the first test, so it gives
// no notice, and RefreshFolder then empties the list.
void MainWindow::FolderEditingFinished(QLineEdit *source)
{
    const QString text = m_editDefaultDir->text().trimmed();
    if (!text.isEmpty() && !IsExistingFolder(text)) {
        // Said beside the editor: a box here would take the focus and end the
        // editing again.
        ShowMissingFolder(true);
        // This also clears m_currentDir. When the user then types the earlier folder again, it
        // counts as a change and is read, although it was the last one listed.
        ClearList();
        if (source->hasFocus())
            source->selectAll();
        return;
    }
    ShowMissingFolder(false);
    // editingFinished also comes when the field merely loses the focus. Without this test every
    // click elsewhere would read the folder again.
    if (text == m_currentDir && m_cbInclSubdirs->isChecked() == m_includeSubdirs)
        return;
    RefreshFolder();
}

void MainWindow::BrowseFolder()
{
    const QString chosen = CurrentPrompt().ExistingDirectory(this, tr(BrowseCaption), m_currentDir);
    if (chosen.isEmpty())
        return;
    SetFolderText(chosen);
}

// For a folder chosen whole, by the browse dialog or a drop. setText emits no editingFinished, so
// the refresh is called here, and it runs even when the folder is the one already listed.
void MainWindow::SetFolderText(const QString &folder)
{
    m_editDefaultDir->setText(QDir::toNativeSeparators(folder));
    ShowMissingFolder(false);
    RefreshFolder();
}

void MainWindow::ShowMissingFolder(bool missing)
{
    if (missing)
        m_labelDirMissing->setText(tr(MissingFolderText));
    m_labelDirMissing->setVisible(missing);
}

// Takes over what the controls say and brings the list up to date. With Load::Now the work is done
// on return, and true means that a scan has run. With an asynchronous load the result is always
// false, as a scan it may need comes only later, from LoadEnded.
bool MainWindow::RefreshFolder(Load how)
{
    const FolderWatcher::Pause pause(*m_watcher);
    const QString folder = m_editDefaultDir->text().trimmed();
    const bool recurse = m_cbInclSubdirs->isChecked();
    if (!IsExistingFolder(folder)) {
        // Nothing is listed or stored for a folder that is not there.
        ShowMissingFolder(!folder.isEmpty());
        // The load is cancelled before the list is cleared, because ClearList shows the counts,
        // and those read "Loading" as long as IsLoading is true.
        CancelLoad();
        ClearList();
        return false;
    }
    m_currentDir = folder;
    m_includeSubdirs = recurse;
    // The watcher moves to the new folder before any file is read, and under the pause above, so
    // the refresh is not reported as a change.
    m_watcher->Watch(m_currentDir, m_includeSubdirs);
    if (how == Load::Async) {
        StartLoad();
        return false;
    }
    CancelLoad();
    // The presence refresh is done once per window. The flag is set only after the load has
    // returned, so one that throws leaves it to the next.
    const bool refresh = !m_presenceRefreshed;
    AppListLoad load = AppListLoad::Now(m_stores.catalogue(), CurrentFolder(), refresh);
    m_presenceRefreshed = true;
    return ApplyLoad(std::move(load), false);
}

// Ends a refresh, whether the rows were read on this thread or by the loader. If the folder no
// longer matches the catalogue, the rows are of no use: a scan runs and the list is filled from
// its result. Folder and flag are stored last, so a refresh that throws does not replace the
// stored ones. Returns whether it scanned.
bool MainWindow::ApplyLoad(AppListLoad load, bool rowsShown)
{
    const bool scan = !load.FolderUnchanged;
    if (scan) {
        // The list is filled before the counting, as UpdateCounts compares the files in the folder
        // with the rows in the model.
        RunScan(false);
        FillGrid(true);
        UpdateCounts();
    } else {
        // The listing of the check counts the folder's files too.
        m_dirCount = load.FilesInFolder;
        m_knownUnreadable = load.KnownUnreadable;
        // After a background load the rows are in the list already, put there by ShowLoadedRows,
        // so only the counts and the alarm remain.
        if (rowsShown)
            ShowListState();
        else
            ShowApps(std::move(load.Apps));
    }
    m_stores.settings().SetAppFilePath(m_currentDir);
    m_stores.settings().SetRecurseSubdirs(m_includeSubdirs);
    UpdateActionStates();
    return scan;
}

// A cancelled loader may still be running but no longer counts, as its rows will not be used. A
// load waiting to follow it does count, so the commands stay off between the two.
bool MainWindow::IsLoading() const
{
    return m_loadAgain || (m_loader && !m_loader->isInterruptionRequested());
}

void MainWindow::StartLoad()
{
    // The load outlives the call that started it, and FolderChangedOnDisk resets m_watchedRefresh
    // on return. The copy keeps the answer for LoadEnded.
    m_loadWatched = m_watchedRefresh;
    if (m_loader) {
        // One load at a time: the one under way is dropped and this one follows it.
        m_loader->requestInterruption();
        m_loadAgain = true;
        return;
    }
    LaunchLoad();
}

// Starts the loader for the folder as it is now. Called only when no other loader is under way: by
// StartLoad directly, or by LoadEnded for a load that had to wait.
void MainWindow::LaunchLoad()
{
    // Nothing the watcher sees while the folder loads is news: the load's listing is
    // its next starting point, which spares this thread a look at every file.
    if (!m_watcherHeld) {
        // Held once for a whole chain of loads. If load A is dropped for load B, A's end keeps the
        // hold, B finds the flag set and does not suspend again, and B's end gives it back. A
        // second Suspend would never be matched by a Resume.
        m_watcher->Suspend();
        m_watcherHeld = true;
    }
    auto *loader = new AppListLoader(m_stores.WorkDir(), CurrentFolder(), !m_presenceRefreshed);
    m_loader = loader;
    // Both slots carry the loader they belong to, so that a late signal of a dropped loader can be
    // told from one of the present m_loader.
    connect(loader, &AppListLoader::RowsRead, this, [this, loader] { ShowLoadedRows(loader); });
    connect(loader, &QThread::finished, this, [this, loader] { LoadEnded(loader); });
    loader->start();
    UpdateActionStates();
    ShowCounts();
}

// Does not wait for the thread. LoadEnded still comes for it, clears m_loader and lets the watcher
// go on; IsWanted makes sure its rows are not shown.
void MainWindow::CancelLoad()
{
    m_loadAgain = false;
    if (m_loader)
        m_loader->requestInterruption();
}

// For changes to the catalogue made while a load runs: the load is dropped and repeated, since its
// rows could be older than the change.
void MainWindow::ReloadIfLoading()
{
    if (IsLoading())
        StartLoad();
}

bool MainWindow::IsWanted(AppListLoader *loader) const
{
    // Dropped, or of a folder that was left meanwhile.
    return loader == m_loader && !loader->isInterruptionRequested() && loader->Folder().Folder == m_currentDir
           && loader->Folder().IncludeSubfolders == m_includeSubdirs;
}

// The first half of a load: the rows appear before the folder itself has been checked against
// them. The commands stay disabled until LoadEnded has confirmed them or scanned.
void MainWindow::ShowLoadedRows(AppListLoader *loader)
{
    if (!IsWanted(loader))
        return;
    std::optional<AppRows> rows = loader->TakeRows();
    if (!rows)
        return;
    m_grid->SetApps(std::move(*rows));
    ShowCounts();
    GridSelectionChanged();
}

// The second half of a load, run on the window's thread once the loader has finished. A waiting
// load is started and nothing else is done. Otherwise a wanted result is applied, or its error
// shown, and for a cancelled one only the cleaning up remains: the watcher resumes, the commands
// and counts are renewed, and ListLoaded is emitted last.
void MainWindow::LoadEnded(AppListLoader *loader)
{
    if (loader != m_loader)
        return;
    // Counts for a dropped load too: once one loader has done the presence refresh, none has to
    // repeat it.
    m_presenceRefreshed = m_presenceRefreshed || loader->PresenceRefreshed();
    if (m_loadAgain) {
        m_loader = nullptr;
        m_loadAgain = false;
        LaunchLoad();
        return;
    }
    const bool wanted = IsWanted(loader);
    // Cleared before ApplyLoad, so that IsLoading is false from here on. Otherwise FillGrid after
    // a scan would take the finished load for a running one and start another, and the commands
    // would stay disabled.
    m_loader = nullptr;
    // True unless ApplyLoad says otherwise. An error, a cancelled load or an exception thus leads
    // to a plain Resume, where the watcher takes stock itself; the loader's snapshot is used only
    // when its listing was accepted without a scan.
    bool scanned = true;
    if (wanted && !loader->ErrorMessage().isEmpty())
        CurrentPrompt().Error(this, QCoreApplication::translate("Guarded", "Error"), loader->ErrorMessage());
    else if (wanted)
        Guarded(this, [&] {
            // The scan it may run is the watcher's when the refresh was.
            const QScopedValueRollback watched(m_watchedRefresh, m_loadWatched);
            scanned = ApplyLoad(loader->TakeResult(), true);
        });
    if (m_watcherHeld) {
        m_watcherHeld = false;
        // After a scan (or none of the load's use) the watcher looks for itself, as after any pause.
        if (scanned)
            m_watcher->Resume();
        else
            m_watcher->ResumeFrom(loader->TakeSnapshot());
    }
    UpdateActionStates();
    ShowCounts();
    EndFirstActivation();
    emit ListLoaded();
}

// The state of no folder at all: nothing listed, nothing watched, no alarm.
void MainWindow::ClearList()
{
    m_currentDir.clear();
    m_watcher->Watch(QString(), false);
    // Empty is not the same as 0. Without a count the label shows no number, and ShowListState
    // leaves the alarm off.
    m_dirCount.reset();
    m_knownUnreadable = 0;
    m_grid->SetApps({});
    ShowCounts();
    StopAlarm();
    GridSelectionChanged();
}

// Lists the folder on the disk and lights the alarm when the list does not match it. With 12 files
// of which 2 are known to be unreadable, 10 rows are right; with 9 rows, 12 - 2 differs from 9 and
// the scan button flashes.
void MainWindow::UpdateCounts()
{
    const QStringList files = Catalogue::ListApkFiles({.Folder = m_currentDir, .IncludeSubfolders = m_includeSubdirs});
    const int inDir = int(files.size());
    m_dirCount = inDir;
    // A file known to be unreadable counts as catalogued: it has no row and never will while it stays as it is.
    m_knownUnreadable = int(m_stores.catalogue().Unreadable().Known(files).size());
    const qsizetype inList = m_grid->Model()->Apps().size();
    ShowCounts();
    StopAlarm();
    if (inDir - m_knownUnreadable != inList)
        StartAlarm();
}

// With reload the rows come from the catalogue, not from the disk, and a folder that is gone gives
// an empty list. Without it the model's own rows are put in again.
void MainWindow::FillGrid(bool reload)
{
    if (!reload) {
        ShowApps(m_grid->Model()->Apps());
        return;
    }
    AppRows apps;
    if (IsExistingFolder(m_currentDir))
        apps = m_stores.catalogue().GetAppList({.Folder = m_currentDir, .IncludeSubfolders = m_includeSubdirs});
    ShowApps(std::move(apps));
    // A load under way may have read the catalogue before this change.
    ReloadIfLoading();
}

void MainWindow::ShowApps(AppRows apps)
{
    m_grid->SetApps(std::move(apps));
    ShowListState();
}

// Works with the count of the last listing instead of listing the folder again. The comparison is
// that of UpdateCounts, but a folder not yet counted raises no alarm.
void MainWindow::ShowListState()
{
    const qsizetype listed = m_grid->Model()->Apps().size();
    ShowCounts();
    StopAlarm();
    if (m_dirCount && *m_dirCount - m_knownUnreadable != listed)
        StartAlarm();
    GridSelectionChanged();
}

// Writes the same numbers to the classic labels, the ribbon and the status bar. With 12 files, 10
// rows and a search that leaves 3 of them, the status bar names all three numbers; the part about
// the folder is left out while it has not been counted.
void MainWindow::ShowCounts()
{
    const qsizetype listed = m_grid->Model()->Apps().size();
    const QString dirText = m_dirCount ? DirCountText(*m_dirCount) : tr("APK Files in Dir:");
    const QString listText = ListCountText(listed);
    m_labelApkDirCount->setText(dirText);
    m_labelApkListCount->setText(listText);
    m_ribbon->ShowCounts(m_dirCount, listed);
    const int shown = m_grid->Proxy()->rowCount();
    QString counts = m_dirCount ? tr("%n file(s) in the folder", nullptr, *m_dirCount) + QStringLiteral(", ")
                                : QString();
    counts += tr("%n listed", nullptr, int(listed));
    // The proxy holds the rows that pass the search, the model all of them. They differ only under
    // a filter, so without one the third number is omitted.
    if (shown != listed)
        counts += QStringLiteral(", ") + tr("%n shown", nullptr, shown);
    m_statusCounts->setText(IsLoading() ? tr(LoadingNotice) : counts);
}

void MainWindow::ShowSelectionState()
{
    const int selected = m_grid->selectionModel() ? int(m_grid->selectionModel()->selectedRows().size()) : 0;
    m_statusSelection->setText(selected > 0 ? tr("%n selected", nullptr, selected) : QString());
}

void MainWindow::ShowLastRun(const QString &text)
{
    m_statusLastRun->setText(text);
}

// Derives the state of the commands afresh from the folder field, the list and the selection. It
// may therefore be called at any time and any number of times, and has to be called after each
// change to one of the three.
void MainWindow::UpdateActionStates()
{
    // Scan and clean-up work on the folder the editor names: never on the
    // folder listed before while the editor names none that exists.
    // While a load runs, the rows shown may be gone from the folder: no command works on them.
    const bool loading = IsLoading();
    const bool folderExists = !loading && IsExistingFolder(m_editDefaultDir->text().trimmed());
    const bool hasApps = !loading && m_grid->HasApps();
    const bool hasSelection = hasApps && m_grid->SelectedApp().has_value();
    bool hasLinks = false;
    // Guarded on its own, so that a failed query only disables the screenshots and the remaining
    // commands still get their state.
    if (hasSelection)
        Guarded(this, [&] { hasLinks = m_stores.storeDetails().HasScreenshotLinks(m_grid->SelectedApp()->PackageName); });
    setUpdatesEnabled(false);
    m_actions.AcGetPlayStoreInfos->setEnabled(hasApps);
    // The commands on one app act on the one with the cursor, and need one.
    m_actions.AcViewDetails->setEnabled(hasSelection);
    m_actions.AcViewScreenshots->setEnabled(hasLinks);
    m_actions.AcRenameFile->setEnabled(hasSelection);
    m_actions.AcOpenFolder->setEnabled(hasSelection);
    m_actions.AcMassRename->setEnabled(hasApps);
    m_actions.AcScanApkDir->setEnabled(folderExists);
    m_actions.AcCleanFiles->setEnabled(hasApps && folderExists);
    m_actions.AcDeleteFile->setEnabled(hasSelection);
    m_actions.AcCopyPaths->setEnabled(hasSelection);
    m_actions.AcCopyPaths->setText(m_grid->SelectedCount() > 1 ? tr("&Copy Paths") : tr("&Copy Path"));
    m_actions.AcSelectAll->setEnabled(hasApps);
    m_actions.AcGetPlayStoreInfoSelected->setEnabled(hasSelection);
    m_operationsMenu->menuAction()->setEnabled(hasApps);
    const QString notice = loading ? tr(LoadingNotice) : ShownLines(tr(EmptyListNotice));
    // This method runs at every move of the selection, so the label is measured and centred again
    // only when its text differs.
    if (m_labelNoFiles->text() != notice) {
        m_labelNoFiles->setText(notice);
        PositionEmptyNotice();
    }
    // Asks the list itself and not hasApps, which is false during a load. Otherwise "Loading ..."
    // would lie over rows that are already shown.
    m_labelNoFiles->setVisible(!m_grid->HasApps());
    ShowSelectionState();
    setUpdatesEnabled(true);
}

// Writes the setting only when it differs, so the call in the constructor with the value just read
// stores nothing.
void MainWindow::SetGridSize(bool small)
{
    m_gridSmall = small;
    m_grid->SetIconSize(small ? 16 : 32);
    if (small != m_stores.settings().GetGridSizeSmall())
        m_stores.settings().SetGridSizeSmall(small);
}

// Begins dark and at tick 0, so an alarm started during another one runs through its whole
// sequence again.
void MainWindow::StartAlarm()
{
    m_shapeAlarmApk->SetLit(false);
    m_alarmTicks = 0;
    m_timerAlarmApkCount->start();
}

void MainWindow::StopAlarm()
{
    m_timerAlarmApkCount->stop();
    m_shapeAlarmApk->SetLit(false);
}

// Counted from m_alarmTicks = 0, the ticks give on, off, on, off. At the fifth the counter is 4,
// the frame is lit for good and the timer stops.
void MainWindow::AlarmTick()
{
    // Flashes twice, then stays on from the fifth tick.
    m_shapeAlarmApk->SetLit(!m_shapeAlarmApk->IsLit());
    if (m_alarmTicks > 3) {
        m_shapeAlarmApk->SetLit(true);
        m_timerAlarmApkCount->stop();
    }
    ++m_alarmTicks;
}

void MainWindow::BringToFront()
{
    // show() alone would leave a minimised window minimised.
    if (isMinimized())
        showNormal();
    show();
    raise();
    activateWindow();
    // Where the window system keeps focus to itself (Wayland), at least flag the window.
    QApplication::alert(this);
}

// The label is a child of the list, so the viewport's geometry is already in its coordinates and
// leaves out the header. The size is adjusted first, as half of it is subtracted from the centre.
void MainWindow::PositionEmptyNotice()
{
    const QRect area = m_grid->viewport()->geometry();
    m_labelNoFiles->adjustSize();
    m_labelNoFiles->move(area.center() - QPoint(m_labelNoFiles->width() / 2, m_labelNoFiles->height() / 2));
}

// Watches the search field, the list and both folder fields. True stops an event; whatever is not
// handled goes on to its widget. Escape clears a search only when there is text, so in an empty
// field the key keeps its usual effect.
bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_editSearch && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape && !m_editSearch->text().isEmpty()) {
        m_editSearch->clear();
        return true;
    }
    if (watched == m_grid && (event->type() == QEvent::Resize || event->type() == QEvent::Show)) {
        PositionEmptyNotice();
    } else if (watched == m_editDefaultDir || (m_ribbon && watched == m_ribbon->FolderField())) {
        // A folder dropped on the editor is taken at once, like a browse.
        if (event->type() == QEvent::DragEnter || event->type() == QEvent::Drop) {
            // QDragEnterEvent derives from QDropEvent, so one cast serves both kinds of event.
            auto *drop = static_cast<QDropEvent *>(event);
            const QString path = DroppedFolder(drop->mimeData());
            // Anything that names no folder, such as dragged text, is left to the editor, which
            // handles it as usual.
            if (path.isEmpty())
                return false;
            drop->acceptProposedAction();
            if (event->type() == QEvent::Drop)
                Guarded(this, [&] { SetFolderText(path); });
            // The event ends here, so the editor does not insert the address as well.
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::dragEnterEvent(QDragEnterEvent *event)
{
    // Qt delivers a drop only after the drag was accepted on entering, so the same test is made
    // here and again in dropEvent.
    if (!DroppedFolder(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent *event)
{
    const QString folder = DroppedFolder(event->mimeData());
    if (folder.isEmpty())
        return;
    event->acceptProposedAction();
    Guarded(this, [&] { SetFolderText(folder); });
}

// Asks first, as a refused close must neither save nor change anything. If the option cannot be
// read, the window closes without a question.
void MainWindow::closeEvent(QCloseEvent *event)
{
    bool confirm = false;
    Guarded(this, [&] { confirm = m_stores.settings().GetConfirmExit(); });
    if (confirm && !CurrentPrompt().Confirm(this, Caption, tr("Quit?"))) {
        event->ignore();
        return;
    }
    Guarded(this, [&] {
        if (m_stores.settings().GetRememberWinPos())
            m_stores.settings().SaveMainPosition(WindowPositionOf(*this));
    });
    // A guard separate from that of the position: if one of the two cannot be saved, the other
    // still is, and the window closes in either case.
    Guarded(this, [&] {
        m_stores.settings().WriteColumns(m_grid->SaveColumns());
        m_stores.settings().SetGridSortColumn(m_grid->SortColumnTitle());
        m_stores.settings().SetGridSortDescending(m_grid->IsSortDescending());
    });
    event->accept();
}

// The menu opens only over a selected app. The states are renewed first, since the details or
// files of that app may have changed since the last selection.
void MainWindow::ShowItemMenu(const QPoint &globalPos)
{
    if (!m_grid->SelectedApp())
        return;
    UpdateActionStates();
    m_itemMenu->popup(globalPos);
}

// Commands.

void MainWindow::ScanApkDir()
{
    if (!IsExistingFolder(m_editDefaultDir->text().trimmed()))
        return;
    // A folder typed but not yet taken (a click on a button ends no editing):
    // the refresh takes it, and scans it when the catalogue does not match.
    if (m_editDefaultDir->text().trimmed() != m_currentDir || m_cbInclSubdirs->isChecked() != m_includeSubdirs)
        if (RefreshFolder(Load::Now))
            return;
    // Reached when the field and the listed folder agreed, or when the refresh found nothing to
    // scan. The user has asked for a scan, so an interactive one runs now.
    StopAlarm();
    RunScan(true);
}

// Runs a scan in a modal dialog and returns when it has ended. Automatic scans after a refresh
// pass false, the scan command true. The dialog calls back to refill the list, and the outcome
// goes to the status bar with the unread files as its tooltip.
void MainWindow::RunScan(bool interactive)
{
    // The worker opens its own connections; this window's see its writes once it has ended.
    const FolderWatcher::Pause pause(*m_watcher);
    const ScanSettings settings = ScanSettings::From(m_stores.settings());
    ScanDialog dialog(this, m_stores.WorkDir(), [this] { Guarded(this, [&] { RefillAfterWorker(); }); });
    if (!interactive && m_watchedRefresh)
        dialog.ListNewFailures(m_knownFailures);
    const ScanOutcome outcome = dialog.StartScan(m_currentDir, m_includeSubdirs, interactive, settings);
    // What this scan could not read; a cancelled one saw only part of the folder.
    if (!outcome.Cancelled)
        m_knownFailures.clear();
    // After a complete scan the set holds exactly this scan's failures; after a cancelled one they
    // are added to the earlier ones. The next scan the watcher causes hands the set to its dialog
    // as already known.
    for (const QString &line : outcome.FailedFiles + outcome.SkippedFiles)
        m_knownFailures.insert(line);
    ShowLastRun(tr("Scan: %1").arg(outcome.EndText));
    // The files that could not be read stay at hand after an automatic scan, which lists them in no box.
    QStringList unread = outcome.FailedFiles + outcome.SkippedFiles + outcome.KnownUnreadable;
    if (unread.size() > MaxStatusListLines) {
        // The rest is worked out before the list is cut: of 27 files 20 are named and "and 7 more"
        // follows.
        const qsizetype more = unread.size() - MaxStatusListLines;
        unread.resize(MaxStatusListLines);
        unread << tr("and %n more", nullptr, int(more));
    }
    m_statusLastRun->setToolTip(unread.join(QLatin1Char('\n')));
}

// Fetches the store details in a modal dialog and returns at its end. If language or country
// cannot be read, the fetch goes ahead all the same. The tooltip is emptied because it would still
// list the unread files of an earlier scan.
void MainWindow::RunFetch(const QStringList &packages, bool refetchExisting)
{
    FetchDialog dialog(this, m_stores.WorkDir(), m_endpoint.host, m_endpoint.caFile,
                       [this] { Guarded(this, [&] { RefillAfterWorker(); }); });
    Guarded(this, [&] {
        dialog.SetStoreLocale(m_stores.settings().GetStoreLanguage(), m_stores.settings().GetStoreCountry());
    });
    const FetchOutcome outcome = dialog.StartFetch(packages, refetchExisting);
    ShowLastRun(tr("Fetch: %1").arg(outcome.EndText));
    m_statusLastRun->setToolTip(QString());
}

// Marks the refresh as the watcher's, so that a scan it leads to is told which failures are
// already known. The flag falls back when this method returns, although the load goes on;
// StartLoad has copied it by then.
void MainWindow::FolderChangedOnDisk()
{
    const QScopedValueRollback watched(m_watchedRefresh, true);
    Guarded(this, [&] { RefreshFolder(); });
}

// Called by the scan and fetch dialogs. The reads of this window's stores are ended first, so that
// the refill sees what the worker wrote through its own connections.
void MainWindow::RefillAfterWorker()
{
    m_stores.EndReads();
    FillGrid(true);
}

// Asks before a long run. Yes fetches only what is not stored, Yes to All fetches stored details
// again as well, and any other answer ends it here.
void MainWindow::GetPlayStoreInfos()
{
    const QMessageBox::StandardButton answer = CurrentPrompt().Message(
        this, QMessageBox::Information, tr("Get Play Store Information"),
        tr("Warning! I'm about to collect information\r\n"
                       "for the Apps in the list!\r\n"
                       "This could take a lot of time.\r\n"
                       "Do you want me to begin?")
            + QStringLiteral("\r\n\r\n")
            + tr("Yes: only the apps without store details.\r\n"
                 "Yes to All: every app, the stored details fetched again.\r\n"
                 "No: nothing is fetched."),
        QMessageBox::Yes | QMessageBox::No | QMessageBox::YesToAll, QMessageBox::Yes);
    if (answer != QMessageBox::Yes && answer != QMessageBox::YesToAll)
        return;
    QStringList names;
    // Taken from the model and not from the rows shown, so an active search does not narrow the
    // fetch.
    for (const AppRow &app : m_grid->Model()->Apps())
        names << app.PackageName;
    m_packageList = PackagesToFetch(names);
    RunFetch(m_packageList, answer == QMessageBox::YesToAll);
    UpdateActionStates();
}

// Passes true for fetching again: the user has picked this one app, so details already stored are
// no reason to skip it.
void MainWindow::GetPlayStoreInfoSelected()
{
    const std::optional<AppRow> app = m_grid->SelectedApp();
    if (!app)
        return;
    m_packageList = QStringList{app->PackageName};
    RunFetch(m_packageList, true);
}

// Moves surplus files to a folder of their own after showing each move. The field must name the
// listed folder, as a folder typed but not yet taken would not fit the rows. The pause lasts to
// the end of the method, over the question, the moves and the refresh.
void MainWindow::CleanFiles()
{
    const FolderWatcher::Pause pause(*m_watcher);
    const QString caption = tr("Clean Up Files");
    if (!IsExistingFolder(m_currentDir) || m_editDefaultDir->text().trimmed() != m_currentDir)
        return;
    // Several rows selected: their surplus files only, judged against the
    // whole list (a file is surplus for a newer one that may not be selected).
    QList<qint32> only;
    // One selected row is only the cursor and limits nothing: the list of ids stays empty and the
    // whole list is cleaned.
    if (const AppRows selected = m_grid->SelectedApps(); selected.size() > 1)
        for (const AppRow &app : selected)
            only << app.Id;
    const AppRows apps = m_grid->Model()->Apps();
    const CleanUpCounts counts = CountSurplus(apps, m_currentDir, only);
    if (counts.IsEmpty()) {
        CurrentPrompt().Information(this, caption, tr("Nothing to clean up."));
        return;
    }
    const QString text = JoinLines(
        CleanUpCountLines(counts)
        + QStringList{QString(),
                      tr("These files will be moved to a folder called \"%1\",\r\n"
                         "so you can check the file(s) and delete as necessary")
                          .arg(QLatin1String(SurplusFolderName))});
    // Each file and where it goes, below the listed folder.
    const QDir listed(m_currentDir);
    // Planned once, from the same copy of the rows as the counts. The plan is both shown and
    // carried out, so the files moved are those the user agreed to.
    const QList<CleanUpMove> plan = PlanCleanUp(apps, m_currentDir, only);
    QList<QStringList> moves;
    for (const CleanUpMove &move : plan)
        moves << QStringList{QDir::toNativeSeparators(listed.relativeFilePath(move.From)),
                             QDir::toNativeSeparators(listed.relativeFilePath(move.To))};
    if (!CurrentPrompt().ConfirmList(this, caption, text, {tr("File"), tr("Moves to")}, moves, tr("Move")))
        return;

    QStringList moved;
    QStringList failed;
    {
        const BusyCursor busy;
        // The moves the user was shown, as shown.
        for (const CleanUpMove &move : CleanUpFiles(m_stores.catalogue(), apps, plan)) {
            // An empty target marks a move that failed.
            if (move.To.isEmpty())
                failed << QDir::toNativeSeparators(move.From);
            else
                moved << QDir::toNativeSeparators(move.From) + QStringLiteral(" -> ") + QDir::toNativeSeparators(move.To);
        }
        // Read on this thread, so the list is right before the report opens over it, and the
        // watcher's pause still covers it.
        RefreshFolder(Load::Now);
    }
    const QString endText = tr("Done: %1 moved, %2 failed").arg(moved.size()).arg(failed.size());
    ShowLastRun(tr("Clean-up: %1").arg(endText));
    m_statusLastRun->setToolTip(QString());
    QStringList lines;
    if (!failed.isEmpty())
        lines << tr("The following file(s) could not be moved: ") << failed << QString();
    if (!moved.isEmpty())
        lines << tr("Moved:") << moved;
    CurrentPrompt().EndReport(this, failed.isEmpty() ? QMessageBox::Information : QMessageBox::Warning, caption,
                           endText, lines);
}

// Deletes one file after a question, whose default answer is No. Several selected rows go to
// DeleteFiles. The first attempt uses the trash; only if that fails with the file still there does
// a second question offer removal for good. List, counts and commands are renewed only after a
// success.
void MainWindow::DeleteFile()
{
    const FolderWatcher::Pause pause(*m_watcher);
    const AppRows selected = m_grid->SelectedApps();
    if (selected.size() > 1) {
        DeleteFiles(selected);
        return;
    }
    const std::optional<AppRow> app = m_grid->SelectedApp();
    if (!app)
        return;
    const QString caption = tr("Delete File");
    const QString path = QDir::toNativeSeparators(app->FilePath + app->FileName);
    if (CurrentPrompt().Message(this, QMessageBox::Warning, caption,
                         tr("Are you sure you want to delete the file?\r\n\r\n%1").arg(path),
                         QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
        != QMessageBox::Yes)
        return;
    bool deleted = m_stores.catalogue().DeleteAppFile(app->Id);
    // The existence of the file tells the two failures apart: still there means that the trash did
    // not take it, gone means there is nothing left to remove, and the warning below says so.
    if (!deleted && QFileInfo::exists(app->FilePath + app->FileName)) {
        // No trash for this file (none on the desktop, or none on its drive): removing it
        // cannot be undone, so that is asked for on its own.
        if (CurrentPrompt().Message(this, QMessageBox::Warning, caption,
                                    tr("The file cannot be moved to the trash. Delete it for good? This cannot be "
                                       "undone.\r\n\r\n%1").arg(path),
                                    QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
            != QMessageBox::Yes)
            return;
        deleted = m_stores.catalogue().DeleteAppFile(app->Id, Catalogue::Removal::ForGood);
    }
    if (!deleted) {
        const QString reason = QFileInfo::exists(app->FilePath + app->FileName)
                                   ? tr("The file could not be removed (is it write-protected?).")
                                   : tr("The file is no longer there.");
        CurrentPrompt().Warning(this, caption, tr("Failed to delete file.\r\n%1\r\n%2").arg(path, reason));
        return;
    }
    FillGrid(true);
    UpdateCounts();
    UpdateActionStates();
}

// Like DeleteFile for several rows, but with at most two questions in all: one for the whole
// selection and one for the files the trash did not take. What fails is collected and reported at
// the end, so one bad file does not stop the others.
void MainWindow::DeleteFiles(const AppRows &apps)
{
    const QString caption = tr("Delete Files");
    QStringList names;
    for (const AppRow &app : apps) {
        // Keeps the box small: for 13 files ten are named and "and 3 more" follows.
        if (names.size() == MaxConfirmNames) {
            names << tr("and %n more", nullptr, int(apps.size() - MaxConfirmNames));
            break;
        }
        names << QDir::toNativeSeparators(app.FilePath + app.FileName);
    }
    if (CurrentPrompt().Message(this, QMessageBox::Warning, caption,
                                JoinLines(QStringList{tr("Are you sure you want to delete these %n file(s)?", nullptr,
                                                         int(apps.size())),
                                                      QString()}
                                          + names),
                                QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
        != QMessageBox::Yes)
        return;
    QStringList failed;
    int deleted = 0;
    AppRows noTrash;
    {
        // The busy cursor has a block of its own, so that it is gone before the second question is
        // asked.
        const BusyCursor busy;
        // Each file ends in one of three places: counted as deleted, kept for the second question
        // because it still exists, or failed because it has disappeared.
        for (const AppRow &app : apps) {
            if (m_stores.catalogue().DeleteAppFile(app.Id))
                ++deleted;
            else if (QFileInfo::exists(app.FilePath + app.FileName))
                noTrash << app;
            else
                failed << QDir::toNativeSeparators(app.FilePath + app.FileName) + QStringLiteral(": ")
                              + tr("The file is no longer there.");
        }
    }
    // Those without a trash are removed for good only when asked to, all at once.
    const bool forGood = !noTrash.isEmpty()
                         && CurrentPrompt().Message(this, QMessageBox::Warning, caption,
                                                    tr("%n file(s) cannot be moved to the trash. Delete them for "
                                                       "good? This cannot be undone.", nullptr, int(noTrash.size())),
                                                    QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
                                == QMessageBox::Yes;
    {
        const BusyCursor busy;
        for (const AppRow &app : std::as_const(noTrash)) {
            // Files the user decides to keep count neither as deleted nor as failed: with 3 of 5
            // in the trash and the other 2 declined, the report reads 3 deleted, 0 failed.
            if (!forGood)
                break;
            if (m_stores.catalogue().DeleteAppFile(app.Id, Catalogue::Removal::ForGood)) {
                ++deleted;
                continue;
            }
            const QString path = QDir::toNativeSeparators(app.FilePath + app.FileName);
            failed << path + QStringLiteral(": ")
                          + (QFileInfo::exists(app.FilePath + app.FileName)
                                 ? tr("The file could not be removed (is it write-protected?).")
                                 : tr("The file is no longer there."));
        }
        // Once after all files, and also when nothing was deleted. Refilling inside the loop would
        // read the catalogue again for each file.
        FillGrid(true);
        UpdateCounts();
        UpdateActionStates();
    }
    const QString endText = tr("Done: %1 deleted, %2 failed").arg(deleted).arg(failed.size());
    ShowLastRun(tr("Delete: %1").arg(endText));
    if (!failed.isEmpty())
        CurrentPrompt().EndReport(this, QMessageBox::Warning, caption, endText,
                               QStringList{tr("The following file(s) could not be deleted: ")} + failed);
}

// One native path per line. With nothing selected the clipboard keeps what it holds.
void MainWindow::CopyPaths()
{
    QStringList paths;
    for (const AppRow &app : m_grid->SelectedApps())
        paths << QDir::toNativeSeparators(app.FilePath + app.FileName);
    if (!paths.isEmpty())
        CurrentPrompt().SetClipboardText(paths.join(QLatin1Char('\n')));
}

// Takes back the last operation after a question. The number from Ask is handed on, so that the
// undo concerns the operation the user was asked about. No number means that nothing is undone,
// and no result that there is nothing to report.
void MainWindow::Undo()
{
    const std::optional<qint64> asked = UndoReport::Ask(this, m_stores.catalogue());
    if (!asked)
        return;
    std::optional<UndoResult> result;
    {
        const BusyCursor busy;
        result = UndoLastOperation(m_stores.catalogue(), *asked);
        // A refused undo needs no new listing. Any other is followed by a refresh on this thread,
        // so the list is current when the report opens.
        if (result && !result->Refused) {
            RefreshFolder(Load::Now);
        }
    }
    if (!result)
        return;
    ShowLastRun(tr("Undo: %1").arg(UndoReport::EndText(*result)));
    m_statusLastRun->setToolTip(QString());
    UndoReport::Show(this, *result);
}

void MainWindow::OpenContainingFolder()
{
    const std::optional<AppRow> app = m_grid->SelectedApp();
    if (!app)
        return;
    const QString folder = QDir::toNativeSeparators(QDir(app->FilePath).absolutePath());
    const QString caption = tr("Open Containing Folder");
    if (!QFileInfo(folder).isDir())
        CurrentPrompt().Warning(this, caption, tr("The folder is no longer there:\r\n%1").arg(folder));
    else if (!CurrentPrompt().OpenFolder(folder))
        CurrentPrompt().Warning(this, caption, tr("No file manager could open the folder:\r\n%1").arg(folder));
}

void MainWindow::ViewDetails()
{
    const std::optional<AppRow> app = m_grid->SelectedApp();
    if (!app)
        return;
    // The window is created once with this one and reused, so it is filled first and then brought
    // to the front, whether it was open or not.
    m_formAppInfo->ShowApp(*app);
    m_formAppInfo->show();
    m_formAppInfo->raise();
    m_formAppInfo->activateWindow();
}

void MainWindow::ViewScreenshots()
{
    const std::optional<AppRow> app = m_grid->SelectedApp();
    if (!app)
        return;
    m_formScreenshots->ShowScreenshots(*app);
    m_formScreenshots->raise();
    m_formScreenshots->activateWindow();
}

void MainWindow::RenameFile()
{
    // The dialog is modal, so the pause covers the whole rename and the watcher does not report
    // the program's own change.
    const FolderWatcher::Pause pause(*m_watcher);
    // Modal; it hands the renamed record to the list itself and deletes itself.
    (new RenameDialog(this, m_stores.catalogue(), m_stores.settings(), *this))->ExecuteSelected();
}

void MainWindow::MassRename()
{
    const FolderWatcher::Pause pause(*m_watcher);
    // The rows as the grid shows them, worked on in place; the dialog reloads the
    // list on close when it renamed anything.
    AppRows apps = m_grid->ShownApps();
    (new MassRenameDialog(this, m_stores.catalogue(), m_stores.settings(), *this))->Execute(apps);
}

void MainWindow::ShowSettings()
{
    SettingsDialog form(m_stores.settings(), this);
    // Connected before exec, which returns only when the dialog is closed; both signals come while
    // it is open.
    connect(&form, &SettingsDialog::InterfaceSwitchRequested, this,
            [this](bool ribbon) { Guarded(this, [&] { SwitchInterface(ribbon); }); });
    // Save has stored the options; the theme, the list and the ribbon's boxes follow them.
    connect(&form, &SettingsDialog::OptionsSaved, this, [this] {
        Guarded(this, [&] { ApplyRibbonTheme(static_cast<int>(m_stores.settings().GetRibbonTheme())); });
        m_ribbon->LoadOptions();
    });
    form.exec();
}

void MainWindow::ShowAbout()
{
    AboutDialog about(this);
    about.exec();
}

void MainWindow::ShowShortcuts()
{
    // Read from the window's own commands, so the list is always the keys that work.
    QList<QAction *> commands;
    // The actions are direct children of the window. The rename alias of the Operations menu is
    // one too, but carries its key only in its text, so the test for shortcuts leaves it out and
    // F2 is listed once.
    for (QAction *action : findChildren<QAction *>(Qt::FindDirectChildrenOnly))
        if (!action->shortcuts().isEmpty())
            commands << action;
    ShortcutsDialog dialog(this, commands);
    dialog.exec();
}

// The dialog works on a copy and puts the new name into it. The details window shows that copy
// only after a successful rename; otherwise it keeps what it had.
void MainWindow::RenameFromDetails(const AppRow &app)
{
    const FolderWatcher::Pause pause(*m_watcher);
    AppRow changed = app;
    if ((new RenameDialog(this, m_stores.catalogue(), m_stores.settings(), *this))->Execute(changed))
        m_formAppInfo->ShowApp(changed);
}

void MainWindow::FetchFromDetails(const QString &packageName)
{
    // Runs to its end before returning (the fetch dialog is modal and refills the
    // list), so the details window reads the fresh record right after.
    m_packageList = QStringList{packageName};
    RunFetch(m_packageList, true);
}

// Creates both windows once, hidden until a command shows them. They ask this window for the
// selected app and report wishes by signal. A rename or fetch comes back here, as it changes the
// list; the request for screenshots goes straight to the viewer.
void MainWindow::CreateDetailWindows()
{
    m_formAppInfo = new DetailsWindow(this, m_stores.storeDetails(), m_stores.icons(), m_stores.settings(), *this);
    m_formAppInfo->setObjectName(QStringLiteral("FormAppInfo"));
    m_formScreenshots = new ScreenshotViewer(this, m_stores.storeDetails(), m_stores.screenshots(), m_stores.settings(),
                                             *this, m_endpoint.caFile);
    m_formScreenshots->setObjectName(QStringLiteral("FormScreenshots"));
    connect(m_formAppInfo, &DetailsWindow::FetchRequested, this,
            [this](const QString &package) { Guarded(this, [&] { FetchFromDetails(package); }); });
    connect(m_formAppInfo, &DetailsWindow::ScreenshotsRequested, m_formScreenshots, &ScreenshotViewer::ShowScreenshots);
    connect(m_formAppInfo, &DetailsWindow::RenameRequested, this,
            [this](const AppRow &app) { Guarded(this, [&] { RenameFromDetails(app); }); });
    connect(m_formScreenshots, &ScreenshotViewer::LoadingChanged, this, &MainWindow::ScreenshotsLoadingChanged);
}

// The one place that passes a change of the selection on: commands first, then the details window,
// then the screenshots. Every method that changes rows or selection ends here, so it also runs
// when the same app is still selected.
void MainWindow::GridSelectionChanged()
{
    UpdateActionStates();
    if (m_formAppInfo)
        m_formAppInfo->SelectionChanged();
    // A refill with the same app selected must not start its downloads again.
    if (m_formScreenshots) {
        const std::optional<AppRow> app = m_grid->SelectedApp();
        // Id and package are both compared, so a record that now stands for another package loads
        // anew. With no app selected the viewer keeps the one it has.
        if (app && (app->Id != m_formScreenshots->App().Id || app->PackageName != m_formScreenshots->App().PackageName))
            m_formScreenshots->SelectionChanged();
    }
}

void MainWindow::ScreenshotsLoadingChanged(bool loading)
{
    // No other app may be chosen while a strip fills; the list gets its focus back after.
    if (loading) {
        // Disabling the list takes its focus away. If loading is reported again before it has
        // ended, the list no longer has the focus, and the "or" keeps the first answer.
        m_gridHadFocus = m_gridHadFocus || focusWidget() == m_grid;
        m_grid->setEnabled(false);
        return;
    }
    // Enabled before the focus is given back, as a disabled widget does not take it.
    m_grid->setEnabled(true);
    if (m_gridHadFocus)
        m_grid->setFocus();
    m_gridHadFocus = false;
}

// The selection the other windows see is the list's.

bool MainWindow::HasApps() const
{
    return m_grid->HasApps();
}

std::optional<AppRow> MainWindow::SelectedApp() const
{
    return m_grid->SelectedApp();
}

// Like the three methods after it, this lets the details and screenshot windows move the list's
// selection. GridSelectionChanged then brings the new app back to both windows.
void MainWindow::SelectFirstApp()
{
    m_grid->SelectFirstApp();
    GridSelectionChanged();
}

void MainWindow::SelectLastApp()
{
    m_grid->SelectLastApp();
    GridSelectionChanged();
}

void MainWindow::SelectNextApp()
{
    m_grid->SelectNextApp();
    GridSelectionChanged();
}

void MainWindow::SelectPreviousApp()
{
    m_grid->SelectPreviousApp();
    GridSelectionChanged();
}

bool MainWindow::IsFirstAppSelected() const
{
    return m_grid->IsFirstAppSelected();
}

bool MainWindow::IsLastAppSelected() const
{
    return m_grid->IsLastAppSelected();
}

// Replaces the record of one app, as after a rename, without reading the catalogue again. A load
// under way could still bring the old record, so it is repeated.
void MainWindow::UpdateAppInList(const AppRow &app)
{
    m_grid->UpdateAppInList(app);
    GridSelectionChanged();
    ReloadIfLoading();
}

// Reads the catalogue only. Neither is the folder checked nor a scan started, which is what
// RefreshFolder is for.
void MainWindow::ReloadList()
{
    FillGrid(true);
}
