/*
 * Checks small text, number, hashing and image helpers through Qt Test. A slot ending in _data
 * fills a table of named rows, and the slot of the same name without the suffix runs once per row,
 * fetching its columns by name. The helpers are called directly, with no files or database. The
 * slots share nothing but process-wide state: the default QLocale, which two of them replace and
 * put back, and ProgramVersion, which is loaded just before it is checked.
 */
#include "common/unit_globals.h"
#include "common/program_version.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QLocale>
#include <QRegularExpression>
#include <QTest>

class TestGlobals : public QObject
{
    Q_OBJECT

private slots:
    void fileSizeToText_data();
    void fileSizeToText();
    void fileSizeToTextIgnoresLocale();
    void streamMD5_data();
    void streamMD5();
    void scaleBitmapToFit_data();
    void scaleBitmapToFit();
    void sqlQuoting_data();
    void sqlQuoting();
    void statusAndCells_data();
    void statusAndCells();
    void numberCellsInLocale();
    void programVersion();
    void compareNatural_data();
    void compareNatural();
};

// The unit grows by a factor of 1024 and at most two decimals are kept, without trailing zeros:
// 1536 / 1024 gives 1.5 KiB, not 1.50.
void TestGlobals::fileSizeToText_data()
{
    QTest::addColumn<qint64>("size");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << qint64(0) << "0 b";
    QTest::newRow("1023") << qint64(1023) << "1023 b";
    // A negative size stays in bytes with its sign instead of being scaled.
    QTest::newRow("negative") << qint64(-5) << "-5 b";
    QTest::newRow("1 KiB") << qint64(1024) << "1 KiB";
    QTest::newRow("1.5 KiB") << qint64(1536) << "1.5 KiB";
    // 1152 / 1024 is exactly 1.125, midway between 1.12 and 1.13. The row pins the tie to the even
    // last digit; rounding halves up would give 1.13.
    QTest::newRow("tie to even") << qint64(1152) << "1.12 KiB";
    // 1048575 / 1024 is 1023.999, which rounds to 1024. The unit is settled by the size before
    // rounding, so the text does not move up to 1 MiB.
    QTest::newRow("just below MiB") << qint64(1048575) << "1024 KiB";
    QTest::newRow("1 MiB") << qint64(1048576) << "1 MiB";
    QTest::newRow("1 GiB") << qint64(1073741824) << "1 GiB";
    // The first factor is a qint64 so that the product is computed in 64 bits: 3221225472 is more
    // than a signed 32-bit integer holds.
    QTest::newRow("3 GiB keeps 64 bits") << qint64(3) * 1073741824 << "3 GiB";
}

void TestGlobals::fileSizeToText()
{
    QFETCH(qint64, size);
    QFETCH(QString, text);
    QCOMPARE(FileSizeToText(size), text);
}

void TestGlobals::fileSizeToTextIgnoresLocale()
{
    // A default-constructed QLocale is the current default, so this keeps what has to be put back.
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const QString text = FileSizeToText(1536);
    // Put back before the comparison, because a failing QCOMPARE returns at once and would leave
    // the German locale to the slots that run after this one.
    QLocale::setDefault(saved);
    QCOMPARE(text, QStringLiteral("1.5 KiB"));
}

void TestGlobals::streamMD5_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("exactly one read block") << QByteArray(1024, 'a');
    QTest::newRow("larger than a buffer") << QByteArray(200000, 'z');
}

void TestGlobals::streamMD5()
{
    QFETCH(QByteArray, bytes);
    QBuffer buffer(&bytes);
    QVERIFY(buffer.open(QIODevice::ReadOnly));
    // Starting halfway shows that the whole stream is hashed: a digest of the bytes from the
    // current position alone would differ in the rows that have bytes.
    buffer.seek(bytes.size() / 2);
    const QByteArray digest = StreamMD5(buffer);
    QCOMPARE(digest, QCryptographicHash::hash(bytes, QCryptographicHash::Md5));
    QCOMPARE(buffer.pos(), qint64(0));
    const QString text = HashText(digest);
    QCOMPARE(text.size(), 32);
    // An MD5 digest is 16 bytes, hence 32 digits, and they must be upper case. The size check
    // above also rules out a final line break, which "$" would accept.
    QVERIFY(QRegularExpression(QStringLiteral("^[0-9A-F]{32}$")).match(text).hasMatch());
}

