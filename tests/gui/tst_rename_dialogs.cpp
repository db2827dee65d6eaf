/*
 * Tests the single and mass rename dialogs by driving the real widgets against APK files built in
 * a temporary work folder. Each dialog test fills a Fixture, takes its rows into a ListSelection
 * and queues a drive function with WhenShown. It then calls the dialog's modal Execute, so the
 * drive's clicks and key presses happen while Execute is still running. Afterwards the test
 * compares the result with the files on disk, the caller's rows, the main list, the catalogue
 * records and the stored settings. Message boxes go to one shared ScriptedPrompt, which init
 * installs and cleanup checks, so an unplanned box or a missing one fails the test.
 */
#include "catalogue/badging.h"
#include "catalogue/catalogue.h"
#include "catalogue/package_files.h"
#include "catalogue/undo.h"
#include "common/app_selection.h"
#include "common/elided_label.h"
#include "common/rename_pattern.h"
#include "common/palette_colors.h"
#include "common/prompt.h"
#include "renaming/rename_dialog.h"
#include "renaming/mass_rename_dialog.h"
#include "renaming/rename_fields.h"
#include "settings/settings.h"
#include "store/store_details.h"

#include "fixtures/apk_builder.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QMap>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <functional>
#include <memory>

namespace {

// Answers the message boxes a test expects, in order; any other box is recorded.
class ScriptedPrompt : public Prompt
{
public:
    // Compared by exact text and used up from the front, so a test must append a box before the
    // action that raises it.
    QStringList Expected;
    // The answer to each expected box in turn; Ok for one without.
    QList<QMessageBox::StandardButton> Answers;
    // Filled instead of failing on the spot, because Message runs deep inside a dialog's code;
    // cleanup turns any entry into a failure.
    QStringList Unexpected;
    QString Directory;

    // An expected box is taken off the list together with its answer. An unplanned one is answered
    // Ok, so the dialog can go on and the test can still end, and it uses up neither Expected nor
    // Answers. Title, icon and buttons are not compared.
    QMessageBox::StandardButton Message(QWidget *, QMessageBox::Icon, const QString &, const QString &text,
                                        QMessageBox::StandardButtons, QMessageBox::StandardButton) override
    {
        if (Expected.isEmpty() || Expected.first() != text) {
            Unexpected << text;
            return QMessageBox::Ok;
        }
        Expected.removeFirst();
        return Answers.isEmpty() ? QMessageBox::Ok : Answers.takeFirst();
    }
    // Stands in for the folder chooser: a test sets Directory before it clicks a browse button,
    // and gets an empty choice if it does not.
    QString ExistingDirectory(QWidget *, const QString &, const QString &) override { return Directory; }
    QString OpenFileName(QWidget *, const QString &, const QString &, const QString &) override { return {}; }
    bool OpenUrl(const QString &) override { return false; }
    void SetClipboardText(const QString &) override {}
};

// A work folder with a catalogue of real APK files read by the real aapt.
struct Fixture
{
    // Declared first because the members below take their paths from it while they are
    // initialised. Members are destroyed in reverse order, so the folder is deleted after the
    // objects that work in it.
    QTemporaryDir tmp;
    // Ends in a slash, so that apps + fileName is a full path and the string can be compared
    // directly with an AppRow's FilePath.
    QString apps = tmp.filePath(QStringLiteral("apps")) + QLatin1Char('/');
    Catalogue catalogue{tmp.path()};
    StoreDetails play{tmp.path()};
    Settings settings{tmp.path()};

    // The catalogue works with the fixture's own play, so details a test saves there supply the
    // store name and category used by the patterns.
    Fixture() { catalogue.SetPlayStore(&play); }

    // Builds the APK on disk, has aapt read it back and stores the result in the catalogue under
    // the same path, so the file must exist before RunBadging is called. The recipe sets no
    // version; the tests rely on its default appearing as "1.0" in names. Returns the full path.
    QString AddApk(const QString &fileName, const QString &label, const QString &package)
    {
        ApkRecipe recipe;
        recipe.label = label;
        recipe.package = package;
        recipe.icon = ApkRecipe::NoIcon;
        const QString path = apps + fileName;
        BuildApk(path, recipe);
        catalogue.StoreBadging(path, RunBadging(AaptPath(), path));
        return path;
    }
    // Asks the catalogue anew on each call, so the rows show what is recorded at that moment.
    // Records outside apps are not included: a test that moves files elsewhere must query that
    // folder itself.
    AppRows List() { return catalogue.GetAppList({.Folder = apps, .IncludeSubfolders = true}); }
    // Names come back sorted and without their path, straight from the disk. Subfolders are not
    // searched, so a file moved into one disappears from the result.
    QStringList Files(const QString &folder = QString())
    {
        return QDir(folder.isEmpty() ? apps : folder).entryList(QDir::Files, QDir::Name);
    }
};

// Ids are what the tests use to follow an app across a rename, since its path changes. The pointer
// leads into the given list: it holds only while that list lives and is not modified, and it is
// null when no row has the id.
const AppRow *FindById(const AppRows &list, qint32 id)
{
    for (const AppRow &app : list) {
        if (app.Id == id)
            return &app;
    }
    return nullptr;
}

// Gives the first match, which is enough because the tests here give each app its own package. The
// same lifetime rule holds as for FindById.
const AppRow *FindByPackage(const AppRows &list, const QString &package)
{
    for (const AppRow &app : list) {
        if (app.PackageName == package)
            return &app;
    }
    return nullptr;
}

// The main window's list as the dialogs see it.
class ListSelection : public AppSelection
{
public:
    // List is declared before m_fx and is therefore initialised first, which is why it is filled
    // from the parameter and not from the member.
    explicit ListSelection(Fixture &fx) : List(fx.List()), m_fx(fx) {}

    // A snapshot of the catalogue from the time of construction. It changes only through
    // UpdateAppInList and ReloadList, so a stale row here means that the dialog did not report its
    // rename.
    AppRows List;
    int Selected = 0;
    // Reloads and Updates count calls, which lets a test tell a cancelled dialog (both stay 0)
    // from a rename that was reported to the main window.
    int Reloads = 0;
    int Updates = 0;

    bool HasApps() const override { return !List.isEmpty(); }
    // An index outside the list gives no app. That covers the empty list, where SelectLastApp sets
    // Selected to -1.
    std::optional<AppRow> SelectedApp() const override
    {
        if (Selected < 0 || Selected >= List.size())
            return std::nullopt;
        return List.at(Selected);
    }
    void SelectFirstApp() override { Selected = 0; }
    void SelectLastApp() override { Selected = static_cast<int>(List.size()) - 1; }
    // Stops at the last row instead of wrapping round: with 3 rows, Selected goes 0, 1, 2 and then
    // stays 2.
    void SelectNextApp() override { Selected = qMin(Selected + 1, static_cast<int>(List.size()) - 1); }
    void SelectPreviousApp() override { Selected = qMax(Selected - 1, 0); }
    bool IsFirstAppSelected() const override { return Selected == 0; }
    bool IsLastAppSelected() const override { return Selected == List.size() - 1; }
    // The call is counted even when no row has the id, so a test that needs the row itself changed
    // must look at List as well. The whole row is replaced, matched by Id because the path may be
    // the very thing that changed.
    void UpdateAppInList(const AppRow &app) override
    {
        ++Updates;
        for (AppRow &row : List) {
            if (row.Id == app.Id)
                row = app;
        }
    }
    // Replaces List as a whole, so pointers taken from it with FindById or FindByPackage before
    // the call are no longer valid.
    void ReloadList() override
    {
        ++Reloads;
        List = m_fx.List();
    }

private:
    Fixture &m_fx;
};

// Runs drive on the modal dialog once its event loop runs; a failed check closes it.
template <typename TDialog>
void WhenShown(const std::function<void(TDialog *)> &drive)
{
    QTimer::singleShot(0, qApp, [drive] {
        // Both a missing modal window and one of another dialog type give null here, so a test
        // that opens the wrong dialog fails instead of driving it.
        auto *dialog = qobject_cast<TDialog *>(QApplication::activeModalWidget());
        if (!dialog) {
            QTest::qFail("the dialog is not shown", __FILE__, __LINE__);
            return;
        }
        // A failing QCOMPARE or QVERIFY in the drive returns from the drive alone, and the dialog
        // would stay open with Execute waiting for ever. The check that follows rejects it in that
        // case.
        drive(dialog);
        if (QTest::currentTestFailed() && dialog->isVisible())
            dialog->reject();
    });
}

template <typename T>
T *Child(QWidget *dialog, const char *name)
{
    return dialog->findChild<T *>(QString::fromLatin1(name));
}

// With QUILLBOX_SHOTS_DIR set, a picture of the window for a person to look at.
void Shot(QWidget *window, const QString &name)
{
    // Without the variable this is an empty string and nothing is drawn or written, so pictures
    // cost an ordinary run nothing.
    const QString dir = qEnvironmentVariable("QUILLBOX_SHOTS_DIR");
    if (!dir.isEmpty())
        window->grab().save(QDir(dir).filePath(name + QStringLiteral(".png")));
}

// In the rename grid column 0 holds the tick, column 1 the name before and column 2 the name
// after. Clicking column 0 toggles the row, clicking column 2 opens the name editor.
void ClickCell(QTableView *grid, int row, int column)
{
    // visualRect gives viewport coordinates, so the click must go to the viewport; sent to the
    // grid itself it would be offset by the header.
    const QRect rect = grid->visualRect(grid->model()->index(row, column));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, rect.center());
}

