// The ribbon over the real main window: real stores in a temporary folder,
// real APKs read by the real aapt, every box answered by a script.
#include "stores.h"
#include "fixtures/apk_builder.h"
#include "mainwindow/app_list_view.h"
#include "mainwindow/main_window.h"
#include "ribbon/ribbon.h"
#include "main_window_fixture.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTabBar>
#include <QTemporaryDir>
#include <QScopeGuard>
#include <QTest>
#include <QToolButton>
#include <QUrl>

#include <memory>

namespace {

QPalette DarkPalette()
{
    QPalette dark(QColor(0x35, 0x35, 0x35));
    dark.setColor(QPalette::Base, QColor(0x20, 0x20, 0x20));
    dark.setColor(QPalette::Text, QColor(0xE0, 0xE0, 0xE0));
    dark.setColor(QPalette::WindowText, QColor(0xE0, 0xE0, 0xE0));
    dark.setColor(QPalette::ButtonText, QColor(0xE0, 0xE0, 0xE0));
    return dark;
}

// Uses HSL lightness, the mean of the largest and smallest channel. The themed list base 0xC2D9F1
// gives (241 + 194) / 2, about 217, and counts as light; the dark palette's 0x202020 gives 32 and
// its text 0xE0E0E0 gives 224, so the pairs compared here lie well clear of 160.
bool IsLight(const QColor &color)
{
    return color.lightness() >= 160;
}

// The darkest pixel of a widget as drawn: its caption's and picture's ink.
int DarkestLightness(QWidget *widget)
{
    // grab() renders the widget with its current style, palette and enabled state, so the result
    // reflects what is painted and not merely what the palette says.
    const QImage image = widget->grab().toImage();
    // Starts at the lightest possible value. An empty image leaves it at 255, which passes a "not
    // dark" check and fails a "has dark ink" check.
    int darkest = 255;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            darkest = std::min(darkest, QColor(image.pixel(x, y)).lightness());
    return darkest;
}

} // namespace

// Qt Test finds the private slots by introspection, runs them in the order declared, and feeds
// each one from its _data twin where there is one. The fixture is a protected base so that its
// helpers and members can be used unqualified. A helper must stay out of the slots section, or it
// would be run as a test.
class TestRibbon : public QObject, protected MainWindowFixture
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void themeColorsReadBack_data();
    void themeColorsReadBack();
    void apperanceButtonSwapsAndMenuFollows();
    void tabChangeShowsItsOverlayField();
    void ribbonButtonAndMenuTwinAreOneAction_data();
    void ribbonButtonAndMenuTwinAreOneAction();
    void radioButtonsFollowAndRunTheirActions();
    void switchingInterfacesKeepsFolderAndColumns();
    void folderFieldCommitsOnceWhenEditingFinished();
    void optionBoxesStoreAtOnce();
    void aaptFieldStoresValidPathAndRefusesInvalid();
    void dropChoosesFolder_data();
    void dropChoosesFolder();
    void scanAndCleanUpLookDisabledWithoutFolder_data();
    void scanAndCleanUpLookDisabledWithoutFolder();

private:
    void BuildTwo(const QString &folder);
};

// Runs before each test function and again before each data row, so no row inherits settings or
// files from the one before. A test that needs other settings calls WriteSettings again before
// Open().
void TestRibbon::init()
{
    InitFixture();
    WriteSettings(Listing::None);
}

// Also runs when a failed QVERIFY or QCOMPARE has returned early from the test, so tests need no
// closing code of their own.
void TestRibbon::cleanup()
{
    ResetFixture();
}

// Puts two APKs with different package names into the folder. Tests rely on the number two, as in
// the row count and the "APK Files in Dir: 2" label, and the drop test refers to notes.apk by
// name.
void TestRibbon::BuildTwo(const QString &folder)
{
    ApkRecipe recipe;
    recipe.package = QStringLiteral("com.example.notes");
    BuildApk(QDir(folder).filePath(QStringLiteral("notes.apk")), recipe);
    // The recipe is reused with just the package changed, so the two files differ in package and
    // file name but in nothing else the recipe holds.
    recipe.package = QStringLiteral("org.sample.weather");
    BuildApk(QDir(folder).filePath(QStringLiteral("weather.apk")), recipe);
}



