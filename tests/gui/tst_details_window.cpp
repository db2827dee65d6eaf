/*
 * Drives a real DetailsWindow through its child widgets, found by object name, and checks what it
 * shows, stores, opens and emits. Tests put data in by two routes: an AppRow passed to ShowApp, or
 * a StoreInfo record saved in the StoreDetails store, which the window looks up by package name.
 * The window moves within the shared ListSelection; a test that sets Current itself must call
 * SelectionChanged for the window to follow. Opened URLs and copied texts are read back from the
 * ScriptedPrompt. The stores live in a temporary directory made anew for each run, so no data
 * carries over between tests.
 */
#include "catalogue/icon_store.h"
#include "details/description_view.h"
#include "common/palette_colors.h"
#include "details/details_window.h"
#include "fixtures/store_server.h"
#include "gui/details_fixture.h"
#include "settings/settings.h"
#include "store/store_details.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QClipboard>
#include <QDateTime>
#include <QGuiApplication>
#include <QScopeGuard>
#include <QTest>
#include <QTextBlock>

#include <ctime>
#include <memory>

namespace {

// Builds a row with every basic file field filled and no store data, so a test sets just the
// fields it is about. The package name goes into the label and the file name, which makes rows
// tell apart in any of those edits.
AppRow App(const QString &package, qint32 id)
{
    AppRow app;
    app.Id = id;
    app.Label = QStringLiteral("Label of ") + package;
    app.PackageName = package;
    app.Version = QStringLiteral("1.0");
    app.Revision = 7;
    app.FileName = package + QStringLiteral(".apk");
    app.FilePath = QStringLiteral("/apks/");
    // 1.5 × 1024 × 1024 bytes, which fields() expects to read as "1.5 MiB".
    app.FileSize = 1572864;
    return app;
}

// Encodes a plain picture in memory: the QBuffer writes straight into bytes, so no file is needed.
// The result serves as a stored icon, as a server's answer or as the content of a local file.
QByteArray Png(const QSize &size, QColor colour)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Centre of the first character of the document's text that equals what, in viewport pixels.
QPoint PointOfText(DescriptionView &view, const QString &what)
{
    // The index in the plain text is used as a document position, which holds for the short texts
    // passed here. Text that is not found gives the null point (0, 0), not an error.
    const int at = view.toPlainText().indexOf(what);
    if (at < 0)
        return {};
    QTextCursor cursor(view.document());
    // The caret is placed behind the character, so its left edge is the character's right border;
    // two pixels back lands inside the glyph. Callers leave out the first letter of a link
    // ("INKTEXT" for "LINKTEXT") so that the hit character has link text on both sides.
    cursor.setPosition(at + 1);
    const QRect caret = view.cursorRect(cursor);
    return QPoint(caret.left() - 2, caret.center().y());
}

} // namespace

// QTest runs the private slots as tests. A slot whose name ends in _data fills the table for the
// slot of the same name, which then runs once per row, with init() before and cleanup() after
// every row.
class TestDetailsWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void fields_data();
    void fields();
    void retrievedDateInLocalTime();
    void storeMakerFields();
    void flagsCannotBeChanged();
    void fileFactsAndWholeSigner();
    void navigationStates_data();
    void navigationStates();
    void keysMoveSelectionFromReadOnlyEdit_data();
    void keysMoveSelectionFromReadOnlyEdit();
    void descriptionLinks_data();
    void descriptionLinks();
    void descriptionLoadsNothing();
    void descriptionBeyondBoundsShownAsText_data();
    void descriptionBeyondBoundsShownAsText();
    void descriptionMenu();
    void storeLink();
    void qrCodeDecodesToMarketLink();
    void stateIsStored();
    void storeRequests();

private:
    // Kept out of the slots section, or QTest would try to run it as a test of its own.
    void ShowWithDescription(const QString &description);

    // The window is built from references to the stores, the settings and the list, so those have
    // to outlive it. Declaring it last makes the implicit destruction, in reverse order, safe for
    // that too, and the directory goes after everything opened in it.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<StoreDetails> m_play;
    std::unique_ptr<IconStore> m_icons;
    std::unique_ptr<Settings> m_settings;
    std::unique_ptr<ListSelection> m_list;
    std::unique_ptr<ScriptedPrompt> m_prompt;
    std::unique_ptr<DetailsWindow> m_form;
};

void TestDetailsWindow::initTestCase()
{
    // A zone far from UTC, so that a date shown in UTC reads differently.
    qputenv("TZ", "Asia/Kathmandu");
    // The C library may have read the zone already, so it is told to read TZ again. This happens
    // before any test converts a date.
    tzset();
}