// Clicks the middle of the section, away from the borders, where a press would begin a resize
// instead of a sort.
void ClickHeader(QTableView *grid, int section)
{
    QHeaderView *header = grid->horizontalHeader();
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(section) + header->sectionSize(section) / 2,
                             header->height() / 2));
}

// Reads the model the view shows, so row is the position after sorting, not the position in the
// list given to the dialog.
QString Cell(QTableView *grid, int row, int column)
{
    return grid->model()->index(row, column).data().toString();
}

// Compared as a whole by ScriptedPrompt, line break included, so it must equal the dialog's text
// character for character.
const QString CouldNotRename = QStringLiteral("Could not rename file.\r\nCheck if file name already exists.");

} // namespace

class TestRenameDialogs : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs init and cleanup around each test function and, for one with a _data function,
    // around each of its rows.
    void init();
    void cleanup();
    void typedNameKeepsTheFilesExtension_data();
    void typedNameKeepsTheFilesExtension();

    void singleRenameOnlyForANewPath_data();
    void singleRenameOnlyForANewPath();
    void singleTakenNameGivesTheRealPath();
    void singleTypedNameIsCheckedAsInTheMassRename_data();
    void singleTypedNameIsCheckedAsInTheMassRename();
    void singleTokenGoesToTheCaret();
    void onlyPatternsWithTokensAreRemembered_data();
    void onlyPatternsWithTokensAreRemembered();
    void singleMoveIntoCategoryFolder();
    void singleDestinationCheckedInline();
    void singleFailedRenameKeepsRecord();

    void multiListsFileNamesInTheGivenOrder();
    void multiTakenNameGivesTheRealPath();
    void multiClashesPlannedOnce();
    void multiSortKeepsRowsBoundToApps();
    void multiHandEditedName_data();
    void multiHandEditedName();
    void multiPatternChangeAsksBeforeDroppingTypedNames();
    void multiAbortKeepsDialogOpen();
    void multiCloseDuringRunFinishesThenCancels();
    void multiRunIsUndoneAsOne();
    void multiSelectAllNone();
    void messagesReadOnADarkPalette();

private:
    // Lives as long as the test object, since SetPrompt is given its address. It is emptied by
    // assignment, which keeps that address the same.
    ScriptedPrompt m_prompt;
};

void TestRenameDialogs::init()
{
    // The fixtures need aapt to read their APKs. Skipping here, before the prompt is installed,
    // keeps the test function itself from running without it.
    if (AaptPath().isEmpty())
        QSKIP("aapt is not installed");
    // Clears what an earlier test or data row left in the lists, so one failure does not spill
    // over into the next.
    m_prompt = ScriptedPrompt();
    SetPrompt(&m_prompt);
}

void TestRenameDialogs::cleanup()
{
    // Comes before the checks because a failing QVERIFY2 returns at once and would otherwise leave
    // the prompt installed.
    SetPrompt(nullptr);
    QVERIFY2(m_prompt.Unexpected.isEmpty(), qPrintable(m_prompt.Unexpected.join(QStringLiteral(" | "))));
    // Catches the box that did not appear: whatever is still listed was expected but never shown.
    QVERIFY2(m_prompt.Expected.isEmpty(), qPrintable(m_prompt.Expected.join(QStringLiteral(" | "))));
}

// The file is "Example 1.0.apk" with the label Example, so "%apkname% %apkversion%" gives back its
// present name. Rows with that pattern can enable the button only through a different folder.
void TestRenameDialogs::singleRenameOnlyForANewPath_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<bool>("move");
    QTest::addColumn<QString>("destination"); // relative to the work folder; "-" for none
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QString>("preview");     // relative to the work folder

    QTest::newRow("pattern reproduces the path") << "%apkname% %apkversion%" << false << "-" << false
                                                 << "apps/Example 1.0.apk";
    QTest::newRow("moved without a destination stays") << "%apkname% %apkversion%" << true << "-" << false
                                                       << "apps/Example 1.0.apk";
    // "apps/./" is the file's own folder written differently. The paths must be compared in tidied
    // form, or the dialog would offer to move the file onto itself.
    QTest::newRow("untidy destination of its own folder") << "%apkname% %apkversion%" << true << "apps/./"
                                                          << false << "apps/Example 1.0.apk";
    QTest::newRow("empty pattern") << "" << false << "-" << false << "";
    // The question marks cannot stand in a file name, and once they are gone nothing is left; the
    // result is an empty preview, as for an empty pattern.
    QTest::newRow("pattern gives no name") << "???" << false << "-" << false << "";
    QTest::newRow("new name") << "%apkpackage%" << false << "-" << true << "apps/com.example.a.apk";
    QTest::newRow("new folder") << "%apkname% %apkversion%" << true << "sorted" << true
                                << "sorted/Example 1.0.apk";
}

void TestRenameDialogs::singleRenameOnlyForANewPath()
{
    QFETCH(QString, pattern);
    QFETCH(bool, move);
    QFETCH(QString, destination);
    QFETCH(bool, enabled);
    QFETCH(QString, preview);

    Fixture fx;
    const QString file = fx.AddApk(QStringLiteral("Example 1.0.apk"), QStringLiteral("Example"),
                                   QStringLiteral("com.example.a"));
    ListSelection selection(fx);
    AppRow app = selection.List.first();
    // Destination and preview are given relative to the work folder because its absolute path is
    // not known before the fixture exists.
    const QString root = fx.tmp.path() + QLatin1Char('/');

    WhenShown<RenameDialog>([&](RenameDialog *dialog) {
        // The dialog opens on the app that Execute was given; this is its full present path.
        QCOMPARE(Child<QLineEdit>(dialog, "EditOriName")->text(), file);
        Child<QComboBox>(dialog, "cbRenamePattern")->setEditText(pattern);
        Child<QCheckBox>(dialog, "CheckBoxMoveFiles")->setChecked(move);
        Child<QLineEdit>(dialog, "FileNameEditDestination")->setText(destination == QLatin1String("-") ? QString()
                                                                                                      : root + destination);
        // The name in its field, the folder under it.
        const QString target = preview.isEmpty() ? QString() : root + preview;
        // An empty target gives an empty name field, while the folder label falls back to the
        // folder the file is in now.
        QCOMPARE(Child<QLineEdit>(dialog, "EditPreview")->text(), QFileInfo(target).fileName());
        QCOMPARE(Child<ElidedLabel>(dialog, "LabelNewFolder")->FullText(),
                 target.isEmpty() ? fx.apps : QFileInfo(target).path() + QLatin1Char('/'));
        QCOMPARE(Child<QPushButton>(dialog, "ButtonRename")->isEnabled(), enabled);
        // The destination can be edited only while moving is switched on, yet its text was set
        // above in either case.
        QCOMPARE(Child<QLineEdit>(dialog, "FileNameEditDestination")->isEnabled(), move);
        // Escape leaves without renaming, and the pattern typed so far is kept.
        QTest::keyClick(dialog, Qt::Key_Escape);
    });
    // The result says whether the file was renamed. Here the drive leaves with Escape, so it must
    // be false even in the rows where the button was enabled.
    QVERIFY(!(new RenameDialog(nullptr, fx.catalogue, fx.settings, selection))->Execute(app));
    QCOMPARE(fx.Files(), QStringList{QStringLiteral("Example 1.0.apk")});
    QCOMPARE(app.FilePath + app.FileName, file);
    if (HasRenameToken(pattern))
        QCOMPARE(fx.settings.GetSingleFileRenamePattern(), pattern);
    // The move option is kept even though the dialog was cancelled.
    QCOMPARE(fx.settings.GetSingleMoveFiles(), move);
    QCOMPARE(selection.Updates, 0);
}

// App a has the label Same and so wants "Same 1.0.apk", which b's file already has. The dialog has
// to settle on "Same 1.0_1.apk" while still showing the preview, and the rename must then use that
// same name.
void TestRenameDialogs::singleTakenNameGivesTheRealPath()
{
    Fixture fx;
    fx.AddApk(QStringLiteral("a.apk"), QStringLiteral("Same"), QStringLiteral("com.example.a"));
    fx.AddApk(QStringLiteral("Same 1.0.apk"), QStringLiteral("Other"), QStringLiteral("com.example.b"));
    ListSelection selection(fx);
    // A copy, so the checks below show separately that Execute updated the caller's row and that
    // UpdateAppInList updated the list.
    AppRow app = *FindByPackage(selection.List, QStringLiteral("com.example.a"));

    WhenShown<RenameDialog>([&](RenameDialog *dialog) {
        // An unknown token is named under the pattern, and nothing can be renamed by it.
        Child<QComboBox>(dialog, "cbRenamePattern")->setEditText(QStringLiteral("%apkname% %bogus%"));
        // isVisibleTo asks whether the label would show if the dialog does, so the answer does not
        // depend on the state of the window itself.
        QVERIFY(Child<QLabel>(dialog, "LabelPatternError")->isVisibleTo(dialog));
        QVERIFY(Child<QLabel>(dialog, "LabelPatternError")->text().contains(QStringLiteral("%bogus%")));
        QVERIFY(!Child<QPushButton>(dialog, "ButtonRename")->isEnabled());
        // The preview is the name the file will get, marked as a clash.
        Child<QComboBox>(dialog, "cbRenamePattern")->setEditText(QStringLiteral("%apkname% %apkversion%"));
        QVERIFY(!Child<QLabel>(dialog, "LabelPatternError")->isVisibleTo(dialog));
        // The number goes before the extension, and the tooltip still names the file that was
        // wanted.
        QCOMPARE(Child<QLineEdit>(dialog, "EditPreview")->text(), QStringLiteral("Same 1.0_1.apk"));
        QVERIFY(Child<QLineEdit>(dialog, "EditPreview")->toolTip().contains(QStringLiteral("Same 1.0.apk")));
        QTest::mouseClick(Child<QPushButton>(dialog, "ButtonRename"), Qt::LeftButton);
    });
    QVERIFY((new RenameDialog(nullptr, fx.catalogue, fx.settings, selection))->Execute(app));

    // The other file keeps its name; this app's record, the list and the catalogue name "_1".
    const QString taken = fx.apps + QStringLiteral("Same 1.0_1.apk");
    QCOMPARE(fx.Files(), (QStringList{QStringLiteral("Same 1.0.apk"), QStringLiteral("Same 1.0_1.apk")}));
    QCOMPARE(app.FilePath + app.FileName, taken);
    // A single rename is reported through one UpdateAppInList call; the list is not reloaded for
    // it.
    QCOMPARE(selection.Updates, 1);
    const AppRow *listed = FindById(selection.List, app.Id);
    QCOMPARE(listed->FilePath + listed->FileName, taken);
    const AppRows stored = fx.List();
    QCOMPARE(FindById(stored, app.Id)->FileName, QStringLiteral("Same 1.0_1.apk"));
    QCOMPARE(FindByPackage(stored, QStringLiteral("com.example.b"))->FileName, QStringLiteral("Same 1.0.apk"));
    QCOMPARE(FindByPackage(selection.List, QStringLiteral("com.example.b"))->FileName, QStringLiteral("Same 1.0.apk"));
}

