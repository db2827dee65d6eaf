/*
 * Drives a screenshot window through its public calls, key presses and button clicks, then checks
 * widgets found by object name, grabbed pixels, signals and stored files. A test first stores
 * links and serves generated JPEGs, then shows an app. The fill goes on in the background, so a
 * test waits for the viewer to go idle before judging the result; checks made before that wait
 * cover what the call does at once. Store, settings and viewer are built afresh for each test,
 * while the picture server is shared by the whole run.
 */
#include "details/screenshot_viewer.h"
#include "fixtures/mute_server.h"
#include "fixtures/store_server.h"
#include "gui/details_fixture.h"
#include "settings/settings.h"
#include "store/store_details.h"
#include "store/screenshot_store.h"

#include <QBuffer>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <memory>

namespace {

// A JPEG whose quadrants differ, so that a turn shows in the pixels; sides are whole blocks.
QByteArray Jpeg(int width, int height, int seed)
{
    // With seed 1 the hue is 70, with seed 2 it is 140; hues repeat after 36 seeds. The value of
    // 200 keeps the grey level of the coloured part at 200 or less, well below the light
    // quadrant's 250, which lets rotateAndBack tell them apart with a threshold of 230.
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor::fromHsv((seed * 70) % 360, 200, 200));
    // Only the top left quadrant is light, so the lower half has one colour across its full width.
    // The width measurement in zoomModes relies on that.
    for (int y = 0; y < height / 2; ++y)
        for (int x = 0; x < width / 2; ++x)
            image.setPixel(x, y, qRgb(250, 250, 250));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", 95);
    return bytes;
}

// The label differs from the package name, so the window title check shows which of the two the
// viewer used.
AppRow App(const QString &package)
{
    AppRow app;
    app.Label = QStringLiteral("Label of ") + package;
    app.PackageName = package;
    return app;
}

} // namespace

// Qt Test runs the private slots in the order of declaration on one object: initTestCase and
// cleanupTestCase once around the run, init and cleanup around each test. Members that init does
// not rebuild therefore carry over from test to test.
class TestScreenshotViewer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void threeThumbnails();
    void noScreenshots();
    void missingScreenshotIsSkipped();
    void clickScrollsStrip();
    void zoomModes();
    void rotateAndBack();
    void cancelledFillLeavesViewerUsable();
    void cancelEndsHangingDownload();
    void secondShowDuringFill();
    void escapeClearsStrip();

private:
    // Stores links for the package, served (or not) by the test server.
    void AddApp(const QString &package, const QList<bool> &served, QSize size = QSize(64, 128));
    bool WaitIdle();
    // Names count from 1 while SelectedIndex() counts from 0, so Thumb(2) belongs to index 1. The
    // result is null when there is no such label, and tests use that to prove a thumbnail's
    // absence.
    QLabel *Thumb(int n) { return m_viewer->findChild<QLabel *>(QStringLiteral("ImageThumb%1").arg(n)); }
    QWidget *Frame(int n) { return m_viewer->findChild<QWidget *>(QStringLiteral("ShapeThumb%1").arg(n)); }
    QImage MainImage();
    // Whether the large view draws anything but its background.
    bool ShowsPicture();

    // Lives for the whole run, so files set and requests logged by earlier tests remain. Each test
    // uses package names of its own to keep its paths apart.
    std::unique_ptr<StoreServer> m_server;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<StoreDetails> m_play;
    std::unique_ptr<ScreenshotStore> m_shots;
    std::unique_ptr<Settings> m_settings;
    std::unique_ptr<ListSelection> m_list;
    std::unique_ptr<ScriptedPrompt> m_prompt;
    std::unique_ptr<ScreenshotViewer> m_viewer;
    QHash<QString, QByteArray> m_served;
    // Raised before each picture and not reset between tests, so that neighbouring pictures get
    // different hues and a change of selection shows in the pixels.
    int m_seed = 0;
};

void TestScreenshotViewer::initTestCase()
{
    m_server = std::make_unique<StoreServer>();
}

