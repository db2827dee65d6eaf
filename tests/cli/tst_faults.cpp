/*
 * Runs the built command-line tool as a process of its own, puts it into trouble (kills, foreign
 * files in place of databases, read-only folders, held locks, hanging helpers) and checks its exit
 * code, its output and what is left on disk. Every test works in temporary folders of its own, so
 * no test needs another to run first. BuildApps makes the packages, and scripts passed through
 * FakeAapt wrap or replace the real aapt to hold, slow or break a scan at a known point. Before a
 * signal is sent, the test waits for a sign that the tool has got that far. Afterwards the
 * databases are opened directly, or the tool is run again to show that it recovers.
 */
#include "catalogue/icon_store.h"
#include "catalogue/catalogue.h"
#include "fixtures/apk_builder.h"
#include "fixtures/cli_runner.h"
#include "fixtures/fake_tool.h"
#include "fixtures/mute_server.h"
#include "store/store_details.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QProcess>
#include <QScopeGuard>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <csignal>
#include <memory>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// Writes f1.apk to fN.apk, each with a package and a version code of its own, so that no two files
// are versions or copies of one app. The folder name must end in a slash, as the file name is
// simply appended to it.
void BuildApps(const QString &apps, int count)
{
    for (int i = 1; i <= count; ++i) {
        ApkRecipe recipe;
        recipe.package = QStringLiteral("com.f%1").arg(i);
        recipe.versionCode = i;
        BuildApk(apps + QStringLiteral("f%1.apk").arg(i), recipe);
    }
}

// Every file below a folder with its bytes' hash, to prove nothing changed.
QMap<QString, QByteArray> Snapshot(const QString &dir)
{
    // Keyed by full path, so a file added, removed or renamed makes two snapshots differ just as
    // changed bytes do. Hidden and system files count too; permissions and times do not.
    QMap<QString, QByteArray> files;
    QDirIterator it(dir, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        files.insert(path, QCryptographicHash::hash(f.readAll(), QCryptographicHash::Md5));
    }
    return files;
}

// Asks SQLite itself through a new connection; a sound database answers with the single word ok,
// anything else describes the damage.
QString IntegrityCheck(const QString &file)
{
    Sqlite::Connection c;
    c.Open(file);
    return c.QueryValue(QStringLiteral("PRAGMA integrity_check")).toString();
}

} // namespace

class TestFaults : public QObject
{
    Q_OBJECT

private slots:
    void killedMidScanRecovers();
    void notADatabaseIsRefusedAndKept_data();
    void notADatabaseIsRefusedAndKept();
    void readOnlyWorkFolder_data();
    void readOnlyWorkFolder();
    void secondCommandWaitsForTheFirst();
    void concurrentScansOfOneWorkFolder();
    void hangingAaptTimesOut();
    void manyJobsWithinTheOpenFileLimit();
    void killedScanLeavesNoTool();
    void hangingAaptCanBeCancelled();
    void hangingFetchCanBeCancelled();
    void fileVanishingWhileReadIsFailed();
    void moveToAnotherFileSystemKilledMidCopy();
};