void TestRenameDialogs::singleTokenGoesToTheCaret()
{
    Fixture fx;
    fx.AddApk(QStringLiteral("a.apk"), QStringLiteral("Example"), QStringLiteral("com.example.a"));
    fx.settings.SetSingleFileRenamePattern(QStringLiteral("%apkname%"));
    ListSelection selection(fx);
    // Finds a menu entry by its caption, so the tests do not depend on the order of the entries.
    const auto action = [](QWidget *dialog, const char *caption) {
        for (QAction *a : Child<QMenu>(dialog, "PopupMenuAddPattern")->actions()) {
            if (a->text() == QLatin1String(caption))
                return a;
        }
        // The cast gives both return statements the same type, which the deduced return type of
        // the lambda requires.
        return static_cast<QAction *>(nullptr);
    };

    WhenShown<RenameDialog>([&](RenameDialog *dialog) {
        auto *combo = Child<QComboBox>(dialog, "cbRenamePattern");
        auto *menu = Child<QMenu>(dialog, "PopupMenuAddPattern");
        // Adding a token to the menu or a preset to the combo box means changing these two numbers
        // as well.
        QCOMPARE(menu->actions().size(), 11);
        QCOMPARE(combo->count(), 4);
        // The remembered pattern, never clicked in: its caret is at the end, and so goes the token.
        action(dialog, "APK Version")->trigger();
        QCOMPARE(combo->currentText(), QStringLiteral("%apkname%%apkversion%"));

        // Where the caret is put; a selection is dropped, not replaced.
        QLineEdit *edit = combo->lineEdit();
        combo->setEditText(QStringLiteral("AB"));
        // The caret stands between A and B, so the token goes in there and both letters stay.
        edit->setCursorPosition(1);
        action(dialog, "APK Name")->trigger();
        QCOMPARE(combo->currentText(), QStringLiteral("A%apkname%B"));
        QCOMPARE(Child<QLineEdit>(dialog, "EditPreview")->text(), QStringLiteral("AExampleB.apk"));
        // Selects the A, which leaves the caret at 1. The token goes in after the A and the A
        // remains, where an ordinary insert would have overwritten it.
        edit->setSelection(0, 1);
        action(dialog, "APK Version")->trigger();
        QCOMPARE(combo->currentText(), QStringLiteral("A%apkversion%%apkname%B"));

        // The file's own facts are offered too.
        for (const auto &[caption, token] : {std::pair{"APK Version Code", "%apkversioncode%"},
                                            std::pair{"APK Min SDK", "%minsdk%"}, std::pair{"APK Signer", "%signer%"}}) {
            // Emptied on each pass so that the text afterwards is the one token and nothing else.
            combo->setEditText(QString());
            action(dialog, caption)->trigger();
            QCOMPARE(combo->currentText(), QLatin1String(token));
        }

        // A preset replaces the whole pattern; a token then goes after it.
        combo->setCurrentIndex(1);
        // The preset starts with %googlename%, and no store details were saved for this app: the
        // name falls back to the APK's label, Example.
        QCOMPARE(Child<QLineEdit>(dialog, "EditPreview")->text(), QStringLiteral("Example 1.0.apk"));
        action(dialog, "APK Revision")->trigger();
        QCOMPARE(combo->currentText(), QStringLiteral("%googlename% %apkversion%%apkrevision%"));

        // The button opens the menu under itself, also from the keyboard.
        auto *button = Child<QToolButton>(dialog, "ButtonAddPattern");
        button->setFocus();
        // Sent as a key press to the focused button. The menu may open a moment later, hence the
        // waiting check that follows.
        QTest::keyClick(button, Qt::Key_Space);
        QTRY_VERIFY(menu->isVisible());
        // The top of the menu may overlap the button's lower edge by one pixel.
        QVERIFY(menu->geometry().top() >= button->mapToGlobal(QPoint(0, button->height())).y() - 1);
        menu->close();
        dialog->reject();
    });
    AppRow app = selection.List.first();
    QVERIFY(!(new RenameDialog(nullptr, fx.catalogue, fx.settings, selection))->Execute(app));
    // Rejecting the dialog still stores the last pattern, because it holds known tokens.
    QCOMPARE(fx.settings.GetSingleFileRenamePattern(), QStringLiteral("%googlename% %apkversion%%apkrevision%"));
}

void TestRenameDialogs::singleTypedNameIsCheckedAsInTheMassRename_data()
{
    // Both dialogs must accept and refuse the same names, so they share one table; a row added for
    // the mass rename is tested here too.
    multiHandEditedName_data();
}

void TestRenameDialogs::singleTypedNameIsCheckedAsInTheMassRename()
{
    QFETCH(QString, typed);
    QFETCH(QString, name);

    Fixture fx;
    fx.AddApk(QStringLiteral("a.apk"), QStringLiteral("L1"), QStringLiteral("com.example.a"));
    fx.AddApk(QStringLiteral("b.apk"), QStringLiteral("L2"), QStringLiteral("com.example.b"));
    ListSelection selection(fx);
    AppRow app = *FindByPackage(selection.List, QStringLiteral("com.example.a"));

    WhenShown<RenameDialog>([&](RenameDialog *dialog) {
        Child<QComboBox>(dialog, "cbRenamePattern")->setEditText(QStringLiteral("%apkname%"));
        auto *field = Child<QLineEdit>(dialog, "EditPreview");
        auto *error = Child<QLabel>(dialog, "LabelNameError");
        QCOMPARE(field->text(), QStringLiteral("L1.apk"));
        QVERIFY(!field->isReadOnly());
        // The typed text replaces the whole proposed name, extension included, the way a user
        // would overwrite it. setText() would not emit textEdited and so would not count as
        // typing.
        field->selectAll();
        field->insert(typed);
        auto *rename = Child<QPushButton>(dialog, "ButtonRename");
        if (name.isEmpty()) {
            // Refused with the mass rename's reason, and nothing can be renamed to it.
            QVERIFY(error->isVisibleTo(dialog));
            // ManualFileNameError gives the reason to show, so the wording is compared with its
            // source and not repeated here.
            QCOMPARE(error->text(), ManualFileNameError(typed));
            QVERIFY(!rename->isEnabled());
            QTest::keyClick(dialog, Qt::Key_Escape);
            return;
        }
        QVERIFY(!error->isVisibleTo(dialog));
        // An option other than the pattern keeps the typed name.
        Child<QCheckBox>(dialog, "CheckBoxRemoveNonASCII")->setChecked(true);
        // The field keeps exactly what was typed. "Custom" stays "Custom" here and becomes
        // "Custom.apk" only when the file is renamed.
        QCOMPARE(field->text(), typed);
        QTest::mouseClick(rename, Qt::LeftButton);
    });
    const bool renamed = (new RenameDialog(nullptr, fx.catalogue, fx.settings, selection))->Execute(app);
    QCOMPARE(renamed, !name.isEmpty());
    // A refused name leaves a.apk in place; an accepted one must be on disk and, checked next, in
    // the caller's row.
    QCOMPARE(fx.Files().contains(name.isEmpty() ? QStringLiteral("a.apk") : name), true);
    QCOMPARE(app.FileName, name.isEmpty() ? QStringLiteral("a.apk") : name);
}

void TestRenameDialogs::onlyPatternsWithTokensAreRemembered_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<bool>("remembered");

    QTest::newRow("a token") << "%apkname% beta" << true;
    QTest::newRow("tokens and folders") << "%googlemaincat%/%apkname%" << true;
    QTest::newRow("plain text") << "beta" << false;
    // One known token is not enough: a single unknown one keeps the whole pattern from being
    // stored.
    QTest::newRow("an unknown token") << "%apkname% %bogus%" << false;
    QTest::newRow("empty") << "" << false;
}

