/*
 * Exercises the app list from its model through the sort and filter proxy up to the grid view,
 * mostly by real mouse and key events on a shown view. Small helpers build rows, find a column by
 * its title and turn a row or title into a point to click, so that a test reads in terms of labels
 * and Ids. Rows are checked by Id, read through the proxy, because a row's place changes with sort
 * and filter. A slot ending in _data fills a table, and its twin runs once per table row, fetching
 * the values by column name. Each test builds its own model or view; the application palette, the
 * default locale and the tooltip are shared by the process, so a test that changes one puts it
 * back.
 */
#include "catalogue/app_columns.h"
#include "mainwindow/app_list_model.h"
#include "common/palette_colors.h"
#include "mainwindow/app_list_view.h"
#include "catalogue/icon_store.h"
#include "image_codecs.h"
#include "settings/settings.h"

#include <QBuffer>

#include <QAbstractItemModelTester>
#include <QAction>
#include <QHeaderView>
#include <QHelpEvent>
#include <QMenu>
#include <QPainter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QScopeGuard>
#include <QScrollBar>
#include <QTest>
#include <QToolTip>

namespace {

using Ids = QList<qint32>;

// Only the label and Id need thought; the rest is derived. Label "Alpha" gives package
// com.example.alpha and file Alpha.apk in /apks/. Two rows with the same label therefore share a
// package unless one is passed. Status flags, store fields and the row number keep the defaults of
// AppRow until a test sets them.
AppRow App(qint32 id, const QString &label, const QString &version = QStringLiteral("1.0"),
                 qint64 size = 1000, const QString &package = QString())
{
    AppRow app;
    app.Id = id;
    app.Label = label;
    app.Version = version;
    app.PackageName = package.isEmpty() ? QStringLiteral("com.example.") + label.toLower() : package;
    app.FileName = label + QStringLiteral(".apk");
    app.FilePath = QStringLiteral("/apks/");
    app.FileSize = size;
    return app;
}

// Rows as loaded by the catalogue, with RowNo set.
AppRows Numbered(AppRows apps)
{
    // Numbers start at 1 and follow the order of the list given, not any sort.
    for (int i = 0; i < apps.size(); ++i)
        apps[i].RowNo = i + 1;
    return apps;
}

// The list order is deliberately not the order by name: Charlie(1), Alpha(2), Bravo(3). Sorted by
// App Name it reads 2, 3, 1, so a test can tell a sorted view from an unsorted one.
AppRows ThreeApps()
{
    return Numbered({App(1, QStringLiteral("Charlie")), App(2, QStringLiteral("Alpha")),
                     App(3, QStringLiteral("Bravo"))});
}

// Gives the logical column of the model. It stays the same when the user moves columns in the
// header, and it serves for proxy indexes as well. For a place on the screen it must go through
// the header's visualIndex or HeaderPoint.
int Column(const char *title)
{
    return AppListModel::ColumnOfTitle(QLatin1String(title));
}

// Ids of the rows in the order the view shows them.
Ids ShownIds(const AppListView &view)
{
    // Going through the proxy gives the order after sorting, and leaves out the rows a filter
    // hides.
    Ids ids;
    for (int row = 0; row < view.Proxy()->rowCount(); ++row)
        ids.append(view.Proxy()->index(row, 0).data(AppListModel::IdRole).toInt());
    return ids;
}

// With several rows selected this is the app the cursor is on. -1 stands for no selection and
// can't be mistaken for an app, since the rows here have Ids from 1 up.
qint32 SelectedId(const AppListView &view)
{
    const std::optional<AppRow> app = view.SelectedApp();
    return app ? app->Id : -1;
}

// findChildren searches submenus too, so the store columns are found as well as those at the top
// level. The result is null for an unknown title, and several callers use it unchecked: the title
// they pass must exist.
QAction *ColumnAction(const AppListView &view, const char *title)
{
    const QList<QAction *> actions = view.ColumnsMenu()->findChildren<QAction *>();
    for (QAction *action : actions)
        if (action->text() == QLatin1String(title))
            return action;
    return nullptr;
}

// The middle of a title, in coordinates of the header's viewport, well away from the edges where a
// press would start resizing. The section must be shown, as a hidden one has no place to point at.
QPoint HeaderPoint(const AppListView &view, int logical)
{
    const QHeaderView *header = view.horizontalHeader();
    return QPoint(header->sectionViewportPosition(logical) + header->sectionSize(logical) / 2, header->height() / 2);
}

// The click goes to the header's viewport because that is the widget which receives mouse events
// in an item view. The first click on a title sorts ascending and a second one on the same title
// turns the order round.
void ClickTitle(AppListView &view, const char *title)
{
    QTest::mouseClick(view.horizontalHeader()->viewport(), Qt::LeftButton, {}, HeaderPoint(view, Column(title)));
}

// Takes a row as shown, not a row of the model, and gives the centre of its "#" cell in viewport
// coordinates.
QPoint RowPoint(const AppListView &view, int proxyRow)
{
    return view.visualRect(view.Proxy()->index(proxyRow, AppListModel::NumberColumn)).center();
}

// Icons chosen by the test, by package: as the icon store hands them over, whatever the size.
struct FixedIcons : ListIconSource
{
    QHash<QString, QImage> icons;
    // The calls are recorded here: one size per call, but one entry per package in packagesAsked,
    // so the two lists need not have the same length.
    QList<int> sizesAsked;
    QStringList packagesAsked;
    QHash<QString, QByteArray> LoadListIcons(const QStringList &packageNames, int pixels) override
    {
        sizesAsked << pixels;
        packagesAsked << packageNames;
        QHash<QString, QByteArray> found;
        // A package without an icon is left out of the result, not entered with empty bytes. The
        // image goes out in its own size, so fitting it to the requested pixels is left to the
        // caller.
        for (const QString &name : packageNames)
            if (icons.contains(name))
                found.insert(name, EncodeImage(icons.value(name), "BMP"));
        return found;
    }
};

// A shown grid, wide enough for every column.
struct ShownView
{
    AppListView view;
    // The icon source is passed as a plain pointer. Tests declare it before the ShownView, so that
    // it is destroyed after the view that may still ask it for icons.
    explicit ShownView(AppRows apps = ThreeApps(), ListIconSource *icons = nullptr)
    {
        view.resize(1600, 400);
        // Set before the rows arrive, so that the first fill and the first painting already have
        // the source.
        view.Model()->SetIconSource(icons);
        view.SetApps(std::move(apps));
        view.show();
    }
};

} // namespace

// Qt Test finds the tests through the private slots, so a new test must be declared here to run at
// all. A slot X_data is not a test by itself; it is called to fill the table for X. The class has
// no fields, so nothing passes from one test to the next through it.
class TestAppList : public QObject
{
    Q_OBJECT

private slots:
    void modelsPassTheTester();
    void statusTextAndColour_data();
    void statusTextAndColour();
    void selectedStatusTextTakesTheSelectionColour();
    void listAndStatusFollowADarkPalette();
    void statusMarksAPackageOfSeveralSigners();
    void cellTextsAndToolTips_data();
    void cellTextsAndToolTips();
    void factColumnsShowPartsWithTheWholeAsToolTip();
    void toolTipShowsOutsideTextPlain();
    void titleClickSortsByRawValue_data();
    void titleClickSortsByRawValue();
    void sortedDoubleClickAndEnterActOnTheRowsApp();
    void refillKeepsSelectedAppAndSort_data();
    void refillKeepsSelectedAppAndSort();
    void refillKeepsEverySelectedApp_data();
    void refillKeepsEverySelectedApp();
    void homeAndEndGoToTheEndRowsNeverSideways_data();
    void homeAndEndGoToTheEndRowsNeverSideways();
    void sortRoundTripsByTitle();
    void hiddenColumnComesBackAtTheRightClickedPlace();
    void insertIndexStaysAfterNumberColumn_data();
    void insertIndexStaysAfterNumberColumn();
    void numberColumnStaysFirst();
    void columnsRoundTripThroughSettings();
    void restoreSkipsUnknownNames_data();
    void restoreSkipsUnknownNames();
    void selectionOperationsOnEmptyList();
    void selectionOperationsAtTheEnds();
    void userSelectionMovesAreSignalled();
    void rightPressOnRowSelectsItAndAsksForTheItemMenu();
    void filterMatchesNamesPackagesAndFiles_data();
    void filterMatchesNamesPackagesAndFiles();
    void updateAppInListTakesFileAndStoreFields();
    void iconDrawnCrispAtPixelRatio();
    void iconsComeFromTheIconStoreAtTheGridSize();
    void iconsAreReadForTheRowsDrawn();
    void columnWidthsOutlastARefill();
    void columnsFitTheTextsOfTheirFirstRows();
};