void TestFaults::killedMidScanRecovers()
{
    QTemporaryDir tmp;
    const QString apps = tmp.filePath(QStringLiteral("apps/"));
    BuildApps(apps, 6);
    // The tool holds its fourth file until the gate opens, so the kill comes
    // with three files stored, however fast the machine.
    const QString calls = tmp.filePath(QStringLiteral("calls"));
    // The script touches this file when its fourth call begins, which tells the test that the
    // first three calls are over. The gate is never created here, so the fourth call cannot finish
    // by itself.
    const QString reached = tmp.filePath(QStringLiteral("reached"));
    const QString gate = tmp.filePath(QStringLiteral("gate"));
    const QString gated = FakeAapt(tmp.path(), QStringLiteral("n=$(($(cat '%1' 2>/dev/null || echo 0) + 1))\n"
                                                              "echo $n > '%1'\n"
                                                              "if [ $n -eq 4 ]; then\n"
                                                              "  touch '%2'\n"
                                                              "  while [ ! -e '%3' ]; do sleep 0.05; done\n"
                                                              "fi\n"
                                                              "exec '%4' \"$@\"\n")
                                                   .arg(calls, reached, gate, AaptPath()));
    QProcess p;
    p.setWorkingDirectory(tmp.path());
    // One file after the other; while the tool of the fourth file is held, the
    // three before it are committed (nothing waits uncommitted on a tool for long).
    p.start(QStringLiteral(QUILLBOX_CLI),
            {QStringLiteral("scan"), apps, QStringLiteral("--aapt"), gated, QStringLiteral("--jobs"), QStringLiteral("1")});
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(reached), 60000);
    // Opens a new connection at each call, so it counts only rows that the scan has committed.
    const auto storedRows = [&] {
        Sqlite::Connection c;
        c.Open(tmp.filePath(QStringLiteral("FileInfo.db3")));
        return c.QueryValue(QStringLiteral("SELECT COUNT(1) FROM Apps")).toLongLong();
    };
    // The fourth call may begin shortly before the third row is committed, so the count is polled
    // rather than read once. Killing before it reaches 3 would make the row count below a matter
    // of luck.
    QTRY_COMPARE_WITH_TIMEOUT(storedRows(), qint64(3), 10000);
    ::kill(pid_t(p.processId()), SIGKILL);
    QVERIFY(p.waitForFinished(10000));
    // Proves that the scan died of the signal; a scan that had ended by itself would leave nothing
    // to recover from.
    QCOMPARE(p.exitStatus(), QProcess::CrashExit);

    // Every database opens and is whole; what was stored is consistent.
    {
        // The block closes all three databases again before the integrity checks and the next scan
        // open them.
        Catalogue catalogue(tmp.path());
        IconStore icons(tmp.path());
        StoreDetails play(tmp.path());
        const qint64 rows = catalogue.connection().QueryValue(QStringLiteral("SELECT COUNT(1) FROM Apps")).toLongLong();
        QCOMPARE(rows, qint64(3));
        // A row stored before the kill must not be marked as gone, as all six files are still
        // there.
        QCOMPARE(catalogue.connection().QueryValue(QStringLiteral("SELECT COUNT(1) FROM Apps WHERE FileExists = 0")).toLongLong(), qint64(0));
    }
    QCOMPARE(IntegrityCheck(tmp.filePath(QStringLiteral("FileInfo.db3"))), QStringLiteral("ok"));
    QCOMPARE(IntegrityCheck(tmp.filePath(QStringLiteral("IconCache.db3"))), QStringLiteral("ok"));

    // A new scan completes the catalogue.
    CliRun r = RunCli({QStringLiteral("scan"), apps, QStringLiteral("--aapt"), AaptPath()}, tmp.path());
    QCOMPARE(r.code, 0);
    r = RunCli({QStringLiteral("count"), apps}, tmp.path());
    QCOMPARE(r.out, QStringLiteral("6\n"));
    r = RunCli({QStringLiteral("list"), apps}, tmp.path());
    // One heading line and six files make seven lines, so the three files stored before the kill
    // are not listed twice.
    QCOMPARE(r.out.count(QLatin1Char('\n')), 7);
}

// Each row names a database file and a command that has to open it. The first three are opened by
// a plain list, the screenshots only get their turn with shots.
void TestFaults::notADatabaseIsRefusedAndKept_data()
{
    QTest::addColumn<QString>("database");
    QTest::addColumn<QStringList>("args");
    QTest::newRow("catalogue") << u"FileInfo.db3"_s << QStringList{u"list"_s, u"."_s};
    QTest::newRow("icon store") << u"IconCache.db3"_s << QStringList{u"list"_s, u"."_s};
    QTest::newRow("store details") << u"GooglePlayInfo.db3"_s << QStringList{u"list"_s, u"."_s};
    QTest::newRow("screenshots") << u"Screenshots.db3"_s << QStringList{u"shots"_s, u"com.a"_s};
}

void TestFaults::notADatabaseIsRefusedAndKept()
{
    QFETCH(QString, database);
    QFETCH(QStringList, args);
    QTemporaryDir tmp;
    // 35 bytes repeated 300 times give 10500, far more than the 100-byte header of an SQLite file.
    // So the file is refused for what it holds and not for being short or empty.
    const QByteArray garbage = QByteArray("PK\x03\x04 this is a zip, not a database\n").repeated(300);
    WriteBytes(tmp.filePath(database), garbage);
    const CliRun r = RunCli(args, tmp.path());
    QCOMPARE(r.code, 1);
    // The message must give the full path, so that the user knows which of the databases is meant,
    // and the check after it keeps it to a single line.
    QVERIFY2(r.err.contains(tmp.filePath(database)), qPrintable(r.err));
    QCOMPARE(r.err.count(QLatin1Char('\n')), 1);
    QFile f(tmp.filePath(database));
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), garbage);
    // A -wal file here would mean that SQLite had begun to set up write-ahead logging beside a
    // file that is not its own.
    QVERIFY(!QFile::exists(tmp.filePath(database + QStringLiteral("-wal"))));
}