void TestRenameDialogs::onlyPatternsWithTokensAreRemembered()
{
    QFETCH(QString, pattern);
    QFETCH(bool, remembered);

    Fixture fx;
    fx.AddApk(QStringLiteral("a.apk"), QStringLiteral("L1"), QStringLiteral("com.example.a"));
    // Both settings start from this known value, so "not remembered" can be seen as the old
    // pattern still standing there.
    const QString before = QStringLiteral("%apkname% %apkversion%");
    fx.settings.SetSingleFileRenamePattern(before);
    fx.settings.SetMultiFileRenamePattern(before);
    ListSelection selection(fx);
    // The dialogs are closed with reject() each time, so storing the pattern must not depend on a
    // rename having taken place.
    const QString expected = remembered ? pattern : before;

    WhenShown<RenameDialog>([&](RenameDialog *dialog) {
        Child<QComboBox>(dialog, "cbRenamePattern")->setEditText(pattern);
        dialog->reject();
    });
    AppRow app = selection.List.first();
    (new RenameDialog(nullptr, fx.catalogue, fx.settings, selection))->Execute(app);
    // The two dialogs keep their patterns in separate settings, so each is opened and checked on
    // its own.
    QCOMPARE(fx.settings.GetSingleFileRenamePattern(), expected);

    WhenShown<MassRenameDialog>([&](MassRenameDialog *dialog) {
        Child<QComboBox>(dialog, "cbRenamePattern")->setEditText(pattern);
        dialog->reject();
    });
    AppRows apps = selection.List;
    (new MassRenameDialog(nullptr, fx.catalogue, fx.settings, selection))->Execute(apps);
    QCOMPARE(fx.settings.GetMultiFileRenamePattern(), expected);
    // The next opening offers it.
    WhenShown<MassRenameDialog>([&](MassRenameDialog *dialog) {
        QCOMPARE(Child<QComboBox>(dialog, "cbRenamePattern")->currentText(), expected);
        dialog->reject();
    });
    (new MassRenameDialog(nullptr, fx.catalogue, fx.settings, selection))->Execute(apps);
}

void TestRenameDialogs::singleMoveIntoCategoryFolder()
{
    Fixture fx;
    fx.AddApk(QStringLiteral("a.apk"), QStringLiteral("Example"), QStringLiteral("com.example.a"));
    StoreInfo info;
    info.PackageName = QStringLiteral("com.example.a");
    info.Label = QStringLiteral("Word Play: Deluxe");
    // The name carries the group and the category in one: GAME_WORD becomes the folders Games and
    // Word.
    info.Category = fx.play.GetCategoryIdByValue(QStringLiteral("GAME_WORD"));
    fx.play.SaveStoreInfo(info);
    ListSelection selection(fx);
    const QString sorted = fx.tmp.filePath(QStringLiteral("sorted"));
    // The colon of the store name "Word Play: Deluxe" is dropped, since it cannot stand in the
    // file name, and the file is named after the store name, not after the APK's label.
    const QString target = sorted + QStringLiteral("/Games/Word/Word Play Deluxe 1.0.apk");

    WhenShown<RenameDialog>([&](RenameDialog *dialog) {
        // Preset 3 puts the category folders in front of the name. The name field shows only the
        // last part of the result and the label below shows the folders.
        Child<QComboBox>(dialog, "cbRenamePattern")->setCurrentIndex(3);
        Child<QCheckBox>(dialog, "CheckBoxMoveFiles")->setChecked(true);
        Child<QLineEdit>(dialog, "FileNameEditDestination")->setText(sorted);
        QCOMPARE(Child<QLineEdit>(dialog, "EditPreview")->text(), QFileInfo(target).fileName());
        auto *folder = Child<ElidedLabel>(dialog, "LabelNewFolder");
        QCOMPARE(folder->FullText(), sorted + QStringLiteral("/Games/Word/"));
        // Shown, whole where it fits, else shortened in the middle.
        QTRY_VERIFY(!folder->text().isEmpty());
        QVERIFY(folder->text() == folder->FullText() || folder->text().contains(QChar(0x2026)));
        // Holds whether or not the path was shortened, because shortening in the middle keeps the
        // end.
        QVERIFY(folder->text().endsWith(QStringLiteral("Word/")));
        Shot(dialog, QStringLiteral("form_rename"));
        QTest::mouseClick(Child<QPushButton>(dialog, "ButtonRename"), Qt::LeftButton);
    });
    AppRow app = selection.List.first();
    QVERIFY((new RenameDialog(nullptr, fx.catalogue, fx.settings, selection))->Execute(app));

    // The folders are made; record, list and catalogue follow the file.
    QVERIFY(QFileInfo::exists(target));
    // Files() looks in apps alone; that it is empty shows the file was moved and not copied.
    QVERIFY(fx.Files().isEmpty());
    QCOMPARE(app.FilePath, sorted + QStringLiteral("/Games/Word/"));
    QCOMPARE(selection.List.first().FilePath + selection.List.first().FileName, target);
    // The record now lies under the new folder, outside what Fixture::List asks for.
    const AppRows stored = fx.catalogue.GetAppList({.Folder = sorted, .IncludeSubfolders = true});
    QCOMPARE(stored.size(), 1);
    QCOMPARE(stored.first().FilePath + stored.first().FileName, target);
    QCOMPARE(fx.settings.GetSingleFileMoveDestination(), sorted);
    QVERIFY(fx.settings.GetSingleMoveFiles());
}

void TestRenameDialogs::singleDestinationCheckedInline()
{
    Fixture fx;
    fx.AddApk(QStringLiteral("a.apk"), QStringLiteral("Example"), QStringLiteral("com.example.a"));
    fx.settings.SetSingleMoveFiles(true);
    ListSelection selection(fx);

    WhenShown<RenameDialog>([&](RenameDialog *dialog) {
        // Focus is given only in an active window, and the checks below depend on which field has
        // it.
        QVERIFY(QTest::qWaitForWindowActive(dialog));
        auto *destination = Child<QLineEdit>(dialog, "FileNameEditDestination");
        auto *error = Child<QLabel>(dialog, "LabelDestinationError");
        auto *combo = Child<QComboBox>(dialog, "cbRenamePattern");
        combo->setEditText(QStringLiteral("%apkname%"));

        // Left with a folder that does not exist: said beside the field, no box, no focus taken.
        destination->setFocus();
        // Typed key by key, so the field is left with an edit of its own, as in real use. The
        // folder is never created by the test.
        QTest::keyClicks(destination, fx.tmp.filePath(QStringLiteral("missing")));
        combo->setFocus();
        // Moving the focus to the combo box is what sets off the check of the destination.
        QVERIFY(!error->isHidden());
        QCOMPARE(error->text(), QStringLiteral("The destination path you have entered does not exist. "
                                               "Please correct the entry."));
        // The editable combo box passes focus to its line edit. Still finding it there shows that
        // the message did not pull the focus back to the wrong field.
        QVERIFY(combo->lineEdit()->hasFocus());
        Shot(dialog, QStringLiteral("form_rename_destination"));
        // It may still be used: the folder is made then.
        QVERIFY(Child<QPushButton>(dialog, "ButtonRename")->isEnabled());

        // The browse button's choice, an existing folder, clears it; so does turning the move off.
        m_prompt.Directory = fx.apps;
        // The button asks Prompt::ExistingDirectory, which returns the Directory set above, so no
        // real folder chooser opens.
        QTest::mouseClick(Child<QToolButton>(dialog, "ButtonBrowseDestination"), Qt::LeftButton);
        QCOMPARE(destination->text(), fx.apps);
        QVERIFY(error->isHidden());
        destination->clear();
        QTest::keyClicks(destination, fx.tmp.filePath(QStringLiteral("missing")));
        // Return runs the same check without leaving the field. The comparison of files at the end
        // shows that it did not start a rename as well.
        QTest::keyClick(destination, Qt::Key_Return);
        QVERIFY(!error->isHidden());
        Child<QCheckBox>(dialog, "CheckBoxMoveFiles")->setChecked(false);
        QVERIFY(error->isHidden());

        // Close is reachable straight from the field.
        Child<QCheckBox>(dialog, "CheckBoxMoveFiles")->setChecked(true);
        destination->setFocus();
        // The field has the focus and again names the missing folder. Closing must work with one
        // click, and any message box on the way would be recorded and fail in cleanup.
        QTest::mouseClick(Child<QPushButton>(dialog, "ButtonClose"), Qt::LeftButton);
    });
    AppRow app = selection.List.first();
    QVERIFY(!(new RenameDialog(nullptr, fx.catalogue, fx.settings, selection))->Execute(app));
    QCOMPARE(fx.Files(), QStringList{QStringLiteral("a.apk")});
    // The destination is stored on closing although nothing was renamed and the folder does not
    // exist.
    QCOMPARE(fx.settings.GetSingleFileMoveDestination(), fx.tmp.filePath(QStringLiteral("missing")));
}

void TestRenameDialogs::singleFailedRenameKeepsRecord()
{
    Fixture fx;
    const QString file = fx.AddApk(QStringLiteral("a.apk"), QStringLiteral("Example"), QStringLiteral("com.example.a"));
    ListSelection selection(fx);
    // The failure must be reported by exactly this box; cleanup fails if it does not come.
    m_prompt.Expected << CouldNotRename;

    WhenShown<RenameDialog>([&](RenameDialog *dialog) {
        Child<QComboBox>(dialog, "cbRenamePattern")->setEditText(QStringLiteral("%apkname%"));
        // Gone behind the program's back.
        QVERIFY(QFile::remove(file));
        // The drive does nothing after this click: once the box is answered the dialog has to
        // close by itself, with false as its result.
        QTest::mouseClick(Child<QPushButton>(dialog, "ButtonRename"), Qt::LeftButton);
    });
    AppRow app = selection.List.first();
    const AppRow before = app;
    QVERIFY(!(new RenameDialog(nullptr, fx.catalogue, fx.settings, selection))->Execute(app));
    QCOMPARE(app.FilePath + app.FileName, before.FilePath + before.FileName);
    QCOMPARE(selection.Updates, 0);
    // The record stays under its old name even though the file is gone, so a failed rename changes
    // neither the catalogue nor the list.
    QCOMPARE(FindById(fx.List(), app.Id)->FileName, QStringLiteral("a.apk"));
}