// The testers do the checking: they listen to the signals of model and proxy and fail the test
// when rows, indexes or signals contradict each other. The steps therefore run through the kinds
// of change the list knows: fill, sort, filter, update, icon size and emptying.
void TestAppList::modelsPassTheTester()
{
    AppListModel model;
    AppListProxy proxy;
    proxy.setSourceModel(&model);
    // Both testers are attached while the model is still empty, so that they see the first fill
    // too.
    QAbstractItemModelTester modelTester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QAbstractItemModelTester proxyTester(&proxy, QAbstractItemModelTester::FailureReportingMode::QtTest);

    AppRows apps = ThreeApps();
    FixedIcons icons;
    icons.icons.insert(apps[0].PackageName, QImage(48, 48, QImage::Format_ARGB32));
    icons.icons[apps[0].PackageName].fill(Qt::red);
    model.SetIconSource(&icons);
    model.SetApps(apps);
    proxy.sort(Column("App Name"));
    proxy.SetFilterText(QStringLiteral("a"));
    AppRow renamed = apps[1];
    // The proxy is sorted by name at this point, so turning Alpha into Zulu changes a row's data
    // and also its place, from first to last.
    renamed.Label = QStringLiteral("Zulu");
    model.UpdateApp(renamed);
    model.SetIconSize(32);
    proxy.SetFilterText(QString());
    proxy.sort(Column("File Size"), Qt::DescendingOrder);
    model.SetApps({});
    QCOMPARE(proxy.rowCount(), 0);
    // The "#" column comes on top of the AppColumnCount columns.
    QCOMPARE(model.columnCount(), AppColumnCount + 1);
}

void TestAppList::statusTextAndColour_data()
{
    QTest::addColumn<bool>("newer");
    QTest::addColumn<bool>("duplicate");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QColor>("colour");

    // One package in versions 3, 5 and 5: the catalogue marks the old one and one of the twins.
    QTest::newRow("version 3") << true << false << QStringLiteral("Old") << QColor(0xFF, 0, 0);
    QTest::newRow("version 5, a copy") << false << true << QStringLiteral("Duplicate") << QColor(0, 0, 0xFF);
    QTest::newRow("version 5, kept") << false << false << QStringLiteral("Latest") << QColor(0, 0x80, 0);
    // When both flags are set, Old wins over Duplicate, in the text and in the colour.
    QTest::newRow("old and a copy") << true << true << QStringLiteral("Old") << QColor(0xFF, 0, 0);
}

// Uses the model without a view, so no list colours have been set and the exact classic colours
// can be compared.
void TestAppList::statusTextAndColour()
{
    QFETCH(bool, newer);
    QFETCH(bool, duplicate);
    QFETCH(QString, status);
    QFETCH(QColor, colour);

    AppRow app = App(7, QStringLiteral("Alpha"));
    app.HasNewerVersion = newer;
    app.Duplicate = duplicate;
    AppListModel model;
    model.SetApps({app});
    const QModelIndex cell = model.index(0, Column("Status"));
    QCOMPARE(cell.data().toString(), status);
    // The foreground role holds a brush, not a bare colour, so the colour is read from it.
    QCOMPARE(cell.data(Qt::ForegroundRole).value<QBrush>().color(), colour);
    QCOMPARE(cell.data(Qt::TextAlignmentRole).toInt(), int(Qt::AlignCenter));
    QCOMPARE(model.headerData(Column("Status"), Qt::Horizontal, Qt::TextAlignmentRole).toInt(), int(Qt::AlignCenter));
}

// Paints the cell and counts pixels, because the colour of selected text is settled while drawing
// and can't be read from the model's foreground role.
void TestAppList::selectedStatusTextTakesTheSelectionColour()
{
    AppRow old = App(1, QStringLiteral("Alpha"));
    old.HasNewerVersion = true;
    ShownView shown({old, App(2, QStringLiteral("Bravo"))});
    AppListView &view = shown.view;
    const QRect cell = view.visualRect(view.Proxy()->index(0, Column("Status")));

    // Counts pixels of exactly this colour. The blended edges of the letters don't match and are
    // left out; the solid strokes are enough for a count above zero.
    const auto countColour = [&](const QColor &colour) {
        const QImage image = view.viewport()->grab(cell).toImage();
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                count += image.pixelColor(x, y) == colour;
        return count;
    };
    // Red on an unselected row; on the selection, its text colour and no red at all.
    view.SelectLastApp();
    // Selecting the last row leaves the "Old" row unselected, so its red must be there. This also
    // proves that the count can find red, without which the zero checks below would mean nothing.
    QVERIFY(countColour(QColor(0xFF, 0, 0)) > 0);
    view.SelectFirstApp();
    QCOMPARE(countColour(QColor(0xFF, 0, 0)), 0);
    // A lighter red must be gone as well, not just the pure one.
    QCOMPARE(countColour(QColor(0xFF, 0x55, 0x55)), 0);
    QVERIFY(countColour(view.palette().color(QPalette::HighlightedText)) > 0);
}

// Changes the palette of the whole application while a view with its own list colours is up. On a
// dark desktop the desktop's colours must win; back on the light one the list colours must return
// without being set again.
void TestAppList::listAndStatusFollowADarkPalette()
{
    AppRow old = App(1, QStringLiteral("Alpha"));
    old.HasNewerVersion = true;
    AppRow copy = App(2, QStringLiteral("Bravo"));
    copy.Duplicate = true;
    // One row for each status: Old, Duplicate and, with neither flag set, Latest.
    ShownView shown({old, copy, App(3, QStringLiteral("Charlie"))});
    AppListView &view = shown.view;
    // A theme's light list, with alternate rows.
    const QColor light(0xF0, 0xF6, 0xFC);
    view.SetListColors(light, QColor(0xE0, 0xEA, 0xF5), Qt::black);
    QCOMPARE(view.palette().color(QPalette::Base), light);

    const QPalette desktop = QApplication::palette();
    // The palette belongs to the application and would reach later tests. A failing check returns
    // from the function at once, so only a guard puts the palette back in every case.
    const auto restore = qScopeGuard([&] { QApplication::setPalette(desktop); });
    QPalette dark = desktop;
    dark.setColor(QPalette::Window, QColor(0x2B, 0x2B, 0x2B));
    dark.setColor(QPalette::WindowText, QColor(0xE0, 0xE0, 0xE0));
    dark.setColor(QPalette::Base, QColor(0x1E, 0x1E, 0x1E));
    dark.setColor(QPalette::AlternateBase, QColor(0x33, 0x33, 0x33));
    dark.setColor(QPalette::Text, QColor(0xE0, 0xE0, 0xE0));
    dark.setColor(QPalette::Button, QColor(0x3A, 0x3A, 0x3A));
    QApplication::setPalette(dark);

    // The desktop's colours, not the theme's light ones.
    QTRY_COMPARE(view.palette().color(QPalette::Base), dark.color(QPalette::Base));
    // The check above waits until the change has reached the view; from there on plain compares
    // are enough.
    QCOMPARE(view.palette().color(QPalette::AlternateBase), dark.color(QPalette::AlternateBase));
    QCOMPARE(view.palette().color(QPalette::Text), dark.color(QPalette::Text));
    // The header is no part of the list's own colours: it follows the desktop too.
    QCOMPARE(view.horizontalHeader()->palette().color(QPalette::Button), dark.color(QPalette::Button));
    // Every status reads on both row colours (WCAG's 4.5 for text).
    for (int row = 0; row < 3; ++row) {
        // The classic red would not do here: it has a contrast of about 4.2 on the base 1E1E1E and
        // about 3.2 on the alternate 333333. The colours are therefore measured, not compared with
        // fixed values, which leaves the exact shades open.
        const QColor colour = view.Model()->index(row, Column("Status")).data(Qt::ForegroundRole).value<QBrush>().color();
        for (const QPalette::ColorRole role : {QPalette::Base, QPalette::AlternateBase})
            QVERIFY2(ContrastRatio(colour, view.palette().color(role)) >= 4.5, qPrintable(colour.name()));
    }

    // Back on the light desktop, the theme's colours and the classic red again.
    QApplication::setPalette(desktop);
    QTRY_COMPARE(view.palette().color(QPalette::Base), light);
    QCOMPARE(view.Model()->index(0, Column("Status")).data(Qt::ForegroundRole).value<QBrush>().color(),
             QColor(0xFF, 0, 0));
}

