/*
 * Checks what a catalogue row shows, sorts by and is titled in each table column, and how rows of
 * one package get their status signer by signer. Rows are filled by hand, without a database or
 * package files, and the results of the functions under test are compared with literals. The last
 * test goes furthest: DecideStatuses writes into a list of rows, and the same list then goes to
 * SurplusFiles and PackageLines, so the three must agree on what a line is. Slots ending in _data
 * supply the table for the slot of the same name, which runs once per row.
 */
#include "catalogue/app_columns.h"
#include "catalogue/clean_up.h"

#include <QFileInfo>
#include <QLocale>
#include <QTest>

using namespace Qt::StringLiterals;

class TestAppColumns : public QObject
{
    Q_OBJECT

private slots:
    void fileSizeToText_data();
    void fileSizeToText();
    void fileSizeToTextIgnoresLocale();
    void statusAndCells_data();
    void statusAndCells();
    void numberCellsInLocale();
    void titlesAndIdentifiers();
    void sortValues();
    void statusesBySigner_data();
    void statusesBySigner();
};

void TestAppColumns::fileSizeToText_data()
{
    QTest::addColumn<qint64>("size");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << qint64(0) << "0 b";
    QTest::newRow("1023") << qint64(1023) << "1023 b";
    // Anything below 1024 stays in bytes, negative sizes included.
    QTest::newRow("negative") << qint64(-5) << "-5 b";
    QTest::newRow("1 KiB") << qint64(1024) << "1 KiB";
    // Trailing zeros are dropped: 1536 / 1024 is "1.5", not "1.50", and a whole number has no
    // decimals at all.
    QTest::newRow("1.5 KiB") << qint64(1536) << "1.5 KiB";
    // 1152 / 1024 is exactly 1.125, halfway between two texts of two decimals. The even last digit
    // wins, so 1.12 and not 1.13.
    QTest::newRow("tie to even") << qint64(1152) << "1.12 KiB";
    // 1048575 / 1024 is 1023.999, which rounds to 1024. Rounding does not lift the size into the
    // next unit, so the text stays in KiB.
    QTest::newRow("just below MiB") << qint64(1048575) << "1024 KiB";
    QTest::newRow("1 MiB") << qint64(1048576) << "1 MiB";
    QTest::newRow("1 GiB") << qint64(1073741824) << "1 GiB";
    // The product is 3221225472, more than an int holds; qint64(3) makes the multiplication itself
    // run in 64 bits.
    QTest::newRow("3 GiB keeps 64 bits") << qint64(3) * 1073741824 << "3 GiB";
}

void TestAppColumns::fileSizeToText()
{
    QFETCH(qint64, size);
    QFETCH(QString, text);
    QCOMPARE(FileSizeToText(size), text);
}

void TestAppColumns::fileSizeToTextIgnoresLocale()
{
    // A default-constructed QLocale is the current default, so this keeps it for the reset below.
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const QString text = FileSizeToText(1536);
    // Reset before the comparison: a failing QCOMPARE returns at once and would leave the German
    // default to the tests that follow.
    QLocale::setDefault(saved);
    QCOMPARE(text, QStringLiteral("1.5 KiB"));
}

void TestAppColumns::statusAndCells_data()
{
    QTest::addColumn<bool>("newer");
    QTest::addColumn<bool>("duplicate");
    QTest::addColumn<QString>("status");
    QTest::newRow("latest") << false << false << "Latest";
    QTest::newRow("duplicate") << false << true << "Duplicate";
    // Both flags can be set at once; a newer version outranks being a duplicate.
    QTest::newRow("old and duplicate shows old") << true << true << "Old";
    QTest::newRow("old") << true << false << "Old";
}