// Theme 0 is Azure and 1 is Silver, as the test casts the number to RibbonTheme. Where alternation
// is off, the expected alternate colour equals the list base, so rows look uniform although the
// palette role is still set.
void TestRibbon::themeColorsReadBack_data()
{
    QTest::addColumn<int>("theme");
    QTest::addColumn<bool>("alternate");
    QTest::addColumn<bool>("dark");
    QTest::addColumn<QColor>("background"); // invalid: the desktop's button face
    QTest::addColumn<QColor>("tabHeader");
    QTest::addColumn<QColor>("paneCaption");
    QTest::addColumn<QColor>("paneCaptionBg");
    QTest::addColumn<QColor>("listBase");
    QTest::addColumn<QColor>("listAlternate");
    QTest::addColumn<QStringList>("inSheet"); // hot-tracked and pressed looks
    const QStringList azureStates{QStringLiteral("#fffcda"), QStringLiteral("#ffd74d"), QStringLiteral("#ddcf9b"),
                                  QStringLiteral("#febb6c"), QStringLiteral("#fc923d"), QStringLiteral("#8b7654")};
    const QStringList silverStates{QStringLiteral("#d0f1fb"), QStringLiteral("#8addf4"), QStringLiteral("#0e7d9e"),
                                   QStringLiteral("#82dbf4"), QStringLiteral("#3ec5ec"), QStringLiteral("#0b6277")};
    QTest::newRow("Azure, no alternation") << 0 << false << false << QColor(0xA6CAF0) << QColor(0x15428B)
                                           << QColor(0x3E6AAA) << QColor(0xC2D9F1) << QColor(0xEDF2F8)
                                           << QColor(0xEDF2F8) << azureStates;
    QTest::newRow("Azure, alternate rows") << 0 << true << false << QColor(0xA6CAF0) << QColor(0x15428B)
                                           << QColor(0x3E6AAA) << QColor(0xC2D9F1) << QColor(0xEDF2F8)
                                           << QColor(0xDEE8F5) << azureStates;
    // The background is left invalid because Silver takes the button colour of whatever desktop
    // the test runs on; the test fills it in at run time.
    QTest::newRow("Silver, alternate rows") << 1 << true << false << QColor() << QColor(0x2A2A2A) << QColor(0x2A2A2A)
                                            << QColor(0xE4E4E4) << QColor(0xFFFFFF) << QColor(0xF8F8F8) << silverStates;
    // The ribbon keeps its light look; the list takes the desktop's dark one.
    QTest::newRow("Azure on a dark desktop") << 0 << true << true << QColor(0xA6CAF0) << QColor(0x15428B)
                                             << QColor(0x3E6AAA) << QColor(0xC2D9F1) << QColor(0x202020)
                                             << DarkPalette().color(QPalette::AlternateBase) << azureStates;
    // The dark button face would swallow the grey captions: a light face stands in.
    QTest::newRow("Silver on a dark desktop") << 1 << false << true << QColor(0xF0F0F0) << QColor(0x2A2A2A)
                                              << QColor(0x2A2A2A) << QColor(0xE4E4E4) << QColor(0x202020)
                                              << QColor(0x202020) << silverStates;
}

