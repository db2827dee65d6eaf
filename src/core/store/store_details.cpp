/*
 * Keeps store details, screenshot links and a fixed category list in one SQLite file per folder.
 * The constructor opens the file and creates or upgrades the schema unless all four tables and the
 * expected version are found; the other methods rely on that. SaveStoreInfo and
 * SaveScreenshotLinks each write in a transaction of their own, after committing one that is still
 * open. The lookups by package, category or link end read through the same connection, while
 * OpenAnother gives a second object with its own connection to the same file.
 */
#include "store/store_details.h"

#include <QDir>
#include <QTimeZone>
#include <QLocale>
#include <QRegularExpression>
#include <QSet>

#include <cmath>

namespace {

// Every CREATE is conditional, so the list can run over an existing database without touching its
// rows. PackageName has no unique constraint: one row per package depends on how SaveStoreInfo is
// called.
const char *const SchemaStatements[] = {
    "CREATE TABLE IF NOT EXISTS Categories( Id INTEGER PRIMARY KEY, ParentId INTEGER DEFAULT 0, "
    "Description VARCHAR(50), Value VARCHAR(50), DateCreated DATETIME DEFAULT CURRENT_TIMESTAMP);",
    "CREATE INDEX IF NOT EXISTS IdxCategoriesParentId ON Categories(ParentId);",
    "CREATE INDEX IF NOT EXISTS IdxCategoriesValue ON Categories(Value);",
    "CREATE TABLE IF NOT EXISTS GooglePlayInfo( Id INTEGER PRIMARY KEY, PackageName VARCHAR(200), Label VARCHAR(200), "
    "CurrentVersion VARCHAR(60), Category INTEGER, Size VARCHAR(10), Price VARCHAR(10), LargeIcon VARCHAR(150), "
    "Installs VARCHAR(30), RatingValue FLOAT, RatingCount INTEGER, Description TEXT, OriginalHTML TEXT, "
    "DateCreated DATETIME DEFAULT CURRENT_TIMESTAMP);",
    "CREATE INDEX IF NOT EXISTS IdxGooglePlayInfoPackageName ON GooglePlayInfo(PackageName);",
    "CREATE TABLE IF NOT EXISTS GoogleScreenshots( Id INTEGER PRIMARY KEY, PackageName VARCHAR(200), "
    "ScreenshotLink VARCHAR(200), DateCreated DATETIME DEFAULT CURRENT_TIMESTAMP);",
    "CREATE INDEX IF NOT EXISTS IdxGoogleScreenshotsPackageName ON GoogleScreenshots(PackageName);",
    "CREATE TABLE IF NOT EXISTS DbVersion(Version INTEGER);",
};

// Columns that later versions added to GooglePlayInfo; an older database gets them on upgrade with its rows kept.
const char *const AddedColumns[][2] = {
    {"Developer", "VARCHAR(200)"},
    {"Updated", "INTEGER"},
    {"ContentRating", "VARCHAR(60)"},
};

// One row of the Categories table. GooglePlayInfo.Category stores these ids, and an upgrade
// refills Categories but not the app rows, so an id must keep its meaning.
struct StoreCategory
{
    int id;
    // 0 marks a main category; no row has that id, so looking for its parent finds nothing.
    int parentId;
    const char *description;
    // The key for lookups. Descriptions do not serve for that, because "Sports", "Widgets" and
    // "Live Wallpaper" each occur under both main categories.
    const char *value;
};

// Rows refer to each other by id, so their order does not matter: {3, 1, "Puzzle"} belongs to
// "Games". A change here reaches an existing database only when CreateSchema runs, which for a
// complete one takes a different DbVersion.
const StoreCategory Categories[] = {
    {1, 0, "Games", "GAME"},
    {2, 1, "Action", "GAME_ACTION"},
    {3, 1, "Puzzle", "GAME_PUZZLE"},
    {4, 1, "Card", "GAME_CARD"},
    {5, 1, "Casual", "GAME_CASUAL"},
    {6, 1, "Live Wallpaper", "GAME_WALLPAPER"},
    {7, 1, "Racing", "GAME_RACING"},
    {8, 1, "Sports", "GAME_SPORTS"},
    {9, 1, "Widgets", "GAME_WIDGETS"},
    {37, 1, "Adventure", "GAME_ADVENTURE"},
    {38, 1, "Arcade", "GAME_ARCADE"},
    {39, 1, "Board", "GAME_BOARD"},
    {40, 1, "Casino", "GAME_CASINO"},
    {41, 1, "Educational", "GAME_EDUCATIONAL"},
    {42, 1, "Family", "GAME_FAMILY"},
    {43, 1, "Music", "GAME_MUSIC"},
    {44, 1, "Role Playing", "GAME_ROLE_PLAYING"},
    {45, 1, "Simulation", "GAME_SIMULATION"},
    {46, 1, "Strategy", "GAME_STRATEGY"},
    {47, 1, "Trivia", "GAME_TRIVIA"},
    {48, 1, "Word", "GAME_WORD"},
    {10, 0, "Applications", "APPLICATION"},
    {11, 10, "Books & Reference", "BOOKS_AND_REFERENCE"},
    {12, 10, "Business", "BUSINESS"},
    {13, 10, "Comics", "COMICS"},
    {14, 10, "Communication", "COMMUNICATION"},
    {15, 10, "Education", "EDUCATION"},
    {16, 10, "Entertainment", "ENTERTAINMENT"},
    {17, 10, "Finance", "FINANCE"},
    {18, 10, "Health & Fitness", "HEALTH_AND_FITNESS"},
    {19, 10, "Libraries & Demo", "LIBRARIES_AND_DEMO"},
    {20, 10, "Lifestyle", "LIFESTYLE"},
    {21, 10, "Live Wallpaper", "APP_WALLPAPER"},
    {22, 10, "Media & Video", "MEDIA_AND_VIDEO"},
    {23, 10, "Medical", "MEDICAL"},
    {24, 10, "Music & Audio", "MUSIC_AND_AUDIO"},
    {25, 10, "News & Magazines", "NEWS_AND_MAGAZINES"},
    {26, 10, "Personalization", "PERSONALIZATION"},
    {27, 10, "Photography", "PHOTOGRAPHY"},
    {28, 10, "Productivity", "PRODUCTIVITY"},
    {29, 10, "Shopping", "SHOPPING"},
    {30, 10, "Social", "SOCIAL"},
    {31, 10, "Sports", "SPORTS"},
    {32, 10, "Tools", "TOOLS"},
    {33, 10, "Transportation", "TRANSPORTATION"},
    {34, 10, "Travel & Local", "TRAVEL_AND_LOCAL"},
    {35, 10, "Weather", "WEATHER"},
    {36, 10, "Widgets", "APP_WIDGETS"},
};

// The rating as the page writes it ("4.3"); a page in a language with a decimal
// comma is read in the user's locale. Empty or not a number is bound as NULL.
void BindRatingValue(Sqlite::Statement &st, int index, const QString &text)
{
    bool ok = false;
    // The C locale goes first, so that "4.3" reads the same on every system; "4,3" fails here and
    // gets its second chance in the user's locale.
    double value = QLocale::c().toDouble(text.trimmed(), &ok);
    if (!ok)
        value = QLocale().toDouble(text.trimmed(), &ok);
    // QLocale reads "inf" and "nan" too; they are no rating.
    if (ok && std::isfinite(value))
        st.BindReal(index, value);
    else
        st.BindNull(index);
}

void BindRatingCount(Sqlite::Statement &st, int index, const QString &text)
{
    // Eighteen digits always fit a qint64, so the conversion cannot overflow. Text such as
    // "1,234", "-5" or an empty one is stored as NULL.
    static const QRegularExpression decimal(QStringLiteral("^[0-9]{1,18}$"));
    if (decimal.match(text).hasMatch())
        st.Bind(index, text.toLongLong());
    else
        st.BindNull(index);
}

// The number of rows the statement counts, its parameter bound to the text.
qint64 CountWhere(Sqlite::Connection &conn, const QString &sql, const QString &value)
{
    Sqlite::Statement st = conn.Prepare(sql);
    // Parameters are counted from 1, result columns from 0.
    st.Bind(1, value);
    return st.Step() ? st.Int(0) : 0;
}

} // namespace

