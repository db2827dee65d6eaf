// The main window driven as a user would: real stores in a temporary folder,
// real APKs read by the real aapt, every box answered by a script.
#include "stores.h"
#include "details/details_window.h"
#include "details/screenshot_viewer.h"
#include "fixtures/apk_builder.h"
#include "mainwindow/alarm_frame.h"
#include "mainwindow/app_list_view.h"
#include "mainwindow/about_dialog.h"
#include "mainwindow/main_window.h"
#include "mainwindow/settings_dialog.h"
#include "renaming/rename_dialog.h"
#include "main_window_fixture.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QScreen>
#include <QStatusBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <functional>
#include <memory>

namespace {

const QString StatusTitle = QStringLiteral("Status");

// Runs drive on the modal dialog once its event loop runs; a failed check closes it.
template <typename TDialog>
void WhenShown(const std::function<void(TDialog *)> &drive)
{
    QTimer::singleShot(0, qApp, [drive] {
        auto *dialog = qobject_cast<TDialog *>(QApplication::activeModalWidget());
        if (!dialog) {
            QTest::qFail("the dialog is not shown", __FILE__, __LINE__);
            if (QWidget *other = QApplication::activeModalWidget())
                other->close();
            return;
        }
        drive(dialog);
        if (QTest::currentTestFailed() && dialog->isVisible())
            dialog->reject();
    });
}

// Whether the list shows alternate rows: they are drawn in a colour of their own.
bool ListAlternates(const QTableView *view)
{
    return view->alternatingRowColors()
           && view->palette().color(QPalette::AlternateBase) != view->palette().color(QPalette::Base);
}

QAction *MenuEntry(QMenu *menu, const QString &text)
{
    for (QAction *action : menu->actions())
        if (action->text().section(QLatin1Char('\t'), 0, 0) == text)
            return action;
    return nullptr;
}

QByteArray FileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestMainWindow : public QObject, protected MainWindowFixture
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void firstStartWithoutSettings_data();
    void firstStartWithoutSettings();
    void folderTypedInEditorScansOnceWhenFinished();
    void missingFolderEmptiesTheListAndStoresNothing();
    void refillKeepsSelectedApp();
    void alarmFrameForStaleCount();
    void iconSizeIsStoredAndRefills();
    void quitAnsweredNoKeepsEverything();
    void windowPositionIsClampedToScreen();
    void fetchQuestionAnsweredNoStartsNothing();
    void cleanUpVersions355_data();
    void cleanUpVersions355();
    void deleteAsksForTheSelectedFile_data();
    void deleteAsksForTheSelectedFile();
    void detailsOpenForTheClickedAppAndFollowTheSelection();
    void f2RenamesTheSelectedApp();
    void viewScreenshotsNeedsLinks();
    void settingsThroughTheMenu();
    void aboutOpensAndCloses();
    void shortcutsWorkInBothInterfaces_data();
    void shortcutsWorkInBothInterfaces();
    void commandsWorkOnEverySelectedRow();
    void secondProcessHandsOverAndExits();

private:
    // Three files of one package, version codes 3, 5 and 5.
    void Build355(const QString &folder);
    // Build355 and one more package, "a-first.apk", listed from the start.
    void BuildFourAndSettle();
    QRect RowRect(int proxyRow) const;
    QString StatusOf(const QString &fileName) const;
    QColor StatusColorOf(const QString &fileName) const;
    int RowOf(const QString &fileName) const; // proxy row
};

void TestMainWindow::init()
{
    InitFixture();
}

void TestMainWindow::cleanup()
{
    ResetFixture();
}

void TestMainWindow::Build355(const QString &folder)
{
    ApkRecipe recipe;
    recipe.package = QStringLiteral("com.example.notes");
    for (const auto &[code, name, asset] : {std::tuple{3, "v3.apk", "a"}, std::tuple{5, "v5a.apk", "b"},
                                             std::tuple{5, "v5b.apk", "c"}}) {
        recipe.versionCode = code;
        recipe.versionName = QStringLiteral("1.%1").arg(code);
        recipe.asset = QByteArray(asset);
        BuildApk(QDir(folder).filePath(QLatin1String(name)), recipe);
    }
}

void TestMainWindow::BuildFourAndSettle()
{
    Build355(ApkFolder());
    ApkRecipe other;
    other.package = QStringLiteral("org.sample.zeta");
    other.label = QStringLiteral("Zeta");
    BuildApk(QDir(ApkFolder()).filePath(QStringLiteral("a-first.apk")), other);
    WriteSettings(Listing::ApkFolder);
}

QRect TestMainWindow::RowRect(int proxyRow) const
{
    const QAbstractItemModel *proxy = m_form->Grid()->model();
    return m_form->Grid()->visualRect(proxy->index(proxyRow, AppListModel::ColumnOfTitle(QStringLiteral("File Name"))));
}



int TestMainWindow::RowOf(const QString &fileName) const
{
    const QAbstractItemModel *proxy = m_form->Grid()->model();
    const int column = AppListModel::ColumnOfTitle(QStringLiteral("File Name"));
    for (int row = 0; row < proxy->rowCount(); ++row)
        if (proxy->index(row, column).data().toString() == fileName)
            return row;
    return -1;
}

QString TestMainWindow::StatusOf(const QString &fileName) const
{
    const int row = RowOf(fileName);
    return row < 0 ? QString()
                   : m_form->Grid()->model()->index(row, AppListModel::ColumnOfTitle(StatusTitle)).data().toString();
}

