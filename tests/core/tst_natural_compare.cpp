#include "common/natural_compare.h"

#include <QTest>

class TestNaturalCompare : public QObject
{
    Q_OBJECT

private slots:
    void compareNatural_data();
    void compareNatural();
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
    QCOMPARE(CompareNatural(b, a), -order);
}

QTEST_GUILESS_MAIN(TestNaturalCompare)
#include "tst_natural_compare.moc"
