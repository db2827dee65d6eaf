// The main window driven as a user would: real stores in a temporary folder,
// real APKs read by the real aapt, every box answered by a script.
#include "stores.h"
#include "catalogue/scan_dialog.h"
#include "details/details_window.h"
#include "details/screenshot_viewer.h"
#include "fixtures/apk_builder.h"
#include "fixtures/store_server.h"
#include "fixtures/fake_tool.h"
#include "mainwindow/alarm_frame.h"
#include "mainwindow/folder_watcher.h"
#include "mainwindow/app_list_view.h"
#include "mainwindow/about_dialog.h"
#include "mainwindow/main_window.h"
#include "mainwindow/settings_dialog.h"
#include "renaming/mass_rename_dialog.h"
#include "common/report_dialog.h"
#include "mainwindow/shortcuts_dialog.h"
#include "common/prompt.h"
#include "renaming/rename_dialog.h"
#include "ribbon/ribbon.h"
#include "main_window_fixture.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QScreen>
#include <QScrollBar>
#include <QStatusBar>
#include <QTabBar>
#include <QTableWidget>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <QToolButton>
#include <QTreeWidget>

#include <functional>
#include <memory>

namespace {

// The column's title is the key by which the tests look it up, through ColumnOfTitle, so a column
// moved to another place in the model does not disturb them.
const QString StatusTitle = QStringLiteral("Status");

// Runs drive on the modal dialog once its event loop runs; a failed check closes it.
template <typename TDialog>
void WhenShown(const std::function<void(TDialog *)> &drive)
{
    // The zero timer fires in the next event loop that runs, which is the dialog's own. So
    // WhenShown must be called before the key or action that opens the dialog, as that call
    // returns only once the dialog is closed. The function is captured by copy, since the caller's
    // temporary is gone by the time the timer fires.
    QTimer::singleShot(0, qApp, [drive] {
        auto *dialog = qobject_cast<TDialog *>(QApplication::activeModalWidget());
        // The cast gives null both when no modal widget is up and when the one on top is of
        // another type.
        if (!dialog) {
            // Marks the test as failed without leaving the caller's code. Another modal widget
            // must still be closed here, or the command that opened it would never return and the
            // test would hang.
            QTest::qFail("the dialog is not shown", __FILE__, __LINE__);
            if (QWidget *other = QApplication::activeModalWidget())
                other->close();
            return;
        }
        drive(dialog);
        // A failed QVERIFY in drive returns from drive alone and leaves the dialog open, so it is
        // rejected here. The visibility check skips a dialog that drive has already closed.
        if (QTest::currentTestFailed() && dialog->isVisible())
            dialog->reject();
    });
}

// Whether the list shows alternate rows: they are drawn in a colour of their own.
bool ListAlternates(const QTableView *view)
{
    // The flag by itself is not enough: with the same colour for both kinds of row, the setting
    // would be on and nothing would be seen of it.
    return view->alternatingRowColors()
           && view->palette().color(QPalette::AlternateBase) != view->palette().color(QPalette::Base);
}

// An entry by its text as shown, without its mnemonic's "&" and its shortcut.
QAction *MenuEntry(QMenu *menu, const QString &text)
{
    // Only the menu's own entries are searched, not those of its submenus, and the first match
    // wins. An entry "&Settings...\tCtrl+," is found as "Settings...": the dots belong to the
    // caption and must be given.
    for (QAction *action : menu->actions())
        if (action->text().section(QLatin1Char('\t'), 0, 0).remove(QLatin1Char('&')) == text)
            return action;
    // Callers check the result before they trigger it, so a renamed entry fails the test instead
    // of crashing it.
    return nullptr;
}

// With QUILLBOX_SHOTS_DIR set, a picture of the window for a person to look at.
void Shot(QWidget *window, const QString &name)
{
    // Without the variable the text is empty and no picture is taken, so an ordinary run writes
    // nothing.
    const QString dir = qEnvironmentVariable("QUILLBOX_SHOTS_DIR");
    if (!dir.isEmpty())
        window->grab().save(QDir(dir).filePath(name + QStringLiteral(".png")));
}

// The script's prompt, but a question over a list is asked in the program's own window.
class ListDialogPrompt : public ScriptedPrompt
{
public:
    // With the real dialog on the screen, the test must drive it through WhenShown. Plain
    // messages, such as the summary after a clean-up, still go to the script and need their
    // ExpectMessage.
    bool ConfirmList(QWidget *parent, const QString &caption, const QString &text, const QStringList &headers,
                     const QList<QStringList> &rows, const QString &acceptText) override
    {
        // A temporary real prompt is enough, because the call returns only after the dialog has
        // been answered.
        return WidgetPrompt().ConfirmList(parent, caption, text, headers, rows, acceptText);
    }
};

// What Alt+letter reaches in a shown window: its buttons, check boxes, labels
// with a buddy, tabs and menu titles. Returns the clashes and the command buttons
// that have no letter, one line each; empty when all is well.
QStringList MnemonicFaults(QWidget *window)
{
    // The map is shared by every kind of widget below, since Alt+letter is looked up in the window
    // as a whole: a button and a menu title with the same letter clash too.
    QHash<QString, QString> owners; // key -> text
    QStringList faults;
    // Returns false only for a text without a letter. A clash is written down here and still
    // returns true, so that it is not reported a second time as a missing letter.
    const auto take = [&](const QString &text) {
        // A text "E&xit" gives the key "Alt+X"; a text without "&" gives an empty one.
        const QString key = QKeySequence::mnemonic(text).toString();
        if (key.isEmpty())
            return false;
        if (owners.contains(key))
            faults << QStringLiteral("%1: \"%2\" and \"%3\"").arg(key, owners.value(key), text);
        // The newest text takes the key over, so three texts with one letter give two lines, each
        // naming neighbours in the order of the walk.
        owners.insert(key, text);
        return true;
    };
    for (QAbstractButton *button : window->findChildren<QAbstractButton *>()) {
        // isVisibleTo leaves out what sits on a hidden page, so a surface with tabs is checked one
        // tab at a time. A button with an icon alone has no text to hold a letter.
        if (!button->isVisibleTo(window) || button->text().isEmpty())
            continue;
        // A button of a glyph ("+", "...") has no letter to give.
        const bool command = (qobject_cast<QPushButton *>(button) || qobject_cast<QToolButton *>(button))
                             && std::any_of(button->text().cbegin(), button->text().cend(),
                                            [](QChar c) { return c.isLetter(); });
        // take must come first in the condition: it also enters the letters of check boxes and
        // radio buttons, which can clash although they are not reported for having none.
        if (!take(button->text()) && command)
            faults << QStringLiteral("no letter: \"%1\"").arg(button->text());
    }
    // A label acts on Alt+letter only through its buddy. One without a letter is no fault here, so
    // the result of take is dropped.
    for (QLabel *label : window->findChildren<QLabel *>())
        if (label->isVisibleTo(window) && label->buddy())
            take(label->text());
    for (QTabBar *tabs : window->findChildren<QTabBar *>())
        if (tabs->isVisibleTo(window))
            for (int i = 0; i < tabs->count(); ++i)
                if (!take(tabs->tabText(i)))
                    faults << QStringLiteral("no letter: tab \"%1\"").arg(tabs->tabText(i));
    // Only the titles on the bar are entered. The entries inside a menu answer to their letters
    // while that menu is open, and MenuMnemonicFaults checks them menu by menu.
    for (QMenuBar *bar : window->findChildren<QMenuBar *>())
        if (bar->isVisibleTo(window))
            for (QAction *action : bar->actions())
                if (!take(action->text()))
                    faults << QStringLiteral("no letter: menu \"%1\"").arg(action->text());
    return faults;
}

// Within one menu every entry has its own letter.
QStringList MenuMnemonicFaults(const QMenu *menu)
{
    // A new map for each menu: the same letter may stand in two menus, because an open menu takes
    // the key for itself.
    QHash<QString, QString> owners;
    QStringList faults;
    for (const QAction *action : menu->actions()) {
        if (action->isSeparator())
            continue;
        // What follows the tab is the hint for the shortcut, not part of the caption, and must not
        // take part in the search for the letter or in the report.
        const QString text = action->text().section(QLatin1Char('\t'), 0, 0);
        const QString key = QKeySequence::mnemonic(text).toString();
        // The empty key is tested before the look-up. Entries without a letter are also put into
        // the map, under the empty key, and would otherwise be reported as clashing with each
        // other.
        if (key.isEmpty())
            faults << QStringLiteral("%1: no letter: \"%2\"").arg(menu->objectName(), text);
        else if (owners.contains(key))
            faults << QStringLiteral("%1: %2: \"%3\" and \"%4\"").arg(menu->objectName(), key, owners.value(key), text);
        owners.insert(key, text);
    }
    return faults;
}

// Takes the URLs QDesktopServices would hand to the desktop.
class UrlCatcher : public QObject
{
    Q_OBJECT

public:
    // In the order they arrive, so a test can check both which address was handed over and that no
    // further one followed.
    QList<QUrl> Urls;

public slots:
    // QDesktopServices calls the handler by its name, "Open", through the meta-object. It has to
    // stay a slot that takes a QUrl, and renaming it means changing the string given to
    // setUrlHandler.
    void Open(const QUrl &url) { Urls << url; }
};

// Reads the raw bytes, so two readings compare equal only if the file was not changed at all. A
// file that cannot be opened gives an empty array.
QByteArray FileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// Each private slot is a test, and a slot with the suffix _data supplies its rows. A test puts its
// APK files in the folder, writes the settings, and only then calls Open, as the window reads both
// when it starts. An answer or a dialog driver must be in place before the command that needs it.
// Finished, with Report as the text of a failure, shows at the end that every scripted question
// was asked.
class TestMainWindow : public QObject, protected MainWindowFixture
{
    Q_OBJECT

private slots:
    // Qt Test calls init and cleanup by these names around every test, and around every data row
    // of one, so no window, store or folder is carried over from one row to the next.
    void init();
    void cleanup();

