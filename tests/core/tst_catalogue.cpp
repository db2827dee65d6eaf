/*
 * Runs Catalogue and the file moves and clean-up around it against real files and a real SQLite
 * database, all in temporary folders that vanish with the test. A test typically writes files,
 * inserts rows that describe them, changes the disk or the table, and then compares what the
 * catalogue lists, moves or stores. The order matters: a row takes its date from the file at the
 * moment of insertion, so the file has to be written first. Opening a catalogue the plain way also
 * refreshes which rows count as present, so tests close and reopen one to see that refresh, or
 * open it before inserting rows for files that do not exist.
 */
#include "catalogue/app_columns.h"
#include "catalogue/catalogue.h"
#include "common/hashing.h"
#include "catalogue/clean_up.h"
#include "common/file_utils.h"
#include "common/program_version.h"
#include "fixtures/bound_query.h"
#include "store/store_details.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <sys/stat.h>

#include <algorithm>
#include <memory>

namespace {

// A catalogue in a temporary working folder, with a folder of files beside it.
class Fixture
{
public:
    Fixture() : apps(tmp.filePath(QStringLiteral("apps/"))) { QDir().mkpath(apps); }

    // Each call builds a new Catalogue on the same folder. Once the first one is destroyed, a
    // second call acts like a restart of the program: it finds the database on disk and refreshes
    // presence. The caller owns the result, and it should be declared after the Fixture so that
    // the database is closed before the folder is removed.
    std::unique_ptr<Catalogue> Open() { return std::make_unique<Catalogue>(tmp.path()); }

    QString Path(const QString &relative) const { return tmp.filePath(relative); }

    // Writes a file of the given size below the temporary folder and returns its path.
    QString WriteFile(const QString &relative, int size, char fill = 'x') const
    {
        const QString path = Path(relative);
        QDir().mkpath(QFileInfo(path).absolutePath());
        // Opening with WriteOnly cuts an existing file to nothing, so a second call on the same
        // path replaces the content and gives it a new date. Tests use this to resize or alter a
        // catalogued file. The destructor of f closes the file on return, so the bytes are on disk
        // before the caller looks at its size.
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(QByteArray(size, fill));
        return path;
    }

    // Has to stay declared before apps: members are built in declaration order, and the
    // initialiser of apps calls tmp.filePath().
    QTemporaryDir tmp;
    // Ends with a slash, so tests append a bare file name to it and compare it directly with the
    // FilePath of a row.
    QString apps;
};

// Filled by position in brace lists such as {package, 9, path, 10, QString(), false}, so a new
// field belongs at the end; one put in between would shift the values of the existing calls.
struct Row
{
    QString package;
    int revision;
    QString filePath; // full path of the file
    // Stored as given and not measured. A row counts as present only if this equals the real size,
    // so a test whose file is not 10 bytes long has to pass its size, and one that wants a misfit
    // passes a wrong one on purpose.
    qint64 size = 10;
    // Empty means that InsertRow makes up a text from the path. Tests that compare by content pass
    // the real hash of the file instead.
    QString hash = QString();
    // The stored flag as the row starts out. It need not be true of the disk: some tests store it
    // wrong and check that a refresh or a reading pass comes to the right answer.
    bool exists = true;
    QString label = QString();
};

// Inserts one row and returns its Id. The date is read from the file now, so a later change of the
// file makes the row stale, and a path without a file gets an empty date. No presence check
// follows the insert: the flag stays as given until the catalogue refreshes it or is opened again.
qint64 InsertRow(Catalogue &db, const Row &r)
{
    const QFileInfo fi(r.filePath);
    // Without a given hash the row gets one made from its path, in upper-case hex filled up with
    // zeros on the left to 32 characters: a value of 1AB becomes 29 zeros and then 1AB. Rows of
    // different paths thus do not pass for copies of one content.
    const QString hash = r.hash.isEmpty() ? QString::number(qHash(r.filePath), 16).toUpper().rightJustified(32, QLatin1Char('0')) : r.hash;
    BoundQuery(db.connection(),
               // As a scan stores a file: with its signing schemes, as a file read since they were kept.
               QStringLiteral("INSERT INTO Apps(Label, Version, Revision, PackageName, FileName, FilePath, FileHash, "
                              "FileSize, FileDate, FileExists, SigningSchemes) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 'unsigned')"),
               {r.label.isEmpty() ? r.package : r.label, QString::number(r.revision), r.revision, r.package,
                fi.fileName(), Catalogue::FolderText(fi.absolutePath()), hash, r.size,
                Catalogue::FileDateText(r.filePath), r.exists ? 1 : 0});
    return db.connection().LastInsertRowId();
}

// The condition is pasted into the statement as it stands, and the values are bound to its
// question marks in order. Ids and paths go in as values, fixed text may stand in the condition.
qint64 Count(Catalogue &db, const QString &where, const QVariantList &values = {})
{
    return BoundQuery(db.connection(), QStringLiteral("SELECT COUNT(1) FROM Apps WHERE ") + where, values).toLongLong();
}

// Returns a pointer into the list, good only while that list lives unchanged, or null when no row
// has the id. Tests use the null to show that a row was left out, so a caller that goes on to read
// fields checks the pointer first.
const AppRow *Find(const AppRows &list, qint64 id)
{
    for (const AppRow &a : list)
        if (a.Id == id)
            return &a;
    return nullptr;
}

} // namespace

// Qt Test calls the private slots in the order of their declaration. A slot whose name ends in
// _data fills a table first, and the slot of the same name without it then runs once for each row
// of that table. A failing check returns from the slot at once, so anything that has to be undone
// sits in a destructor or a scope guard, or is done before the checks.
class TestCatalogue : public QObject
{
    Q_OBJECT

private slots:
    void storeBatchKeepsWholeFilesOnly();
    void schemaOnNewFolder();
    void secondStartFindsSchemaCurrent();
    void otherVersionRerunsSchemaKeepingRows();
    void catalogueWithoutUnreadableTableGetsIt_data();
    void catalogueWithoutUnreadableTableGetsIt();
    void notADatabaseIsRefusedAndKept();
    void listApkFiles();
    void listingTakesWhatCanBeOpened_data();
    void listingTakesWhatCanBeOpened();
    void fileDateText();
    void listingDatesAreFileDateText_data();
    void listingDatesAreFileDateText();
    void marksOldAndDuplicates_data();
    void marksOldAndDuplicates();
    void folderScopeIsExact_data();
    void folderScopeIsExact();
    void appListFields();
    void appListOrder();
    void appListOrderIsListsBefore();
    void appListIsTheStreamedList_data();
    void appListIsTheStreamedList();
    void listedPresenceIsRefreshedPresence_data();
    void listedPresenceIsRefreshedPresence();
    void listedPresenceInSharesIsRefreshedPresence();
    void isFileUnchanged();
    void unchangedFilesFollowsFileRule_data();
    void unchangedFilesFollowsFileRule();
    void isFolderUnchanged();
    void refreshFileExists();
    void renameAppFileSuffixes();
    void renameAppFileSettles();
    void renameAppFileFailureKeepsRow();
    void deleteAppFile();
    void moveNeverReplaces();
    void moveAcrossFileSystems();
    void partialCopiesOfACrashGo();
    void cleanUpMovesSurplusFiles();
    void cleanUpWithSubfoldersSettles();
    void cleanUpNothingToDo();
};

void TestCatalogue::schemaOnNewFolder()
{
    Fixture fx;
    auto db = fx.Open();
    QVERIFY(QFile::exists(fx.Path(QStringLiteral("FileInfo.db3"))));
    auto &c = db->connection();
    QCOMPARE(c.QueryValue(QStringLiteral("SELECT COUNT(1) FROM sqlite_master WHERE type='table' AND name IN ('Apps','DbVersion')")).toInt(), 2);
    // Counts indexes by the prefix of their name, so adding or dropping an IdxApps index in the
    // schema means changing this number too.
    QCOMPARE(c.QueryValue(QStringLiteral("SELECT COUNT(1) FROM sqlite_master WHERE type='index' AND name LIKE 'IdxApps%'")).toInt(), 8);
    QCOMPARE(c.QueryValue(QStringLiteral("SELECT COUNT(1) FROM DbVersion")).toInt(), 1);
    // Written as a number and not as Catalogue::DbVersion, so raising the version fails here until
    // the number is changed as well. The same 47 stands in otherVersionRerunsSchemaKeepingRows.
    QCOMPARE(c.QueryValue(QStringLiteral("SELECT Version FROM DbVersion")).toInt(), 47);
    QVERIFY(!ProgramVersion.isEmpty());
}

void TestCatalogue::secondStartFindsSchemaCurrent()
{
    Fixture fx;
    {
        auto db = fx.Open();
        // A marker row that the schema statements would delete.
        db->ExecSql(QStringLiteral("INSERT INTO DbVersion(Version) VALUES (99)"));
    }
    auto db = fx.Open();
    // Two rows are the version row and the marker. Had the schema statements run again, the marker
    // would be gone and the count would be 1.
    QCOMPARE(db->connection().QueryValue(QStringLiteral("SELECT COUNT(1) FROM DbVersion")).toInt(), 2);
}

void TestCatalogue::otherVersionRerunsSchemaKeepingRows()
{
    Fixture fx;
    const QString file = fx.WriteFile(QStringLiteral("apps/a.apk"), 10);
    {
        auto db = fx.Open();
        InsertRow(*db, {QStringLiteral("com.a"), 1, file});
        // Taken away so that its return shows that the schema statements really ran, and not only
        // that the version number was rewritten.
        db->ExecSql(QStringLiteral("DROP INDEX IdxAppsFileHash"));
        db->ExecSql(QStringLiteral("UPDATE DbVersion SET Version = 46"));
    }
    auto db = fx.Open();
    auto &c = db->connection();
    QCOMPARE(c.QueryValue(QStringLiteral("SELECT Version FROM DbVersion")).toInt(), 47);
    QCOMPARE(c.QueryValue(QStringLiteral("SELECT COUNT(1) FROM DbVersion")).toInt(), 1);
    // The row survives and is still present after the reopening, which also refreshes presence:
    // a.apk still has the 10 bytes and the date that the row holds.
    QCOMPARE(Count(*db, QStringLiteral("PackageName = 'com.a' AND FileExists <> 0")), qint64(1));
    QCOMPARE(c.QueryValue(QStringLiteral("SELECT COUNT(1) FROM sqlite_master WHERE name = 'IdxAppsFileHash'")).toInt(), 1);
}

// The first and third cases store the current version, so comparing version numbers alone would
// find nothing to do there. The missing table or index itself has to set off the repair.
void TestCatalogue::catalogueWithoutUnreadableTableGetsIt_data()
{
    QTest::addColumn<int>("version");
    QTest::addColumn<bool>("hasUnreadableTable");
    QTest::newRow("this version") << Catalogue::DbVersion << false;
    QTest::newRow("an earlier one") << Catalogue::DbVersion - 1 << false;
    QTest::newRow("only the stamps index missing") << Catalogue::DbVersion << true;
}

void TestCatalogue::catalogueWithoutUnreadableTableGetsIt()
{
    QFETCH(int, version);
    QFETCH(bool, hasUnreadableTable);
    Fixture fx;
    const QString file = fx.WriteFile(QStringLiteral("apps/a.apk"), 10);
    {
        auto db = fx.Open();
        InsertRow(*db, {QStringLiteral("com.a"), 1, file});
        if (!hasUnreadableTable)
            db->ExecSql(QStringLiteral("DROP TABLE UnreadableFiles"));
        // Dropped in each of the cases, with or without the table, so the check after reopening
        // holds for all of them.
        db->ExecSql(QStringLiteral("DROP INDEX IdxAppsFileStamps"));
        db->ExecSql(QStringLiteral("UPDATE DbVersion SET Version = %1").arg(version));
    }
    auto db = fx.Open();
    QCOMPARE(Count(*db, QStringLiteral("PackageName = 'com.a' AND FileExists <> 0")), qint64(1));
    QCOMPARE(db->connection()
                 .QueryValue(QStringLiteral("SELECT COUNT(1) FROM sqlite_master WHERE type = 'index' AND name = 'IdxAppsFileStamps'"))
                 .toInt(),
             1);
    const QString broken = fx.WriteFile(QStringLiteral("apps/broken.apk"), 20);
    // Writing an entry and finding it again shows that the table is usable, which a look at
    // sqlite_master for its name would not.
    db->Unreadable().Remember(broken, FileStamp::Of(broken), QStringLiteral("why"));
    QVERIFY(db->Unreadable().IsKnown(broken));
}