// A newer version makes a file old only among files of the same signer. Package p has files by
// signer a, by signer b and one unsigned; package q has a single signer and serves as the plain
// case.
void TestAppList::statusMarksAPackageOfSeveralSigners()
{
    // Each signer is one repeated letter, so the eight characters shown in the tooltip are enough
    // to tell them apart.
    const QString a(64, u'a');
    const QString b(64, u'b');
    AppRows apps;
    // Labels differ from row to row (P1, P2 and so on), so the package alone ties the rows
    // together.
    const auto add = [&](qint32 id, const QString &version, qint32 revision, const QString &signer,
                         const QString &package = QStringLiteral("com.example.p")) {
        AppRow app = App(id, QStringLiteral("P%1").arg(id), version, 1000, package);
        app.Revision = revision;
        app.Signer = signer;
        apps << app;
    };
    add(1, QStringLiteral("2.0"), 2, a);
    add(2, QStringLiteral("1.0"), 1, a);
    add(3, QStringLiteral("1.0"), 1, b);
    add(4, QStringLiteral("0.9"), 0, QString());
    add(5, QStringLiteral("1.0"), 1, a, QStringLiteral("com.example.q"));
    // The statuses are worked out in the rows before the model gets them; the model only shows the
    // result. Row 2 (a, 1.0) is old because a also has 2.0. Row 3 (b, 1.0) is b's only file and
    // stays the latest, although a has 2.0. The unsigned 0.9 is a group of its own and is the
    // latest there.
    DecideStatuses(apps);
    AppListModel model;
    model.SetApps(apps);
    const auto cell = [&](int row) { return model.index(row, Column("Status")); };
    // The flag sign follows the status on every row of a package with several signers, whichever
    // status the row has.
    QCOMPARE(cell(0).data().toString(), QStringLiteral("Latest \u2691"));
    QCOMPARE(cell(1).data().toString(), QStringLiteral("Old \u2691"));
    QCOMPARE(cell(2).data().toString(), QStringLiteral("Latest \u2691"));
    QCOMPARE(cell(3).data().toString(), QStringLiteral("Latest \u2691"));
    // The flag doesn't touch the colour: it is the one plain "Old" has on a white background.
    QCOMPARE(cell(1).data(Qt::ForegroundRole).value<QBrush>().color(), StatusColor(QStringLiteral("Old"), Qt::white));
    // The unsigned file counts as a signer, which makes three. Versions are listed in ascending
    // order within a signer, though 2.0 was added first, and the unsigned group comes last.
    QCOMPARE(cell(0).data(Qt::ToolTipRole).toString(),
             QStringLiteral("Files of 3 signer(s):\naaaaaaaa: 1.0, 2.0\nbbbbbbbb: 1.0\nunsigned: 0.9"));
    // One signer: the plain status and the usual tooltip.
    QCOMPARE(cell(4).data().toString(), QStringLiteral("Latest"));
    QCOMPARE(cell(4).data(Qt::ToolTipRole).toString(), model.index(4, Column("App Name")).data(Qt::ToolTipRole).toString());
}

void TestAppList::cellTextsAndToolTips_data()
{
    QTest::addColumn<QString>("playLabel");
    QTest::addColumn<QString>("price");
    QTest::addColumn<QString>("priceCell");
    QTest::addColumn<QString>("toolTip");

    // Without store details the store lines are left out of the tooltip altogether, not shown
    // empty.
    QTest::newRow("no store details") << QString() << QString() << QString()
                                      << QStringLiteral("APK Label: Alpha 1.0\nPackage: com.example.alpha");
    // The price "0" becomes the word Free, in the cell and in the tooltip; other prices appear as
    // they were stored.
    QTest::newRow("free app") << QStringLiteral("Alpha Pro") << QStringLiteral("0") << QStringLiteral("Free")
                              << QStringLiteral("APK Label: Alpha 1.0\nApp Label: Alpha Pro\n"
                                                "Package: com.example.alpha\nCategory: Tools - Office\n"
                                                "Price: Free\nRating: 4.5 (1200)");
    QTest::newRow("priced app") << QStringLiteral("Alpha Pro") << QStringLiteral("2,99 €")
                                << QStringLiteral("2,99 €")
                                << QStringLiteral("APK Label: Alpha 1.0\nApp Label: Alpha Pro\n"
                                                  "Package: com.example.alpha\nCategory: Tools - Office\n"
                                                  "Price: 2,99 €\nRating: 4.5 (1200)");
}

void TestAppList::cellTextsAndToolTips()
{
    QFETCH(QString, playLabel);
    QFETCH(QString, price);
    QFETCH(QString, priceCell);
    QFETCH(QString, toolTip);
    // Numbers on screen follow the user's locale; the table is written in C's.
    const QLocale previous;
    // The default locale decides how 4.5 and 1200 are written, for example "4,5" in German. It is
    // shared by the whole process, hence the guard that restores it even when a check fails.
    QLocale::setDefault(QLocale::c());
    const auto restore = qScopeGuard([&] { QLocale::setDefault(previous); });

    AppRow app = App(1, QStringLiteral("Alpha"));
    app.RowNo = 1;
    app.PlayLabel = playLabel;
    app.PlayPrice = price;
    // The row without store details must have none at all; a category or rating set here would add
    // lines to its tooltip.
    if (!playLabel.isEmpty()) {
        app.PlayMainCategory = QStringLiteral("Tools");
        app.PlaySubCategory = QStringLiteral("Office");
        app.PlayRatingValue = 4.5;
        app.PlayRatingCount = 1200;
    }
    AppListModel model;
    model.SetApps({app});
    QCOMPARE(model.index(0, Column("#")).data().toString(), QStringLiteral("1"));
    QCOMPARE(model.index(0, Column("Price (PS)")).data().toString(), priceCell);
    // The icon column has no text; its picture comes through the decoration role.
    QVERIFY(model.index(0, Column("Icon")).data().isNull());
    // File Name has no tooltip of its own and shows the one of the whole row, unlike Signer,
    // Permissions or a flagged Status.
    QCOMPARE(model.index(0, Column("File Name")).data(Qt::ToolTipRole).toString(), toolTip);
}

// Covers columns whose cell shows just a part: the start of the signer, the number of permissions.
// The tooltip of such a cell gives the whole. A second row without any of these facts shows what
// happens when they are not known.
void TestAppList::factColumnsShowPartsWithTheWholeAsToolTip()
{
    AppRow app = App(1, QStringLiteral("Alpha"));
    // Greater than 2147483647, so a signed 32-bit number anywhere between row and cell would spoil
    // it.
    app.VersionCode = 4200000001;
    app.MinSdk = 21;
    app.TargetSdk = 34;
    app.Abis = {QStringLiteral("arm64-v8a"), QStringLiteral("x86_64")};
    app.Permissions = {QStringLiteral("android.permission.INTERNET"), QStringLiteral("android.permission.CAMERA"),
                       QStringLiteral("android.permission.NFC")};
    app.Signer = QStringLiteral("d7d98dc22da624e1bb36815b3c426d3555c23c53acd3e6585ab383de874c9f35");
    app.SigningSchemes = QStringLiteral("v1+v2+v3");
    AppRow unread = App(2, QStringLiteral("Bravo"));
    AppListModel model;
    model.SetApps({app, unread});
    // The column is looked up by title for each cell, so the checks hold whatever the order of
    // columns in the model.
    const auto cell = [&](int row, const char *title, int role = Qt::DisplayRole) {
        return model.index(row, Column(title)).data(role).toString();
    };
    QCOMPARE(cell(0, "Version Code"), QStringLiteral("4200000001"));
    QCOMPARE(cell(0, "Min SDK"), QStringLiteral("21"));
    QCOMPARE(cell(0, "Target SDK"), QStringLiteral("34"));
    QCOMPARE(cell(0, "ABIs"), QStringLiteral("arm64-v8a, x86_64"));
    QCOMPARE(cell(0, "Signer"), QStringLiteral("d7d98dc2"));
    QCOMPARE(cell(0, "Signer", Qt::ToolTipRole), app.Signer);
    QCOMPARE(cell(0, "Signature"), QStringLiteral("v1+v2+v3"));
    QCOMPARE(cell(0, "Permissions"), QStringLiteral("3"));
    QCOMPARE(cell(0, "Permissions", Qt::ToolTipRole),
             QStringLiteral("android.permission.INTERNET\nandroid.permission.CAMERA\nandroid.permission.NFC"));
    // Other cells keep the row's tooltip.
    QCOMPARE(cell(0, "ABIs", Qt::ToolTipRole), cell(0, "File Name", Qt::ToolTipRole));
    // A row catalogued before the facts were kept: nothing rather than zero, and sorted first.
    for (const char *title : {"Version Code", "Min SDK", "Target SDK", "ABIs", "Signer", "Signature", "Permissions"})
        QVERIFY2(cell(1, title).isEmpty(), title);
    // With no signer to show in full, the cell falls back to the row's tooltip and not to an empty
    // one.
    QCOMPARE(cell(1, "Signer", Qt::ToolTipRole), cell(1, "File Name", Qt::ToolTipRole));
    QVERIFY(model.index(1, Column("Version Code")).data(AppListModel::SortRole).toLongLong()
            < model.index(0, Column("Version Code")).data(AppListModel::SortRole).toLongLong());

    // Offered in the columns menu; Version Code alone is shown at first.
    AppListView view;
    for (const char *title : {"Min SDK", "Target SDK", "ABIs", "Signer", "Signature", "Permissions"}) {
        // The view is never shown here: the menu and its check marks are there from construction.
        QVERIFY2(ColumnAction(view, title), title);
        QVERIFY2(!ColumnAction(view, title)->isChecked(), title);
    }
    QVERIFY(ColumnAction(view, "Version Code")->isChecked());
}