// Opens the window once per row and reads the colours back from the palettes and style sheet of
// the live widgets.
void TestRibbon::themeColorsReadBack()
{
    QFETCH(int, theme);
    QFETCH(bool, alternate);
    QFETCH(bool, dark);
    QFETCH(QColor, background);
    QFETCH(QColor, tabHeader);
    QFETCH(QColor, paneCaption);
    QFETCH(QColor, paneCaptionBg);
    QFETCH(QColor, listBase);
    QFETCH(QColor, listAlternate);
    QFETCH(QStringList, inSheet);
    // Written before Open() so that the colours checked are those the window comes up with, not
    // the result of a later switch.
    WriteSettings(Listing::None, [&](Settings &settings) {
        settings.SetRibbonTheme(static_cast<RibbonTheme>(theme));
        settings.SetAlternateRowColors(alternate);
    });
    // Kept before the dark palette is applied: it is both the value to restore and the source of
    // the expected Silver background.
    const QPalette desktop = QApplication::palette();
    // The application palette is global. The guard puts it back even when a check returns early;
    // otherwise later rows would run on a dark desktop they did not ask for.
    const auto restore = qScopeGuard([&] { QApplication::setPalette(desktop); });
    if (dark)
        QApplication::setPalette(DarkPalette());
    QVERIFY(Open());
    Ribbon *ribbon = m_form->ribbon();
    QVERIFY(ribbon->isVisible());
    QCOMPARE(ribbon->CurrentTheme(), theme);
    // Applies to the one row with an invalid colour. The dark rows name their background outright,
    // so using the desktop from before the switch cannot mislead them.
    if (!background.isValid())
        background = desktop.color(QPalette::Button);
    QCOMPARE(ribbon->palette().color(QPalette::Window), background);
    QCOMPARE(ribbon->Tabs()->palette().color(QPalette::WindowText), tabHeader);
    auto *caption = ribbon->findChild<QLabel *>(QStringLiteral("SpkPaneApkFolderCaption"));
    QVERIFY(caption);
    QCOMPARE(caption->text(), QStringLiteral("APK Folder"));
    QCOMPARE(caption->palette().color(QPalette::WindowText), paneCaption);
    QCOMPARE(caption->palette().color(QPalette::Window), paneCaptionBg);
    const QPalette list = m_form->Grid()->palette();
    QCOMPARE(list.color(QPalette::Base), listBase);
    QCOMPARE(list.color(QPalette::AlternateBase), listAlternate);
    // The hot-tracked and pressed colours exist only as style sheet text, not as palette roles, so
    // the test looks for the strings. The failure message is the missing colour.
    for (const QString &color : inSheet)
        QVERIFY2(ribbon->styleSheet().contains(color), qPrintable(color));
    QVERIFY(ribbon->styleSheet().contains(QStringLiteral("qlineargradient")));
    // Whatever the desktop, text on the ribbon is dark on light; the list's is light on a dark desktop.
    for (QWidget *widget : std::initializer_list<QWidget *>{ribbon->CheckInclSubdirs(), ribbon->FolderField(),
                                                            m_form->Grid()}) {
        const QPalette colors = widget->palette();
        // True for the grid alone, and just in the dark rows. The two checks below then flip: on a
        // light desktop Base must be light (true != false), while the dark grid's Base 0x202020
        // must not be (false != true). Text is tested the opposite way round, so one loop covers
        // both cases.
        const bool darkHere = dark && widget == m_form->Grid();
        QVERIFY2(IsLight(colors.color(QPalette::Base)) != darkHere, widget->metaObject()->className());
        QVERIFY2(!IsLight(colors.color(QPalette::Text)) != darkHere, widget->metaObject()->className());
    }
    QVERIFY(!IsLight(ribbon->CheckInclSubdirs()->palette().color(QPalette::WindowText)));
    // font() reports the family that was asked for, not the one the system substitutes, so this
    // holds on machines where Calibri is not installed.
    QCOMPARE(ribbon->CheckInclSubdirs()->font().families().first(), QStringLiteral("Calibri"));
    // Checked at the end, when the script should have nothing left over; the report becomes the
    // failure message.
    QVERIFY2(m_prompt->Finished(), qPrintable(m_prompt->Report()));
}

void TestRibbon::apperanceButtonSwapsAndMenuFollows()
{
    // Starting from Azure fixes which way the swap goes. Alternation must be on, since without it
    // the alternate colour equals the base and would not show the alternate shade checked below.
    WriteSettings(Listing::None, [&](Settings &settings) {
        settings.SetRibbonTheme(RibbonTheme::Azure);
        settings.SetAlternateRowColors(true);
    });
    QVERIFY(Open());
    Ribbon *ribbon = m_form->ribbon();
    ribbon->SelectTab(1);
    QVERIFY(ribbon->ThemeEntry(0)->isChecked());
    QVERIFY(!ribbon->ThemeEntry(1)->isChecked());

    // One click must reach four places: the ribbon's theme, the stored setting, the grid's palette
    // and the checked menu entry. The alternate row colour going from 0xDEE8F5 to 0xF8F8F8 shows
    // that the list was recoloured too.
    ribbon->ButtonApperance()->click();
    QCOMPARE(ribbon->CurrentTheme(), 1);
    QCOMPARE(m_stores->settings().GetRibbonTheme(), RibbonTheme::Silver);
    QCOMPARE(m_form->Grid()->palette().color(QPalette::AlternateBase), QColor(0xF8F8F8));
    QVERIFY(ribbon->ThemeEntry(1)->isChecked());
    QVERIFY(!ribbon->ThemeEntry(0)->isChecked());

    // The way back goes through the menu entry, which shows that button and menu drive the same
    // theme state and that neither keeps its own copy.
    ribbon->ThemeEntry(0)->trigger();
    QCOMPARE(ribbon->CurrentTheme(), 0);
    QCOMPARE(m_stores->settings().GetRibbonTheme(), RibbonTheme::Azure);
    QCOMPARE(m_form->Grid()->palette().color(QPalette::AlternateBase), QColor(0xDEE8F5));
    QVERIFY(ribbon->ThemeEntry(0)->isChecked());
}