    void firstStartWithoutSettings_data();
    void firstStartWithoutSettings();
    void folderTypedInEditorScansOnceWhenFinished();
    void missingFolderEmptiesTheListAndStoresNothing();
    void refillKeepsSelectedApp();
    void alarmFrameForStaleCount();
    void knownUnreadableFileCountsAsCatalogued();
    void iconSizeIsStoredAndRefills();
    void quitAnsweredNoKeepsEverything();
    void windowPositionIsClampedToScreen();
    void fetchQuestionAnsweredNoStartsNothing();
    void cleanUpVersions355_data();
    void cleanUpVersions355();
    void cleanUpQuestionListsEveryMove_data();
    void cleanUpQuestionListsEveryMove();
    void deleteAsksForTheSelectedFile_data();
    void deleteAsksForTheSelectedFile();
    void detailsOpenForTheClickedAppAndFollowTheSelection();
    void f2RenamesTheSelectedApp();
    void massRenameListsTheGridsOrder();
    void viewScreenshotsNeedsLinks();
    void settingsThroughTheMenu();
    void fetchAsksInTheStoredLanguageAndCountry();
    void aboutOpensAndCloses();
    void shortcutsWorkInBothInterfaces_data();
    void shortcutsWorkInBothInterfaces();
    void commandsWorkOnEverySelectedRow();
    void commandsOnOneAppNeedASelection_data();
    void commandsOnOneAppNeedASelection();
    void itemMenuOpensTheFolderAndCopiesThePath();
    void realPromptOpensTheFolderAsAFileUrl();
    void sortIsRestoredByANewWindow();
    void f1ListsTheKeysOfTheCommands_data();
    void f1ListsTheKeysOfTheCommands();
    void mnemonicsAreOwnedOncePerWindowAndMenu_data();
    void mnemonicsAreOwnedOncePerWindowAndMenu();
    void watchedFolderListsWhatIsCopiedIn();
    void watcherLetsOwnAndForeignFilesBe();
    void secondProcessHandsOverAndExits();

private:
    // Three files of one package, version codes 3, 5 and 5.
    void Build355(const QString &folder);
    // Build355 and one more package, "a-first.apk", listed from the start.
    void BuildFourAndSettle();
    // In the coordinates of the grid's viewport, which is therefore the widget the mouse events
    // must be sent to, not the grid.
    QRect RowRect(int proxyRow) const;
    // Empty for a file that is not listed.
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
    // One recipe serves all three files, so that the package stays the same and only the version
    // and the asset change.
    ApkRecipe recipe;
    recipe.package = QStringLiteral("com.example.notes");
    for (const auto &[code, name, asset] : {std::tuple{3, "v3.apk", "a"}, std::tuple{5, "v5a.apk", "b"},
                                             std::tuple{5, "v5b.apk", "c"}}) {
        // The codes make the states: 3 is below 5 and so "Old", while the two files with 5 share
        // "Latest" and "Duplicate" between them. The different assets make v5a and v5b differ in
        // content, so they are duplicates by package and version, not by their bytes.
        recipe.versionCode = code;
        recipe.versionName = QStringLiteral("1.%1").arg(code);
        recipe.asset = QByteArray(asset);
        BuildApk(QDir(folder).filePath(QLatin1String(name)), recipe);
    }
}

void TestMainWindow::BuildFourAndSettle()
{
    // Settles the settings only. The window is not open yet, so a test that needs other options
    // may call WriteSettings once more before Open.
    Build355(ApkFolder());
    ApkRecipe other;
    // A package of its own keeps this file out of the clean-up of the other three, and its name
    // puts it before them in ascending order. The label is what a rename by "%apkname%" takes up.
    other.package = QStringLiteral("org.sample.zeta");
    other.label = QStringLiteral("Zeta");
    BuildApk(QDir(ApkFolder()).filePath(QStringLiteral("a-first.apk")), other);
    WriteSettings(Listing::ApkFolder);
}

QRect TestMainWindow::RowRect(int proxyRow) const
{
    // The grid's model is the sorted and filtered one, so the row is the row as shown at this
    // moment. After a sort, a refill or a search, the row has to be looked up again before it is
    // used.
    const QAbstractItemModel *proxy = m_form->Grid()->model();
    return m_form->Grid()->visualRect(proxy->index(proxyRow, AppListModel::ColumnOfTitle(QStringLiteral("File Name"))));
}



int TestMainWindow::RowOf(const QString &fileName) const
{
    // Searches what the grid shows, so a file hidden by the search field counts as not found.
    // Names are compared without their folder, and the first match is returned.
    const QAbstractItemModel *proxy = m_form->Grid()->model();
    const int column = AppListModel::ColumnOfTitle(QStringLiteral("File Name"));
    for (int row = 0; row < proxy->rowCount(); ++row)
        if (proxy->index(row, column).data().toString() == fileName)
            return row;
    return -1;
}

QString TestMainWindow::StatusOf(const QString &fileName) const
{
    // Row -1 is answered with an empty text, so a comparison fails and names the status it
    // expected.
    const int row = RowOf(fileName);
    return row < 0 ? QString()
                   : m_form->Grid()->model()->index(row, AppListModel::ColumnOfTitle(StatusTitle)).data().toString();
}

QColor TestMainWindow::StatusColorOf(const QString &fileName) const
{
    // The colour comes from the brush the model gives for the text. For a file that is not listed
    // the index is invalid and the default brush gives black, which matches neither the red nor
    // the blue that the tests ask for.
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
    // Kept so that the process's PATH can be put back: the later tests need the real aapt.
    const QByteArray path = qgetenv("PATH");
    QTemporaryDir emptyBin;
    if (!aaptOnPath) {
        // A folder that exists and holds nothing, so no program can be found by its name.
        qputenv("PATH", emptyBin.path().toLocal8Bit());
        // The three boxes come up while Open runs, in this order, so they must be scripted before
        // it. The empty file name stands for a cancelled file dialog, and the last message follows
        // from it.
        m_prompt->ExpectMessage(QStringLiteral("Action Required"), QStringLiteral("aapt executable"), QMessageBox::Ok);
        m_prompt->ExpectFile(QStringLiteral("Select aapt executable"), QString());
        m_prompt->ExpectMessage(QStringLiteral("No file supplied"), QStringLiteral("cannot function without it"),
                                QMessageBox::Ok);
    }
    const bool opened = Open();
    // Put back before the result is checked, since a failed QVERIFY leaves the function at once
    // and would carry the empty PATH over into the tests that follow.
    qputenv("PATH", path);
    QVERIFY(opened);
    QVERIFY2(m_prompt->Finished(), qPrintable(m_prompt->Report()));

    // What was found on the PATH is stored; a cancelled question leaves the setting empty.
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
    // The row is the icon plus 4 pixels: 32 + 4 = 36 here, and 16 + 4 = 20 for the small icons.
    QCOMPARE(m_form->Grid()->verticalHeader()->defaultSectionSize(), 36);
}

void TestMainWindow::folderTypedInEditorScansOnceWhenFinished()
{
    Build355(ApkFolder());
    // No folder is stored, so the window starts with an empty list and the typed text is the first
    // folder it gets.
    WriteSettings(Listing::None);
    QVERIFY(Open());
    DialogCounter dialogs;
    auto *editor = Child<QLineEdit>("EditDefaultDir");
    editor->setFocus();
    // Sends one key at a time, so the editor goes through every beginning of the path, some of
    // which are folders that exist.
    QTest::keyClicks(editor, ApkFolder());
    // Typing alone lists, scans and stores nothing, also on the way through "/" and "/tmp".
    QCOMPARE(dialogs.Count(), 0);
    QVERIFY(!m_form->Grid()->HasApps());
    QCOMPARE(m_stores->settings().GetAppFilePath(), QString());

    QTest::keyClick(editor, Qt::Key_Return);
    // The scan runs aapt on real files, so the check is repeated while events are processed, for
    // up to 30 seconds.
    QTRY_VERIFY_WITH_TIMEOUT(m_form->Grid()->HasApps(), 30000);
    QCOMPARE(dialogs.Count(), 1);
    QCOMPARE(m_form->Grid()->model()->rowCount(), 3);
    QCOMPARE(StatusOf(QStringLiteral("v3.apk")), QStringLiteral("Old"));
    QCOMPARE(StatusColorOf(QStringLiteral("v3.apk")), QColor(0xFF, 0x00, 0x00));
    const QStringList fives{StatusOf(QStringLiteral("v5a.apk")), StatusOf(QStringLiteral("v5b.apk"))};
    // Which of the two files with version code 5 becomes the duplicate is not fixed here, so the
    // states are counted instead of being tied to a name.
    QCOMPARE(fives.count(QStringLiteral("Duplicate")), 1);
    QCOMPARE(fives.count(QStringLiteral("Latest")), 1);
    // Whichever of the two was marked is the one whose colour is checked next.
    const QString duplicate = fives.first() == QStringLiteral("Duplicate") ? QStringLiteral("v5a.apk")
                                                                          : QStringLiteral("v5b.apk");
    QCOMPARE(StatusColorOf(duplicate), QColor(0x00, 0x00, 0xFF));
    QCOMPARE(Child<QLabel>("LabelApkDirCount")->text(), QStringLiteral("APK Files in Dir: 3"));
    QCOMPARE(Child<QLabel>("LabelApkListCount")->text(), QStringLiteral("APK Files in List: 3"));
    QVERIFY(!Child<QLabel>("LabelNoFiles")->isVisible());
    QVERIFY(Child<QMenu>("MenuOperations")->menuAction()->isEnabled());
    // The folder is stored by Return, after it has been listed, and not by the typing before it.
    QCOMPARE(m_stores->settings().GetAppFilePath(), ApkFolder());

    // Leaving the editor with the same text, and Refresh of an unchanged folder, scan nothing.
    QTest::keyClick(editor, Qt::Key_Return);
    QVERIFY(Refresh());
    // Still the one dialog from the first listing, so neither Return nor the refresh opened
    // another.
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
    // With the old text selected, the first key replaces it. Otherwise the new path would be added
    // to the old one.
    editor->selectAll();
    const QString missing = m_work->filePath(QStringLiteral("gone"));
    QTest::keyClicks(editor, missing);
    QTest::keyClick(editor, Qt::Key_Return);
    // Said beside the editor, without a box; the list empties, the setting stays,
    // and no command works on the folder listed before.
    auto *notice = Child<QLabel>("LabelDirMissing");
    QVERIFY(notice->isVisible());
    QCOMPARE(notice->text(), QStringLiteral("The Directory that has been entered does not exist. Please correct the entry."));
    // The wrong entry is left selected, so typing again replaces it as a whole.
    QCOMPARE(editor->selectedText(), missing);
    QCOMPARE(m_form->Grid()->model()->rowCount(), 0);
    // The commands work on the current folder. Emptied here, it keeps them from reaching the files
    // of the folder listed before, although that folder is still the stored one.
    QCOMPARE(m_form->CurrentDir(), QString());
    QCOMPARE(m_stores->settings().GetAppFilePath(), ApkFolder());
    QVERIFY(!m_form->Actions().AcScanApkDir->isEnabled());
    QVERIFY(!m_form->Actions().AcCleanFiles->isEnabled());
    // Triggered directly, past the menu, to show that the files stay even then: the three packages
    // are counted again right after.
    m_form->Actions().AcCleanFiles->trigger();
    QCOMPARE(QDir(ApkFolder()).entryList({QStringLiteral("*.apk")}).size(), 3);
    // The checkbox does not refresh on the missing folder either.
    Child<QCheckBox>("cbInclSubdirs")->click();
    // The tick is not stored while the folder is missing. It is taken over when a folder is listed
    // again, which the last wait of this test checks.
    QCOMPARE(m_stores->settings().GetRecurseSubdirs(), false);
    QCOMPARE(dialogs.Count(), 0);

    // A folder that exists again clears the notice.
    editor->selectAll();
    QTest::keyClicks(editor, ApkFolder());
    // Hidden before Return is pressed: the typing clears the notice, while the listing itself
    // waits for the key.
    QVERIFY(!notice->isVisible());
    QTest::keyClick(editor, Qt::Key_Return);
    // The box ticked earlier takes effect only now, with the listing of a folder that exists.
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
    // In descending order the rows are v5b, v5a, v3 and a-first, so the last app is the file whose
    // name sorts first.
    grid->SelectLastApp();
    QCOMPARE(grid->SelectedApp()->FileName, QStringLiteral("a-first.apk"));
    // The id names the app across a refill, which a row number would not do.
    const qint32 id = grid->SelectedApp()->Id;

    QVERIFY(Refresh());
    QCOMPARE(grid->SelectedApp()->Id, id);
    // Only true if the sort order was kept as well: unsorted or ascending, the same app could
    // stand in another row.
    QVERIFY(grid->IsLastAppSelected());
    QCOMPARE(grid->horizontalHeader()->sortIndicatorOrder(), Qt::DescendingOrder);
    QVERIFY2(m_prompt->Finished(), qPrintable(m_prompt->Report()));
}

void TestMainWindow::alarmFrameForStaleCount()
{
    Build355(ApkFolder());
    const QString broken = QDir(ApkFolder()).filePath(QStringLiteral("broken.apk"));
    WriteBytes(broken, QByteArrayLiteral("not a package"));
    // The tool grows broken.apk as it reads it: a file still being written, read again by the next scan.
    const QString aapt = FakeAapt(m_work->path(), QStringLiteral("if [ \"$3\" = '%1' ]; then echo more >> \"$3\"; exit 1; fi\n"
                                                                 "exec '%2' \"$@\"\n").arg(broken, AaptPath()));
    // The wrapper looks at its third argument, the file to read. For broken.apk it adds a line to
    // the file and exits with 1; anything else is handed on to the real aapt with the same
    // arguments. It has to be in the settings before Open, because the scan starts with the
    // window.
    WriteSettings(Listing::ApkFolder, [&](Settings &settings) { settings.SetAaptLocation(aapt); });
    // The automatic scan names the file it could not read in the status bar,
    // never in a box that would come back at every start.
    QVERIFY(Open());
    auto *lastRun = Child<QLabel>("StatusLastRun");
    QCOMPARE(lastRun->text(), QStringLiteral("Scan: Done: 3 read, 1 failed"));
    QVERIFY(lastRun->toolTip().contains(QStringLiteral("broken.apk")));
    QVERIFY(m_prompt->Messages().isEmpty());
    // Four files against three listed is not enough to raise the alarm. What raises it is that the
    // fourth has changed since it was read and so is not yet settled; a file that failed and
    // stayed as it was gives the same two numbers without an alarm.
    QCOMPARE(Child<QLabel>("LabelApkDirCount")->text(), QStringLiteral("APK Files in Dir: 4"));
    QCOMPARE(Child<QLabel>("LabelApkListCount")->text(), QStringLiteral("APK Files in List: 3"));
    auto *frame = Child<AlarmFrame>("ShapeAlarmApk");
    auto *timer = Child<QTimer>("TimerAlarmApkCount");
    QVERIFY(timer->isActive());
    // It flashes, then stays on and the timer stops.
    QTRY_VERIFY_WITH_TIMEOUT(!timer->isActive(), 10000);
    // The timer only does the flashing. The lit frame is the lasting state, and it must survive
    // the end of the timer.
    QVERIFY(frame->IsLit());

    // Once the file is gone the counts agree: the frame goes out.
    QFile::remove(broken);
    // Three files and three entries now, so the refresh puts out the frame that the timer had left
    // lit.
    QVERIFY(Refresh());
    QVERIFY(!frame->IsLit());
    QVERIFY(!timer->isActive());
    QVERIFY2(m_prompt->Finished(), qPrintable(m_prompt->Report()));
}

void TestMainWindow::knownUnreadableFileCountsAsCatalogued()
{
    Build355(ApkFolder());
    // Read by the real aapt, which leaves the file as it is. That is the difference from a file
    // that grows during the scan, which has to be read again.
    WriteBytes(QDir(ApkFolder()).filePath(QStringLiteral("broken.apk")), QByteArrayLiteral("not a package"));
    WriteSettings(Listing::ApkFolder);
    QVERIFY(Open());
    QCOMPARE(Child<QLabel>("StatusLastRun")->text(), QStringLiteral("Scan: Done: 3 read, 1 failed"));
    // Failed once and kept as it is: no alarm, and the next start scans nothing.
    QCOMPARE(Child<QLabel>("LabelApkDirCount")->text(), QStringLiteral("APK Files in Dir: 4"));
    QCOMPARE(Child<QLabel>("LabelApkListCount")->text(), QStringLiteral("APK Files in List: 3"));
    QVERIFY(!Child<AlarmFrame>("ShapeAlarmApk")->IsLit());
    QVERIFY(!Child<QTimer>("TimerAlarmApkCount")->isActive());
    Close();
    // Made before Open, so that a scan started by the window itself would be counted too.
    DialogCounter dialogs;
    QVERIFY(Open());
    QCOMPARE(dialogs.Count(), 0);
    QVERIFY(!Child<QTimer>("TimerAlarmApkCount")->isActive());

    // A scan asked for counts it and lists it on request, as no new failure.
    m_prompt->ExpectMessage(QStringLiteral("Reading Files..."),
                            QStringLiteral("Done: 3 read, 0 failed\r\n1 file known to be unreadable\r\n"));
    // Queued before the command is triggered. The wait inside runs the event loop in which the
    // scan goes on, and the dialog is closed only once it allows it.
    WhenShown<ScanDialog>([](ScanDialog *dialog) {
        QTRY_VERIFY_WITH_TIMEOUT(dialog->CanCloseNow(), 30000);
        dialog->close();
    });
    m_form->Actions().AcScanApkDir->trigger();
    QVERIFY2(m_prompt->Finished(), qPrintable(m_prompt->Report()));
    // The unreadable file has a line of its own in the summary: 3 read, 0 failed and 1 known make
    // up the four files in the folder, and no list of failures follows.
    QVERIFY(!m_prompt->Messages().constLast().contains(QStringLiteral("failed to process")));
    QCOMPARE(Child<QLabel>("StatusLastRun")->text(), QStringLiteral("Scan: Done: 3 read, 0 failed, 1 file known to be unreadable"));
    QVERIFY(!Child<QTimer>("TimerAlarmApkCount")->isActive());
}

void TestMainWindow::iconSizeIsStoredAndRefills()
{
    Build355(ApkFolder());
    WriteSettings(Listing::ApkFolder);
    QVERIFY(Open());
    m_form->Actions().AcGridSize16->trigger();
    // Stored by the command at once, not when the window closes.
    QVERIFY(m_stores->settings().GetGridSizeSmall());
    QCOMPARE(m_form->Grid()->verticalHeader()->defaultSectionSize(), 20);
    // The change of size fills the list again, and no file may be lost or doubled by that.
    QCOMPARE(m_form->Grid()->model()->rowCount(), 3);
    Close();
    // The next start comes up small.
    QVERIFY(Open());
    QVERIFY(m_form->Actions().AcGridSize16->isChecked());
    QCOMPARE(m_form->Grid()->Model()->IconSize(), 16);
}

void TestMainWindow::quitAnsweredNoKeepsEverything()
{
    // Both options are needed: the first brings the question up, the second gives the window
    // something to write when it really closes.
    WriteSettings(Listing::None, [&](Settings &settings) {
        settings.SetConfirmExit(true);
        settings.SetRememberWinPos(true);
    });
    QVERIFY(Open());
    QFile file(m_stores->settings().FileName());
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The whole file is kept, so that a refused exit is shown to have changed no setting at all.
    const QByteArray before = file.readAll();
    file.close();

    m_prompt->ExpectMessage(QStringLiteral("Quillbox"), QStringLiteral("Quit?"), QMessageBox::No);
    // QWidget::close returns false when the window refuses to close, which is what the answer No
    // must lead to.
    QVERIFY(!m_form->close());
    QVERIFY(m_form->isVisible());
    // Opened anew, so that the comparison is with the file as it stands on the disk now.
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), before);
    file.close();

    // Yes: the position and the columns are written.
    m_prompt->ExpectMessage(QStringLiteral("Quillbox"), QStringLiteral("Quit?"), QMessageBox::Yes);
    QVERIFY(m_form->close());
    QVERIFY2(m_prompt->Finished(), qPrintable(m_prompt->Report()));
    // A second Settings object on the same folder reads what was written, not what the window's
    // own object holds in memory.
    Settings reread(m_work->path());
    QVERIFY(!reread.ReadColumns().isEmpty());
    // The stored columns begin with the status, while the grid shows "#" in front of it: the
    // number column does not come first in what is stored.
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
    // Some part of the window must be on the screen. A left edge left at 5000 would fail on any
    // primary screen narrower than that.
    QVERIFY2(screen.intersects(placed), qPrintable(QStringLiteral("window at %1,%2").arg(placed.x()).arg(placed.y())));
    // The left and top edges are checked apart, because a window can overlap the screen and still
    // have its title bar above the upper edge.
    QVERIFY(placed.left() >= screen.left() && placed.top() >= screen.top());
    QVERIFY2(m_prompt->Finished(), qPrintable(m_prompt->Report()));
}

