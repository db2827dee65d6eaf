/*
 * Tests the screenshot store against real SQLite files, a local server and the jpegtran tool.
 * Tests that need a store build a Fixture, which makes a temporary folder the current directory,
 * then call its Open and put rows in directly with PutRow, lay out files with WriteFile, or save
 * links for the server to answer. They then read the results back through the store's own loaders
 * or through plain SQL, so a wrong column or a second row shows as well as wrong image bytes. The
 * server is shared by the whole run, while databases and folders last only as long as their
 * Fixture. A Fixture has to be declared before the stores opened from it, because they refer to
 * its StoreDetails.
 */
#include "store/screenshot_store.h"

#include "common/sqlite_db.h"
#include "fixtures/apk_builder.h"
#include "fixtures/bound_query.h"
#include "fixtures/image_bytes.h"
#include "fixtures/store_server.h"
#include "store/store_details.h"
#include "common/image_type.h"
#include "image_codecs.h"
#include "store/screenshot_cache.h"

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

const QByteArray Rotated = QByteArrayLiteral("rotated");

// A working folder that is the current directory while the test runs, as the program keeps
// its databases there; the stores are opened with their default folder.
class Fixture
{
public:
    // The old directory is read in the initializer, before the body changes it. tmp is declared
    // ahead of previous, so the folder already exists when its path is used here.
    Fixture() : previous(QDir::currentPath()) { QDir::setCurrent(tmp.path()); }
    // Runs before the members are destroyed, so the process has left the temporary folder by the
    // time tmp removes it.
    ~Fixture() { QDir::setCurrent(previous); }

    // Can be called repeatedly in one test: the stores then share one StoreDetails and work on the
    // same folder, which is how a test closes a store and opens it again on the data it left.
    std::unique_ptr<ScreenshotStore> Open(const QString &caFile = QString())
    {
        // Created on the first call, not in the constructor, so play is null until Open has run.
        // Tests that save links through play must open a store first.
        if (!play)
            play = std::make_unique<StoreDetails>();
        return std::make_unique<ScreenshotStore>(*play, QString(), caFile);
    }
    QString Path(const QString &relative) const { return tmp.filePath(relative); }

    // Members are destroyed in reverse order, so play goes before the folder is deleted.
    QTemporaryDir tmp;
    QString previous;
    std::unique_ptr<StoreDetails> play;
};

// Restores an environment variable when the test ends, also after a failed check.
class EnvGuard
{
public:
    // Keeps the pointer, not a copy of the name, so the name has to outlive the guard; the callers
    // pass literals. Construct it before changing the variable, or the changed value is what gets
    // restored.
    explicit EnvGuard(const char *name) : m_name(name), m_old(qgetenv(name)) {}
    ~EnvGuard() { qputenv(m_name, m_old); }

private:
    const char *m_name;
    QByteArray m_old;
};

// Four quadrants of different colours, so that a turn in the wrong direction shows.
QImage Quadrants(const QSize &size)
{
    QImage image(size, QImage::Format_RGB32);
    const QRgb colours[2][2] = {{qRgb(255, 0, 0), qRgb(0, 255, 0)}, {qRgb(0, 0, 255), qRgb(255, 255, 0)}};
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, colours[y * 2 / size.height()][x * 2 / size.width()]);
    return image;
}

// QBuffer writes straight into the byte array, so the bytes are complete after save without
// closing the buffer.
QByteArray Encoded(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

QImage Decoded(QByteArray bytes)
{
    return LoadImageAsBitmap(bytes);
}

// Compares channel by channel, since JPEG decoding can shift values a little. A difference of 39
// still passes and 40 does not; alpha is ignored.
bool Near(QRgb a, QRgb b)
{
    return qAbs(qRed(a) - qRed(b)) < 40 && qAbs(qGreen(a) - qGreen(b)) < 40 && qAbs(qBlue(a) - qBlue(b)) < 40;
}

// Goes round the store's own download and import, so a test can hold any bytes under any name,
// even ones that are no image. The thumbnail column is not set, so LoadScreenshotThumb has nothing
// to give until MakeThumbnail or a rotation fills it.
void PutRow(ScreenshotStore &shots, const QString &fileName, const QByteArray &bytes)
{
    Sqlite::Statement st = shots.connection().Prepare(
        QStringLiteral("INSERT INTO Screenshots(FileName, PackageName, Screenshot, ImageType) VALUES (?, '', ?, ?)"));
    // Parameters are counted from 1, while result columns, as in Blob(0) below, are counted from
    // 0.
    st.Bind(1, fileName);
    st.Bind(2, bytes);
    st.Bind(3, ImageTypeName(DetectImageType(bytes)));
    st.Step();
}

// A column name cannot be a bound parameter in SQL, so it is pasted into the text and must come
// from the test itself; the file name is bound.
QVariant Field(ScreenshotStore &shots, const QString &column, const QString &fileName)
{
    return BoundQuery(shots.connection(), QStringLiteral("SELECT %1 FROM Screenshots WHERE FileName = ?").arg(column),
                      {fileName});
}

// Every stored image under the name, so that a second row shows.
QList<QByteArray> AllScreenshots(ScreenshotStore &shots, const QString &fileName)
{
    Sqlite::Statement st = shots.connection().Prepare(QStringLiteral("SELECT Screenshot FROM Screenshots WHERE FileName = ?"));
    st.Bind(1, fileName);
    QList<QByteArray> images;
    while (st.Step())
        images << st.Blob(0);
    return images;
}

// A failed load gives an empty array, so comparing the result with a real image fails instead of
// passing by accident.
QByteArray Screenshot(ScreenshotStore &shots, const QString &fileName)
{
    QByteArray bytes;
    if (!shots.LoadScreenshot(fileName, bytes))
        return {};
    return bytes;
}

// Returns the invalid size (-1, -1) when there is no thumbnail or it is not a JPEG, so one size
// comparison also checks that it exists and has the right format.
QSize ThumbSize(ScreenshotStore &shots, const QString &fileName)
{
    QByteArray thumb;
    if (!shots.LoadScreenshotThumb(fileName, thumb) || DetectImageType(thumb) != ImageTypeJpeg)
        return {};
    return Decoded(thumb).size();
}

// The check macros return only from this helper: a failure is recorded, but the calling test runs
// on. They also need a function that returns void.
void WriteFile(const QString &path, const QByteArray &bytes, bool executable = false)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(bytes), bytes.size());
    // Closed first, so the content is flushed and no write handle is left open when a script is
    // later executed; Linux refuses to run a file that is open for writing.
    f.close();
    if (executable)
        QVERIFY(f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
}

} // namespace