// Two ways to forbid writing, each with nothing to write, with a file gone and with an older
// catalogue. A gone file is the case where a clean-up has something to record.
void TestFaults::readOnlyWorkFolder_data()
{
    QTest::addColumn<bool>("fileSystem"); // else a folder the user may not write
    QTest::addColumn<bool>("fileGone");
    QTest::addColumn<bool>("older"); // written before the unreadable files and the stamps index were kept
    QTest::newRow("folder, nothing to write") << false << false << false;
    QTest::newRow("folder, a file gone") << false << true << false;
    QTest::newRow("file system, nothing to write") << true << false << false;
    QTest::newRow("file system, a file gone") << true << true << false;
    QTest::newRow("folder, an older catalogue") << false << false << true;
    QTest::newRow("file system, an older catalogue") << true << false << true;
}

void TestFaults::readOnlyWorkFolder()
{
    QFETCH(bool, fileSystem);
    QFETCH(bool, fileGone);
    QFETCH(bool, older);
    QTemporaryDir tmp;
    const QString work = tmp.filePath(QStringLiteral("work"));
    const QString apps = tmp.filePath(QStringLiteral("apps/"));
    BuildApps(apps, 1);
    QVERIFY(QDir().mkpath(work));
    // The catalogue has to be filled while the folder can still be written. The packages lie
    // outside the work folder and stay writable, so that one can be removed later.
    QCOMPARE(RunCli({QStringLiteral("scan"), apps, QStringLiteral("--aapt"), AaptPath()}, work).code, 0);
    // Takes away what an older catalogue lacks while that is still possible. The commands below
    // cannot add the table and the index in a read-only folder, and must read the catalogue
    // without them.
    if (older) {
        Sqlite::Connection c;
        c.Open(work + QStringLiteral("/FileInfo.db3"));
        c.Exec(QStringLiteral("DROP TABLE UnreadableFiles"));
        c.Exec(QStringLiteral("DROP INDEX IdxAppsFileStamps"));
    }

    // Put in front of the tool's command line. It stays empty when the folder case is run by an
    // ordinary user, whom the permissions alone hold back.
    QStringList prefix;
    if (fileSystem) {
        // The folder mounted read-only onto itself, in a mount namespace of the tool's own.
        prefix = {u"unshare"_s, u"--mount"_s, u"sh"_s, u"-c"_s,
                  u"mount --bind \"$0\" \"$0\" && mount -o remount,bind,ro \"$0\" && cd \"$0\" && exec \"$@\""_s, work};
        // A harmless trial run: if the prefix fails here, the machine lacks the means, and the
        // test is skipped instead of blaming the tool. In the script $0 is the work folder and $@
        // the tool with its arguments. The cd is needed after the mount, because the shell's
        // current folder would otherwise still be the writable one underneath.
        if (RunCli({QStringLiteral("--version")}, work, prefix).code != 0)
            QSKIP("no read-only mount can be made here (it needs root and a mount namespace)");
    } else if (::geteuid() == 0) {
        // Root may write anywhere, so the tool then runs as an ordinary user.
        prefix = {QStringLiteral("setpriv"), QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                  QStringLiteral("--clear-groups"), QStringLiteral("--")};
        // QTemporaryDir makes its folder for the owner alone, so the other user could not even
        // reach the work folder inside it.
        QFile::setPermissions(tmp.path(), QFile::permissions(tmp.path()) | QFileDevice::ExeOther | QFileDevice::ReadOther);
        // The build may lie below a folder that other users cannot enter.
        if (RunCli({QStringLiteral("--version")}, tmp.path(), prefix).code != 0)
            QSKIP("an unprivileged user cannot run the built tool from here");
    }
    // Kept to be put back after the last command, since the temporary folder cannot be cleared by
    // its owner while the work folder denies writing.
    const QFile::Permissions workPermissions = QFile::permissions(work);
    if (!fileSystem) {
        // Without write permission on the folder, SQLite cannot create its journal, -wal or -shm
        // files there, even where the database file itself could be written.
        QVERIFY(QFile::setPermissions(work, QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::ReadOther
                                                | QFileDevice::ExeOther | QFileDevice::ReadGroup | QFileDevice::ExeGroup));
        for (const QString &name : QDir(work).entryList(QDir::Files))
            QFile::setPermissions(work + QLatin1Char('/') + name,
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther);
    }
    // Taken after all preparation and before the first command under test, so that any difference
    // at the end comes from those commands.
    const QMap<QString, QByteArray> before = Snapshot(work);
    // Guards the comparison at the end: two empty snapshots would be equal as well and prove
    // nothing.
    QVERIFY(before.contains(work + QStringLiteral("/FileInfo.db3")));

    if (fileGone)
        QVERIFY(QFile::remove(apps + QStringLiteral("f1.apk")));

    // The catalogue is read as it is: list writes nothing, and tells a gone file from the folder.
    const CliRun r = RunCli({QStringLiteral("list"), apps}, work, prefix);
    QVERIFY2(r.code == 0, qPrintable(r.err));
    // The heading and f1.apk make two lines; with the file gone only the heading is left, although
    // its row is still in the catalogue, which nobody could update.
    QCOMPARE(r.out.count(QLatin1Char('\n')), fileGone ? 1 : 2);
    QCOMPARE(r.out.contains(QStringLiteral("f1.apk")), !fileGone);
    // Only a change that must be written fails, with its message: a clean-up marks the gone file first.
    const CliRun clean = RunCli({QStringLiteral("clean"), apps, QStringLiteral("--dry-run")}, work, prefix);
    // Put back before the checks on the clean-up, so that a failure in one of them does not leave
    // the folder locked.
    QFile::setPermissions(work, workPermissions);
    if (fileGone) {
        QCOMPARE(clean.code, 1);
        // The write is refused for what it is, not the open.
        QVERIFY2(clean.err.contains(work + QStringLiteral("/FileInfo.db3: attempt to write a readonly database")),
                 qPrintable(clean.err));
    } else {
        // With no file gone there is nothing to mark, and a dry run that only reads must succeed
        // even here.
        QVERIFY2(clean.code == 0, qPrintable(clean.err));
    }
    QCOMPARE(Snapshot(work), before);
}