// Builds the whole set of objects anew, in the order they depend on each other: the directory,
// what is opened in it, the list, the prompt and at last the window.
void TestDetailsWindow::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_play = std::make_unique<StoreDetails>(m_dir->path());
    m_icons = std::make_unique<IconStore>(m_dir->path());
    m_settings = std::make_unique<Settings>(m_dir->path());
    // Ids run from 1, so the row at index 0 has Id 1 and the row at index 2 has Id 3. Tests
    // compare Ids to tell which row the window shows.
    m_list = std::make_unique<ListSelection>(AppRows{App(QStringLiteral("org.example.one"), 1),
                                                              App(QStringLiteral("org.example.two"), 2),
                                                              App(QStringLiteral("org.example.three"), 3)});
    // Not handed to the window, yet the tests read from it what the window opened or copied. It is
    // made before the window and checked in cleanup().
    m_prompt = std::make_unique<ScriptedPrompt>();
    m_form = std::make_unique<DetailsWindow>(nullptr, *m_play, *m_icons, *m_settings, *m_list);
}

void TestDetailsWindow::cleanup()
{
    // Asked while the prompt still exists; a script with steps left over fails the test that has
    // just run.
    QVERIFY2(m_prompt->Finished(), qPrintable(m_prompt->Report()));
    // The window goes first, since it refers to the objects released after it. The directory goes
    // last, because its destructor deletes the files the stores work on.
    m_form.reset();
    m_prompt.reset();
    m_list.reset();
    m_settings.reset();
    m_icons.reset();
    m_play.reset();
    m_dir.reset();
}

// The first five columns are the input, the last three the texts expected in the edits. The rows
// cover the places where a missing or zero part changes the format.
void TestDetailsWindow::fields_data()
{
    QTest::addColumn<QString>("price");
    // Invalid: not stored.
    QTest::addColumn<QVariant>("ratingValue");
    QTest::addColumn<QVariant>("ratingCount");
    QTest::addColumn<QString>("mainCategory");
    QTest::addColumn<QString>("subCategory");
    QTest::addColumn<QString>("shownPrice");
    QTest::addColumn<QString>("shownRating");
    QTest::addColumn<QString>("shownCategory");

    QTest::newRow("free, votes, category") << u"0"_qs << QVariant(4.0) << QVariant(12) << u"Games"_qs << u"Puzzle"_qs
                                           << u"Free"_qs << u"4.0 (12 Votes)"_qs << u"Games - Puzzle"_qs;
    // A count of 0 adds no votes part, so 4.5 stands alone. An empty price stays empty and is not
    // taken for free.
    QTest::newRow("empty price, no votes") << QString() << QVariant(4.5) << QVariant(0) << u"Applications"_qs
                                           << u"Tools"_qs << QString() << u"4.5"_qs << u"Applications - Tools"_qs;
    // 3.8571 is rounded to one decimal, giving 3.9. Without a main category the edit stays empty,
    // even though the sub category "Tools" is there.
    QTest::newRow("price kept, no count") << u"$1.99"_qs << QVariant(3.8571) << QVariant() << QString() << u"Tools"_qs
                                          << u"$1.99"_qs << u"3.9"_qs << QString();
    // The price is compared as text: "0" is shown as "Free", but "0.00" is shown as it is. With a
    // count and no value, the rating is just the votes part with its leading blank.
    QTest::newRow("price 0.00 is a price") << u"0.00"_qs << QVariant() << QVariant(5) << u"Games"_qs << QString()
                                           << u"0.00"_qs << u" (5 Votes)"_qs << QString();
}

void TestDetailsWindow::fields()
{
    QFETCH(QString, price);
    QFETCH(QVariant, ratingValue);
    QFETCH(QVariant, ratingCount);
    QFETCH(QString, mainCategory);
    QFETCH(QString, subCategory);

    AppRow app = App(QStringLiteral("org.example.fields"), 9);
    app.PlayPrice = price;
    if (ratingValue.isValid())
        app.PlayRatingValue = ratingValue.toDouble();
    if (ratingCount.isValid())
        app.PlayRatingCount = ratingCount.toLongLong();
    app.PlayMainCategory = mainCategory;
    app.PlaySubCategory = subCategory;
    // Markup in a name has to come out letter for letter, since store texts are not meant to be
    // rendered in these fields.
    app.PlayLabel = QStringLiteral("<b>Store name</b>");
    app.PlayInstalls = QStringLiteral("1,000+");
    m_form->ShowApp(app);

    auto edit = [&](const char *name) { return m_form->findChild<QLineEdit *>(QLatin1String(name))->text(); };
    // QTEST compares with the named column of the current row, so the expected columns need no
    // QFETCH.
    QTEST(edit("EditAppPlayPrice"), "shownPrice");
    QTEST(edit("EditAppPlayRating"), "shownRating");
    QTEST(edit("EditAppPlayCategory"), "shownCategory");
    QCOMPARE(edit("EditAppLabel"), app.Label);
    QCOMPARE(edit("EditPackageName"), app.PackageName);
    QCOMPARE(edit("EditAppRevision"), QStringLiteral("7"));
    QCOMPARE(edit("EditFileName"), app.FileName);
    QCOMPARE(edit("EditFilePath"), app.FilePath);
    QCOMPARE(edit("EditFileSize"), QStringLiteral("1.5 MiB"));
    QCOMPARE(edit("EditAppPlayLabel"), app.PlayLabel);
    QCOMPARE(edit("EditAppPlayInstalls"), app.PlayInstalls);
}