// Checks that the edit fields come and go with their tabs: the folder field belongs to tab 0 and
// the aapt field to tab 1.
void TestRibbon::tabChangeShowsItsOverlayField()
{
    QVERIFY(Open());
    Ribbon *ribbon = m_form->ribbon();
    QVERIFY(!m_form->menuBar()->isVisible());
    QCOMPARE(ribbon->Tabs()->currentIndex(), 0);
    QVERIFY(ribbon->FolderField()->isVisible());
    QVERIFY(!ribbon->AaptField()->isVisible());

    // Clicks the middle of the tab's rectangle instead of calling SelectTab(), so the change
    // travels through the tab bar as a user's click would.
    QTest::mouseClick(ribbon->Tabs(), Qt::LeftButton, {}, ribbon->Tabs()->tabRect(1).center());
    QCOMPARE(ribbon->Tabs()->currentIndex(), 1);
    QVERIFY(!ribbon->FolderField()->isVisible());
    QVERIFY(ribbon->AaptField()->isVisible());
    QCOMPARE(ribbon->AaptField()->text(), AaptPath());
    // Each field lies inside its pane, not at a fixed place over the ribbon.
    QVERIFY(ribbon->findChild<QWidget *>(QStringLiteral("SpkPaneAapt"))->isAncestorOf(ribbon->AaptField()));
    QVERIFY(ribbon->findChild<QWidget *>(QStringLiteral("SpkPaneApkFolder"))->isAncestorOf(ribbon->FolderField()));

    QTest::mouseClick(ribbon->Tabs(), Qt::LeftButton, {}, ribbon->Tabs()->tabRect(0).center());
    QVERIFY(ribbon->FolderField()->isVisible());
    QVERIFY(!ribbon->AaptField()->isVisible());
}

// The plain literals fit the QString columns because Qt Test's stream operator converts const char
// * to QString. The names are object names, so renaming a widget or action means changing its row
// here.
void TestRibbon::ribbonButtonAndMenuTwinAreOneAction_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("menu"); // the classic surface's menu that holds the twin
    QTest::addColumn<QString>("action");
    QTest::newRow("Delete File") << "SpkLargeButtonDeleteFile" << "MenuOperations" << "AcDeleteFile";
    QTest::newRow("Scan APK Directory") << "SpkLargeButtonScanApkDir" << "MenuOperations" << "AcScanApkDir";
    QTest::newRow("Clean Up Files") << "SpkLargeButtonCleanFiles" << "MenuOperations" << "AcCleanFiles";
    QTest::newRow("Exit") << "SpkLargeButtonFileExit" << "MenuFile" << "AcFileExit";
}

// Proves the sharing twice: by comparing the action pointers, and by changing the action and
// watching the button.
void TestRibbon::ribbonButtonAndMenuTwinAreOneAction()
{
    QFETCH(QString, button);
    QFETCH(QString, menu);
    QFETCH(QString, action);
    // The commands need something to work on: with a listed folder of two APKs, each of the four
    // buttons is expected to start out enabled.
    BuildTwo(ApkFolder());
    WriteSettings(Listing::ApkFolder);
    QVERIFY(Open());
    auto *ribbonButton = m_form->ribbon()->findChild<QToolButton *>(button);
    auto *classicMenu = m_form->findChild<QMenu *>(menu);
    QVERIFY(ribbonButton && classicMenu);
    // Stays null when the menu holds no entry of that name, which the check after the loop turns
    // into a failure instead of a null access further down.
    QAction *twin = nullptr;
    for (QAction *entry : classicMenu->actions())
        if (entry->objectName() == action)
            twin = entry;
    QVERIFY(twin);
    QCOMPARE(ribbonButton->defaultAction(), twin);
    QVERIFY(ribbonButton->isEnabled());
    // The state is changed on the action and read from the button. A button with its own separate
    // action would stay enabled here.
    twin->setEnabled(false);
    QVERIFY(!ribbonButton->isEnabled());
    twin->setEnabled(true);
    QVERIFY(ribbonButton->isEnabled());
    // The ribbon's caption and picture survive the action's changes.
    QVERIFY(!ribbonButton->icon().isNull());
    QVERIFY(!ribbonButton->text().isEmpty());
    QVERIFY2(m_prompt->Finished(), qPrintable(m_prompt->Report()));
}