void TestScreenshotViewer::cleanupTestCase()
{
    m_server.reset();
}

void TestScreenshotViewer::init()
{
    // A new directory for each test keeps links, pictures and settings of one test out of the
    // next. The stores and the settings share its path, so it has to exist before them.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_play = std::make_unique<StoreDetails>(m_dir->path());
    m_shots = std::make_unique<ScreenshotStore>(*m_play, m_dir->path(), m_server->CaFile());
    m_settings = std::make_unique<Settings>(m_dir->path());
    m_list = std::make_unique<ListSelection>();
    m_prompt = std::make_unique<ScriptedPrompt>();
    m_viewer = std::make_unique<ScreenshotViewer>(nullptr, *m_play, *m_shots, *m_settings, *m_list, m_server->CaFile());
    m_viewer->resize(700, 600);
}

void TestScreenshotViewer::cleanup()
{
    // A fill still running would work on objects that are about to go, so idleness is checked
    // before anything is reset.
    QVERIFY(WaitIdle());
    QVERIFY2(m_prompt->Finished(), qPrintable(m_prompt->Report()));
    // The viewer was built from the objects below, so it goes first; the directory, in which they
    // keep their data, goes last.
    m_viewer.reset();
    m_prompt.reset();
    m_list.reset();
    m_settings.reset();
    m_shots.reset();
    m_play.reset();
    m_dir.reset();
}

// Stores one link per entry of served, but gives the server a picture only where the entry is
// true. With {false, true} both links are saved and only 1.jpg can be fetched, which makes a gap
// at index 0.
void TestScreenshotViewer::AddApp(const QString &package, const QList<bool> &served, QSize size)
{
    QStringList links;
    for (int i = 0; i < served.size(); ++i) {
        // This path without the leading slash is also the key under which the screenshot store
        // finds the picture, as rotateAndBack uses it.
        const QString path = QStringLiteral("shots/%1/%2.jpg").arg(package).arg(i);
        if (served.at(i)) {
            const QByteArray bytes = Jpeg(size.width(), size.height(), ++m_seed);
            m_server->SetFile(path, bytes);
            m_served.insert(path, bytes);
        }
        links << m_server->Url(QLatin1Char('/') + path);
    }
    m_play->SaveScreenshotLinks(package, links);
}

bool TestScreenshotViewer::WaitIdle()
{
    // qWaitFor keeps processing events, which lets the fill's reports reach the viewer; a plain
    // sleep would block them. It returns false after 60 seconds, so callers wrap it in QVERIFY.
    return QTest::qWaitFor([&] { return !m_viewer || !m_viewer->IsBusy(); }, 60000);
}

QImage TestScreenshotViewer::MainImage()
{
    QImage image = m_viewer->findChild<QWidget *>(QStringLiteral("ImageMain"))->grab().toImage();
    return image;
}

// Compares each pixel with the top left one. A picture that fills the view still counts, because
// the test pictures have two tones; an evenly coloured view gives false.
bool TestScreenshotViewer::ShowsPicture()
{
    const QImage shot = MainImage();
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            if (shot.pixel(x, y) != shot.pixel(0, 0))
                return true;
    return false;
}