void TestDetailsWindow::retrievedDateInLocalTime()
{
    // isVisible() is false for children of a hidden window, so the window must be shown before the
    // labels are checked.
    m_form->show();
    auto *dateLabel = m_form->findChild<QLabel *>(QStringLiteral("LabelDate"));
    auto *date = m_form->findChild<QLabel *>(QStringLiteral("LabelDateRetrieved"));
    // The catalogue's date is when the file was read, not when the store was.
    AppRow app = m_list->Apps.at(0);
    // Given a real value to prove it is ignored: with nothing saved in the store, the label has to
    // say "Never" despite this date.
    app.DateCreated = QDateTime(QDate(2020, 1, 2), QTime(3, 4), Qt::UTC);
    m_form->ShowApp(app);
    QVERIFY(dateLabel->isVisible());
    QVERIFY(date->isVisible());
    QCOMPARE(date->text(), QStringLiteral("Never"));

    StoreInfo info;
    info.PackageName = app.PackageName;
    info.Label = QStringLiteral("One");
    m_play->SaveStoreInfo(info);
    // Saving sets its own date, so a known one is written over it directly. No WHERE is needed, as
    // the fresh database holds this single record.
    m_play->connection().Exec(QStringLiteral("UPDATE GooglePlayInfo SET DateCreated = '2024-03-09 22:30:00'"));
    m_form->ShowApp(app);
    // The stored time counts as UTC. Kathmandu is 5:45 ahead, so 22:30 on 9 March becomes 04:15 on
    // 10 March: both the day and the hour would betray a date shown in UTC.
    const QString local = QLocale().toString(QDateTime(QDate(2024, 3, 10), QTime(4, 15), Qt::LocalTime),
                                             QLocale::ShortFormat);
    QCOMPARE(date->text(), local);

    // Another app shows none of the first one's date.
    m_form->ShowApp(m_list->Apps.at(1));
    QCOMPARE(date->text(), QStringLiteral("Never"));
}

// These fields are not set in the row but come from the saved record, which ShowApp finds by
// package name.
void TestDetailsWindow::storeMakerFields()
{
    StoreInfo info;
    info.PackageName = QStringLiteral("org.example.one");
    info.Label = QStringLiteral("One");
    info.Developer = QStringLiteral("<b>Maker</b> & Co");
    info.Updated = 1783355190;
    info.ContentRating = QStringLiteral("Everyone 10+");
    info.ReplaceExisting = true;
    m_play->SaveStoreInfo(info);
    auto edit = [&](const char *name) { return m_form->findChild<QLineEdit *>(QLatin1String(name))->text(); };

    m_form->ShowApp(m_list->Apps.at(0));
    QCOMPARE(edit("EditAppPlayDeveloper"), info.Developer);
    // The expected text is made with the same locale and local zone as the window uses, and from
    // the date part alone, so the test does not depend on the machine's date format.
    QCOMPARE(edit("EditAppPlayUpdated"),
             QLocale().toString(QDateTime::fromSecsSinceEpoch(info.Updated).date(), QLocale::ShortFormat));
    QCOMPARE(edit("EditAppPlayContentRating"), info.ContentRating);

    // An app without store details shows none of another's.
    m_form->ShowApp(m_list->Apps.at(1));
    QVERIFY(edit("EditAppPlayDeveloper").isEmpty());
    QVERIFY(edit("EditAppPlayUpdated").isEmpty());
    QVERIFY(edit("EditAppPlayContentRating").isEmpty());
}