StoreDetails::StoreDetails(const QString &folder)
{
    // An empty folder means the current directory at the time of the call.
    const QString dir = folder.isEmpty() ? QDir::currentPath() : folder;
    OpenStoreDatabase(QDir(dir).filePath(QStringLiteral("GooglePlayInfo.db3")));
}

std::unique_ptr<StoreFieldsSource> StoreDetails::OpenAnother() const
{
    // The folder is enough to find the same file, since its name is fixed. The constructor sets
    // the large cache, so the small one has to be set after it.
    auto other = std::make_unique<StoreDetails>(QFileInfo(m_conn.FileName()).absolutePath());
    // It serves the lookups of one list: a cache that held the whole file would only grow.
    other->m_conn.Exec(QStringLiteral("PRAGMA cache_size=-512;"));
    return other;
}

void StoreDetails::OpenStoreDatabase(const QString &fileName)
{
    m_conn.Open(fileName);
    // The tables are counted first because reading the version from a missing DbVersion table
    // would be an error.
    const qint64 tables = m_conn.QueryValue(QStringLiteral(
        "SELECT COUNT(1) FROM sqlite_master WHERE type = 'table' AND name IN "
        "('Categories', 'GooglePlayInfo', 'GoogleScreenshots', 'DbVersion')")).toLongLong();
    bool current = false;
    if (tables == 4) {
        const QVariant version = m_conn.QueryValue(QStringLiteral("SELECT Version FROM DbVersion"));
        // The test is for equality: a newer version number goes through CreateSchema just like an
        // older one, and so does an empty version table.
        current = !version.isNull() && version.toLongLong() == DbVersion;
    }
    if (!current)
        CreateSchema();
    // A positive cache size counts pages, a negative one KiB. The setting belongs to the
    // connection and is not kept in the file, so it is made at each opening.
    m_conn.Exec(QStringLiteral("PRAGMA cache_size=65536;"));
}

