/*
 * Checks the text helpers row by row. Splitting and control escaping are held to literal results,
 * while the three append functions share one set of inputs and are compared with results worked
 * out from Qt's own JSON and UTF-8 conversions. Column names and types in a _data function must
 * match the QFETCH lines of its test.
 */
#include "common/text.h"

#include <QJsonArray>
#include <QJsonDocument>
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
    void scriptText_data();
    void scriptText();
};

void TestText::splitLines_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("empty") << QByteArray() << QStringList();
    QTest::newRow("no break") << QByteArray("a") << QStringList{u"a"_s};
    QTest::newRow("final break adds no line") << QByteArray("a\n") << QStringList{u"a"_s};
    QTest::newRow("CR LF is one break") << QByteArray("a\r\nb") << QStringList{u"a"_s, u"b"_s};
    // The LF ends "a", the CR then ends an empty line, and "b" follows, which makes three lines.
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
    // The byte splitter is held only to the same number of lines, so both have to treat CR, LF and
    // CR LF alike.
    QCOMPARE(SplitByteLines(bytes).size(), lines.size());
}

void TestText::escapeControlText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("escaped");
    QTest::newRow("plain") << "Pad & Paper" << "Pad & Paper";
    // Only the ESC character is escaped; the printable "[2J" after it stays, which is enough to
    // make the sequence inert.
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

void TestText::scriptText_data()
{
    QTest::addColumn<QString>("text");
    // Built in a loop because the set starts with NUL, which would end a plain C string.
    QString c0;
    for (char16_t u = 0; u < 0x20; ++u)
        c0 += QChar(u);
    QTest::newRow("empty") << QString();
    QTest::newRow("plain") << "Pad & Paper 1.0";
    QTest::newRow("quotes and backslashes") << "say \"hi\" C:\\apks\\ /x/";
    QTest::newRow("every C0 character") << c0;
    QTest::newRow("DEL and C1") << QString(QChar(0x7F)) + QChar(0x80) + QChar(0x9B) + QChar(0x9F) + QChar(0xA0);
    QTest::newRow("beyond Latin-1") << QStringLiteral("caf\u00e9 \u20ac \u2028 \ufeff \ufffe");
    QTest::newRow("beyond U+FFFF") << QStringLiteral("\U0001F600x\U0010FFFF");
    // None of these form a pair: "x" parts the first two, the low one precedes the high one, and
    // the last has nothing after it.
    QTest::newRow("lone surrogates") << QString(QChar(0xD800)) + u'x' + QChar(0xDC00) + QChar(0xDBFF);
}

void TestText::scriptText()
{
    QFETCH(QString, text);
    // JSON as Qt's writer escapes it, with DEL and C1 as \u00xx on top.
    const QByteArray doc = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    QString json;
    // A JSON document needs an array or object at its root, so the brackets are cut off again:
    // ["a"] is 5 bytes, and mid(1, 3) leaves "a" with its quotes.
    for (const QChar c : QString::fromUtf8(doc.mid(1, doc.size() - 2)))
        json += c.unicode() >= 0x7F && c.unicode() <= 0x9F ? QStringLiteral("\\u00") + QString::number(c.unicode(), 16) : QString(c);
    // The "x" already in the buffer shows that the function appends and does not overwrite.
    QByteArray out = "x";
    AppendJsonString(out, text);
    QCOMPARE(out, "x" + json.toUtf8());

    // UTF-8 as QTextStream writes it: a lone surrogate as U+FFFD.
    const auto written = [](QString readable) {
        for (qsizetype i = 0; i < readable.size(); ++i) {
            if (readable.at(i).isHighSurrogate() && i + 1 < readable.size() && readable.at(i + 1).isLowSurrogate())
                ++i;
            else if (readable.at(i).isSurrogate())
                readable[i] = QChar::ReplacementCharacter;
        }
        return readable.toUtf8();
    };
    out = "x";
    AppendUtf8(out, text);
    QCOMPARE(out, "x" + written(text));

    // One TSV field: breaks and tabs as spaces, every other control character escaped.
    QString field = text;
    // Replacing comes before escaping, or a tab would turn into \x09. CR LF becomes two spaces,
    // one for each character.
    field.replace(QLatin1Char('\t'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    out = "x";
    AppendTsvField(out, text);
    QCOMPARE(out, "x" + written(EscapeControlText(field)));
}

QTEST_GUILESS_MAIN(TestText)
#include "tst_text.moc"