void TestFaults::secondCommandWaitsForTheFirst()
{
    QTemporaryDir tmp;
    const QString apps = tmp.filePath(QStringLiteral("apps/"));
    BuildApps(apps, 2);
    const QString read = tmp.filePath(QStringLiteral("read"));
    // The mark is made only after the real aapt has finished, so it says that one file has been
    // read, not merely begun.
    const QString aapt = FakeAapt(tmp.path(), QStringLiteral("'%1' \"$@\"\ntouch '%2'\n").arg(AaptPath(), read));
    // Another command writes to the catalogue and holds its write lock.
    {
        // Opened and closed at once, just so that the database and its Apps table exist before the
        // plain connection below inserts into it.
        Catalogue catalogue(tmp.path());
    }
    Sqlite::Connection other;
    other.Open(tmp.filePath(QStringLiteral("FileInfo.db3")));
    other.Begin();
    // The insert is what takes the write lock, and it lasts until the commit. The row has
    // FileExists 0, so it stays out of the count of scanned files at the end.
    other.Exec(QStringLiteral("INSERT INTO Apps(FileName, FilePath, FileExists) VALUES ('x.apk', '/elsewhere/', 0)"));

    QProcess scan;
    scan.setWorkingDirectory(tmp.path());
    scan.start(QStringLiteral(QUILLBOX_CLI), {QStringLiteral("scan"), apps, QStringLiteral("--aapt"), aapt});
    // The scan has read its first file and is about to store it; the lock is
    // held a moment longer, so the scan meets it.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(read), 30000);
    QTest::qWait(300);
    other.Commit();

    // waitForFinished returns false for a process that has already ended, so the state is asked
    // first.
    QVERIFY(scan.state() == QProcess::NotRunning || scan.waitForFinished(60000));
    QVERIFY2(scan.exitStatus() == QProcess::NormalExit && scan.exitCode() == 0, scan.readAllStandardError().constData());
    Catalogue catalogue(tmp.path());
    // Both scanned files are there and, in the next check, the other writer's row too: neither of
    // the two lost its work to the other.
    QCOMPARE(catalogue.connection().QueryValue(QStringLiteral("SELECT COUNT(1) FROM Apps WHERE FileExists <> 0")).toLongLong(),
             qint64(2));
    QCOMPARE(catalogue.connection().QueryValue(QStringLiteral("SELECT COUNT(1) FROM Apps WHERE FileName = 'x.apk'")).toLongLong(),
             qint64(1));
}