// A label comes from outside, and Qt shows a tooltip that looks like markup as rich text. The
// label must therefore be escaped before it gets there.
void TestAppList::toolTipShowsOutsideTextPlain()
{
    ShownView shown({App(1, QStringLiteral("<b>Bold</b>"))});
    AppListView &view = shown.view;
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    const QPoint pos = RowPoint(view, 0);
    // The event is built and sent by hand instead of resting the mouse and waiting. It carries the
    // place twice: in the viewport, to find the cell, and on the screen, to place the tooltip.
    QHelpEvent help(QEvent::ToolTip, pos, view.viewport()->mapToGlobal(pos));
    QApplication::sendEvent(view.viewport(), &help);
    QTRY_VERIFY(QToolTip::isVisible());
    // The markup arrives escaped: it is shown as the characters it is.
    QVERIFY2(QToolTip::text().contains(QLatin1String("&lt;b&gt;Bold&lt;/b&gt;")), qPrintable(QToolTip::text()));
    // The tooltip is a window of its own, shared by the application, and would otherwise stay up
    // into the next test.
    QToolTip::hideText();
}

void TestAppList::titleClickSortsByRawValue_data()
{
    QTest::addColumn<QByteArray>("title");
    QTest::addColumn<AppRows>("apps");
    QTest::addColumn<Ids>("ascending");

    // Sizes beyond 32 bits keep their order: 5 GiB after 3 GiB after the small ones.
    QTest::newRow("file size by bytes")
        << QByteArray("File Size")
        << Numbered({App(1, QStringLiteral("A"), {}, 1024), App(2, QStringLiteral("B"), {}, qint64(5) << 30),
                     App(3, QStringLiteral("C"), {}, 900), App(4, QStringLiteral("D"), {}, 2000000),
                     App(5, QStringLiteral("E"), {}, qint64(3) << 30)})
        << Ids{3, 1, 4, 5, 2};
    // Numbers within a version compare as numbers: 1.2, 1.9, 1.10. Compared as text, 1.10 would
    // come first.
    QTest::newRow("version naturally")
        << QByteArray("Version")
        << Numbered({App(1, QStringLiteral("A"), QStringLiteral("1.10")), App(2, QStringLiteral("B"), QStringLiteral("1.9")),
                     App(3, QStringLiteral("C"), QStringLiteral("1.2"))})
        << Ids{3, 2, 1};
    // "beta"(1) and "Beta"(3) are equal without case, so they keep their list order. "file9" comes
    // before "file10" because the digits count as a number.
    QTest::newRow("name without case, ties by list order")
        << QByteArray("App Name")
        << Numbered({App(1, QStringLiteral("beta")), App(2, QStringLiteral("Alpha")), App(3, QStringLiteral("Beta")),
                     App(4, QStringLiteral("file10")), App(5, QStringLiteral("file9"))})
        << Ids{2, 1, 3, 5, 4};
    // Ten rows are needed for this: sorted as text, 10 would come right after 1.
    QTest::newRow("row number as a number")
        << QByteArray("#")
        << Numbered({App(1, QStringLiteral("A")), App(2, QStringLiteral("B")), App(3, QStringLiteral("C")),
                     App(4, QStringLiteral("D")), App(5, QStringLiteral("E")), App(6, QStringLiteral("F")),
                     App(7, QStringLiteral("G")), App(8, QStringLiteral("H")), App(9, QStringLiteral("I")),
                     App(10, QStringLiteral("J"))})
        << Ids{1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
}

void TestAppList::titleClickSortsByRawValue()
{
    QFETCH(QByteArray, title);
    QFETCH(AppRows, apps);
    QFETCH(Ids, ascending);

    ShownView shown(apps);
    AppListView &view = shown.view;
    // Reverse first, so that the first click on the title shows it sorts ascending.
    if (title != "#") {
        // Two clicks leave the list descending by number. For "#" itself this is left out, so that
        // the first click meets an unsorted list.
        ClickTitle(view, "#");
        ClickTitle(view, "#");
    }
    ClickTitle(view, title.constData());
    QCOMPARE(ShownIds(view), ascending);
    ClickTitle(view, title.constData());
    // Descending is the exact reverse, ties included: the names give 4, 5, 3, 1, 2, with "Beta"(3)
    // now ahead of "beta"(1).
    QCOMPARE(ShownIds(view), Ids(ascending.crbegin(), ascending.crend()));
}

// Sorted by size the rows read 2 (900), 3 (3000), 1 (5000). No row the test acts on is at its
// place in the model, so a mix-up of proxy and model rows would select the wrong app.
void TestAppList::sortedDoubleClickAndEnterActOnTheRowsApp()
{
    ShownView shown(Numbered({App(1, QStringLiteral("A"), {}, 5000), App(2, QStringLiteral("B"), {}, 900),
                               App(3, QStringLiteral("C"), {}, 3000)}));
    AppListView &view = shown.view;
    QSignalSpy activated(&view, &AppListView::AppActivated);
    ClickTitle(view, "File Size");

    QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, RowPoint(view, 0));
    QCOMPARE(activated.count(), 1);
    QCOMPARE(SelectedId(view), 2);

    // A single click selects but doesn't activate: the count reaches 2 through the Return key
    // alone.
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, RowPoint(view, 2));
    QTest::keyClick(&view, Qt::Key_Return);
    QCOMPARE(activated.count(), 2);
    QCOMPARE(SelectedId(view), 1);

    // Below the last row: nothing to open.
    QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, QPoint(10, view.viewport()->height() - 5));
    QCOMPARE(activated.count(), 2);
}

void TestAppList::refillKeepsSelectedAppAndSort_data()
{
    // The row is counted as shown after sorting, before the refill.
    QTest::addColumn<int>("selectRow"); // in the sorted list; -1: none
    QTest::addColumn<AppRows>("refill");
    QTest::addColumn<qint32>("selected");

    // Sorted by name the first list reads Alpha(2), Bravo(3), Charlie(1).
    QTest::newRow("app kept, rows reordered")
        << 1 << Numbered({App(4, QStringLiteral("Aardvark")), App(1, QStringLiteral("Charlie")),
                          App(3, QStringLiteral("Bravo")), App(2, QStringLiteral("Alpha"))})
        << 3;
    // Bravo(3) at row 1 is gone. The new list reads Alpha(2), Charlie(1), Delta(5), so the
    // selection stays at row 1, which is now Charlie.
    QTest::newRow("app gone: same row index")
        << 1 << Numbered({App(1, QStringLiteral("Charlie")), App(5, QStringLiteral("Delta")), App(2, QStringLiteral("Alpha"))})
        << 1;
    // Charlie(1) at row 2 is gone and just two rows are left, so the selection drops back to the
    // last one, Bravo(3).
    QTest::newRow("app gone at the end: last row")
        << 2 << Numbered({App(2, QStringLiteral("Alpha")), App(3, QStringLiteral("Bravo"))}) << 3;
    // First means first as sorted: Alpha(2), though Bravo comes first in the refill.
    QTest::newRow("nothing selected: first row")
        << -1 << Numbered({App(3, QStringLiteral("Bravo")), App(2, QStringLiteral("Alpha"))}) << 2;
    // With no rows there is nothing to select, which SelectedId gives as -1.
    QTest::newRow("empty refill") << 0 << AppRows() << -1;
}

void TestAppList::refillKeepsSelectedAppAndSort()
{
    QFETCH(int, selectRow);
    QFETCH(AppRows, refill);
    QFETCH(qint32, selected);

    ShownView shown;
    AppListView &view = shown.view;
    ClickTitle(view, "App Name");
    QCOMPARE(ShownIds(view), (Ids{2, 3, 1}));
    // A fill selects the first app by itself; this clears it for the case that starts without a
    // selection.
    view.clearSelection();
    if (selectRow >= 0)
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, RowPoint(view, selectRow));

    // The spy is made after the click, so it counts only what the refill causes.
    QSignalSpy moved(&view, &AppListView::SelectionMoved);
    view.SetApps(refill);
    QCOMPARE(SelectedId(view), selected);
    QCOMPARE(moved.count(), 0); // the window updates itself after a fill
    QCOMPARE(view.horizontalHeader()->sortIndicatorSection(), Column("App Name"));
    Ids sorted;
    for (const AppRow &app : refill)
        sorted.append(app.Id);
    // The expected order is worked out from the refill with CompareNatural, so a new table row
    // needs no order written by hand.
    std::sort(sorted.begin(), sorted.end(), [&](qint32 a, qint32 b) {
        const auto label = [&](qint32 id) {
            // Every Id in sorted was taken from refill, so the search can't run off its end.
            return std::find_if(refill.cbegin(), refill.cend(), [id](const AppRow &x) { return x.Id == id; })->Label;
        };
        return CompareNatural(label(a), label(b)) < 0;
    });
    QCOMPARE(ShownIds(view), sorted);
}

void TestAppList::refillKeepsEverySelectedApp_data()
{
    QTest::addColumn<Ids>("clicked"); // by Id, the first a plain click, the others with Ctrl; the last has the cursor
    QTest::addColumn<AppRows>("refill");
    QTest::addColumn<Ids>("selected"); // in the refilled list's order
    QTest::addColumn<qint32>("cursor");

    // The first plain click selects Alpha(2), Ctrl adds Charlie(1) and takes the cursor there.
    // Both survive, and the added Aardvark stays unselected.
    QTest::newRow("all kept, rows reordered and one added")
        << Ids{2, 1}
        << Numbered({App(4, QStringLiteral("Aardvark")), App(1, QStringLiteral("Charlie")),
                     App(3, QStringLiteral("Bravo")), App(2, QStringLiteral("Alpha"))})
        << Ids{2, 1} << 1;
    // Losing Alpha(2) doesn't move the selection on to a neighbour as long as other selected apps
    // remain.
    QTest::newRow("one of three gone") << Ids{2, 3, 1} << Numbered({App(1, QStringLiteral("Charlie")), App(3, QStringLiteral("Bravo"))})
                                       << Ids{3, 1} << 1;
    QTest::newRow("the cursor's app gone: the cursor on one still selected")
        << Ids{2, 1} << Numbered({App(2, QStringLiteral("Alpha")), App(3, QStringLiteral("Bravo"))}) << Ids{2} << 2;
}

