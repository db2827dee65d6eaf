/*
 * Checks three SQL text helpers against a shared table: Qt Test runs the check once per row,
 * passing one input and the expected result of each helper.
 */
#include "common/sql_quoting.h"

#include <QTest>

class TestSqlQuoting : public QObject
{
    Q_OBJECT

private slots:
    void sqlQuoting_data();
    void sqlQuoting();
};

void TestSqlQuoting::sqlQuoting_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("quoted");
    QTest::addColumn<QString>("escaped");
    QTest::addColumn<QString>("literal");
    QTest::newRow("plain") << "abc" << "'abc'" << "abc" << "'abc'";
    QTest::newRow("O'Hara") << "O'Hara" << "'O''Hara'" << "O\\'Hara" << "'O\\''Hara'";
    // The input is a\"b. Escaping must double the backslash before handling the quote, giving
    // three backslashes; the reverse order would give four.
    QTest::newRow("backslash first") << "a\\\"b" << "'a\\\"b'" << "a\\\\\\\"b" << "'a\\\\\\\"b'";
    // The NUL is appended as a QChar because a plain C string would end there.
    QTest::newRow("controls") << QString::fromLatin1("\n\r\x1a", 3) + QChar(0)
                              << QStringLiteral("'") + QString::fromLatin1("\n\r\x1a", 3) + QChar(0) + QStringLiteral("'")
                              << "\\n\\r\\Z\\0" << "'\\n\\r\\Z\\0'";
}

void TestSqlQuoting::sqlQuoting()
{
    QFETCH(QString, text);
    QFETCH(QString, quoted);
    QFETCH(QString, escaped);
    QFETCH(QString, literal);
    // A failed QCOMPARE returns at once, skipping the row's remaining comparisons.
    QCOMPARE(QuoteSql(text), quoted);
    QCOMPARE(EscapeSql(text), escaped);
    QCOMPARE(SqlLiteral(text), literal);
}

QTEST_GUILESS_MAIN(TestSqlQuoting)
#include "tst_sql_quoting.moc"