void TestFaults::concurrentScansOfOneWorkFolder()
{
    QTemporaryDir tmp;
    // Three folders of their own, so that every scan writes all along.
    const QStringList folders{tmp.filePath(u"a/"_s), tmp.filePath(u"b/"_s), tmp.filePath(u"c/"_s)};
    const int perFolder = 12;
    for (int k = 0; k < folders.size(); ++k) {
        for (int i = 1; i <= perFolder; ++i) {
            ApkRecipe recipe;
            // The folder number is part of the package name, so the 36 files carry 36 packages,
            // from com.c0.f1 to com.c2.f12. With shared names the icon count below could not tell
            // a lost icon from a shared one.
            recipe.package = QStringLiteral("com.c%1.f%2").arg(k).arg(i);
            recipe.versionCode = i;
            BuildApk(folders.at(k) + QStringLiteral("f%1.apk").arg(i), recipe);
        }
    }
    // Once is not proof: the scans meet differently each time.
    for (int round = 0; round < 4; ++round) {
        // A new folder for each round, so the scans also compete to create the databases, not just
        // to fill them.
        const QString work = tmp.filePath(QStringLiteral("work%1").arg(round));
        QVERIFY(QDir().mkpath(work));
        std::vector<std::unique_ptr<QProcess>> scans;
        for (const QString &folder : folders) {
            auto &scan = scans.emplace_back(std::make_unique<QProcess>());
            scan->setWorkingDirectory(work);
            scan->start(QStringLiteral(QUILLBOX_CLI), {u"scan"_s, folder, u"--aapt"_s, AaptPath()});
        }
        // Waiting for one scan does not hold up the others, which run on as processes of their
        // own. The limit of two minutes therefore starts anew with each wait.
        for (auto &scan : scans) {
            QVERIFY(scan->waitForFinished(120000));
            const QByteArray err = scan->readAllStandardError();
            QVERIFY2(scan->exitStatus() == QProcess::NormalExit && scan->exitCode() == 0, err.constData());
            // Files that failed are listed on standard output while the exit code stays 0, so only
            // an empty output shows that no file was given up because of a busy database.
            QVERIFY2(scan->readAllStandardOutput().isEmpty(), err.constData());
        }
        Catalogue catalogue(work);
        Sqlite::Connection &c = catalogue.connection();
        QCOMPARE(c.QueryValue(u"SELECT COUNT(1) FROM Apps WHERE FileExists <> 0"_s).toLongLong(),
                 qint64(folders.size() * perFolder));
        // File names repeat between the folders (each has an f1.apk), so path and name are counted
        // together. With the count before it this shows 3 times 12 different files.
        QCOMPARE(c.QueryValue(u"SELECT COUNT(DISTINCT FilePath || FileName) FROM Apps"_s).toLongLong(),
                 qint64(folders.size() * perFolder));
        IconStore icons(work);
        QCOMPARE(icons.connection().QueryValue(u"SELECT COUNT(DISTINCT PackageName) FROM Icons"_s).toLongLong(),
                 qint64(folders.size() * perFolder));
        QCOMPARE(IntegrityCheck(work + u"/FileInfo.db3"_s), u"ok"_s);
        QCOMPARE(IntegrityCheck(work + u"/IconCache.db3"_s), u"ok"_s);
    }
}

void TestFaults::hangingAaptTimesOut()
{
    QTemporaryDir tmp;
    const QString apps = tmp.filePath(QStringLiteral("apps/"));
    BuildApps(apps, 2);
    // exec puts sleep in the place of the shell, so ending that one process is enough and no
    // sleeping child is left behind.
    const QString hang = FakeAapt(tmp.path(), QStringLiteral("exec sleep 600\n"));
    const CliRun r = RunCli({QStringLiteral("scan"), apps, QStringLiteral("--aapt"), hang, QStringLiteral("--aapt-timeout"),
                           QStringLiteral("1")},
                          tmp.path());
    // A file whose tool timed out counts as failed, but the scan itself goes on and ends normally.
    QCOMPARE(r.code, 0);
    QVERIFY(r.out.startsWith(QStringLiteral("The following file(s) failed to process: \n")));
    // The heading and one line for each of the two files: the second file is still tried after the
    // first has timed out.
    QCOMPARE(r.out.count(QLatin1Char('\n')), 3);
}