void TestMainWindow::fetchQuestionAnsweredNoStartsNothing()
{
    Build355(ApkFolder());
    WriteSettings(Listing::ApkFolder);
    QVERIFY(Open());
    DialogCounter dialogs;
    // The same question is asked twice, once for each trigger below, so that two parts of its text
    // can be checked: the warning first, the meaning of the answers next.
    m_prompt->ExpectMessage(QStringLiteral("Get Play Store Information"),
                            QStringLiteral("Warning! I'm about to collect information\r\nfor the Apps in the list!"),
                            QMessageBox::No);
    // Each of the three answers is explained.
    m_prompt->ExpectMessage(QStringLiteral("Get Play Store Information"),
                            QStringLiteral("Yes: only the apps without store details.\r\n"
                                           "Yes to All: every app, the stored details fetched again.\r\n"
                                           "No: nothing is fetched."),
                            QMessageBox::No);
    m_form->Actions().AcGetPlayStoreInfos->trigger();
    m_form->Actions().AcGetPlayStoreInfos->trigger();
    // A fetch would open its dialog, so a count of zero shows that No ended the command both
    // times.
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
    // Traced through the three files: 3 is lower than 5, which makes one old version, and the
    // second file with code 5 makes one duplicate. The fourth argument is the answer given, and it
    // decides the rest of the test.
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
    // The two are v3 and one of the files with code 5. Only v3 can be named, since either v5a or
    // v5b may be the one that stays.
    QCOMPARE(moved.size(), 2);
    QVERIFY(moved.contains(QStringLiteral("v3.apk")));
    QCOMPARE(m_form->Grid()->model()->rowCount(), 1);
    // The listing of the folder does not go into subfolders, so it finds just the file that
    // stayed. If there were none, value(0) would give an empty name and the comparison would fail
    // instead of crashing.
    QCOMPARE(StatusOf(QDir(ApkFolder()).entryList({QStringLiteral("*.apk")}).value(0)), QStringLiteral("Latest"));
    // Recounted: the folder and the list agree, no alarm.
    QCOMPARE(Child<QLabel>("LabelApkDirCount")->text(), QStringLiteral("APK Files in Dir: 1"));
    QCOMPARE(Child<QLabel>("LabelApkListCount")->text(), QStringLiteral("APK Files in List: 1"));
    QVERIFY(!Child<QTimer>("TimerAlarmApkCount")->isActive());
    QCOMPARE(Child<QLabel>("StatusLastRun")->text(), QStringLiteral("Clean-up: Done: 2 moved, 0 failed"));

    // A second clean-up has nothing left to do.
    m_prompt->ExpectMessage(QStringLiteral("Clean Up Files"), QStringLiteral("Nothing to clean up."), QMessageBox::Ok);
    // The one file left is the latest of its package, so the answer comes at once and without a
    // question.
    m_form->Actions().AcCleanFiles->trigger();
    QVERIFY2(m_prompt->Finished(), qPrintable(m_prompt->Report()));
}