void TestRenameDialogs::multiListsFileNamesInTheGivenOrder()
{
    Fixture fx;
    fx.AddApk(QStringLiteral("a.apk"), QStringLiteral("L1"), QStringLiteral("com.example.a"));
    fx.AddApk(QStringLiteral("b.apk"), QStringLiteral("L2"), QStringLiteral("com.example.b"));
    fx.AddApk(QStringLiteral("c.apk"), QStringLiteral("L3"), QStringLiteral("com.example.c"));
    ListSelection selection(fx);
    // The order the main window's grid shows, whatever the catalogue's.
    AppRows apps = selection.List;
    // The dialog is given this reversed copy while the selection keeps the catalogue's order, so
    // the rows show which of the two lists it follows.
    std::reverse(apps.begin(), apps.end());
    const QString sorted = fx.tmp.filePath(QStringLiteral("sorted"));

    WhenShown<MassRenameDialog>([&](MassRenameDialog *dialog) {
        auto *grid = Child<QTableView>(dialog, "GridRename");
        // The slash in the pattern makes a folder: for the app L3 it gives the folder L3 with
        // "1.0.apk" in it.
        Child<QComboBox>(dialog, "cbRenamePattern")->setEditText(QStringLiteral("%apkname%/%apkversion%"));
        QCOMPARE((QStringList{Cell(grid, 0, 1), Cell(grid, 1, 1), Cell(grid, 2, 1)}),
                 (QStringList{QStringLiteral("c.apk"), QStringLiteral("b.apk"), QStringLiteral("a.apk")}));
        // Names, with the folders the pattern makes; the whole paths in the tooltips.
        QCOMPARE(Cell(grid, 0, 2), QStringLiteral("L3/1.0.apk"));
        QCOMPARE(grid->model()->index(0, 1).data(Qt::ToolTipRole).toString(), fx.apps + QStringLiteral("c.apk"));
        QCOMPARE(grid->model()->index(0, 2).data(Qt::ToolTipRole).toString(), fx.apps + QStringLiteral("L3/1.0.apk"));
        // Moved, they are shown below the destination.
        Child<QCheckBox>(dialog, "CheckBoxMoveFiles")->setChecked(true);
        Child<QLineEdit>(dialog, "FileNameEditDestination")->setText(sorted);
        QCOMPARE(Cell(grid, 2, 2), QStringLiteral("L1/1.0.apk"));
        // With a destination set, the folder made by the pattern goes below it, and the cell
        // itself stays the same as before the move option.
        QCOMPARE(grid->model()->index(2, 2).data(Qt::ToolTipRole).toString(), sorted + QStringLiteral("/L1/1.0.apk"));
        // Shortening in the middle keeps both the start and the extension of a long name in sight.
        QCOMPARE(grid->textElideMode(), Qt::ElideMiddle);
        dialog->reject();
    });
    QVERIFY(!(new MassRenameDialog(nullptr, fx.catalogue, fx.settings, selection))->Execute(apps));
}

void TestRenameDialogs::multiTakenNameGivesTheRealPath()
{
    Fixture fx;
    fx.AddApk(QStringLiteral("a.apk"), QStringLiteral("Same"), QStringLiteral("com.example.a"));
    fx.AddApk(QStringLiteral("Same 1.0.apk"), QStringLiteral("Other"), QStringLiteral("com.example.b"));
    ListSelection selection(fx);
    AppRows apps = selection.List;
    const qint32 idA = FindByPackage(apps, QStringLiteral("com.example.a"))->Id;
    const QString taken = fx.apps + QStringLiteral("Same 1.0_1.apk");
    // Filled while the dialog still exists, since the grid cannot be read any more after Execute.
    QString afterCell;

    WhenShown<MassRenameDialog>([&](MassRenameDialog *dialog) {
        auto *grid = Child<QTableView>(dialog, "GridRename");
        Child<QComboBox>(dialog, "cbRenamePattern")->setEditText(QStringLiteral("%apkname% %apkversion%"));
        // Only a's file: b keeps the name a wants.
        for (int row = 0; row < 2; ++row) {
            // Rows start out ticked, so one click takes b's file out of the run. This holds in
            // whichever row it stands.
            if (Cell(grid, row, 1).endsWith(QLatin1String("Same 1.0.apk")))
                ClickCell(grid, row, 0);
        }
        // The grid pointer is captured by value because it is a local of the drive, which may have
        // returned when the signal comes. The rest belongs to the test function and is still alive
        // while Execute runs.
        connect(dialog, &MassRenameDialog::RunEnded, dialog, [&, grid] {
            for (int row = 0; row < 2; ++row) {
                // After the run the row's "before" is the file's new path. "After" must be the
                // same path, not a further number such as "_2" that would come from treating the
                // file as a clash with itself.
                if (grid->model()->index(row, 1).data(Qt::ToolTipRole).toString() == taken)
                    afterCell = grid->model()->index(row, 2).data(Qt::ToolTipRole).toString();
            }
        });
        QTest::mouseClick(Child<QPushButton>(dialog, "ButtonRename"), Qt::LeftButton);
    });
    QVERIFY((new MassRenameDialog(nullptr, fx.catalogue, fx.settings, selection))->Execute(apps));

    QCOMPARE(fx.Files(), (QStringList{QStringLiteral("Same 1.0.apk"), QStringLiteral("Same 1.0_1.apk")}));
    QCOMPARE(afterCell, taken);
    const AppRow *entry = FindById(apps, idA);
    QCOMPARE(entry->FilePath + entry->FileName, taken);
    QCOMPARE(FindById(fx.List(), idA)->FileName, QStringLiteral("Same 1.0_1.apk"));
    // A mass rename refreshes the main list with one reload for the run, where the single dialog
    // updates one row.
    QCOMPARE(selection.Reloads, 1);
    QCOMPARE(FindById(selection.List, idA)->FileName, QStringLiteral("Same 1.0_1.apk"));
    QCOMPARE(FindByPackage(selection.List, QStringLiteral("com.example.b"))->FileName, QStringLiteral("Same 1.0.apk"));
}

void TestRenameDialogs::multiClashesPlannedOnce()
{
    Fixture fx;
    for (const char *name : {"a.apk", "b.apk", "c.apk", "d.apk"})
        fx.AddApk(QLatin1String(name), QStringLiteral("Same"), QStringLiteral("com.example.") + QLatin1Char(name[0]));
    // Four apps with one label want one name: the first gets it and the other three are numbered.
    const QStringList expected{QStringLiteral("Same.apk"), QStringLiteral("Same_1.apk"), QStringLiteral("Same_2.apk"),
                               QStringLiteral("Same_3.apk")};
    // Before -> After as the dialog shows it, and how many cells are marked as clashes.
    const auto preview = [&](MassRenameDialog *dialog, QMap<QString, QString> &cells, int &clashes) {
        auto *grid = Child<QTableView>(dialog, "GridRename");
        Child<QComboBox>(dialog, "cbRenamePattern")->setEditText(QStringLiteral("%apkname%"));
        clashes = 0;
        // The cells are keyed by the name before, so the plan can be compared without knowing the
        // row order. The tooltip of a clashing row contains the word "taken", and each such row
        // adds 1.
        for (int row = 0; row < grid->model()->rowCount(); ++row) {
            cells.insert(Cell(grid, row, 1), Cell(grid, row, 2));
            clashes += grid->model()->index(row, 2).data(Qt::ToolTipRole).toString().contains(QStringLiteral("taken"));
        }
    };

    QMap<QString, QString> planned;
    int clashes = 0;
    AppRows apps = fx.List();
    {
        // This block ends the life of the first selection, whose rows hold the old names; the
        // second opening gets a new one with the renamed files.
        ListSelection selection(fx);
        WhenShown<MassRenameDialog>([&](MassRenameDialog *dialog) {
            preview(dialog, planned, clashes);
            QTest::mouseClick(Child<QPushButton>(dialog, "ButtonRename"), Qt::LeftButton);
        });
        QVERIFY((new MassRenameDialog(nullptr, fx.catalogue, fx.settings, selection))->Execute(apps));
    }
    // The row that keeps the plain name is not a clash, so four equal names count three.
    QCOMPARE(clashes, 3);
    QStringList shown;
    for (const QString &after : planned)
        shown << QFileInfo(after).fileName();
    shown.sort();
    // Sorted, because the map orders the names by the old file name and which app gets which
    // number does not matter here.
    QCOMPARE(shown, expected);
    // The run gave each file the name its preview showed.
    QCOMPARE(fx.Files(), expected);
    for (const AppRow &app : fx.List())
        QVERIFY(planned.values().contains(app.FileName));

    // Again: every file is at its place, so nothing moves and nothing clashes.
    QMap<QString, QString> again;
    apps = fx.List();
    // Now the files are named Same.apk to Same_3.apk and the pattern still gives Same.apk for
    // each. A file already on a numbered form of its name must keep it, or each new run would
    // shuffle the numbers.
    ListSelection selection(fx);
    WhenShown<MassRenameDialog>([&](MassRenameDialog *dialog) {
        preview(dialog, again, clashes);
        QTest::mouseClick(Child<QPushButton>(dialog, "ButtonClose"), Qt::LeftButton);
    });
    (new MassRenameDialog(nullptr, fx.catalogue, fx.settings, selection))->Execute(apps);
    QCOMPARE(clashes, 0);
    for (auto it = again.cbegin(); it != again.cend(); ++it)
        QCOMPARE(it.value(), it.key());
    QCOMPARE(fx.Files(), expected);
}

