// The main window's list loaded away from the GUI thread: the same outcome as a
// load on it, no command on rows that may be gone while it runs, and the last
// folder asked for is the one listed.
#include "details/details_window.h"
#include "mainwindow/app_list_loader.h"
#include "mainwindow/app_list_view.h"
#include "main_window_fixture.h"

#include <QAction>
#include <QFileSystemWatcher>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

namespace {

QList<qint32> IdsOf(const AppRows &apps)
{
    QList<qint32> ids;
    for (const AppRow &app : apps)
        ids << app.Id;
    return ids;
}

QStringList FileNamesOf(const AppRows &apps)
{
    QStringList names;
    for (const AppRow &app : apps)
        names << app.FileName;
    return names;
}

} // namespace

class TestListLoading : public QObject, protected MainWindowFixture
{
    Q_OBJECT

private slots:
    void init() { InitFixture(); }
    void cleanup() { ResetFixture(); }

    void loadOnThreadsGivesTheLoadOnTheGuiThread_data();
    void loadOnThreadsGivesTheLoadOnTheGuiThread();
    void noCommandActsOnTheRowsWhileTheyLoad();
    void emptyListSaysLoadingUntilTheRowsCome();
    void refreshWhileLoadingListsTheLastFolderAskedFor_data();
    void refreshWhileLoadingListsTheLastFolderAskedFor();
    void watcherLooksAtWhatCameWhileTheListLoaded();

private:
    // Three packages in the APK folder, catalogued by the first start's scan.
    void BuildThreeAndOpen();
    QList<QAction *> ListCommands() const;
};

void TestListLoading::BuildThreeAndOpen()
{
    for (const char *name : {"alpha", "bravo", "charlie"}) {
        ApkRecipe recipe;
        recipe.package = QStringLiteral("org.sample.") + QLatin1String(name);
        recipe.label = QLatin1String(name);
        BuildApk(QDir(ApkFolder()).filePath(QLatin1String(name) + QStringLiteral(".apk")), recipe);
    }
    WriteSettings(Listing::ApkFolder);
    QVERIFY(Open());
    QCOMPARE(m_form->Grid()->model()->rowCount(), 3);
}

QList<QAction *> TestListLoading::ListCommands() const
{
    const MainActions &a = m_form->Actions();
    return {a.AcScanApkDir,  a.AcGetPlayStoreInfos, a.AcCleanFiles, a.AcMassRename, a.AcViewDetails,
            a.AcRenameFile,  a.AcDeleteFile,        a.AcCopyPaths,  a.AcSelectAll,  a.AcGetPlayStoreInfoSelected};
}

void TestListLoading::loadOnThreadsGivesTheLoadOnTheGuiThread_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("refreshPresence");
    QTest::newRow("unchanged folder") << QString() << false;
    QTest::newRow("a file added") << QStringLiteral("add") << false;
    QTest::newRow("a file removed") << QStringLiteral("remove") << false;
    // At a start the presence is refreshed first: a file gone since is no change.
    QTest::newRow("a file removed, presence refreshed") << QStringLiteral("remove") << true;
}