void TestMainWindow::cleanUpQuestionListsEveryMove_data()
{
    QTest::addColumn<bool>("move");
    QTest::newRow("Cancel moves nothing") << false;
    QTest::newRow("Move moves them") << true;
}

void TestMainWindow::cleanUpQuestionListsEveryMove()
{
    QFETCH(bool, move);
    // A hundred files to move: 99 copies of the first, and an older version in a subfolder.
    const QDir apks(ApkFolder());
    ApkRecipe recipe;
    recipe.package = QStringLiteral("com.example.notes");
    recipe.versionCode = 5;
    // The file that is to stay. It is not put into the expected moves, so the test also fixes
    // which of a hundred equal files is kept.
    BuildApk(apks.filePath(QStringLiteral("copy-000.apk")), recipe);
    QMap<QString, QString> expected;
    for (int i = 1; i < 100; ++i) {
        // Padded to three digits, 7 becomes "copy-007.apk", so the names sort in the order of
        // their numbers.
        const QString name = QStringLiteral("copy-%1.apk").arg(i, 3, 10, QLatin1Char('0'));
        QVERIFY(QFile::copy(apks.filePath(QStringLiteral("copy-000.apk")), apks.filePath(name)));
        // The key is the path below the listed folder and the value is its target below the same
        // folder, in the form in which the dialog shows both.
        expected.insert(name, QStringLiteral("surplus_files/") + name);
    }
    // A lower code in a subfolder: the target keeps that subfolder, so files of the same name from
    // different places cannot meet in surplus_files.
    recipe.versionCode = 3;
    BuildApk(apks.filePath(QStringLiteral("older/v3.apk")), recipe);
    expected.insert(QStringLiteral("older/v3.apk"), QStringLiteral("surplus_files/older/v3.apk"));
    // Without the subfolders, older/v3.apk would not be listed. With them the list holds 100 + 1 =
    // 101 files.
    WriteSettings(Listing::ApkFolder, [](Settings &settings) { settings.SetRecurseSubdirs(true); });
    QVERIFY(Open());
    QCOMPARE(m_form->Grid()->model()->rowCount(), 101);
    // The fixture's script goes first: it hands the prompt back to Qt when it goes.
    m_prompt.reset();
    m_prompt = std::make_unique<ListDialogPrompt>();
    if (move)
        m_prompt->ExpectMessage(QStringLiteral("Clean Up Files"), QStringLiteral("Done: 100 moved, 0 failed"));

    // Set by the driver and checked once the command has returned, so the test cannot pass without
    // the question having been shown. The driver may capture by reference, as it runs while
    // trigger is still waiting.
    bool asked = false;
    WhenShown<ReportDialog>([&](ReportDialog *question) {
        asked = true;
        // The size and place of a window are dependable only once it is on the screen, and the
        // checks below measure both.
        QVERIFY(QTest::qWaitForWindowExposed(question));
        QCOMPARE(question->windowTitle(), QStringLiteral("Clean Up Files"));
        // The real dialog's text has plain line feeds where the scripted tests of this question
        // expect "\r\n". The numbers add up to the hundred rows: 1 old and 99 duplicates.
        QVERIFY2(question->TextLabel()->text().startsWith(
                     QStringLiteral("1 old file version(s) found.\n99 duplicate file(s) found.\n\nThese files will be "
                                    "moved to a folder called \"surplus_files\"")),
                 qPrintable(question->TextLabel()->text()));
        // Every file and where it goes, below the folder, in a list that scrolls.
        QTreeWidget *table = question->Table();
        QVERIFY(table && table->isVisible());
        QCOMPARE(table->headerItem()->text(0), QStringLiteral("File"));
        QCOMPARE(table->headerItem()->text(1), QStringLiteral("Moves to"));
        QMap<QString, QString> rows;
        for (int i = 0; i < table->topLevelItemCount(); ++i)
            rows.insert(table->topLevelItem(i)->text(0), table->topLevelItem(i)->text(1));
        // Checked beside the map, because a file listed twice would fall together into one key
        // there and go unnoticed.
        QCOMPARE(table->topLevelItemCount(), 100);
        QCOMPARE(rows, expected);
        QVERIFY(table->verticalScrollBar()->maximum() > 0);
        // On the screen, its buttons too, however many files.
        const QRect area = question->screen()->availableGeometry();
        // Unset or not a number gives 0 and skips the check. When set, it makes sure that the run
        // really has a screen of the height it was meant for, so the check of the fit cannot pass
        // on a larger one.
        if (const int height = qEnvironmentVariableIntValue("QUILLBOX_EXPECT_SCREEN_HEIGHT"))
            QCOMPARE(question->screen()->geometry().height(), height);
        // frameGeometry includes the title bar and borders; the inner geometry could fit while the
        // frame sticks out.
        QVERIFY2(area.contains(question->frameGeometry()),
                 qPrintable(QStringLiteral("%1x%2 on %3x%4").arg(question->frameGeometry().width())
                                .arg(question->frameGeometry().height()).arg(area.width()).arg(area.height())));
        QCOMPARE(question->ButtonOk()->text(), QStringLiteral("Move"));
        for (QPushButton *button : {question->ButtonOk(), question->ButtonCancel()}) {
            QVERIFY(button->isVisible());
            // A button's place is relative to its parent, so its corner is turned into screen
            // coordinates before it is compared with the screen's area.
            QVERIFY(area.contains(QRect(button->mapToGlobal(QPoint(0, 0)), button->size())));
        }
        // The plain list and the copy button are other parts of the same dialog, and they must not
        // appear beside the table.
        QVERIFY(!question->List()->isVisible());
        QVERIFY(!question->ButtonCopy()->isVisible());
        // Taken before the click, which closes the dialog.
        Shot(question, QStringLiteral("clean_up_question"));
        (move ? question->ButtonOk() : question->ButtonCancel())->click();
    });
    m_form->Actions().AcCleanFiles->trigger();
    QVERIFY(asked);
    QVERIFY2(m_prompt->Finished(), qPrintable(m_prompt->Report()));

    const QDir surplus(apks.filePath(QStringLiteral("surplus_files")));
    if (!move) {
        // Not even an empty folder may be left behind when the question is cancelled.
        QVERIFY(!surplus.exists());
        QCOMPARE(apks.entryList({QStringLiteral("*.apk")}, QDir::Files).size(), 100);
        QVERIFY(QFile::exists(apks.filePath(QStringLiteral("older/v3.apk"))));
        QCOMPARE(m_form->Grid()->model()->rowCount(), 101);
        return;
    }
    // Each file is checked at both ends: gone from its old place and present at the new one. A
    // copy would fail the first check and a loss the second.
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        QVERIFY2(!QFile::exists(apks.filePath(it.key())), qPrintable(it.key()));
        QVERIFY2(QFile::exists(apks.filePath(it.value())), qPrintable(it.value()));
    }
    // Subfolders are included in this listing, so the hundred files would come back if
    // surplus_files were read like any other folder.
    QCOMPARE(m_form->Grid()->model()->rowCount(), 1);
}