// Qt Test calls the private slots in the order declared here and runs a test once for each row of
// its _data slot. initTestCase and cleanupTestCase run once, around all the others.
class TestScreenshots : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void thumbnail_data();
    void thumbnail();
    void undecodableImageIsLeftAlone();
    void screenshotFileName_data();
    void screenshotFileName();

    void rotateJpegIsLossless();
    void rotatePng_data();
    void rotatePng();
    void rotateGifStoresPng();
    void brokenJpegtranKeepsScreenshot_data();
    void brokenJpegtranKeepsScreenshot();
    void jpegtranOnlyFromAbsolutePath_data();
    void jpegtranOnlyFromAbsolutePath();

    void importsOldFolder();
    void importNeverFollowsLinks();
    void importErrorKeepsRowsAndFolder();

    void downloadScreenshot_data();
    void downloadScreenshot();
    void fullDiskDuringDownloadKeepsEarlierRows();
    void cacheScreenshotsOfPackage();

private:
    // Served files and the list of requests outlast a single test, so tests use their own path
    // prefixes, such as cache/ and full/, to keep out of each other's way.
    std::unique_ptr<StoreServer> m_server;
};

void TestScreenshots::initTestCase()
{
    // A failure here stops the whole run, which is clearer than several rotation tests failing
    // later for want of the tool.
    QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("jpegtran")).isEmpty(), "jpegtran is not on the PATH");
    m_server = std::make_unique<StoreServer>();
}

void TestScreenshots::cleanupTestCase()
{
    m_server.reset();
}

// The expected sizes fit the image into 90 by 90 with its proportions kept: 100x50 is scaled by
// 0.9 to 90x45, and 3x2 by 30 to 90x60.
void TestScreenshots::thumbnail_data()
{
    QTest::addColumn<QByteArray>("image");
    QTest::addColumn<QSize>("expected");
    QTest::newRow("wide png") << ImageBytes(QSize(100, 50), Qt::red, "PNG") << QSize(90, 45);
    QTest::newRow("tall jpeg") << ImageBytes(QSize(50, 100), Qt::blue, "JPEG") << QSize(45, 90);
    QTest::newRow("small square bmp is enlarged") << ImageBytes(QSize(30, 30), Qt::green, "BMP") << QSize(90, 90);
    QTest::newRow("gif") << Gif3x2 << QSize(90, 60);
    // Scaled exactly, the short side would be 10 * 90 / 2000 = 0.45 pixels. It has to come out as
    // 1, as an image without height could not be stored.
    QTest::newRow("very wide") << ImageBytes(QSize(2000, 10), Qt::red, "PNG") << QSize(90, 1);
    QTest::newRow("very tall") << ImageBytes(QSize(10, 2000), Qt::red, "PNG") << QSize(1, 90);
}

void TestScreenshots::thumbnail()
{
    QFETCH(QByteArray, image);
    QFETCH(QSize, expected);
    Fixture fx;
    auto shots = fx.Open();
    PutRow(*shots, QStringLiteral("a"), image);
    QVERIFY(shots->MakeThumbnail(QStringLiteral("a")));
    QCOMPARE(ThumbSize(*shots, QStringLiteral("a")), expected);
    // Making the thumbnail must leave the full image byte for byte as it was.
    QCOMPARE(Screenshot(*shots, QStringLiteral("a")), image);
}

void TestScreenshots::undecodableImageIsLeftAlone()
{
    // Passes the byte test, but no decoder reads it.
    const QByteArray broken = QByteArrayLiteral("\xFF\xD8 not really a picture \xFF\xD9");
    Fixture fx;
    auto shots = fx.Open();
    PutRow(*shots, QStringLiteral("b"), broken);
    QVERIFY(!shots->MakeThumbnail(QStringLiteral("b")));
    QVERIFY(!shots->RotateScreenshot(QStringLiteral("b"), true));
    QCOMPARE(Screenshot(*shots, QStringLiteral("b")), broken);
    // Filled beforehand to show that the call empties it: when the row exists but holds no
    // thumbnail, the result is false and the old content is gone.
    QByteArray thumb = "old";
    QVERIFY(!shots->LoadScreenshotThumb(QStringLiteral("b"), thumb));
    QVERIFY(thumb.isEmpty());

    QVERIFY(!shots->MakeThumbnail(QStringLiteral("missing")));
    QVERIFY(!shots->RotateScreenshot(QStringLiteral("missing"), false));
    // The opposite of the thumbnail case above: for a name with no row, LoadScreenshot returns
    // false and leaves the caller's bytes alone.
    QByteArray untouched = "keep";
    QVERIFY(!shots->LoadScreenshot(QStringLiteral("missing"), untouched));
    QCOMPARE(untouched, QByteArray("keep"));
}