void TestScreenshotViewer::threeThumbnails()
{
    AddApp(QStringLiteral("org.example.three"), {true, true, true});
    QSignalSpy loading(m_viewer.get(), &ScreenshotViewer::LoadingChanged);
    m_viewer->ShowScreenshots(App(QStringLiteral("org.example.three")));
    QVERIFY(m_viewer->isVisible());
    QCOMPARE(m_viewer->windowTitle(), QStringLiteral("Viewing screenshots for Label of org.example.three"));
    QVERIFY(WaitIdle());
    // One signal for the start and one for the end: more would mean that the loading state
    // flickered during the fill.
    QCOMPARE(loading.size(), 2);
    QCOMPARE(loading.at(0).at(0).toBool(), true);
    QCOMPARE(loading.at(1).at(0).toBool(), false);
    QVERIFY(!m_viewer->findChild<QWidget *>(QStringLiteral("PanelWait"))->isVisible());

    for (int n = 1; n <= 3; ++n) {
        QVERIFY2(Thumb(n), qPrintable(QString::number(n)));
        // Thumbnails stand 95 apart, 90 wide with a gap of 5: the second starts at 100. The
        // selection frame starts 2 pixels earlier and is 4 larger, so it shows 2 pixels on every
        // side.
        QCOMPARE(Thumb(n)->geometry(), QRect((n - 1) * 95 + 5, 5, 90, 90));
        QCOMPARE(Frame(n)->geometry(), QRect((n - 1) * 95 + 3, 3, 94, 94));
        QCOMPARE(Frame(n)->isVisible(), n == 1);
        // A 64 x 128 picture scaled into the 90 x 90 box keeps its proportions: 128 becomes 90 and
        // 64 becomes 45.
        QCOMPARE(Thumb(n)->pixmap().size(), QSize(45, 90));
    }
    QCOMPARE(m_viewer->SelectedIndex(), 0);
    QVERIFY(ShowsPicture());
    QCOMPARE(m_viewer->StatusText(), QStringLiteral("64 x 128 JPEG Image"));

    QWidget *strip = m_viewer->findChild<QWidget *>(QStringLiteral("ScrollBoxThumbs"));
    // The selection stops at both ends instead of wrapping round: Left at index 0 stays there, and
    // further keys at index 2 must leave the large picture unchanged too.
    QTest::keyClick(strip, Qt::Key_Left);
    QCOMPARE(m_viewer->SelectedIndex(), 0);
    QTest::keyClick(strip, Qt::Key_Right);
    QTest::keyClick(strip, Qt::Key_PageDown);
    QCOMPARE(m_viewer->SelectedIndex(), 2);
    QVERIFY(Frame(3)->isVisible());
    QVERIFY(!Frame(1)->isVisible());
    const QImage last = MainImage();
    QTest::keyClick(strip, Qt::Key_Right);
    QTest::keyClick(strip, Qt::Key_Down);
    QCOMPARE(m_viewer->SelectedIndex(), 2);
    QCOMPARE(MainImage(), last);
    QTest::keyClick(strip, Qt::Key_Up);
    QCOMPARE(m_viewer->SelectedIndex(), 1);
    SaveShot(*m_viewer, QStringLiteral("screenshots"));
}

void TestScreenshotViewer::noScreenshots()
{
    // No links were stored for this package, so there is nothing to fetch and the message must be
    // there right after the call, without a wait.
    m_viewer->ShowScreenshots(App(QStringLiteral("org.example.none")));
    auto *wait = m_viewer->findChild<QLabel *>(QStringLiteral("LabelWait"));
    QVERIFY(wait->isVisible());
    QCOMPARE(wait->text(), QStringLiteral("\nNo Screenshots found."));
    QVERIFY(!m_viewer->IsBusy());
    // Rotation needs a shown screenshot.
    m_viewer->findChild<QToolButton *>(QStringLiteral("ButtonRotateCW"))->click();
    QVERIFY(!m_viewer->IsBusy());
}