// Lists are joined with ", " and the two SDK levels with " / ". The second row shown has the same
// Id 9 as the first, so the window must refill its edits even when the Id does not change.
void TestDetailsWindow::fileFactsAndWholeSigner()
{
    AppRow app = App(QStringLiteral("org.example.facts"), 9);
    app.VersionCode = 90210;
    app.MinSdk = 23;
    app.TargetSdk = 33;
    app.Abis = {QStringLiteral("armeabi-v7a"), QStringLiteral("arm64-v8a")};
    app.Permissions = {QStringLiteral("android.permission.INTERNET"), QStringLiteral("android.permission.VIBRATE")};
    app.Debuggable = true;
    app.Signer = QStringLiteral("fb5dbd3c669af9fc236c6991e6387b7f11ff0590997f22d0f5c74ff40e04fca8");
    app.SigningSchemes = QStringLiteral("v2+v3");
    m_form->ShowApp(app);

    const auto edit = [&](const char *name) { return m_form->findChild<QLineEdit *>(QLatin1String(name)); };
    QCOMPARE(edit("EditVersionCode")->text(), QStringLiteral("90210"));
    QCOMPARE(edit("EditSdk")->text(), QStringLiteral("23 / 33"));
    QCOMPARE(edit("EditAbis")->text(), QStringLiteral("armeabi-v7a, arm64-v8a"));
    QCOMPARE(edit("EditPermissions")->text(), QStringLiteral("android.permission.INTERNET, android.permission.VIBRATE"));
    QCOMPARE(edit("EditSignature")->text(), QStringLiteral("v2+v3"));
    QVERIFY(m_form->findChild<QCheckBox *>(QStringLiteral("CheckBoxDebuggable"))->isChecked());
    // The whole signer, read-only, and copied whole.
    QLineEdit *signer = edit("EditSigner");
    QCOMPARE(signer->text(), app.Signer);
    QVERIFY(signer->isReadOnly());
    // Copies through the edit itself, hence the check of the real clipboard and not of the prompt.
    // A signer shortened for display would come out shortened here.
    signer->selectAll();
    signer->copy();
    QCOMPARE(QGuiApplication::clipboard()->text(), app.Signer);

    // A row without the facts shows nothing for them.
    m_form->ShowApp(App(QStringLiteral("org.example.unread"), 9));
    for (const char *name : {"EditVersionCode", "EditSdk", "EditAbis", "EditPermissions", "EditSigner", "EditSignature"})
        QVERIFY2(edit(name)->text().isEmpty(), name);
}

// Starts from one set and one unset flag, so a change in either direction would be noticed, and
// tries both the mouse and the space key.
void TestDetailsWindow::flagsCannotBeChanged()
{
    AppRow app = App(QStringLiteral("org.example.flags"), 9);
    app.Widget = true;
    m_form->show();
    m_form->ShowApp(app);
    auto *widget = m_form->findChild<QCheckBox *>(QStringLiteral("CheckBoxWidget"));
    auto *wallpaper = m_form->findChild<QCheckBox *>(QStringLiteral("CheckBoxWallpaper"));
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
    QTest::mouseClick(wallpaper, Qt::LeftButton, {}, wallpaper->rect().center());
    wallpaper->setFocus();
    QTest::keyClick(wallpaper, Qt::Key_Space);
    QVERIFY(widget->isChecked());
    QVERIFY(!wallpaper->isChecked());
}

// One expected value serves a pair of buttons: First and Prev go together, as do Next and Last.
void TestDetailsWindow::navigationStates_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("selected");
    QTest::addColumn<bool>("backEnabled");
    QTest::addColumn<bool>("forwardEnabled");
    QTest::newRow("first of three") << 3 << 0 << false << true;
    QTest::newRow("middle") << 3 << 1 << true << true;
    QTest::newRow("last of three") << 3 << 2 << true << false;
    QTest::newRow("only one") << 1 << 0 << false << false;
}

void TestDetailsWindow::navigationStates()
{
    QFETCH(int, rows);
    QFETCH(int, selected);
    // Cuts the three rows of init() down to one for the "only one" case, and leaves them as they
    // are for the others.
    m_list->Apps.resize(rows);
    m_list->Current = selected;
    m_form->show();
    m_form->SelectionChanged();
    QCOMPARE(m_form->App().Id, m_list->Apps.at(selected).Id);
    auto enabled = [&](const char *name) { return m_form->findChild<QPushButton *>(QLatin1String(name))->isEnabled(); };
    QTEST(enabled("ButtonFirst"), "backEnabled");
    QTEST(enabled("ButtonPrev"), "backEnabled");
    QTEST(enabled("ButtonNext"), "forwardEnabled");
    QTEST(enabled("ButtonLast"), "forwardEnabled");
}