QColor TestMainWindow::StatusColorOf(const QString &fileName) const
{
    const int row = RowOf(fileName);
    return m_form->Grid()
        ->model()
        ->index(row, AppListModel::ColumnOfTitle(StatusTitle))
        .data(Qt::ForegroundRole)
        .value<QBrush>()
        .color();
}

void TestMainWindow::firstStartWithoutSettings_data()
{
    QTest::addColumn<bool>("aaptOnPath");
    QTest::newRow("aapt on the PATH is taken") << true;
    QTest::newRow("no aapt: asked, cancelled") << false;
}

void TestMainWindow::firstStartWithoutSettings()
{
    QFETCH(bool, aaptOnPath);
    const QByteArray path = qgetenv("PATH");
    QTemporaryDir emptyBin;
    if (!aaptOnPath) {
        qputenv("PATH", emptyBin.path().toLocal8Bit());
        m_prompt->ExpectMessage(QStringLiteral("Action Required"), QStringLiteral("aapt executable"), QMessageBox::Ok);
        m_prompt->ExpectFile(QStringLiteral("Select aapt executable"), QString());
        m_prompt->ExpectMessage(QStringLiteral("No file supplied"), QStringLiteral("cannot function without it"),
                                QMessageBox::Ok);
    }
    const bool opened = Open();
    qputenv("PATH", path);
    QVERIFY(opened);
    QVERIFY2(m_prompt->Finished(), qPrintable(m_prompt->Report()));

    QCOMPARE(m_stores->settings().GetAaptLocation(), aaptOnPath ? AaptPath() : QString());
    QVERIFY(!m_form->Grid()->HasApps());
    QVERIFY(Child<QLabel>("LabelNoFiles")->isVisible());
    QCOMPARE(Child<QLabel>("LabelNoFiles")->text(),
             QStringLiteral("No files displayed.\nPlease select a directory\nwith .apk files from above."));
    // With an empty list the list commands and the Operations menu are off; so is Scan, without a folder.
    QVERIFY(!Child<QMenu>("MenuOperations")->menuAction()->isEnabled());
    QVERIFY(!m_form->Actions().AcCleanFiles->isEnabled());
    QVERIFY(!m_form->Actions().AcGetPlayStoreInfos->isEnabled());
    QVERIFY(!m_form->Actions().AcDeleteFile->isEnabled());
    QVERIFY(!m_form->Actions().AcScanApkDir->isEnabled());
    // Default columns, large icons.
    QCOMPARE(m_form->Grid()->ShownColumnTitles().mid(0, 4),
             (QStringList{QStringLiteral("#"), StatusTitle, QStringLiteral("Icon"), QStringLiteral("App Name")}));
    QVERIFY(m_form->Actions().AcGridSize32->isChecked());
    QCOMPARE(m_form->Grid()->verticalHeader()->defaultSectionSize(), 36);
}

void TestMainWindow::folderTypedInEditorScansOnceWhenFinished()
{
    Build355(ApkFolder());
    WriteSettings(Listing::None);
    QVERIFY(Open());
    DialogCounter dialogs;
    auto *editor = Child<QLineEdit>("EditDefaultDir");
    editor->setFocus();
    QTest::keyClicks(editor, ApkFolder());
    // Typing alone lists, scans and stores nothing, also on the way through "/" and "/tmp".
    QCOMPARE(dialogs.Count(), 0);
    QVERIFY(!m_form->Grid()->HasApps());
    QCOMPARE(m_stores->settings().GetAppFilePath(), QString());

    QTest::keyClick(editor, Qt::Key_Return);
    QTRY_VERIFY_WITH_TIMEOUT(m_form->Grid()->HasApps(), 30000);
    QCOMPARE(dialogs.Count(), 1);
    QCOMPARE(m_form->Grid()->model()->rowCount(), 3);
    QCOMPARE(StatusOf(QStringLiteral("v3.apk")), QStringLiteral("Old"));
    QCOMPARE(StatusColorOf(QStringLiteral("v3.apk")), QColor(0xFF, 0x00, 0x00));
    const QStringList fives{StatusOf(QStringLiteral("v5a.apk")), StatusOf(QStringLiteral("v5b.apk"))};
    QCOMPARE(fives.count(QStringLiteral("Duplicate")), 1);
    QCOMPARE(fives.count(QStringLiteral("Latest")), 1);
    const QString duplicate = fives.first() == QStringLiteral("Duplicate") ? QStringLiteral("v5a.apk")
                                                                          : QStringLiteral("v5b.apk");
    QCOMPARE(StatusColorOf(duplicate), QColor(0x00, 0x00, 0xFF));
    QCOMPARE(Child<QLabel>("LabelApkDirCount")->text(), QStringLiteral("APK Files in Dir: 3"));
    QCOMPARE(Child<QLabel>("LabelApkListCount")->text(), QStringLiteral("APK Files in List: 3"));
    QVERIFY(!Child<QLabel>("LabelNoFiles")->isVisible());
    QVERIFY(Child<QMenu>("MenuOperations")->menuAction()->isEnabled());
    QCOMPARE(m_stores->settings().GetAppFilePath(), ApkFolder());

    // Leaving the editor with the same text, and Refresh of an unchanged folder, scan nothing.
    QTest::keyClick(editor, Qt::Key_Return);
    QVERIFY(Refresh());
    QCOMPARE(dialogs.Count(), 1);
    QVERIFY2(m_prompt->Finished(), qPrintable(m_prompt->Report()));
}