void TestFaults::manyJobsWithinTheOpenFileLimit()
{
    QTemporaryDir tmp;
    const QString apps = tmp.filePath(QStringLiteral("apps/"));
    // 24 files, each with a tool and its pipes, would need more than 96 descriptors if they were
    // all in hand together.
    BuildApps(apps, 24);
    // Slow enough that, unchecked, every file would be in hand at once.
    const QString slow = FakeAapt(tmp.path(), QStringLiteral("sleep 0.3\nexec '%1' \"$@\"\n").arg(AaptPath()));
    // Far too few descriptors for 256 tools at once, enough for a few.
    const CliRun r = RunCli({QStringLiteral("scan"), apps, QStringLiteral("--aapt"), slow, QStringLiteral("--jobs"),
                             QStringLiteral("256")},
                            tmp.path(), {QStringLiteral("prlimit"), QStringLiteral("--nofile=96:96"), QStringLiteral("--")});
    // Running short of descriptors must make the scan use fewer tools at a time, not fail files;
    // the count of 24 afterwards shows that none was dropped without a word.
    QVERIFY2(r.code == 0, qPrintable(r.err.right(2000)));
    QVERIFY2(!r.out.contains(QStringLiteral("failed")), qPrintable(r.out));
    QCOMPARE(RunCli({QStringLiteral("count"), apps}, tmp.path()).out, QStringLiteral("24\n"));
}

void TestFaults::killedScanLeavesNoTool()
{
    QTemporaryDir tmp;
    const QString apps = tmp.filePath(QStringLiteral("apps/"));
    BuildApps(apps, 2);
    const QString pidFile = tmp.filePath(QStringLiteral("tool-pid"));
    // The number is written to another name and then moved, so the test never reads a half-written
    // file. exec keeps the process number, so what $$ gave is still right once the shell has
    // become sleep.
    const QString hang = FakeAapt(tmp.path(), QStringLiteral("echo $$ > '%1.new'\nmv '%1.new' '%1'\nexec sleep 600\n").arg(pidFile));
    QProcess p;
    p.setWorkingDirectory(tmp.path());
    p.start(QStringLiteral(QUILLBOX_CLI), {u"scan"_s, apps, u"--aapt"_s, hang, u"--jobs"_s, u"1"_s,
                                           u"--aapt-timeout"_s, u"0"_s});
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(pidFile), 30000);
    QFile f(pidFile);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const pid_t tool = pid_t(f.readAll().trimmed().toInt());
    // Unreadable text turns into 0, which names no process; the checks on /proc would then pass
    // without looking at the tool.
    QVERIFY(tool > 0);
    // Gone, or a zombie that nobody has reaped yet: either way it runs no more.
    const auto toolRuns = [tool] {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(tool));
        if (!stat.open(QIODevice::ReadOnly))
            return false;
        const QByteArray text = stat.readAll();
        // The state follows the command name, which stands in brackets and may itself contain a
        // bracket, hence the search from the end. In "1234 (sleep) S 1" the last bracket is at 11,
        // so the state S is read at 13.
        const qsizetype close = text.lastIndexOf(')');
        return close > 0 && text.mid(close + 2, 1) != "Z";
    };
    // Shows that the check can see the living tool; otherwise the last line would also pass with a
    // wrong process number.
    QVERIFY(toolRuns());
    ::kill(pid_t(p.processId()), SIGKILL);
    QVERIFY(p.waitForFinished(10000));
    // SIGKILL leaves the scan no chance to clean up, so the tool must end without its help. That
    // may take a moment, hence the polling.
    QTRY_VERIFY_WITH_TIMEOUT(!toolRuns(), 30000);
}

void TestFaults::hangingAaptCanBeCancelled()
{
    QTemporaryDir tmp;
    const QString apps = tmp.filePath(QStringLiteral("apps/"));
    BuildApps(apps, 2);
    const QString mark = tmp.filePath(QStringLiteral("started"));
    // The mark is set before the sleep begins, so the interrupt comes while a tool is in hand.
    const QString hang = FakeAapt(tmp.path(), QStringLiteral("touch '%1'\nexec sleep 600\n").arg(mark));
    QProcess p;
    p.setWorkingDirectory(tmp.path());
    p.start(QStringLiteral(QUILLBOX_CLI), {QStringLiteral("scan"), apps, QStringLiteral("--aapt"), hang,
                                           QStringLiteral("--aapt-timeout"), QStringLiteral("0")});
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(mark), 30000);
    ::kill(pid_t(p.processId()), SIGINT);
    QVERIFY(p.waitForFinished(30000));
    // 128 plus 2, the number of SIGINT: the code by which a shell reports a command ended by
    // Ctrl+C.
    QCOMPARE(p.exitCode(), 130);
    // The file in hand was not read, so it is not reported as failed.
    QVERIFY(p.readAllStandardOutput().isEmpty());
}