void StoreDetails::CreateSchema()
{
    // Tables, added columns, version and categories are committed together, so the file does not
    // carry the new version without the columns that go with it.
    Sqlite::Transaction tx(m_conn);
    for (const char *statement : SchemaStatements)
        m_conn.Exec(QString::fromLatin1(statement));
    // SQLite compares column names without regard to case, hence the lower case on both sides of
    // the comparison.
    QSet<QString> columns;
    {
        // The inner block ends this statement before the table it describes is altered. Column 1
        // of the result is the column name.
        Sqlite::Statement info = m_conn.Prepare(QStringLiteral("PRAGMA table_info(GooglePlayInfo);"));
        while (info.Step())
            columns.insert(info.Text(1).toLower());
    }
    // ADD COLUMN has no IF NOT EXISTS and fails on an existing column, so the names are checked
    // first. The CREATE statement lacks these columns, so a new database gets them here as well.
    for (const auto &column : AddedColumns) {
        if (!columns.contains(QString::fromLatin1(column[0]).toLower()))
            m_conn.Exec(QStringLiteral("ALTER TABLE GooglePlayInfo ADD COLUMN %1 %2;")
                            .arg(QString::fromLatin1(column[0]), QString::fromLatin1(column[1])));
    }
    // Clearing first leaves exactly one version row, which is what OpenStoreDatabase reads.
    m_conn.Exec(QStringLiteral("DELETE FROM DbVersion;"));
    Sqlite::Statement version = m_conn.Prepare(QStringLiteral("INSERT INTO DbVersion(Version) VALUES (?);"));
    version.Bind(1, qint64(DbVersion));
    version.Step();
    // The table is a copy of the array above: anything else stored in it is lost at this point.
    m_conn.Exec(QStringLiteral("DELETE FROM Categories;"));
    Sqlite::Statement insert =
        m_conn.Prepare(QStringLiteral("INSERT INTO Categories(Id, ParentId, Description, Value) VALUES (?, ?, ?, ?);"));
    for (const StoreCategory &c : Categories) {
        insert.Bind(1, qint64(c.id));
        insert.Bind(2, qint64(c.parentId));
        insert.Bind(3, QString::fromLatin1(c.description));
        insert.Bind(4, QString::fromLatin1(c.value));
        insert.Step();
        // The statement has to be reset before it can take the next row's values.
        insert.Reset();
    }
    tx.Commit();
}

