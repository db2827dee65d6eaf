/*
 * Checks the store details database on real SQLite files: its schema and upgrades, the category
 * table, saved rows and screenshot links, and the fields it adds to an app list. A test gets a
 * Fixture with its own folder, opens a StoreDetails there and writes through it. The results are
 * read back through the same object or with plain SQL on a separate connection, which also serves
 * to damage the file or plant a trigger. The last test puts the store behind a Catalogue and
 * checks the finished cells.
 */
#include "catalogue/app_columns.h"
#include "catalogue/catalogue.h"
#include "common/sqlite_db.h"
#include "fixtures/bound_query.h"
#include "store/store_details.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// Owns the folder and hands out stores and connections on it. A test must declare it before the
// store it opens, so that the store is closed before the folder is removed.
class Fixture
{
public:
    // Each call makes a new object, and the constructor is what creates or updates the file. A
    // test that ignores the result thus opens and closes the database at once, which is how
    // reopening is tried out.
    std::unique_ptr<StoreDetails> Open() { return std::make_unique<StoreDetails>(tmp.path()); }
    QString DbFile() const { return tmp.filePath(QStringLiteral("GooglePlayInfo.db3")); }

    // A connection of the test's own, so it sees only what the store committed.
    std::unique_ptr<Sqlite::Connection> Connect() const
    {
        auto c = std::make_unique<Sqlite::Connection>();
        c->Open(DbFile());
        return c;
    }

    // The connection is a temporary that lives until the statement ends, so it is closed again
    // right after the query and holds no lock on the file while the test goes on.
    QVariant Value(const QString &sql) const { return Connect()->QueryValue(sql); }
    void Exec(const QString &sql) const { Connect()->Exec(sql); }

    QTemporaryDir tmp;
};

// A complete set of details in which the rating texts are valid numbers and category 2 is
// GAME_ACTION. The maker fields and ReplaceExisting keep their defaults, so a test that depends on
// one of them sets it itself.
StoreInfo Info(const QString &package, const QString &label = QStringLiteral("Label"))
{
    StoreInfo info;
    info.PackageName = package;
    info.Label = label;
    info.RatingValue = QStringLiteral("4.5");
    info.RatingCount = QStringLiteral("10");
    info.Price = QStringLiteral("0");
    info.CurrentVersion = QStringLiteral("1.0");
    info.Installs = QStringLiteral("1,000+");
    info.LargeIcon = QStringLiteral("https://img.example/icon");
    info.Size = QStringLiteral("3.1M");
    info.Description = QStringLiteral("<b>About</b>");
    info.Category = 2;
    return info;
}

} // namespace

// The tests share no state: each one, and each row of a table, starts with an empty folder of its
// own.
class TestStoreDetails : public QObject
{
    Q_OBJECT

private slots:
    void newFileSchemaAndCurrentReopen();
    void staleFileRecreatedKeepingRows_data();
    void staleFileRecreatedKeepingRows();
    void olderSchemaGainsMakerColumns();
    void categories_data();
    void categories();
    void packageNamesAsWritten_data();
    void packageNamesAsWritten();
    void replaceExisting_data();
    void replaceExisting();
    void ratingTexts_data();
    void ratingTexts();
    void saveFailureKeepsOldRow();
    void screenshotLinks_data();
    void screenshotLinks();
    void findScreenshotByFileName_data();
    void findScreenshotByFileName();
    void fillStoreFields();
    void appListThroughCatalogue();
};

// A new file must hold the four tables, 48 categories and one version row. Opening it a second
// time must leave it alone.
void TestStoreDetails::newFileSchemaAndCurrentReopen()
{
    Fixture fx;
    fx.Open();
    QCOMPARE(fx.Value(QStringLiteral("SELECT COUNT(1) FROM sqlite_master WHERE type = 'table' AND name IN "
                                     "('Categories', 'GooglePlayInfo', 'GoogleScreenshots', 'DbVersion')")).toInt(), 4);
    QCOMPARE(fx.Value(QStringLiteral("SELECT COUNT(1) FROM Categories")).toInt(), 48);
    QCOMPARE(fx.Value(QStringLiteral("SELECT COUNT(1) FROM DbVersion")).toInt(), 1);
    QCOMPARE(fx.Value(QStringLiteral("SELECT Version FROM DbVersion")).toInt(), StoreDetails::DbVersion);

    // The creation step would reload the row.
    fx.Exec(QStringLiteral("DELETE FROM Categories WHERE Id = 48"));
    fx.Open();
    QCOMPARE(fx.Value(QStringLiteral("SELECT COUNT(1) FROM Categories")).toInt(), 47);
}