void TestFaults::hangingFetchCanBeCancelled()
{
    MuteServer mute;
    QTemporaryDir tmp;
    QProcess p;
    p.setWorkingDirectory(tmp.path());
    p.start(QStringLiteral(QUILLBOX_CLI), {QStringLiteral("fetch"), QStringLiteral("--package"), QStringLiteral("com.mute"),
                                           QStringLiteral("--store-host"), mute.Host()});
    // A connection means that the fetch is under way; an interrupt sent sooner could hit the tool
    // while it is still starting.
    QTRY_VERIFY_WITH_TIMEOUT(mute.Connections() > 0, 30000);
    ::kill(pid_t(p.processId()), SIGINT);
    QVERIFY(p.waitForFinished(60000));
    // The tool has to handle the signal and leave by itself; dying of it would show up as a crash.
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.exitCode(), 130);
    // The package in hand was not read: not stored, not failed, and not tried again.
    const QString err = QString::fromUtf8(p.readAllStandardError());
    QVERIFY2(err.endsWith(QStringLiteral("quillbox-cli: fetch cancelled\n")), qPrintable(err));
    QVERIFY2(!err.contains(QStringLiteral("error")), qPrintable(err));
    QCOMPARE(QString::fromUtf8(p.readAllStandardOutput()), QStringLiteral("No store details for: com.mute\n"));
    // Counted after the tool has ended, so a retry made after the interrupt would show as a second
    // connection.
    QCOMPARE(mute.Connections(), qsizetype(1));
}

void TestFaults::fileVanishingWhileReadIsFailed()
{
    QTemporaryDir tmp;
    const QString apps = tmp.filePath(QStringLiteral("apps/"));
    BuildApps(apps, 3);
    // The tool reads the second file, then the file is gone before it can be stored.
    const QString aapt = FakeAapt(tmp.path(), QStringLiteral("out=$('%1' \"$@\")\n"
                                                             "case \"$3\" in *f2.apk) rm -f \"$3\";; esac\n"
                                                             "printf '%s\\n' \"$out\"\n")
                                                  .arg(AaptPath()));
    // The script keeps aapt's answer in a variable, removes f2.apk and only then prints. So the
    // scan receives a complete answer for a file that no longer exists.
    const CliRun r = RunCli({QStringLiteral("scan"), apps, QStringLiteral("--aapt"), aapt}, tmp.path());
    QCOMPARE(r.code, 0);
    QVERIFY2(r.out.startsWith(QStringLiteral("The following file(s) failed to process: \n") + apps
                              + QStringLiteral("f2.apk: Cannot read")),
             qPrintable(r.out));
    // The heading and f2.apk alone; the other two files are not drawn into the failure.
    QCOMPARE(r.out.count(QLatin1Char('\n')), 2);
    Catalogue catalogue(tmp.path());
    QCOMPARE(catalogue.connection().QueryValue(QStringLiteral("SELECT COUNT(1) FROM Apps")).toLongLong(), qint64(2));
}