void TestScreenshots::screenshotFileName_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("expected");
    QTest::newRow("store link") << "https://lh3.ggpht.com/Xy_z-1AbC" << "Xy_z-1AbC";
    QTest::newRow("deeper path kept") << "https://lh3.googleusercontent.com/a/b/c" << "a/b/c";
    QTest::newRow("two-character host") << "https://ab/shot" << "shot";
    QTest::newRow("one-character host") << "https://a/dir/shot" << "shot";
    QTest::newRow("loopback with port") << "https://localhost:4443/shots/one" << "shots/one";
    // With no slash to find, the text from index 10 itself is the name, which cuts "ex" off the
    // host.
    QTest::newRow("no slash after the host") << "https://example.com" << "ample.com";
    QTest::newRow("exactly ten characters") << "https://ab" << "";
    QTest::newRow("short") << "http:" << "";
    QTest::newRow("empty") << "" << "";
}

void TestScreenshots::screenshotFileName()
{
    QFETCH(QString, link);
    QFETCH(QString, expected);
    QCOMPARE(ScreenshotFileName(link), expected);
}

void TestScreenshots::rotateJpegIsLossless()
{
    // Sides that are multiples of the 16-pixel blocks, so jpegtran turns every block.
    const QByteArray jpeg = Encoded(Quadrants(QSize(64, 32)), "JPEG");
    const QImage before = Decoded(jpeg);
    Fixture fx;
    auto shots = fx.Open();
    PutRow(*shots, QStringLiteral("j"), jpeg);

    QVERIFY(shots->RotateScreenshot(QStringLiteral("j"), true));
    const QByteArray turned = Screenshot(*shots, QStringLiteral("j"));
    QCOMPARE(DetectImageType(turned), int(ImageTypeJpeg));
    const QImage cw = Decoded(turned);
    QCOMPARE(cw.size(), QSize(32, 64));
    // Clockwise: the bottom-left corner comes to the top left.
    QVERIFY(Near(cw.pixel(2, 2), before.pixel(2, 29)));
    QVERIFY(Near(cw.pixel(29, 61), before.pixel(61, 2)));
    // The rotation has to renew the thumbnail too: the turned 32x64 image fits as 45x90.
    QCOMPARE(ThumbSize(*shots, QStringLiteral("j")), QSize(45, 90));
    QCOMPARE(Field(*shots, QStringLiteral("ImageType"), QStringLiteral("j")).toString(), QStringLiteral("JPG"));

    QVERIFY(shots->RotateScreenshot(QStringLiteral("j"), false));
    // Exact equality, not Near: turning back must restore every pixel, which decoding and encoding
    // the JPEG again would not promise.
    QCOMPARE(Decoded(Screenshot(*shots, QStringLiteral("j"))), before);
    QCOMPARE(ThumbSize(*shots, QStringLiteral("j")), QSize(90, 45));
}

void TestScreenshots::rotatePng_data()
{
    QTest::addColumn<bool>("clockwise");
    QTest::addColumn<QPoint>("cornerAfterOneTurn");   // the source pixel that comes to the top left
    // For a 40x20 source, clockwise brings the bottom-left pixel (0, 19) to the top left, and
    // counter-clockwise the top-right pixel (39, 0).
    QTest::newRow("clockwise") << true << QPoint(0, 19);
    QTest::newRow("counter-clockwise") << false << QPoint(39, 0);
}

void TestScreenshots::rotatePng()
{
    QFETCH(bool, clockwise);
    QFETCH(QPoint, cornerAfterOneTurn);
    const QImage source = Quadrants(QSize(40, 20));
    Fixture fx;
    auto shots = fx.Open();
    PutRow(*shots, QStringLiteral("p"), Encoded(source, "PNG"));

    QVERIFY(shots->RotateScreenshot(QStringLiteral("p"), clockwise));
    const QImage once = Decoded(Screenshot(*shots, QStringLiteral("p")));
    QCOMPARE(once.size(), QSize(20, 40));
    QCOMPARE(once.pixel(0, 0), source.pixel(cornerAfterOneTurn));
    QCOMPARE(ThumbSize(*shots, QStringLiteral("p")), QSize(45, 90));

    // Together with the turn above this makes four, a full circle, so the picture must equal the
    // source again.
    for (int i = 0; i < 3; ++i)
        QVERIFY(shots->RotateScreenshot(QStringLiteral("p"), clockwise));
    const QByteArray after = Screenshot(*shots, QStringLiteral("p"));
    QCOMPARE(DetectImageType(after), int(ImageTypePng));
    // The decoder may choose another pixel format, and images in different formats can compare
    // unequal even with the same colours, so both sides are brought to RGB32.
    QCOMPARE(Decoded(after).convertToFormat(QImage::Format_RGB32), source);
    QCOMPARE(Field(*shots, QStringLiteral("ImageType"), QStringLiteral("p")).toString(), QStringLiteral("PNG"));
}