void TestAppColumns::statusAndCells()
{
    QFETCH(bool, newer);
    QFETCH(bool, duplicate);
    QFETCH(QString, status);
    AppRow app;
    app.HasNewerVersion = newer;
    app.Duplicate = duplicate;
    app.Label = QStringLiteral("Label");
    // A price of "0" is shown as "Free", while other prices appear as they are stored.
    app.PlayPrice = QStringLiteral("0");
    app.PlayMainCategory = QStringLiteral("Games");
    app.PlaySubCategory = QStringLiteral("Puzzle");
    QCOMPARE(AppStatusText(app.Status()), status);
    QCOMPARE(AppCellText(app, AppColumn::Status), status);
    QCOMPARE(AppCellText(app, AppColumn::AppName), QStringLiteral("Label"));
    QCOMPARE(AppCellText(app, AppColumn::Price), QStringLiteral("Free"));
    QCOMPARE(AppCellText(app, AppColumn::Category), QStringLiteral("Games - Puzzle"));
    QCOMPARE(AppCellText(app, AppColumn::Icon), QString());
    app.PlayPrice = QStringLiteral("1,99 €");
    // The subcategory is still "Puzzle" here: without a main category the cell stays empty instead
    // of showing " - Puzzle".
    app.PlayMainCategory.clear();
    QCOMPARE(AppCellText(app, AppColumn::Price), QStringLiteral("1,99 €"));
    QCOMPARE(AppCellText(app, AppColumn::Category), QString());
    // An empty price means no price is known, which must not be read as free.
    app.PlayPrice.clear();
    QCOMPARE(AppCellText(app, AppColumn::Price), QString());
}

void TestAppColumns::numberCellsInLocale()
{
    AppRow app;
    // A fresh row has no rating; its cells are blank, though sortValues() expects -1 for the same
    // state.
    QCOMPARE(AppCellText(app, AppColumn::Rating), QString());
    QCOMPARE(AppCellText(app, AppColumn::RatingVotes), QString());
    app.PlayRatingValue = 4.36;
    app.PlayRatingCount = 12345;
    const QLocale german(QLocale::German, QLocale::Germany);
    const QLocale saved;
    // With a German default, a cell that took its format from the default locale would give "4,4"
    // and "12.345".
    QLocale::setDefault(german);
    const QString rating = AppCellText(app, AppColumn::Rating);
    const QString votes = AppCellText(app, AppColumn::RatingVotes);
    QLocale::setDefault(saved);
    // Scripting output is the same whatever the user's locale.
    // One decimal, rounded.
    QCOMPARE(rating, QStringLiteral("4.4"));
    QCOMPARE(votes, QStringLiteral("12345"));
    // A view on screen passes the user's.
    QCOMPARE(AppCellText(app, AppColumn::Rating, german), QStringLiteral("4,4"));
    app.PlayRatingValue = 4.0;
    // The decimal is kept even when it is zero, unlike in file sizes.
    QCOMPARE(AppCellText(app, AppColumn::Rating), QStringLiteral("4.0"));
    QCOMPARE(AppCellText(app, AppColumn::RatingVotes, german), QStringLiteral("12.345"));
}

void TestAppColumns::titlesAndIdentifiers()
{
    // The titles are the scripting header and the saved column names: their English text is fixed.
    QStringList titles;
    // Title and column must convert both ways. Two columns sharing a title would fail here, since
    // one title can lead back to just one column.
    for (const AppColumnInfo &column : AppColumns) {
        titles << AppColumnTitle(column.Id);
        QCOMPARE(AppColumnOfTitle(AppColumnTitle(column.Id)), std::optional<AppColumn>(column.Id));
    }
    // The comparison includes the order, so inserting, moving or renaming a column in AppColumns
    // fails here.
    QCOMPARE(titles, (QStringList{u"Status"_s, u"Icon"_s, u"App Name"_s, u"Version"_s, u"Package Name"_s, u"File Name"_s, u"File Path"_s,
                                  u"File Size"_s, u"App Name (PS)"_s, u"Current Version (PS)"_s, u"Price (PS)"_s, u"Category (PS)"_s,
                                  u"Installs (PS)"_s, u"Rating (PS)"_s, u"Rating Votes (PS)"_s, u"Version Code"_s, u"Min SDK"_s,
                                  u"Target SDK"_s, u"ABIs"_s, u"Signer"_s, u"Signature"_s, u"Permissions"_s}));
    QCOMPARE(AppColumnOfTitle(u"No such column"), std::nullopt);
    QCOMPARE(AppColumnOfTitle(u"app name"), std::nullopt); // saved names match exactly
    // The suffix in the title and the FromStore flag have to agree for each column, in both
    // directions.
    for (const AppColumnInfo &column : AppColumns)
        QCOMPARE(column.FromStore, AppColumnTitle(column.Id).endsWith(QLatin1String(" (PS)")));
}