void TestMainWindow::missingFolderEmptiesTheListAndStoresNothing()
{
    Build355(ApkFolder());
    WriteSettings(Listing::ApkFolder);
    QVERIFY(Open());
    QCOMPARE(m_form->Grid()->model()->rowCount(), 3);
    DialogCounter dialogs;
    auto *editor = Child<QLineEdit>("EditDefaultDir");
    editor->setFocus();
    editor->selectAll();
    const QString missing = m_work->filePath(QStringLiteral("gone"));
    QTest::keyClicks(editor, missing);
    QTest::keyClick(editor, Qt::Key_Return);
    // Said beside the editor, without a box; the list empties, the setting stays,
    // and no command works on the folder listed before.
    auto *notice = Child<QLabel>("LabelDirMissing");
    QVERIFY(notice->isVisible());
    QCOMPARE(notice->text(), QStringLiteral("The Directory that has been entered does not exist. Please correct the entry."));
    QCOMPARE(editor->selectedText(), missing);
    QCOMPARE(m_form->Grid()->model()->rowCount(), 0);
    QCOMPARE(m_form->CurrentDir(), QString());
    QCOMPARE(m_stores->settings().GetAppFilePath(), ApkFolder());
    QVERIFY(!m_form->Actions().AcScanApkDir->isEnabled());
    QVERIFY(!m_form->Actions().AcCleanFiles->isEnabled());
    m_form->Actions().AcCleanFiles->trigger();
    QCOMPARE(QDir(ApkFolder()).entryList({QStringLiteral("*.apk")}).size(), 3);
    // The checkbox does not refresh on the missing folder either.
    Child<QCheckBox>("cbInclSubdirs")->click();
    QCOMPARE(m_stores->settings().GetRecurseSubdirs(), false);
    QCOMPARE(dialogs.Count(), 0);

    // A folder that exists again clears the notice.
    editor->selectAll();
    QTest::keyClicks(editor, ApkFolder());
    QVERIFY(!notice->isVisible());
    QTest::keyClick(editor, Qt::Key_Return);
    QTRY_COMPARE(m_stores->settings().GetRecurseSubdirs(), true);
    QVERIFY2(m_prompt->Finished(), qPrintable(m_prompt->Report()));
}

void TestMainWindow::refillKeepsSelectedApp()
{
    Build355(ApkFolder());
    ApkRecipe other;
    other.package = QStringLiteral("org.sample.zeta");
    BuildApk(QDir(ApkFolder()).filePath(QStringLiteral("a-first.apk")), other);
    WriteSettings(Listing::ApkFolder);
    QVERIFY(Open());
    AppListView *grid = m_form->Grid();
    QCOMPARE(grid->model()->rowCount(), 4);
    // Sorted by File Name descending; the app in the last row is selected.
    grid->sortByColumn(AppListModel::ColumnOfTitle(QStringLiteral("File Name")), Qt::DescendingOrder);
    grid->SelectLastApp();
    QCOMPARE(grid->SelectedApp()->FileName, QStringLiteral("a-first.apk"));
    const qint32 id = grid->SelectedApp()->Id;

    QVERIFY(Refresh());
    QCOMPARE(grid->SelectedApp()->Id, id);
    QVERIFY(grid->IsLastAppSelected());
    QCOMPARE(grid->horizontalHeader()->sortIndicatorOrder(), Qt::DescendingOrder);
    QVERIFY2(m_prompt->Finished(), qPrintable(m_prompt->Report()));
}

void TestMainWindow::alarmFrameForStaleCount()
{
    Build355(ApkFolder());
    WriteBytes(QDir(ApkFolder()).filePath(QStringLiteral("broken.apk")), QByteArrayLiteral("not a package"));
    WriteSettings(Listing::ApkFolder);
    // The automatic scan names the file it could not read in the status bar,
    // never in a box that would come back at every start.
    QVERIFY(Open());
    auto *lastRun = Child<QLabel>("StatusLastRun");
    QCOMPARE(lastRun->text(), QStringLiteral("Scan: Done: 3 read, 1 failed"));
    QVERIFY(lastRun->toolTip().contains(QStringLiteral("broken.apk")));
    QVERIFY(m_prompt->Messages().isEmpty());
    QCOMPARE(Child<QLabel>("LabelApkDirCount")->text(), QStringLiteral("APK Files in Dir: 4"));
    QCOMPARE(Child<QLabel>("LabelApkListCount")->text(), QStringLiteral("APK Files in List: 3"));
    auto *frame = Child<AlarmFrame>("ShapeAlarmApk");
    auto *timer = Child<QTimer>("TimerAlarmApkCount");
    QVERIFY(timer->isActive());
    // It flashes, then stays on and the timer stops.
    QTRY_VERIFY_WITH_TIMEOUT(!timer->isActive(), 10000);
    QVERIFY(frame->IsLit());

    // Once the file is gone the counts agree: the frame goes out.
    QFile::remove(QDir(ApkFolder()).filePath(QStringLiteral("broken.apk")));
    QVERIFY(Refresh());
    QVERIFY(!frame->IsLit());
    QVERIFY(!timer->isActive());
    QVERIFY2(m_prompt->Finished(), qPrintable(m_prompt->Report()));
}