void TestScreenshots::rotateGifStoresPng()
{
    Fixture fx;
    auto shots = fx.Open();
    PutRow(*shots, QStringLiteral("g"), Gif3x2);

    QVERIFY(shots->RotateScreenshot(QStringLiteral("g"), true));
    QByteArray bytes = Screenshot(*shots, QStringLiteral("g"));
    QCOMPARE(DetectImageType(bytes), int(ImageTypePng));
    QCOMPARE(Decoded(bytes).size(), QSize(2, 3));
    // The ImageType column keeps the kind the row was first stored with, although the bytes are
    // now a PNG. Code that needs the real format must look at the bytes.
    QCOMPARE(Field(*shots, QStringLiteral("ImageType"), QStringLiteral("g")).toString(), QStringLiteral("GIF"));

    // The kind stays GIF, so the next turn again decodes by the bytes.
    QVERIFY(shots->RotateScreenshot(QStringLiteral("g"), true));
    bytes = Screenshot(*shots, QStringLiteral("g"));
    QCOMPARE(DetectImageType(bytes), int(ImageTypePng));
    QCOMPARE(Decoded(bytes).size(), QSize(3, 2));
    // After two quarter turns, pixel (1, 1) holds what was at (3 - 1 - 1, 2 - 1 - 1) = (1, 0) in
    // the 3x2 source, so this checks the direction of the turns, which the size alone cannot.
    QCOMPARE(Decoded(bytes).pixel(1, 1), qRgb(255, 0, 0));
}

// The rows cover the ways the tool can fail: it cannot be started, reports an error, dies from a
// signal, or claims success with unusable output. The exit code and the output both have to be
// checked, as some rows are wrong in only one of them.
void TestScreenshots::brokenJpegtranKeepsScreenshot_data()
{
    QTest::addColumn<QByteArray>("script");   // empty: no jpegtran at all
    QTest::addColumn<bool>("cancelled");      // the rotation is cancelled while the tool runs
    QTest::newRow("missing") << QByteArray() << false;
    QTest::newRow("exits with 1") << QByteArray("#!/bin/sh\nexit 1\n") << false;
    QTest::newRow("killed") << QByteArray("#!/bin/sh\nkill -9 $$\n") << false;
    // The -f test skips switches and names that do not exist, so the script overwrites just those
    // arguments that are files already, the input among them.
    QTest::newRow("writes garbage, exits 0")
        << QByteArray("#!/bin/sh\nfor f in \"$@\"; do [ -f \"$f\" ] && printf 'garbage' > \"$f\"; done\nexit 0\n") << false;
    // Copies the input (the last argument) over the other files, so the output looks right.
    QTest::newRow("writes a jpeg, exits 1")
        << QByteArray("#!/bin/sh\nfor f in \"$@\"; do last=$f; done\n"
                      "for f in \"$@\"; do [ -f \"$f\" ] && [ \"$f\" != \"$last\" ] && cat \"$last\" > \"$f\"; done\nexit 1\n") << false;
    QTest::newRow("empties the files, exits 0")
        << QByteArray("#!/bin/sh\nfor f in \"$@\"; do [ -f \"$f\" ] && : > \"$f\"; done\nexit 0\n") << false;
    // Would give a complete JPEG (the input) after a while, but is ended first.
    QTest::newRow("cancelled while it runs")
        << QByteArray("#!/bin/sh\nsleep 2\nfor f in \"$@\"; do last=$f; done\n"
                      "for f in \"$@\"; do [ -f \"$f\" ] && [ \"$f\" != \"$last\" ] && cat \"$last\" > \"$f\"; done\nexit 0\n")
        << true;
}

void TestScreenshots::brokenJpegtranKeepsScreenshot()
{
    QFETCH(QByteArray, script);
    QFETCH(bool, cancelled);
    Fixture fx;
    const QString fakeDir = fx.Path(QStringLiteral("fakebin"));
    QVERIFY(QDir().mkpath(fakeDir));
    if (!script.isEmpty())
        WriteFile(fakeDir + QStringLiteral("/jpegtran"), script, true);

    const QByteArray jpeg = Encoded(Quadrants(QSize(64, 32)), "JPEG");
    auto shots = fx.Open();
    PutRow(*shots, QStringLiteral("j"), jpeg);
    // Done while PATH is still untouched, to have a thumbnail that the failed rotation could
    // damage.
    QVERIFY(shots->MakeThumbnail(QStringLiteral("j")));
    QByteArray thumbBefore;
    QVERIFY(shots->LoadScreenshotThumb(QStringLiteral("j"), thumbBefore));

    EnvGuard path("PATH");
    // With no script, PATH is the empty folder alone, so the real jpegtran cannot be found.
    // Otherwise the folder goes in front: the fake is found first, and the script still finds cat
    // and sleep behind it.
    qputenv("PATH", script.isEmpty() ? fakeDir.toLocal8Bit() : fakeDir.toLocal8Bit() + ':' + qgetenv("PATH"));
    QVERIFY(!shots->RotateScreenshot(QStringLiteral("j"), true, [cancelled] { return cancelled; }));
    // A failed rotation is all or nothing: neither the image nor its thumbnail may change, or the
    // two would no longer match.
    QCOMPARE(Screenshot(*shots, QStringLiteral("j")), jpeg);
    QByteArray thumbAfter;
    QVERIFY(shots->LoadScreenshotThumb(QStringLiteral("j"), thumbAfter));
    QCOMPARE(thumbAfter, thumbBefore);
}

// On Unix both "." and an empty entry in PATH mean the current directory, which is where the test
// puts its fake tool.
void TestScreenshots::jpegtranOnlyFromAbsolutePath_data()
{
    QTest::addColumn<QByteArray>("pathPrefix");
    QTest::newRow("not on the PATH") << QByteArray();
    QTest::newRow("dot first on the PATH") << QByteArray(".:");
    QTest::newRow("empty entry first on the PATH") << QByteArray(":");
}

