/*
 * Checks how ScaleBitmapToFit fits an image into a box. QtTest runs scaleBitmapToFit once for each
 * row that scaleBitmapToFit_data adds, and the test fills a source of the row's size with red,
 * scales it, then checks size, alpha channel and centre pixel.
 */
#include "image_scaling.h"

#include <QColor>
#include <QTest>

class TestImageScaling : public QObject
{
    Q_OBJECT

private slots:
    void scaleBitmapToFit_data();
    void scaleBitmapToFit();
};

void TestImageScaling::scaleBitmapToFit_data()
{
    QTest::addColumn<QSize>("box");
    QTest::addColumn<QSize>("source");
    QTest::addColumn<QSize>("result");
    QTest::newRow("wide into 16") << QSize(16, 16) << QSize(100, 50) << QSize(16, 8);
    QTest::newRow("tall into 16") << QSize(16, 16) << QSize(50, 100) << QSize(8, 16);
    QTest::newRow("square into 16") << QSize(16, 16) << QSize(24, 24) << QSize(16, 16);
    QTest::newRow("small is enlarged") << QSize(32, 32) << QSize(10, 10) << QSize(32, 32);
    QTest::newRow("zero side gives empty") << QSize(16, 16) << QSize(0, 10) << QSize(0, 0);
    // In proportion the height would be 1 * 16 / 1000, which is 0 in whole pixels; a side of 0
    // would make the image null, so it is held at 1.
    QTest::newRow("thin line keeps one pixel") << QSize(16, 16) << QSize(1000, 1) << QSize(16, 1);
    QTest::newRow("tall line keeps one pixel") << QSize(16, 16) << QSize(1, 1000) << QSize(1, 16);
}

void TestImageScaling::scaleBitmapToFit()
{
    QFETCH(QSize, box);
    QFETCH(QSize, source);
    QFETCH(QSize, result);
    QImage src;
    // A zero side leaves src null, so that row tests null input.
    if (!source.isEmpty()) {
        src = QImage(source, QImage::Format_RGB32);
        src.fill(Qt::red);
    }
    const QImage scaled = ScaleBitmapToFit(box.width(), box.height(), src);
    if (result.isEmpty()) {
        QVERIFY(scaled.isNull());
        return;
    }
    QCOMPARE(scaled.size(), result);
    QVERIFY(scaled.hasAlphaChannel());
    QCOMPARE(scaled.pixelColor(result.width() / 2, result.height() / 2), QColor(Qt::red));
    QCOMPARE(src.size(), source); // the source is not changed
}

QTEST_GUILESS_MAIN(TestImageScaling)
#include "tst_image_scaling.moc"