void TestDetailsWindow::keysMoveSelectionFromReadOnlyEdit_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("expected");
    // The cursor of the focused edit: back at 0 after a refill, else where it was.
    QTest::addColumn<int>("cursor");
    QTest::newRow("page down moves one") << 0 << int(Qt::Key_PageDown) << 1 << 0;
    QTest::newRow("page up moves one") << 2 << int(Qt::Key_PageUp) << 1 << 0;
    QTest::newRow("end goes last") << 0 << int(Qt::Key_End) << 2 << 0;
    QTest::newRow("home goes first") << 2 << int(Qt::Key_Home) << 0 << 0;
    // The selection is already last, so nothing is refilled and the cursor stays at 3. Had the
    // edit handled End, the cursor would be behind the last character.
    QTest::newRow("end on the last is not the edit's") << 2 << int(Qt::Key_End) << 2 << 3;
    QTest::newRow("home on the first is not the edit's") << 0 << int(Qt::Key_Home) << 0 << 3;
}

void TestDetailsWindow::keysMoveSelectionFromReadOnlyEdit()
{
    QFETCH(int, start);
    QFETCH(int, key);
    m_list->Current = start;
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    m_form->SelectionChanged();
    auto *edit = m_form->findChild<QLineEdit *>(QStringLiteral("EditFileName"));
    edit->setFocus();
    // Position 3 is neither the start nor the end of the file name. A refill (0), a key handled by
    // the edit (start or end) and no change (3) can thus be told apart.
    edit->setCursorPosition(3);
    // Sent to the focused edit, not to the window, because the window has to catch these keys
    // before the edit can use them.
    QTest::keyClick(edit, Qt::Key(key));
    QTEST(m_list->Current, "expected");
    QCOMPARE(m_form->App().Id, m_list->Apps.at(m_list->Current).Id);
    // The edit never saw the key.
    QTEST(edit->cursorPosition(), "cursor");
    QCOMPARE(edit->text(), m_list->Apps.at(m_list->Current).FileName);
}

// Saves the markup as the description of the list's first app and shows that app in an exposed
// window, so that positions in the view can be clicked.
void TestDetailsWindow::ShowWithDescription(const QString &description)
{
    StoreInfo info;
    info.PackageName = QStringLiteral("org.example.one");
    info.Label = QStringLiteral("One");
    // The store keeps the description's markup escaped.
    QString escaped = description;
    // The ampersand must be replaced first. "<b>" then becomes "&lt;b&gt;"; done last, it would
    // also hit the new references and give "&amp;lt;b&amp;gt;".
    escaped.replace(u'&', QStringLiteral("&amp;")).replace(u'<', QStringLiteral("&lt;")).replace(u'>', QStringLiteral("&gt;"))
        .replace(u'"', QStringLiteral("&quot;"));
    info.Description = escaped;
    // Lets a test call this twice: the second description takes the place of the first for the
    // same package.
    info.ReplaceExisting = true;
    m_play->SaveStoreInfo(info);
    m_form->resize(900, 600);
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    m_form->ShowApp(m_list->Apps.at(0));
}

// Just http and https may leave the window. The refused rows include addresses without a scheme,
// which a browser would resolve against the current page.
void TestDetailsWindow::descriptionLinks_data()
{
    QTest::addColumn<QString>("href");
    QTest::addColumn<bool>("opened");
    QTest::newRow("https") << u"https://example.org/page?a=1"_qs << true;
    QTest::newRow("http") << u"http://example.org/"_qs << true;
    QTest::newRow("javascript") << u"javascript:alert(1)"_qs << false;
    QTest::newRow("local file") << u"file:///etc/hostname"_qs << false;
    QTest::newRow("relative") << u"other/page.html"_qs << false;
    QTest::newRow("scheme-relative") << u"//example.org/x"_qs << false;
    QTest::newRow("other scheme") << u"market://details?id=x"_qs << false;
}

void TestDetailsWindow::descriptionLinks()
{
    QFETCH(QString, href);
    QFETCH(bool, opened);
    ShowWithDescription(QStringLiteral("Before <a href=\"%1\">LINKTEXT</a> after").arg(href));
    auto *view = m_form->findChild<DescriptionView *>(QStringLiteral("AppDescription"));
    const QString text = view->toPlainText();
    QCOMPARE(text, QStringLiteral("Before LINKTEXT after"));
    const QPoint at = PointOfText(*view, QStringLiteral("INKTEXT"));
    // Checked for the refused links as well. It proves that the click below does hit the link, so
    // an empty list of opened URLs means refusal and not a miss.
    QCOMPARE(view->LinkAt(at), href);
    if (opened)
        SaveShot(*m_form, QStringLiteral("appinfo_description"));

    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
    QCOMPARE(m_prompt->OpenedUrls(), opened ? QStringList{href} : QStringList());
    // The view never went anywhere.
    QCOMPARE(view->toPlainText(), text);
    QVERIFY(view->source().isEmpty());
}