void TestScreenshots::jpegtranOnlyFromAbsolutePath()
{
    QFETCH(QByteArray, pathPrefix);
    Fixture fx;
    // The Fixture has made this folder the current directory. Running this fake would leave
    // garbage as output and make the rotation fail, so success below means that the real tool was
    // used.
    WriteFile(fx.Path(QStringLiteral("jpegtran")),
              "#!/bin/sh\nfor f in \"$@\"; do [ -f \"$f\" ] && printf 'garbage' > \"$f\"; done\nexit 0\n", true);
    EnvGuard path("PATH");
    qputenv("PATH", pathPrefix + qgetenv("PATH"));

    const QByteArray jpeg = Encoded(Quadrants(QSize(64, 32)), "JPEG");
    auto shots = fx.Open();
    PutRow(*shots, QStringLiteral("j"), jpeg);
    QVERIFY(shots->RotateScreenshot(QStringLiteral("j"), false));
    QCOMPARE(Decoded(Screenshot(*shots, QStringLiteral("j"))).size(), QSize(32, 64));
}

void TestScreenshots::importsOldFolder()
{
    Fixture fx;
    const QByteArray storedBefore = ImageBytes(QSize(8, 8), Qt::black, "PNG");
    {
        auto shots = fx.Open();
        QVERIFY(!shots->HasOldScreenshotFolder());
        PutRow(*shots, QStringLiteral("stored.png"), storedBefore);
    }

    const QByteArray shot1 = ImageBytes(QSize(20, 10), Qt::red, "PNG");
    const QByteArray thumb1 = ImageBytes(QSize(90, 45), Qt::red, "JPEG");
    const QByteArray shot2 = ImageBytes(QSize(10, 20), Qt::blue, "JPEG");
    const QByteArray direct = ImageBytes(QSize(5, 5), Qt::green, "BMP");
    const QByteArray deep = ImageBytes(QSize(6, 6), Qt::yellow, "PNG");
    const QString base = fx.Path(QStringLiteral("Screenshots/"));
    WriteFile(base + QStringLiteral("com.a/shot1"), shot1);
    WriteFile(base + QStringLiteral("com.a/shot1_90x90"), thumb1);
    WriteFile(base + QStringLiteral("com.a/shot2"), shot2);
    WriteFile(base + QStringLiteral("direct"), direct);
    // A thumbnail whose full image is not there: it has nothing to be attached to, so it is kept
    // as a file.
    WriteFile(base + QStringLiteral("com.b/orphan_90x90"), thumb1);
    WriteFile(base + QStringLiteral("com.b/shot1"), shot2);          // name taken by com.a, other bytes
    WriteFile(base + QStringLiteral("com.b/shot2"), shot2);          // name taken by com.a, same bytes
    WriteFile(base + QStringLiteral("com.c/stored.png"), shot2);     // name already in the database
    WriteFile(base + QStringLiteral("com.d/sub/deep"), deep);

    // Opening the store imports nothing: that is the caller's decision.
    auto shots = fx.Open();
    QVERIFY(shots->HasOldScreenshotFolder());
    QVERIFY(!shots->ScreenshotExists(QStringLiteral("shot1")));
    QVERIFY(QFileInfo::exists(base + QStringLiteral("com.a/shot1")));

    const ScreenshotStore::MigrationResult result = shots->MigrateScreenshotFolder();
    // The four are shot1, shot2, direct and deep. The thumbnail shot1_90x90 goes into the row of
    // shot1 and is not counted by itself.
    QCOMPARE(result.Imported, 4);
    // The three are the orphan thumbnail, com.b/shot1 and com.c/stored.png. com.b/shot2 is in
    // neither count: its bytes are already held under that name, so its file is simply deleted.
    QCOMPARE(result.Kept, 3);
    QVERIFY(!result.FolderRemoved);

    struct Expectation { const char *name; const char *package; QByteArray bytes; const char *type; };
    // PackageName is the folder path below Screenshots, so it is empty for a file lying directly
    // in it and "com.d/sub" for a nested one. For a name already taken, the earlier row with its
    // bytes must win.
    const Expectation expected[] = {
        {"shot1", "com.a", shot1, "PNG"},
        {"shot2", "com.a", shot2, "JPG"},
        {"direct", "", direct, "BMP"},
        {"deep", "com.d/sub", deep, "PNG"},
        {"stored.png", "", storedBefore, "PNG"},
    };
    for (const Expectation &e : expected) {
        const QString name = QString::fromLatin1(e.name);
        QVERIFY2(shots->ScreenshotExists(name), e.name);
        QCOMPARE(Field(*shots, QStringLiteral("PackageName"), name).toString(), QString::fromLatin1(e.package));
        // Compares the whole list, so a duplicate row under the same name fails even if its bytes
        // are right.
        QCOMPARE(AllScreenshots(*shots, name), QList<QByteArray>{e.bytes});
        QCOMPARE(Field(*shots, QStringLiteral("ImageType"), name).toString(), QString::fromLatin1(e.type));
    }
    QByteArray thumb;
    QVERIFY(shots->LoadScreenshotThumb(QStringLiteral("shot1"), thumb));
    QCOMPARE(thumb, thumb1);
    // The import takes over thumbnails it finds but makes none itself, so without a thumbnail file
    // the column stays NULL.
    QVERIFY(Field(*shots, QStringLiteral("ScreenshotThumb"), QStringLiteral("shot2")).isNull());
    QVERIFY(!shots->LoadScreenshotThumb(QStringLiteral("shot2"), thumb));
    QVERIFY(!shots->ScreenshotExists(QStringLiteral("orphan")));
    QVERIFY(!shots->ScreenshotExists(QStringLiteral("orphan_90x90")));
    QVERIFY(!shots->ScreenshotExists(QStringLiteral("shot1_90x90")));

    // Only files whose bytes are stored went, and only the folders they left empty.
    QStringList left;
    QDirIterator it(base, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext())
        left << QDir(base).relativeFilePath(it.next());
    // The iterator gives no fixed order, so the paths are sorted before they are compared.
    left.sort();
    QCOMPARE(left, QStringList({QStringLiteral("com.b"), QStringLiteral("com.b/orphan_90x90"),
                                QStringLiteral("com.b/shot1"), QStringLiteral("com.c"),
                                QStringLiteral("com.c/stored.png")}));
}