void TestAppList::refillKeepsEverySelectedApp()
{
    QFETCH(Ids, clicked);
    QFETCH(AppRows, refill);
    QFETCH(Ids, selected);
    QFETCH(qint32, cursor);

    ShownView shown;
    AppListView &view = shown.view;
    ClickTitle(view, "App Name"); // Alpha(2), Bravo(3), Charlie(1)
    // Each Id is turned into its shown row at the moment of the click. The first click has no
    // modifier and so replaces the selection the fill made; the others add to it.
    for (qsizetype i = 0; i < clicked.size(); ++i)
        QTest::mouseClick(view.viewport(), Qt::LeftButton, i == 0 ? Qt::NoModifier : Qt::ControlModifier,
                          RowPoint(view, int(ShownIds(view).indexOf(clicked.at(i)))));
    QCOMPARE(view.SelectedCount(), clicked.size());
    // With several apps selected, SelectedApp is the one with the cursor, here the last one
    // clicked.
    QCOMPARE(SelectedId(view), clicked.last());

    QSignalSpy moved(&view, &AppListView::SelectionMoved);
    view.SetApps(refill);
    // SelectedApps gives the apps in shown order and not in the order they were clicked, hence the
    // order in the table.
    Ids after;
    for (const AppRow &app : view.SelectedApps())
        after << app.Id;
    QCOMPARE(after, selected);
    QCOMPARE(SelectedId(view), cursor);
    QCOMPARE(moved.count(), 0);
}

void TestAppList::homeAndEndGoToTheEndRowsNeverSideways_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<int>("row"); // where the cursor goes, from the middle row
    QTest::addColumn<int>("selected");
    // In a plain QTableView, Home and End move along the row and need Ctrl to change rows. This
    // list moves by rows with and without Ctrl.
    QTest::newRow("Home") << int(Qt::Key_Home) << Qt::KeyboardModifiers() << 0 << 1;
    QTest::newRow("End") << int(Qt::Key_End) << Qt::KeyboardModifiers() << 2 << 1;
    QTest::newRow("Ctrl+Home") << int(Qt::Key_Home) << Qt::KeyboardModifiers(Qt::ControlModifier) << 0 << 1;
    QTest::newRow("Ctrl+End") << int(Qt::Key_End) << Qt::KeyboardModifiers(Qt::ControlModifier) << 2 << 1;
    // The selection grows from the middle row to the last, rows 1 and 2, which makes two.
    QTest::newRow("Shift+End extends") << int(Qt::Key_End) << Qt::KeyboardModifiers(Qt::ShiftModifier) << 2 << 2;
    // An ordinary row move for comparison: it keeps column and sideways position in the same way.
    QTest::newRow("Down") << int(Qt::Key_Down) << Qt::KeyboardModifiers() << 2 << 1;
}

// The view is scrolled halfway so that a jump to either side would show. The click picks whatever
// column is in the middle, and after the key both that column and the scroll position must be as
// before.
void TestAppList::homeAndEndGoToTheEndRowsNeverSideways()
{
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(int, row);
    QFETCH(int, selected);

    ShownView shown;
    AppListView &view = shown.view;
    // Narrower than its columns, scrolled sideways to the middle.
    view.resize(320, 300);
    // Shows every column, which makes the list far wider than the 320 pixels of the view.
    for (int tag = 0; tag < AppColumnCount; ++tag)
        view.SetColumnShown(tag, true);
    QScrollBar *sideways = view.horizontalScrollBar();
    // Without room to scroll the later checks on the position would prove nothing.
    QVERIFY(sideways->maximum() > 0);
    sideways->setValue(sideways->maximum() / 2);
    // Read back from the scroll bar, so that later checks compare with the position it really
    // took.
    const int scrolled = sideways->value();
    const QPoint middle(view.viewport()->width() / 2, RowPoint(view, 1).y());
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, middle);
    QCOMPARE(view.currentIndex().row(), 1);
    const int column = view.currentIndex().column();
    // The click itself must not have scrolled the view, or the key would start from another
    // position.
    QCOMPARE(sideways->value(), scrolled);

    view.setFocus();
    QTest::keyClick(&view, Qt::Key(key), modifiers);
    QCOMPARE(view.currentIndex().row(), row);
    QCOMPARE(view.currentIndex().column(), column);
    QCOMPARE(sideways->value(), scrolled);
    QCOMPARE(view.SelectedCount(), selected);
    QCOMPARE(view.SelectedApp()->Id, ShownIds(view).at(row));
}

// Sort column and direction are handed out and taken back as a title and a flag, so they can be
// kept outside the view.
void TestAppList::sortRoundTripsByTitle()
{
    ShownView shown;
    AppListView &view = shown.view;
    // Unsorted until a title is clicked.
    QCOMPARE(view.SortColumnTitle(), QString());
    ClickTitle(view, "File Size");
    ClickTitle(view, "File Size");
    QCOMPARE(view.SortColumnTitle(), QStringLiteral("File Size"));
    QVERIFY(view.IsSortDescending());

    ShownView other;
    // Descending by name: Charlie(1), Bravo(3), Alpha(2). The header's arrow must follow as well,
    // not just the rows.
    other.view.RestoreSort(QStringLiteral("App Name"), true);
    QCOMPARE(ShownIds(other.view), (Ids{1, 3, 2}));
    QCOMPARE(other.view.horizontalHeader()->sortIndicatorSection(), Column("App Name"));
    QCOMPARE(other.view.horizontalHeader()->sortIndicatorOrder(), Qt::DescendingOrder);
    // A title no column has any more changes nothing.
    other.view.RestoreSort(QStringLiteral("Gone Column"), false);
    QCOMPARE(other.view.SortColumnTitle(), QStringLiteral("App Name"));
    QVERIFY(other.view.IsSortDescending());
}

// A column switched on again appears at the place last marked by a right press, in the header or
// in the data area, and not where it used to be.
void TestAppList::hiddenColumnComesBackAtTheRightClickedPlace()
{
    ShownView shown;
    AppListView &view = shown.view;
    QCOMPARE(view.ShownColumnTitles(),
             (QStringList{QStringLiteral("#"), QStringLiteral("Status"), QStringLiteral("Icon"), QStringLiteral("App Name"),
                          QStringLiteral("Version"), QStringLiteral("Version Code"), QStringLiteral("File Name"),
                          QStringLiteral("File Path"), QStringLiteral("File Size")}));
    QAction *icon = ColumnAction(view, "Icon");
    QVERIFY(icon && icon->isChecked());
    icon->trigger();
    QVERIFY(!icon->isChecked());
    QVERIFY(!view.ShownColumnTitles().contains(QStringLiteral("Icon")));

    // A right press on the "File Path" title opens the menu and marks that place.
    QTest::mousePress(view.horizontalHeader()->viewport(), Qt::RightButton, {}, HeaderPoint(view, Column("File Path")));
    QTRY_VERIFY(view.ColumnsMenu()->isVisible());
    // The marked place outlasts the closing of the menu, so triggering the action afterwards still
    // uses it.
    view.ColumnsMenu()->close();
    icon->trigger();
    QVERIFY(icon->isChecked());
    // With Icon hidden, File Name is at 5 and File Path at 6. Icon goes in at 6 and pushes File
    // Path to 7.
    QCOMPARE(view.ShownColumnTitles().mid(5, 3),
             (QStringList{QStringLiteral("File Name"), QStringLiteral("Icon"), QStringLiteral("File Path")}));

    // A store column from the submenu, at a place right-clicked in the data area.
    QAction *rating = ColumnAction(view, "Rating (PS)");
    QVERIFY(rating);
    // The action's parent is the submenu for store columns, which shows that it isn't in the top
    // level of the menu.
    QCOMPARE(rating->parent()->objectName(), QStringLiteral("MenuGridColumnsPlayStore"));
    // Header and data area share their horizontal coordinates, so x can come from the title and y
    // from the row.
    const QPoint onStatus(HeaderPoint(view, Column("Status")).x(), RowPoint(view, 0).y());
    QTest::mousePress(view.viewport(), Qt::RightButton, {}, onStatus);
    rating->trigger();
    QCOMPARE(view.ShownColumnTitles().mid(0, 3),
             (QStringList{QStringLiteral("#"), QStringLiteral("Rating (PS)"), QStringLiteral("Status")}));
    // A column that was hidden until now must be given a width, or it would be shown without being
    // visible.
    QVERIFY(view.columnWidth(Column("Rating (PS)")) > 0);
}