void TestCatalogue::notADatabaseIsRefusedAndKept()
{
    Fixture fx;
    // 42 characters repeated 200 times make 8400 bytes, far more than the header SQLite reads
    // first. The file is thus judged by its content and cannot pass for an empty or new database.
    const QByteArray garbage = QByteArray("this is not a database, it is a text file\n").repeated(200);
    const QString dbFile = fx.Path(QStringLiteral("FileInfo.db3"));
    QFile f(dbFile);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(garbage);
    f.close();
    // Only a QuillboxError counts as a proper refusal, and its message has to name the file so
    // that the user can tell which one is meant. If the constructor returns, QFAIL ends the test.
    try {
        fx.Open();
        QFAIL("a file that is not a database was accepted");
    } catch (const QuillboxError &e) {
        QVERIFY2(e.message().contains(QStringLiteral("FileInfo.db3")), qPrintable(e.message()));
    }
    // The refused file has to be byte for byte what it was: opening must neither overwrite it nor
    // start a new database in its place.
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), garbage);
}

void TestCatalogue::listApkFiles()
{
    Fixture fx;
    fx.WriteFile(QStringLiteral("apps/one.apk"), 1);
    fx.WriteFile(QStringLiteral("apps/TWO.APK"), 1);
    fx.WriteFile(QStringLiteral("apps/.hidden.Apk"), 1);
    fx.WriteFile(QStringLiteral("apps/notes.txt"), 1);
    fx.WriteFile(QStringLiteral("apps/apk"), 1);
    fx.WriteFile(QStringLiteral("apps/b.apks"), 1);
    fx.WriteFile(QStringLiteral("apps/c.XApk"), 1);
    fx.WriteFile(QStringLiteral("apps/d.APKM"), 1);
    fx.WriteFile(QStringLiteral("apps/e.apk.zip"), 1);
    fx.WriteFile(QStringLiteral("apps/f.apkx"), 1);
    fx.WriteFile(QStringLiteral("apps/sub/deep/three.apk"), 1);
    fx.WriteFile(QStringLiteral("apps/sub/four.apk"), 1);

    // The ending is compared without regard to case and has to be the last one: TWO.APK, c.XApk
    // and d.APKM are taken, while apk without a dot, e.apk.zip and f.apkx are not. A leading dot
    // does not hide a file. The list is sorted here because the listing promises no order within
    // one folder; capitals sort before small letters, so TWO.APK comes before b.apks.
    QStringList flat = Catalogue::ListApkFiles({.Folder = fx.apps});
    flat.sort();
    QCOMPARE(flat, QStringList({fx.apps + QStringLiteral(".hidden.Apk"), fx.apps + QStringLiteral("TWO.APK"),
                                fx.apps + QStringLiteral("b.apks"), fx.apps + QStringLiteral("c.XApk"),
                                fx.apps + QStringLiteral("d.APKM"), fx.apps + QStringLiteral("one.apk")}));

    const QStringList deep = Catalogue::ListApkFiles({.Folder = fx.apps, .IncludeSubfolders = true});
    // Six files of the folder itself, plus sub/four.apk and sub/deep/three.apk.
    QCOMPARE(deep.size(), 8);
    // A folder's own files come before those of its subfolders.
    QCOMPARE(deep.indexOf(fx.apps + QStringLiteral("sub/four.apk")) < deep.indexOf(fx.apps + QStringLiteral("sub/deep/three.apk")), true);
    for (int i = 0; i < 6; ++i)
        QVERIFY(!deep.at(i).contains(QStringLiteral("/sub/")));

    QCOMPARE(Catalogue::CountApkFiles({.Folder = fx.apps, .IncludeSubfolders = true}), 8);
    // A folder that does not exist counts as empty and raises no error.
    QCOMPARE(Catalogue::CountApkFiles({.Folder = fx.Path(QStringLiteral("missing")), .IncludeSubfolders = true}), 0);
    // FolderText adds the closing slash when it is missing, so both spellings of a folder lead to
    // the same stored text.
    QCOMPARE(Catalogue::FolderText(fx.apps.chopped(1)), fx.apps);
}

void TestCatalogue::listingTakesWhatCanBeOpened_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QStringList>("listed");   // below apps/, sorted, with subfolders
    QTest::addColumn<QStringList>("skipped");  // below apps/

    // The special files made for these rows all have names ending in .apk, so it is their kind and
    // not their name that keeps them out. They have to stay out: opening a FIFO to read, for
    // instance, waits until someone writes to it.
    QTest::newRow("FIFO") << "fifo" << QStringList{QStringLiteral("one.apk")} << QStringList();
    QTest::newRow("socket") << "socket" << QStringList{QStringLiteral("one.apk")} << QStringList();
    QTest::newRow("dangling link") << "dangling" << QStringList{QStringLiteral("one.apk")} << QStringList();
    QTest::newRow("linked file counts by its target") << "linked file" << QStringList{QStringLiteral("linked.apk"), QStringLiteral("one.apk")}
                                                      << QStringList();
    QTest::newRow("linked subfolder is followed") << "linked folder" << QStringList{QStringLiteral("one.apk"), QStringLiteral("outside/far.apk")}
                                                  << QStringList();
    QTest::newRow("loop is listed once") << "loop" << QStringList{QStringLiteral("one.apk"), QStringLiteral("sub/deep.apk")} << QStringList();
    // In the expected text the backslash is doubled, so the message holds the four characters \xE9
    // in place of the single byte that is not valid UTF-8.
    QTest::newRow("non-UTF-8 file name")
        << "latin1 file" << QStringList{QStringLiteral("one.apk")}
        << QStringList{QStringLiteral("caf\\xE9.apk: skipped, the name is not valid UTF-8")};
    // The folder is reported once, with a slash after its name, and in.apk within it gets no line
    // of its own: nothing below a skipped folder is looked at.
    QTest::newRow("non-UTF-8 folder name")
        << "latin1 folder" << QStringList{QStringLiteral("one.apk")}
        << QStringList{QStringLiteral("d\\xE9p/: folder skipped, the name is not valid UTF-8")};
}

void TestCatalogue::listingTakesWhatCanBeOpened()
{
    QFETCH(QString, kind);
    QFETCH(QStringList, listed);
    QFETCH(QStringList, skipped);
    Fixture fx;
    fx.WriteFile(QStringLiteral("apps/one.apk"), 1);
    // Ends with a slash, as fx.apps does, while outside below does not. That is why names in apps
    // are joined on directly and the target in outside starts with a slash.
    const QByteArray apps = QFile::encodeName(fx.apps);
    const QByteArray outside = QFile::encodeName(fx.Path(QStringLiteral("elsewhere")));
    // The system calls below take their names as bytes.
    const auto pathIn = [](const QByteArray &folder, const char *name) -> QByteArray { return folder + name; };
    // Names without a text form are gone by the bytes too: the folder's removal lists texts.
    const auto removeBytes = qScopeGuard([&] {
        ::unlink(pathIn(apps, "caf\xE9.apk").constData());
        ::unlink(pathIn(apps, "d\xE9p/in.apk").constData());
        ::rmdir(pathIn(apps, "d\xE9p").constData());
    });
    // Lies beside apps and not below it, so its files can only reach the listing through a link.
    QDir().mkpath(fx.Path(QStringLiteral("elsewhere")));
    if (kind == QLatin1String("fifo")) {
        QCOMPARE(::mkfifo(pathIn(apps, "x.apk").constData(), 0600), 0);
    } else if (kind == QLatin1String("socket")) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr = {};
        addr.sun_family = AF_UNIX;
        const QByteArray path = apps + "s.apk";
        // The path of a Unix socket goes into a small fixed array. It has to be shorter than the
        // array, not just as long, because memcpy copies no closing zero: that zero is left over
        // from the initialisation of addr.
        QVERIFY(size_t(path.size()) < sizeof(addr.sun_path));
        std::memcpy(addr.sun_path, path.constData(), size_t(path.size()));
        // Binding creates the entry s.apk in the folder, and it stays there after the descriptor
        // is closed.
        QCOMPARE(::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof(addr)), 0);
        ::close(fd);
    } else if (kind == QLatin1String("dangling")) {
        // A relative link target is resolved from the folder of the link, so this one points to
        // apps/missing.apk, which does not exist.
        QCOMPARE(::symlink("missing.apk", pathIn(apps, "gone.apk").constData()), 0);
    } else if (kind == QLatin1String("linked file")) {
        fx.WriteFile(QStringLiteral("elsewhere/target.bin"), 3);
        // The link has the ending .apk and its target has not: the name is judged by the link, the
        // kind of file by what it points to.
        QCOMPARE(::symlink(pathIn(outside, "/target.bin").constData(), pathIn(apps, "linked.apk").constData()), 0);
    } else if (kind == QLatin1String("linked folder")) {
        fx.WriteFile(QStringLiteral("elsewhere/far.apk"), 1);
        QCOMPARE(::symlink(outside.constData(), pathIn(apps, "outside").constData()), 0);
    } else if (kind == QLatin1String("loop")) {
        fx.WriteFile(QStringLiteral("apps/sub/deep.apk"), 1);
        // Two ways back to apps from below it, one relative and one absolute. Followed without a
        // memory of visited folders, each would list one.apk and deep.apk again under ever longer
        // paths.
        QCOMPARE(::symlink("..", pathIn(apps, "sub/up").constData()), 0);
        QCOMPARE(::symlink(apps.constData(), pathIn(apps, "sub/again").constData()), 0);
    } else if (kind == QLatin1String("latin1 file")) {
        // Made through the bytes: the name has no text form.
        const int fd = ::open(pathIn(apps, "caf\xE9.apk").constData(), O_CREAT | O_WRONLY, 0600);
        QVERIFY(fd >= 0);
        ::close(fd);
    } else if (kind == QLatin1String("latin1 folder")) {
        // A hex escape in a C string swallows all hex digits that follow it. It ends here because
        // p is none; a name with a letter from a to f in that place would have to be split into
        // two literals.
        QCOMPARE(::mkdir(pathIn(apps, "d\xE9p").constData(), 0700), 0);
        const int fd = ::open(pathIn(apps, "d\xE9p/in.apk").constData(), O_CREAT | O_WRONLY, 0600);
        QVERIFY(fd >= 0);
        ::close(fd);
    }

    QStringList skippedLines;
    QStringList files = Catalogue::ListApkFiles({.Folder = fx.apps, .IncludeSubfolders = true}, &skippedLines);
    for (QString &file : files) {
        QVERIFY(file.startsWith(fx.apps));
        // Cutting off the temporary folder, whose name differs on each run, makes the paths
        // comparable with the fixed texts of the table. The skipped lines are treated the same way
        // below.
        file = file.mid(fx.apps.size());
    }
    files.sort();
    QCOMPARE(files, listed);
    for (QString &line : skippedLines) {
        QVERIFY(line.startsWith(fx.apps));
        line = line.mid(fx.apps.size());
    }
    QCOMPARE(skippedLines, skipped);
    // The count has to agree with the list in each case, including those where a name or a folder
    // is skipped.
    QCOMPARE(Catalogue::CountApkFiles({.Folder = fx.apps, .IncludeSubfolders = true}), int(listed.size()));
}