// Each row is a list of statements that makes the file look out of date in another way: by a wrong
// version number, by a version table without a row, or by a missing table.
void TestStoreDetails::staleFileRecreatedKeepingRows_data()
{
    QTest::addColumn<QStringList>("damage");
    // Several faults at once. There are two version rows, categories 41 to 48 are gone and a
    // foreign one with Id 99 is added, so the table holds 48 - 8 + 1 = 41 rows. Reaching 48 again
    // takes a table that is emptied and filled anew; merely adding what is missing would leave 49.
    QTest::newRow("other version") << QStringList{QStringLiteral("UPDATE DbVersion SET Version = 46"),
                                                  QStringLiteral("INSERT INTO DbVersion(Version) VALUES (46)"),
                                                  QStringLiteral("DELETE FROM Categories WHERE Id > 40"),
                                                  QStringLiteral("INSERT INTO Categories(Id, Value) VALUES (99, 'X')")};
    QTest::newRow("no version row") << QStringList{QStringLiteral("DELETE FROM DbVersion")};
    QTest::newRow("DbVersion missing") << QStringList{QStringLiteral("DROP TABLE DbVersion")};
    QTest::newRow("Categories missing") << QStringList{QStringLiteral("DROP TABLE Categories")};
}

// Saves rows and links, damages the file and opens it again. The version and category tables must
// be rebuilt, while the packages' data has to survive.
void TestStoreDetails::staleFileRecreatedKeepingRows()
{
    QFETCH(QStringList, damage);
    Fixture fx;
    {
        // The inner block closes the store before the damage is done, so no connection of its own
        // is open when tables are dropped.
        auto play = fx.Open();
        play->SaveStoreInfo(Info(QStringLiteral("com.a")));
        play->SaveStoreInfo(Info(QStringLiteral("com.b")));
        // A named list is needed, because SaveScreenshotLinks changes the list it is given.
        QStringList links{QStringLiteral("https://s/1"), QStringLiteral("https://s/2")};
        play->SaveScreenshotLinks(QStringLiteral("com.a"), links);
    }
    for (const QString &sql : damage)
        fx.Exec(sql);

    auto play = fx.Open();
    QCOMPARE(fx.Value(QStringLiteral("SELECT COUNT(1) FROM DbVersion")).toInt(), 1);
    QCOMPARE(fx.Value(QStringLiteral("SELECT Version FROM DbVersion")).toInt(), StoreDetails::DbVersion);
    QCOMPARE(fx.Value(QStringLiteral("SELECT COUNT(1) FROM Categories")).toInt(), 48);
    // The number matters as well as the count: saved rows refer to a category by Id, so a rebuilt
    // table has to give each value its old one.
    QCOMPARE(play->GetCategoryIdByValue(QStringLiteral("GAME_WORD")), 48);
    QVERIFY(play->HasStoreInfo(QStringLiteral("com.a")));
    QVERIFY(play->HasStoreInfo(QStringLiteral("com.b")));
    QCOMPARE(play->LoadScreenshotLinks(QStringLiteral("com.a")),
             (QStringList{QStringLiteral("https://s/1"), QStringLiteral("https://s/2")}));
}

