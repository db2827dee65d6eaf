/*
 * Table-driven Qt tests that throw different exceptions and compare the text MessageOf gives, then
 * check how CR LF breaks are joined, shown and flattened. QtTest calls a slot's _data partner
 * first to fill the table, then runs the slot once per row, where QFETCH reads the cells by column
 * name. The tests share no state, so their order does not matter.
 */
#include "common/errors.h"
#include "common/line_breaks.h"
#include "common/sqlite_db.h"

#include <QTest>

#include <functional>
#include <new>
#include <stdexcept>

// How an error becomes the message a user reads, and the line breaks of those messages.
class TestMessages : public QObject
{
    Q_OBJECT

private slots:
    void messageOf_data();
    void messageOf();
    void joinedLinesShowAsLines();
    void oneLine_data();
    void oneLine();
};

using Thrower = std::function<void()>;
Q_DECLARE_METATYPE(Thrower)

void TestMessages::messageOf_data()
{
    // A row stores a callable that throws, because an exception stored by its base type would be
    // sliced and lose the type that the message depends on.
    QTest::addColumn<Thrower>("thrower");
    QTest::addColumn<QString>("message");
    // The own message, not what() read back in the local encoding.
    QTest::newRow("own error, not ASCII") << Thrower([] { throw QuillboxError(QStringLiteral("Cannot read ä.apk")); })
                                          << QStringLiteral("Cannot read ä.apk");
    QTest::newRow("file error") << Thrower([] { throw FileError(QStringLiteral("Cannot read a.apk: gone")); })
                                << QStringLiteral("Cannot read a.apk: gone");
    QTest::newRow("database error")
        << Thrower([] { throw Sqlite::SqliteError(QStringLiteral("Database x.db3: locked")); })
        << QStringLiteral("Database x.db3: locked");
    // The wording is fixed here because what() of std::bad_alloc differs between standard
    // libraries.
    QTest::newRow("memory ran out") << Thrower([] { throw std::bad_alloc(); }) << QStringLiteral("Out of memory.");
    QTest::newRow("standard error") << Thrower([] { throw std::runtime_error("disk on fire"); })
                                    << QStringLiteral("disk on fire");
}

void TestMessages::messageOf()
{
    QFETCH(Thrower, thrower);
    QFETCH(QString, message);
    QString caught;
    try {
        thrower();
    } catch (const std::exception &e) {
        // MessageOf receives only the base reference, so it has to find the real type itself. Had
        // nothing been thrown, caught would stay empty and match no row.
        caught = MessageOf(e);
    }
    QCOMPARE(caught, message);
}

void TestMessages::joinedLinesShowAsLines()
{
    const QString path = QStringLiteral("/apks/a.apk");
    const QString text = JoinLines({u"Are you sure you want to delete the file?", {}, path});
    QCOMPARE(text, QStringLiteral("Are you sure you want to delete the file?\r\n\r\n/apks/a.apk"));
    // Four elements give three breaks, so the empty last one leaves a trailing CR LF.
    QCOMPARE(JoinLines(QStringList{QStringLiteral("a"), QString(), QStringLiteral("b"), QString()}),
             QStringLiteral("a\r\n\r\nb\r\n"));
    QCOMPARE(JoinLines(QStringList()), QString());
    // A widget breaks on LF; a lone CR or LF in outside text is left as it came.
    QCOMPARE(ShownLines(text), QStringLiteral("Are you sure you want to delete the file?\n\n/apks/a.apk"));
    QCOMPARE(ShownLines(QStringLiteral("a\rb\nc")), QStringLiteral("a\rb\nc"));
}

void TestMessages::oneLine_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("line");
    QTest::newRow("no break") << QStringLiteral("a b") << QStringLiteral("a b");
    QTest::newRow("CR LF") << QStringLiteral("a\r\nb") << QStringLiteral("a b");
    // The space before the break already parts the words, so no second one is added.
    QTest::newRow("after a space") << QStringLiteral("An error occured: \r\npkg: reason")
                                   << QStringLiteral("An error occured: pkg: reason");
    QTest::newRow("LF and CR alone") << QStringLiteral("a\nb\rc") << QStringLiteral("a b c");
    QTest::newRow("empty line") << QStringLiteral("a\r\n\r\nb") << QStringLiteral("a b");
    // The break becomes a space even at the end; the line is not trimmed.
    QTest::newRow("trailing break") << QStringLiteral("a\r\n") << QStringLiteral("a ");
}

void TestMessages::oneLine()
{
    QFETCH(QString, text);
    QFETCH(QString, line);
    QCOMPARE(OneLine(text), line);
}

QTEST_GUILESS_MAIN(TestMessages)
#include "tst_messages.moc"