void TestMainWindow::iconSizeIsStoredAndRefills()
{
    Build355(ApkFolder());
    WriteSettings(Listing::ApkFolder);
    QVERIFY(Open());
    m_form->Actions().AcGridSize16->trigger();
    QVERIFY(m_stores->settings().GetGridSizeSmall());
    QCOMPARE(m_form->Grid()->verticalHeader()->defaultSectionSize(), 20);
    QCOMPARE(m_form->Grid()->model()->rowCount(), 3);
    Close();
    // The next start comes up small.
    QVERIFY(Open());
    QVERIFY(m_form->Actions().AcGridSize16->isChecked());
    QCOMPARE(m_form->Grid()->Model()->IconSize(), 16);
}

void TestMainWindow::quitAnsweredNoKeepsEverything()
{
    WriteSettings(Listing::None, [&](Settings &settings) {
        settings.SetConfirmExit(true);
        settings.SetRememberWinPos(true);
    });
    QVERIFY(Open());
    QFile file(m_stores->settings().FileName());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();

    m_prompt->ExpectMessage(QStringLiteral("Quillbox"), QStringLiteral("Quit?"), QMessageBox::No);
    QVERIFY(!m_form->close());
    QVERIFY(m_form->isVisible());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), before);
    file.close();

    // Yes: the position and the columns are written.
    m_prompt->ExpectMessage(QStringLiteral("Quillbox"), QStringLiteral("Quit?"), QMessageBox::Yes);
    QVERIFY(m_form->close());
    QVERIFY2(m_prompt->Finished(), qPrintable(m_prompt->Report()));
    Settings reread(m_work->path());
    QVERIFY(!reread.ReadColumns().isEmpty());
    QCOMPARE(reread.ReadColumns().first().Name, StatusTitle);
    QCOMPARE(reread.LoadMainPosition(QSize()).Width, m_form->normalGeometry().width());
}

void TestMainWindow::windowPositionIsClampedToScreen()
{
    WriteSettings(Listing::None, [&](Settings &settings) {
        settings.SetRememberWinPos(true);
        // Saved on a screen to the right that is no longer there.
        settings.SaveMainPosition(WindowPosition{5000, 3000, 900, 450, false});
    });
    QVERIFY(Open());
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const QRect placed = m_form->geometry();
    QVERIFY2(screen.intersects(placed), qPrintable(QStringLiteral("window at %1,%2").arg(placed.x()).arg(placed.y())));
    QVERIFY(placed.left() >= screen.left() && placed.top() >= screen.top());
    QVERIFY2(m_prompt->Finished(), qPrintable(m_prompt->Report()));
}

void TestMainWindow::fetchQuestionAnsweredNoStartsNothing()
{
    Build355(ApkFolder());
    WriteSettings(Listing::ApkFolder);
    QVERIFY(Open());
    DialogCounter dialogs;
    m_prompt->ExpectMessage(QStringLiteral("Get Play Store Information"),
                            QStringLiteral("Warning! I'm about to collect information\r\nfor the Apps in the list!"),
                            QMessageBox::No);
    m_form->Actions().AcGetPlayStoreInfos->trigger();
    QCOMPARE(dialogs.Count(), 0);
    QVERIFY2(m_prompt->Finished(), qPrintable(m_prompt->Report()));
}

void TestMainWindow::cleanUpVersions355_data()
{
    QTest::addColumn<QMessageBox::StandardButton>("answer");
    QTest::newRow("OK moves the old and the duplicate") << QMessageBox::Ok;
    QTest::newRow("Cancel moves nothing") << QMessageBox::Cancel;
}

void TestMainWindow::cleanUpVersions355()
{
    QFETCH(QMessageBox::StandardButton, answer);
    Build355(ApkFolder());
    WriteSettings(Listing::ApkFolder);
    QVERIFY(Open());
    QCOMPARE(m_form->Grid()->model()->rowCount(), 3);
    m_prompt->ExpectMessage(QStringLiteral("Clean Up Files"),
                            QStringLiteral("1 old file version(s) found.\r\n1 duplicate file(s) found.\r\n\r\n"
                                           "These files will be moved to a folder called \"surplus_files\",\r\n"
                                           "so you can check the file(s) and delete as necessary"),
                            answer);
    // One summary at the end, with every file moved.
    if (answer == QMessageBox::Ok)
        m_prompt->ExpectMessage(QStringLiteral("Clean Up Files"), QStringLiteral("Done: 2 moved, 0 failed\r\nMoved:\r\n"));
    m_form->Actions().AcCleanFiles->trigger();
    QVERIFY2(m_prompt->Finished(), qPrintable(m_prompt->Report()));

    const QDir surplus(QDir(ApkFolder()).filePath(QStringLiteral("surplus_files")));
    const QStringList moved = surplus.entryList(QDir::Files);
    if (answer == QMessageBox::Cancel) {
        QVERIFY(moved.isEmpty());
        QCOMPARE(m_form->Grid()->model()->rowCount(), 3);
        return;
    }
    QCOMPARE(moved.size(), 2);
    QVERIFY(moved.contains(QStringLiteral("v3.apk")));
    QCOMPARE(m_form->Grid()->model()->rowCount(), 1);
    QCOMPARE(StatusOf(QDir(ApkFolder()).entryList({QStringLiteral("*.apk")}).value(0)), QStringLiteral("Latest"));
    // Recounted: the folder and the list agree, no alarm.
    QCOMPARE(Child<QLabel>("LabelApkDirCount")->text(), QStringLiteral("APK Files in Dir: 1"));
    QCOMPARE(Child<QLabel>("LabelApkListCount")->text(), QStringLiteral("APK Files in List: 1"));
    QVERIFY(!Child<QTimer>("TimerAlarmApkCount")->isActive());
    QCOMPARE(Child<QLabel>("StatusLastRun")->text(), QStringLiteral("Clean-up: Done: 2 moved, 0 failed"));

    // A second clean-up has nothing left to do.
    m_prompt->ExpectMessage(QStringLiteral("Clean Up Files"), QStringLiteral("Nothing to clean up."), QMessageBox::Ok);
    m_form->Actions().AcCleanFiles->trigger();
    QVERIFY2(m_prompt->Finished(), qPrintable(m_prompt->Report()));
}