void TestFaults::moveToAnotherFileSystemKilledMidCopy()
{
    QTemporaryDir tmp;
    QTemporaryDir other(QStringLiteral("/dev/shm/quillbox-XXXXXX"));
    // Files can only be renamed within one file system. If both folders are on the same device,
    // the move would never copy, and there would be nothing to interrupt.
    struct stat a, b;
    if (!other.isValid() || ::stat(QFile::encodeName(other.path()).constData(), &a) != 0
        || ::stat(QFile::encodeName(tmp.path()).constData(), &b) != 0 || a.st_dev == b.st_dev)
        QSKIP("no second file system to move to");
    // Every write of the tool slowed down, so that the kill comes in the middle of the copy.
    const QStringList slowWrites{u"strace"_s, u"-f"_s, u"-o"_s, u"/dev/null"_s, u"-e"_s, u"trace=write"_s,
                                 u"-e"_s, u"inject=write:delay_enter=250000"_s};
    // LeakSanitizer cannot run under ptrace: a sanitizer build checks this tool for leaks elsewhere.
    const QByteArray asanOptions = qgetenv("ASAN_OPTIONS");
    qputenv("ASAN_OPTIONS", asanOptions + ":detect_leaks=0");
    // Runs on each way out of the test, also when a check fails or the test is skipped, so that
    // later tests do not inherit the changed options.
    const auto restore = qScopeGuard([&] { qputenv("ASAN_OPTIONS", asanOptions); });
    if (RunCli({u"--version"_s}, tmp.path(), slowWrites).code != 0)
        QSKIP("strace cannot slow the tool down here");
    const QString apps = tmp.filePath(u"apps/"_s);
    ApkRecipe recipe;
    recipe.package = u"com.big"_s;
    recipe.label = u"Big"_s;
    // Random bytes stay as large in the package: a copy of several writes.
    recipe.asset.resize(8 << 20);
    // Filled as 32-bit numbers, so 8388608 bytes take 2097152 of them. The fixed seed gives the
    // same bytes on each run.
    QRandomGenerator(7).fillRange(reinterpret_cast<quint32 *>(recipe.asset.data()), recipe.asset.size() / 4);
    const QString source = apps + u"big.apk"_s;
    BuildApk(source, recipe);
    const QMap<QString, QByteArray> original = Snapshot(apps);
    QCOMPARE(RunCli({u"scan"_s, apps, u"--aapt"_s, AaptPath()}, tmp.path()).code, 0);
    const QString dest = other.filePath(u"sorted/"_s);
    // Used for the killed run and again for the one that follows, which must finish the same job.
    const QStringList rename{u"rename"_s, apps, u"--pattern"_s, u"%apkname%"_s, u"--dest"_s, dest};

    const QString pidFile = tmp.filePath(u"cli-pid"_s);
    QProcess p;
    p.setWorkingDirectory(tmp.path());
    // The process started here is strace, and killing that would not kill the tool. The shell
    // therefore writes down its own number and then becomes the tool by exec, which keeps the
    // number. Each write is held back by 250000 microseconds, a quarter of a second.
    p.start(slowWrites.first(), slowWrites.mid(1) + QStringList{u"sh"_s, u"-c"_s, u"echo $$ > \"$0\"; exec \"$@\""_s, pidFile,
                                                               QStringLiteral(QUILLBOX_CLI)} + rename);
    // The first megabyte is written, the rest is still to come.
    const auto copyStarted = [&] {
        // Hidden names are included because a copy in progress may carry one. While the folder
        // does not exist the list is empty, and the test goes on waiting.
        const QFileInfoList entries = QDir(dest).entryInfoList(QDir::Files | QDir::Hidden | QDir::System);
        return std::any_of(entries.cbegin(), entries.cend(), [](const QFileInfo &f) { return f.size() > 0; });
    };
    QTRY_VERIFY_WITH_TIMEOUT(copyStarted(), 60000);
    QFile pid(pidFile);
    QVERIFY(pid.open(QIODevice::ReadOnly));
    ::kill(pid_t(pid.readAll().trimmed().toInt()), SIGKILL);
    QVERIFY(p.waitForFinished(30000));

    // The file is whole at its old place, and no real name holds a part of it.
    QCOMPARE(Snapshot(apps), original);
    // Something may be left after the kill, but not under a name with .apk in it, which could be
    // taken for a complete package.
    const QStringList left = QDir(dest).entryList(QDir::Files | QDir::Hidden | QDir::System);
    QVERIFY2(left.filter(u".apk"_s).isEmpty(), qPrintable(left.join(u", "_s)));

    // The next run moves the file to its name, and what the killed copy left goes.
    const CliRun r = RunCli(rename, tmp.path());
    QVERIFY2(r.code == 0, qPrintable(r.err));
    QCOMPARE(r.out, source + u" -> "_s + dest + u"Big.apk\n"_s);
    // The exact list, hidden files included, shows that the remains of the killed copy are gone
    // and not just that the new file is there.
    QCOMPARE(QDir(dest).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList{u"Big.apk"_s});
    QCOMPARE(Snapshot(dest).value(dest + u"Big.apk"_s), original.value(source));
    QVERIFY(!QFile::exists(source));
}

QTEST_GUILESS_MAIN(TestFaults)
#include "tst_faults.moc"
