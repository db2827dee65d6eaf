/*
 * Tests telling an image's type from its bytes, cutting stray bytes around a JPEG, and decoding
 * the result. Rows are built from samples that Qt's own writers encode at run time, from fixture
 * bytes, and from short hand-written sequences. QtTest pairs a test with the function of the same
 * name ending in _data and runs it once per row. The trimming functions and LoadImageAsBitmap can
 * change the array passed to them, while DetectImageType must leave it alone.
 */
#include "fixtures/image_bytes.h"
#include "common/image_type.h"
#include "image_codecs.h"

#include <QBuffer>
#include <QTest>
#include <QtEndian>

namespace {

// Not square, so a width/height mix-up shows.
const QSize SampleSize(7, 5);

// Encodes a solid 7 x 5 image in memory with Qt's writer for the format. A format that can't be
// written ends the whole run through qFatal, since rows built from an empty sample would test
// nothing useful.
QByteArray saved(const char *format)
{
    QImage image(SampleSize, QImage::Format_RGB32);
    image.fill(QColor(200, 40, 10));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, format))
        qFatal("cannot write a %s sample", format);
    return bytes;
}

} // namespace

class TestImageType : public QObject
{
    Q_OBJECT

private slots:
    void detectImageType_data();
    void detectImageType();
    void imageTypeName_data();
    void imageTypeName();
    void trimAfterJpegEnd_data();
    void trimAfterJpegEnd();
    void skipToJpegStart_data();
    void skipToJpegStart();
    void loadImageAsBitmap_data();
    void loadImageAsBitmap();
    void loadJpegTrimsCallerBytes();
    void loadUndecodableGivesEmpty_data();
    void loadUndecodableGivesEmpty();
    void loadRefusesHugeDeclaredSize();
};

void TestImageType::detectImageType_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("expected");

    const QByteArray jpeg = saved("JPEG");
    const QByteArray png = saved("PNG");
    const QByteArray html("<html><body>Not found</body></html>");

    QTest::newRow("jpeg complete") << jpeg << int(ImageTypeJpeg);
    QTest::newRow("jpeg with zero bytes after") << jpeg + QByteArray(100, '\0') << int(ImageTypeJpeg);
    // Dropping one byte leaves a lone FF where the end marker FF D9 was, so the JPEG counts as
    // incomplete.
    QTest::newRow("jpeg missing last byte") << jpeg.chopped(1) << int(ImageTypeNone);
    QTest::newRow("jpeg cut in half") << jpeg.left(jpeg.size() / 2) << int(ImageTypeNone);
    QTest::newRow("html without jpeg start") << html << int(ImageTypeNone);
    // The first 12 characters are "<html><body>", so the JPEG starts at offset 12 and has text on
    // both sides.
    QTest::newRow("html with jpeg inside") << html.left(12) + jpeg + html.mid(12) << int(ImageTypeJpeg);
    // Both markers are present but in the wrong order: the end must be looked for after the start.
    QTest::newRow("html with jpeg end only before start")
        << html + QByteArray("\xFF\xD9<p>\xFF\xD8\x01\x02") << int(ImageTypeNone);
    QTest::newRow("png complete") << png << int(ImageTypePng);
    QTest::newRow("png missing last byte") << png.chopped(1) << int(ImageTypeNone);
    QTest::newRow("gif complete") << Gif3x2 << int(ImageTypeGif);
    QTest::newRow("gif missing last byte") << Gif3x2.chopped(1) << int(ImageTypeNone);
    QTest::newRow("bmp start and three bytes") << QByteArray("BMxyz") << int(ImageTypeBmp);
    // The length is given because the literal holds zero bytes; without it the array would stop at
    // the first one, after "II*".
    QTest::newRow("tiff little-endian header") << QByteArray("II*\0\x08\0\0\0", 8) << int(ImageTypeTiff);
    QTest::newRow("tiff big-endian header") << QByteArray("MM\0*\0\0\0\x08", 8) << int(ImageTypeTiff);
    const QByteArray webp = saved("WEBP");
    QTest::newRow("webp complete") << webp << int(ImageTypeWebp);
    QTest::newRow("webp with bytes after") << webp + QByteArray(3, '\0') << int(ImageTypeWebp);
    // The RIFF header states the length, so one missing byte shows even though WebP has no end
    // marker.
    QTest::newRow("webp missing last byte") << webp.chopped(1) << int(ImageTypeNone);
    QTest::newRow("riff of another kind") << QByteArray("RIFF\x04\0\0\0WAVEfmt ", 16) << int(ImageTypeNone);
    QTest::newRow("four bytes of a jpeg") << QByteArray("\xFF\xD8\xFF\xD9") << int(ImageTypeNone);
    QTest::newRow("empty") << QByteArray() << int(ImageTypeNone);
}

void TestImageType::detectImageType()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, expected);

    // QByteArray copies share their buffer, so a plain copy would change along with bytes if
    // detection wrote through a const pointer.
    const QByteArray before(bytes.constData(), bytes.size());   // a deep copy
    QCOMPARE(DetectImageType(bytes), expected);
    QCOMPARE(bytes, before);
}