void TestAppList::insertIndexStaysAfterNumberColumn_data()
{
    QTest::addColumn<QByteArray>("title"); // empty: right of the last column
    QTest::addColumn<int>("index");

    // "#" must stay first, so a press on it gives 1 and not its own place 0.
    QTest::newRow("on #") << QByteArray("#") << 1;
    QTest::newRow("on Status") << QByteArray("Status") << 1;
    QTest::newRow("on Version") << QByteArray("Version") << 4;
    QTest::newRow("on File Size") << QByteArray("File Size") << 8;
    // Nine columns are shown at first, numbered 0 to 8, so 9 appends after the last.
    QTest::newRow("past the last column") << QByteArray() << 9;
}

void TestAppList::insertIndexStaysAfterNumberColumn()
{
    QFETCH(QByteArray, title);
    QFETCH(int, index);

    ShownView shown;
    AppListView &view = shown.view;
    const QHeaderView *header = view.horizontalHeader();
    // length() is the width of all shown columns together; 20 pixels further is empty space to the
    // right of them.
    const int x = title.isEmpty() ? header->length() + 20 : HeaderPoint(view, Column(title.constData())).x();
    // The point must lie inside the view, or the presses would hit nothing.
    QVERIFY(x < view.viewport()->width());
    QTest::mousePress(view.viewport(), Qt::RightButton, {}, QPoint(x, RowPoint(view, 0).y()));
    QCOMPARE(view.ColumnInsertIndex(), index);
    // The same x in the header must give the same place as in the data area. This press also opens
    // the columns menu, which is closed before going on.
    QTest::mousePress(header->viewport(), Qt::RightButton, {}, QPoint(x, header->height() / 2));
    QCOMPARE(view.ColumnInsertIndex(), index);
    view.ColumnsMenu()->close();

    ColumnAction(view, "Installs (PS)")->trigger();
    QCOMPARE(view.ShownColumnTitles().at(index), QStringLiteral("Installs (PS)"));
    QCOMPARE(view.ShownColumnTitles().first(), QStringLiteral("#"));
}

// Section moves are undone whenever they would take "#" from the first place, whether another
// column is moved before it or "#" itself is moved away. After that the whole order is as before,
// not just the place of "#".
void TestAppList::numberColumnStaysFirst()
{
    ShownView shown;
    AppListView &view = shown.view;
    QHeaderView *header = view.horizontalHeader();
    const QStringList before = view.ShownColumnTitles();
    // moveSection counts in places on the screen, so the logical column is turned into its visual
    // index first.
    header->moveSection(header->visualIndex(Column("Version")), 0);
    QCOMPARE(view.ShownColumnTitles(), before);
    header->moveSection(0, header->visualIndex(Column("File Size")));
    QCOMPARE(view.ShownColumnTitles(), before);
    // A move behind "#" stays.
    header->moveSection(header->visualIndex(Column("File Size")), 1);
    QCOMPARE(view.ShownColumnTitles().mid(0, 3),
             (QStringList{QStringLiteral("#"), QStringLiteral("File Size"), QStringLiteral("Status")}));
}

// Hides, inserts and moves columns, saves them and restores them in a second view. The block ends
// the first view and its settings before that, so the files in dir alone carry the columns over.
void TestAppList::columnsRoundTripThroughSettings()
{
    QTemporaryDir dir;
    QStringList shownBefore;
    {
        ShownView shown;
        AppListView &view = shown.view;
        QHeaderView *header = view.horizontalHeader();
        ColumnAction(view, "Icon")->trigger();
        // Places count shown columns: with Icon hidden, 2 is right after Status.
        view.SetColumnInsertIndex(2);
        ColumnAction(view, "Category (PS)")->trigger();
        // A place beyond the last column means the end.
        view.SetColumnInsertIndex(99);
        ColumnAction(view, "Rating Votes (PS)")->trigger();
        header->moveSection(header->visualIndex(Column("File Size")), 1);
        shownBefore = view.ShownColumnTitles();

        const ColumnInfoList saved = view.SaveColumns();
        // "#" is not saved: it has a fixed place and is shown in any case.
        QCOMPARE(saved.size(), shownBefore.size() - 1);
        QCOMPARE(saved.first().Name, QStringLiteral("File Size"));
        QCOMPARE(saved.first().Width, view.columnWidth(Column("File Size")));
        Settings settings(dir.path());
        settings.WriteColumns(saved);
    }
    QCOMPARE(shownBefore,
             (QStringList{QStringLiteral("#"), QStringLiteral("File Size"), QStringLiteral("Status"),
                          QStringLiteral("Category (PS)"), QStringLiteral("App Name"), QStringLiteral("Version"),
                          QStringLiteral("Version Code"), QStringLiteral("File Name"), QStringLiteral("File Path"), QStringLiteral("Rating Votes (PS)")}));

    AppListView restarted;
    restarted.RestoreColumns(Settings(dir.path()).ReadColumns());
    QCOMPARE(restarted.ShownColumnTitles(), shownBefore);
    // The marked place is not saved; a fresh view inserts right after "#".
    QCOMPARE(restarted.ColumnInsertIndex(), 1);
    for (const AppColumnInfo &column : AppColumns)
        QCOMPARE(ColumnAction(restarted, column.Title)->isChecked(), shownBefore.contains(QLatin1String(column.Title)));
}

void TestAppList::restoreSkipsUnknownNames_data()
{
    QTest::addColumn<QStringList>("saved");
    QTest::addColumn<QStringList>("shown");

    const QStringList defaults{QStringLiteral("#"), QStringLiteral("Status"), QStringLiteral("Icon"),
                               QStringLiteral("App Name"), QStringLiteral("Version"), QStringLiteral("Version Code"),
                               QStringLiteral("File Name"), QStringLiteral("File Path"), QStringLiteral("File Size")};
    // "#" is put first though the saved list doesn't name it, and the unknown name leaves no gap
    // between its neighbours.
    QTest::newRow("unknown name skipped")
        << QStringList{QStringLiteral("Price (PS)"), QStringLiteral("Obsolete"), QStringLiteral("App Name")}
        << QStringList{QStringLiteral("#"), QStringLiteral("Price (PS)"), QStringLiteral("App Name")};
    // A saved "#" doesn't bring a second one, and the three entries for Version leave a single
    // column.
    QTest::newRow("repeated and wrong-case names once")
        << QStringList{QStringLiteral("Version"), QStringLiteral("#"), QStringLiteral("version"), QStringLiteral("Version")}
        << QStringList{QStringLiteral("#"), QStringLiteral("Version")};
    // A list saved before the version code was a column is the user's choice: it stays as it was.
    const QStringList before{QStringLiteral("Status"), QStringLiteral("Icon"), QStringLiteral("App Name"),
                             QStringLiteral("Version"), QStringLiteral("File Name")};
    QTest::newRow("list saved before Version Code") << before << QStringList(QStringLiteral("#")) + before;
    QTest::newRow("empty list: defaults") << QStringList() << defaults;
    QTest::newRow("nothing known: defaults") << QStringList{QStringLiteral("Obsolete")} << defaults;
}

void TestAppList::restoreSkipsUnknownNames()
{
    QFETCH(QStringList, saved);
    QFETCH(QStringList, shown);

    AppListView view;
    // Shown beforehand so that the restore has something to take away: it must replace the
    // columns, not add to them, also when it falls back to the defaults.
    ColumnAction(view, "Installs (PS)")->trigger();
    ColumnInfoList columns;
    for (const QString &name : saved)
        columns.append(ColumnInfo{80, name});
    view.RestoreColumns(columns);
    QCOMPARE(view.ShownColumnTitles(), shown);
    QCOMPARE(ColumnAction(view, "Installs (PS)")->isChecked(), false);
}

// With no rows each of these calls must do nothing, without a crash and without a signal.
void TestAppList::selectionOperationsOnEmptyList()
{
    // The rows are passed because leaving them out would give the three default apps. The braces
    // matter too: with AppRows() the line would declare a function.
    ShownView shown(AppRows{});
    AppListView &view = shown.view;
    QVERIFY(!view.HasApps());
    QVERIFY(!view.SelectedApp());
    view.SelectFirstApp();
    view.SelectLastApp();
    view.SelectNextApp();
    view.SelectPreviousApp();
    view.UpdateAppInList(App(1, QStringLiteral("Alpha")));
    // An empty list has neither a first nor a last app, so both answers are no.
    QVERIFY(!view.IsFirstAppSelected());
    QVERIFY(!view.IsLastAppSelected());
    QSignalSpy activated(&view, &AppListView::AppActivated);
    QSignalSpy menu(&view, &AppListView::ItemMenuRequested);
    QTest::keyClick(&view, Qt::Key_Return);
    // Empty space below the rows has no app to offer a menu for.
    QTest::mousePress(view.viewport(), Qt::RightButton, {}, QPoint(20, 20));
    QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, QPoint(20, 20));
    QCOMPARE(activated.count(), 0);
    QCOMPARE(menu.count(), 0);
}