void TestCatalogue::fileDateText()
{
    Fixture fx;
    const QString file = fx.WriteFile(QStringLiteral("a.apk"), 1);
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadWrite));
    const QDateTime when(QDate(2015, 3, 7), QTime(9, 5, 43));
    // Qt sets the time through an open file, hence the opening for writing although no byte is
    // written.
    QVERIFY(f.setFileTime(when, QFileDevice::FileModificationTime));
    f.close();
    // Second 43 comes back as 42: the text holds even seconds only, rounded down. Dates in rows
    // and dates of files have to go through this same rounding, or they would never match.
    QCOMPARE(Catalogue::FileDateText(file), QStringLiteral("2015-03-07 09:05:42"));
    QCOMPARE(Catalogue::FileDateText(fx.Path(QStringLiteral("missing.apk"))), QString());
}

// The listing and the presence check take their dates from their own stat():
// they must be those that QFileInfo gives, or every file would be read again
// at each scan, or its row taken for gone.
void TestCatalogue::listingDatesAreFileDateText_data()
{
    QTest::addColumn<qint64>("seconds");
    QTest::addColumn<qint64>("nanoseconds");
    QTest::newRow("whole odd second") << qint64(1425719143) << qint64(0);
    QTest::newRow("fraction just below the next second") << qint64(1425719143) << qint64(999999999);
    QTest::newRow("fraction below a millisecond") << qint64(1425719144) << qint64(999999);
    // Time zero is a case of its own: a file dated exactly at the epoch has an empty date text, as
    // unchangedFilesFollowsFileRule also shows.
    QTest::newRow("the epoch") << qint64(0) << qint64(0);
    QTest::newRow("half a second after the epoch") << qint64(0) << qint64(500000000);
    // The nanoseconds count forward from the second, also before the epoch: -1 with 500000000 is
    // half a second before it, and -1 with 999000000 is one millisecond before it. Rounding
    // towards zero instead of down would give another date for such times.
    QTest::newRow("half a second before the epoch") << qint64(-1) << qint64(500000000);
    QTest::newRow("a millisecond before the epoch") << qint64(-1) << qint64(999000000);
    QTest::newRow("a second before the epoch") << qint64(-1) << qint64(0);
    QTest::newRow("1969 with a fraction") << qint64(-15778463) << qint64(250000000);
    QTest::newRow("1901") << qint64(-2145916800) << qint64(1);
    // 4102444799 is larger than 2147483647, the highest signed 32-bit number, so cutting the
    // seconds to 32 bits on the way would show here and in the next row.
    QTest::newRow("2100 with a fraction") << qint64(4102444799) << qint64(999999999);
    QTest::newRow("2400 with a fraction") << qint64(13569465600) << qint64(999999999);
}

void TestCatalogue::listingDatesAreFileDateText()
{
    QFETCH(qint64, seconds);
    QFETCH(qint64, nanoseconds);
    Fixture fx;
    const QString file = fx.WriteFile(QStringLiteral("apps/a.apk"), 7);
    // The first entry is the access time, the second the modification time, which is the one
    // compared.
    const struct timespec times[2] = {{time_t(seconds), long(nanoseconds)}, {time_t(seconds), long(nanoseconds)}};
    if (::utimensat(AT_FDCWD, QFile::encodeName(file).constData(), times, 0) != 0)
        QSKIP("the file system takes no such time");
    struct stat st;
    QCOMPARE(::stat(QFile::encodeName(file).constData(), &st), 0);
    // A file system may accept a time and keep it more coarsely or within limits of its own. The
    // time is therefore read back, and the case is skipped if it differs, since the row would then
    // test some other time than the one it names.
    if (st.st_mtim.tv_sec != seconds || st.st_mtim.tv_nsec != nanoseconds)
        QSKIP("the file system keeps the time otherwise");

    const QList<ListedFile> listed = Catalogue::ListApkFileStamps({.Folder = fx.apps});
    QCOMPARE(listed.size(), 1);
    QCOMPARE(listed.first().Path, file);
    QCOMPARE(listed.first().Size, 7);
    QCOMPARE(listed.first().Date, Catalogue::FileDateText(file));

    // A row stored with that date stays present when presence is looked at again.
    auto db = fx.Open();
    InsertRow(*db, {QStringLiteral("com.a"), 1, file, 7});
    // Called by hand because the row came in after the opening, whose own refresh saw an empty
    // table.
    db->RefreshFileExists();
    QCOMPARE(Count(*db, QStringLiteral("FileExists <> 0")), qint64(1));
    QVERIFY(db->IsFileUnchanged(file, false));
}

void TestCatalogue::marksOldAndDuplicates_data()
{
    QTest::addColumn<bool>("includeSubfolders");
    QTest::newRow("folder only") << false;
    QTest::newRow("with subfolders") << true;
}

void TestCatalogue::marksOldAndDuplicates()
{
    QFETCH(bool, includeSubfolders);
    Fixture fx;
    // Has to be opened before the rows go in. Their files are never written, so opening the
    // catalogue again would mark them all absent and the lists would be empty. As the files are
    // missing, the dates of all rows are equally empty.
    auto db = fx.Open();
    const qint64 v3 = InsertRow(*db, {QStringLiteral("com.p"), 3, fx.apps + QStringLiteral("p3.apk")});
    const qint64 v5a = InsertRow(*db, {QStringLiteral("com.p"), 5, fx.apps + QStringLiteral("p5a.apk")});
    const qint64 v5b = InsertRow(*db, {QStringLiteral("com.p"), 5, fx.apps + QStringLiteral("p5b.apk")});
    const qint64 other = InsertRow(*db, {QStringLiteral("com.q"), 1, fx.apps + QStringLiteral("q.apk")});
    // A newer version in a subfolder, and a present file whose row is marked absent.
    const qint64 sub = InsertRow(*db, {QStringLiteral("com.p"), 7, fx.apps + QStringLiteral("sub/p7.apk")});
    // Revision 9 of com.q is marked absent, so it is neither listed nor makes revision 1 old,
    // which is checked below.
    InsertRow(*db, {QStringLiteral("com.q"), 9, fx.apps + QStringLiteral("q9.apk"), 10, QString(), false});

    const AppRows list = db->GetAppList({.Folder = fx.apps, .IncludeSubfolders = includeSubfolders});
    QCOMPARE(list.size(), includeSubfolders ? 5 : 4);
    for (int i = 0; i < list.size(); ++i)
        QCOMPARE(list.at(i).RowNo, i + 1);

    const AppRow *a = Find(list, v5a);
    const AppRow *b = Find(list, v5b);
    QVERIFY(a && b && Find(list, v3) && Find(list, other));
    // Equal dates and path lengths: the name decides which twin is kept.
    QCOMPARE(a->Duplicate, false);
    // Listed with subfolders, p7.apk is newer than both twins, so both become old and neither is
    // marked as a duplicate. Without subfolders, 5 is the highest revision of the package, and
    // p5b.apk is the surplus one of the two.
    QCOMPARE(b->Duplicate, !includeSubfolders);
    QCOMPARE(Find(list, v3)->HasNewerVersion, true);
    QCOMPARE(Find(list, other)->HasNewerVersion, false);
    QCOMPARE(AppStatusText(Find(list, v3)->Status()), QStringLiteral("Old"));
    QCOMPARE(a->HasNewerVersion, includeSubfolders);
    QCOMPARE(b->HasNewerVersion, includeSubfolders);
    if (includeSubfolders) {
        QCOMPARE(AppStatusText(Find(list, sub)->Status()), QStringLiteral("Latest"));
    } else {
        QVERIFY(!Find(list, sub));
        QStringList statuses{AppStatusText(a->Status()), AppStatusText(b->Status())};
        statuses.sort();
        QCOMPARE(statuses, QStringList({QStringLiteral("Duplicate"), QStringLiteral("Latest")}));
    }
}

void TestCatalogue::folderScopeIsExact_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("sibling");
    // In a LIKE pattern the underscore stands for any one character, so my_apps would also match
    // myXapps; in the next row the percent sign would match any run of characters.
    QTest::newRow("underscore is no wildcard") << "my_apps" << "myXapps";
    QTest::newRow("percent is no wildcard") << "my%apps" << "myXYZapps";
    QTest::newRow("letter case counts") << "my_apps" << "My_apps";
    // The slash that ends the folder is byte 2F, the minus sign is 2D and the digit 0 is 30. The
    // two names thus sort closely before and after the paths below my_apps/, where a comparison by
    // range with a wrong bound would let them in.
    QTest::newRow("name continued by a lower byte") << "my_apps" << "my_apps-old";
    QTest::newRow("name continued by the next byte") << "my_apps" << "my_apps0";
}

void TestCatalogue::folderScopeIsExact()
{
    QFETCH(QString, folder);
    QFETCH(QString, sibling);
    Fixture fx;
    auto db = fx.Open();
    const QString mine = fx.Path(folder + QLatin1Char('/'));
    const QString theirs = fx.Path(sibling + QLatin1Char('/'));
    const qint64 own = InsertRow(*db, {QStringLiteral("com.p"), 3, mine + QStringLiteral("p.apk")});
    const qint64 deeper = InsertRow(*db, {QStringLiteral("com.z"), 1, mine + QStringLiteral("sub/z.apk")});
    // Each foreign row would leave a trace if it slipped in: revision 5 would make the own
    // revision 3 old, the second revision 3 would be its duplicate, and revision 2 of com.z would
    // make the own file in sub/ old.
    InsertRow(*db, {QStringLiteral("com.p"), 5, theirs + QStringLiteral("p.apk")});
    InsertRow(*db, {QStringLiteral("com.p"), 3, theirs + QStringLiteral("p2.apk")});
    InsertRow(*db, {QStringLiteral("com.z"), 2, theirs + QStringLiteral("sub/z.apk")});

    for (bool sub : {false, true}) {
        // The folder is passed without its closing slash, while the rows hold it with one.
        const AppRows list = db->GetAppList({.Folder = fx.Path(folder), .IncludeSubfolders = sub});
        QCOMPARE(list.size(), sub ? 2 : 1);
        const AppRow *p = Find(list, own);
        QVERIFY(p);
        QCOMPARE(p->HasNewerVersion, false);
        QCOMPARE(p->Duplicate, false);
        QCOMPARE(Find(list, deeper) != nullptr, sub);
        if (sub)
            QCOMPARE(Find(list, deeper)->HasNewerVersion, false);
    }
}

void TestCatalogue::appListOrder()
{
    Fixture fx;
    auto db = fx.Open();
    // Natural order without case, then the version code; the insertion order is another.
    const qint64 b = InsertRow(*db, {QStringLiteral("com.b"), 1, fx.apps + QStringLiteral("b.apk"), 10, QString(), true, QStringLiteral("b")});
    const qint64 a10 = InsertRow(*db, {QStringLiteral("com.a10"), 1, fx.apps + QStringLiteral("a10.apk"), 10, QString(), true, QStringLiteral("A10")});
    const qint64 a2new = InsertRow(*db, {QStringLiteral("com.a2"), 9, fx.apps + QStringLiteral("a2n.apk"), 10, QString(), true, QStringLiteral("a2")});
    const qint64 a2old = InsertRow(*db, {QStringLiteral("com.a2"), 3, fx.apps + QStringLiteral("a2o.apk"), 10, QString(), true, QStringLiteral("A2")});
    QList<qint64> ids;
    const AppRows list = db->GetAppList({.Folder = fx.apps});
    for (int i = 0; i < list.size(); ++i) {
        ids << list.at(i).Id;
        QCOMPARE(list.at(i).RowNo, i + 1);
    }
    // A2 and a2 tie when case is ignored, so revision 3 goes before revision 9. Both come before
    // A10 because 2 and 10 are compared as numbers; letter by letter, A10 would be first.
    QCOMPARE(ids, (QList<qint64>{a2old, a2new, a10, b}));
}