// Sorting changes the rows while ticks and typed names belong to apps. The test marks rows in one
// order, sorts by another column and runs, so a value held by row number would rename the wrong
// file.
void TestRenameDialogs::multiSortKeepsRowsBoundToApps()
{
    Fixture fx;
    fx.AddApk(QStringLiteral("a1.apk"), QStringLiteral("L1"), QStringLiteral("com.example.a1"));
    fx.AddApk(QStringLiteral("a10.apk"), QStringLiteral("L10"), QStringLiteral("com.example.a10"));
    fx.AddApk(QStringLiteral("a2.apk"), QStringLiteral("L2"), QStringLiteral("com.example.a2"));
    ListSelection selection(fx);
    AppRows apps = selection.List;
    fx.settings.SetAlternateRowColors(true);

    WhenShown<MassRenameDialog>([&](MassRenameDialog *dialog) {
        auto *grid = Child<QTableView>(dialog, "GridRename");
        Child<QComboBox>(dialog, "cbRenamePattern")->setEditText(QStringLiteral("%apkname% new"));
        // "Before" ascending, then descending: natural order.
        ClickHeader(grid, 1);
        ClickHeader(grid, 1);
        const QStringList order{Cell(grid, 0, 1), Cell(grid, 1, 1), Cell(grid, 2, 1)};
        // Numbers are compared as numbers: descending gives 10, 2, 1, where plain text order would
        // put a2 before a10.
        QCOMPARE(order, (QStringList{QStringLiteral("a10.apk"), QStringLiteral("a2.apk"), QStringLiteral("a1.apk")}));
        QCOMPARE(Cell(grid, 1, 2), QStringLiteral("L2 new.apk"));

        // Untick a2, name a10 by hand, then sort by "After": each row keeps its file.
        ClickCell(grid, 1, 0);
        grid->setCurrentIndex(grid->model()->index(0, 1));
        // F2 opens the editor on the current row even though the current cell is in the "before"
        // column; the editor starts with the planned name.
        QTest::keyClick(grid, Qt::Key_F2);
        auto *editor = grid->findChild<QLineEdit *>(QStringLiteral("EditManualFileName"));
        QVERIFY(editor);
        QCOMPARE(editor->text(), QStringLiteral("L10 new.apk"));
        editor->setText(QStringLiteral("Zed"));
        QTest::keyClick(editor, Qt::Key_Return);
        QVERIFY(!dialog->IsEditing());
        // Ascending by "after" puts "L1 new.apk" first, then the row of a2, then "Zed.apk". The
        // a10 row has thus gone from the top to the bottom and taken its typed name along.
        ClickHeader(grid, 2);
        QCOMPARE(Cell(grid, 0, 1), QStringLiteral("a1.apk"));
        QCOMPARE(Cell(grid, 1, 1), QStringLiteral("a2.apk"));
        QCOMPARE(Cell(grid, 2, 2), QStringLiteral("Zed.apk"));
        QCOMPARE(grid->model()->index(1, 0).data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
        Shot(dialog, QStringLiteral("form_rename_multi"));
        QTest::mouseClick(Child<QPushButton>(dialog, "ButtonRename"), Qt::LeftButton);
    });
    QVERIFY((new MassRenameDialog(nullptr, fx.catalogue, fx.settings, selection))->Execute(apps));

    // a2 was unticked and keeps its name; the other two have the pattern's name and the typed one.
    QCOMPARE(fx.Files(), (QStringList{QStringLiteral("L1 new.apk"), QStringLiteral("Zed.apk"), QStringLiteral("a2.apk")}));
    QCOMPARE(FindByPackage(apps, QStringLiteral("com.example.a10"))->FileName, QStringLiteral("Zed.apk"));
    QCOMPARE(FindByPackage(apps, QStringLiteral("com.example.a2"))->FileName, QStringLiteral("a2.apk"));
    QCOMPARE(FindByPackage(apps, QStringLiteral("com.example.a1"))->FileName, QStringLiteral("L1 new.apk"));
    QCOMPARE(FindByPackage(selection.List, QStringLiteral("com.example.a10"))->FileName, QStringLiteral("Zed.apk"));
}

// Used for both dialogs. Rows with an empty name are refusals; in the others it is the complete
// file name expected on the row.
void TestRenameDialogs::multiHandEditedName_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("name"); // the file name the row gets; empty when refused

    QTest::newRow("empty") << "" << "";
    QTest::newRow("dot") << "." << "";
    QTest::newRow("dot dot") << ".." << "";
    QTest::newRow("slash") << "a/b" << "";
    QTest::newRow("backslash") << "a\\b" << "";
    QTest::newRow("parent folder") << "../x.apk" << "";
    QTest::newRow("question mark") << "a?b" << "";
    QTest::newRow("tab") << "a\tb" << "";
    QTest::newRow("leading blank") << " a" << "";
    // Without its extension nothing remains of the name, so it is refused like an empty one.
    QTest::newRow("only the extension") << ".apk" << "";
    QTest::newRow("plain name gets the extension") << "Custom" << "Custom.apk";
    // The extension is recognised in any case and left as typed, so no second ".apk" is added.
    QTest::newRow("extension in other case") << "Custom.APK" << "Custom.APK";
    // The part after the last dot is not taken for an extension unless it is the file's own, so
    // "v1.2" becomes "v1.2.apk" and not "v1.apk".
    QTest::newRow("dots inside") << "v1.2" << "v1.2.apk";
}

void TestRenameDialogs::multiHandEditedName()
{
    QFETCH(QString, typed);
    QFETCH(QString, name);

    Fixture fx;
    fx.AddApk(QStringLiteral("a.apk"), QStringLiteral("L1"), QStringLiteral("com.example.a"));
    fx.AddApk(QStringLiteral("b.apk"), QStringLiteral("L2"), QStringLiteral("com.example.b"));
    ListSelection selection(fx);
    AppRows apps = selection.List;

    WhenShown<MassRenameDialog>([&](MassRenameDialog *dialog) {
        auto *grid = Child<QTableView>(dialog, "GridRename");
        auto *message = Child<QLabel>(dialog, "LabelEditError");
        Child<QComboBox>(dialog, "cbRenamePattern")->setEditText(QStringLiteral("%apkname%"));
        const QString before = Cell(grid, 0, 2);
        // One click on the "after" cell opens the editor, which is then found by name below the
        // grid.
        ClickCell(grid, 0, 2);
        auto *editor = grid->findChild<QLineEdit *>(QStringLiteral("EditManualFileName"));
        QVERIFY(editor);
        editor->setText(typed);
        // Down commits and moves to the next row.
        QTest::keyClick(editor, Qt::Key_Down);
        if (name.isEmpty()) {
            // Refused: the edit stays open with the reason beside the grid, and the cell as it was.
            QVERIFY(dialog->IsEditing());
            QVERIFY(!message->isHidden());
            QCOMPARE(Cell(grid, 0, 2), before);
            // All rows pass through here, but a single picture of the message is enough.
            if (QLatin1String(QTest::currentDataTag()) == QLatin1String("slash"))
                Shot(dialog, QStringLiteral("form_rename_multi_edit"));
            // Nor can a run take it.
            QTest::mouseClick(Child<QPushButton>(dialog, "ButtonRename"), Qt::LeftButton);
            // The click on Rename comes while a refused name is still in the editor, and the run
            // must not start with either the old or the typed name.
            QVERIFY(!dialog->IsRunning());
            QVERIFY(dialog->isVisible());
            // The first Escape ends the edit alone and restores the cell; the dialog must survive
            // it. The Escape after the branches then closes the dialog.
            QTest::keyClick(editor, Qt::Key_Escape);
            QVERIFY(!dialog->IsEditing());
            QVERIFY(message->isHidden());
            QCOMPARE(Cell(grid, 0, 2), before);
            QVERIFY(dialog->isVisible());
        } else {
            QVERIFY(!dialog->IsEditing());
            QVERIFY(message->isHidden());
            QCOMPARE(Cell(grid, 0, 2), name);
            // Down takes the name and moves on to row 1 without opening an editor there.
            QCOMPARE(grid->currentIndex().row(), 1);
            // Escape with no edit open closes the dialog.
        }
        QTest::keyClick(grid, Qt::Key_Escape);
    });
    QVERIFY(!(new MassRenameDialog(nullptr, fx.catalogue, fx.settings, selection))->Execute(apps));
    // The dialog was closed without a run, so even an accepted name has not touched the disk.
    QCOMPARE(fx.Files(), (QStringList{QStringLiteral("a.apk"), QStringLiteral("b.apk")}));
    QCOMPARE(selection.Reloads, 0);
}