// Tests both directions between radio button and action: a click must check the action and store
// the size, and triggering the action must move the radio button.
void TestRibbon::radioButtonsFollowAndRunTheirActions()
{
    QVERIFY(Open());
    Ribbon *ribbon = m_form->ribbon();
    ribbon->SelectTab(1);
    auto *small = ribbon->findChild<QRadioButton *>(QStringLiteral("SpkRadioGridSmall"));
    auto *large = ribbon->findChild<QRadioButton *>(QStringLiteral("SpkRadioGridLarge"));
    auto *ribbonRadio = ribbon->findChild<QRadioButton *>(QStringLiteral("SpkRadioRibbon"));
    QVERIFY(small && large && ribbonRadio);
    QVERIFY(large->isChecked() && !small->isChecked());
    QVERIFY(ribbonRadio->isChecked());

    QTest::mouseClick(small, Qt::LeftButton);
    QVERIFY(m_form->Actions().AcGridSize16->isChecked());
    QVERIFY(m_stores->settings().GetGridSizeSmall());
    QVERIFY(!large->isChecked());

    // Goes through the action without touching the ribbon, so the radio buttons can change only by
    // following it.
    m_form->Actions().AcGridSize32->trigger();
    QVERIFY(large->isChecked() && !small->isChecked());
    QVERIFY(!m_stores->settings().GetGridSizeSmall());
}

// Switches from ribbon to classic and back in one window, then restarts, comparing folder,
// subfolder box, columns and rows along the way.
void TestRibbon::switchingInterfacesKeepsFolderAndColumns()
{
    BuildTwo(ApkFolder());
    WriteSettings(Listing::ApkFolder, [&](Settings &settings) {
        settings.SetRecurseSubdirs(true);
    });
    QVERIFY(Open());
    Ribbon *ribbon = m_form->ribbon();
    QCOMPARE(ribbon->FolderField()->text(), QDir::toNativeSeparators(ApkFolder()));
    QVERIFY(ribbon->CheckInclSubdirs()->isChecked());
    // Looked up by title, so the test keeps working when columns are reordered.
    const int version = AppListModel::ColumnOfTitle(QStringLiteral("Version"));
    m_form->Grid()->SetColumnShown(version, false);
    // Taken after the Version column is hidden, so a switch that reset the columns to their
    // defaults would differ from this list.
    const QStringList columns = m_form->Grid()->ShownColumnTitles();
    QCOMPARE(m_form->Grid()->model()->rowCount(), 2);

    ribbon->SelectTab(1);
    QTest::mouseClick(ribbon->findChild<QRadioButton *>(QStringLiteral("SpkRadioClassic")), Qt::LeftButton);
    QVERIFY(!ribbon->isVisible());
    QVERIFY(m_form->menuBar()->isVisible());
    QVERIFY(Child<QWidget>("PanelButtons")->isVisible());
    QVERIFY(!m_stores->settings().GetRibbonInterface());
    QCOMPARE(Child<QLineEdit>("EditDefaultDir")->text(), QDir::toNativeSeparators(ApkFolder()));
    QVERIFY(Child<QCheckBox>("cbInclSubdirs")->isChecked());
    QCOMPARE(m_form->Grid()->ShownColumnTitles(), columns);
    QCOMPARE(m_form->Grid()->model()->rowCount(), 2);

    m_form->Actions().AcSwitchInterfaceToRibbon->trigger();
    QVERIFY(ribbon->isVisible());
    QVERIFY(!m_form->menuBar()->isVisible());
    QVERIFY(!Child<QWidget>("PanelButtons")->isVisible());
    // The ribbon was left on tab 1, so index 0 shows that returning to it starts at the first tab,
    // with the folder field visible again.
    QCOMPARE(ribbon->Tabs()->currentIndex(), 0);
    QVERIFY(ribbon->FolderField()->isVisible());
    QCOMPARE(ribbon->FolderField()->text(), QDir::toNativeSeparators(ApkFolder()));
    QVERIFY(ribbon->CheckInclSubdirs()->isChecked());
    QCOMPARE(m_form->Grid()->ShownColumnTitles(), columns);
    QCOMPARE(m_form->CurrentDir(), QDir::toNativeSeparators(ApkFolder()));
    QVERIFY(m_stores->settings().GetRibbonInterface());

    // The choice is remembered: the next start comes up classic.
    m_form->Actions().AcSwitchInterfaceToClassic->trigger();
    // Ends the first window; the local ribbon pointer belongs to it and must not be used from here
    // on. The checks below therefore ask m_form for its ribbon again.
    Close();
    QVERIFY(Open());
    QVERIFY(!m_form->ribbon()->isVisible());
    QVERIFY(m_form->menuBar()->isVisible());
    QVERIFY(m_form->Actions().AcSwitchInterfaceToClassic->isChecked());
    QVERIFY2(m_prompt->Finished(), qPrintable(m_prompt->Report()));
}