// The old table is built by hand before any StoreDetails has seen the file. Opening it must add
// the maker columns in place and keep the row that is there.
void TestStoreDetails::olderSchemaGainsMakerColumns()
{
    Fixture fx;
    // The details table as version 47 made it, with one row.
    fx.Exec(QStringLiteral(
        "CREATE TABLE GooglePlayInfo( Id INTEGER PRIMARY KEY, PackageName VARCHAR(200), Label VARCHAR(200), "
        "CurrentVersion VARCHAR(60), Category INTEGER, Size VARCHAR(10), Price VARCHAR(10), LargeIcon VARCHAR(150), "
        "Installs VARCHAR(30), RatingValue FLOAT, RatingCount INTEGER, Description TEXT, OriginalHTML TEXT, "
        "DateCreated DATETIME DEFAULT CURRENT_TIMESTAMP);"));
    fx.Exec(QStringLiteral("CREATE TABLE DbVersion(Version INTEGER); INSERT INTO DbVersion VALUES (47);"));
    fx.Exec(QStringLiteral("INSERT INTO GooglePlayInfo(PackageName, Label, Price) VALUES ('com.old', 'Old', '$1.99')"));

    {
        auto play = fx.Open();
        QVERIFY(play->HasStoreInfo(QStringLiteral("com.old")));
        // The old row has no values in the new columns; they are read as an empty text and 0.
        QCOMPARE(play->GetStoreMaker(QStringLiteral("com.old")).Developer, QString());
        QCOMPARE(play->GetStoreMaker(QStringLiteral("com.old")).Updated, qint64(0));
        StoreInfo info = Info(QStringLiteral("com.new"));
        // A text with both kinds of quotes and a piece of SQL, which has to come back exactly as
        // it went in.
        info.Developer = QStringLiteral("O'Brien \"Apps\"; DROP TABLE x");
        info.Updated = 1783355190;
        info.ContentRating = QStringLiteral("Teen");
        play->SaveStoreInfo(info);
    }
    // Opened again at the current version, nothing is added twice.
    auto play = fx.Open();
    QCOMPARE(fx.Value(QStringLiteral("SELECT Label FROM GooglePlayInfo WHERE PackageName = 'com.old'")).toString(),
             QStringLiteral("Old"));
    const StoreDetails::StoreMaker maker = play->GetStoreMaker(QStringLiteral("com.new"));
    QCOMPARE(maker.Developer, QStringLiteral("O'Brien \"Apps\"; DROP TABLE x"));
    QCOMPARE(maker.Updated, qint64(1783355190));
    QCOMPARE(maker.ContentRating, QStringLiteral("Teen"));
    // The table above has 14 columns, and the three for developer, update time and content rating
    // make 17. Had the second opening altered the table again, the count or the opening itself
    // would have failed.
    QCOMPARE(fx.Value(QStringLiteral("SELECT COUNT(1) FROM pragma_table_info('GooglePlayInfo')")).toInt(), 17);
}

// Columns are the store's category value, its number, and the texts of the main category and of
// the category itself. The numbers are written out because saved rows hold them.
void TestStoreDetails::categories_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("main");
    QTest::addColumn<QString>("sub");
    const QString games = QStringLiteral("Games");
    const QString apps = QStringLiteral("Applications");
    QTest::newRow("GAME_ACTION") << "GAME_ACTION" << 2 << games << "Action";
    QTest::newRow("TOOLS") << "TOOLS" << 32 << apps << "Tools";
    // The same name exists under both main categories, so the text "Widgets" alone does not
    // identify one; the value and its Id do.
    QTest::newRow("APP_WIDGETS") << "APP_WIDGETS" << 36 << apps << "Widgets";
    QTest::newRow("GAME_WIDGETS") << "GAME_WIDGETS" << 9 << games << "Widgets";
    QTest::newRow("GAME_WORD") << "GAME_WORD" << 48 << games << "Word";
    QTest::newRow("SPORTS") << "SPORTS" << 31 << apps << "Sports";
    QTest::newRow("GAME_SPORTS") << "GAME_SPORTS" << 8 << games << "Sports";
    // The shown text cannot be worked out from the value, as here with "Live Wallpaper", so it has
    // to come from the table.
    QTest::newRow("APP_WALLPAPER") << "APP_WALLPAPER" << 21 << apps << "Live Wallpaper";
    QTest::newRow("BOOKS_AND_REFERENCE") << "BOOKS_AND_REFERENCE" << 11 << apps << "Books & Reference";
    // A top-level entry has nothing above it: its main text is empty and its own name is returned
    // as the category's text.
    QTest::newRow("top level GAME") << "GAME" << 1 << "" << games;
    QTest::newRow("top level APPLICATION") << "APPLICATION" << 10 << "" << apps;
    // Values are compared with their letter case, and one that is not found gives -1.
    QTest::newRow("lower case") << "game_action" << -1 << "" << "";
    QTest::newRow("unlisted") << "GAME_CHESS" << -1 << "" << "";
    QTest::newRow("quote") << "GAME_ACTION' OR '1'='1" << -1 << "" << "";
}