void TestMainWindow::deleteAsksForTheSelectedFile_data()
{
    QTest::addColumn<QMessageBox::StandardButton>("answer");
    QTest::addColumn<bool>("trash");                         // a trash can be made
    QTest::addColumn<QMessageBox::StandardButton>("forGood"); // the answer where there is none
    QTest::newRow("No keeps the file") << QMessageBox::No << true << QMessageBox::NoButton;
    QTest::newRow("Yes moves it to the trash") << QMessageBox::Yes << true << QMessageBox::NoButton;
    QTest::newRow("no trash, Yes deletes it for good") << QMessageBox::Yes << false << QMessageBox::Yes;
    QTest::newRow("no trash, No keeps it") << QMessageBox::Yes << false << QMessageBox::No;
}

void TestMainWindow::deleteAsksForTheSelectedFile()
{
    QFETCH(QMessageBox::StandardButton, answer);
    QFETCH(bool, trash);
    QFETCH(QMessageBox::StandardButton, forGood);
    // The freedesktop trash is $XDG_DATA_HOME/Trash; where that cannot be made (a file is
    // in the way), Qt 6.4 would use the current folder, which must stay untouched.
    QTemporaryDir dataHome;
    const QString dataPath = trash ? dataHome.path() : dataHome.filePath(QStringLiteral("blocked"));
    if (!trash) {
        QFile blocker(dataPath);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
    }
    const QByteArray savedDataHome = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", QFile::encodeName(dataPath));
    const auto restore = qScopeGuard([&] { qputenv("XDG_DATA_HOME", savedDataHome); });
    const QStringList currentBefore = QDir::current().entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    Build355(ApkFolder());
    WriteSettings(Listing::ApkFolder);
    QVERIFY(Open());
    AppListView *grid = m_form->Grid();
    // Sorted, so that the selected row is not the app at the same index of the list as loaded.
    grid->sortByColumn(AppListModel::ColumnOfTitle(QStringLiteral("File Name")), Qt::DescendingOrder);
    grid->SelectFirstApp();
    QCOMPARE(grid->SelectedApp()->FileName, QStringLiteral("v5b.apk"));
    const QString target = QDir(ApkFolder()).filePath(QStringLiteral("v5b.apk"));

    m_prompt->ExpectMessage(QStringLiteral("Delete File"),
                            QStringLiteral("Are you sure want to delete the file?\r\n\r\n") + target, answer);
    if (forGood != QMessageBox::NoButton)
        m_prompt->ExpectMessage(QStringLiteral("Delete File"),
                                QStringLiteral("The file cannot be moved to the trash. Delete it for good? This "
                                               "cannot be undone.\r\n\r\n") + target,
                                forGood);
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_Delete);
    QVERIFY2(m_prompt->Finished(), qPrintable(m_prompt->Report()));
    QCOMPARE(m_prompt->Shown().last().DefaultButton, QMessageBox::No);
    const bool kept = answer == QMessageBox::No || forGood == QMessageBox::No;
    QCOMPARE(QFile::exists(target), kept);
    QCOMPARE(QFile::exists(dataHome.filePath(QStringLiteral("Trash/files/v5b.apk"))), trash && !kept);
    QCOMPARE(QDir::current().entryList(QDir::AllEntries | QDir::NoDotAndDotDot), currentBefore);
    QCOMPARE(RowOf(QStringLiteral("v5b.apk")) >= 0, kept);
    QCOMPARE(grid->model()->rowCount(), kept ? 3 : 2);
    QCOMPARE(Child<QLabel>("LabelApkDirCount")->text(), QStringLiteral("APK Files in Dir: %1").arg(kept ? 3 : 2));
    QVERIFY(!Child<QTimer>("TimerAlarmApkCount")->isActive());

    // Del typed in the folder editor edits text, never deletes a file.
    auto *editor = Child<QLineEdit>("EditDefaultDir");
    editor->setFocus();
    editor->setCursorPosition(0);
    QTest::keyClick(editor, Qt::Key_Delete);
    QVERIFY2(m_prompt->Finished(), qPrintable(m_prompt->Report()));
}