void TestAppList::selectionOperationsAtTheEnds()
{
    ShownView shown;
    AppListView &view = shown.view;
    QSignalSpy moved(&view, &AppListView::SelectionMoved);
    // The fill has already selected the first app.
    QVERIFY(view.IsFirstAppSelected());
    view.SelectPreviousApp();
    QVERIFY(view.IsFirstAppSelected());
    QCOMPARE(SelectedId(view), 1);
    view.SelectNextApp();
    QCOMPARE(SelectedId(view), 2);
    QVERIFY(!view.IsFirstAppSelected() && !view.IsLastAppSelected());
    view.SelectLastApp();
    QVERIFY(view.IsLastAppSelected());
    // At the end the selection stays where it is; it doesn't wrap round to the first app.
    view.SelectNextApp();
    QVERIFY(view.IsLastAppSelected());
    QCOMPARE(SelectedId(view), 3);
    view.SelectFirstApp();
    QCOMPARE(SelectedId(view), 1);
    // The caller shows the app itself.
    QCOMPARE(moved.count(), 0);
}

// The counterpart to the moves made by calls: when the user changes the selected app by key or
// mouse, the view signals it, once per change.
void TestAppList::userSelectionMovesAreSignalled()
{
    ShownView shown;
    AppListView &view = shown.view;
    QSignalSpy moved(&view, &AppListView::SelectionMoved);
    QTest::keyClick(&view, Qt::Key_Down);
    QCOMPARE(SelectedId(view), 2);
    QCOMPARE(moved.count(), 1);
    QTest::keyClick(&view, Qt::Key_End);
    QCOMPARE(SelectedId(view), 3);
    QCOMPARE(moved.count(), 2);
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, RowPoint(view, 0));
    QCOMPARE(SelectedId(view), 1);
    QCOMPARE(moved.count(), 3);
    // The same app again, or a sort that only moves its row: no change to report.
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, RowPoint(view, 0));
    // The sort takes Charlie(1) from the first row to the last. The signal is about the app and
    // not its row, so it stays silent.
    ClickTitle(view, "App Name");
    QCOMPARE(SelectedId(view), 1);
    QCOMPARE(moved.count(), 3);
}

void TestAppList::rightPressOnRowSelectsItAndAsksForTheItemMenu()
{
    ShownView shown;
    AppListView &view = shown.view;
    QSignalSpy menu(&view, &AppListView::ItemMenuRequested);
    QSignalSpy moved(&view, &AppListView::SelectionMoved);
    const QPoint row2 = RowPoint(view, 2);
    // A press is enough, without release. It selects the row first, so that a menu opened on the
    // signal deals with the app under the mouse.
    QTest::mousePress(view.viewport(), Qt::RightButton, {}, row2);
    QCOMPARE(SelectedId(view), 3);
    QCOMPARE(menu.count(), 1);
    // The signal carries the place on the screen, ready for opening a menu there.
    QCOMPARE(menu.first().first().toPoint(), view.viewport()->mapToGlobal(row2));
    QCOMPARE(moved.count(), 1);
    QVERIFY(!view.ColumnsMenu()->isVisible());

    // A press below the rows asks for no item menu and leaves the selection alone.
    QTest::mousePress(view.viewport(), Qt::RightButton, {}, QPoint(20, view.viewport()->height() - 5));
    QCOMPARE(menu.count(), 1);
    QCOMPARE(SelectedId(view), 3);
}

void TestAppList::filterMatchesNamesPackagesAndFiles_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<Ids>("shown");
    QTest::addColumn<qint32>("selected"); // row 2 (Id 3) was selected

    QTest::newRow("app name, any case") << QStringLiteral("ALPHA") << Ids{2} << 2;
    QTest::newRow("package name") << QStringLiteral("org.other") << Ids{3} << 3;
    QTest::newRow("file name") << QStringLiteral("renamed-c") << Ids{1} << 1;
    // "apks" occurs in the folder /apks/, but not in the file names, which end in ".apk".
    QTest::newRow("not the folder or store name") << QStringLiteral("apks") << Ids{} << -1;
    QTest::newRow("empty: all") << QString() << Ids{1, 2, 3} << 3;
}

void TestAppList::filterMatchesNamesPackagesAndFiles()
{
    QFETCH(QString, text);
    QFETCH(Ids, shown);
    QFETCH(qint32, selected);

    AppRows apps = ThreeApps();
    apps[0].FileName = QStringLiteral("renamed-c.apk");
    apps[2].PackageName = QStringLiteral("org.other.bravo");
    // Would make this app match "ALPHA" if the store name were searched too.
    apps[2].PlayLabel = QStringLiteral("Store Alpha");
    ShownView view(apps);
    view.view.SelectLastApp();
    QSignalSpy moved(&view.view, &AppListView::SelectionMoved);
    view.view.SetFilterText(text);
    QCOMPARE(ShownIds(view.view), shown);
    QCOMPARE(SelectedId(view.view), selected);
    // The filter is silent as long as the selected app stays visible. If the app is hidden, the
    // selection goes to a row still shown, or to none, and that is signalled once.
    QCOMPARE(moved.count(), selected == 3 ? 0 : 1);
    // HasApps speaks of the rows left by the filter, not of those in the model.
    QCOMPARE(view.view.HasApps(), !shown.isEmpty());
}

// Two files share package com.a. An update of one changes its file fields on that row alone, while
// its store fields reach both, because they belong to the package.
void TestAppList::updateAppInListTakesFileAndStoreFields()
{
    AppRows apps = Numbered({App(1, QStringLiteral("Alpha"), QStringLiteral("1.0"), 1000, QStringLiteral("com.a")),
                                     App(2, QStringLiteral("Alpha"), QStringLiteral("2.0"), 2000, QStringLiteral("com.a")),
                                     App(3, QStringLiteral("Bravo"), QStringLiteral("1.0"), 3000, QStringLiteral("com.b"))});
    ShownView shown(apps);
    AppListView &view = shown.view;
    ClickTitle(view, "File Name");
    // Selects Bravo(3), which the update doesn't touch but moves from the last row to the middle.
    view.SelectLastApp();
    QCOMPARE(SelectedId(view), 3);

    AppRow renamed = apps[0];
    renamed.FileName = QStringLiteral("zz-alpha.apk");
    renamed.FilePath = QStringLiteral("/apks/Tools/");
    renamed.Label = QStringLiteral("Alpha New");
    renamed.PlayLabel = QStringLiteral("Alpha Store");
    renamed.PlayMainCategory = QStringLiteral("Tools");
    QSignalSpy moved(&view, &AppListView::SelectionMoved);
    view.UpdateAppInList(renamed);

    // The model keeps its rows in list order, so AppAt(0) is still Id 1 whatever the view's sort.
    const AppListModel &model = *view.Model();
    QCOMPARE(model.AppAt(0).FileName, QStringLiteral("zz-alpha.apk"));
    QCOMPARE(model.AppAt(0).FilePath, QStringLiteral("/apks/Tools/"));
    QCOMPARE(model.AppAt(0).Label, QStringLiteral("Alpha New"));
    // The other file of the package keeps its own file name and label.
    QCOMPARE(model.AppAt(1).FileName, QStringLiteral("Alpha.apk"));
    QCOMPARE(model.AppAt(1).Label, QStringLiteral("Alpha"));
    QCOMPARE(model.AppAt(1).PlayLabel, QStringLiteral("Alpha Store"));
    QCOMPARE(model.AppAt(1).PlayMainCategory, QStringLiteral("Tools"));
    QVERIFY(model.AppAt(2).PlayLabel.isEmpty());
    // The sort follows the new name; the selected app stays selected.
    QCOMPARE(ShownIds(view), (Ids{2, 3, 1}));
    QCOMPARE(SelectedId(view), 3);
    QCOMPARE(moved.count(), 0);
    // The proxy's last row is model row 0 now, and it already shows the new name.
    QCOMPARE(view.Proxy()->index(2, Column("File Name")).data().toString(), QStringLiteral("zz-alpha.apk"));
}