void TestAppColumns::sortValues()
{
    AppRow small;
    small.FileSize = 2000;
    AppRow huge;
    huge.FileSize = qint64(5) * 1073741824; // beyond 32 bits
    huge.PlayRatingValue = 4.5;
    huge.PlayRatingCount = 10;
    huge.PlayPrice = QStringLiteral("0");
    // Cut to 32 bits, 5368709120 would become 1073741824, still more than 2000. The order check
    // below would pass all the same; this exact comparison would not.
    QCOMPARE(AppCellSortValue(huge, AppColumn::FileSize).toLongLong(), huge.FileSize);
    QVERIFY(AppCellSortValue(small, AppColumn::FileSize).toLongLong() < AppCellSortValue(huge, AppColumn::FileSize).toLongLong());
    // Numbers sort as numbers; a row without a rating before every rated one.
    QCOMPARE(AppCellSortValue(huge, AppColumn::Rating), QVariant(4.5));
    // The small row has no rating or votes; -1 puts it below a real value of 0 as well.
    QCOMPARE(AppCellSortValue(small, AppColumn::Rating), QVariant(-1.0));
    QCOMPARE(AppCellSortValue(huge, AppColumn::RatingVotes), QVariant(qint64(10)));
    QCOMPARE(AppCellSortValue(small, AppColumn::RatingVotes), QVariant(qint64(-1)));
    // Text columns sort by their text, whatever the locale on screen.
    QCOMPARE(AppCellSortValue(huge, AppColumn::Price), QVariant(QStringLiteral("Free")));
    QCOMPARE(AppCellSortValue(huge, AppColumn::Status), QVariant(QStringLiteral("Latest")));
    QCOMPARE(AppCellSortValue(huge, AppColumn::Icon), QVariant(QString()));
}

void TestAppColumns::statusesBySigner_data()
{
    // Each file as "name version-code signer" (signer "-" for none); all of package com.p
    // in folder /c/, beside one file of com.q that never counts.
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QStringList>("statuses"); // per file, in the order given
    QTest::addColumn<int>("lines");
    QTest::addColumn<QStringList>("moved");    // by a clean-up
    QTest::addColumn<QStringList>("lineTexts"); // PackageLines: signer, then versions
    const QString a(64, u'a');
    const QString b(64, u'b');
    QTest::newRow("one version, two signers") << QStringList{u"a5 5 "_s + a, u"b5 5 "_s + b}
                                              << QStringList{u"Latest"_s, u"Latest"_s} << 2 << QStringList{}
                                              << QStringList{a + u" 5"_s, b + u" 5"_s};
    // a3 is old because a5 has the same signer. b3 has the same version as a3 but is the newest of
    // signer b, so it stays the latest. Versions within a line are listed in ascending order.
    QTest::newRow("older version in a line of its own")
        << QStringList{u"a5 5 "_s + a, u"a3 3 "_s + a, u"b3 3 "_s + b}
        << QStringList{u"Latest"_s, u"Old"_s, u"Latest"_s} << 2 << QStringList{u"a3"_s}
        << QStringList{a + u" 3,5"_s, b + u" 3"_s};
    // a5x repeats both signer and version of a5. b5 repeats the version alone and is no duplicate.
    QTest::newRow("duplicates within a line only")
        << QStringList{u"a5 5 "_s + a, u"a5x 5 "_s + a, u"b5 5 "_s + b}
        << QStringList{u"Latest"_s, u"Duplicate"_s, u"Latest"_s} << 2 << QStringList{u"a5x"_s}
        << QStringList{a + u" 5"_s, b + u" 5"_s};
    // Files without a signer form one line together. It comes after the signed line although its
    // files are given first, and its text starts with a blank because the signer is empty. Version
    // 5 is listed once for two files.
    QTest::newRow("unsigned copies are a line")
        << QStringList{u"u5 5 -"_s, u"u5x 5 -"_s, u"u3 3 -"_s, u"a7 7 "_s + a}
        << QStringList{u"Latest"_s, u"Duplicate"_s, u"Old"_s, u"Latest"_s} << 2 << QStringList{u"u5x"_s, u"u3"_s}
        << QStringList{a + u" 7"_s, u" 3,5"_s};
    QTest::newRow("one signer") << QStringList{u"a5 5 "_s + a, u"a3 3 "_s + a}
                                << QStringList{u"Latest"_s, u"Old"_s} << 1 << QStringList{u"a3"_s}
                                << QStringList{a + u" 3,5"_s};
    QTest::newRow("three lines") << QStringList{u"a5 5 "_s + a, u"b5 5 "_s + b, u"u1 1 -"_s}
                                 << QStringList{u"Latest"_s, u"Latest"_s, u"Latest"_s} << 3 << QStringList{}
                                 << QStringList{a + u" 5"_s, b + u" 5"_s, u" 1"_s};
}