void TestRibbon::folderFieldCommitsOnceWhenEditingFinished()
{
    BuildTwo(ApkFolder());
    QVERIFY(Open());
    // Created after Open(), so it counts from the point where editing starts. The number of
    // dialogs serves as the number of scans.
    DialogCounter dialogs;
    QLineEdit *field = m_form->ribbon()->FolderField();
    field->setFocus();
    // Typing alone must not start a scan, fill the list or store the path, although the text names
    // an existing folder by the last key.
    QTest::keyClicks(field, ApkFolder());
    QCOMPARE(dialogs.Count(), 0);
    QVERIFY(!m_form->Grid()->HasApps());
    QCOMPARE(m_stores->settings().GetAppFilePath(), QString());

    QTest::keyClick(field, Qt::Key_Return);
    // The list need not be filled when the key press returns, so the check is repeated for up to
    // 30 seconds while events are processed.
    QTRY_VERIFY_WITH_TIMEOUT(m_form->Grid()->HasApps(), 30000);
    // One refresh: one scan, into the one folder state both surfaces show.
    QCOMPARE(dialogs.Count(), 1);
    QCOMPARE(m_form->CurrentDir(), ApkFolder());
    QCOMPARE(Child<QLineEdit>("EditDefaultDir")->text(), ApkFolder());
    QCOMPARE(m_stores->settings().GetAppFilePath(), ApkFolder());
    QCOMPARE(Child<QLabel>("LabelApkDirCount")->text(), QStringLiteral("APK Files in Dir: 2"));

    // Leaving the field again, and the ribbon's box, run no second scan of an unchanged folder.
    QTest::keyClick(field, Qt::Key_Return);
    // A line edit can report the end of editing on Return and again on losing focus. Both are
    // tried here, and the count must stay at one.
    field->clearFocus();
    QCOMPARE(dialogs.Count(), 1);

    // A folder that is not there empties the list, stores nothing and is said
    // beside the field; Scan and Clean Up are off as soon as it is typed.
    field->setFocus();
    field->selectAll();
    QTest::keyClicks(field, m_work->filePath(QStringLiteral("gone")));
    QVERIFY(!m_form->Actions().AcScanApkDir->isEnabled());
    QVERIFY(!m_form->Actions().AcCleanFiles->isEnabled());
    QTest::keyClick(field, Qt::Key_Return);
    QVERIFY(Child<QLabel>("LabelDirMissing")->isVisible());
    QVERIFY(!m_form->Grid()->HasApps());
    // The current folder and the stored one part ways here: the window has no folder, while the
    // settings keep the last good one.
    QCOMPARE(m_form->CurrentDir(), QString());
    QCOMPARE(m_stores->settings().GetAppFilePath(), ApkFolder());
    QCOMPARE(dialogs.Count(), 1);
    QVERIFY2(m_prompt->Finished(), qPrintable(m_prompt->Report()));
}

// Each click toggles a box, and the stored value is compared with the box's state instead of a
// fixed value, so the test does not depend on the defaults.
void TestRibbon::optionBoxesStoreAtOnce()
{
    QVERIFY(Open());
    Ribbon *ribbon = m_form->ribbon();
    ribbon->SelectTab(1);
    QTest::mouseClick(ribbon->CheckConfirmExit(), Qt::LeftButton);
    QTest::mouseClick(ribbon->CheckUseMD5(), Qt::LeftButton);
    QTest::mouseClick(ribbon->CheckRememberWinPos(), Qt::LeftButton);
    QTest::mouseClick(ribbon->CheckAlternateRowColors(), Qt::LeftButton);
    Settings &settings = m_stores->settings();
    QCOMPARE(settings.GetConfirmExit(), ribbon->CheckConfirmExit()->isChecked());
    QCOMPARE(settings.GetUseMD5(), ribbon->CheckUseMD5()->isChecked());
    QCOMPARE(settings.GetRememberWinPos(), ribbon->CheckRememberWinPos()->isChecked());
    QCOMPARE(settings.GetAlternateRowColors(), ribbon->CheckAlternateRowColors()->isChecked());
    // Checks that the list reacts as well as the setting: its two row colours differ exactly when
    // the box is checked.
    const QPalette list = m_form->Grid()->palette();
    QCOMPARE(list.color(QPalette::AlternateBase) != list.color(QPalette::Base),
             ribbon->CheckAlternateRowColors()->isChecked());
    // The click may have switched exit confirmation on, and closing the window may then ask. The
    // answer is allowed rather than expected because it depends on the box's state.
    m_prompt->AllowMessage(QStringLiteral("Quillbox"), QStringLiteral("Quit?"), QMessageBox::Yes);
}