void TestScreenshotViewer::missingScreenshotIsSkipped()
{
    // The first app puts a picture on screen, so that the check after the second call can prove
    // that it was cleared.
    AddApp(QStringLiteral("org.example.full"), {true});
    AddApp(QStringLiteral("org.example.gaps"), {false, true, false, true});
    m_viewer->ShowScreenshots(App(QStringLiteral("org.example.full")));
    QVERIFY(WaitIdle());
    QCOMPARE(m_viewer->SelectedIndex(), 0);

    m_viewer->ShowScreenshots(App(QStringLiteral("org.example.gaps")));
    // The other app's picture is gone at once.
    QCOMPARE(m_viewer->StatusText(), QString());
    QVERIFY(!ShowsPicture());
    QVERIFY(WaitIdle());
    QVERIFY(!Thumb(1));
    QVERIFY(!Thumb(3));
    QVERIFY(Thumb(2));
    // Positions follow the link's index, not the number of thumbnails made: the second link keeps
    // x = 100 and the fourth x = 290, with the gaps left empty.
    QCOMPARE(Thumb(2)->x(), 100);
    QCOMPARE(Thumb(4)->x(), 290);
    // The first picture that loaded is selected, here link 1, as link 0 failed. The keys below
    // jump over gaps, from 1 to 3 and back, and stay put when only a gap lies ahead.
    QCOMPARE(m_viewer->SelectedIndex(), 1);
    QVERIFY(Frame(2)->isVisible());
    QVERIFY(!m_viewer->StatusText().isEmpty());

    QWidget *strip = m_viewer->findChild<QWidget *>(QStringLiteral("ScrollBoxThumbs"));
    QTest::keyClick(strip, Qt::Key_Right);
    QCOMPARE(m_viewer->SelectedIndex(), 3);
    QTest::keyClick(strip, Qt::Key_Right);
    QCOMPARE(m_viewer->SelectedIndex(), 3);
    QTest::keyClick(strip, Qt::Key_Left);
    QCOMPARE(m_viewer->SelectedIndex(), 1);
    QTest::keyClick(strip, Qt::Key_Left);
    QCOMPARE(m_viewer->SelectedIndex(), 1);
}

void TestScreenshotViewer::clickScrollsStrip()
{
    AddApp(QStringLiteral("org.example.five"), {true, true, true, true, true});
    m_viewer->resize(300, 400);
    m_viewer->ShowScreenshots(App(QStringLiteral("org.example.five")));
    QVERIFY(QTest::qWaitForWindowExposed(m_viewer.get()));
    QVERIFY(WaitIdle());
    auto *strip = m_viewer->findChild<QScrollArea *>(QStringLiteral("ScrollBoxThumbs"));
    const int view = strip->viewport()->width();
    // The fourth thumbnail ends at 3 * 95 + 5 + 90 = 380. The view has to be narrower than that,
    // or the click would have no reason to scroll.
    QVERIFY(view < 4 * 95);
    QTest::mouseClick(Thumb(4), Qt::LeftButton, {}, QPoint(45, 45));
    QCOMPARE(m_viewer->SelectedIndex(), 3);
    // The frame of the fourth thumbnail ends at 285 + 3 + 94 = 382. The strip scrolls just far
    // enough to put that edge at the right end of the view; with a view of 280 that is 102.
    QCOMPARE(strip->horizontalScrollBar()->value(), 3 * 95 + 97 - view);
    QTest::mouseClick(Thumb(1), Qt::LeftButton, {}, QPoint(45, 45));
    QCOMPARE(strip->horizontalScrollBar()->value(), 0);
}