void TestScreenshots::importNeverFollowsLinks()
{
    Fixture fx;
    const QByteArray image = ImageBytes(QSize(4, 4), Qt::red, "PNG");
    const QString elsewhere = fx.Path(QStringLiteral("elsewhere/"));
    WriteFile(elsewhere + QStringLiteral("com.x/shot"), image);
    WriteFile(elsewhere + QStringLiteral("loose"), image);

    // The whole folder is a link.
    QVERIFY(QFile::link(elsewhere, fx.Path(QStringLiteral("Screenshots"))));
    {
        auto shots = fx.Open();
        QVERIFY(!shots->HasOldScreenshotFolder());
        QCOMPARE(shots->MigrateScreenshotFolder().Imported, 0);
        QVERIFY(!shots->ScreenshotExists(QStringLiteral("shot")));
    }
    // Removes the link and not what it points to; the files in elsewhere are needed for the second
    // half.
    QVERIFY(QFile::remove(fx.Path(QStringLiteral("Screenshots"))));

    // A real folder holding a link to a file and a link to a folder.
    const QString base = fx.Path(QStringLiteral("Screenshots/"));
    WriteFile(base + QStringLiteral("com.a/own"), image);
    QVERIFY(QFile::link(elsewhere + QStringLiteral("loose"), base + QStringLiteral("com.a/linked")));
    QVERIFY(QFile::link(elsewhere + QStringLiteral("com.x"), base + QStringLiteral("com.x")));
    auto shots = fx.Open();
    QVERIFY(shots->HasOldScreenshotFolder());
    const ScreenshotStore::MigrationResult result = shots->MigrateScreenshotFolder();
    QCOMPARE(result.Imported, 1);
    // The links stay behind and keep com.a and the base folder from being empty, so the folder
    // cannot go.
    QVERIFY(!result.FolderRemoved);
    QVERIFY(shots->ScreenshotExists(QStringLiteral("own")));
    QVERIFY(!shots->ScreenshotExists(QStringLiteral("linked")));
    QVERIFY(!shots->ScreenshotExists(QStringLiteral("shot")));
    QVERIFY(!QFileInfo::exists(base + QStringLiteral("com.a/own")));
    QVERIFY(QFileInfo(base + QStringLiteral("com.a/linked")).isSymLink());
    QVERIFY(QFileInfo(base + QStringLiteral("com.x")).isSymLink());
    // The targets still have their full size, so the import neither deleted nor emptied anything
    // through the links.
    QCOMPARE(QFileInfo(elsewhere + QStringLiteral("loose")).size(), qint64(image.size()));
    QCOMPARE(QFileInfo(elsewhere + QStringLiteral("com.x/shot")).size(), qint64(image.size()));
}

void TestScreenshots::importErrorKeepsRowsAndFolder()
{
    Fixture fx;
    {
        auto shots = fx.Open();
        // A stand-in for a failing write in the middle of the import.
        shots->connection().Exec(QStringLiteral(
            "CREATE TRIGGER FailBad BEFORE INSERT ON Screenshots WHEN NEW.FileName = 'b' "
            "BEGIN SELECT RAISE(ABORT, 'cannot store b'); END;"));
    }
    const QString base = fx.Path(QStringLiteral("Screenshots/"));
    const QByteArray a = ImageBytes(QSize(4, 4), Qt::red, "PNG");
    const QByteArray b = ImageBytes(QSize(4, 4), Qt::blue, "PNG");
    WriteFile(base + QStringLiteral("p/a"), a);
    WriteFile(base + QStringLiteral("p/b"), b);

    // The store is a temporary inside the expression and is gone once the exception has been
    // caught, so the checks below see only what was committed to the file.
    QVERIFY_THROWS_EXCEPTION(QuillboxError, fx.Open()->MigrateScreenshotFolder());
    // Files are deleted only after the import has gone through. The file of "a" is still there
    // although its row was stored, so a failure never leaves an image without a file or a row.
    QVERIFY(QFileInfo(base + QStringLiteral("p/a")).isFile());
    QVERIFY(QFileInfo(base + QStringLiteral("p/b")).isFile());
    {
        Sqlite::Connection conn;
        conn.Open(fx.Path(QStringLiteral("Screenshots.db3")));
        // The row stored before the failure stays; the error does not roll back the whole import.
        QCOMPARE(conn.QueryValue(QStringLiteral("SELECT Screenshot FROM Screenshots WHERE FileName = 'a'")).toByteArray(), a);
        conn.Exec(QStringLiteral("DROP TRIGGER FailBad"));
    }

    // The next import stores the rest; every file is then held by the database, so the folder goes.
    auto shots = fx.Open();
    const ScreenshotStore::MigrationResult result = shots->MigrateScreenshotFolder();
    // Only "b" is new. "a" is already held with the same bytes, so it counts neither as imported
    // nor as kept, and its file may be deleted.
    QCOMPARE(result.Imported, 1);
    QCOMPARE(result.Kept, 0);
    QVERIFY(result.FolderRemoved);
    QCOMPARE(Screenshot(*shots, QStringLiteral("b")), b);
    QCOMPARE(Screenshot(*shots, QStringLiteral("a")), a);
    QVERIFY(!QFileInfo::exists(base));
}