void TestRibbon::aaptFieldStoresValidPathAndRefusesInvalid()
{
    QVERIFY(Open());
    Ribbon *ribbon = m_form->ribbon();
    ribbon->SelectTab(1);
    QLineEdit *field = ribbon->AaptField();
    const QString other = m_work->filePath(QStringLiteral("my-aapt"));
    // The file has to exist for its path to be accepted; its content is no working aapt, and the
    // test expects the path to be stored all the same.
    WriteBytes(other, QByteArrayLiteral("#!/bin/sh\n"));

    field->setFocus();
    field->selectAll();
    QTest::keyClicks(field, other);
    QTest::keyClick(field, Qt::Key_Return);
    QCOMPARE(m_stores->settings().GetAaptLocation(), other);

    // Queued before the key press, because the answer must be ready when the box comes up.
    m_prompt->ExpectMessage(QStringLiteral("Error"), QStringLiteral("aapt executable you have entered is not valid"));
    field->selectAll();
    QTest::keyClicks(field, m_work->filePath(QStringLiteral("no-aapt")));
    QTest::keyClick(field, Qt::Key_Return);
    // A refused path leaves the earlier valid one in the settings. The rejected text stays in the
    // field, fully selected, so the next key typed replaces it.
    QCOMPARE(m_stores->settings().GetAaptLocation(), other);
    QCOMPARE(field->selectedText(), m_work->filePath(QStringLiteral("no-aapt")));
    QVERIFY2(m_prompt->Finished(), qPrintable(m_prompt->Report()));

    // The chooser: a cancel changes nothing, a chosen file is stored and shown.
    m_prompt->ExpectFile(QStringLiteral("Select aapt executable"), QString());
    // The two answers are used in order, one per click: the empty path stands for a cancel, the
    // second for a chosen file.
    m_prompt->ExpectFile(QStringLiteral("Select aapt executable"), AaptPath());
    auto *choose = ribbon->findChild<QToolButton *>(QStringLiteral("SpkSmallButtonAaptLocation"));
    choose->click();
    QCOMPARE(m_stores->settings().GetAaptLocation(), other);
    choose->click();
    QCOMPARE(m_stores->settings().GetAaptLocation(), QFileInfo(AaptPath()).absoluteFilePath());
    QCOMPARE(field->text(), QFileInfo(AaptPath()).absoluteFilePath());
    QVERIFY2(m_prompt->Finished(), qPrintable(m_prompt->Report()));
}

// The names assume that ApkFolder() is the folder "apks" inside the work folder, since an accepted
// drop is compared with ApkFolder().
void TestRibbon::dropChoosesFolder_data()
{
    QTest::addColumn<QStringList>("dropped"); // relative to the work folder
    QTest::addColumn<bool>("taken");
    QTest::newRow("a folder") << QStringList{QStringLiteral("apks")} << true;
    QTest::newRow("an APK: its folder") << QStringList{QStringLiteral("apks/notes.apk")} << true;
    QTest::newRow("not an APK") << QStringList{QStringLiteral("apks/readme.txt")} << false;
    QTest::newRow("two folders") << QStringList{QStringLiteral("apks"), QStringLiteral("other")} << false;
}