void TestMainWindow::deleteAsksForTheSelectedFile_data()
{
    QTest::addColumn<QMessageBox::StandardButton>("answer");
    QTest::addColumn<bool>("trash");                         // a trash can be made
    QTest::addColumn<QMessageBox::StandardButton>("forGood"); // the answer where there is none
    // NoButton in the last column means that no second question is expected in that row.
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
    // In the rows without a trash, the data folder is a path at which a plain file is put, so no
    // Trash folder can be made below it.
    const QString dataPath = trash ? dataHome.path() : dataHome.filePath(QStringLiteral("blocked"));
    if (!trash) {
        QFile blocker(dataPath);
        // Opening it for writing is enough to create the file.
        QVERIFY(blocker.open(QIODevice::WriteOnly));
    }
    const QByteArray savedDataHome = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", QFile::encodeName(dataPath));
    // Runs on every way out, also when a check fails, so the changed data folder cannot reach the
    // next row.
    const auto restore = qScopeGuard([&] { qputenv("XDG_DATA_HOME", savedDataHome); });
    const QStringList currentBefore = QDir::current().entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    Build355(ApkFolder());
    WriteSettings(Listing::ApkFolder);
    QVERIFY(Open());
    AppListView *grid = m_form->Grid();
    // Sorted, so that the selected row is not the app at the same index of the list as loaded.
    grid->sortByColumn(AppListModel::ColumnOfTitle(QStringLiteral("File Name")), Qt::DescendingOrder);
    // In descending order this is v5b.apk, whose path must then stand in the question and whose
    // file must be the one that goes.
    grid->SelectFirstApp();
    QCOMPARE(grid->SelectedApp()->FileName, QStringLiteral("v5b.apk"));
    const QString target = QDir(ApkFolder()).filePath(QStringLiteral("v5b.apk"));

    m_prompt->ExpectMessage(QStringLiteral("Delete File"),
                            QStringLiteral("Are you sure you want to delete the file?\r\n\r\n") + target, answer);
    if (forGood != QMessageBox::NoButton)
        m_prompt->ExpectMessage(QStringLiteral("Delete File"),
                                QStringLiteral("The file cannot be moved to the trash. Delete it for good? This "
                                               "cannot be undone.\r\n\r\n") + target,
                                forGood);
    // The key acts in the list only, so the list needs the focus first.
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_Delete);
    QVERIFY2(m_prompt->Finished(), qPrintable(m_prompt->Report()));
    // With No as the default, pressing Return without reading deletes nothing. Looking at the last
    // question shown covers the second one in the rows that have it.
    QCOMPARE(m_prompt->Shown().last().DefaultButton, QMessageBox::No);
    // Worked through the rows: a first No keeps the file; Yes with a trash leaves NoButton in the
    // second value, so it goes; without a trash the second answer decides.
    const bool kept = answer == QMessageBox::No || forGood == QMessageBox::No;
    QCOMPARE(QFile::exists(target), kept);
    // Found in the trash only in the row that has one and says Yes. Deleted for good, the file
    // must not turn up there.
    QCOMPARE(QFile::exists(dataHome.filePath(QStringLiteral("Trash/files/v5b.apk"))), trash && !kept);
    // Where the trash cannot be made, nothing may appear in the folder the test runs in.
    QCOMPARE(QDir::current().entryList(QDir::AllEntries | QDir::NoDotAndDotDot), currentBefore);
    QCOMPARE(RowOf(QStringLiteral("v5b.apk")) >= 0, kept);
    QCOMPARE(grid->model()->rowCount(), kept ? 3 : 2);
    QCOMPARE(Child<QLabel>("LabelApkDirCount")->text(), QStringLiteral("APK Files in Dir: %1").arg(kept ? 3 : 2));
    QVERIFY(!Child<QTimer>("TimerAlarmApkCount")->isActive());

    // Del typed in the folder editor edits text, never deletes a file.
    auto *editor = Child<QLineEdit>("EditDefaultDir");
    editor->setFocus();
    // Put before the first character, so that Del has something to remove and really is a key for
    // the editor.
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
    // RowOf is called after the sort and so gives the row as shown now. The details must go by the
    // app in that row, not by its number.
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, RowRect(RowOf(QStringLiteral("v3.apk"))).center());
    QTRY_VERIFY(details->isVisible());
    QCOMPARE(details->App().FileName, QStringLiteral("v3.apk"));
    QCOMPARE(grid->SelectedApp()->FileName, QStringLiteral("v3.apk"));

    // A click on the list moves the details along.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, RowRect(RowOf(QStringLiteral("a-first.apk"))).center());
    // No wait is needed: the details follow the selection within the click itself.
    QCOMPARE(details->App().FileName, QStringLiteral("a-first.apk"));
    QCOMPARE(details->App().PackageName, QStringLiteral("org.sample.zeta"));
    // The details' own buttons move the list's selection, which the details then show.
    auto *first = details->findChild<QPushButton *>(QStringLiteral("ButtonFirst"));
    QVERIFY(first);
    first->click();
    // The first app is the first row as sorted, v5b, and not the first one loaded.
    QCOMPARE(grid->SelectedApp()->FileName, QStringLiteral("v5b.apk"));
    QCOMPARE(details->App().FileName, QStringLiteral("v5b.apk"));
    // A refill keeps showing the selected app; a hidden window follows nothing.
    QVERIFY(Refresh());
    QCOMPARE(details->App().FileName, QStringLiteral("v5b.apk"));
    details->close();
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, RowRect(RowOf(QStringLiteral("v3.apk"))).center());
    // The list's selection is now v3 while the closed window still holds v5b. That makes the next
    // step meaningful: v3 can appear only if the details are filled again on opening.
    QCOMPARE(details->App().FileName, QStringLiteral("v5b.apk"));
    // Enter on the list opens it again, on the selected app; so does the item menu's entry.
    QVERIFY(Activate());
    // The details window had the focus, and Return must go to the list.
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
    // Kept to show that the rename changes the entry and does not replace it with a new one.
    const qint32 id = grid->SelectedApp()->Id;
    QCOMPARE(m_form->Actions().AcRenameFile->toolTip(), QStringLiteral("Rename File (F2)"));

    QString renamedTo;
    WhenShown<RenameDialog>([&](RenameDialog *dialog) {
        QCOMPARE(dialog->findChild<QLineEdit *>(QStringLiteral("EditOriName"))->text(),
                 QDir(ApkFolder()).filePath(QStringLiteral("a-first.apk")));
        // The text is set as a whole, and the preview is ready when it is read on the next line,
        // before the button closes the dialog.
        dialog->findChild<QComboBox *>(QStringLiteral("cbRenamePattern"))->setEditText(QStringLiteral("%apkname% %apkversion%"));
        renamedTo = dialog->findChild<QLineEdit *>(QStringLiteral("EditPreview"))->text();
        QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("ButtonRename")), Qt::LeftButton);
    });
    grid->setFocus();
    // Returns only after the dialog has been driven and closed, so renamedTo is filled by the next
    // line.
    QTest::keyClick(grid, Qt::Key_F2);
    QVERIFY(QApplication::activeModalWidget() == nullptr);
    const QString newName = QFileInfo(renamedTo).fileName();
    // Traced through the pattern: "%apkname%" becomes the label Zeta, "%apkversion%" becomes 1.0,
    // the space between them stays and the extension is added.
    QCOMPARE(newName, QStringLiteral("Zeta 1.0.apk"));
    QVERIFY(QFile::exists(QDir(ApkFolder()).filePath(newName)));
    // The list shows the new name on the same app, still selected.
    QVERIFY(RowOf(QStringLiteral("a-first.apk")) < 0);
    QVERIFY(RowOf(newName) >= 0);
    QCOMPARE(grid->SelectedApp()->Id, id);
    QCOMPARE(grid->SelectedApp()->FileName, newName);
    // Four entries still. A rename that stored the new name beside the old one would give five.
    QCOMPARE(m_stores->catalogue().GetAppList({.Folder = ApkFolder()}).size(), 4);
    QVERIFY2(m_prompt->Finished(), qPrintable(m_prompt->Report()));
}

void TestMainWindow::massRenameListsTheGridsOrder()
{
    BuildFourAndSettle();
    QVERIFY(Open());
    AppListView *grid = m_form->Grid();
    grid->sortByColumn(AppListModel::ColumnOfTitle(QStringLiteral("File Name")), Qt::DescendingOrder);
    QStringList shown;
    for (int row = 0; row < grid->model()->rowCount(); ++row)
        shown << grid->model()->index(row, AppListModel::ColumnOfTitle(QStringLiteral("File Name"))).data().toString();
    // Makes sure that the sort has taken effect, so that the comparison at the end is not made
    // with the order as loaded.
    QCOMPARE(shown.first(), QStringLiteral("v5b.apk"));

    QStringList listed;
    WhenShown<MassRenameDialog>([&](MassRenameDialog *dialog) {
        // Column 1 of the dialog's table holds the present file name, which is what the grid's
        // column is compared with.
        const auto *rows = dialog->findChild<QTableView *>(QStringLiteral("GridRename"))->model();
        for (int row = 0; row < rows->rowCount(); ++row)
            listed << rows->index(row, 1).data().toString();
        dialog->reject();
    });
    m_form->Actions().AcMassRename->trigger();
    QCOMPARE(listed, shown);
}

void TestMainWindow::viewScreenshotsNeedsLinks()
{
    BuildFourAndSettle();
    QVERIFY(Open());
    QStringList links{QStringLiteral("https://play-lh.example/shot-1"), QStringLiteral("https://play-lh.example/shot-2")};
    // The links belong to a package, not to a file, and are written straight to the store while
    // the window is open. The action has to look them up when the selection changes.
    m_stores->storeDetails().SaveScreenshotLinks(QStringLiteral("org.sample.zeta"), links);
    AppListView *grid = m_form->Grid();
    QAction *view = m_form->Actions().AcViewScreenshots;
    auto *button = Child<QToolButton>("ButtonViewScreenshots");
    QVERIFY(button);
    QVERIFY(m_form->Actions().AcViewDetails->isEnabled());
    // The file with links comes twice, so the way back from off to on is checked as well as the
    // way to off.
    for (const auto &[file, enabled] : {std::pair{"a-first.apk", true}, std::pair{"v3.apk", false},
                                        std::pair{"a-first.apk", true}}) {
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, RowRect(RowOf(QLatin1String(file))).center());
        QCOMPARE(grid->SelectedApp()->FileName, QLatin1String(file));
        QCOMPARE(view->isEnabled(), enabled);
        QCOMPARE(button->isEnabled(), enabled);
        // The menu holds the same action object, so its entry is on or off together with the
        // button.
        QVERIFY(Child<QMenu>("MenuItem")->actions().contains(view));
    }
    QVERIFY2(m_prompt->Finished(), qPrintable(m_prompt->Report()));
}

void TestMainWindow::settingsThroughTheMenu()
{
    // The alternate rows start switched on, so the click in the second part has to switch them
    // off.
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
    // Compared after Escape, so a setting written while the boxes were being changed would show,
    // whichever it was.
    const QByteArray before = FileBytes(m_stores->settings().FileName());

    // Boxes changed, then Escape: nothing is stored and the list stays.
    bool shown = false;
    WhenShown<SettingsDialog>([&](SettingsDialog *dialog) {
        shown = true;
        dialog->CheckAlternateRowColors()->click();
        dialog->CheckConfirmExit()->click();
        QTest::keyClick(dialog, Qt::Key_Escape);
    });
    // Sent to the window, not to the list, and blocks until the driver has closed the dialog.
    QTest::keyClick(m_form.get(), Qt::Key_Comma, Qt::ControlModifier);
    QVERIFY(shown);
    QCOMPARE(FileBytes(m_stores->settings().FileName()), before);
    QVERIFY(ListAlternates(m_form->Grid()));

    // Save takes the alternate rows to the list, the theme to the ribbon and the list, and
    // switches the interface; until then the choice acts on nothing.
    WhenShown<SettingsDialog>([&](SettingsDialog *dialog) {
        // The options the ribbon shows too go by the same captions there.
        Ribbon *ribbon = m_form->ribbon();
        for (const auto &[inDialog, onRibbon] : {std::pair{dialog->CheckAlternateRowColors(), ribbon->CheckAlternateRowColors()},
                                                 std::pair{dialog->CheckRememberWinPos(), ribbon->CheckRememberWinPos()},
                                                 std::pair{dialog->CheckUseMD5(), ribbon->CheckUseMD5()},
                                                 std::pair{dialog->CheckConfirmExit(), ribbon->CheckConfirmExit()}})
            QCOMPARE(inDialog->text(), onRibbon->text());
        // The first dialog was cancelled, so the box is ticked again when this one opens, and one
        // click takes the tick away.
        dialog->CheckAlternateRowColors()->click();
        dialog->ComboTheme()->setCurrentIndex(dialog->ComboTheme()->findText(QStringLiteral("Azure")));
        dialog->RadioRibbon()->click();
        // Checked between the choice and Save: up to then neither the stored setting nor the
        // action may have moved.
        QVERIFY(!m_stores->settings().GetRibbonInterface());
        QVERIFY(!m_form->Actions().AcSwitchInterfaceToRibbon->isChecked());
        dialog->ButtonSave()->click();
    });
    entry->trigger();
    QVERIFY(!ListAlternates(m_form->Grid()));
    QVERIFY(!m_stores->settings().GetAlternateRowColors());
    // The theme reaches the ribbon itself, not only the stored setting.
    QCOMPARE(m_form->ribbon()->CurrentTheme(), int(RibbonTheme::Azure));
    QVERIFY(m_stores->settings().GetRibbonInterface());
    QVERIFY(m_form->Actions().AcSwitchInterfaceToRibbon->isChecked());
    // The ribbon replaced the menu bar behind the dialog; its action switches back.
    QVERIFY(!m_form->menuBar()->isVisible());
    // The stored choice, the checked action and the visible menu bar have to change together, in
    // this direction too.
    m_form->Actions().AcSwitchInterfaceToClassic->trigger();
    QVERIFY(m_form->menuBar()->isVisible());
    QVERIFY(!m_stores->settings().GetRibbonInterface());
    QVERIFY(!m_form->Actions().AcSwitchInterfaceToRibbon->isChecked());
    QVERIFY2(m_prompt->Finished(), qPrintable(m_prompt->Report()));
}