void TestScreenshotViewer::zoomModes()
{
    AddApp(QStringLiteral("org.example.small"), {true}, QSize(32, 64));
    AddApp(QStringLiteral("org.example.other"), {true}, QSize(64, 32));
    m_viewer->ShowScreenshots(App(QStringLiteral("org.example.small")));
    QVERIFY(QTest::qWaitForWindowExposed(m_viewer.get()));
    QVERIFY(WaitIdle());
    QWidget *image = m_viewer->findChild<QWidget *>(QStringLiteral("ImageMain"));
    auto *actual = m_viewer->findChild<QToolButton *>(QStringLiteral("ButtonZoomActual"));
    auto *fit = m_viewer->findChild<QToolButton *>(QStringLiteral("ButtonZoomFit"));
    // The whole picture first.
    QVERIFY(!fit->isEnabled());
    actual->click();
    QVERIFY(!actual->isEnabled());

    // At 1:1 the small picture keeps its pixels, one to one of the screen (also at a scale
    // factor): a 32-pixel-wide run of colour in the middle row.
    const qreal ratio = image->devicePixelRatioF();
    // Measures the drawn width in device pixels. The left end of the middle row serves as the
    // reference colour, and the row ten pixels lower lies in the picture's lower half, clear of
    // the light quadrant.
    auto shownWidth = [&] {
        const QImage shot = image->grab().toImage();
        const QRgb background = shot.pixel(0, shot.height() / 2);
        int width = 0;
        for (int x = 0; x < shot.width(); ++x)
            width += shot.pixel(x, shot.height() / 2 + 10) != background;
        return width;
    };
    QCOMPARE(shownWidth(), 32);
    fit->click();
    QVERIFY(actual->isEnabled());
    QVERIFY(!fit->isEnabled());
    // Fitted: as tall as the view, half as wide, also after a resize.
    const auto deviceHeight = [&] { return int(image->height() * ratio); };
    QCOMPARE(shownWidth(), deviceHeight() / 2);
    m_viewer->resize(500, 700);
    // The new size reaches the image through the event loop, so the comparison is retried until it
    // holds.
    QTRY_COMPARE(shownWidth(), deviceHeight() / 2);

    m_viewer->ShowScreenshots(App(QStringLiteral("org.example.other")));
    QVERIFY(WaitIdle());
    QVERIFY(!fit->isEnabled());
    // This picture is twice as wide as high, so either side of the view may set the limit. A view
    // of 480 x 500 gives min(480, 1000) = 480.
    QCOMPARE(shownWidth(), std::min(int(image->width() * ratio), deviceHeight() * 2));

    // A picture larger than the view scrolls at 1:1, and fits without scrolling.
    AddApp(QStringLiteral("org.example.large"), {true}, QSize(1600, 1200));
    m_viewer->ShowScreenshots(App(QStringLiteral("org.example.large")));
    QVERIFY(WaitIdle());
    auto *scroll = m_viewer->findChild<QScrollArea *>(QStringLiteral("ScrollBoxImage"));
    QVERIFY(!fit->isEnabled());
    QCOMPARE(scroll->horizontalScrollBar()->maximum(), 0);
    actual->click();
    QTRY_VERIFY(scroll->horizontalScrollBar()->maximum() > 0);
    // Widget sizes are in logical units, so at a scale factor of 2 the 1600 x 1200 picture takes
    // 800 x 600.
    QCOMPARE(image->size(), (QSizeF(1600, 1200) / ratio).toSize());
    fit->click();
    QTRY_COMPARE(scroll->horizontalScrollBar()->maximum(), 0);
}

void TestScreenshotViewer::rotateAndBack()
{
    AddApp(QStringLiteral("org.example.turn"), {true, true});
    m_viewer->ShowScreenshots(App(QStringLiteral("org.example.turn")));
    QVERIFY(WaitIdle());
    QTest::keyClick(m_viewer.get(), Qt::Key_Right);
    QCOMPARE(m_viewer->SelectedIndex(), 1);
    QByteArray before;
    // Read from the store, not from the window: a turn must change the saved picture as well as
    // what is shown.
    QVERIFY(m_shots->LoadScreenshot(QStringLiteral("shots/org.example.turn/1.jpg"), before));
    const QImage original = QImage::fromData(before);
    const QImage thumbBefore = Thumb(2)->pixmap().toImage();

    m_viewer->findChild<QToolButton *>(QStringLiteral("ButtonRotateCW"))->click();
    QVERIFY(WaitIdle());
    QCOMPARE(m_viewer->StatusText(), QStringLiteral("128 x 64 JPEG Image"));
    QCOMPARE(Thumb(2)->pixmap().size(), QSize(90, 45));
    QByteArray turned;
    QVERIFY(m_shots->LoadScreenshot(QStringLiteral("shots/org.example.turn/1.jpg"), turned));
    // The light quadrant went from the top left to the top right.
    const QImage turnedImage = QImage::fromData(turned);
    QCOMPARE(turnedImage.size(), QSize(128, 64));
    // A clockwise turn moves the point (x, y) to (127 - y, x). The light area, x below 32 and y
    // below 64, lands at x from 64 to 127 and y below 32, so (100, 16) is light and (20, 16) is
    // coloured.
    QVERIFY(qGray(turnedImage.pixel(100, 16)) > 230);
    QVERIFY(qGray(turnedImage.pixel(20, 16)) < 230);

    m_viewer->findChild<QToolButton *>(QStringLiteral("ButtonRotateCCW"))->click();
    QVERIFY(WaitIdle());
    QByteArray after;
    QVERIFY(m_shots->LoadScreenshot(QStringLiteral("shots/org.example.turn/1.jpg"), after));
    // Decoded pixels are compared, not file bytes. Two opposite turns must give back the same
    // pixels exactly, so a turn that loses picture quality would fail here.
    QCOMPARE(QImage::fromData(after), original);
    QCOMPARE(m_viewer->StatusText(), QStringLiteral("64 x 128 JPEG Image"));
    QCOMPARE(Thumb(2)->pixmap().size(), thumbBefore.size());
    QCOMPARE(m_viewer->SelectedIndex(), 1);
}