void TestListLoading::loadOnThreadsGivesTheLoadOnTheGuiThread()
{
    QFETCH(QString, change);
    QFETCH(bool, refreshPresence);
    BuildThreeAndOpen();
    Close();
    if (change == QLatin1String("add"))
        BuildApk(QDir(ApkFolder()).filePath(QStringLiteral("delta.apk")), ApkRecipe());
    else if (change == QLatin1String("remove"))
        QVERIFY(QFile::remove(QDir(ApkFolder()).filePath(QStringLiteral("bravo.apk"))));
    Stores::Options options;
    options.Presence = Catalogue::Presence::AsStored;
    m_stores = std::make_unique<Stores>(m_work->path(), options);
    const FolderOptions folder{.Folder = ApkFolder()};

    // On threads first: their refresh, if any, is what the GUI thread's load then finds done.
    auto *loader = new AppListLoader(m_work->path(), folder, refreshPresence);
    bool ended = false;
    bool refreshed = false;
    QString error;
    AppListLoad threads;
    AppRows rows;
    int handedOver = 0;
    connect(loader, &AppListLoader::RowsRead, this, [&] {
        if (std::optional<AppRows> taken = loader->TakeRows()) {
            rows = *taken;
            ++handedOver;
        }
    });
    connect(loader, &QThread::finished, this, [&] {
        error = loader->ErrorMessage();
        refreshed = loader->PresenceRefreshed();
        threads = loader->TakeResult();
        ended = true;
    });
    loader->start();
    QTRY_VERIFY_WITH_TIMEOUT(ended, 30000);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(refreshed, refreshPresence);
    m_stores->EndReads();
    const AppListLoad gui = AppListLoad::Now(m_stores->catalogue(), folder, refreshPresence);

    QCOMPARE(threads.FolderUnchanged, change.isEmpty() || refreshPresence);
    QCOMPARE(threads.FolderUnchanged, gui.FolderUnchanged);
    QCOMPARE(threads.FilesInFolder, change == QLatin1String("add") ? 4 : change.isEmpty() ? 3 : 2);
    QCOMPARE(threads.FilesInFolder, gui.FilesInFolder);
    // The rows come before the check has ended, whatever it finds; the last ones
    // handed over are the catalogue's as the refresh left it.
    QVERIFY(handedOver >= 1);
    if (gui.FolderUnchanged)
        QCOMPARE(IdsOf(rows), IdsOf(gui.Apps));
    if (refreshPresence)
        QCOMPARE(FileNamesOf(rows), (QStringList{QStringLiteral("alpha.apk"), QStringLiteral("charlie.apk")}));
}

void TestListLoading::noCommandActsOnTheRowsWhileTheyLoad()
{
    BuildThreeAndOpen();
    AppListView *grid = m_form->Grid();
    grid->SelectFirstApp();
    const QString gone = grid->SelectedApp()->FileName;
    QVERIFY(QFile::remove(QDir(ApkFolder()).filePath(gone)));
    DialogCounter dialogs;
    QSignalSpy loaded(m_form.get(), &MainWindow::ListLoaded);

    m_form->RefreshFolder();
    // The rows stay on the screen, the removed one too, but no command takes them.
    QVERIFY(m_form->IsLoading());
    QCOMPARE(grid->model()->rowCount(), 3);
    QCOMPARE(grid->SelectedApp()->FileName, gone);
    for (QAction *command : ListCommands())
        QVERIFY2(!command->isEnabled(), qPrintable(command->objectName()));
    // Del and Enter on the list do nothing: no box asks about the file, no window opens.
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_Delete);
    QTest::keyClick(grid, Qt::Key_Return);
    QVERIFY(!m_form->FormAppInfo()->isVisible());
    QCOMPARE(Child<QLabel>("StatusCounts")->text(), QStringLiteral("Loading ..."));

    QVERIFY(loaded.wait(30000));
    QCOMPARE(loaded.count(), 1);
    // The folder changed under the catalogue: the automatic scan ran, and the row is gone.
    QCOMPARE(dialogs.Count(), 1);
    QCOMPARE(grid->model()->rowCount(), 2);
    QVERIFY(!FileNamesOf(grid->Model()->Apps()).contains(gone));
    for (QAction *command : ListCommands())
        if (command != m_form->Actions().AcViewScreenshots)
            QVERIFY2(command->isEnabled(), qPrintable(command->objectName()));
    QCOMPARE(Child<QLabel>("StatusCounts")->text(), QStringLiteral("2 file(s) in the folder, 2 listed"));
    QVERIFY2(m_prompt->Finished(), qPrintable(m_prompt->Report()));
}

void TestListLoading::emptyListSaysLoadingUntilTheRowsCome()
{
    BuildThreeAndOpen();
    auto *notice = Child<QLabel>("LabelNoFiles");
    auto *editor = Child<QLineEdit>("EditDefaultDir");
    QSignalSpy loaded(m_form.get(), &MainWindow::ListLoaded);
    const QString empty = m_work->filePath(QStringLiteral("empty"));
    QVERIFY(QDir().mkpath(empty));
    editor->setText(empty);
    m_form->RefreshFolder();
    QVERIFY(loaded.wait(30000));
    QCOMPARE(m_form->Grid()->model()->rowCount(), 0);
    QVERIFY(notice->isVisible());
    QCOMPARE(notice->text(),
             QStringLiteral("No files displayed.\nPlease select a directory\nwith .apk files from above."));

    // The empty list says that rows are on their way, not that there are none.
    editor->setText(ApkFolder());
    m_form->RefreshFolder();
    QVERIFY(notice->isVisible());
    QCOMPARE(notice->text(), QStringLiteral("Loading ..."));
    QCOMPARE(Child<QLabel>("StatusCounts")->text(), QStringLiteral("Loading ..."));
    QVERIFY(loaded.wait(30000));
    QCOMPARE(m_form->Grid()->model()->rowCount(), 3);
    QVERIFY(!notice->isVisible());
    QCOMPARE(Child<QLabel>("StatusCounts")->text(), QStringLiteral("3 file(s) in the folder, 3 listed"));
    QVERIFY2(m_prompt->Finished(), qPrintable(m_prompt->Report()));
}

