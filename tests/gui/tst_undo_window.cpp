// Edit > Undo in the real main window, in both interfaces, and what a start says after a
// crash: real stores and real APKs, every box answered by a script.
#include "catalogue/clean_up.h"
#include "fixtures/cli_runner.h"
#include "mainwindow/app_list_view.h"
#include "main_window_fixture.h"
#include "ribbon/ribbon.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QToolButton>

// Drives undo through the main window's own action and shortcut and checks the outcome in three
// places: the files on disk, the list and the status labels. Each test builds the same four APKs,
// writes the settings and then opens the window. The file change to be undone comes from a direct
// catalogue call or from a command-line run killed midway. The boxes a step will raise are queued
// on the scripted prompt beforehand, and Finished() afterwards shows whether the script was used
// up.
class TestUndoWindow : public QObject, protected MainWindowFixture
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void ctrlZUndoesInBothInterfaces_data();
    void ctrlZUndoesInBothInterfaces();
    void refusedUndoNamesTheFile();
    void startPutsBackWhatACrashCutShort();

private:
    // Three files of one package, version codes 3, 5 and 5, and one more package.
    void BuildFour();
    // Sorted by name, so that lists taken before and after an undo compare equal. Subfolders are
    // not searched, so a file moved into one no longer counts.
    QStringList ApkFiles() const { return QDir(ApkFolder()).entryList({QStringLiteral("*.apk")}, QDir::Files, QDir::Name); }
};

void TestUndoWindow::init()
{
    // Checked before the fixture is set up: building and reading the APKs depends on the tool, so
    // without it the test is skipped, not failed.
    if (AaptPath().isEmpty())
        QSKIP("aapt is not installed");
    InitFixture();
}

void TestUndoWindow::cleanup()
{
    ResetFixture();
}

void TestUndoWindow::BuildFour()
{
    ApkRecipe recipe;
    recipe.package = QStringLiteral("com.example.notes");
    // The differing assets keep the two files of version code 5 from having the same contents.
    for (const auto &[code, name, asset] : {std::tuple{3, "v3.apk", "a"}, std::tuple{5, "v5a.apk", "b"},
                                             std::tuple{5, "v5b.apk", "c"}}) {
        recipe.versionCode = code;
        recipe.asset = QByteArray(asset);
        BuildApk(QDir(ApkFolder()).filePath(QLatin1String(name)), recipe);
    }
    // Version code 5 and asset "c" carry over from the last pass. Only the package changes, which
    // makes this file the sole one of its package.
    recipe.package = QStringLiteral("org.sample.zeta");
    BuildApk(QDir(ApkFolder()).filePath(QStringLiteral("a-first.apk")), recipe);
}

void TestUndoWindow::ctrlZUndoesInBothInterfaces_data()
{
    QTest::addColumn<bool>("ribbon");
    // init() and cleanup() run around each row, so the second interface starts with four fresh
    // files.
    QTest::newRow("ribbon") << true;
    QTest::newRow("classic") << false;
}

void TestUndoWindow::ctrlZUndoesInBothInterfaces()
{
    QFETCH(bool, ribbon);
    BuildFour();
    WriteSettings(Listing::ApkFolder, [&](Settings &settings) { settings.SetRibbonInterface(ribbon); });
    QVERIFY(Open());
    const QStringList files = ApkFiles();
    QCOMPARE(files.size(), 4);
    QAction *undo = m_form->Actions().AcUndo;
    QCOMPARE(undo->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Z));
    if (ribbon) {
        auto *button = Child<QToolButton>("SpkLargeButtonUndo");
        QVERIFY(button && button->isVisible());
        // The button must hold the very action that has the shortcut, so a click and Ctrl+Z take
        // the same path.
        QCOMPARE(button->defaultAction(), undo);
    } else {
        QVERIFY(Child<QMenu>("MenuEdit")->actions().contains(undo));
    }
    AppListView *grid = m_form->Grid();
    grid->setFocus();
    // Queued before the key press, because the box opens and is answered while keyClick() is still
    // running.
    m_prompt->ExpectMessage(QStringLiteral("Undo"), QStringLiteral("Nothing to undo."));
    QTest::keyClick(grid, Qt::Key_Z, Qt::ControlModifier);
    QVERIFY2(m_prompt->Finished(), qPrintable(m_prompt->Report()));

    // The clean-up bypasses the window, taking two of the four files. The list shows the remaining
    // two only after Refresh().
    QCOMPARE(CleanUpFiles(m_stores->catalogue(), grid->Model()->Apps(), ApkFolder()).size(), 2);
    QVERIFY(Refresh());
    QCOMPARE(grid->model()->rowCount(), 2);

    // In a text field the keys undo the typing, never a file.
    QLineEdit *search = m_form->SearchField();
    search->setFocus();
    // QLineEdit joins characters typed in a row into one undo step, so a single Ctrl+Z empties the
    // field.
    QTest::keyClicks(search, QStringLiteral("v5"));
    QTest::keyClick(search, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(search->text(), QString());
    QCOMPARE(ApkFiles().size(), 2);

    // Cancel keeps everything; OK puts both files back and the list shows them again.
    grid->setFocus();
    m_prompt->ExpectMessage(QStringLiteral("Undo"), QStringLiteral("2 file(s) go back to their old places."),
                            QMessageBox::Cancel);
    QTest::keyClick(grid, Qt::Key_Z, Qt::ControlModifier);
    QVERIFY2(m_prompt->Finished(), qPrintable(m_prompt->Report()));
    QCOMPARE(ApkFiles().size(), 2);
    // The same question as before, matched by another part of its text. After OK a second box
    // reports the result, so two expectations are queued in that order.
    m_prompt->ExpectMessage(QStringLiteral("Undo"), QStringLiteral("Undo the clean-up of "), QMessageBox::Ok);
    m_prompt->ExpectMessage(QStringLiteral("Undo"), QStringLiteral("Done: 2 back, 0 left\r\nMoved back:\r\n"));
    QTest::keyClick(grid, Qt::Key_Z, Qt::ControlModifier);
    QVERIFY2(m_prompt->Finished(), qPrintable(m_prompt->Report()));
    QCOMPARE(ApkFiles(), files);
    QVERIFY(!QFileInfo::exists(QDir(ApkFolder()).filePath(QStringLiteral("surplus_files"))));
    QCOMPARE(grid->model()->rowCount(), 4);
    QCOMPARE(Child<QLabel>("LabelApkDirCount")->text(), QStringLiteral("APK Files in Dir: 4"));
    // The status label repeats the first line of the result box after "Undo: ".
    QCOMPARE(Child<QLabel>("StatusLastRun")->text(), QStringLiteral("Undo: Done: 2 back, 0 left"));
}