void TestMainWindow::fetchAsksInTheStoredLanguageAndCountry()
{
    Build355(ApkFolder());
    WriteSettings(Listing::ApkFolder, [](Settings &settings) {
        settings.SetStoreLanguage(QStringLiteral("de"));
        settings.SetStoreCountry(QStringLiteral("at"));
    });
    // Stands in for the store. Its host and its certificate file go into the endpoint, so the
    // window's requests reach this server over a connection it accepts.
    StoreServer server;
    StoreEndpoint endpoint;
    endpoint.host = server.Host();
    endpoint.caFile = server.CaFile();
    QVERIFY(Open(endpoint));
    // No page for it: the store does not list it, which the end of the run says.
    m_prompt->ExpectMessage(QStringLiteral("Getting Info..."), QStringLiteral("No store details for"), QMessageBox::Ok);
    // Works on the app selected when the window opens. All three files are of one package, so the
    // request is the same whichever row that is.
    m_form->Actions().AcGetPlayStoreInfoSelected->trigger();
    const QStringList requests = server.Requests();
    // One request: the missing page is taken as an answer and not asked for again.
    QCOMPARE(requests.size(), 1);
    QVERIFY2(requests.first().contains(QStringLiteral("id=com.example.notes&hl=de&gl=at")), qPrintable(requests.first()));
    QVERIFY2(m_prompt->Finished(), qPrintable(m_prompt->Report()));
}

void TestMainWindow::aboutOpensAndCloses()
{
    WriteSettings(Listing::None);
    QVERIFY(Open());
    QAction *entry = MenuEntry(Child<QMenu>("MenuHelp"), QStringLiteral("About..."));
    QVERIFY(entry);
    // The entry is the window's own action and not a copy, so its state and text are kept in one
    // place.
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
    // The dialog is made for one showing and may not stay behind as a child of the window after it
    // is closed.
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
    // Replaces the settings written by BuildFourAndSettle, which is possible because the window is
    // not open yet.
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
    // Both keys belong to one action, so one press of each makes two triggers. A key claimed by a
    // second action as well would be ambiguous and trigger nothing.
    QCOMPARE(refreshed.count(), 2);
    // The refresh goes on after the key has been handled. The counts further down are final only
    // when the loading is over.
    QTRY_VERIFY_WITH_TIMEOUT(!m_form->IsLoading(), 30000);
    bool settingsShown = false;
    WhenShown<SettingsDialog>([&](SettingsDialog *dialog) {
        settingsShown = true;
        dialog->reject();
    });
    QTest::keyClick(grid, Qt::Key_Comma, Qt::ControlModifier);
    QVERIFY(settingsShown);
    // The window must be the active one again after the dialog, or the search field could not get
    // the focus that is checked below.
    QVERIFY(Activate());

    // Both interfaces show the counts, and the status bar says them too.
    QVERIFY(m_form->statusBar()->isVisible());
    QCOMPARE(Child<QLabel>("StatusCounts")->text(), QStringLiteral("4 file(s) in the folder, 4 listed"));
    if (ribbon) {
        auto *refresh = Child<QToolButton>("SpkSmallButtonRefresh");
        QVERIFY(refresh && refresh->isVisible());
        // As the button's default action, it gives the button its text, state and click, so
        // nothing has to be kept in step by hand.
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
    // The search ignores case, as "ZET" finds "Zeta", and the selection rests on the one row that
    // is left.
    QCOMPARE(grid->SelectedApp()->FileName, QStringLiteral("a-first.apk"));
    // The third number appears only while the search hides rows. The first two stay as they were,
    // because filtering takes nothing out of the list.
    QCOMPARE(Child<QLabel>("StatusCounts")->text(), QStringLiteral("4 file(s) in the folder, 4 listed, 1 shown"));
    search->selectAll();
    QTest::keyClicks(search, QStringLiteral("v5"));
    // Found by the file name, v5a and v5b; the next search finds its three rows by the package.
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
    // The search was cleared before, so every row is shown and every row is selected.
    QCOMPARE(grid->SelectedCount(), 4);
    QCOMPARE(Child<QLabel>("StatusSelection")->text(), QStringLiteral("4 selected"));

    // Commands that open a dialog say so.
    for (QAction *command : {actions.AcScanApkDir, actions.AcGetPlayStoreInfos, actions.AcGetPlayStoreInfoSelected,
                             actions.AcRenameFile, actions.AcMassRename, actions.AcCleanFiles, actions.AcDeleteFile,
                             actions.AcSettings, actions.AcHelpAbout, actions.AcHelpShortcuts, actions.AcChooseApkDir,
                             MenuEntry(Child<QMenu>("MenuOperations"), QStringLiteral("Rename Selected App..."))})
        QVERIFY2(command->text().section(QLatin1Char('\t'), 0, 0).endsWith(QStringLiteral("...")),
                 qPrintable(command->text()));
    QVERIFY2(m_prompt->Finished(), qPrintable(m_prompt->Report()));
}

void TestMainWindow::commandsWorkOnEverySelectedRow()
{
    BuildFourAndSettle();
    QVERIFY(Open());
    AppListView *grid = m_form->Grid();
    grid->sortByColumn(AppListModel::ColumnOfTitle(QStringLiteral("File Name")), Qt::AscendingOrder);
    // The row is looked up at each click, as it changes when files are moved or deleted between
    // the steps.
    const auto click = [&](const char *file, Qt::KeyboardModifiers modifiers) {
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, modifiers, RowRect(RowOf(QLatin1String(file))).center());
    };
    click("a-first.apk", {});
    click("v3.apk", Qt::ControlModifier);
    QCOMPARE(grid->SelectedCount(), 2);
    // With two rows selected, the single app is the one clicked last, where the cursor is.
    QCOMPARE(grid->SelectedApp()->FileName, QStringLiteral("v3.apk"));
    const QDir folder(ApkFolder());

    // Copy: both paths, one a line.
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_C, Qt::ControlModifier);
    // One path a line, in the order of the rows shown, with no line break after the last.
    QCOMPARE(m_prompt->ClipboardTexts().value(0),
             folder.filePath(QStringLiteral("a-first.apk")) + QLatin1Char('\n') + folder.filePath(QStringLiteral("v3.apk")));

    // Clean-up of the selection: the old v3 goes, the duplicate 5 outside it stays.
    m_prompt->ExpectMessage(QStringLiteral("Clean Up Files"), QStringLiteral("1 old file version(s) found."), QMessageBox::Ok);
    m_prompt->ExpectMessage(QStringLiteral("Clean Up Files"), QStringLiteral("Done: 1 moved, 0 failed"));
    // v3 counts as old because of the files with code 5, although they are not selected: the
    // selection limits what is moved, not what it is compared with.
    m_form->Actions().AcCleanFiles->trigger();
    QVERIFY2(m_prompt->Finished(), qPrintable(m_prompt->Report()));
    QCOMPARE(QDir(folder.filePath(QStringLiteral("surplus_files"))).entryList(QDir::Files), QStringList{QStringLiteral("v3.apk")});
    QCOMPARE(grid->model()->rowCount(), 3);

    // Shift extends; Del deletes every selected file after one question.
    click("a-first.apk", {});
    // In ascending order the rows left are a-first, v5a and v5b, so the range from the first to
    // the last takes in all three.
    click("v5b.apk", Qt::ShiftModifier);
    QCOMPARE(grid->SelectedCount(), 3);
    m_prompt->ExpectMessage(QStringLiteral("Delete Files"), QStringLiteral("Are you sure you want to delete these 3 file(s)?"),
                            QMessageBox::Yes);
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_Delete);
    QVERIFY2(m_prompt->Finished(), qPrintable(m_prompt->Report()));
    QVERIFY(folder.entryList({QStringLiteral("*.apk")}).isEmpty());
    QVERIFY(!grid->HasApps());
    QCOMPARE(Child<QLabel>("StatusLastRun")->text(), QStringLiteral("Delete: Done: 3 deleted, 0 failed"));
}

void TestMainWindow::commandsOnOneAppNeedASelection_data()
{
    QTest::addColumn<bool>("ribbon");
    QTest::addColumn<QStringList>("buttons"); // of the commands on one app, in that interface
    QTest::newRow("ribbon") << true
                            << QStringList{QStringLiteral("SpkLargeButtonViewDetails"), QStringLiteral("SpkLargeButtonRenameFile"),
                                           QStringLiteral("SpkLargeButtonDeleteFile")};
    QTest::newRow("classic") << false
                             << QStringList{QStringLiteral("ButtonViewDetails"), QStringLiteral("ButtonRenameFile")};
}

void TestMainWindow::commandsOnOneAppNeedASelection()
{
    QFETCH(bool, ribbon);
    QFETCH(QStringList, buttons);
    BuildFourAndSettle();
    WriteSettings(Listing::ApkFolder, [&](Settings &settings) { settings.SetRibbonInterface(ribbon); });
    QVERIFY(Open());
    AppListView *grid = m_form->Grid();
    const MainActions &actions = m_form->Actions();
    const QList<QAction *> needOne{actions.AcViewDetails, actions.AcRenameFile, actions.AcDeleteFile,
                                   actions.AcCopyPaths, actions.AcOpenFolder, actions.AcGetPlayStoreInfoSelected};
    // Goes over the actions and the buttons that show them. A failed check leaves only this
    // function, but it marks the test as failed and names the action or button.
    const auto states = [&](bool enabled) {
        for (QAction *action : needOne)
            QVERIFY2(action->isEnabled() == enabled, qPrintable(action->objectName()));
        for (const QString &name : buttons) {
            // Being visible shows that the button belongs to the interface in use; buttons of the
            // other one may exist while hidden.
            auto *button = m_form->findChild<QToolButton *>(name);
            QVERIFY2(button && button->isVisible() && button->isEnabled() == enabled, qPrintable(name));
        }
    };
    // One app is selected from the start, so the commands begin switched on.
    QVERIFY(grid->SelectedApp());
    states(true);
    // Ctrl+click takes the one selected row out of the selection: the list is full, nothing is selected.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::ControlModifier, RowRect(grid->currentIndex().row()).center());
    // The cursor stays in its row when the selection is emptied, so the commands must go by the
    // selection and not by the current row.
    QCOMPARE(grid->SelectedCount(), 0);
    QVERIFY(grid->HasApps());
    states(false);
    // The commands on the whole list stay on.
    QVERIFY(actions.AcMassRename->isEnabled());
    QVERIFY(actions.AcGetPlayStoreInfos->isEnabled());
    QVERIFY(actions.AcSelectAll->isEnabled());
    // F2 and Del do nothing now.
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_F2);
    QTest::keyClick(grid, Qt::Key_Delete);
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
    QCOMPARE(QDir(ApkFolder()).entryList({QStringLiteral("*.apk")}).size(), 4);
    // Selecting a row again must switch the commands back on.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, RowRect(0).center());
    states(true);
    QVERIFY2(m_prompt->Finished(), qPrintable(m_prompt->Report()));
}