void TestCatalogue::appListOrderIsListsBefore()
{
    // Both lists are in the order of ListsBefore, and their statuses are those of
    // DecideStatuses over the whole list, whatever order the rows were stored in. The
    // streamed list sorts shares of the ids apart: rows that tie by label and version code
    // lie in different shares, their paths in an order where UTF-16 and UTF-8 differ.
    Fixture fx;
    auto db = fx.Open();
    // The labels and file names are UTF-8 bytes. Many rows tie or nearly tie: Zeta and zeta with
    // equal revisions, a01 and a1 with the same number, a digit run too long for a 64-bit integer,
    // and characters outside the 16-bit range.
    const struct
    {
        const char *label;
        const char *package;
        int revision;
        const char *file;
    } rows[] = {
        {"\xF0\x9F\x98\x80 Smile", "com.s", 2, "x\xF0\x9F\x98\x80.apk"},
        {"Tie", "com.t", 1, "t\xEF\xBC\x81.apk"},
        {"App 10", "com.a", 10, "a.apk"},
        {"zeta", "com.z", -3, "z1.apk"},
        {"app 9", "com.a", 10, "b.apk"},
        {"App 9", "com.a", 9, "c.apk"},
        {"\xC3\x89mile", "com.e", 1, "e.apk"},
        {"x99999999999999999999", "com.x", 1, "x1.apk"},
        {"Tie", "com.t", 1, "t~.apk"},
        {"x0", "com.x", 1, "x0.apk"},
        {"a01", "com.n", 2, "n2.apk"},
        {"a1", "com.n", 2, "n1.apk"},
        {"9", "com.9", 0, "9.apk"},
        {"-", "com.m", 0, "m.apk"},
        {"~", "com.t", 0, "t.apk"},
        {"Zeta", "com.z", -3, "z2.apk"},
        {"tie", "com.t", 1, "t\xF0\x9F\x98\x80.apk"},
        {"\xF0\x9F\x98\x80 Smile", "com.s", 2, "x\xEF\xBC\x81.apk"},
    };
    for (const auto &row : rows)
        InsertRow(*db, {QString::fromUtf8(row.package), row.revision, fx.apps + QString::fromUtf8(row.file), 10, QString(),
                        true, QString::fromUtf8(row.label)});
    // Ids far apart, so that the rows of the table fall in several shares.
    db->connection().Exec(QStringLiteral("UPDATE Apps SET Id = -Id"));
    // The 18 rows with ids 1 to 18 end up with ids 5000 to 90000. The detour through negative ids
    // keeps a new id from meeting one that is still in use.
    db->connection().Exec(QStringLiteral("UPDATE Apps SET Id = -Id * 5000"));
    const AppRows list = db->GetAppList({.Folder = fx.apps});
    AppRows expected = list;
    // The expected order is worked out afresh from a reversed copy, so it owes nothing to the
    // order in which GetAppList returned the rows. std::sort keeps no order among equal elements,
    // so the comparison of ids below holds only because ListsBefore separates any two rows.
    std::reverse(expected.begin(), expected.end());
    DecideStatuses(expected);
    std::sort(expected.begin(), expected.end(), ListsBefore);
    AppRows streamed;
    {
        // AsStored keeps the flags as they are in the table. None of these files exists on disk,
        // so a plain opening would mark the rows absent and the streamed list would be empty.
        Catalogue reader(fx.tmp.path(), Catalogue::Presence::AsStored);
        reader.ForEachListedApp({.Folder = fx.apps}, [&](const AppRow &app) { streamed << app; });
    }
    QCOMPARE(list.size(), qsizetype(std::size(rows)));
    QCOMPARE(streamed.size(), list.size());
    for (qsizetype i = 0; i < list.size(); ++i) {
        for (const AppRow *app : {&list.at(i), &streamed.at(i)}) {
            QCOMPARE(app->RowNo, i + 1);
            QCOMPARE(app->Id, expected.at(i).Id);
            QCOMPARE(app->Status(), expected.at(i).Status());
            QCOMPARE(app->Lines, expected.at(i).Lines);
        }
    }
}

namespace {

// A folder with or without its subfolders, and with or without a writer holding the write
// lock: then the list's passes and reads cannot start on one snapshot on several
// connections, and all of it runs on one, one after the other.
void AddFolderAndWriterRows()
{
    // Shared by two _data slots. The tests that use them fetch the columns by these names, so
    // renaming one here means changing both.
    QTest::addColumn<bool>("includeSubfolders");
    QTest::addColumn<bool>("writerAtWork");
    QTest::newRow("folder") << false << false;
    QTest::newRow("with subfolders") << true << false;
    QTest::newRow("folder, writer at work") << false << true;
    QTest::newRow("with subfolders, writer at work") << true << true;
}

} // namespace

void TestCatalogue::appListIsTheStreamedList_data()
{
    // A list long enough to be read in shares.
    AddFolderAndWriterRows();
}

void TestCatalogue::appListIsTheStreamedList()
{
    // GetAppList holds the rows of ForEachListedApp, field for field and in its order,
    // whatever share of the ids or run of the list a row was read in,
    // with the store details of its package.
    QFETCH(bool, includeSubfolders);
    QFETCH(bool, writerAtWork);
    Fixture fx;
    // The 9000 rows below have no files, so their presence has to be taken as stored.
    Catalogue db(fx.tmp.path(), Catalogue::Presence::AsStored);
    StoreDetails play(fx.tmp.path());
    play.connection().BeginBatch();
    // Every third package gets store details, 500 of the 1500, so the list holds rows both with
    // and without them.
    for (int p = 0; p < 1500; p += 3) {
        StoreInfo info;
        info.PackageName = QStringLiteral("com.p%1").arg(p);
        info.Label = QStringLiteral("Store %1").arg(p);
        info.Price = p % 2 ? QStringLiteral("$%1").arg(p) : QStringLiteral("0");
        info.RatingValue = QString::number(p % 5);
        info.RatingCount = QString::number(p);
        info.Installs = QString::number(p * 10);
        info.CurrentVersion = QStringLiteral("9.%1").arg(p);
        play.SaveStoreInfo(info);
    }
    play.connection().EndBatch();
    db.SetPlayStore(&play);
    const char *const labels[] = {"App", "app", "\xC3\x89mile", "\xF0\x9F\x98\x80 Smile", "a01", "a1", "Zeta", "~"};
    {
        // One transaction around the 9000 inserts: committed singly, each of them would wait for
        // the disk.
        Sqlite::Transaction tx(db.connection());
        Sqlite::Statement ins = db.connection().Prepare(QStringLiteral(
            "INSERT INTO Apps(Label, Version, Revision, PackageName, FileName, FilePath, FileHash, FileSize, FileDate, "
            "FileExists, Abis, Permissions, Signer, SigningSchemes, VersionCode) "
            "VALUES (?, ?, ?, ?, ?, ?, '0', 10, ?, ?, ?, ?, ?, 'v2', ?)"));
        for (int i = 0; i < 9000; ++i) {
            // Each package gets six files, 1500 apart. Those of com.p0 are i = 0, 1500, 3000,
            // 4500, 6000 and 7500 with revisions 0, 1, 2, 3, 0 and 1: twins of revisions 0 and 1,
            // and newer files far away in the table.
            const int revision = (i / 1500) % 4; // two files of some version codes
            QString folder = fx.apps;
            // The divisors used in this loop are primes, so the traits mix freely: i = 143 lies in
            // sub/surplus_files/, i = 187 is in sub/ and marked absent, and i = 209 is in sub/ and
            // has no date.
            if (i % 11 == 0)
                folder += QStringLiteral("sub/");
            if (i % 13 == 0)
                folder += QStringLiteral("surplus_files/");
            ins.Bind(1, QString::fromUtf8(labels[i % std::size(labels)]) + QLatin1Char(' ') + QString::number(i % 37));
            ins.Bind(2, QStringLiteral("1.%1").arg(revision));
            ins.Bind(3, qint64(revision));
            ins.Bind(4, QStringLiteral("com.p%1").arg(i % 1500));
            ins.Bind(5, QStringLiteral("f%1.apk").arg(i));
            ins.Bind(6, Catalogue::FolderText(folder));
            ins.Bind(7, i % 19 == 0 ? QString() : QStringLiteral("2024-01-%1 10:00:00").arg(1 + i % 28, 2, 10, QLatin1Char('0')));
            ins.Bind(8, qint64(i % 17 == 0 ? 0 : 1));
            ins.Bind(9, i % 2 ? QStringLiteral("arm64-v8a\nx86_64") : QStringLiteral("armeabi-v7a"));
            ins.Bind(10, QStringLiteral("android.permission.INTERNET"));
            ins.Bind(11, i % 7 == 0 ? QStringLiteral("b").repeated(64) : QStringLiteral("a").repeated(64));
            ins.Bind(12, qint64(revision));
            ins.Step();
            // Makes the prepared statement ready to be bound and run again for the next row.
            ins.Reset();
        }
        tx.Commit();
    }
    // Puts a row into one text, so that a mismatch shows both rows in full. An optional number
    // that is not set becomes -1, which keeps it apart from a real 0.
    const auto fields = [](const AppRow &app) {
        return QStringList{QString::number(app.Id), QString::number(app.RowNo), app.Label, app.Version,
                           QString::number(app.Revision), app.PackageName, app.FileName, app.FilePath, app.FileDate,
                           QString::number(app.FileSize), app.DateCreated.toString(Qt::ISODate),
                           QString::number(app.VersionCode.value_or(-1)), app.Abis.join(QLatin1Char(',')),
                           app.Permissions.join(QLatin1Char(',')), app.Signer, app.SigningSchemes,
                           AppStatusText(app.Status()), QString::number(app.Lines), app.PlayLabel,
                           app.PlayCurrentVersion, app.PlayInstalls, app.PlayPrice,
                           QString::number(app.PlayRatingCount.value_or(-1)),
                           QString::number(app.PlayRatingValue.value_or(-1))}
            .join(QLatin1Char('|'));
    };
    const FolderOptions folder{.Folder = fx.apps, .IncludeSubfolders = includeSubfolders};
    Sqlite::Connection writer;
    if (writerAtWork) {
        writer.Open(db.DatabaseFile());
        // BEGIN IMMEDIATE takes the write lock at once and not at the first change. The update
        // then flips each flag and sets each label to w without committing, so a list that read
        // any of it would be plainly different. The connection is declared outside this block
        // because the lock has to last through both readings below.
        writer.Exec(QStringLiteral("BEGIN IMMEDIATE"));
        writer.Exec(QStringLiteral("UPDATE Apps SET FileExists = 1 - FileExists, Label = 'w'"));
    }
    QStringList streamed;
    db.ForEachListedApp(folder, [&](const AppRow &app) { streamed << fields(app); });
    QStringList held;
    for (const AppRow &app : db.GetAppList(folder))
        held << fields(app);
    if (writerAtWork)
        writer.Rollback();
    // Play is declared after db and so destroyed before it; the catalogue must not keep a pointer
    // to it. This and the rollback stand before the checks because a failing check leaves the
    // function at once.
    db.SetPlayStore(nullptr);
    // Guards against two short lists agreeing by chance. Without subfolders, the 9000 rows lose
    // every 17th as absent, every 11th to sub/ and every 13th to surplus_files/, which leaves
    // about 7100.
    QVERIFY(streamed.size() > 5000);
    QVERIFY(streamed.filter(QStringLiteral("|Store ")).size() > 1000);
    // Package com.p3 has the files i = 3, 1503, 3003, 4503, 6003 and 7503. Both 11 and 13 divide
    // 3003, so it lies in a surplus folder and is not listed; the other five are. The bars on both
    // sides keep Store 30 and the like from being counted.
    QVERIFY(streamed.filter(QStringLiteral("|Store 3|")).size() > 2);
    QCOMPARE(held.size(), streamed.size());
    for (qsizetype i = 0; i < held.size(); ++i)
        QCOMPARE(held.at(i), streamed.at(i));
}

void TestCatalogue::listedPresenceIsRefreshedPresence_data()
{
    AddFolderAndWriterRows();
}

