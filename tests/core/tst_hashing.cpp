/*
 * Hashes buffers of several sizes from a position in their middle and expects the MD5 of the whole
 * content, the stream back at its start and the digest as 32 upper-case hex digits.
 */
#include "common/hashing.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QRegularExpression>
#include <QTest>

class TestHashing : public QObject
{
    Q_OBJECT

private slots:
    void streamMD5_data();
    void streamMD5();
};

void TestHashing::streamMD5_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("exactly one read block") << QByteArray(1024, 'a');
    QTest::newRow("larger than a buffer") << QByteArray(200000, 'z');
}

void TestHashing::streamMD5()
{
    QFETCH(QByteArray, bytes);
    QBuffer buffer(&bytes);
    QVERIFY(buffer.open(QIODevice::ReadOnly));
    // Hashing from here without going back to the start would give another digest whenever there
    // are bytes.
    buffer.seek(bytes.size() / 2);
    const QByteArray digest = StreamMD5(buffer);
    QCOMPARE(digest, QCryptographicHash::hash(bytes, QCryptographicHash::Md5));
    QCOMPARE(buffer.pos(), qint64(0));
    const QString text = HashText(digest);
    QCOMPARE(text.size(), 32);
    QVERIFY(QRegularExpression(QStringLiteral("^[0-9A-F]{32}$")).match(text).hasMatch());
}

QTEST_GUILESS_MAIN(TestHashing)
#include "tst_hashing.moc"