// Offers the view four things it could fetch: a style sheet and a picture from a server, a local
// picture, and a link to a local file. All of them exist, so a failed load cannot pass for one
// that was not tried.
void TestDetailsWindow::descriptionLoadsNothing()
{
    StoreServer server;
    server.SetFile(QStringLiteral("pic.png"), Png(QSize(8, 8), Qt::red));
    server.SetFile(QStringLiteral("style.css"), "p { color: red }");
    QTemporaryDir local;
    QFile secret(local.filePath(QStringLiteral("secret.html")));
    QVERIFY(secret.open(QIODevice::WriteOnly));
    secret.write("SECRET CONTENT");
    secret.close();
    QFile picture(local.filePath(QStringLiteral("local.png")));
    QVERIFY(picture.open(QIODevice::WriteOnly));
    picture.write(Png(QSize(8, 8), Qt::blue));
    picture.close();
    const QUrl localPicture = QUrl::fromLocalFile(picture.fileName());
    const QUrl remotePicture(server.Url(QStringLiteral("/pic.png")));

    // The arg() call with several strings replaces the markers in one pass, so a percent sign
    // inside one of the URLs is not taken for a marker.
    ShowWithDescription(QStringLiteral("<link rel=\"stylesheet\" href=\"%1\"><p>Text <img src=\"%2\"> <img src=\"%3\"> "
                                       "<a href=\"%4\">OPENME</a></p>")
                            .arg(server.Url(QStringLiteral("/style.css")), remotePicture.toString(),
                                 localPicture.toString(), QUrl::fromLocalFile(secret.fileName()).toString()));
    auto *view = m_form->findChild<DescriptionView *>(QStringLiteral("AppDescription"));
    // Painting makes the document ask for its pictures. It is done again after the click, in case
    // that click loaded something.
    m_form->grab();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, PointOfText(*view, QStringLiteral("PENME")));
    m_form->grab();

    QVERIFY(!view->toPlainText().contains(QStringLiteral("SECRET")));
    // resource() asks the document to load what it has not cached, so an invalid result covers a
    // fresh request as well as the earlier painting.
    QVERIFY(!view->document()->resource(QTextDocument::ImageResource, localPicture).isValid());
    QVERIFY(!view->document()->resource(QTextDocument::ImageResource, remotePicture).isValid());
    QCOMPARE(m_prompt->OpenedUrls(), QStringList());
    // A request would have been logged by now: the server answers before the client reads.
    QCOMPARE(server.Requests(), QStringList());
}

void TestDetailsWindow::descriptionBeyondBoundsShownAsText_data()
{
    QTest::addColumn<QString>("markup");
    QTest::addColumn<QString>("text");
    // The text shown must have its references decoded, not just its tags removed. "&amp;" is
    // escaped once more for the store as "&amp;amp;"; undoing that gives "&amp;" again, and
    // reading the markup gives "&".
    const QString deepTables = QStringLiteral("<table><tr><td>").repeated(26) + QStringLiteral("Deep &amp; wide")
                               + QStringLiteral("</td></tr></table>").repeated(26);
    QTest::newRow("26 nested tables") << deepTables << QStringLiteral("Deep & wide");
    // The lists are left open, so the depth grows to 50,000 with 400,000 characters of tags before
    // the one word of text.
    QTest::newRow("50,000 nested lists") << QStringLiteral("<ul><li>").repeated(50000) + QStringLiteral("Item")
                                         << QStringLiteral("Item");
    // Tags as the layout reads them, 26 tables deep each: a blank after '<', a character
    // reference in a name, closing tags whose names run on and so close nothing.
    QTest::newRow("blank after '<'") << QStringLiteral("< table>< tr>< td>").repeated(26) + QStringLiteral("Odd")
                                     << QStringLiteral("Odd");
    // Character 108 is "l", so the name reads "table" once the reference is decoded. A count that
    // looks for the literal tag name would find no tables here.
    QTest::newRow("reference in a name") << QStringLiteral("<tab&#108;e><tr><td>").repeated(26) + QStringLiteral("Odd")
                                         << QStringLiteral("Odd");
    QTest::newRow("closing tags that close nothing")
        << QStringLiteral("<table><tr><td></td/x></tr/x></table/x>").repeated(26) + QStringLiteral("Odd")
        << QStringLiteral("Odd");
}

// Markup whose layout would take hours is shown as its text, and the window that shows it returns.
void TestDetailsWindow::descriptionBeyondBoundsShownAsText()
{
    QFETCH(QString, markup);
    QFETCH(QString, text);
    // Gives the view ordinary content first, so the text checked at the end must have replaced it
    // and cannot be a leftover.
    ShowWithDescription(QStringLiteral("<p>Shown first</p>"));
    auto *view = m_form->findChild<DescriptionView *>(QStringLiteral("AppDescription"));
    QCOMPARE(view->toPlainText(), QStringLiteral("Shown first"));

    ShowWithDescription(markup);
    // Forces the layout and painting to happen now, which is where too deep a nesting would hold
    // up the test.
    m_form->grab();
    QCOMPARE(view->toPlainText(), text);
}