void TestImageType::imageTypeName_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("expected");

    // Plain numbers instead of the ImageType constants, so a renumbering that shifted the names
    // would fail here.
    QTest::newRow("none") << 0 << QString();
    QTest::newRow("jpeg") << 1 << QStringLiteral("JPG");
    QTest::newRow("gif") << 2 << QStringLiteral("GIF");
    QTest::newRow("bmp") << 3 << QStringLiteral("BMP");
    QTest::newRow("png") << 4 << QStringLiteral("PNG");
    QTest::newRow("tiff") << 5 << QStringLiteral("TIF");
    QTest::newRow("webp") << 6 << QStringLiteral("WEBP");
    QTest::newRow("above range") << 7 << QString();
    QTest::newRow("negative") << -1 << QString();
}

void TestImageType::imageTypeName()
{
    QFETCH(int, code);
    QFETCH(QString, expected);

    QCOMPARE(ImageTypeName(code), expected);
}

void TestImageType::trimAfterJpegEnd_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("expected");

    // fromHex skips the spaces, which only group the digits: "FFD8 01 FFD9" gives five bytes.
    auto row = [](const char *name, const char *bytes, const char *expected) {
        QTest::newRow(name) << QByteArray::fromHex(bytes) << QByteArray::fromHex(expected);
    };
    row("cut after the last of two ends", "FFD8 01 FFD9 02 FFD9 0000", "FFD8 01 FFD9 02 FFD9");
    row("end already last", "FFD8 01 FFD9", "FFD8 01 FFD9");
    row("no end", "FFD8 01 02 FF", "FFD8 01 02 FF");
    row("end at the very start", "FFD9 00 00", "FFD9");
    // The marker sits at offset 1, so 1 + 2 = 3 bytes stay and the second D9 goes.
    row("end between doubled bytes", "FF FF D9 D9", "FF FF D9");
    row("empty", "", "");
}

void TestImageType::trimAfterJpegEnd()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, expected);

    TrimAfterJpegEnd(bytes);
    QCOMPARE(bytes, expected);
}

void TestImageType::skipToJpegStart_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("expected");

    auto row = [](const char *name, const char *bytes, const char *expected) {
        QTest::newRow(name) << QByteArray::fromHex(bytes) << QByteArray::fromHex(expected);
    };
    row("start at the very start kept", "FFD8 00 FFD8 01", "FFD8 00 FFD8 01");
    row("bytes before the first start dropped", "3C 3E FFD8 01 FFD8 02", "FFD8 01 FFD8 02");
    row("start between doubled bytes", "FF FF D8 D8", "FF D8 D8");
    // The marker starts at offset 1 of 3, the last place where two bytes fit; a search ending one
    // short would miss it.
    row("start as the last two bytes", "00 FFD8", "FFD8");
    row("no start", "3C 3E FFD9", "3C 3E FFD9");
    row("empty", "", "");
}

void TestImageType::skipToJpegStart()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, expected);

    SkipToJpegStart(bytes);
    QCOMPARE(bytes, expected);
}

void TestImageType::loadImageAsBitmap_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QSize>("expected");

    QTest::newRow("jpeg") << saved("JPEG") << SampleSize;
    QTest::newRow("png") << saved("PNG") << SampleSize;
    QTest::newRow("gif") << Gif3x2 << QSize(3, 2);
    QTest::newRow("bmp") << saved("BMP") << SampleSize;
    QTest::newRow("tiff") << saved("TIFF") << SampleSize;
    QTest::newRow("webp") << saved("WEBP") << SampleSize;
}

void TestImageType::loadImageAsBitmap()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QSize, expected);

    const QImage image = LoadImageAsBitmap(bytes);
    QVERIFY(!image.isNull());
    QCOMPARE(image.size(), expected);
}

void TestImageType::loadJpegTrimsCallerBytes()
{
    const QByteArray jpeg = saved("JPEG");
    // Eight letters and three zeros make 11. None of them forms FF D9, so the last end marker is
    // still the sample's own.
    QByteArray bytes = jpeg + QByteArray("trailing\0\0\0", 11);

    const QImage image = LoadImageAsBitmap(bytes);
    QCOMPARE(image.size(), SampleSize);
    QCOMPARE(bytes, jpeg);
}

void TestImageType::loadUndecodableGivesEmpty_data()
{
    QTest::addColumn<QByteArray>("bytes");

    QTest::newRow("text") << QByteArray("<html><body>Not found</body></html>");
    QTest::newRow("jpeg markers around zeros") << QByteArray::fromHex("FFD8 0000000000000000 FFD9");
    // detectImageType expects these five bytes to count as a BMP, so here the decoder is what has
    // to fail.
    QTest::newRow("bmp start and three bytes") << QByteArray("BMxyz");
    QTest::newRow("png missing last byte") << saved("PNG").chopped(1);
}

void TestImageType::loadUndecodableGivesEmpty()
{
    QFETCH(QByteArray, bytes);

    QVERIFY(LoadImageAsBitmap(bytes).isNull());
}

void TestImageType::loadRefusesHugeDeclaredSize()
{
    // The same hand-made file with an honest header decodes, so the refusal below is the size's.
    QByteArray small = PngDeclaring(3, 2);
    QCOMPARE(LoadImageAsBitmap(small).size(), QSize(3, 2));

    // At four bytes a pixel this would need 40,000,000,000 bytes. The type is still recognised, so
    // the refusal belongs to loading and not to detection.
    QByteArray huge = PngDeclaring(100000, 100000);
    QCOMPARE(DetectImageType(huge), int(ImageTypePng));
    QVERIFY(LoadImageAsBitmap(huge).isNull());
}

QTEST_GUILESS_MAIN(TestImageType)
#include "tst_image_type.moc"