void TestMainWindow::detailsOpenForTheClickedAppAndFollowTheSelection()
{
    BuildFourAndSettle();
    QVERIFY(Open());
    AppListView *grid = m_form->Grid();
    DetailsWindow *details = m_form->FormAppInfo();
    // Made with the window, hidden until asked for.
    QVERIFY(details && m_form->FormScreenshots());
    QVERIFY(!details->isVisible());
    // Sorted, so that a row index is not the app's place in the list as loaded.
    grid->sortByColumn(AppListModel::ColumnOfTitle(QStringLiteral("File Name")), Qt::DescendingOrder);
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, RowRect(RowOf(QStringLiteral("v3.apk"))).center());
    QTRY_VERIFY(details->isVisible());
    QCOMPARE(details->App().FileName, QStringLiteral("v3.apk"));
    QCOMPARE(grid->SelectedApp()->FileName, QStringLiteral("v3.apk"));

    // A click on the list moves the details along.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, RowRect(RowOf(QStringLiteral("a-first.apk"))).center());
    QCOMPARE(details->App().FileName, QStringLiteral("a-first.apk"));
    QCOMPARE(details->App().PackageName, QStringLiteral("org.sample.zeta"));
    // The details' own buttons move the list's selection, which the details then show.
    auto *first = details->findChild<QPushButton *>(QStringLiteral("ButtonFirst"));
    QVERIFY(first);
    first->click();
    QCOMPARE(grid->SelectedApp()->FileName, QStringLiteral("v5b.apk"));
    QCOMPARE(details->App().FileName, QStringLiteral("v5b.apk"));
    // A refill keeps showing the selected app; a hidden window follows nothing.
    QVERIFY(Refresh());
    QCOMPARE(details->App().FileName, QStringLiteral("v5b.apk"));
    details->close();
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, RowRect(RowOf(QStringLiteral("v3.apk"))).center());
    QCOMPARE(details->App().FileName, QStringLiteral("v5b.apk"));
    // Enter on the list opens it again, on the selected app; so does the item menu's entry.
    QVERIFY(Activate());
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_Return);
    QTRY_VERIFY(details->isVisible());
    QCOMPARE(details->App().FileName, QStringLiteral("v3.apk"));
    details->close();
    QAction *show = MenuEntry(Child<QMenu>("MenuItem"), QStringLiteral("Show Details"));
    QVERIFY(show);
    show->trigger();
    QVERIFY(details->isVisible());
    QCOMPARE(details->App().FileName, QStringLiteral("v3.apk"));
    QVERIFY2(m_prompt->Finished(), qPrintable(m_prompt->Report()));
}

void TestMainWindow::f2RenamesTheSelectedApp()
{
    BuildFourAndSettle();
    QVERIFY(Open());
    AppListView *grid = m_form->Grid();
    grid->sortByColumn(AppListModel::ColumnOfTitle(QStringLiteral("File Name")), Qt::AscendingOrder);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, RowRect(RowOf(QStringLiteral("a-first.apk"))).center());
    const qint32 id = grid->SelectedApp()->Id;
    QCOMPARE(m_form->Actions().AcRenameFile->toolTip(), QStringLiteral("Rename File (F2)"));

    QString renamedTo;
    WhenShown<RenameDialog>([&](RenameDialog *dialog) {
        QCOMPARE(dialog->findChild<QLineEdit *>(QStringLiteral("EditOriName"))->text(),
                 QDir(ApkFolder()).filePath(QStringLiteral("a-first.apk")));
        dialog->findChild<QComboBox *>(QStringLiteral("cbRenamePattern"))->setEditText(QStringLiteral("%apkname% %apkversion%"));
        renamedTo = dialog->findChild<QLineEdit *>(QStringLiteral("EditPreview"))->text();
        QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("ButtonRename")), Qt::LeftButton);
    });
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_F2);
    QVERIFY(QApplication::activeModalWidget() == nullptr);
    const QString newName = QFileInfo(renamedTo).fileName();
    QCOMPARE(newName, QStringLiteral("Zeta 1.0.apk"));
    QVERIFY(QFile::exists(QDir(ApkFolder()).filePath(newName)));
    // The list shows the new name on the same app, still selected.
    QVERIFY(RowOf(QStringLiteral("a-first.apk")) < 0);
    QVERIFY(RowOf(newName) >= 0);
    QCOMPARE(grid->SelectedApp()->Id, id);
    QCOMPARE(grid->SelectedApp()->FileName, newName);
    QCOMPARE(m_stores->catalogue().GetAppList({.Folder = ApkFolder()}).size(), 4);
    QVERIFY2(m_prompt->Finished(), qPrintable(m_prompt->Report()));
}

void TestMainWindow::viewScreenshotsNeedsLinks()
{
    BuildFourAndSettle();
    QVERIFY(Open());
    QStringList links{QStringLiteral("https://play-lh.example/shot-1"), QStringLiteral("https://play-lh.example/shot-2")};
    m_stores->storeDetails().SaveScreenshotLinks(QStringLiteral("org.sample.zeta"), links);
    AppListView *grid = m_form->Grid();
    QAction *view = m_form->Actions().AcViewScreenshots;
    auto *button = Child<QToolButton>("ButtonViewScreenshots");
    QVERIFY(button);
    QVERIFY(m_form->Actions().AcViewDetails->isEnabled());
    for (const auto &[file, enabled] : {std::pair{"a-first.apk", true}, std::pair{"v3.apk", false},
                                        std::pair{"a-first.apk", true}}) {
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, RowRect(RowOf(QLatin1String(file))).center());
        QCOMPARE(grid->SelectedApp()->FileName, QLatin1String(file));
        QCOMPARE(view->isEnabled(), enabled);
        QCOMPARE(button->isEnabled(), enabled);
        QVERIFY(Child<QMenu>("MenuItem")->actions().contains(view));
    }
    QVERIFY2(m_prompt->Finished(), qPrintable(m_prompt->Report()));
}