void TestAppColumns::statusesBySigner()
{
    QFETCH(QStringList, files);
    QFETCH(QStringList, statuses);
    QFETCH(int, lines);
    QFETCH(QStringList, moved);
    QFETCH(QStringList, lineTexts);
    const QString folder = u"/c/"_s;
    AppRows apps;
    for (const QString &file : std::as_const(files)) {
        // "a5x 5 aaa…" gives the name a5x, version code 5 and the signer; the name serves again
        // below to tell which files were picked.
        const QStringList parts = file.split(u' ');
        AppRow app;
        app.Id = int(apps.size()) + 1;
        app.PackageName = u"com.p"_s;
        app.FileName = parts.at(0) + u".apk"_s;
        app.FilePath = folder;
        // All files get the same date, so the expected results cannot rest on age.
        app.FileDate = u"2024-01-01 00:00:00"_s;
        app.Revision = parts.at(1).toInt();
        app.Version = parts.at(1);
        app.Signer = parts.at(2) == u"-" ? QString() : parts.at(2);
        apps << app;
    }
    // Same signer as a and a higher version code than any file above: if lines were formed across
    // packages, the rows of signer a would turn old.
    AppRow other;
    other.PackageName = u"com.q"_s;
    other.FileName = u"q.apk"_s;
    other.FilePath = folder;
    other.Revision = 9;
    other.Signer = QString(64, u'a');
    apps << other;

    DecideStatuses(apps);
    // Goes by files, not apps, as the row of com.q comes last and is checked on its own.
    for (qsizetype i = 0; i < files.size(); ++i) {
        QCOMPARE(AppStatusText(apps.at(i).Status()), statuses.at(i));
        QCOMPARE(AppCellText(apps.at(i), AppColumn::Status), statuses.at(i));
        QCOMPARE(apps.at(i).Lines, lines);
    }
    QCOMPARE(apps.last().Status(), AppStatus::Latest);
    QCOMPARE(apps.last().Lines, 1);

    // A clean-up takes only what is surplus within a line, never a line's only copy.
    QStringList surplus;
    for (const AppRow &app : SurplusFiles(apps, folder))
        surplus << QFileInfo(app.FileName).completeBaseName();
    // Both lists are sorted because the order of the surplus files does not matter here; the order
    // of PackageLines below does.
    surplus.sort();
    moved.sort();
    QCOMPARE(surplus, moved);

    QStringList texts;
    for (const SignerLine &line : PackageLines(apps, u"com.p"_s))
        texts << line.Signer + u' ' + line.Versions.join(u',');
    QCOMPARE(texts, lineTexts);
}

// Runs on a QCoreApplication, so no display is needed. The moc output is included after it because
// the Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(TestAppColumns)
#include "tst_app_columns.moc"