// The three actions, in order, open the link, copy the link and copy the selected text, as the
// checks at the end show. The first two depend on what lies under the pointer, the third on the
// selection.
void TestDetailsWindow::descriptionMenu()
{
    ShowWithDescription(QStringLiteral("Plain words <a href=\"https://example.org/a\">LINKTEXT</a> end"));
    auto *view = m_form->findChild<DescriptionView *>(QStringLiteral("AppDescription"));
    auto *menu = m_form->findChild<QMenu *>(QStringLiteral("PopupMenuAppDescURL"));
    const QList<QAction *> actions = menu->actions();
    QCOMPARE(actions.size(), 3);

    // On plain text, nothing selected: only what needs neither is on.
    const QPoint onText = PointOfText(*view, QStringLiteral("lain"));
    QContextMenuEvent plain(QContextMenuEvent::Mouse, onText, view->viewport()->mapToGlobal(onText));
    // Sent straight to the viewport, so the actions are already switched on or off when the call
    // returns.
    QApplication::sendEvent(view->viewport(), &plain);
    QVERIFY(!actions[0]->isEnabled());
    QVERIFY(!actions[1]->isEnabled());
    QVERIFY(!actions[2]->isEnabled());
    menu->hide();

    QTextCursor cursor(view->document());
    // Selects characters 0 to 5, "Plain", well away from the link. The menu then has to take the
    // link from the pointer's position and the text from the selection, without mixing them up.
    cursor.setPosition(0);
    cursor.setPosition(5, QTextCursor::KeepAnchor);
    view->setTextCursor(cursor);
    const QPoint onLink = PointOfText(*view, QStringLiteral("INKTEXT"));
    QContextMenuEvent link(QContextMenuEvent::Mouse, onLink, view->viewport()->mapToGlobal(onLink));
    QApplication::sendEvent(view->viewport(), &link);
    QVERIFY(actions[0]->isEnabled());
    QVERIFY(actions[1]->isEnabled());
    QVERIFY(actions[2]->isEnabled());
    actions[0]->trigger();
    actions[1]->trigger();
    actions[2]->trigger();
    menu->hide();
    QCOMPARE(m_prompt->OpenedUrls(), QStringList{QStringLiteral("https://example.org/a")});
    QCOMPARE(m_prompt->ClipboardTexts(), (QStringList{QStringLiteral("https://example.org/a"), QStringLiteral("Plain")}));
}

void TestDetailsWindow::storeLink()
{
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    // Uses the second app although the list's current row is untouched: the link must come from
    // the app shown, not from the selection.
    m_form->ShowApp(m_list->Apps.at(1));
    const QString link = QStringLiteral("https://play.google.com/store/apps/details?id=org.example.two");
    auto *label = m_form->findChild<QLabel *>(QStringLiteral("LabelURL"));
    QCOMPARE(label->toolTip(), link);
    QTest::mouseClick(label, Qt::LeftButton, {}, label->rect().center());
    QCOMPARE(m_prompt->OpenedUrls(), QStringList{link});
    auto *menu = m_form->findChild<QMenu *>(QStringLiteral("PopupMenuLabelURL"));
    menu->actions().at(1)->trigger();
    QCOMPARE(m_prompt->ClipboardTexts(), QStringList{link});

    // The window lives on while the desktop turns dark: the link follows and stays legible.
    const QPalette desktop = QApplication::palette();
    // Failed checks return from the test at once. The guard restores the palette on that path too,
    // so the dark colours do not reach later tests.
    const auto restore = qScopeGuard([&] { QApplication::setPalette(desktop); });
    QPalette dark = desktop;
    dark.setColor(QPalette::Window, QColor(0x2B, 0x2B, 0x2B));
    dark.setColor(QPalette::WindowText, QColor(0xE0, 0xE0, 0xE0));
    QApplication::setPalette(dark);
    // Waits, as the label takes on the new palette while events are processed. The contrast is
    // read only after that, or the old colours could be measured.
    QTRY_COMPARE(label->palette().color(QPalette::Window), dark.color(QPalette::Window));
    QVERIFY(ContrastRatio(label->palette().color(QPalette::WindowText), dark.color(QPalette::Window)) >= 4.5);
}