void TestMainWindow::settingsThroughTheMenu()
{
    WriteSettings(Listing::None, [&](Settings &settings) {
        settings.SetAlternateRowColors(true);
        // The settings dialog belongs to the classic surface's File menu.
        settings.SetRibbonInterface(false);
    });
    QVERIFY(Open());
    QVERIFY(ListAlternates(m_form->Grid()));
    QAction *entry = MenuEntry(Child<QMenu>("MenuFile"), QStringLiteral("Settings..."));
    QVERIFY(entry);
    QCOMPARE(entry->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Comma));
    const QByteArray before = FileBytes(m_stores->settings().FileName());

    // Boxes changed, then Escape: nothing is stored and the list stays.
    bool shown = false;
    WhenShown<SettingsDialog>([&](SettingsDialog *dialog) {
        shown = true;
        dialog->CheckAlternateRowColors()->click();
        dialog->CheckConfirmExit()->click();
        QTest::keyClick(dialog, Qt::Key_Escape);
    });
    QTest::keyClick(m_form.get(), Qt::Key_Comma, Qt::ControlModifier);
    QVERIFY(shown);
    QCOMPARE(FileBytes(m_stores->settings().FileName()), before);
    QVERIFY(ListAlternates(m_form->Grid()));

    // Save takes the alternate rows to the list; the interface choice is stored at once.
    WhenShown<SettingsDialog>([&](SettingsDialog *dialog) {
        dialog->CheckAlternateRowColors()->click();
        dialog->RadioRibbon()->click();
        QVERIFY(m_stores->settings().GetRibbonInterface());
        QVERIFY(m_form->Actions().AcSwitchInterfaceToRibbon->isChecked());
        dialog->ButtonSave()->click();
    });
    entry->trigger();
    QVERIFY(!ListAlternates(m_form->Grid()));
    QVERIFY(!m_stores->settings().GetAlternateRowColors());
    // The ribbon replaced the menu bar behind the dialog; its action switches back.
    QVERIFY(!m_form->menuBar()->isVisible());
    m_form->Actions().AcSwitchInterfaceToClassic->trigger();
    QVERIFY(m_form->menuBar()->isVisible());
    QVERIFY(!m_stores->settings().GetRibbonInterface());
    QVERIFY(!m_form->Actions().AcSwitchInterfaceToRibbon->isChecked());
    QVERIFY2(m_prompt->Finished(), qPrintable(m_prompt->Report()));
}

void TestMainWindow::aboutOpensAndCloses()
{
    WriteSettings(Listing::None);
    QVERIFY(Open());
    QAction *entry = MenuEntry(Child<QMenu>("MenuHelp"), QStringLiteral("About..."));
    QVERIFY(entry);
    QCOMPARE(entry, m_form->Actions().AcHelpAbout);
    bool shown = false;
    WhenShown<AboutDialog>([&](AboutDialog *about) {
        shown = true;
        QCOMPARE(about->parentWidget(), m_form.get());
        QVERIFY(about->LabelPrgName()->text().contains(QStringLiteral("Quillbox")));
        QTest::keyClick(about, Qt::Key_Escape);
    });
    entry->trigger();
    QVERIFY(shown);
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
    QVERIFY(m_form->findChildren<AboutDialog *>().isEmpty());
    QVERIFY2(m_prompt->Finished(), qPrintable(m_prompt->Report()));
}

void TestMainWindow::shortcutsWorkInBothInterfaces_data()
{
    QTest::addColumn<bool>("ribbon");
    QTest::newRow("ribbon") << true;
    QTest::newRow("classic") << false;
}

void TestMainWindow::shortcutsWorkInBothInterfaces()
{
    QFETCH(bool, ribbon);
    BuildFourAndSettle();
    WriteSettings(Listing::ApkFolder, [&](Settings &settings) { settings.SetRibbonInterface(ribbon); });
    QVERIFY(Open());
    QCOMPARE(m_form->menuBar()->isVisible(), !ribbon);
    const MainActions &actions = m_form->Actions();
    AppListView *grid = m_form->Grid();
    grid->setFocus();

    // The keys reach the window's one action, also while the menu bar is hidden.
    QSignalSpy refreshed(actions.AcRefresh, &QAction::triggered);
    QTest::keyClick(grid, Qt::Key_F5);
    QTest::keyClick(grid, Qt::Key_R, Qt::ControlModifier);
    QCOMPARE(refreshed.count(), 2);
    QTRY_VERIFY_WITH_TIMEOUT(!m_form->IsLoading(), 30000);
    bool settingsShown = false;
    WhenShown<SettingsDialog>([&](SettingsDialog *dialog) {
        settingsShown = true;
        dialog->reject();
    });
    QTest::keyClick(grid, Qt::Key_Comma, Qt::ControlModifier);
    QVERIFY(settingsShown);
    QVERIFY(Activate());

    // Both interfaces show the counts, and the status bar says them too.
    QVERIFY(m_form->statusBar()->isVisible());
    QCOMPARE(Child<QLabel>("StatusCounts")->text(), QStringLiteral("4 file(s) in the folder, 4 listed"));
    if (ribbon) {
        auto *refresh = Child<QToolButton>("SpkSmallButtonRefresh");
        QVERIFY(refresh && refresh->isVisible());
        QCOMPARE(refresh->defaultAction(), actions.AcRefresh);
        QCOMPARE(Child<QLabel>("SpkLabelApkDirCount")->text(), QStringLiteral("In Dir: 4"));
        QCOMPARE(Child<QLabel>("SpkLabelApkListCount")->text(), QStringLiteral("In List: 4"));
    }

    // Ctrl+F to the search, which filters as typed; Escape clears it.
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_F, Qt::ControlModifier);
    QLineEdit *search = m_form->SearchField();
    QVERIFY(search->hasFocus());
    QTest::keyClicks(search, QStringLiteral("ZET"));
    QCOMPARE(grid->model()->rowCount(), 1);
    QCOMPARE(grid->SelectedApp()->FileName, QStringLiteral("a-first.apk"));
    QCOMPARE(Child<QLabel>("StatusCounts")->text(), QStringLiteral("4 file(s) in the folder, 4 listed, 1 shown"));
    search->selectAll();
    QTest::keyClicks(search, QStringLiteral("v5"));
    QCOMPARE(grid->model()->rowCount(), 2);
    search->selectAll();
    QTest::keyClicks(search, QStringLiteral("com.example"));
    QCOMPARE(grid->model()->rowCount(), 3);
    QTest::keyClick(search, Qt::Key_Escape);
    QCOMPARE(search->text(), QString());
    QCOMPARE(grid->model()->rowCount(), 4);
    // Ctrl+A in the search field selects its text; on the list, every row.
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(grid->SelectedCount(), 4);
    QCOMPARE(Child<QLabel>("StatusSelection")->text(), QStringLiteral("4 selected"));

    // Commands that open a dialog say so.
    for (QAction *command : {actions.AcScanApkDir, actions.AcGetPlayStoreInfos, actions.AcGetPlayStoreInfoSelected,
                             actions.AcRenameFile, actions.AcMassRename, actions.AcCleanFiles, actions.AcDeleteFile,
                             actions.AcSettings, actions.AcHelpAbout, actions.AcChooseApkDir})
        QVERIFY2(command->text().endsWith(QStringLiteral("...")), qPrintable(command->text()));
    QVERIFY2(m_prompt->Finished(), qPrintable(m_prompt->Report()));
}