// Both sides are scaled by the smaller of the two ratios of box to source: 100x50 into 16x16 uses
// 0.16 and gives 16x8. A side that would fall below one pixel is kept at 1, as with 1000x1, where
// 0.016 would leave nothing.
void TestGlobals::scaleBitmapToFit_data()
{
    QTest::addColumn<QSize>("box");
    QTest::addColumn<QSize>("source");
    QTest::addColumn<QSize>("result");
    QTest::newRow("wide into 16") << QSize(16, 16) << QSize(100, 50) << QSize(16, 8);
    QTest::newRow("tall into 16") << QSize(16, 16) << QSize(50, 100) << QSize(8, 16);
    QTest::newRow("square into 16") << QSize(16, 16) << QSize(24, 24) << QSize(16, 16);
    QTest::newRow("small is enlarged") << QSize(32, 32) << QSize(10, 10) << QSize(32, 32);
    QTest::newRow("zero side gives empty") << QSize(16, 16) << QSize(0, 10) << QSize(0, 0);
    QTest::newRow("thin line keeps one pixel") << QSize(16, 16) << QSize(1000, 1) << QSize(16, 1);
    QTest::newRow("tall line keeps one pixel") << QSize(16, 16) << QSize(1, 1000) << QSize(1, 16);
}

void TestGlobals::scaleBitmapToFit()
{
    QFETCH(QSize, box);
    QFETCH(QSize, source);
    QFETCH(QSize, result);
    QImage src;
    // A source with a zero side leaves src a null image, and the scaled result is expected to be
    // null too.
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
    // The source is RGB32 and has no alpha channel, so the scaling has to add one.
    QVERIFY(scaled.hasAlphaChannel());
    QCOMPARE(scaled.pixelColor(result.width() / 2, result.height() / 2), QColor(Qt::red));
    QCOMPARE(src.size(), source); // the source is not changed
}

// Quoting only doubles the apostrophe and adds the outer quotes, escaping only puts backslashes
// in, and the literal is the escaped text, quoted: O'Hara becomes O\'Hara and then 'O\''Hara'.
void TestGlobals::sqlQuoting_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("quoted");
    QTest::addColumn<QString>("escaped");
    QTest::addColumn<QString>("literal");
    QTest::newRow("plain") << "abc" << "'abc'" << "abc" << "'abc'";
    QTest::newRow("O'Hara") << "O'Hara" << "'O''Hara'" << "O\\'Hara" << "'O\\''Hara'";
    // The backslash has to be escaped before the quote. The other way round, the backslash added
    // for the quote would itself be doubled.
    QTest::newRow("backslash first") << "a\\\"b" << "'a\\\"b'" << "a\\\\\\\"b" << "'a\\\\\\\"b'";
    // The zero character is appended as a QChar, since converting a plain C string would stop at
    // it.
    QTest::newRow("controls") << QString::fromLatin1("\n\r\x1a", 3) + QChar(0)
                              << QStringLiteral("'") + QString::fromLatin1("\n\r\x1a", 3) + QChar(0) + QStringLiteral("'")
                              << "\\n\\r\\Z\\0" << "'\\n\\r\\Z\\0'";
}

void TestGlobals::sqlQuoting()
{
    QFETCH(QString, text);
    QFETCH(QString, quoted);
    QFETCH(QString, escaped);
    QFETCH(QString, literal);
    QCOMPARE(QuoteSql(text), quoted);
    QCOMPARE(EscapeSql(text), escaped);
    QCOMPARE(SqlLiteral(text), literal);
}

// HasDuplicates holds the id of the group's designated row, or 0. A row counts as a duplicate only
// if that id is its own, so 8 in group 7 is still the latest. A newer version outranks both.
void TestGlobals::statusAndCells_data()
{
    QTest::addColumn<bool>("newer");
    QTest::addColumn<int>("id");
    QTest::addColumn<int>("duplicates");
    QTest::addColumn<QString>("status");
    QTest::newRow("latest") << false << 7 << 0 << "Latest";
    QTest::newRow("designated duplicate") << false << 7 << 7 << "Duplicate";
    QTest::newRow("other member of the group") << false << 8 << 7 << "Latest";
    QTest::newRow("old and duplicate shows old") << true << 7 << 7 << "Old";
    QTest::newRow("old") << true << 7 << 0 << "Old";
}