void TestCatalogue::listedPresenceIsRefreshedPresence()
{
    // A command that only reads tells presence from the files of the rows it lists, as a
    // refresh would, and writes nothing.
    QFETCH(bool, includeSubfolders);
    QFETCH(bool, writerAtWork);
    Fixture fx;
    const QString kept = fx.WriteFile(QStringLiteral("apps/kept.apk"), 10);
    const QString deleted = fx.WriteFile(QStringLiteral("apps/deleted.apk"), 10);
    const QString resized = fx.WriteFile(QStringLiteral("apps/resized.apk"), 10);
    const QString doubled = fx.WriteFile(QStringLiteral("apps/doubled.apk"), 10);
    const QString back = fx.WriteFile(QStringLiteral("apps/back.apk"), 10);
    const QString below = fx.WriteFile(QStringLiteral("apps/sub/below.apk"), 10);
    const QString surplus = fx.WriteFile(QStringLiteral("apps/sub/surplus_files/newer.apk"), 10);
    const QString elsewhere = fx.WriteFile(QStringLiteral("other/gone.apk"), 10);
    {
        // The catalogue is closed at the end of this block, before the files change, so the flags
        // in the table stay as inserted until a reader looks at the disk.
        auto db = fx.Open();
        InsertRow(*db, {QStringLiteral("k"), 1, kept});
        InsertRow(*db, {QStringLiteral("d"), 1, deleted});
        // A newer version code whose file is no longer the one catalogued makes nothing Old.
        InsertRow(*db, {QStringLiteral("k"), 5, resized});
        InsertRow(*db, {QStringLiteral("x"), 1, doubled, 10, QStringLiteral("A").repeated(32)});
        InsertRow(*db, {QStringLiteral("x"), 2, doubled, 10, QStringLiteral("B").repeated(32)});
        // The opposite error to the others: the stored flag says absent while the file lies there
        // and fits, so the row has to be listed.
        InsertRow(*db, {QStringLiteral("b"), 1, back, 10, QString(), false});
        InsertRow(*db, {QStringLiteral("k"), 1, below});
        // Has the highest revision of package k, but lies in a surplus folder: it is not listed
        // and does not make kept.apk old either.
        InsertRow(*db, {QStringLiteral("k"), 9, surplus});
        InsertRow(*db, {QStringLiteral("o"), 1, elsewhere});
    }
    QFile::remove(deleted);
    QFile::remove(elsewhere);
    fx.WriteFile(QStringLiteral("apps/resized.apk"), 11);

    // Reads the stored flags of the whole table. Taken before and after the listing, they show
    // that the reader decided presence without writing its result back.
    const auto flags = [&](Catalogue &db) {
        QList<QPair<qint64, qint64>> stored;
        Sqlite::Statement st = db.connection().Prepare(QStringLiteral("SELECT Id, FileExists FROM Apps ORDER BY Id"));
        while (st.Step())
            stored << qMakePair(st.Int(0), st.Int(1));
        return stored;
    };
    const auto listed = [&](Catalogue &db) {
        QStringList rows;
        for (const AppRow &app : db.GetAppList({.Folder = fx.apps, .IncludeSubfolders = includeSubfolders}))
            rows << app.FileName + QLatin1Char(' ') + AppStatusText(app.Status()) + QLatin1Char(' ')
                        + QString::number(app.Lines);
        return rows;
    };
    QStringList seen;
    {
        Catalogue reader(fx.tmp.path(), Catalogue::Presence::Listed);
        const auto before = flags(reader);
        // What the writer has not committed is seen by neither pass.
        Sqlite::Connection writer;
        if (writerAtWork) {
            writer.Open(reader.DatabaseFile());
            writer.Exec(QStringLiteral("BEGIN IMMEDIATE"));
            writer.Exec(QStringLiteral("UPDATE Apps SET FileExists = 1 - FileExists, Label = 'w'"));
        }
        seen = listed(reader);
        if (writerAtWork)
            writer.Rollback();
        QCOMPARE(flags(reader), before);
    }
    // deleted.apk is gone, resized.apk has 11 bytes against 10 in its row, and doubled.apk fits
    // two rows at once, so those three are missing. With subfolders, below.apk has the package and
    // revision of kept.apk and is the surplus one of the pair.
    QStringList expected{QStringLiteral("back.apk Latest 1"), QStringLiteral("kept.apk Latest 1")};
    if (includeSubfolders)
        expected << QStringLiteral("below.apk Duplicate 1");
    QCOMPARE(seen, expected);
    // A plain opening refreshes the stored flags. The list made from them has to equal the one the
    // reader gave with the old flags still in the table.
    auto refreshed = fx.Open();
    QCOMPARE(listed(*refreshed), seen);
}

void TestCatalogue::listedPresenceInSharesIsRefreshedPresence()
{
    // A long list's first pass runs in shares of the paths on several threads: every row is
    // decided once, the rows of one path together, and a package's newer file in another
    // share still makes its files Old. Every row's stored flag is wrong, so that a row the
    // pass missed would show.
    Fixture fx;
    constexpr int Files = 3000;
    // Numbers are filled up to four digits, as in f0007.apk, so the paths sort in the order of i.
    const auto name = [](int i) { return QStringLiteral("apps/f%1.apk").arg(i, 4, 10, QLatin1Char('0')); };
    const auto removed = [](int i) { return i % 3 == 0; };
    const auto resized = [](int i) { return i % 13 == 0; };
    {
        auto db = fx.Open();
        Sqlite::Transaction tx(db->connection());
        for (int i = 0; i < Files; ++i) {
            const QString file = fx.WriteFile(name(i), 10);
            // The files of a package lie 450 apart. Package p1 has i = 1, 451, 901, 1351, 1801,
            // 2251 and 2701 with revisions 1, 3, 5, 0, 2, 4 and 6. All seven stay present, so the
            // last is the latest and the six before it are old, although their paths are far from
            // its own.
            const QString package = QStringLiteral("p%1").arg(i % 450);
            const bool twins = i % 10 == 0;
            // What will be true after the files are changed further down, not at this moment. The
            // row is stored with the opposite flag, and the second row of a twin pair keeps the
            // default of present, which will be wrong as well.
            const bool present = !removed(i) && !resized(i) && !twins;
            InsertRow(*db, {package, i % 7, file, 10, QString(), !present});
            // A second row that fits the same file: neither is present.
            if (twins)
                InsertRow(*db, {package, i % 7 + 1, file, 10, QStringLiteral("F").repeated(32)});
        }
        // Ids far apart, as in a catalogue of many scans.
        db->connection().Exec(QStringLiteral("UPDATE Apps SET Id = -Id"));
        // Multiplying in one step would move row 1 to id 4 while row 4 still holds it, and SQLite
        // checks uniqueness row by row. By way of negative ids, no new id meets an old one.
        db->connection().Exec(QStringLiteral("UPDATE Apps SET Id = -Id * 4"));
        tx.Commit();
    }
    // Runs after the catalogue is closed, so its flags cannot follow. A number that both 3 and 13
    // divide, such as 39, is removed and not resized.
    for (int i = 0; i < Files; ++i) {
        if (removed(i))
            QFile::remove(fx.Path(name(i)));
        else if (resized(i))
            fx.WriteFile(name(i), 11);
    }
    const auto listed = [&](Catalogue &db) {
        QStringList rows;
        // The row number and the line count are part of the text, so order and numbering are
        // compared along with the statuses.
        for (const AppRow &app : db.GetAppList({.Folder = fx.apps}))
            rows << QStringLiteral("%1 %2 %3 %4").arg(app.FileName, AppStatusText(app.Status())).arg(app.Lines).arg(app.RowNo);
        return rows;
    };
    QStringList seen;
    {
        Catalogue reader(fx.tmp.path(), Catalogue::Presence::Listed);
        seen = listed(reader);
    }
    // Of the 3000 files, 1662 have a number that none of 3, 13 and 10 divides, and just those stay
    // present. The bounds here and below make sure that the list is long and that many rows depend
    // on a newer file elsewhere.
    QVERIFY(seen.size() > 1500);
    QVERIFY(seen.filter(QStringLiteral(" Old ")).size() > 500);
    auto refreshed = fx.Open();
    QCOMPARE(seen, listed(*refreshed));
}

void TestCatalogue::appListFields()
{
    Fixture fx;
    auto db = fx.Open();
    const QString path = fx.apps + QStringLiteral("big.apk");
    // 3221225477 bytes, more than a signed 32-bit number can hold: cut to 32 bits it would read as
    // -1073741819.
    const qint64 big = qint64(3) * 1073741824 + 5;
    const qint64 id = InsertRow(*db, {QStringLiteral("com.big"), 12, path, big, QString(), true, QStringLiteral("Big's")});
    // Sets columns that InsertRow leaves out, to see how stored flags and a stored creation date
    // come back.
    BoundQuery(db->connection(),
               QStringLiteral("UPDATE Apps SET Widget = 1, Wallpaper = 0, DateCreated = '2020-01-02 03:04:05' WHERE Id = ?"),
               {id});
    const AppRows list = db->GetAppList({.Folder = fx.apps});
    QCOMPARE(list.size(), 1);
    const AppRow &a = list.first();
    QCOMPARE(a.Label, QStringLiteral("Big's"));
    QCOMPARE(a.FileName, QStringLiteral("big.apk"));
    QCOMPARE(a.FilePath, fx.apps);
    QCOMPARE(a.FileSize, big); // all 64 bits: the list sorts on it
    QCOMPARE(AppCellText(a, AppColumn::FileSize), QStringLiteral("3 GiB"));
    QCOMPARE(a.Revision, 12);
    QCOMPARE(a.Widget, true);
    QCOMPARE(a.Wallpaper, false);
    // The stored text names no time zone and is read as UTC.
    QCOMPARE(a.DateCreated, QDateTime(QDate(2020, 1, 2), QTime(3, 4, 5), Qt::UTC));
    QVERIFY(a.PlayLabel.isEmpty());
}

void TestCatalogue::isFileUnchanged()
{
    Fixture fx;
    auto db = fx.Open();
    const QString file = fx.WriteFile(QStringLiteral("apps/a.apk"), 100, 'a');
    QVERIFY(!db->IsFileUnchanged(file, false));
    // Stores the real hash of the file, since the test by hash compares it with the bytes on disk;
    // the made-up one would count as a change.
    InsertRow(*db, {QStringLiteral("com.a"), 1, file, 100, FileHashText(file)});
    QVERIFY(db->IsFileUnchanged(file, false));
    QVERIFY(db->IsFileUnchanged(file, true));
    QVERIFY(!db->IsFileUnchanged(fx.apps + QStringLiteral("missing.apk"), false));

    // Same size and date, other bytes: only the hash test sees it.
    const QDateTime time = QFileInfo(file).lastModified();
    fx.WriteFile(QStringLiteral("apps/a.apk"), 100, 'b');
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadWrite));
    QVERIFY(f.setFileTime(time, QFileDevice::FileModificationTime));
    f.close();
    QVERIFY(db->IsFileUnchanged(file, false));
    QVERIFY(!db->IsFileUnchanged(file, true));

    // Renamed, or a twin beside it: only a row of its own path counts, also by
    // hash, so the file is read and gets that row.
    fx.WriteFile(QStringLiteral("apps/a.apk"), 100, 'a');
    QVERIFY(f.open(QIODevice::ReadWrite));
    QVERIFY(f.setFileTime(time, QFileDevice::FileModificationTime));
    f.close();
    QVERIFY(db->IsFileUnchanged(file, true));
    const QString twin = fx.apps + QStringLiteral("b.apk");
    QVERIFY(QFile::copy(file, twin));
    QFile t(twin);
    QVERIFY(t.open(QIODevice::ReadWrite));
    // The copy has a date of its own at first. With the date set back, the twin equals the
    // catalogued file in size, date and bytes, and only its path is another.
    QVERIFY(t.setFileTime(time, QFileDevice::FileModificationTime));
    t.close();
    QVERIFY(!db->IsFileUnchanged(twin, false));
    QVERIFY(!db->IsFileUnchanged(twin, true));
}