void TestDetailsWindow::qrCodeDecodesToMarketLink()
{
    // Only the first app gets an icon. The 48 × 48 size marks it below, and the second app stands
    // for the case without one.
    m_icons->StoreIcon(QStringLiteral("org.example.one"), Png(QSize(48, 48), Qt::green));
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    m_list->Current = 0;
    m_form->SelectionChanged();
    auto *image = m_form->findChild<QLabel *>(QStringLiteral("ImageIcon"));
    QCOMPARE(image->pixmap().size(), QSize(48, 48));

    auto *qr = m_form->findChild<QCheckBox *>(QStringLiteral("DisplayQR"));
    qr->click();
    QVERIFY(qr->isChecked());
    QTemporaryDir out;
    const QString file = out.filePath(QStringLiteral("qr.png"));
    // The icon and the code share one label. What is really painted is saved to a file, because
    // DecodeQr reads a path.
    QVERIFY(image->grab().save(file));
    QCOMPARE(DecodeQr(file), QStringLiteral("market://details?id=org.example.one"));

    // The next app's code, then its (missing) icon when the code is turned off.
    m_form->findChild<QPushButton *>(QStringLiteral("ButtonNext"))->click();
    QVERIFY(image->grab().save(file));
    QCOMPARE(DecodeQr(file), QStringLiteral("market://details?id=org.example.two"));
    SaveShot(*m_form, QStringLiteral("appinfo_qr"));
    // Turned off while the second app is shown: the label must become empty, and must not fall
    // back to the first app's icon.
    qr->click();
    QVERIFY(image->pixmap().isNull());
    m_form->findChild<QPushButton *>(QStringLiteral("ButtonFirst"))->click();
    QCOMPARE(image->pixmap().size(), QSize(48, 48));
}

void TestDetailsWindow::stateIsStored()
{
    // Set before the window closes, since closing is when the position is stored.
    m_settings->SetRememberWinPos(true);
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    m_form->findChild<QCheckBox *>(QStringLiteral("DisplayQR"))->setChecked(true);
    // A size of the user's, larger than the smallest the controls allow.
    const QSize size = m_form->minimumSize() + QSize(23, 45);
    m_form->resize(size);
    // Escape is pressed in an edit, as a user would do it, and has to close the window from there.
    QTest::keyClick(m_form->findChild<QLineEdit *>(QStringLiteral("EditAppLabel")), Qt::Key_Escape);
    QVERIFY(!m_form->isVisible());
    QVERIFY(m_settings->GetAppInfoDisplayQR());
    const WindowPosition saved = m_settings->LoadAppInfoPosition(QSize(1920, 1080));
    QCOMPARE(QSize(saved.Width, saved.Height), size);

    // A second window on the same settings stands in for the next start of the program. It must
    // take over both the checkbox and the size.
    DetailsWindow again(nullptr, *m_play, *m_icons, *m_settings, *m_list);
    again.show();
    QVERIFY(again.findChild<QCheckBox *>(QStringLiteral("DisplayQR"))->isChecked());
    QCOMPARE(again.size(), size);
}

void TestDetailsWindow::storeRequests()
{
    m_form->show();
    m_list->Current = 1;
    // Done before the spies are attached, so that they count just what the buttons cause.
    m_form->SelectionChanged();
    QSignalSpy fetch(m_form.get(), &DetailsWindow::FetchRequested);
    QSignalSpy shots(m_form.get(), &DetailsWindow::ScreenshotsRequested);
    QSignalSpy rename(m_form.get(), &DetailsWindow::RenameRequested);

    m_form->findChild<QPushButton *>(QStringLiteral("ButtonGetPlayInfo"))->click();
    QCOMPARE(fetch.size(), 1);
    QCOMPARE(fetch.at(0).at(0).toString(), QStringLiteral("org.example.two"));

    // Without stored links the store page is fetched first.
    m_form->findChild<QPushButton *>(QStringLiteral("ButtonScreenshots"))->click();
    // One click sends both signals here: the fetch count goes from 1 to 2 and the screenshots
    // count from 0 to 1. With links stored, the next click leaves fetch at 2 and raises
    // screenshots to 2.
    QCOMPARE(fetch.size(), 2);
    QCOMPARE(shots.size(), 1);
    QStringList links{QStringLiteral("https://img.example.org/shot/one")};
    // The app is not shown again after this, so the window has to look for stored links at the
    // moment of the click.
    m_play->SaveScreenshotLinks(QStringLiteral("org.example.two"), links);
    m_form->findChild<QPushButton *>(QStringLiteral("ButtonScreenshots"))->click();
    QCOMPARE(fetch.size(), 2);
    QCOMPARE(shots.size(), 2);
    QCOMPARE(shots.at(1).at(0).value<AppRow>().PackageName, QStringLiteral("org.example.two"));

    m_form->findChild<QPushButton *>(QStringLiteral("ButtonRenameFile"))->click();
    QCOMPARE(rename.size(), 1);
}

// Supplies main() with a QApplication, which the widgets need. The .moc file is included below
// because a class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TestDetailsWindow)
#include "tst_details_window.moc"