void TestUndoWindow::refusedUndoNamesTheFile()
{
    BuildFour();
    WriteSettings(Listing::ApkFolder);
    QVERIFY(Open());
    AppListView *grid = m_form->Grid();
    // A copy of the row, so the old path is still at hand for the checks after the rename.
    const AppRow app = grid->Model()->Apps().first();
    const QString renamed = ApkFolder() + QStringLiteral("/renamed.apk");
    QVERIFY(m_stores->catalogue().RenameAppFile(app.Id, app.FilePath + app.FileName, renamed));
    QFile file(renamed);
    QVERIFY(file.open(QIODevice::Append));
    // Seven more bytes make the file differ from the one that was renamed. It is closed before the
    // undo, so that they are on disk when the file is examined.
    file.write("changed");
    file.close();

    m_prompt->ExpectMessage(QStringLiteral("Undo"), QStringLiteral("Undo the rename of "), QMessageBox::Ok);
    m_prompt->ExpectMessage(QStringLiteral("Undo"),
                            QStringLiteral("Nothing was moved: a file of the rename of "));
    m_form->Actions().AcUndo->trigger();
    QVERIFY2(m_prompt->Finished(), qPrintable(m_prompt->Report()));
    QVERIFY2(m_prompt->Messages().last().contains(renamed + QStringLiteral(": the file has changed since it was moved")),
             qPrintable(m_prompt->Messages().last()));
    // A refusal leaves the disk alone: the file stays under its new name and nothing appears under
    // the old one.
    QVERIFY(QFile::exists(renamed));
    QVERIFY(!QFile::exists(app.FilePath + app.FileName));
    QCOMPARE(Child<QLabel>("StatusLastRun")->text(), QStringLiteral("Undo: Nothing was moved"));
}

void TestUndoWindow::startPutsBackWhatACrashCutShort()
{
    BuildFour();
    WriteSettings(Listing::ApkFolder);
    const QStringList files = ApkFiles();
    const QStringList work{QStringLiteral("--workdir"), m_work->path()};
    // The command-line runs share the fixture's work folder, so the window opened later finds what
    // they recorded.
    QCOMPARE(RunCli(work + QStringList{QStringLiteral("scan"), ApkFolder(), QStringLiteral("--aapt"), AaptPath()}).code, 0);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Of the two moves the clean-up would make, one is done when the process dies. The run then
    // gives code -1 and three of the four files are left in the folder.
    env.insert(QStringLiteral("QUILLBOX_TEST_KILL_AFTER_MOVES"), QStringLiteral("1"));
    QCOMPARE(RunCli(work + QStringList{QStringLiteral("clean"), ApkFolder(), QStringLiteral("--yes")}, QString(), {}, env).code,
             -1);
    QCOMPARE(ApkFiles().size(), 3);

    // The box comes up during the start itself, so it has to be expected before Open().
    m_prompt->ExpectMessage(QStringLiteral("Undo"), QStringLiteral("The program stopped during the clean-up of "));
    QVERIFY(Open());
    QVERIFY2(m_prompt->Finished(), qPrintable(m_prompt->Report()));
    QVERIFY(m_prompt->Messages().first().contains(QStringLiteral("1 file(s) back at their old places.")));
    QCOMPARE(ApkFiles(), files);
    QCOMPARE(m_form->Grid()->model()->rowCount(), 4);
    // Put back already: nothing is left to undo.
    m_prompt->ExpectMessage(QStringLiteral("Undo"), QStringLiteral("Nothing to undo."));
    m_form->Actions().AcUndo->trigger();
    QVERIFY2(m_prompt->Finished(), qPrintable(m_prompt->Report()));
}

QTEST_MAIN(TestUndoWindow)
#include "tst_undo_window.moc"