// The expected number is also what the two description calls receive, so for an unknown value they
// are asked about -1 and must answer with empty texts.
void TestStoreDetails::categories()
{
    QFETCH(QString, value);
    QFETCH(int, id);
    QFETCH(QString, main);
    QFETCH(QString, sub);
    Fixture fx;
    auto play = fx.Open();
    QCOMPARE(play->GetCategoryIdByValue(value), id);
    QCOMPARE(play->GetMainCategoryDescription(id), main);
    QCOMPARE(play->GetCategoryDescription(id), sub);
}

// Each package comes with a look-alike that must not be found in its place. As a LIKE pattern, for
// example, "com.a%1_b" would match "com.aX1Yb", with X for the percent sign and Y for the
// underscore.
void TestStoreDetails::packageNamesAsWritten_data()
{
    QTest::addColumn<QString>("package");
    QTest::addColumn<QString>("lookAlike");
    QTest::newRow("quote") << "com.o'brien" << "com.obrien";
    QTest::newRow("percent and underscore") << "com.a%1_b" << "com.aX1Yb";
    QTest::newRow("markers") << "%1%2'%3" << "%1%2";
}

void TestStoreDetails::packageNamesAsWritten()
{
    QFETCH(QString, package);
    QFETCH(QString, lookAlike);
    Fixture fx;
    auto play = fx.Open();
    // Scraped texts carry "%n" and quotes as well; they must come back unchanged.
    StoreInfo info = Info(package, QStringLiteral("50%1 off, it's %4"));
    info.CurrentVersion = QStringLiteral("%2.0");
    info.Description = QStringLiteral("<a href='x%20y'>%3</a>");
    play->SaveStoreInfo(info);
    QStringList links{QStringLiteral("https://s/it's%20_1")};
    play->SaveScreenshotLinks(package, links);

    QVERIFY(play->HasStoreInfo(package));
    QVERIFY(play->HasScreenshotLinks(package));
    QVERIFY(!play->HasStoreInfo(lookAlike));
    QVERIFY(!play->HasScreenshotLinks(lookAlike));
    QCOMPARE(play->GetStoreInfoDescription(package), info.Description);
    QCOMPARE(play->LoadScreenshotLinks(package), QStringList{QStringLiteral("https://s/it's%20_1")});
    AppRow view;
    play->FillStoreFields(package, view);
    QCOMPARE(view.PlayLabel, info.Label);
    QCOMPARE(view.PlayCurrentVersion, info.CurrentVersion);
    QCOMPARE(view.PlayMainCategory, QStringLiteral("Games"));
    // Reads the name as it stands in the table, so an error made in the same way on saving and on
    // searching would still show.
    QCOMPARE(fx.Value(QStringLiteral("SELECT PackageName FROM GooglePlayInfo")).toString(), package);
}

// With replacing on, the second save of a package leaves one row. With it off, the save adds
// another, and two remain.
void TestStoreDetails::replaceExisting_data()
{
    QTest::addColumn<bool>("replace");
    QTest::addColumn<int>("rows");
    QTest::newRow("replace") << true << 1;
    QTest::newRow("keep") << false << 2;
}

void TestStoreDetails::replaceExisting()
{
    QFETCH(bool, replace);
    QFETCH(int, rows);
    Fixture fx;
    auto play = fx.Open();
    // A second package shows that replacing removes the rows of the saved package and no others.
    play->SaveStoreInfo(Info(QStringLiteral("com.other"), QStringLiteral("Other")));
    StoreInfo info = Info(QStringLiteral("com.a"), QStringLiteral("First"));
    info.ReplaceExisting = replace;
    play->SaveStoreInfo(info);
    info.Label = QStringLiteral("Second");
    play->SaveStoreInfo(info);

    QCOMPARE(fx.Value(QStringLiteral("SELECT COUNT(1) FROM GooglePlayInfo WHERE PackageName = 'com.a'")).toInt(), rows);
    // Newest row first, so "Second" is expected in both cases; when rows are kept, "First" is
    // still there behind it.
    QCOMPARE(fx.Value(QStringLiteral("SELECT Label FROM GooglePlayInfo WHERE PackageName = 'com.a' ORDER BY Id DESC")).toString(),
             QStringLiteral("Second"));
    QCOMPARE(fx.Value(QStringLiteral("SELECT Label FROM GooglePlayInfo WHERE PackageName = 'com.other'")).toString(),
             QStringLiteral("Other"));
}