void TestCatalogue::unchangedFilesFollowsFileRule_data()
{
    QTest::addColumn<bool>("subfolders");
    QTest::addColumn<bool>("useMD5");
    QTest::addColumn<QStringList>("expected"); // the unchanged files, by name
    // The files that pass in each of the four cases. The lists are sorted before the comparison,
    // so the order here does not matter.
    const QStringList common = {QStringLiteral("kept.apk"), QStringLiteral("no-time.apk"),
                                QStringLiteral("two-rows.apk")};
    QTest::newRow("folder by stamps") << false << false << common + QStringList{QStringLiteral("same-stamps.apk")};
    QTest::newRow("folder by hash") << false << true << common;
    QTest::newRow("subfolders by stamps")
        << true << false << common + QStringList{QStringLiteral("same-stamps.apk"), QStringLiteral("sub-kept.apk")};
    QTest::newRow("subfolders by hash") << true << true << common + QStringList{QStringLiteral("sub-kept.apk")};
}

// One read of the folder's rows gives what the rule of one file gives for each.
void TestCatalogue::unchangedFilesFollowsFileRule()
{
    QFETCH(bool, subfolders);
    QFETCH(bool, useMD5);
    QFETCH(QStringList, expected);
    Fixture fx;
    auto db = fx.Open();
    const QDateTime past = QDateTime::currentDateTime().addDays(-10);
    const auto setTime = [](const QString &file, const QDateTime &when) {
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.setFileTime(when, QFileDevice::FileModificationTime));
    };
    // Gives each file the same date in the past. Two writings of one name and size thus leave
    // identical stamps, which is what makes same-stamps.apk differ in its hash alone.
    const auto file = [&](const QString &name, char fill = 'x', int size = 20) {
        const QString path = fx.WriteFile(QStringLiteral("apps/") + name, size, fill);
        setTime(path, past);
        return path;
    };
    // Takes hash and date from the file as it is now, so it has to be called before the file is
    // changed. The size can be given wrong to make a row that does not fit.
    const auto row = [&](const QString &path, qint64 size = 20) {
        return InsertRow(*db, {QStringLiteral("com.") + QFileInfo(path).baseName(), 1, path, size, FileHashText(path)});
    };
    row(file(QStringLiteral("kept.apk")));
    row(file(QStringLiteral("sub/sub-kept.apk")));
    file(QStringLiteral("touched.apk"));
    row(fx.apps + QStringLiteral("touched.apk"));
    // Moved an hour back after its row was stored, so size and content still fit and only the date
    // does not.
    setTime(fx.apps + QStringLiteral("touched.apk"), past.addSecs(-3600));
    row(file(QStringLiteral("resized.apk")), 21);
    // Same size and date, other bytes: only the hash tells.
    row(file(QStringLiteral("same-stamps.apk"), 'a'));
    file(QStringLiteral("same-stamps.apk"), 'b');
    file(QStringLiteral("new.apk"));
    // Renamed: the row is of the old name; a twin: the row is of the other file.
    row(file(QStringLiteral("old-name.apk"), 'r'));
    QVERIFY(QFile::rename(fx.apps + QStringLiteral("old-name.apk"), fx.apps + QStringLiteral("renamed.apk")));
    // Equals kept.apk in size, date and bytes, but has no row under its own path, so it still has
    // to be read.
    file(QStringLiteral("twin.apk"));
    // Rows that do not count: not present, or read before the signing schemes were kept.
    const qint64 gone = row(file(QStringLiteral("absent-row.apk")));
    BoundQuery(db->connection(), QStringLiteral("UPDATE Apps SET FileExists = 0 WHERE Id = ?"), {gone});
    const qint64 old = row(file(QStringLiteral("old-row.apk")));
    BoundQuery(db->connection(), QStringLiteral("UPDATE Apps SET SigningSchemes = NULL WHERE Id = ?"), {old});
    // Two rows of one file, the second the right one.
    row(file(QStringLiteral("two-rows.apk")), 19);
    row(fx.apps + QStringLiteral("two-rows.apk"));
    // A file without a time is told by its size (and hash) alone.
    const QString noTime = file(QStringLiteral("no-time.apk"));
    row(noTime);
    const struct timespec epoch[2] = {{0, 0}, {0, 0}};
    // Set after the row was stored with a real date. The file now has no date text to compare, and
    // the row still counts for it.
    QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(noTime).constData(), epoch, 0), 0);
    QCOMPARE(Catalogue::FileDateText(noTime), QString());

    const FolderOptions scope{.Folder = fx.apps, .IncludeSubfolders = subfolders};
    const QList<ListedFile> listed = Catalogue::ListApkFileStamps(scope);
    // Answers by position: entry i belongs to listed.at(i). The loop below relies on that when it
    // asks for the same file singly.
    const QList<bool> unchanged = db->UnchangedFiles(scope, listed, useMD5);
    QCOMPARE(unchanged.size(), listed.size());
    QStringList found;
    for (qsizetype i = 0; i < listed.size(); ++i) {
        QVERIFY2(unchanged.at(i) == db->IsFileUnchanged(listed.at(i).Path, useMD5), qPrintable(listed.at(i).Path));
        if (unchanged.at(i))
            found << QFileInfo(listed.at(i).Path).fileName();
    }
    found.sort();
    expected.sort();
    QCOMPARE(found, expected);
    // A stop during the hashing counts every file not yet hashed as changed: none is unchanged.
    if (useMD5) {
        const QList<bool> stopped = db->UnchangedFiles(scope, listed, true, [] { return true; });
        QCOMPARE(stopped.count(true), 0);
    }
}

void TestCatalogue::isFolderUnchanged()
{
    Fixture fx;
    auto db = fx.Open();
    const QString a = fx.WriteFile(QStringLiteral("apps/a.apk"), 10);
    const QString b = fx.WriteFile(QStringLiteral("apps/sub/b.apk"), 10);
    InsertRow(*db, {QStringLiteral("com.a"), 1, a});
    QVERIFY(db->IsFolderUnchanged({.Folder = fx.apps}));
    // The same table gives another answer for another scope: b.apk lies below sub/ and only
    // matters when subfolders are included.
    QVERIFY(!db->IsFolderUnchanged({.Folder = fx.apps, .IncludeSubfolders = true})); // b.apk is not catalogued
    const qint64 bId = InsertRow(*db, {QStringLiteral("com.b"), 1, b});
    QVERIFY(db->IsFolderUnchanged({.Folder = fx.apps, .IncludeSubfolders = true}));
    // Two present rows for one file: which one is right is not known.
    const qint64 second = InsertRow(*db, {QStringLiteral("com.b"), 2, b, 10, QStringLiteral("B").repeated(32)});
    QVERIFY(!db->IsFolderUnchanged({.Folder = fx.apps, .IncludeSubfolders = true}));
    BoundQuery(db->connection(), QStringLiteral("DELETE FROM Apps WHERE Id = ?"), {second});
    // A present row of a file that is gone.
    InsertRow(*db, {QStringLiteral("com.c"), 1, fx.apps + QStringLiteral("sub/gone.apk")});
    QVERIFY(!db->IsFolderUnchanged({.Folder = fx.apps, .IncludeSubfolders = true}));
    // Removes the row of the missing file again, so that the next check shows that row to have
    // been the only obstacle.
    BoundQuery(db->connection(), QStringLiteral("DELETE FROM Apps WHERE Id <> ? AND PackageName = 'com.c'"), {bId});
    QVERIFY(db->IsFolderUnchanged({.Folder = fx.apps, .IncludeSubfolders = true}));

    QFile f(a);
    QVERIFY(f.open(QIODevice::ReadWrite));
    QVERIFY(f.setFileTime(QDateTime::currentDateTime().addDays(-3), QFileDevice::FileModificationTime));
    f.close();
    QVERIFY(!db->IsFolderUnchanged({.Folder = fx.apps}));
    // A folder that is missing is not reported as unchanged, although it has neither files nor
    // rows that could disagree.
    QVERIFY(!db->IsFolderUnchanged({.Folder = fx.Path(QStringLiteral("missing"))}));
}

void TestCatalogue::refreshFileExists()
{
    Fixture fx;
    const QString kept = fx.WriteFile(QStringLiteral("apps/kept.apk"), 10);
    const QString deleted = fx.WriteFile(QStringLiteral("apps/deleted.apk"), 10);
    const QString resized = fx.WriteFile(QStringLiteral("apps/resized.apk"), 10);
    const QString moved = fx.WriteFile(QStringLiteral("apps/moved.apk"), 10, 'm');
    const QString replaced = fx.WriteFile(QStringLiteral("apps/replaced.apk"), 10);
    const QString doubled = fx.WriteFile(QStringLiteral("apps/doubled.apk"), 10);
    const QString hash = FileHashText(moved);
    qint64 keptId, deletedId, resizedId, movedId, replacedId;
    {
        auto db = fx.Open();
        keptId = InsertRow(*db, {QStringLiteral("k"), 1, kept});
        deletedId = InsertRow(*db, {QStringLiteral("d"), 1, deleted});
        resizedId = InsertRow(*db, {QStringLiteral("r"), 1, resized});
        movedId = InsertRow(*db, {QStringLiteral("m"), 1, moved, 10, hash});
        replacedId = InsertRow(*db, {QStringLiteral("p"), 1, replaced});
        // Two rows that both fit one file (left by an older catalogue).
        InsertRow(*db, {QStringLiteral("x"), 1, doubled, 10, QStringLiteral("A").repeated(32)});
        InsertRow(*db, {QStringLiteral("x"), 2, doubled, 10, QStringLiteral("B").repeated(32)});
    }
    // From here on the disk changes with no catalogue open, so the next opening meets all the
    // changes at once, as after a pause between two runs.
    QFile::remove(deleted);
    fx.WriteFile(QStringLiteral("apps/resized.apk"), 11);
    // Another file of the same size in its place, written later.
    const QDateTime time = QFileInfo(replaced).lastModified();
    fx.WriteFile(QStringLiteral("apps/replaced.apk"), 10, 'n');
    QFile r(replaced);
    QVERIFY(r.open(QIODevice::ReadWrite));
    // Dates are kept in steps of two seconds, so a file rewritten straight away could keep the
    // same text. Ten seconds on, the text is surely another while the size stays at 10.
    QVERIFY(r.setFileTime(time.addSecs(10), QFileDevice::FileModificationTime));
    r.close();
    const QString newPlace = fx.apps + QStringLiteral("sub/moved.apk");
    QDir().mkpath(fx.apps + QStringLiteral("sub"));
    QVERIFY(QFile::rename(moved, newPlace));

    qint64 newId;
    {
        auto db = fx.Open();
        // Only kept.apk still fits its row in path, size and date. The moved file is not searched
        // for by its hash: its row becomes absent like the others.
        QCOMPARE(Count(*db, QStringLiteral("FileExists <> 0")), qint64(1));
        QCOMPARE(Count(*db, QStringLiteral("FileExists <> 0 AND Id = ?"), {keptId}), qint64(1));
        QCOMPARE(Count(*db, QStringLiteral("FileExists = 0 AND Id IN (?, ?, ?, ?)"),
                       {deletedId, resizedId, movedId, replacedId}),
                 qint64(4));
        QCOMPARE(Count(*db, QStringLiteral("FileExists = 0 AND FileName = 'doubled.apk'")), qint64(2));
        // The moved file is read again at its new place.
        newId = InsertRow(*db, {QStringLiteral("m"), 1, newPlace, 10, hash});
    }
    auto db = fx.Open();
    // With a present row of the same hash at the new place, the next opening drops the absent row
    // of the old one. The rows of the deleted and the resized file have no such successor and stay
    // in the table as absent.
    QCOMPARE(Count(*db, QStringLiteral("Id = ?"), {movedId}), qint64(0));
    QCOMPARE(Count(*db, QStringLiteral("Id = ? AND FileExists <> 0"), {newId}), qint64(1));
    QCOMPARE(Count(*db, QStringLiteral("Id IN (?, ?)"), {deletedId, resizedId}), qint64(2));
}