void TestGlobals::statusAndCells()
{
    QFETCH(bool, newer);
    QFETCH(int, id);
    QFETCH(int, duplicates);
    QFETCH(QString, status);
    AppRow app;
    app.HasNewerVersion = newer;
    app.Id = id;
    app.HasDuplicates = duplicates;
    app.Label = QStringLiteral("Label");
    app.PlayPrice = QStringLiteral("0");
    app.PlayMainCategory = QStringLiteral("Games");
    app.PlaySubCategory = QStringLiteral("Puzzle");
    QCOMPARE(AppStatusText(app), status);
    QCOMPARE(ColumnCellText(app, QStringLiteral("Status")), status);
    QCOMPARE(ColumnCellText(app, QStringLiteral("App Name")), QStringLiteral("Label"));
    QCOMPARE(ColumnCellText(app, QStringLiteral("Price (PS)")), QStringLiteral("Free"));
    QCOMPARE(ColumnCellText(app, QStringLiteral("Category (PS)")), QStringLiteral("Games - Puzzle"));
    // An icon has no text, and an unknown column name gives an empty cell rather than an error.
    QCOMPARE(ColumnCellText(app, QStringLiteral("Icon")), QString());
    QCOMPARE(ColumnCellText(app, QStringLiteral("No such column")), QString());
    app.PlayPrice = QStringLiteral("1,99 €");
    // Without a main category the cell is empty, although the subcategory is still set.
    app.PlayMainCategory.clear();
    QCOMPARE(ColumnCellText(app, QStringLiteral("Price (PS)")), QStringLiteral("1,99 €"));
    QCOMPARE(ColumnCellText(app, QStringLiteral("Category (PS)")), QString());
    app.PlayPrice.clear();
    QCOMPARE(ColumnCellText(app, QStringLiteral("Price (PS)")), QString());
}

void TestGlobals::numberCellsInLocale()
{
    AppRow app;
    QCOMPARE(ColumnCellText(app, QStringLiteral("Rating (PS)")), QString());
    QCOMPARE(ColumnCellText(app, QStringLiteral("Rating Votes (PS)")), QString());
    app.PlayRatingValue = 4.3;
    app.PlayRatingCount = 12345;
    const QLocale german(QLocale::German, QLocale::Germany);
    const QLocale saved;
    QLocale::setDefault(german);
    const QString rating = ColumnCellText(app, QStringLiteral("Rating (PS)"));
    const QString votes = ColumnCellText(app, QStringLiteral("Rating Votes (PS)"));
    // Put back before any check can leave the slot.
    QLocale::setDefault(saved);
    // Scripting output is the same whatever the user's locale.
    QCOMPARE(rating, QStringLiteral("4.3"));
    QCOMPARE(votes, QStringLiteral("12345"));
    // A view on screen passes the user's.
    QCOMPARE(ColumnCellText(app, QStringLiteral("Rating (PS)"), german), QStringLiteral("4,3"));
    QCOMPARE(ColumnCellText(app, QStringLiteral("Rating Votes (PS)"), german), QStringLiteral("12.345"));
}

void TestGlobals::programVersion()
{
    LoadProgramVersion();
    QVERIFY2(QRegularExpression(QStringLiteral("^\\d+\\.\\d+\\.\\d+\\.\\d+$")).match(ProgramVersion).hasMatch(),
             qPrintable(ProgramVersion));
}

void TestGlobals::compareNatural_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<int>("order");
    QTest::newRow("numbers as numbers") << "file9" << "file10" << -1;
    QTest::newRow("letter case") << "App" << "app" << 0;
    QTest::newRow("versions") << "2.9" << "2.10" << -1;
    QTest::newRow("leading zeros") << "a01" << "a1" << 0;
    // The digit runs are equal, so the letters decide: z comes after a, although "1z" is the
    // shorter text.
    QTest::newRow("digit run then letters") << "1z" << "1ab" << 1;
    QTest::newRow("prefix first") << "ab" << "abc" << -1;
    QTest::newRow("empty first") << "" << "a" << -1;
    QTest::newRow("both empty") << "" << "" << 0;
    // Twenty nines do not fit in 64 bits. The run counts as 0 and therefore sorts before 1.
    QTest::newRow("too long a run counts as 0") << "x99999999999999999999" << "x1" << -1;
    QTest::newRow("bytes beyond ASCII") << QStringLiteral("é") << "z" << 1;
}

void TestGlobals::compareNatural()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(int, order);
    QCOMPARE(CompareNatural(a, b), order);
    // Swapping the arguments must flip the sign, as sorting needs a consistent order; equal texts
    // give 0 both ways.
    QCOMPARE(CompareNatural(b, a), -order);
}

QTEST_GUILESS_MAIN(TestGlobals)
#include "tst_globals.moc"