void TestMainWindow::commandsWorkOnEverySelectedRow()
{
    BuildFourAndSettle();
    QVERIFY(Open());
    AppListView *grid = m_form->Grid();
    grid->sortByColumn(AppListModel::ColumnOfTitle(QStringLiteral("File Name")), Qt::AscendingOrder);
    const auto click = [&](const char *file, Qt::KeyboardModifiers modifiers) {
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, modifiers, RowRect(RowOf(QLatin1String(file))).center());
    };
    click("a-first.apk", {});
    click("v3.apk", Qt::ControlModifier);
    QCOMPARE(grid->SelectedCount(), 2);
    QCOMPARE(grid->SelectedApp()->FileName, QStringLiteral("v3.apk"));
    const QDir folder(ApkFolder());

    // Copy: both paths, one a line.
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(m_prompt->ClipboardTexts().value(0),
             folder.filePath(QStringLiteral("a-first.apk")) + QLatin1Char('\n') + folder.filePath(QStringLiteral("v3.apk")));

    // Clean-up of the selection: the old v3 goes, the duplicate 5 outside it stays.
    m_prompt->ExpectMessage(QStringLiteral("Clean Up Files"), QStringLiteral("1 old file version(s) found."), QMessageBox::Ok);
    m_prompt->ExpectMessage(QStringLiteral("Clean Up Files"), QStringLiteral("Done: 1 moved, 0 failed"));
    m_form->Actions().AcCleanFiles->trigger();
    QVERIFY2(m_prompt->Finished(), qPrintable(m_prompt->Report()));
    QCOMPARE(QDir(folder.filePath(QStringLiteral("surplus_files"))).entryList(QDir::Files), QStringList{QStringLiteral("v3.apk")});
    QCOMPARE(grid->model()->rowCount(), 3);

    // Shift extends; Del deletes every selected file after one question.
    click("a-first.apk", {});
    click("v5b.apk", Qt::ShiftModifier);
    QCOMPARE(grid->SelectedCount(), 3);
    m_prompt->ExpectMessage(QStringLiteral("Delete Files"), QStringLiteral("Are you sure want to delete these 3 file(s)?"),
                            QMessageBox::Yes);
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_Delete);
    QVERIFY2(m_prompt->Finished(), qPrintable(m_prompt->Report()));
    QVERIFY(folder.entryList({QStringLiteral("*.apk")}).isEmpty());
    QVERIFY(!grid->HasApps());
    QCOMPARE(Child<QLabel>("StatusLastRun")->text(), QStringLiteral("Delete: Done: 3 deleted, 0 failed"));
}

void TestMainWindow::secondProcessHandsOverAndExits()
{
    QTemporaryDir runtime;
    QTemporaryDir firstDir;
    QTemporaryDir secondDir;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());

    QProcess first;
    first.setProcessEnvironment(env);
    first.setWorkingDirectory(firstDir.path());
    first.start(QStringLiteral(QUILLBOX_APP), {});
    QVERIFY(first.waitForStarted());
    // Listening once its socket is there; its databases are open by then.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(runtime.filePath(QStringLiteral("Quillbox.socket"))), 20000);
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(firstDir.filePath(QStringLiteral("FileInfo.db3"))), 20000);

    QProcess second;
    second.setProcessEnvironment(env);
    second.setWorkingDirectory(secondDir.path());
    second.start(QStringLiteral(QUILLBOX_APP), {});
    QVERIFY(second.waitForFinished(20000));
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);
    // The second start opened no store of its own.
    QVERIFY(QDir(secondDir.path()).entryList(QDir::Files).isEmpty());
    QCOMPARE(first.state(), QProcess::Running);

    first.terminate();
    if (!first.waitForFinished(10000)) {
        first.kill();
        first.waitForFinished(5000);
    }
}

QTEST_MAIN(TestMainWindow)
#include "tst_main_window.moc"