void TestCatalogue::renameAppFileSuffixes()
{
    Fixture fx;
    auto db = fx.Open();
    const QString source = fx.WriteFile(QStringLiteral("apps/src.apk"), 10, 's');
    const QString x = fx.WriteFile(QStringLiteral("dest/x.apk"), 3, 'x');
    const QString x1 = fx.WriteFile(QStringLiteral("dest/x_1.apk"), 3, 'y');
    const qint64 id = InsertRow(*db, {QStringLiteral("com.s"), 1, source});

    QVERIFY(db->RenameAppFile(id, source, x));
    // x.apk and x_1.apk are both taken, so the number goes up to the first free one. The sizes 10
    // and 3 tell afterwards which file lies where.
    const QString arrived = fx.Path(QStringLiteral("dest/x_2.apk"));
    QVERIFY(!QFile::exists(source));
    QCOMPARE(QFileInfo(arrived).size(), qint64(10));
    QCOMPARE(QFileInfo(x).size(), qint64(3));
    QCOMPARE(QFileInfo(x1).size(), qint64(3));
    auto st = db->connection().Prepare(QStringLiteral("SELECT FilePath, FileName FROM Apps WHERE Id = ?"));
    st.Bind(1, id);
    QVERIFY(st.Step());
    QCOMPARE(st.Text(0), fx.Path(QStringLiteral("dest/")));
    QCOMPARE(st.Text(1), QStringLiteral("x_2.apk"));

    // Into a folder that does not exist yet.
    const QString deep = fx.Path(QStringLiteral("new/deeper/y.apk"));
    QVERIFY(db->RenameAppFile(id, arrived, deep));
    QVERIFY(QFile::exists(deep));
    // A row still present for a file that has gone since the start gives up the path the file takes.
    const QString z = fx.Path(QStringLiteral("new/deeper/z.apk"));
    const qint64 stale = InsertRow(*db, {QStringLiteral("com.stale"), 1, z});
    QVERIFY(db->RenameAppFile(id, deep, z));
    QCOMPARE(Count(*db, QStringLiteral("FileExists <> 0 AND FileName = 'z.apk'")), qint64(1));
    // The stale row is not deleted but marked absent, so no two present rows claim the same path.
    QCOMPARE(Count(*db, QStringLiteral("FileExists = 0 AND Id = ?"), {stale}), qint64(1));
}

void TestCatalogue::renameAppFileSettles()
{
    Fixture fx;
    auto db = fx.Open();
    const QString same = fx.WriteFile(QStringLiteral("apps/Same.apk"), 10, 'a');
    const QString same1 = fx.WriteFile(QStringLiteral("apps/Same_1.apk"), 11, 'b');
    const qint64 a = InsertRow(*db, {QStringLiteral("com.a"), 1, same});
    const qint64 b = InsertRow(*db, {QStringLiteral("com.b"), 1, same1});
    const QString previous = QDir::currentPath();
    // The relative names below are resolved from the current folder. The guard sets it back also
    // when a check fails, and before the fixture removes the folder, since it is declared later.
    QDir::setCurrent(fx.tmp.path());
    const auto restore = qScopeGuard([&] { QDir::setCurrent(previous); });

    // The own path, also written relatively or untidily, and a free-name candidate reached
    // before any free name: the file stays.
    for (int round = 0; round < 3; ++round) {
        for (const QString &wanted : {same, QStringLiteral("apps/./Same.apk"), QStringLiteral("apps//x/../Same.apk")}) {
            QString arrived;
            QVERIFY(db->RenameAppFile(a, same, wanted, &arrived));
            QCOMPARE(arrived, same);
            // Same.apk is taken by the other file, and the first candidate after it, Same_1.apk,
            // is the place of this very file, so it stays. Treated as taken, its own name would
            // send it to Same_2.apk, and the next round would move it back.
            QVERIFY(db->RenameAppFile(b, same1, wanted, &arrived));
            QCOMPARE(arrived, same1);
        }
    }
    QCOMPARE(QDir(fx.apps).entryList(QDir::Files), QStringList({QStringLiteral("Same.apk"), QStringLiteral("Same_1.apk")}));
    QCOMPARE(QFileInfo(same).size(), qint64(10));
    QCOMPARE(QFileInfo(same1).size(), qint64(11));
    QCOMPARE(Count(*db, QStringLiteral("FileName = 'Same_1.apk' AND Id = ?"), {b}), qint64(1));

    // A target without a file name is refused; nothing moves.
    for (const QString &wanted : QStringList{fx.apps, fx.apps + QStringLiteral("sub/"), fx.apps + QStringLiteral("sub/..")}) {
        QVERIFY2(!db->RenameAppFile(a, same, wanted), qPrintable(wanted));
        QCOMPARE(QFileInfo(same).size(), qint64(10));
    }
    QCOMPARE(QDir(fx.apps).entryList(QDir::Files).size(), 2);
    QCOMPARE(Count(*db, QStringLiteral("FileName = 'Same.apk' AND Id = ?"), {a}), qint64(1));
}

void TestCatalogue::renameAppFileFailureKeepsRow()
{
    Fixture fx;
    auto db = fx.Open();
    const QString missing = fx.apps + QStringLiteral("gone.apk");
    const qint64 id = InsertRow(*db, {QStringLiteral("com.g"), 1, missing});
    QVERIFY(!db->RenameAppFile(id, missing, fx.Path(QStringLiteral("dest/g.apk"))));
    // The row changes only along with the file: when the move fails, folder and name are still the
    // old ones.
    QCOMPARE(Count(*db, QStringLiteral("Id = ? AND FileName = 'gone.apk' AND FilePath = ?"), {id, fx.apps}), qint64(1));
}