void TestScreenshots::downloadScreenshot_data()
{
    QTest::addColumn<QString>("served");     // file on the server; empty: no link stored
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("shared");        // the links are stored for a second package too
    QTest::addColumn<bool>("cancelled");     // the download is cancelled
    QTest::addColumn<bool>("stored");
    const QByteArray png = ImageBytes(QSize(60, 120), Qt::red, "PNG");
    QTest::newRow("png image") << "shots/img1" << png << false << false << true;
    QTest::newRow("link shared by two packages") << "shots/img2" << png << true << false << true;
    QTest::newRow("html page") << "shots/page1" << QByteArray("<html><body>Sorry</body></html>\n") << false << false
                               << false;
    // Without its last three bytes the PNG still begins correctly, so looking at the start of the
    // data would not be enough to turn it down.
    QTest::newRow("cut-off image") << "shots/cut1" << png.chopped(3) << false << false << false;
    QTest::newRow("not on the server") << "" << QByteArray() << false << false << false;
    QTest::newRow("cancelled") << "shots/img3" << png << false << true << false;
}

void TestScreenshots::downloadScreenshot()
{
    QFETCH(QString, served);
    QFETCH(QByteArray, body);
    QFETCH(bool, shared);
    QFETCH(bool, cancelled);
    QFETCH(bool, stored);
    Fixture fx;
    auto shots = fx.Open(m_server->CaFile());
    // The list begins with a link other than the wanted one, so the download has to pick the link
    // by its file name and not just take the first.
    QStringList links{m_server->Url(QStringLiteral("/shots/other"))};
    QString fileName = QStringLiteral("shots/none");
    if (!served.isEmpty()) {
        m_server->SetFile(served, body);
        links << m_server->Url(QLatin1Char('/') + served);
        fileName = ScreenshotFileName(links.last());
        // The name derived from the URL must equal the served path, as it is the key for both the
        // download and the row.
        QCOMPARE(fileName, served);
    }
    if (shared) {
        // The first save works on a copy, so the second package gets the list unchanged, whatever
        // the call does with its argument.
        QStringList copy = links;
        fx.play->SaveScreenshotLinks(QStringLiteral("com.example.twin"), copy);
    }
    fx.play->SaveScreenshotLinks(QStringLiteral("com.example.app"), links);

    QCOMPARE(shots->DownloadScreenshot(fileName, [cancelled] { return cancelled; }), stored);
    QCOMPARE(shots->ScreenshotExists(fileName), stored);
    if (!stored)
        return;
    QCOMPARE(Screenshot(*shots, fileName), body);
    // A link of two packages belongs to neither alone.
    QCOMPARE(Field(*shots, QStringLiteral("PackageName"), fileName).toString(),
             shared ? QString() : QStringLiteral("com.example.app"));
    QCOMPARE(Field(*shots, QStringLiteral("ImageType"), fileName).toString(), QStringLiteral("PNG"));
    // The download makes the thumbnail as well: 60x120 scaled by 0.75 is 45x90.
    QCOMPARE(ThumbSize(*shots, fileName), QSize(45, 90));
}