// Gives -1 for an unknown value. The ids start at 1, so a stored -1 joins to no category in
// FillStoreFields. The comparison is exact, including case.
qint32 StoreDetails::GetCategoryIdByValue(const QString &value)
{
    Sqlite::Statement st = m_conn.Prepare(QStringLiteral("SELECT Id FROM Categories WHERE Value = ?"));
    st.Bind(1, value);
    return st.Step() && !st.IsNull(0) ? qint32(st.Int(0)) : -1;
}

// The inner query goes from the category to its parent: 3 leads to 1 and gives "Games". A main
// category has parent 0, which matches no row, so its result is empty.
QString StoreDetails::GetMainCategoryDescription(qint32 id)
{
    Sqlite::CachedStatement st(m_conn, QStringLiteral(
        "SELECT Description FROM Categories WHERE Id = (SELECT ParentId FROM Categories WHERE Id = ?)"));
    st->Bind(1, qint64(id));
    return st->Step() ? st->Text(0) : QString();
}

// Names the category itself, at either level: 3 gives "Puzzle" and 1 gives "Games".
QString StoreDetails::GetCategoryDescription(qint32 id)
{
    Sqlite::CachedStatement st(m_conn, QStringLiteral("SELECT Description FROM Categories WHERE Id = ?"));
    st->Bind(1, qint64(id));
    return st->Step() ? st->Text(0) : QString();
}

// Tells only that a row exists; its fields may still be empty.
bool StoreDetails::HasStoreInfo(const QString &packageName)
{
    return CountWhere(m_conn, QStringLiteral("SELECT COUNT(*) FROM GooglePlayInfo WHERE PackageName = ?"), packageName) > 0;
}

bool StoreDetails::HasScreenshotLinks(const QString &packageName)
{
    return CountWhere(m_conn, QStringLiteral("SELECT COUNT(*) FROM GoogleScreenshots WHERE PackageName = ?"), packageName)
           > 0;
}

QString StoreDetails::GetStoreInfoDescription(const QString &packageName)
{
    Sqlite::Statement st = m_conn.Prepare(QStringLiteral("SELECT Description FROM GooglePlayInfo WHERE PackageName = ?"));
    st.Bind(1, packageName);
    // An empty result can mean no row or a row without a description; HasStoreInfo tells the two
    // apart.
    return st.Step() ? st.Text(0) : QString();
}