void TestCatalogue::deleteAppFile()
{
    Fixture fx;
    auto db = fx.Open();
    // The freedesktop trash of the home drive: $XDG_DATA_HOME/Trash.
    QTemporaryDir dataHome;
    const QByteArray savedDataHome = qgetenv("XDG_DATA_HOME");
    // Sends the trash into a temporary folder, so the test does not touch the trash of the user
    // who runs it. Qt reads the variable when it looks for the place.
    qputenv("XDG_DATA_HOME", QFile::encodeName(dataHome.path()));
    const auto restore = qScopeGuard([&] { qputenv("XDG_DATA_HOME", savedDataHome); });
    const QString file = fx.WriteFile(QStringLiteral("apps/d.apk"), 10);
    const qint64 id = InsertRow(*db, {QStringLiteral("com.d"), 1, file});
    // An id that no row has gives false and touches no file.
    QVERIFY(!db->DeleteAppFile(id + 100));
    QVERIFY(QFile::exists(file));
    QVERIFY(db->DeleteAppFile(id));
    QVERIFY(!QFile::exists(file));
    QCOMPARE(QFileInfo(dataHome.filePath(QStringLiteral("Trash/files/d.apk"))).size(), qint64(10));
    QCOMPARE(Count(*db, QStringLiteral("Id = ?"), {id}), qint64(0));
    // For good: no trace in the trash.
    const QString other = fx.WriteFile(QStringLiteral("apps/f.apk"), 10);
    const qint64 otherId = InsertRow(*db, {QStringLiteral("com.f"), 1, other});
    QVERIFY(db->DeleteAppFile(otherId, Catalogue::Removal::ForGood));
    QVERIFY(!QFile::exists(other));
    QVERIFY(!QFile::exists(dataHome.filePath(QStringLiteral("Trash/files/f.apk"))));
    QCOMPARE(Count(*db, QStringLiteral("Id = ?"), {otherId}), qint64(0));
    // No trash to be made (its place is a file): the file and its row stay, and nothing is
    // left in the current folder, where Qt 6.4 puts "files" and "info" then.
    const QString blocked = fx.WriteFile(QStringLiteral("blocked"), 1);
    // The variable now names an ordinary file, so no Trash folder can be created below it.
    qputenv("XDG_DATA_HOME", QFile::encodeName(blocked));
    QTemporaryDir here;
    const QString savedCurrent = QDir::currentPath();
    QVERIFY(QDir::setCurrent(here.path()));
    // Declared after the temporary folder, so it runs first: the process leaves that folder before
    // it is removed.
    const auto back = qScopeGuard([&] { QDir::setCurrent(savedCurrent); });
    const QString kept = fx.WriteFile(QStringLiteral("apps/k.apk"), 10);
    const qint64 keptId = InsertRow(*db, {QStringLiteral("com.k"), 1, kept});
    QVERIFY(!db->DeleteAppFile(keptId));
    QCOMPARE(QFileInfo(kept).size(), qint64(10));
    QCOMPARE(Count(*db, QStringLiteral("Id = ?"), {keptId}), qint64(1));
    QCOMPARE(QDir(here.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
    // A file that is already gone keeps its row and reports failure, either way.
    const qint64 gone = InsertRow(*db, {QStringLiteral("com.e"), 1, fx.apps + QStringLiteral("e.apk")});
    QVERIFY(!db->DeleteAppFile(gone));
    QVERIFY(!db->DeleteAppFile(gone, Catalogue::Removal::ForGood));
    QCOMPARE(Count(*db, QStringLiteral("Id = ?"), {gone}), qint64(1));
}

void TestCatalogue::moveNeverReplaces()
{
    // A target that appears after the free-name check is still not replaced.
    Fixture fx;
    const QString source = fx.WriteFile(QStringLiteral("s.apk"), 5, 's');
    const QString target = fx.WriteFile(QStringLiteral("t.apk"), 7, 't');
    // An existing target and a real failure are reported as different results. In the first case
    // both files keep their size, so nothing was cut or overwritten on the way.
    QCOMPARE(MoveFileNoReplace(source, target), MoveResult::TargetExists);
    QCOMPARE(QFileInfo(source).size(), qint64(5));
    QCOMPARE(QFileInfo(target).size(), qint64(7));
    QCOMPARE(MoveFileNoReplace(fx.Path(QStringLiteral("none.apk")), fx.Path(QStringLiteral("u.apk"))), MoveResult::Failed);
    // A failed move leaves no empty file behind at the target.
    QVERIFY(!QFile::exists(fx.Path(QStringLiteral("u.apk"))));
}

void TestCatalogue::moveAcrossFileSystems()
{
    Fixture fx;
    // On Linux /dev/shm is usually a file system in memory, apart from the one that holds the
    // temporary folder. The device numbers are compared below, because a rename works only within
    // one file system and the copying would otherwise go untested.
    QTemporaryDir other(QStringLiteral("/dev/shm/quillbox-XXXXXX"));
    struct stat a, b;
    if (!other.isValid() || ::stat(QFile::encodeName(other.path()).constData(), &a) != 0
        || ::stat(QFile::encodeName(fx.tmp.path()).constData(), &b) != 0 || a.st_dev == b.st_dev)
        QSKIP("no second file system to move to");
    auto db = fx.Open();
    const QString source = fx.WriteFile(QStringLiteral("apps/far.apk"), 300000, 'f');
    {
        QFile f(source);
        QVERIFY(f.open(QIODevice::ReadWrite));
        // The quarter of a second is there to show that the copy carries over the fraction of the
        // date too, and not just whole seconds.
        QVERIFY(f.setFileTime(QDateTime(QDate(2015, 3, 7), QTime(9, 5, 42, 250)), QFileDevice::FileModificationTime));
    }
    // Read back from the file and not taken from the value above, as the file system may keep the
    // time less finely.
    const QDateTime modified = QFileInfo(source).lastModified();
    const qint64 id = InsertRow(*db, {QStringLiteral("com.far"), 1, source, 300000});
    const QString target = other.filePath(QStringLiteral("far.apk"));
    QVERIFY(db->RenameAppFile(id, source, target));
    QVERIFY(!QFile::exists(source));
    QCOMPARE(QFileInfo(target).size(), qint64(300000));
    // Lists hidden files as well, so a partial copy left under its temporary name would show up.
    QCOMPARE(QDir(other.path()).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList{QStringLiteral("far.apk")});
    // The same date, so the next scan finds the file unchanged.
    QCOMPARE(QFileInfo(target).lastModified(), modified);
    QCOMPARE(Catalogue::FileDateText(target), QStringLiteral("2015-03-07 09:05:42"));
    QCOMPARE(Count(*db, QStringLiteral("Id = ? AND FilePath = ?"), {id, QString(other.path() + QLatin1Char('/'))}), qint64(1));
}

void TestCatalogue::partialCopiesOfACrashGo()
{
    Fixture fx;
    const QString dir = fx.Path(QStringLiteral("target"));
    const QString left = fx.WriteFile(QStringLiteral("target/.quillbox-copy-a1B2c3"), 100, 'l');
    // Another program is copying into this one right now.
    const QString held = fx.WriteFile(QStringLiteral("target/.quillbox-copy-Held01"), 100, 'h');
    const int fd = ::open(QFile::encodeName(held).constData(), O_RDONLY | O_CLOEXEC);
    QVERIFY(fd >= 0);
    const auto closeFd = qScopeGuard([fd] { ::close(fd); });
    // A flock belongs to the opened file and not to the process. Opening the same file once more
    // and asking for the lock therefore fails even within this program, which lets the test play
    // the other program.
    QCOMPARE(::flock(fd, LOCK_EX), 0);
    // Names of another form are the user's.
    const QStringList kept{QStringLiteral(".quillbox-copy-abc"), QStringLiteral(".quillbox-copy-abc-12"),
                           QStringLiteral("quillbox-copy-abc123"), QStringLiteral("a.apk")};
    for (const QString &name : kept)
        fx.WriteFile(QStringLiteral("target/") + name, 10);
    // A folder whose name does have the form is left alone too: only files are removed.
    QVERIFY(QDir().mkpath(dir + QStringLiteral("/.quillbox-copy-dir001")));

    RemovePartialCopies(dir);
    QVERIFY(!QFile::exists(left));
    QVERIFY(QFile::exists(held));
    for (const QString &name : kept)
        QVERIFY2(QFile::exists(dir + QLatin1Char('/') + name), qPrintable(name));
    QVERIFY(QFileInfo(dir + QStringLiteral("/.quillbox-copy-dir001")).isDir());
}

void TestCatalogue::cleanUpMovesSurplusFiles()
{
    Fixture fx;
    auto db = fx.Open();
    // The files differ in size, so after the moves a size tells which file lies under a name.
    const QString p3 = fx.WriteFile(QStringLiteral("apps/p3.apk"), 10, '3');
    const QString p5a = fx.WriteFile(QStringLiteral("apps/p5a.apk"), 11, 'a');
    const QString p5b = fx.WriteFile(QStringLiteral("apps/p5b.apk"), 12, 'b');
    const QString q = fx.WriteFile(QStringLiteral("apps/q.apk"), 13, 'q');
    // A file of the same name already waits in the surplus folder.
    const QString clash = fx.WriteFile(QStringLiteral("apps/surplus_files/p3.apk"), 5, 'c');
    InsertRow(*db, {QStringLiteral("com.p"), 3, p3, 10});
    InsertRow(*db, {QStringLiteral("com.p"), 5, p5a, 11});
    InsertRow(*db, {QStringLiteral("com.p"), 5, p5b, 12});
    InsertRow(*db, {QStringLiteral("com.q"), 1, q, 13});

    const AppRows before = db->GetAppList({.Folder = fx.apps});
    const CleanUpCounts counts = CountSurplus(before, fx.apps);
    // p3.apk is older than revision 5, and one of the two files with revision 5 is the duplicate.
    QCOMPARE(counts.OldVersions, 1);
    QCOMPARE(counts.Duplicates, 1);
    QCOMPARE(CleanUpCountLines(counts),
             QStringList({QStringLiteral("1 old file version(s) found."), QStringLiteral("1 duplicate file(s) found.")}));
    QCOMPARE(SurplusFolder(fx.apps), fx.apps + QStringLiteral("surplus_files/"));

    const QList<CleanUpMove> moves = CleanUpFiles(*db, before, fx.apps);
    QCOMPARE(moves.size(), 2);
    const QString surplus = fx.apps + QStringLiteral("surplus_files/");
    QVERIFY(!QFile::exists(p3));
    QCOMPARE(QFileInfo(surplus + QStringLiteral("p3_1.apk")).size(), qint64(10));
    QCOMPARE(QFileInfo(clash).size(), qint64(5)); // never overwritten
    // Leaves open which twin was kept, as the two were written one after the other and their dates
    // may differ. Exactly one of them is still in its place.
    QCOMPARE(int(QFile::exists(p5a)) + int(QFile::exists(p5b)), 1);
    QVERIFY(QFile::exists(q));

    // The list of the folder no longer shows them; their rows moved along.
    const AppRows after = db->GetAppList({.Folder = fx.apps});
    // The kept file of com.p and q.apk remain.
    QCOMPARE(after.size(), 2);
    QVERIFY(CountSurplus(after, fx.apps).IsEmpty());
    QCOMPARE(Count(*db, QStringLiteral("FilePath = ?"), {surplus}), qint64(2));
}

void TestCatalogue::cleanUpWithSubfoldersSettles()
{
    Fixture fx;
    auto db = fx.Open();
    // The file is written while the argument is built, so it exists by the time InsertRow asks for
    // its date.
    InsertRow(*db, {QStringLiteral("com.p"), 3, fx.WriteFile(QStringLiteral("apps/p3.apk"), 10, '3'), 10});
    InsertRow(*db, {QStringLiteral("com.p"), 5, fx.WriteFile(QStringLiteral("apps/games/p5a.apk"), 11, 'a'), 11});
    InsertRow(*db, {QStringLiteral("com.p"), 5, fx.WriteFile(QStringLiteral("apps/games/p5b.apk"), 12, 'b'), 12});
    // Set aside by an earlier clean-up: out of the collection, neither listed nor moved again.
    InsertRow(*db, {QStringLiteral("com.p"), 1, fx.WriteFile(QStringLiteral("apps/surplus_files/p1.apk"), 13, '1'), 13});
    InsertRow(*db, {QStringLiteral("com.p"), 2, fx.WriteFile(QStringLiteral("apps/games/surplus_files/p2.apk"), 14, '2'), 14});
    // Its newer version lies only in a surplus folder: this copy is the latest and stays.
    InsertRow(*db, {QStringLiteral("com.z"), 1, fx.WriteFile(QStringLiteral("apps/zz/z1.apk"), 15, 'z'), 15,
                    QString(), true, QStringLiteral("zz")});
    InsertRow(*db, {QStringLiteral("com.z"), 2, fx.WriteFile(QStringLiteral("apps/surplus_files/z2.apk"), 16, 'y'), 16,
                    QString(), true, QStringLiteral("zz")});
    const QString surplus = fx.apps + QStringLiteral("surplus_files/");

    const AppRows first = db->GetAppList({.Folder = fx.apps, .IncludeSubfolders = true});
    // p3, p5a, p5b and z1. The label zz puts z1 at the end of the list, where its status is
    // checked.
    QCOMPARE(first.size(), 4);
    for (const AppRow &app : first)
        QVERIFY2(!app.FilePath.contains(QLatin1String("surplus_files")), qPrintable(app.FilePath));
    QCOMPARE(first.last().Status(), AppStatus::Latest);
    const CleanUpCounts counts = CountSurplus(first, fx.apps);
    QCOMPARE(counts.OldVersions, 1);
    QCOMPARE(counts.Duplicates, 1);
    // The plan and the run agree; a file of a subfolder keeps it below surplus_files.
    const QList<CleanUpMove> planned = PlanCleanUp(first, fx.apps);
    const QList<CleanUpMove> moves = CleanUpFiles(*db, first, fx.apps);
    QCOMPARE(moves.size(), 2);
    for (int i = 0; i < moves.size(); ++i) {
        QCOMPARE(moves.at(i).From, planned.at(i).From);
        QCOMPARE(moves.at(i).To, planned.at(i).To);
    }
    QVERIFY(QFile::exists(surplus + QStringLiteral("p3.apk")));
    // The path below the listed folder is kept within surplus_files, so files of the same name
    // from different subfolders do not meet there.
    QVERIFY(QFile::exists(surplus + QStringLiteral("games/p5b.apk")));
    QVERIFY(QFile::exists(fx.apps + QStringLiteral("games/p5a.apk")));
    QVERIFY(QFile::exists(fx.apps + QStringLiteral("zz/z1.apk")));
    QVERIFY(QFile::exists(fx.apps + QStringLiteral("games/surplus_files/p2.apk")));
    // Nothing already set aside is moved a second time, so no surplus folder appears inside the
    // surplus folder.
    QVERIFY(!QFileInfo::exists(surplus + QStringLiteral("surplus_files")));

    // A second run finds nothing more to move.
    const AppRows second = db->GetAppList({.Folder = fx.apps, .IncludeSubfolders = true});
    QCOMPARE(second.size(), 2);
    QVERIFY(CountSurplus(second, fx.apps).IsEmpty());
    // Listed on its own, the surplus folder still shows what it holds.
    QCOMPARE(db->GetAppList({.Folder = surplus}).size(), 3);
    QVERIFY(CleanUpFiles(*db, second, fx.apps).isEmpty());
}

void TestCatalogue::cleanUpNothingToDo()
{
    Fixture fx;
    auto db = fx.Open();
    InsertRow(*db, {QStringLiteral("com.a"), 1, fx.WriteFile(QStringLiteral("apps/a.apk"), 10)});
    const AppRows list = db->GetAppList({.Folder = fx.apps});
    QVERIFY(CountSurplus(list, fx.apps).IsEmpty());
    QVERIFY(CleanUpFiles(*db, list, fx.apps).isEmpty());
    // The surplus folder is created only when there is something to put into it.
    QVERIFY(!QFileInfo::exists(fx.apps + QStringLiteral("surplus_files")));
    QVERIFY(CleanUpFiles(*db, AppRows(), fx.apps).isEmpty());
}

void TestCatalogue::storeBatchKeepsWholeFilesOnly()
{
    QTemporaryDir dir;
    {
        Catalogue dm(dir.path());
        Sqlite::Connection &c = dm.connection();
        const auto insert = [&](const char *name) {
            BoundQuery(c, QStringLiteral("INSERT INTO Apps(FileName, FileExists) VALUES (?, 1)"), {QString::fromLatin1(name)});
        };
        // Within a batch, the commit of a single file's transaction is not yet final: its rows
        // reach the disk at the next commit point of the batch or at its end.
        dm.BeginStoreBatch();
        {
            Sqlite::Transaction tx(c);
            insert("a.apk");
            tx.Commit();
        }
        {
            // A file whose store fails half-way leaves nothing of itself...
            Sqlite::Transaction tx(c);
            // The transaction is destroyed without Commit and takes back b.apk alone; a.apk,
            // stored before it in the same batch, is untouched.
            insert("b.apk");
        }
        // ...and the batch's commit points do not wait for a store in progress.
        {
            Sqlite::Transaction tx(c);
            insert("c.apk");
            // Called while c.apk is half stored, so it has to leave everything open. Committing
            // here would make a file durable that could still fail. The call after the block, with
            // no store in progress, writes a.apk and c.apk.
            dm.CommitStoreBatch();
            QVERIFY(c.InTransaction());
            tx.Commit();
        }
        dm.CommitStoreBatch();
        QVERIFY(!c.InTransaction());
        {
            // Stored after the last commit point, so it stays unseen by the other connection until
            // EndStoreBatch commits the rest.
            Sqlite::Transaction tx(c);
            insert("d.apk");
            tx.Commit();
        }
        // Another connection sees only what was committed.
        Sqlite::Connection other;
        other.Open(dm.DatabaseFile());
        QCOMPARE(other.QueryValue(QStringLiteral("SELECT group_concat(FileName) FROM Apps")).toString(),
                 QStringLiteral("a.apk,c.apk"));
        dm.EndStoreBatch();
        QCOMPARE(other.QueryValue(QStringLiteral("SELECT group_concat(FileName) FROM Apps")).toString(),
                 QStringLiteral("a.apk,c.apk,d.apk"));
    }
}

// Supplies a main without a graphical application, so the tests also run where there is no
// display.
QTEST_GUILESS_MAIN(TestCatalogue)
#include "tst_catalogue.moc"