// The texts go in as a page might give them, and the last two columns are what the list then
// shows. What is not a usable number becomes an empty cell, and rating and count are judged
// separately.
void TestStoreDetails::ratingTexts_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("count");
    QTest::addColumn<QString>("shownValue");
    QTest::addColumn<QString>("shownCount");
    QTest::newRow("numbers") << "4.3" << "1234" << "4.3" << "1234";
    // A whole rating is shown with one decimal, "5" as "5.0". A count of 0 is a real value and
    // must not turn into an empty cell.
    QTest::newRow("whole rating") << "5" << "0" << "5.0" << "0";
    QTest::newRow("empty") << "" << "" << "" << "";
    QTest::newRow("words") << "n/a" << "abc" << "" << "";
    // A count with a comma is refused as a whole; reading just the digits before the comma would
    // give 1.
    QTest::newRow("grouped count") << "4.3" << "1,234" << "4.3" << "";
    // Qt's number parser accepts "inf" and "nan", so a successful conversion is not enough to take
    // a text as a rating. A negative count is refused too.
    QTest::newRow("infinity") << "inf" << "-5" << "" << "";
    QTest::newRow("nan") << "nan" << "12 345" << "" << "";
}

void TestStoreDetails::ratingTexts()
{
    QFETCH(QString, value);
    QFETCH(QString, count);
    QFETCH(QString, shownValue);
    QFETCH(QString, shownCount);
    Fixture fx;
    auto play = fx.Open();
    // The earlier row holds 4.5 and 10. Should the second save fall back on old values for a text
    // it cannot read, they would appear in the cells that have to be empty.
    play->SaveStoreInfo(Info(QStringLiteral("com.a"), QStringLiteral("Old")));
    StoreInfo info = Info(QStringLiteral("com.a"), QStringLiteral("New"));
    info.RatingValue = value;
    info.RatingCount = count;
    info.ReplaceExisting = true;
    play->SaveStoreInfo(info);

    AppRow view;
    play->FillStoreFields(QStringLiteral("com.a"), view);
    QCOMPARE(view.PlayLabel, QStringLiteral("New"));
    QCOMPARE(AppCellText(view, AppColumn::Rating), shownValue);
    QCOMPARE(AppCellText(view, AppColumn::RatingVotes), shownCount);
    // The stored type matters: SQLite would keep a text such as "n/a" as text even in a numeric
    // column, and a 0 in its place would pass for a real rating. An unusable value therefore has
    // to be NULL.
    QCOMPARE(fx.Value(QStringLiteral("SELECT typeof(RatingValue) FROM GooglePlayInfo")).toString(),
             shownValue.isEmpty() ? QStringLiteral("null") : QStringLiteral("real"));
    QCOMPARE(fx.Value(QStringLiteral("SELECT typeof(RatingCount) FROM GooglePlayInfo")).toString(),
             shownCount.isEmpty() ? QStringLiteral("null") : QStringLiteral("integer"));
    if (!shownValue.isEmpty())
        QCOMPARE(fx.Value(QStringLiteral("SELECT RatingValue FROM GooglePlayInfo")).toDouble(), shownValue.toDouble());
}

// Replacing a row must be one unit. The trigger makes the insert fail, and the old row has to be
// there afterwards, so its removal may not be committed ahead of the insert.
void TestStoreDetails::saveFailureKeepsOldRow()
{
    Fixture fx;
    auto play = fx.Open();
    play->SaveStoreInfo(Info(QStringLiteral("com.a"), QStringLiteral("Old")));
    // Aborts for this one label, which lets the same store save another label successfully further
    // down.
    fx.Exec(QStringLiteral("CREATE TRIGGER fail BEFORE INSERT ON GooglePlayInfo WHEN NEW.Label = 'boom' "
                           "BEGIN SELECT RAISE(ABORT, 'boom'); END;"));
    StoreInfo info = Info(QStringLiteral("com.a"), QStringLiteral("boom"));
    info.ReplaceExisting = true;
    QVERIFY_THROWS_EXCEPTION(QuillboxError, play->SaveStoreInfo(info));

    QVERIFY(play->HasStoreInfo(QStringLiteral("com.a")));
    QCOMPARE(fx.Value(QStringLiteral("SELECT Label FROM GooglePlayInfo WHERE PackageName = 'com.a'")).toString(),
             QStringLiteral("Old"));

    // The failed save leaves no transaction behind that would swallow the next one.
    info.Label = QStringLiteral("New");
    play->SaveStoreInfo(info);
    // Counted on a separate connection: had the new save landed in a transaction left open, the
    // row would not be visible here and the label below would still be the old one.
    QCOMPARE(fx.Value(QStringLiteral("SELECT COUNT(1) FROM GooglePlayInfo")).toInt(), 1);
    QCOMPARE(fx.Value(QStringLiteral("SELECT Label FROM GooglePlayInfo")).toString(), QStringLiteral("New"));
}