void TestScreenshotViewer::cancelledFillLeavesViewerUsable()
{
    AddApp(QStringLiteral("org.example.many"), {true, true, true, true, true, true});
    AddApp(QStringLiteral("org.example.next"), {true, true});
    // Cancel while the worker waits on its first report: it never starts the third screenshot.
    connect(m_viewer.get(), &ScreenshotViewer::FillProgress, m_viewer.get(), [&](int index) {
        if (index == 0)
            m_viewer->findChild<QPushButton *>(QStringLiteral("ButtonCancel"))->click();
    });
    QSignalSpy loading(m_viewer.get(), &ScreenshotViewer::LoadingChanged);
    m_viewer->ShowScreenshots(App(QStringLiteral("org.example.many")));
    QVERIFY(WaitIdle());
    QCOMPARE(loading.size(), 2);
    QCOMPARE(loading.last().at(0).toBool(), false);
    // The first thumbnail is left unchecked, since the cancel comes during the report for index 0.
    for (int n = 2; n <= 6; ++n)
        QVERIFY(!Thumb(n));
    for (const QString &request : m_server->Requests())
        QVERIFY2(!request.contains(QLatin1String("org.example.many/2")), qPrintable(request));
    QVERIFY(!m_viewer->findChild<QPushButton *>(QStringLiteral("ButtonCancel"))->isVisible());
    QCOMPARE(m_viewer->findChild<QLabel *>(QStringLiteral("LabelProgress"))->text(), QStringLiteral("Cancelled."));

    // A lambda cannot be named for disconnecting, so the null slot removes the signal's
    // connections to this receiver. Otherwise the next fill would be cancelled at index 0 as well.
    disconnect(m_viewer.get(), &ScreenshotViewer::FillProgress, m_viewer.get(), nullptr);
    m_viewer->ShowScreenshots(App(QStringLiteral("org.example.next")));
    QVERIFY(WaitIdle());
    QVERIFY(Thumb(1));
    QVERIFY(Thumb(2));
    QCOMPARE(m_viewer->SelectedIndex(), 0);
    QVERIFY(m_viewer->findChild<QLabel *>(QStringLiteral("LabelProgress"))->text().isEmpty());
}