void TestRibbon::dropChoosesFolder()
{
    QFETCH(QStringList, dropped);
    QFETCH(bool, taken);
    BuildTwo(ApkFolder());
    // The text file and the second folder really exist, so those drops are refused for what they
    // are and not because the path is missing.
    WriteBytes(QDir(ApkFolder()).filePath(QStringLiteral("readme.txt")), QByteArrayLiteral("text"));
    QDir().mkpath(m_work->filePath(QStringLiteral("other")));
    QVERIFY(Open());
    QList<QUrl> urls;
    for (const QString &path : dropped)
        urls << QUrl::fromLocalFile(m_work->filePath(path));
    // The events hold a pointer to this object and do not own it, so it must outlive both of them.
    QMimeData data;
    data.setUrls(urls);
    const QPoint at = m_form->Grid()->geometry().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(m_form.get(), &enter);
    QCOMPARE(enter.isAccepted(), taken);
    // Sent even when the drag was refused. A real drag would stop there, but this way the drop
    // handler must also turn the data down by itself.
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(m_form.get(), &drop);
    if (taken) {
        QTRY_VERIFY_WITH_TIMEOUT(m_form->Grid()->HasApps(), 30000);
        QCOMPARE(m_form->CurrentDir(), QDir::toNativeSeparators(ApkFolder()));
        QCOMPARE(m_form->ribbon()->FolderField()->text(), QDir::toNativeSeparators(ApkFolder()));
        QCOMPARE(m_stores->settings().GetAppFilePath(), ApkFolder());
    } else {
        // A refused drop leaves the window as it opened: no folder and an empty list.
        QCOMPARE(m_form->CurrentDir(), QString());
        QVERIFY(!m_form->Grid()->HasApps());
    }
    QVERIFY2(m_prompt->Finished(), qPrintable(m_prompt->Report()));
}

// The classic row carries a theme because the column needs a value and the test writes it to the
// settings in either case.
void TestRibbon::scanAndCleanUpLookDisabledWithoutFolder_data()
{
    QTest::addColumn<bool>("ribbon");
    QTest::addColumn<int>("theme");
    QTest::newRow("ribbon, Silver") << true << RibbonThemeSilver;
    QTest::newRow("ribbon, Azure") << true << RibbonThemeAzure;
    QTest::newRow("classic") << false << RibbonThemeSilver;
}

// Compares the painted buttons before and after the folder field stops naming a real folder, on
// whichever surface the row selects.
void TestRibbon::scanAndCleanUpLookDisabledWithoutFolder()
{
    QFETCH(bool, ribbon);
    QFETCH(int, theme);
    BuildTwo(ApkFolder());
    WriteSettings(Listing::ApkFolder, [&](Settings &settings) {
        settings.SetRibbonInterface(ribbon);
        settings.SetRibbonTheme(static_cast<RibbonTheme>(theme));
    });
    QVERIFY(Open());
    // The two surfaces have separate buttons for the same commands, so the names depend on the
    // row.
    const QStringList names = ribbon ? QStringList{QStringLiteral("SpkLargeButtonScanApkDir"),
                                                   QStringLiteral("SpkLargeButtonCleanFiles")}
                                     : QStringList{QStringLiteral("ButtonScanApkDir"), QStringLiteral("ButtonCleanFiles")};
    QList<QToolButton *> buttons;
    for (const QString &name : names) {
        auto *button = m_form->findChild<QToolButton *>(name);
        QVERIFY2(button && button->isVisible(), qPrintable(name));
        QVERIFY2(button->isEnabled(), qPrintable(name));
        // Dark ink on a light face while the command can run.
        QVERIFY2(DarkestLightness(button) < 100, qPrintable(name));
        buttons << button;
    }
    // Typed, not yet taken: the field names no folder, and both commands look off at once.
    QLineEdit *field = ribbon ? m_form->ribbon()->FolderField() : Child<QLineEdit>("EditDefaultDir");
    field->setFocus();
    // Selecting first makes the typed path replace the old folder. Return is never pressed, so the
    // buttons must react to the text itself.
    field->selectAll();
    QTest::keyClicks(field, m_work->filePath(QStringLiteral("gone")));
    for (QToolButton *button : std::as_const(buttons)) {
        QVERIFY(!button->isEnabled());
        // One dark pixel is enough to fail, so caption and picture must both be greyed. The limits
        // leave a gap: enabled ink is below 100 and disabled ink at least 110, so one and the same
        // drawing cannot satisfy both checks.
        const int darkest = DarkestLightness(button);
        QVERIFY2(darkest >= 110, qPrintable(QStringLiteral("%1: darkest %2").arg(button->objectName()).arg(darkest)));
    }
    QVERIFY2(m_prompt->Finished(), qPrintable(m_prompt->Report()));
}

// Supplies main() with a QApplication, which the widgets need. The moc file is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestRibbon)
#include "tst_ribbon.moc"
