#include "common/text.h"

#include <QTest>

using namespace Qt::StringLiterals;

class TestText : public QObject
{
    Q_OBJECT

private slots:
    void splitLines_data();
    void splitLines();
    void escapeControlText_data();
    void escapeControlText();
};

void TestText::splitLines_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("empty") << QByteArray() << QStringList();
    QTest::newRow("no break") << QByteArray("a") << QStringList{u"a"_s};
    QTest::newRow("final break adds no line") << QByteArray("a\n") << QStringList{u"a"_s};
    QTest::newRow("CR LF is one break") << QByteArray("a\r\nb") << QStringList{u"a"_s, u"b"_s};
    QTest::newRow("LF CR is two") << QByteArray("a\n\rb") << QStringList{u"a"_s, u""_s, u"b"_s};
    QTest::newRow("lone CR") << QByteArray("a\rb\r") << QStringList{u"a"_s, u"b"_s};
    QTest::newRow("blank lines stay") << QByteArray("\n\na") << QStringList{u""_s, u""_s, u"a"_s};
    QTest::newRow("UTF-8") << QByteArray("caf\xc3\xa9\n") << QStringList{QStringLiteral("café")};
}

void TestText::splitLines()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, lines);
    QCOMPARE(SplitTextLines(bytes), lines);
    QCOMPARE(SplitByteLines(bytes).size(), lines.size());
}

void TestText::escapeControlText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("escaped");
    QTest::newRow("plain") << "Pad & Paper" << "Pad & Paper";
    QTest::newRow("escape sequence") << QStringLiteral("\x1b[2Jx") << "\\x1B[2Jx";
    QTest::newRow("tab and break") << "a\tb\n" << "a\\x09b\\x0A";
    QTest::newRow("DEL and C1") << QString(QChar(0x7F)) + QChar(0x9B) << "\\x7F\\x9B";
    QTest::newRow("beyond C1 stays") << QStringLiteral("\u00a0é") << QStringLiteral("\u00a0é");
}

void TestText::escapeControlText()
{
    QFETCH(QString, text);
    QFETCH(QString, escaped);
    QCOMPARE(EscapeControlText(text), escaped);
}

QTEST_GUILESS_MAIN(TestText)
#include "tst_text.moc"