// At a pixel ratio of 2, an icon of size 16 covers 32 device pixels, exactly the size of the
// source. It must arrive pixel for pixel and not be scaled down to 16 and up again.
void TestAppList::iconDrawnCrispAtPixelRatio()
{
    // Columns of one pixel each: any resampling between sizes blurs them.
    QImage stripes(32, 32, QImage::Format_ARGB32);
    for (int x = 0; x < 32; ++x)
        for (int y = 0; y < 32; ++y)
            stripes.setPixelColor(x, y, x % 2 ? Qt::white : Qt::black);
    AppRow app = App(1, QStringLiteral("Alpha"));
    FixedIcons icons;
    icons.icons.insert(app.PackageName, stripes);
    ShownView shown({app, App(2, QStringLiteral("Bravo"))}, &icons);
    AppListView &view = shown.view;
    view.SetIconSize(16);
    // A row is four pixels higher than its icon: 20 for 16, and 36 for 32 further down.
    QCOMPARE(view.rowHeight(0), 20);

    const QRect cell = view.visualRect(view.Proxy()->index(0, Column("Icon")));
    // Twice the size together with the ratio of 2 gives the same area as on the screen, drawn with
    // double resolution.
    QImage canvas(view.viewport()->size() * 2, QImage::Format_ARGB32);
    canvas.setDevicePixelRatio(2);
    canvas.fill(Qt::gray);
    view.viewport()->render(&canvas);
    // The cell is measured in logical pixels and the canvas is read in device pixels, hence the
    // factor of two.
    const QPoint centre = cell.center() * 2;
    int blackToWhite = 0;
    // Looks at 24 neighbouring pairs in the middle of the 32-pixel icon. Untouched stripes change
    // from pure black to pure white at each one; 20 are asked for, which leaves some margin.
    // Blurred stripes would give greys, which don't count.
    for (int x = centre.x() - 12; x < centre.x() + 12; ++x) {
        const QColor a = canvas.pixelColor(x, centre.y());
        const QColor b = canvas.pixelColor(x + 1, centre.y());
        blackToWhite += (a == Qt::black && b == Qt::white) || (a == Qt::white && b == Qt::black);
    }
    QVERIFY2(blackToWhite >= 20, qPrintable(QString::number(blackToWhite)));

    view.SetIconSize(32);
    QCOMPARE(view.rowHeight(0), 36);
    QVERIFY(view.columnWidth(Column("Icon")) >= 32);
    // A row without an icon shows its plain background.
    const QRect empty = view.visualRect(view.Proxy()->index(1, Column("Icon")));
    const QImage plain = view.viewport()->grab(empty).toImage();
    // An even background means that every pixel equals the first one, whatever colour the row has.
    for (int y = 0; y < plain.height(); ++y)
        for (int x = 0; x < plain.width(); ++x)
            QCOMPARE(plain.pixelColor(x, y), plain.pixelColor(0, 0));
}

// The same path as with the fixed icons, but with the real store on a temporary folder: a 64-pixel
// PNG goes in, and the model must hand out a picture of just the grid's size.
void TestAppList::iconsComeFromTheIconStoreAtTheGridSize()
{
    QTemporaryDir dir;
    IconStore store(dir.path());
    QImage picture(64, 64, QImage::Format_ARGB32);
    picture.fill(Qt::blue);
    QByteArray png;
    QBuffer buffer(&png);
    QVERIFY(buffer.open(QIODevice::WriteOnly));
    QVERIFY(picture.save(&buffer, "PNG"));
    const AppRows apps = ThreeApps();
    store.StoreIcon(apps[0].PackageName, png);

    AppListModel model;
    model.SetIconSource(&store);
    const int icon = AppListModel::ColumnOf(AppColumn::Icon);
    // Going back to 16 shows that the pictures made for 32 are not reused for another size.
    for (const int pixels : {16, 32, 16}) {
        model.SetIconSize(pixels);
        model.SetApps(apps);
        const QImage shown = model.index(0, icon).data(Qt::DecorationRole).value<QImage>();
        QCOMPARE(shown.size(), QSize(pixels, pixels));
        QCOMPARE(shown.pixelColor(pixels / 2, pixels / 2), QColor(Qt::blue));
        // A package without an icon shows none, and no other cell shows one.
        QVERIFY(!model.index(1, icon).data(Qt::DecorationRole).isValid());
        QVERIFY(!model.index(0, AppListModel::ColumnOf(AppColumn::AppName)).data(Qt::DecorationRole).isValid());
    }
}

void TestAppList::iconsAreReadForTheRowsDrawn()
{
    // A long list, one package per row: only the rows on the screen read their
    // icon, each once however often it is drawn, and a refill reads them again.
    AppRows apps;
    FixedIcons icons;
    for (int i = 0; i < 2000; ++i) {
        // Four digits with leading zeros give each row its own label, and so its own package and
        // icon.
        apps << App(i + 1, QStringLiteral("App%1").arg(i, 4, 10, QLatin1Char('0')));
        QImage icon(32, 32, QImage::Format_ARGB32);
        icon.fill(Qt::red);
        icons.icons.insert(apps.last().PackageName, icon);
    }
    ShownView shown(Numbered(apps), &icons);
    AppListView &view = shown.view;
    view.SetIconSize(32);
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    // repaint() draws at once. The second call draws the same rows again and must not read their
    // icons again.
    view.viewport()->repaint();
    view.viewport()->repaint();
    // Whole rows that fit, plus one cut off at the bottom. With rows of 36 pixels in a view 400
    // high that is at most 12, against 2000 in the list.
    const qsizetype onScreen = view.viewport()->height() / view.rowHeight(0) + 1;
    QVERIFY2(!icons.packagesAsked.isEmpty() && icons.packagesAsked.size() <= onScreen,
             qPrintable(QString::number(icons.packagesAsked.size())));
    QCOMPARE(icons.packagesAsked.first(), apps.first().PackageName);
    // Returns how many entries it removed, so 0 means that no package was asked for twice.
    QCOMPARE(icons.packagesAsked.removeDuplicates(), 0);

    // A scan gave the first package another icon: the refill shows it.
    icons.icons[apps.first().PackageName].fill(Qt::blue);
    // Emptied so that the checks further down see only what is read from here on.
    icons.packagesAsked.clear();
    view.SetApps(Numbered(apps));
    const QModelIndex first = view.Proxy()->index(0, Column("Icon"));
    QCOMPARE(first.data(Qt::DecorationRole).value<QImage>().pixelColor(16, 16), QColor(Qt::blue));
    // Another size reads the icons again, at that size.
    view.SetIconSize(16);
    view.viewport()->repaint();
    QCOMPARE(icons.sizesAsked.last(), 16);
    QVERIFY(icons.packagesAsked.contains(apps.first().PackageName));
    // The last row was never drawn, so its icon must not have been read at either size.
    QVERIFY(!icons.packagesAsked.contains(apps.last().PackageName));
}

// Sizing to contents belongs to the first fill only; a width set by the user after it has to last.
void TestAppList::columnWidthsOutlastARefill()
{
    // The first fill sizes the columns to their contents; the user's widths stay after that.
    AppListView view;
    view.resize(1600, 400);
    view.SetApps({App(1, QStringLiteral("A"))});
    const int fileName = Column("File Name");
    const int sized = view.columnWidth(fileName);
    QVERIFY(sized > 0);
    view.setColumnWidth(fileName, sized + 123);
    view.SetApps(ThreeApps());
    QCOMPARE(view.columnWidth(fileName), sized + 123);
    // Emptying the list in between must not make the next fill count as a first one.
    view.SetApps({});
    view.SetApps(ThreeApps());
    QCOMPARE(view.columnWidth(fileName), sized + 123);
}

void TestAppList::columnsFitTheTextsOfTheirFirstRows()
{
    // Texts that repeat from row to row, the widest of a column among them further down,
    // as many rows as the view looks at and more: each column as wide as the view's own
    // measure of its cells makes it, also after a change of font.
    AppRows apps;
    // Five rows in turn share a label, and thereby a package, with versions 1.0 to 1.4, of which
    // the last is the latest. So texts repeat a lot, as in a real catalogue.
    for (int i = 0; i < 1200; ++i) {
        AppRow app = App(i + 1, QStringLiteral("App %1").arg(i / 5), QStringLiteral("1.%1").arg(i % 5),
                         i % 7 == 0 ? 123456789 : 1000);
        // The widest texts come late, the file name in row 600 and the label in row 700, so
        // measuring just the first screen of rows would make both columns too narrow.
        app.FileName = i == 600 ? QStringLiteral("a much longer name than the others.apk") : QStringLiteral("app.apk");
        app.Label = i == 700 ? QStringLiteral("WWWWWWWWWWWWWWWWWWWW") : app.Label;
        app.VersionCode = i % 5;
        app.HasNewerVersion = i % 5 != 4;
        app.Lines = i == 450 ? 2 : 1;
        apps.append(app);
    }
    AppListView view;
    view.resize(4000, 400);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    view.SetApps(Numbered(apps));
    const auto expected = [&view](int logical) {
        // What sizing a column to its contents gives, through the delegate as it draws.
        const QAbstractItemView &plain = view;
        // The base class reference is needed because sizeHintForColumn is public in
        // QAbstractItemView but protected in QTableView. The title counts as well as the cells,
        // and the wider of the two wins.
        return std::max(plain.sizeHintForColumn(logical), view.horizontalHeader()->sectionSizeHint(logical));
    };
    for (const QString &title : view.ShownColumnTitles()) {
        const int logical = AppListModel::ColumnOfTitle(title);
        QCOMPARE(view.columnWidth(logical), expected(logical));
    }
    QFont larger = view.font();
    larger.setPointSizeF(larger.pointSizeF() * 2);
    view.setFont(larger);
    const int fileName = Column("File Name");
    const int before = view.columnWidth(fileName);
    // Hiding the column and showing it again makes the view measure it anew, now with the doubled
    // font. Widths kept from the old font would show up here as too small.
    view.SetColumnShown(int(AppColumn::FileName), false);
    view.SetColumnShown(int(AppColumn::FileName), true);
    QVERIFY(view.columnWidth(fileName) > before);
    QCOMPARE(view.columnWidth(fileName), expected(fileName));
}

// Supplies main() with an application object and runs the slots of the class. The moc file is
// included because a class with Q_OBJECT declared in a .cpp file needs its generated code in the
// same file.
QTEST_MAIN(TestAppList)
#include "tst_app_list.moc"