StoreDetails::StoreMaker StoreDetails::GetStoreMaker(const QString &packageName)
{
    Sqlite::Statement st = m_conn.Prepare(
        QStringLiteral("SELECT Developer, Updated, ContentRating, DateCreated FROM GooglePlayInfo "
                       "WHERE PackageName = ?"));
    st.Bind(1, packageName);
    StoreMaker maker;
    // An unknown package gives the default record, not an error.
    if (!st.Step())
        return maker;
    maker.Developer = st.Text(0);
    // Undoes the NULL that SaveStoreInfo writes for a date that is not positive.
    maker.Updated = st.IsNull(1) ? 0 : st.Int(1);
    maker.ContentRating = st.Text(2);
    // SQLite's CURRENT_TIMESTAMP: "YYYY-MM-DD HH:MM:SS" in UTC.
    maker.Retrieved = QDateTime::fromString(st.Text(3), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    // The text was parsed as local time; setting the zone keeps the clock reading and declares it
    // UTC, whereas a conversion would shift it by the local offset.
    maker.Retrieved.setTimeZone(QTimeZone::utc());
    return maker;
}

void StoreDetails::SaveStoreInfo(const StoreInfo &info)
{
    // SQLite does not nest transactions, so one still open is ended before the next begins. Its
    // pending changes are thereby committed, not dropped.
    m_conn.CommitIfActive();
    Sqlite::Transaction tx(m_conn);
    // Deleting and inserting in one transaction means another connection sees the old row or the
    // new one, not a gap. Without the flag the new row is added beside those already there.
    if (info.ReplaceExisting) {
        Sqlite::Statement remove = m_conn.Prepare(QStringLiteral("DELETE FROM GooglePlayInfo WHERE PackageName = ?"));
        remove.Bind(1, info.PackageName);
        remove.Step();
    }
    // DateCreated is left out so that its default supplies the current time, which GetStoreMaker
    // returns as Retrieved; a replaced row thus gets a new time.
    Sqlite::Statement insert = m_conn.Prepare(QStringLiteral(
        "INSERT INTO GooglePlayInfo(PackageName, Label, CurrentVersion, Category, Price, Installs, "
        "Size, LargeIcon, RatingValue, RatingCount, Description, OriginalHTML, Developer, Updated, ContentRating) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    // The numbers follow the column list of the INSERT, not that of the table: Installs comes
    // before Size here. Moving a column means renumbering these calls.
    insert.Bind(1, info.PackageName);
    insert.Bind(2, info.Label);
    insert.Bind(3, info.CurrentVersion);
    insert.Bind(4, qint64(info.Category));
    insert.Bind(5, info.Price);
    insert.Bind(6, info.Installs);
    insert.Bind(7, info.Size);
    insert.Bind(8, info.LargeIcon);
    BindRatingValue(insert, 9, info.RatingValue);
    BindRatingCount(insert, 10, info.RatingCount);
    insert.Bind(11, info.Description);
    insert.Bind(12, info.OriginalHTML);
    insert.Bind(13, info.Developer);
    // Keeps an unknown date apart from a real one in the database.
    if (info.Updated > 0)
        insert.Bind(14, info.Updated);
    else
        insert.BindNull(14);
    insert.Bind(15, info.ContentRating);
    insert.Step();
    tx.Commit();
}

// links is both input and output: on return it holds just the links that were new, in their old
// order, so the caller can see what was added.
void StoreDetails::SaveScreenshotLinks(const QString &packageName, QStringList &links)
{
    m_conn.CommitIfActive();
    Sqlite::Transaction tx(m_conn);
    // One pass over the page's links: a page may hold a hundred thousand of them.
    QSet<QString> seen;
    {
        // The block ends this read before rows are inserted into the same table.
        Sqlite::Statement st = m_conn.Prepare(
            QStringLiteral("SELECT PackageName, ScreenshotLink, Id FROM GoogleScreenshots WHERE PackageName = ?"));
        st.Bind(1, packageName);
        while (st.Step())
            seen.insert(st.Text(1));
    }
    // A page may show one screenshot twice; it is stored once.
    QStringList added;
    for (const QString &link : std::as_const(links)) {
        // One set covers both stored and repeated links: with a stored, the list a, b, b, c
        // becomes b, c.
        if (!seen.contains(link)) {
            seen.insert(link);
            added << link;
        }
    }
    // The caller's list is replaced before the inserts run, so it has changed even if one of them
    // fails.
    links = std::move(added);
    Sqlite::Statement insert = m_conn.Prepare(
        QStringLiteral("INSERT INTO GoogleScreenshots(PackageName, ScreenshotLink) VALUES (?, ?)"));
    for (const QString &link : std::as_const(links)) {
        insert.Bind(1, packageName);
        insert.Bind(2, link);
        insert.Step();
        insert.Reset();
    }
    tx.Commit();
}

QStringList StoreDetails::LoadScreenshotLinks(const QString &packageName)
{
    // The query asks for no order, so callers should not rely on the sequence of the links.
    QStringList links;
    Sqlite::Statement st = m_conn.Prepare(QStringLiteral("SELECT ScreenshotLink FROM GoogleScreenshots WHERE PackageName = ?"));
    st.Bind(1, packageName);
    while (st.Step())
        links << st.Text(0);
    return links;
}

// Gives the column's value when exactly one distinct value has a link with this end. For a name of
// seven characters the last seven of each link are compared, and shorter links drop out.
bool StoreDetails::FindUniqueByLinkEnd(const QString &column, const QString &fileName, QString &out)
{
    // A link shared by two packages, or stored twice, is still one link. The end is compared
    // exactly: LIKE would read "_" and "%" in a name as wildcards. The column is one of two
    // fixed names.
    Sqlite::Statement st = m_conn.Prepare(
        QStringLiteral("SELECT DISTINCT %1 FROM GoogleScreenshots WHERE length(ScreenshotLink) >= length(?1) "
                       "AND substr(ScreenshotLink, -length(?1)) = ?1")
            .arg(column));
    // ?1 stands in the query three times but is one parameter, so it is bound once.
    st.Bind(1, fileName);
    if (!st.Step())
        return false;
    const QString first = st.Text(0);
    // A second distinct value makes the name ambiguous. Like no match at all, that returns false
    // and leaves out untouched.
    if (st.Step())
        return false;
    out = first;
    return true;
}

bool StoreDetails::FindScreenshotLink(const QString &fileName, QString &link)
{
    return FindUniqueByLinkEnd(QStringLiteral("ScreenshotLink"), fileName, link);
}

// Can fail where FindScreenshotLink succeeds: two packages that store the same link give one link
// but two package names.
bool StoreDetails::FindScreenshotPackage(const QString &fileName, QString &packageName)
{
    return FindUniqueByLinkEnd(QStringLiteral("PackageName"), fileName, packageName);
}

void StoreDetails::FillStoreFields(const QString &packageName, AppRow &view)
{
    // Runs once per package of the app list, so the statement is prepared once; the
    // category's descriptions come with it (GetMainCategoryDescription, GetCategoryDescription).
    Sqlite::CachedStatement st(m_conn, QStringLiteral(
        "SELECT G.Label, G.CurrentVersion, G.Installs, G.Price, G.RatingCount, G.RatingValue, Main.Description, "
        "Sub.Description FROM GooglePlayInfo G LEFT JOIN Categories Sub ON Sub.Id = IFNULL(G.Category, -1) "
        "LEFT JOIN Categories Main ON Main.Id = Sub.ParentId WHERE G.PackageName = ?"));
    st->Bind(1, packageName);
    // Without a stored row the view keeps whatever it held before.
    if (!st->Step())
        return;
    view.PlayLabel = st->Text(0);
    view.PlayCurrentVersion = st->Text(1);
    view.PlayInstalls = st->Text(2);
    view.PlayPrice = st->Text(3);
    // An empty optional keeps "no rating known" apart from a count of zero.
    view.PlayRatingCount = st->IsNull(4) ? std::nullopt : std::optional<qint64>(st->Int(4));
    view.PlayRatingValue = st->IsNull(5) ? std::nullopt : std::optional<double>(st->Real(5));
    // The outer joins keep a row whose category is unknown. For an app filed directly under a main
    // category, such as 1, the name arrives as the subcategory, because its parent 0 matches
    // nothing.
    view.PlayMainCategory = st->Text(6);
    view.PlaySubCategory = st->Text(7);
}