void TestRenameDialogs::multiPatternChangeAsksBeforeDroppingTypedNames()
{
    Fixture fx;
    fx.AddApk(QStringLiteral("a.apk"), QStringLiteral("L1"), QStringLiteral("com.example.a"));
    fx.AddApk(QStringLiteral("b.apk"), QStringLiteral("L2"), QStringLiteral("com.example.b"));
    ListSelection selection(fx);
    AppRows apps = selection.List;
    // The number counts the typed names that would be lost, here the one on row 0.
    const QString question = QStringLiteral("The new pattern replaces the 1 name(s) typed by hand. Replace them?");

    WhenShown<MassRenameDialog>([&](MassRenameDialog *dialog) {
        auto *grid = Child<QTableView>(dialog, "GridRename");
        auto *combo = Child<QComboBox>(dialog, "cbRenamePattern");
        // No name has been typed at this point, so this change must pass without a question; a box
        // would be unexpected and fail in cleanup.
        combo->setEditText(QStringLiteral("%apkname%"));
        ClickCell(grid, 0, 2);
        auto *editor = grid->findChild<QLineEdit *>(QStringLiteral("EditManualFileName"));
        editor->setText(QStringLiteral("Mine"));
        QTest::keyClick(editor, Qt::Key_Return);
        QCOMPARE(Cell(grid, 0, 2), QStringLiteral("Mine.apk"));

        // Another option keeps the typed name, moved with the others.
        const QString sorted = fx.tmp.filePath(QStringLiteral("sorted"));
        Child<QCheckBox>(dialog, "CheckBoxMoveFiles")->setChecked(true);
        Child<QLineEdit>(dialog, "FileNameEditDestination")->setText(sorted);
        QCOMPARE(grid->model()->index(0, 2).data(Qt::ToolTipRole).toString(), sorted + QStringLiteral("/Mine.apk"));
        QCOMPARE(Cell(grid, 1, 2), QStringLiteral("L2.apk"));

        // A new pattern asks first; No keeps the name and puts the pattern back.
        m_prompt.Expected << question;
        m_prompt.Answers << QMessageBox::No;
        combo->setEditText(QStringLiteral("%apkname% new"));
        // Putting the old pattern back changes the combo box again, and that change must not ask a
        // second time.
        QCOMPARE(combo->currentText(), QStringLiteral("%apkname%"));
        QCOMPARE(Cell(grid, 0, 2), QStringLiteral("Mine.apk"));
        QCOMPARE(Cell(grid, 1, 2), QStringLiteral("L2.apk"));
        // Yes: the pattern's names everywhere, and no more questions.
        m_prompt.Expected << question;
        m_prompt.Answers << QMessageBox::Yes;
        combo->setEditText(QStringLiteral("%apkname% new"));
        QCOMPARE(Cell(grid, 0, 2), QStringLiteral("L1 new.apk"));
        // Yes has discarded the typed name, so there is nothing left to lose and no box is
        // scripted for this change.
        combo->setEditText(QStringLiteral("%apkname% newer"));
        QCOMPARE(Cell(grid, 0, 2), QStringLiteral("L1 newer.apk"));
        dialog->reject();
    });
    QVERIFY(!(new MassRenameDialog(nullptr, fx.catalogue, fx.settings, selection))->Execute(apps));
}

void TestRenameDialogs::multiAbortKeepsDialogOpen()
{
    Fixture fx;
    for (int i = 1; i <= 4; ++i)
        fx.AddApk(QStringLiteral("f%1.apk").arg(i), QStringLiteral("App %1").arg(i),
                  QStringLiteral("com.example.f%1").arg(i));
    ListSelection selection(fx);
    AppRows apps = selection.List;
    // Rows as they were before the run. apps is updated by the dialog while it works, so the old
    // names are needed for comparison.
    const AppRows start = apps;
    bool ended = false;

    WhenShown<MassRenameDialog>([&](MassRenameDialog *dialog) {
        Child<QComboBox>(dialog, "cbRenamePattern")->setEditText(QStringLiteral("%apkname% done"));
        // Emitted after each file with the count so far. The dialog pointer is captured by value
        // because it is a parameter of the drive, which may already have returned.
        connect(dialog, &MassRenameDialog::FileHandled, dialog, [&, dialog](int handled, int total) {
            QCOMPARE(total, 4);
            // Every input but Abort is locked while the run goes on.
            QVERIFY(!Child<QComboBox>(dialog, "cbRenamePattern")->isEnabled());
            QVERIFY(!Child<QTableView>(dialog, "GridRename")->isEnabled());
            QVERIFY(!Child<QCheckBox>(dialog, "CheckBoxAllNone")->isEnabled());
            QVERIFY(Child<QPushButton>(dialog, "ButtonClose")->isHidden());
            QVERIFY(!Child<QProgressBar>(dialog, "ProgressBar")->isHidden());
            QCOMPARE(Child<QProgressBar>(dialog, "ProgressBar")->value(), handled);
            if (handled == 2)
                Shot(dialog, QStringLiteral("form_rename_multi_run"));
            if (handled == 2)
                QTest::mouseClick(Child<QPushButton>(dialog, "ButtonAbortRename"), Qt::LeftButton);
        });
        connect(dialog, &MassRenameDialog::RunEnded, dialog, [&, dialog](bool aborted) {
            ended = true;
            QVERIFY(aborted);
            QVERIFY(dialog->isVisible());
            QVERIFY(Child<QPushButton>(dialog, "ButtonAbortRename")->isHidden());
            QVERIFY(Child<QComboBox>(dialog, "cbRenamePattern")->isEnabled());
            // The renamed entries of the caller's list are up to date already.
            for (int i = 0; i < 4; ++i) {
                // The run follows the order of the caller's list, so entries 0 and 1 have their
                // new names and 2 and 3 the old ones.
                const QString wanted = i < 2 ? start.at(i).Label + QStringLiteral(" done.apk") : start.at(i).FileName;
                QCOMPARE(apps.at(i).FileName, wanted);
            }
            QTest::mouseClick(Child<QPushButton>(dialog, "ButtonClose"), Qt::LeftButton);
        });
        QTest::mouseClick(Child<QPushButton>(dialog, "ButtonRename"), Qt::LeftButton);
    });
    // False although two files were renamed, because the dialog was closed after an abort. A
    // caller cannot conclude from false that nothing changed; the main list is brought up to date
    // by the reload.
    QVERIFY(!(new MassRenameDialog(nullptr, fx.catalogue, fx.settings, selection))->Execute(apps));
    // Without this a run that never emitted RunEnded would skip the checks in the handler
    // unnoticed.
    QVERIFY(ended);

    QStringList files;
    for (int i = 0; i < 4; ++i)
        files << (i < 2 ? start.at(i).Label + QStringLiteral(" done.apk") : start.at(i).FileName);
    files.sort();
    QCOMPARE(fx.Files(), files);
    // Closed after Abort, the main list still shows where the files are.
    QCOMPARE(selection.Reloads, 1);
    for (int i = 0; i < 4; ++i)
        QCOMPARE(FindById(selection.List, start.at(i).Id)->FileName, apps.at(i).FileName);
}

void TestRenameDialogs::multiCloseDuringRunFinishesThenCancels()
{
    Fixture fx;
    for (int i = 1; i <= 3; ++i)
        fx.AddApk(QStringLiteral("f%1.apk").arg(i), QStringLiteral("App %1").arg(i),
                  QStringLiteral("com.example.f%1").arg(i));
    ListSelection selection(fx);
    AppRows apps = selection.List;
    int handledWhenClosed = 0;

    WhenShown<MassRenameDialog>([&](MassRenameDialog *dialog) {
        Child<QComboBox>(dialog, "cbRenamePattern")->setEditText(QStringLiteral("%apkname% done"));
        connect(dialog, &MassRenameDialog::FileHandled, dialog, [&, dialog](int handled) {
            if (handled != 1)
                return;
            // Escape and the window's close request are both tried after the first file. Neither
            // may close the dialog or cut the run short at that point.
            QTest::keyClick(dialog, Qt::Key_Escape);
            dialog->close();
            QVERIFY(dialog->isVisible());
            // Set after the visibility check, so the comparison below also proves that the handler
            // got that far.
            handledWhenClosed = handled;
        });
        QTest::mouseClick(Child<QPushButton>(dialog, "ButtonRename"), Qt::LeftButton);
    });
    // The request to close is remembered: once the three files are done the dialog goes away by
    // itself and reports a cancel.
    QVERIFY(!(new MassRenameDialog(nullptr, fx.catalogue, fx.settings, selection))->Execute(apps));
    QCOMPARE(handledWhenClosed, 1);
    QCOMPARE(fx.Files(), (QStringList{QStringLiteral("App 1 done.apk"), QStringLiteral("App 2 done.apk"),
                                      QStringLiteral("App 3 done.apk")}));
    QCOMPARE(selection.Reloads, 1);
    QCOMPARE(fx.settings.GetMultiFileRenamePattern(), QStringLiteral("%apkname% done"));
}

void TestRenameDialogs::multiRunIsUndoneAsOne()
{
    Fixture fx;
    for (int i = 1; i <= 3; ++i)
        fx.AddApk(QStringLiteral("f%1.apk").arg(i), QStringLiteral("App %1").arg(i),
                  QStringLiteral("com.example.f%1").arg(i));
    // Taken before the run so that the undo can be compared with the real starting state.
    const QStringList before = fx.Files();
    ListSelection selection(fx);
    AppRows apps = selection.List;
    bool keptOut = false;

    WhenShown<MassRenameDialog>([&](MassRenameDialog *dialog) {
        Child<QComboBox>(dialog, "cbRenamePattern")->setEditText(QStringLiteral("%apkname% done"));
        // Between two files of the run, another program may not move files of the work folder.
        connect(dialog, &MassRenameDialog::FileHandled, dialog, [&](int handled) {
            if (handled == 1)
                keptOut = !JournalLock(fx.tmp.path()).IsHeld();
        });
        QTest::mouseClick(Child<QPushButton>(dialog, "ButtonRename"), Qt::LeftButton);
    });
    QVERIFY((new MassRenameDialog(nullptr, fx.catalogue, fx.settings, selection))->Execute(apps));
    QVERIFY(keptOut);
    // After the run the lock can be had again, so the dialog has released it; the object made here
    // is a temporary and ends with the statement.
    QVERIFY(JournalLock(fx.tmp.path()).IsHeld());
    const QList<JournalOperation> operations = fx.catalogue.journal().Operations(true);
    QCOMPARE(operations.size(), 1);
    // One journal operation carries the three moves, which is what allows one undo step to take
    // back the whole run.
    QCOMPARE(operations.first().Moves.size(), 3);

    const std::optional<UndoResult> undone = UndoLastOperation(fx.catalogue);
    // Tests the optional before looking inside, and then that the undo was carried out and not
    // refused.
    QVERIFY(undone && !undone->Refused);
    QCOMPARE(undone->BackCount(), 3);
    QCOMPARE(fx.Files(), before);
    QStringList listed;
    for (const AppRow &app : fx.List())
        listed << app.FileName;
    listed.sort();
    // The undo must restore the catalogue's records along with the files; if only the disk were
    // put back, the names listed would still be the new ones.
    QCOMPARE(listed, before);
}