void TestMainWindow::itemMenuOpensTheFolderAndCopiesThePath()
{
    BuildFourAndSettle();
    QDir(ApkFolder()).mkdir(QStringLiteral("sub"));
    ApkRecipe nested;
    nested.package = QStringLiteral("net.nested.app");
    BuildApk(QDir(ApkFolder()).filePath(QStringLiteral("sub/nested.apk")), nested);
    // With the subfolders the list has 4 + 1 = 5 files, and the nested one has a folder different
    // from the one listed.
    WriteSettings(Listing::ApkFolder, [&](Settings &settings) { settings.SetRecurseSubdirs(true); });
    QVERIFY(Open());
    AppListView *grid = m_form->Grid();
    QCOMPARE(grid->model()->rowCount(), 5);
    auto *menu = Child<QMenu>("MenuItem");
    QAction *openFolder = MenuEntry(menu, QStringLiteral("Open Containing Folder"));
    QVERIFY(openFolder);
    QCOMPARE(openFolder, m_form->Actions().AcOpenFolder);
    // A right press on the nested file's row selects it and opens the menu there.
    QTest::mousePress(grid->viewport(), Qt::RightButton, {}, RowRect(RowOf(QStringLiteral("nested.apk"))).center());
    QTRY_VERIFY(menu->isVisible());
    QCOMPARE(grid->SelectedApp()->FileName, QStringLiteral("nested.apk"));
    QAction *copy = MenuEntry(menu, QStringLiteral("Copy Path"));
    QVERIFY(copy && copy->isEnabled());
    // The menu is closed by hand and the actions are triggered directly, so no popup is left to
    // catch the mouse events that follow.
    menu->hide();
    openFolder->trigger();
    // The folder that holds the file, not the folder being listed.
    QCOMPARE(m_prompt->OpenedFolders(), QStringList{QDir(ApkFolder()).filePath(QStringLiteral("sub"))});
    copy->trigger();
    QCOMPARE(m_prompt->ClipboardTexts().value(0), QDir(ApkFolder()).filePath(QStringLiteral("sub/nested.apk")));

    // Of several selected rows, the folder is the cursor's row's; the copy takes every path.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::ControlModifier, RowRect(RowOf(QStringLiteral("v3.apk"))).center());
    QCOMPARE(grid->SelectedCount(), 2);
    QTest::mousePress(grid->viewport(), Qt::RightButton, {}, RowRect(RowOf(QStringLiteral("v3.apk"))).center());
    QTRY_VERIFY(menu->isVisible());
    // A right press on a row that is already selected must keep the whole selection; on any other
    // row it selects that row alone.
    QCOMPARE(grid->SelectedCount(), 2);
    // The same entry changes its caption with the number of selected rows, so it has to be looked
    // up again by the new text.
    QVERIFY(MenuEntry(menu, QStringLiteral("Copy Paths")));
    menu->hide();
    openFolder->trigger();
    QCOMPARE(m_prompt->OpenedFolders().value(1), ApkFolder());

    // A folder gone since the list was filled is said, not handed to the desktop.
    QVERIFY(QDir(ApkFolder()).rename(QStringLiteral("sub"), QStringLiteral("moved")));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, RowRect(RowOf(QStringLiteral("nested.apk"))).center());
    m_prompt->ExpectMessage(QStringLiteral("Open Containing Folder"), QStringLiteral("The folder is no longer there"));
    openFolder->trigger();
    // Still the two folders opened before, so the vanished one was not passed on.
    QCOMPARE(m_prompt->OpenedFolders().size(), 2);
    QVERIFY2(m_prompt->Finished(), qPrintable(m_prompt->Report()));
}

void TestMainWindow::realPromptOpensTheFolderAsAFileUrl()
{
    UrlCatcher catcher;
    // The handler holds for the whole process. The guard after it takes it away on every way out,
    // before the catcher it points to is destroyed.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "Open");
    const auto unset = qScopeGuard([] { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); });
    // The real prompt and not the script: here the step from a folder to the desktop is what is
    // being tested.
    WidgetPrompt prompt;
    QVERIFY(prompt.OpenFolder(ApkFolder()));
    QCOMPARE(catcher.Urls, QList<QUrl>{QUrl::fromLocalFile(ApkFolder())});
    // The browser's door stays shut to local files.
    QVERIFY(!prompt.OpenUrl(QUrl::fromLocalFile(ApkFolder()).toString()));
    // The refused address did not reach the desktop either: the only one caught is that of the
    // folder.
    QCOMPARE(catcher.Urls.size(), 1);
}

void TestMainWindow::sortIsRestoredByANewWindow()
{
    BuildFourAndSettle();
    QVERIFY(Open());
    AppListView *grid = m_form->Grid();
    // -1 means that no column is sorted: the list starts in the order as loaded.
    QCOMPARE(grid->horizontalHeader()->sortIndicatorSection(), -1);
    // Two clicks on the title: by file name, descending.
    QHeaderView *header = grid->horizontalHeader();
    const int column = AppListModel::ColumnOfTitle(QStringLiteral("File Name"));
    // The middle of the title. sectionViewportPosition allows for a header that is scrolled
    // sideways, and the click goes to the header's viewport for the same reason.
    const QPoint title(header->sectionViewportPosition(column) + header->sectionSize(column) / 2, header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, title);
    // The first click sorts ascending and the second turns the order round.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, title);
    QCOMPARE(header->sortIndicatorOrder(), Qt::DescendingOrder);
    Close();
    {
        const Settings stored(m_work->path());
        // Stored by title and not by number, so it still means the same column if the columns
        // change places.
        QCOMPARE(stored.GetGridSortColumn(), QStringLiteral("File Name"));
        QVERIFY(stored.GetGridSortDescending());
    }

    QVERIFY(Open());
    // The grid went with the old window, so the pointer has to be fetched again before it is used.
    grid = m_form->Grid();
    QCOMPARE(grid->horizontalHeader()->sortIndicatorSection(), column);
    QCOMPARE(grid->horizontalHeader()->sortIndicatorOrder(), Qt::DescendingOrder);
    QStringList shown;
    for (int row = 0; row < grid->model()->rowCount(); ++row)
        shown << grid->model()->index(row, column).data().toString();
    QCOMPARE(shown, (QStringList{QStringLiteral("v5b.apk"), QStringLiteral("v5a.apk"), QStringLiteral("v3.apk"),
                                 QStringLiteral("a-first.apk")}));
    QVERIFY2(m_prompt->Finished(), qPrintable(m_prompt->Report()));
}

void TestMainWindow::f1ListsTheKeysOfTheCommands_data()
{
    QTest::addColumn<bool>("ribbon");
    QTest::newRow("ribbon") << true;
    QTest::newRow("classic") << false;
}

void TestMainWindow::f1ListsTheKeysOfTheCommands()
{
    QFETCH(bool, ribbon);
    BuildFourAndSettle();
    WriteSettings(Listing::ApkFolder, [&](Settings &settings) { settings.SetRibbonInterface(ribbon); });
    QVERIFY(Open());
    const MainActions &actions = m_form->Actions();
    // Reachable in the interface shown: the ribbon's help button, or the Help menu.
    if (ribbon) {
        auto *help = Child<QToolButton>("SpkSmallButtonHelpShortcuts");
        QVERIFY(help && help->isVisible());
        QCOMPARE(help->defaultAction(), actions.AcHelpShortcuts);
        QCOMPARE(help->toolTip(), QStringLiteral("Keyboard Shortcuts (F1)"));
    } else {
        // The Help menu holds the same action as the ribbon's button, so either way leads to one
        // dialog.
        QCOMPARE(MenuEntry(Child<QMenu>("MenuHelp"), QStringLiteral("Keyboard Shortcuts...")), actions.AcHelpShortcuts);
    }
    // A key given to a command now is in the list: it is read from the commands when it opens.
    actions.AcMassRename->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_M));

    QHash<QString, QString> listed;
    WhenShown<ShortcutsDialog>([&](ShortcutsDialog *dialog) {
        const QTableWidget *table = dialog->Table();
        // Read while the dialog is open and kept in the map, as its table is not available after
        // it closes.
        for (int row = 0; row < table->rowCount(); ++row)
            listed.insert(table->item(row, 0)->text(), table->item(row, 1)->text());
        QTest::keyClick(dialog, Qt::Key_Escape);
    });
    m_form->Grid()->setFocus();
    QTest::keyClick(m_form->Grid(), Qt::Key_F1);
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
    // A command with two keys has one row with both of them. The captions are listed without the
    // "..." and the mnemonic.
    QCOMPARE(listed.value(QStringLiteral("Refresh")), QStringLiteral("Ctrl+R, F5"));
    QCOMPARE(listed.value(QStringLiteral("Rename File")), QStringLiteral("F2"));
    // The key is shown with its limit: in the folder editor, Del edits the text.
    QCOMPARE(listed.value(QStringLiteral("Delete File")), QStringLiteral("Del (in the list)"));
    QCOMPARE(listed.value(QStringLiteral("Keyboard Shortcuts")), QStringLiteral("F1"));
    QCOMPARE(listed.value(QStringLiteral("Mass Rename")), QStringLiteral("Ctrl+M"));
    // Every command with a key, and nothing else.
    int withKeys = 0;
    // Only the window's direct children are the program's commands. Actions that belong to widgets
    // inside it, such as an edit field, are left out.
    for (const QAction *action : m_form->findChildren<QAction *>(Qt::FindDirectChildrenOnly))
        if (!action->shortcuts().isEmpty()) {
            ++withKeys;
            QVERIFY2(listed.contains(CommandCaption(action->text())), qPrintable(action->text()));
        }
    // Every command with a key was found above, so equal numbers mean that the list has no row
    // beyond them. The key given to Mass Rename in this test counts on both sides.
    QCOMPARE(listed.size(), withKeys);
    QVERIFY2(m_prompt->Finished(), qPrintable(m_prompt->Report()));
}

void TestMainWindow::mnemonicsAreOwnedOncePerWindowAndMenu_data()
{
    QTest::addColumn<QString>("surface");
    for (const char *surface : {"classic", "ribbon, Program", "ribbon, Options", "menus", "details window",
                                "keyboard shortcuts", "settings", "about", "rename", "mass rename"})
        QTest::newRow(surface) << QString::fromLatin1(surface);
}