void TestScreenshotViewer::cancelEndsHangingDownload()
{
    MuteServer mute;
    QStringList links{QStringLiteral("https://%1/hang/0.jpg").arg(mute.Host())};
    m_play->SaveScreenshotLinks(QStringLiteral("org.example.hangs"), links);
    AddApp(QStringLiteral("org.example.after"), {true});
    auto *cancel = m_viewer->findChild<QPushButton *>(QStringLiteral("ButtonCancel"));
    // Set before the show, so that the click comes while the download is waiting for an answer. It
    // runs from the event processing of the wait below.
    mute.OnConnection = [&] { cancel->click(); };

    m_viewer->ShowScreenshots(App(QStringLiteral("org.example.hangs")));
    QVERIFY(cancel->isVisible());
    // Far below the transfer's own time-out: the stop request ends the transfer itself.
    QVERIFY(QTest::qWaitFor([&] { return !m_viewer->IsBusy(); }, 30000));
    // A single connection shows that the cancelled download was not tried again, and the store
    // must hold no file for it.
    QCOMPARE(mute.Connections(), 1);
    QVERIFY(!Thumb(1));
    QVERIFY(!m_shots->ScreenshotExists(QStringLiteral("hang/0.jpg")));

    m_viewer->ShowScreenshots(App(QStringLiteral("org.example.after")));
    QVERIFY(WaitIdle());
    QVERIFY(Thumb(1));
    QVERIFY(ShowsPicture());
}

void TestScreenshotViewer::secondShowDuringFill()
{
    AddApp(QStringLiteral("org.example.first"), {true, true, true, true});
    AddApp(QStringLiteral("org.example.second"), {true, true, true});
    // A second call from inside the fill (as the details window's button or the ribbon could
    // make it), and a third straight after.
    bool again = true;
    connect(m_viewer.get(), &ScreenshotViewer::FillProgress, m_viewer.get(), [&](int index) {
        // The second fill reports index 1 too; without the flag each such report would start yet
        // another show.
        if (index == 1 && again) {
            again = false;
            m_viewer->ShowScreenshots(App(QStringLiteral("org.example.second")));
        }
    });
    QSignalSpy loading(m_viewer.get(), &ScreenshotViewer::LoadingChanged);
    m_viewer->ShowScreenshots(App(QStringLiteral("org.example.first")));
    QVERIFY(QTest::qWaitFor([&] { return !again; }, 30000));
    m_viewer->ShowScreenshots(App(QStringLiteral("org.example.second")));
    QVERIFY(WaitIdle());
    QCOMPARE(m_viewer->App().PackageName, QStringLiteral("org.example.second"));
    for (int n = 1; n <= 3; ++n)
        QVERIFY(Thumb(n));
    // The first app has four screenshots and the second three, so a fourth thumbnail could only be
    // left over from the first.
    QVERIFY(!Thumb(4));
    QCOMPARE(m_viewer->SelectedIndex(), 0);
    QCOMPARE(loading.last().at(0).toBool(), false);
    // findChild stops at one match, so the labels are counted as well, to catch duplicates left by
    // an overlapping fill.
    QCOMPARE(m_viewer->findChildren<QLabel *>(QRegularExpression(QStringLiteral("^ImageThumb"))).size(), 3);
}

void TestScreenshotViewer::escapeClearsStrip()
{
    m_settings->SetRememberWinPos(true);
    AddApp(QStringLiteral("org.example.esc"), {true, true});
    m_viewer->ShowScreenshots(App(QStringLiteral("org.example.esc")));
    QVERIFY(QTest::qWaitForWindowExposed(m_viewer.get()));
    QVERIFY(WaitIdle());
    // Differs from the 700 x 600 set in init, so the saved size must come from the window as it
    // was when closed.
    m_viewer->resize(640, 480);
    QTest::keyClick(m_viewer->findChild<QWidget *>(QStringLiteral("ScrollBoxThumbs")), Qt::Key_Escape);
    QVERIFY(!m_viewer->isVisible());
    QVERIFY(!Thumb(1));
    // With the strip cleared nothing is selected, which the index shows as -1.
    QCOMPARE(m_viewer->SelectedIndex(), -1);
    const WindowPosition saved = m_settings->LoadScreenshotsPosition(QSize(1920, 1080));
    QCOMPARE(QSize(saved.Width, saved.Height), QSize(640, 480));
}

// Expands to a main that creates the application object and runs the class. The moc file has to be
// included after it because a class with Q_OBJECT is defined in a source file here, not in a
// header.
QTEST_MAIN(TestScreenshotViewer)
#include "tst_screenshot_viewer.moc"