void TestListLoading::refreshWhileLoadingListsTheLastFolderAskedFor_data()
{
    QTest::addColumn<bool>("missing");
    QTest::newRow("another folder") << false;
    QTest::newRow("a folder that is not there") << true;
}

void TestListLoading::refreshWhileLoadingListsTheLastFolderAskedFor()
{
    QFETCH(bool, missing);
    BuildThreeAndOpen();
    const QString other = m_work->filePath(QStringLiteral("other"));
    if (!missing) {
        QVERIFY(QDir().mkpath(other));
        BuildApk(QDir(other).filePath(QStringLiteral("one.apk")), ApkRecipe());
    }
    QSignalSpy loaded(m_form.get(), &MainWindow::ListLoaded);
    m_form->RefreshFolder();
    QVERIFY(m_form->IsLoading());
    Child<QLineEdit>("EditDefaultDir")->setText(other);
    m_form->RefreshFolder();
    // A folder that is not there empties the list at once; the load under way is dropped.
    QCOMPARE(m_form->IsLoading(), !missing);

    QVERIFY(loaded.wait(30000));
    QCOMPARE(loaded.count(), 1);
    if (missing) {
        QCOMPARE(m_form->Grid()->model()->rowCount(), 0);
        QCOMPARE(m_form->CurrentDir(), QString());
        QCOMPARE(m_stores->settings().GetAppFilePath(), ApkFolder());
        QVERIFY(!m_form->Actions().AcDeleteFile->isEnabled());
    } else {
        QCOMPARE(FileNamesOf(m_form->Grid()->Model()->Apps()), QStringList{QStringLiteral("one.apk")});
        QCOMPARE(m_form->CurrentDir(), other);
        QCOMPARE(m_stores->settings().GetAppFilePath(), other);
        QVERIFY(m_form->Actions().AcDeleteFile->isEnabled());
    }
    QVERIFY(!m_form->IsLoading());
    QVERIFY2(m_prompt->Finished(), qPrintable(m_prompt->Report()));
}

void TestListLoading::watcherLooksAtWhatCameWhileTheListLoaded()
{
    // A load's listing is the watcher's starting point once the load has ended;
    // a file that came after the listing is still looked at, and reported.
    const QDir folder(ApkFolder());
    BuildApk(folder.filePath(QStringLiteral("one.apk")), ApkRecipe());
    FolderWatcher watcher;
    watcher.Watch(ApkFolder(), false);
    QSignalSpy changed(&watcher, &FolderWatcher::Changed);
    QSignalSpy quiet(&watcher, &FolderWatcher::Quiet);
    auto *events = watcher.findChild<QFileSystemWatcher *>();
    QVERIFY(events);
    QSignalSpy seen(events, &QFileSystemWatcher::directoryChanged);

    watcher.Suspend();
    FolderWatcher::Snapshot found = FolderWatcher::TakeSnapshot(ApkFolder(), false);
    QCOMPARE(found.size(), 1);
    QVERIFY(QFile::copy(folder.filePath(QStringLiteral("one.apk")), folder.filePath(QStringLiteral("two.apk"))));
    QVERIFY(seen.wait(30000));
    watcher.ResumeFrom(std::move(found));
    QVERIFY(changed.wait(30000));
    QCOMPARE(quiet.count(), 0);

    // Nothing came while paused: no look (which would be quiet) after the pause.
    changed.clear();
    watcher.Suspend();
    watcher.ResumeFrom(FolderWatcher::TakeSnapshot(ApkFolder(), false));
    QVERIFY(!quiet.wait(2 * FolderWatcher::SettleMs));
    QCOMPARE(changed.count(), 0);
}

QTEST_MAIN(TestListLoading)
#include "tst_list_loading.moc"