void TestScreenshots::cacheScreenshotsOfPackage()
{
    Fixture fx;
    auto shots = fx.Open(m_server->CaFile());
    const QByteArray held = ImageBytes(QSize(30, 30), Qt::blue, "JPEG");
    const QByteArray served = ImageBytes(QSize(40, 20), Qt::red, "PNG");
    PutRow(*shots, QStringLiteral("cache/held"), held);
    PutRow(*shots, QStringLiteral("cache/junk"), QByteArray("no image at all"));
    m_server->SetFile(QStringLiteral("cache/served"), served);
    // One link for each outcome, in this order: already held, fetched now, not on the server, too
    // short to give a name, and held with bytes that are no image. The checks below rely on these
    // positions.
    QStringList links{m_server->Url(QStringLiteral("/cache/held")), m_server->Url(QStringLiteral("/cache/served")),
                      m_server->Url(QStringLiteral("/cache/gone")), QStringLiteral("https://x"),
                      m_server->Url(QStringLiteral("/cache/junk"))};
    fx.play->SaveScreenshotLinks(QStringLiteral("com.example.app"), links);

    QVERIFY(CacheScreenshots(*fx.play, *shots, QStringLiteral("com.example.none")).isEmpty());
    // Cancelled before the first link: nothing is fetched.
    QVERIFY(CacheScreenshots(*fx.play, *shots, QStringLiteral("com.example.app"), [] { return true; }).isEmpty());

    // Each link is reported before it is handled and with its entry after.
    QStringList reported;
    ScreenshotReports reports;
    // Both callbacks write to one list, so the comparison below also proves the order in which
    // they are called.
    reports.Starting = [&](int index, int count) { reported << QStringLiteral("start %1/%2").arg(index).arg(count); };
    reports.Done = [&](int index, const ScreenshotFetch &fetch) {
        reported << QStringLiteral("done %1 %2 %3").arg(index).arg(fetch.FileName).arg(fetch.Stored);
    };
    const QList<ScreenshotFetch> fetches = CacheScreenshots(*fx.play, *shots, QStringLiteral("com.example.app"), {},
                                                            reports);
    // A bool passed to arg prints as 1 or 0. "done 3  0" has two spaces because the file name
    // between them is empty.
    QCOMPARE(reported, QStringList({QStringLiteral("start 0/5"), QStringLiteral("done 0 cache/held 1"),
                                    QStringLiteral("start 1/5"), QStringLiteral("done 1 cache/served 1"),
                                    QStringLiteral("start 2/5"), QStringLiteral("done 2 cache/gone 0"),
                                    QStringLiteral("start 3/5"), QStringLiteral("done 3  0"),
                                    QStringLiteral("start 4/5"), QStringLiteral("done 4 cache/junk 1")}));
    QCOMPARE(fetches.size(), 5);
    QCOMPARE(fetches.at(0).FileName, QStringLiteral("cache/held"));
    QVERIFY(fetches.at(0).Cached);
    QCOMPARE(fetches.at(0).TypeName, QStringLiteral("JPG"));
    QCOMPARE(fetches.at(0).Size, held.size());
    QVERIFY(fetches.at(1).Cached);
    QCOMPARE(fetches.at(1).TypeName, QStringLiteral("PNG"));
    QCOMPARE(fetches.at(1).Size, served.size());
    QCOMPARE(Screenshot(*shots, QStringLiteral("cache/served")), served);
    QCOMPARE(fetches.at(2).FileName, QStringLiteral("cache/gone"));
    QVERIFY(!fetches.at(2).Cached);
    // A link too short to name a screenshot is reported, not looked up.
    QCOMPARE(fetches.at(3).Link, QStringLiteral("https://x"));
    QVERIFY(fetches.at(3).FileName.isEmpty());
    QVERIFY(!fetches.at(3).Cached);
    // A held row whose bytes are no image is in the store, but not cached as an image.
    QVERIFY(fetches.at(4).Stored);
    QVERIFY(!fetches.at(4).Cached);
    // The junk row counts as stored, so it is not fetched again even though it cannot be shown as
    // an image.
    QVERIFY(!m_server->Requests().contains(QStringLiteral("/cache/junk")));
    // A screenshot already held is not downloaded again.
    QVERIFY(!m_server->Requests().contains(QStringLiteral("/cache/held")));
    QVERIFY(m_server->Requests().contains(QStringLiteral("/cache/served")));
}

void TestScreenshots::fullDiskDuringDownloadKeepsEarlierRows()
{
    Fixture fx;
    auto shots = fx.Open(m_server->CaFile());
    m_server->SetFile(QStringLiteral("full/small"), ImageBytes(QSize(20, 20), Qt::red, "PNG"));
    // Noise does not compress, so the image needs many pages.
    QImage noise(600, 600, QImage::Format_RGB32);
    for (int y = 0; y < noise.height(); ++y)
        for (int x = 0; x < noise.width(); ++x)
            noise.setPixel(x, y, qRgb((x * 7919 + y * 104729) % 251, (x * 31 + y * 17) % 253, (x ^ y) % 255));
    QByteArray big;
    QBuffer buffer(&big);
    buffer.open(QIODevice::WriteOnly);
    noise.save(&buffer, "PNG");
    m_server->SetFile(QStringLiteral("full/big"), big);
    QStringList links{m_server->Url(QStringLiteral("/full/small")), m_server->Url(QStringLiteral("/full/big"))};
    fx.play->SaveScreenshotLinks(QStringLiteral("com.full"), links);

    QVERIFY(shots->DownloadScreenshot(QStringLiteral("full/small")));
    // Measured after the small image is stored, so the limit lies just above what the file already
    // uses and only the big image runs into it.
    const qint64 pages = shots->connection().QueryValue(QStringLiteral("PRAGMA page_count")).toLongLong();
    // Stands in for a full disk: SQLite reports the database as full once it would need more than
    // four further pages. The limit belongs to the connection and is not saved in the file, so it
    // has to be set on the store's own connection.
    shots->connection().Exec(QStringLiteral("PRAGMA max_page_count = %1").arg(pages + 4));
    try {
        shots->DownloadScreenshot(QStringLiteral("full/big"));
        // Reached only if nothing was thrown; QFAIL records the failure and leaves the test.
        QFAIL("a download that does not fit was reported as stored");
    } catch (const QuillboxError &e) {
        // The message has to name the database file, so that a user can tell what could not be
        // written.
        QVERIFY2(e.message().contains(QStringLiteral("Screenshots.db3")), qPrintable(e.message()));
    }
    // The failed write must leave no partial row, and the same connection must still be able to
    // read the earlier image and its thumbnail.
    QVERIFY(!shots->ScreenshotExists(QStringLiteral("full/big")));
    QByteArray kept;
    QVERIFY(shots->LoadScreenshot(QStringLiteral("full/small"), kept));
    QByteArray thumb;
    QVERIFY(shots->LoadScreenshotThumb(QStringLiteral("full/small"), thumb));
}

// Starts a QCoreApplication, which is enough for QImage and needs no display. The .moc file has to
// be included below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestScreenshots)
#include "tst_screenshots.moc"