// The package first has the links in "stored", then a page brings those in "page". "added" is what
// remains of the page's list after saving, and "after" is what the database returns, in order.
void TestStoreDetails::screenshotLinks_data()
{
    QTest::addColumn<QStringList>("stored");
    QTest::addColumn<QStringList>("page");
    QTest::addColumn<QStringList>("added");
    QTest::addColumn<QStringList>("after");
    const QString a = QStringLiteral("https://s/a");
    const QString b = QStringLiteral("https://s/b");
    const QString x = QStringLiteral("https://s/x");
    QTest::newRow("new package") << QStringList{} << QStringList{a, b} << QStringList{a, b} << QStringList{a, b};
    QTest::newRow("all stored") << QStringList{a, b} << QStringList{b, a} << QStringList{} << QStringList{a, b};
    // Shows how the order comes about: with a and x stored and a page of b and a, only b is new.
    // It goes to the end, giving a, x, b, and x stays although the page has dropped it.
    QTest::newRow("off the page stays") << QStringList{a, x} << QStringList{b, a} << QStringList{b} << QStringList{a, x, b};
    // A page that shows one screenshot twice stores it once.
    QTest::newRow("page repeats a stored link") << QStringList{a} << QStringList{a, a} << QStringList{} << QStringList{a};
    QTest::newRow("page repeats new links") << QStringList{} << QStringList{a, b, a, b} << QStringList{a, b}
                                            << QStringList{a, b};
    // Both kinds of repetition together: a is stored and comes three times, b is new. The list
    // shrinks from four entries to one.
    QTest::newRow("page repeats, one stored") << QStringList{a} << QStringList{a, b, a, a} << QStringList{b}
                                              << QStringList{a, b};
    QTest::newRow("empty page") << QStringList{a} << QStringList{} << QStringList{} << QStringList{a};
}

void TestStoreDetails::screenshotLinks()
{
    QFETCH(QStringList, stored);
    QFETCH(QStringList, page);
    QFETCH(QStringList, added);
    QFETCH(QStringList, after);
    Fixture fx;
    auto play = fx.Open();
    // Another package's copy of the same links counts for nothing.
    QStringList other{QStringLiteral("https://s/a"), QStringLiteral("https://s/b")};
    play->SaveScreenshotLinks(QStringLiteral("com.other"), other);
    play->SaveScreenshotLinks(QStringLiteral("com.a"), stored);

    play->SaveScreenshotLinks(QStringLiteral("com.a"), page);
    // The list is changed in place: after the call it holds just the links that were new, each
    // once and in page order.
    QCOMPARE(page, added);
    QCOMPARE(play->LoadScreenshotLinks(QStringLiteral("com.a")), after);
    QCOMPARE(play->HasScreenshotLinks(QStringLiteral("com.a")), !after.isEmpty());
    QCOMPARE(play->LoadScreenshotLinks(QStringLiteral("com.other")),
             (QStringList{QStringLiteral("https://s/a"), QStringLiteral("https://s/b")}));
    // An unknown package gives an empty list and no error.
    QCOMPARE(play->LoadScreenshotLinks(QStringLiteral("com.none")), QStringList{});
}