void TestRenameDialogs::multiSelectAllNone()
{
    Fixture fx;
    for (int i = 1; i <= 3; ++i)
        fx.AddApk(QStringLiteral("f%1.apk").arg(i), QStringLiteral("App %1").arg(i),
                  QStringLiteral("com.example.f%1").arg(i));
    ListSelection selection(fx);
    AppRows apps = selection.List;

    WhenShown<MassRenameDialog>([&](MassRenameDialog *dialog) {
        auto *grid = Child<QTableView>(dialog, "GridRename");
        auto *allNone = Child<QCheckBox>(dialog, "CheckBoxAllNone");
        // Writes the ticks as one digit for each row from the top, so "011" means that the first
        // row is off and the other two are on.
        const auto ticks = [grid] {
            QString marks;
            for (int row = 0; row < grid->model()->rowCount(); ++row)
                marks += grid->model()->index(row, 0).data(Qt::CheckStateRole).toInt() == Qt::Checked ? u'1' : u'0';
            return marks;
        };
        Child<QComboBox>(dialog, "cbRenamePattern")->setEditText(QStringLiteral("%apkname% done"));
        QCOMPARE(allNone->checkState(), Qt::Checked);

        // Space toggles the current row once (no edit or selection toggle of the view's own).
        grid->setCurrentIndex(grid->model()->index(0, 1));
        QTest::keyClick(grid, Qt::Key_Space);
        // Toggled exactly once. If the view handled the key as well, the tick would flip back or
        // an editor would open, which IsEditing rules out.
        QCOMPARE(ticks(), QStringLiteral("011"));
        QCOMPARE(allNone->checkState(), Qt::PartiallyChecked);
        QVERIFY(!dialog->IsEditing());
        ClickCell(grid, 2, 0);
        QCOMPARE(ticks(), QStringLiteral("010"));
        QCOMPARE(allNone->checkState(), Qt::PartiallyChecked);
        ClickCell(grid, 1, 0);
        // From "010" the last tick is removed, and the box goes from partly checked to unchecked.
        QCOMPARE(allNone->checkState(), Qt::Unchecked);

        // By hand: all, then none.
        QTest::mouseClick(allNone, Qt::LeftButton);
        QCOMPARE(ticks(), QStringLiteral("111"));
        QCOMPARE(allNone->checkState(), Qt::Checked);
        QTest::mouseClick(allNone, Qt::LeftButton);
        QCOMPARE(ticks(), QStringLiteral("000"));
        QCOMPARE(allNone->checkState(), Qt::Unchecked);

        // Nothing ticked: nothing to rename.
        auto *rename = Child<QPushButton>(dialog, "ButtonRename");
        QVERIFY(!rename->isEnabled());
        // Clicks the disabled button on purpose: the click must not start a run.
        QTest::mouseClick(rename, Qt::LeftButton);
        QVERIFY(!dialog->IsRunning());
        ClickCell(grid, 1, 0);
        QVERIFY(rename->isEnabled());
        // The click on row 1 made it the current row, so Space takes its tick away again and the
        // button follows at once.
        QTest::keyClick(grid, Qt::Key_Space);
        QVERIFY(!rename->isEnabled());
        QTest::mouseClick(Child<QPushButton>(dialog, "ButtonClose"), Qt::LeftButton);
    });
    QVERIFY(!(new MassRenameDialog(nullptr, fx.catalogue, fx.settings, selection))->Execute(apps));
    QCOMPARE(fx.Files(), (QStringList{QStringLiteral("f1.apk"), QStringLiteral("f2.apk"), QStringLiteral("f3.apk")}));
    QCOMPARE(selection.Reloads, 0);
}

void TestRenameDialogs::messagesReadOnADarkPalette()
{
    Fixture fx;
    fx.AddApk(QStringLiteral("a.apk"), QStringLiteral("Same"), QStringLiteral("com.example.a"));
    fx.AddApk(QStringLiteral("Same.apk"), QStringLiteral("Other"), QStringLiteral("com.example.b"));
    const QPalette desktop = QApplication::palette();
    // The palette belongs to the whole application and would colour the tests that follow. The
    // guard restores it even when a failing check returns early.
    const auto restore = qScopeGuard([&] { QApplication::setPalette(desktop); });
    QPalette dark = desktop;
    for (const auto &[role, colour] : {std::pair{QPalette::Window, QColor(0x2B, 0x2B, 0x2B)},
                                       std::pair{QPalette::WindowText, QColor(0xE0, 0xE0, 0xE0)},
                                       std::pair{QPalette::Base, QColor(0x1E, 0x1E, 0x1E)},
                                       std::pair{QPalette::Text, QColor(0xE0, 0xE0, 0xE0)}})
        dark.setColor(role, colour);
    // Set before the dialog is made, so the colours it chooses for its messages are picked against
    // the dark ground.
    QApplication::setPalette(dark);
    // WCAG's 4.5 for text, against what the text is drawn on.
    const auto readable = [](const QColor &text, const QColor &ground) {
        return ContrastRatio(text, ground) >= 4.5;
    };

    ListSelection selection(fx);
    WhenShown<MassRenameDialog>([&](MassRenameDialog *dialog) {
        auto *grid = Child<QTableView>(dialog, "GridRename");
        auto *combo = Child<QComboBox>(dialog, "cbRenamePattern");
        combo->setEditText(QStringLiteral("%apkname% %bogus%"));
        auto *patternError = Child<QLabel>(dialog, "LabelPatternError");
        // The label has no ground of its own in this comparison; its text is measured against the
        // dialog's window colour.
        QVERIFY(readable(patternError->palette().color(QPalette::WindowText), dialog->palette().color(QPalette::Window)));

        // a's file wants b's name: the clash is marked in a colour that reads on the grid.
        combo->setEditText(QStringLiteral("%apkname%"));
        int clashes = 0;
        for (int row = 0; row < 2; ++row) {
            const QModelIndex after = grid->model()->index(row, 2);
            // A row without a clash has no colour of its own and is passed over. b would itself
            // become Other.apk, but its present name still counts as taken, so one of the two rows
            // is coloured.
            if (!after.data(Qt::ForegroundRole).isValid())
                continue;
            ++clashes;
            QVERIFY(readable(after.data(Qt::ForegroundRole).value<QBrush>().color(),
                             grid->palette().color(QPalette::Base)));
        }
        QCOMPARE(clashes, 1);

        ClickCell(grid, 0, 2);
        auto *editor = grid->findChild<QLineEdit *>(QStringLiteral("EditManualFileName"));
        // A slash is refused, which is the way to make the edit message appear; the editor stays
        // open and needs the Escape below.
        editor->setText(QStringLiteral("a/b"));
        QTest::keyClick(editor, Qt::Key_Return);
        auto *editError = Child<QLabel>(dialog, "LabelEditError");
        QVERIFY(!editError->isHidden());
        QVERIFY(readable(editError->palette().color(QPalette::WindowText), dialog->palette().color(QPalette::Window)));
        QTest::keyClick(editor, Qt::Key_Escape);
        dialog->reject();
    });
    AppRows apps = selection.List;
    QVERIFY(!(new MassRenameDialog(nullptr, fx.catalogue, fx.settings, selection))->Execute(apps));
}

// Calls the name functions directly, without a dialog. They are given the extension of the file
// being renamed, so a bundle is not turned into an ".apk".
void TestRenameDialogs::typedNameKeepsTheFilesExtension_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("expected"); // empty: refused

    QTest::newRow("apk, none typed") << QStringLiteral("a.apk") << QStringLiteral("Notes") << QStringLiteral("Notes.apk");
    QTest::newRow("apk, typed") << QStringLiteral("a.APK") << QStringLiteral("Notes.apk") << QStringLiteral("Notes.apk");
    // The extension is added in lower case even though the file has it in capitals: "a.XAPK" with
    // "Notes" gives "Notes.xapk".
    QTest::newRow("bundle, none typed") << QStringLiteral("a.XAPK") << QStringLiteral("Notes")
                                        << QStringLiteral("Notes.xapk");
    QTest::newRow("bundle, typed") << QStringLiteral("a.apks") << QStringLiteral("Notes.apks")
                                   << QStringLiteral("Notes.apks");
    QTest::newRow("bundle, only the extension") << QStringLiteral("a.apkm") << QStringLiteral(".apkm") << QString();
}

void TestRenameDialogs::typedNameKeepsTheFilesExtension()
{
    QFETCH(QString, fileName);
    QFETCH(QString, typed);
    QFETCH(QString, expected);
    const QString extension = PackageFileExtension(fileName);
    // ManualFileNameError returns an empty text for a usable name. Only then is ManualFileName
    // asked, so the refused row ends here.
    if (expected.isEmpty()) {
        QVERIFY(!ManualFileNameError(typed, extension).isEmpty());
        return;
    }
    QVERIFY(ManualFileNameError(typed, extension).isEmpty());
    QCOMPARE(ManualFileName(typed, extension), expected);
}

// Creates the QApplication the widgets need and runs the private slots. The class is declared in a
// source file, so its moc output has to be included after it.
QTEST_MAIN(TestRenameDialogs)
#include "tst_rename_dialogs.moc"