void TestMainWindow::mnemonicsAreOwnedOncePerWindowAndMenu()
{
    QFETCH(QString, surface);
    BuildFourAndSettle();
    // The row's name is read as data: "ribbon" at its start picks the interface, and the word at
    // its end picks the tab.
    const bool ribbon = surface.startsWith(QStringLiteral("ribbon"));
    WriteSettings(Listing::ApkFolder, [&](Settings &settings) { settings.SetRibbonInterface(ribbon); });
    QVERIFY(Open());
    QStringList faults;
    if (surface == QStringLiteral("menus")) {
        QList<QMenu *> menus{Child<QMenu>("MenuItem")};
        for (QAction *title : m_form->menuBar()->actions())
            menus << title->menu();
        // The list grows while it is walked, which is why it goes by index: a submenu added at the
        // end gets its turn later, and a range-based loop would break when the list is
        // reallocated. The check with contains stops a menu from being added twice.
        for (int i = 0; i < menus.size(); ++i)
            for (QAction *entry : menus.at(i)->actions())
                if (entry->menu() && !menus.contains(entry->menu()))
                    menus << entry->menu(); // submenus
        // Guards against an empty result: with no menus found, there would be no faults and the
        // test would pass without having looked at anything.
        QVERIFY(menus.size() >= 6);
        for (const QMenu *menu : std::as_const(menus))
            faults << MenuMnemonicFaults(menu);
    } else if (surface == QStringLiteral("details window")) {
        m_form->Actions().AcViewDetails->trigger();
        // The details window is not modal, so it is waited for here and not driven through
        // WhenShown.
        QTRY_VERIFY(m_form->FormAppInfo()->isVisible());
        faults = MnemonicFaults(m_form->FormAppInfo());
    } else if (const QHash<QString, QAction *> dialogs{{QStringLiteral("keyboard shortcuts"), m_form->Actions().AcHelpShortcuts},
                                                       {QStringLiteral("settings"), m_form->Actions().AcSettings},
                                                       {QStringLiteral("about"), m_form->Actions().AcHelpAbout},
                                                       {QStringLiteral("rename"), m_form->Actions().AcRenameFile},
                                                       {QStringLiteral("mass rename"), m_form->Actions().AcMassRename}};
               dialogs.contains(surface)) {
        // Written for any QDialog, so one driver serves the five surfaces. The faults are
        // collected while the dialog is open, because widgets that are gone cannot be asked.
        WhenShown<QDialog>([&](QDialog *dialog) {
            faults = MnemonicFaults(dialog);
            dialog->reject();
        });
        dialogs.value(surface)->trigger();
        QCOMPARE(QApplication::activeModalWidget(), nullptr);
    } else {
        // MnemonicFaults sees only the visible tab. Program is the one shown at the start, so only
        // Options, at index 1, needs to be selected.
        if (surface.endsWith(QStringLiteral("Options")))
            m_form->ribbon()->SelectTab(1);
        faults = MnemonicFaults(m_form.get());
    }
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    QVERIFY2(m_prompt->Finished(), qPrintable(m_prompt->Report()));
}

void TestMainWindow::watchedFolderListsWhatIsCopiedIn()
{
    Build355(ApkFolder());
    WriteSettings(Listing::ApkFolder, [&](Settings &settings) { settings.SetRecurseSubdirs(true); });
    QVERIFY(Open());
    FolderWatcher *watcher = m_form->Watcher();
    // Only the listed folder itself, as there is no subfolder yet.
    QCOMPARE(watcher->WatchedFolders(), QStringList{ApkFolder()});
    AppListView *grid = m_form->Grid();
    QCOMPARE(grid->model()->rowCount(), 3);
    const QDir folder(ApkFolder());
    ApkRecipe other;
    other.package = QStringLiteral("org.sample.zeta");
    const QString outside = m_work->filePath(QStringLiteral("zeta.apk"));
    // Built outside the folder and copied in afterwards, so the watcher sees one finished package
    // and not the steps of building it.
    BuildApk(outside, other);
    DialogCounter dialogs;

    // Copied in: listed without a command, by one automatic scan that closes by itself.
    QVERIFY(QFile::copy(outside, folder.filePath(QStringLiteral("zeta.apk"))));
    QTRY_COMPARE_WITH_TIMEOUT(grid->model()->rowCount(), 4, 30000);
    // One scan for the one file: a copy may change the folder several times while it is being
    // written, and those changes must not each start a scan.
    QCOMPARE(dialogs.Count(), 1);
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
    QCOMPARE(Child<QLabel>("LabelApkDirCount")->text(), QStringLiteral("APK Files in Dir: 4"));
    QCOMPARE(Child<QLabel>("LabelApkListCount")->text(), QStringLiteral("APK Files in List: 4"));
    QVERIFY(!Child<QTimer>("TimerAlarmApkCount")->isActive());

    // A subfolder made since is watched too, and what comes into it is listed.
    QVERIFY(folder.mkdir(QStringLiteral("new")));
    // The new folder has to be watched before anything is copied into it, so that the copy is
    // noticed as a change in that folder.
    QTRY_VERIFY_WITH_TIMEOUT(watcher->WatchedFolders().contains(folder.filePath(QStringLiteral("new"))), 30000);
    QVERIFY(QFile::copy(outside, folder.filePath(QStringLiteral("new/zeta-copy.apk"))));
    QTRY_COMPARE_WITH_TIMEOUT(grid->model()->rowCount(), 5, 30000);

    // A file that cannot be read is named once, at the end of the scan it came with; then it is
    // known to be unreadable and counts as catalogued, so the frame stays out.
    m_prompt->ExpectMessage(QStringLiteral("Reading Files..."), QStringLiteral("broken.apk"));
    // The box is scripted before the file is written, since the scan can start in any event loop
    // that runs from then on.
    WriteBytes(folder.filePath(QStringLiteral("broken.apk")), QByteArrayLiteral("not a package"));
    QTRY_VERIFY_WITH_TIMEOUT(m_prompt->Finished(), 30000);
    // Counted up: v3, v5a, v5b, zeta, new/zeta-copy and broken make six files, of which five are
    // listed. The wait is needed because the counts may be written only after the box has been
    // answered.
    QTRY_COMPARE(Child<QLabel>("LabelApkDirCount")->text(), QStringLiteral("APK Files in Dir: 6"));
    QCOMPARE(Child<QLabel>("LabelApkListCount")->text(), QStringLiteral("APK Files in List: 5"));
    QVERIFY(!Child<AlarmFrame>("ShapeAlarmApk")->IsLit());
    // The next change does not read it again, and says nothing of it.
    QVERIFY(QFile::remove(folder.filePath(QStringLiteral("zeta.apk"))));
    // Four of the five are left, so the removal was noticed. No message is scripted for it, since
    // the unreadable file has already been named.
    QTRY_COMPARE_WITH_TIMEOUT(grid->model()->rowCount(), 4, 30000);
    QVERIFY(Child<QLabel>("StatusLastRun")->toolTip().contains(QStringLiteral("broken.apk")));

    // A folder that goes empties the list, as a refresh does.
    QVERIFY(QDir(folder.filePath(QStringLiteral("new"))).removeRecursively());
    QVERIFY(QDir(ApkFolder()).removeRecursively());
    QTRY_VERIFY_WITH_TIMEOUT(!grid->HasApps(), 30000);
    QVERIFY(Child<QLabel>("LabelDirMissing")->isVisible());
    // The folder is gone, and nothing of it may stay on the watch list, its subfolders included.
    QVERIFY(watcher->WatchedFolders().isEmpty());
    QVERIFY2(m_prompt->Finished(), qPrintable(m_prompt->Report()));
}

void TestMainWindow::watcherLetsOwnAndForeignFilesBe()
{
    Build355(ApkFolder());
    WriteSettings(Listing::ApkFolder);
    QVERIFY(Open());
    FolderWatcher *watcher = m_form->Watcher();
    QSignalSpy changed(watcher, &FolderWatcher::Changed);
    // Quiet tells that the watcher has looked and found nothing to refresh. It gives the test a
    // moment at which a missing Changed means something; merely waiting a while would prove
    // little.
    QSignalSpy quiet(watcher, &FolderWatcher::Quiet);
    const QDir folder(ApkFolder());
    DialogCounter dialogs;

    // Files of no package: databases and journals, what a clean-up set aside. The watcher looks, and lets them be.
    WriteBytes(folder.filePath(QStringLiteral("FileInfo.db3-journal")), QByteArrayLiteral("journal"));
    QVERIFY(folder.mkdir(QStringLiteral("surplus_files")));
    QVERIFY(QFile::copy(folder.filePath(QStringLiteral("v3.apk")), folder.filePath(QStringLiteral("surplus_files/v3.apk"))));
    // Waits for the look itself, for up to 30 seconds, and only then checks that no change was
    // announced.
    QVERIFY(quiet.wait(30000));
    QCOMPARE(changed.count(), 0);
    QCOMPARE(dialogs.Count(), 0);
    QVERIFY(!watcher->WatchedFolders().contains(folder.filePath(QStringLiteral("surplus_files"))));

    // The program's own clean-up moves files within the folder: no refresh after it.
    m_prompt->ExpectMessage(QStringLiteral("Clean Up Files"), QStringLiteral("found"), QMessageBox::Ok);
    // The folder surplus_files already holds a v3.apk, put there above, so the move meets a name
    // that is taken and must still count as moved.
    m_prompt->ExpectMessage(QStringLiteral("Clean Up Files"), QStringLiteral("Done: 2 moved, 0 failed"));
    m_form->Actions().AcCleanFiles->trigger();
    QVERIFY2(m_prompt->Finished(), qPrintable(m_prompt->Report()));
    QCOMPARE(m_form->Grid()->model()->rowCount(), 1);
    // One more change of no package, so that a look is sure to come.
    quiet.clear();
    // The spy was cleared just before, so the wait can be ended only by a look made after the
    // clean-up.
    WriteBytes(folder.filePath(QStringLiteral("notes.txt")), QByteArrayLiteral("notes"));
    QVERIFY(quiet.wait(30000));
    QCOMPARE(changed.count(), 0);
    QCOMPARE(dialogs.Count(), 0);
    QVERIFY2(m_prompt->Finished(), qPrintable(m_prompt->Report()));
}

void TestMainWindow::secondProcessHandsOverAndExits()
{
    // A runtime folder of its own keeps the socket apart from any copy of the program that already
    // runs on the machine.
    QTemporaryDir runtime;
    QTemporaryDir firstDir;
    // The program keeps its databases in its working folder. With two folders, a file in the
    // second shows that the second start opened a store.
    QTemporaryDir secondDir;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // Both processes get the same runtime folder, and this is where the second finds the first
    // one's socket.
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());

    QProcess first;
    first.setProcessEnvironment(env);
    first.setWorkingDirectory(firstDir.path());
    first.start(QStringLiteral(QUILLBOX_APP), {});
    QVERIFY(first.waitForStarted());
    // Listening once its socket is there; its databases are open by then.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(runtime.filePath(QStringLiteral("Quillbox.socket"))), 20000);
    // The socket and the database are waited for one after the other, so that the second process
    // meets a first one that is ready to answer.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(firstDir.filePath(QStringLiteral("FileInfo.db3"))), 20000);

    QProcess second;
    second.setProcessEnvironment(env);
    second.setWorkingDirectory(secondDir.path());
    second.start(QStringLiteral(QUILLBOX_APP), {});
    // It has to end by itself: nothing here tells it to stop, so a second window would run into
    // the timeout.
    QVERIFY(second.waitForFinished(20000));
    // Both checks are needed, since the exit code means something only after a normal exit and not
    // after a crash.
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);
    // The second start opened no store of its own.
    QVERIFY(QDir(secondDir.path()).entryList(QDir::Files).isEmpty());
    // Handing over must not end the first process or bring it down.
    QCOMPARE(first.state(), QProcess::Running);

    first.terminate();
    // The polite request comes first, so the program can close its stores. It is killed only when
    // that takes too long, so that it does not outlive the temporary folders it works in.
    if (!first.waitForFinished(10000)) {
        first.kill();
        first.waitForFinished(5000);
    }
}

// Makes the main function, with a QApplication for the widgets. The moc file has to be included
// after it because the classes with Q_OBJECT are defined in this source file and not in a header.
QTEST_MAIN(TestMainWindow)
#include "tst_main_window.moc"
