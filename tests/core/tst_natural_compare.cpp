/*
 * Checks that natural ordering gives the same answer in three ways: by direct comparison, by sort
 * keys compared as bytes, and by keys made straight from stored UTF-8. The three have to agree, or
 * lists sorted by SQL and by the program would differ.
 */
#include "common/natural_compare.h"

#include <QTest>

class TestNaturalCompare : public QObject
{
    Q_OBJECT

private slots:
    void compareNatural_data();
    void compareNatural();
    void keyOfStoredText_data();
    void keyOfStoredText();
};

void TestNaturalCompare::compareNatural_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<int>("order");
    QTest::newRow("numbers as numbers") << "file9" << "file10" << -1;
    QTest::newRow("letter case") << "App" << "app" << 0;
    QTest::newRow("versions") << "2.9" << "2.10" << -1;
    QTest::newRow("leading zeros") << "a01" << "a1" << 0;
    // The digit runs tie at 1, so z against a decides; the length of the text plays no part.
    QTest::newRow("digit run then letters") << "1z" << "1ab" << 1;
    QTest::newRow("prefix first") << "ab" << "abc" << -1;
    QTest::newRow("empty first") << "" << "a" << -1;
    QTest::newRow("both empty") << "" << "" << 0;
    QTest::newRow("too long a run counts as 0") << "x99999999999999999999" << "x1" << -1;
    QTest::newRow("bytes beyond ASCII") << QStringLiteral("é") << "z" << 1;
}

void TestNaturalCompare::compareNatural()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(int, order);
    QCOMPARE(CompareNatural(a, b), order);
    // Swapping the arguments must flip the sign, and equal texts must give 0 both ways.
    QCOMPARE(CompareNatural(b, a), -order);
    // SQL orders by the keys' bytes.
    const int byKeys = NaturalSortKey(a).compare(NaturalSortKey(b));
    // The byte comparison promises only a sign, so it is reduced to -1, 0 or 1 first.
    QCOMPARE(byKeys < 0 ? -1 : (byKeys > 0 ? 1 : 0), order);
}

void TestNaturalCompare::keyOfStoredText_data()
{
    QTest::addColumn<QByteArray>("utf8");
    QTest::newRow("ASCII") << QByteArray("App 10");
    QTest::newRow("UTF-8") << QByteArray("caf\xc3\xa9 9");
    // The literal is split because A is a hex digit and would extend the escape before it.
    QTest::newRow("byte-order mark, which reading drops") << QByteArray("\xef\xbb\xbf" "App");
    QTest::newRow("not UTF-8") << QByteArray("a\xff\xc0\x80" "1");
    // The explicit size 3 keeps the bytes after the NUL, where a plain C string would end.
    QTest::newRow("NUL inside") << QByteArray("a\0" "2", 3);
}

void TestNaturalCompare::keyOfStoredText()
{
    // The key of a stored text is the key of the text the program reads from it.
    QFETCH(QByteArray, utf8);
    QCOMPARE(NaturalSortKeyOfUtf8(utf8), NaturalSortKey(QString::fromUtf8(utf8)));
}

QTEST_GUILESS_MAIN(TestNaturalCompare)
#include "tst_natural_compare.moc"