// A search looks for links that end in the given text and reports a result when it is unambiguous.
// Link and package are judged separately, and the word "untouched" means the caller's variable
// must keep its value.
void TestStoreDetails::findScreenshotByFileName_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("package");
    const QString untouched = QStringLiteral("untouched");
    QTest::newRow("one match") << "one1" << "https://s/p/one1" << "com.one";
    QTest::newRow("other package") << "two1" << "https://s/q/two1" << "com.two";
    // The text may reach back over a slash; what counts is the end of the link and not a whole
    // file name.
    QTest::newRow("end of the link only") << "p/one1" << "https://s/p/one1" << "com.one";
    QTest::newRow("two matches") << "shared" << untouched << untouched;
    // Matches one1, two1 and both1 at once, so neither a link nor a package can be given.
    QTest::newRow("suffix of two") << "1" << untouched << untouched;
    QTest::newRow("none") << "missing" << untouched << untouched;
    QTest::newRow("middle of a link") << "one" << untouched << untouched;
    // The same link is stored for both packages. There is one distinct link, so it is found, but
    // two packages own it, so no package is reported.
    QTest::newRow("link shared by two packages") << "both1" << "https://s/both1" << untouched;
    // With LIKE the underscore would stand for any character and match one1. The next row would
    // match as well, since LIKE ignores the case of ASCII letters.
    QTest::newRow("underscore is no wildcard") << "on_1" << untouched << untouched;
    QTest::newRow("letter case counts") << "ONE1" << untouched << untouched;
}

void TestStoreDetails::findScreenshotByFileName()
{
    QFETCH(QString, fileName);
    QFETCH(QString, link);
    QFETCH(QString, package);
    Fixture fx;
    auto play = fx.Open();
    QStringList one{QStringLiteral("https://s/p/one1"), QStringLiteral("https://s/p/shared"), QStringLiteral("https://s/both1")};
    QStringList two{QStringLiteral("https://s/q/two1"), QStringLiteral("https://s/q/shared"), QStringLiteral("https://s/both1")};
    play->SaveScreenshotLinks(QStringLiteral("com.one"), one);
    play->SaveScreenshotLinks(QStringLiteral("com.two"), two);

    // Both start with a marker text, so a function that cleared its output on a failed search
    // would be noticed.
    QString foundLink = QStringLiteral("untouched");
    QString foundPackage = QStringLiteral("untouched");
    play->FindScreenshotLink(fileName, foundLink);
    play->FindScreenshotPackage(fileName, foundPackage);
    QCOMPARE(foundLink, link);
    QCOMPARE(foundPackage, package);
}

// FillStoreFields writes the store's part of a row and must leave the rest alone. The test covers
// a package with details, one without a category and one that is not stored.
void TestStoreDetails::fillStoreFields()
{
    Fixture fx;
    auto play = fx.Open();
    StoreInfo info = Info(QStringLiteral("com.a"), QStringLiteral("Store name"));
    info.CurrentVersion = QStringLiteral("Varies with device");
    info.Installs = QStringLiteral("10,000+");
    info.Price = QStringLiteral("1,99 €");
    info.RatingCount = QStringLiteral("77");
    info.RatingValue = QStringLiteral("3.9");
    info.Description = QStringLiteral("Line<br>two");
    // Number 32 is TOOLS, which gives the two category texts expected below.
    info.Category = 32;
    play->SaveStoreInfo(info);

    AppRow view;
    // This is the app's own label, a different field from the store's PlayLabel, and it has to
    // keep its value.
    view.Label = QStringLiteral("kept");
    play->FillStoreFields(QStringLiteral("com.a"), view);
    QCOMPARE(view.PlayLabel, info.Label);
    QCOMPARE(view.PlayCurrentVersion, info.CurrentVersion);
    QCOMPARE(view.PlayInstalls, info.Installs);
    QCOMPARE(view.PlayPrice, info.Price);
    QCOMPARE(AppCellText(view, AppColumn::RatingVotes), QStringLiteral("77"));
    QCOMPARE(AppCellText(view, AppColumn::Rating), QStringLiteral("3.9"));
    // The description is the details window's, read on its own: no row carries it.
    QCOMPARE(play->GetStoreInfoDescription(QStringLiteral("com.a")), info.Description);
    QCOMPARE(view.PlayMainCategory, QStringLiteral("Applications"));
    QCOMPARE(view.PlaySubCategory, QStringLiteral("Tools"));
    QCOMPARE(view.Label, QStringLiteral("kept"));

    // Category -1: both descriptions empty.
    info.Category = -1;
    info.ReplaceExisting = true;
    play->SaveStoreInfo(info);
    // The view from before is used again, with "Applications" and "Tools" still in it, so the
    // empty texts have to be written over them.
    play->FillStoreFields(QStringLiteral("com.a"), view);
    QCOMPARE(view.PlayMainCategory, QString());
    QCOMPARE(view.PlaySubCategory, QString());

    // Without a stored row the call leaves the fields as they were instead of clearing them, so a
    // caller that reuses a row keeps the old values.
    AppRow none;
    none.PlayLabel = QStringLiteral("before");
    none.PlayPrice = QStringLiteral("before");
    play->FillStoreFields(QStringLiteral("com.missing"), none);
    QCOMPARE(none.PlayLabel, QStringLiteral("before"));
    QCOMPARE(none.PlayPrice, QStringLiteral("before"));
    QVERIFY(none.PlayMainCategory.isEmpty());
}

// Three apps are put into the catalogue's table: one with a free game's details, one with a price
// and a top-level category, and one with no details at all. The list must show each with the
// matching cells.
void TestStoreDetails::appListThroughCatalogue()
{
    Fixture fx;
    auto play = fx.Open();
    StoreInfo info = Info(QStringLiteral("com.a"), QStringLiteral("Store A"));
    info.Price = QStringLiteral("0");
    info.Category = play->GetCategoryIdByValue(QStringLiteral("GAME_ACTION"));
    play->SaveStoreInfo(info);
    StoreInfo paid = Info(QStringLiteral("com.b"), QStringLiteral("Store B"));
    paid.Price = QStringLiteral("$1.99");
    paid.Category = 1;
    play->SaveStoreInfo(paid);

    Catalogue main(fx.tmp.path());
    // The catalogue gets a plain pointer. The store is declared earlier and so destroyed later,
    // which keeps the pointer valid for as long as the catalogue lives.
    main.SetPlayStore(play.get());
    const QString folder = fx.tmp.filePath(QStringLiteral("apps/"));
    for (const QString &package : {QStringLiteral("com.a"), QStringLiteral("com.b"), QStringLiteral("com.c")}) {
        // The first parameter is used twice, so label and package name are the same. The hash is
        // 32 zeros followed by the package, which gives each app a different one.
        BoundQuery(main.connection(),
                   QStringLiteral("INSERT INTO Apps(Label, Version, Revision, PackageName, FileName, FilePath, FileHash, "
                                  "FileSize, FileDate, FileExists) VALUES (?1, '1', 1, ?1, 'x.apk', ?2, ?3, 10, "
                                  "'2020-01-01 00:00:00', 1)"),
                   {package, Catalogue::FolderText(folder), QString(QString(32, QLatin1Char('0')) + package)});
    }

    const AppRows list = main.GetAppList({.Folder = folder});
    QCOMPARE(list.size(), 3);
    const AppRow &a = list.at(0);
    QCOMPARE(a.PackageName, QStringLiteral("com.a"));
    QCOMPARE(a.PlayLabel, QStringLiteral("Store A"));
    QCOMPARE(a.PlayCurrentVersion, info.CurrentVersion);
    QCOMPARE(a.PlayInstalls, info.Installs);
    QCOMPARE(AppCellText(a, AppColumn::Rating), QStringLiteral("4.5"));
    QCOMPARE(AppCellText(a, AppColumn::RatingVotes), QStringLiteral("10"));
    // A stored price of "0" is turned into a word for the cell; other prices, such as "$1.99"
    // below, appear as saved.
    QCOMPARE(AppCellText(a, AppColumn::Price), QStringLiteral("Free"));
    // The cell joins the main category and the category with a dash between them.
    QCOMPARE(AppCellText(a, AppColumn::Category), QStringLiteral("Games - Action"));

    const AppRow &b = list.at(1);
    QCOMPARE(b.PlayLabel, QStringLiteral("Store B"));
    QCOMPARE(AppCellText(b, AppColumn::Price), QStringLiteral("$1.99"));
    // A top-level category has no main category, so the cell stays empty.
    QCOMPARE(AppCellText(b, AppColumn::Category), QString());

    // An app without store details is still listed; just its store fields are empty.
    const AppRow &c = list.at(2);
    QVERIFY(c.PlayLabel.isEmpty());
    QVERIFY(c.PlayPrice.isEmpty());
}

QTEST_GUILESS_MAIN(TestStoreDetails)
#include "tst_store_details.moc"
