/*
 * Runs ScanWorker over temporary folders of freshly built APKs and bundles, and checks what it
 * reports, what it stores and what it leaves behind. A test lays out files through ScanFixture,
 * picks the real aapt or a shell script that imitates or delays it, and scans. The worker's
 * signals come back to the test's thread through the event loop and fill the fixture's reports,
 * reasons, known and error, which are complete once the worker has ended and freed itself. The
 * test then reads the catalogue and icon store of the same temporary folder, and in several cases
 * plans or runs the clean-up on the resulting list. Helpers at the top forge ZIP structures byte
 * by byte, or change the process's surroundings for a while, to bring about failures that ordinary
 * files would not cause.
 */
#include "catalogue/icon_store.h"
#include "common/hashing.h"
#include "catalogue/catalogue.h"
#include "catalogue/clean_up.h"
#include "catalogue/scan_worker.h"
#include "fixtures/apk_builder.h"
#include "fixtures/apk_signer.h"
#include "fixtures/bound_query.h"
#include "fixtures/cli_runner.h"
#include "fixtures/fake_tool.h"

#include "common/errors.h"
#include "image_codecs.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QtEndian>

#include <algorithm>
#include <tuple>

#include <zip.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <memory>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {

// One progress report as the test saw it. Equality covers all four fields, so comparing two lists
// of reports checks order, numbering, file and failure at once.
struct ScanReport
{
    int index;
    int total;
    QString file;
    bool failed;
    bool operator==(const ScanReport &o) const
    {
        return index == o.index && total == o.total && file == o.file && failed == o.failed;
    }
};

} // namespace

QT_BEGIN_NAMESPACE
namespace QTest {
// QCOMPARE calls this to print a report that differs. The specialization has to stand before the
// first comparison of a ScanReport, and QTest frees the result itself, which is why it is a
// qstrdup copy and not a pointer into the temporary byte array.
template <> char *toString(const ScanReport &r)
{
    return qstrdup(QStringLiteral("(%1, %2, %3, %4)").arg(r.index).arg(r.total).arg(r.file).arg(r.failed).toUtf8().constData());
}
} // namespace QTest
QT_END_NAMESPACE

namespace {

// One file of a collection: where it lies below the folder, the build it is a copy of
// (signer A, B or U for unsigned, the version code, and ".n" for other bytes), how many
// minutes older than the others its date is, and what the list and the clean-up make of it.
struct CollectionFile
{
    QString Path;
    QString Build;
    // Subtracted from one common moment: 20 makes the file's date 1200 seconds earlier than that
    // of a file with 0. Files with equal ages get exactly equal dates.
    int Age = 0;
    QString Status;  // empty: set aside below surplus_files, not listed
    QString MovesTo; // below the folder; empty when it stays
};

} // namespace

using Collection = QList<CollectionFile>;
// Lets a whole collection travel through a test table as one column. The macro specializes a Qt
// template and so must stand at global scope, which is why the alias lies between two anonymous
// namespaces.
Q_DECLARE_METATYPE(Collection)

namespace {

// A catalogue and icon store in a temporary working folder, and a folder of APKs.
struct ScanFixture
{
    // The initializers rely on the declaration order below: tmp is made first because the other
    // members take their paths from it, and it is destroyed last, after both databases in it are
    // closed. The path of apps ends in a slash, so apps + name is a full path.
    ScanFixture()
        : apps(tmp.filePath(QStringLiteral("apps/"))), catalogue(tmp.path()), icons(tmp.path())
    {
        QDir().mkpath(apps);
        catalogue.SetIconStore(&icons);
    }

    // The name may hold a subfolder, as in "sub/deep.apk". Calling it again with the same name
    // puts another build in the file's place, which is how some tests change a folder between two
    // scans.
    QString Apk(const QString &name, ApkRecipe recipe = ApkRecipe())
    {
        const QString path = apps + name;
        BuildApk(path, recipe);
        return path;
    }

    // A shell script standing in for aapt.
    QString FakeAapt(const QString &body) { return ::FakeAapt(tmp.path(), body); }

    // Starts a scan of folder (apps when empty); the reports are recorded as the worker makes them.
    ScanWorker *Start(const QString &aapt = AaptPath(), bool recurse = false, bool useMD5 = false, int jobs = 1,
                          int timeout = 0, const QString &folder = QString())
    {
        // Nothing recorded earlier is cleared here, so a test that calls Start itself, to
        // interrupt the worker midway, does so on a fresh fixture. The pointer returned dangles
        // once the worker has freed itself; callers keep it in a QPointer.
        auto *worker = new ScanWorker(folder.isEmpty() ? apps : folder, recurse, tmp.path(), aapt, useMD5, timeout, jobs);
        // Options and connections are set before the thread starts; a report made before its
        // connection existed would be lost.
        worker->SetRetryUnreadable(retry);
        if (batched) {
            // The context object is the worker, which lives in the thread that created it, so the
            // lambda runs in the test's thread and the lists need no lock. The connection is
            // queued and the worker runs on meanwhile, so the reason is taken from the report
            // itself and not asked of the worker, which may be at a later file by then.
            QObject::connect(worker, &ScanWorker::OnProgressBatch, worker,
                             [this](const QList<ProgressReport> &batch) {
                                 for (const ProgressReport &r : batch) {
                                     reports.append({r.Index, r.Total, r.FileName, r.Failed});
                                     if (r.Failed)
                                         reasons.insert(r.FileName, r.FailReason);
                                 }
                             },
                             Qt::QueuedConnection);
        }
        // Blocking: the worker stands still until the lambda returns, so FailReason() still
        // belongs to the file reported. The test's thread must therefore be processing events
        // while a scan runs, as qWaitFor and QTRY_VERIFY do; a plain sleep or QThread::wait there
        // would lock both threads. This connection is made in batched mode too, and the comparison
        // of reports in parallelScanEqualsSequential would fail if a report came by both ways.
        QObject::connect(worker, &ScanWorker::OnProgress, worker,
                         [this, worker](int index, int total, const QString &file, bool failed) {
                             reports.append({index, total, file, failed});
                             if (failed)
                                 reasons.insert(file, worker->FailReason());
                         },
                         Qt::BlockingQueuedConnection);
        // Takes over what is needed from the worker while it still exists. ended is set after
        // error and known, so a test that sees it true finds both filled in.
        QObject::connect(worker, &QThread::finished, worker, [this, worker] {
            error = worker->ErrorMessage();
            known = worker->KnownUnreadable();
            ended = true;
        });
        worker->start();
        return worker;
    }

    // Runs one scan to its end and returns false if that takes longer than two minutes. The
    // records of the scan before are dropped first, so reports and reasons speak of this run;
    // error and known are overwritten when the worker finishes. Whether the scan went well is not
    // part of the result: tests look at error and reasons for that.
    bool Scan(const QString &aapt = AaptPath(), bool recurse = false, bool useMD5 = false, int jobs = 1,
              int timeout = 0, const QString &folder = QString())
    {
        reports.clear();
        reasons.clear();
        ended = false;
        // Becomes null when the worker is deleted. Waiting for that as well as for ended means its
        // destructor has run too, so a test may look for leftover folders or start the next scan
        // straight away.
        QPointer<ScanWorker> worker = Start(aapt, recurse, useMD5, jobs, timeout, folder);
        // The worker frees itself after its end notification.
        return QTest::qWaitFor([&] { return ended && worker.isNull(); }, 120000);
    }

    // Every row with every column but the insertion time, in Id order.
    QStringList Rows()
    {
        // Puts the database into a form two fixtures can be compared by. Ids are part of it, so
        // two scans are equal only when they stored the files in the same order. The insertion
        // time is left out because it differs between two runs.
        QStringList rows;
        auto st = catalogue.connection().Prepare(QStringLiteral(
            "SELECT Id, Label, Version, Revision, PackageName, Widget, Wallpaper, aapt, IconLocation, FileName, "
            "FilePath, FileHash, FileSize, FileDate, FileExists FROM Apps ORDER BY Id"));
        while (st.Step()) {
            QStringList columns;
            for (int c = 0; c < st.ColumnCount(); ++c)
                columns << st.Value(c).toString();
            rows << columns.join(QLatin1Char('|'));
        }
        // The hash stands in for the picture's bytes and keeps a failed comparison readable.
        auto icon = icons.connection().Prepare(QStringLiteral("SELECT Id, PackageName, IconHash FROM Icons ORDER BY Id"));
        while (icon.Step())
            rows << QStringLiteral("icon %1|%2|%3").arg(icon.Text(0), icon.Text(1), icon.Text(2));
        return rows;
    }

    // The condition is pasted into the statement, and values are bound to its question marks in
    // order. "1" is true for any row and so counts the whole table, rows of vanished files
    // included; tests that mean present files add FileExists <> 0.
    qint64 Count(const QString &where, const QVariantList &values = {})
    {
        return BoundQuery(catalogue.connection(), QStringLiteral("SELECT COUNT(1) FROM Apps WHERE ") + where, values)
            .toLongLong();
    }

    QTemporaryDir tmp;
    QString apps;
    Catalogue catalogue;
    IconStore icons;
    // This flag and retry are read when a scan starts, so they must be set before Scan or Start.
    bool batched = false; // take the reports several at a time
    bool retry = false;   // read the files known to be unreadable again
    // Entries read "path: reason", with the reason of the run that failed the file.
    QStringList known;    // the scan's files known to be unreadable
    // A full scan of n files gives n + 2 entries: an opening one with index 0 and no file, one for
    // each file with its index from 0, and a closing one whose index is n and which repeats the
    // last file. Three files thus give the indexes 0, 0, 1, 2, 3. A missing folder gives none.
    QList<ScanReport> reports;
    QMap<QString, QString> reasons; // failed file and why
    QString error;
    bool ended = false;
};

// The version name follows from the code: 5 becomes "1.5". Recipes that differ in a single digit
// of the code give APKs of equal size, which the tests of replaced files rely on and check.
ApkRecipe Recipe(const QString &package, int versionCode, const QString &label = QStringLiteral("App"))
{
    ApkRecipe recipe;
    recipe.package = package;
    recipe.versionCode = versionCode;
    recipe.versionName = QStringLiteral("1.%1").arg(versionCode);
    recipe.label = label;
    return recipe;
}

// Reads a little-endian number, as ZIP headers store them: two bytes for size 2, four for another
// size. The caller makes sure that the bytes at that offset exist.
quint32 Le(const QByteArray &bytes, qsizetype at, int size)
{
    return size == 2 ? qFromLittleEndian<quint16>(bytes.constData() + at) : qFromLittleEndian<quint32>(bytes.constData() + at);
}

// Deflates the entry (aapt stores images as they are) and then damages the
// middle of its compressed data, so that reading it fails.
void DamageEntry(const QString &apk, const QString &entry)
{
    // The checks in this helper return from the helper alone, so a caller has to ask
    // QTest::currentTestFailed() before it goes on.
    int error = 0;
    zip_t *za = zip_open(QFile::encodeName(apk).constData(), 0, &error);
    QVERIFY(za);
    const zip_int64_t index = zip_name_locate(za, entry.toUtf8().constData(), 0);
    QVERIFY(index >= 0);
    QCOMPARE(zip_set_file_compression(za, zip_uint64_t(index), ZIP_CM_DEFLATE, 9), 0);
    // libzip writes the changed archive on closing. The bytes must not be read before this, or
    // they would still show the entry as it was stored.
    QCOMPARE(zip_close(za), 0);

    QFile f(apk);
    QVERIFY(f.open(QIODevice::ReadWrite));
    QByteArray bytes = f.readAll();
    // Walks the local file headers by their signature. The same four bytes can turn up inside
    // compressed data, so a hit counts only if the name 30 bytes further on is the entry's.
    for (qsizetype at = bytes.indexOf("PK\x03\x04"); at >= 0; at = bytes.indexOf("PK\x03\x04", at + 4)) {
        const quint32 nameLength = Le(bytes, at + 26, 2);
        if (bytes.mid(at + 30, nameLength) != entry.toUtf8())
            continue;
        QCOMPARE(Le(bytes, at + 8, 2), quint32(ZIP_CM_DEFLATE));
        const quint32 compressed = Le(bytes, at + 18, 4);
        // A size in the local header shows that it was written there and not put off to a
        // descriptor after the data, and it leaves a middle part worth damaging.
        QVERIFY(compressed > 16);
        // Data begins after the fixed 30 bytes, the name and the extra field. For
        // "res/drawable/icon.png", 21 characters, and no extra field that is 51 bytes after the
        // signature.
        const qsizetype data = at + 30 + nameLength + Le(bytes, at + 28, 2);
        // Overwrites the second and third quarter: of 400 compressed bytes, those from 100 to 299.
        // Headers and length stay as they are, so the archive still opens and only reading this
        // entry fails.
        for (quint32 i = compressed / 4; i < compressed * 3 / 4; ++i)
            bytes[data + i] = char(0xFF);
        f.seek(0);
        QCOMPARE(f.write(bytes), bytes.size());
        return;
    }
    QFAIL("entry not found");
}

// Setting a file time needs an open file, and ReadWrite opens it without cutting its contents, as
// WriteOnly would.
void SetModified(const QString &path, const QDateTime &time)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadWrite));
    QVERIFY(f.setFileTime(time, QFileDevice::FileModificationTime));
}

// A file that does not exist yet reads as empty. Tests that poll a script's log rely on this:
// before the first run the log simply has no lines.
QByteArray ReadBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Works the hash out apart from the program's own code, in the form the FileHash column holds: 32
// upper-case hexadecimal digits. A file that cannot be opened gives an empty text.
QString Md5Hex(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly)
               ? QString::fromLatin1(QCryptographicHash::hash(f.readAll(), QCryptographicHash::Md5).toHex().toUpper())
               : QString();
}

// Every file below folder, by its path below it, with its MD5.
QMap<QString, QString> FileTree(const QString &folder)
{
    QMap<QString, QString> files;
    const QDir top(folder);
    // Hidden files are included, so a file left under a dotted name would show as a difference
    // between two trees. Links to folders are not followed.
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files.insert(top.relativeFilePath(path), Md5Hex(path));
    }
    return files;
}

// A ZIP archive of the entries, deflated.
void WriteZip(const QString &path, const QList<QPair<QString, QByteArray>> &entries)
{
    int error = 0;
    // An archive already at this path is emptied first, so the result holds the given entries and
    // nothing older.
    zip_t *za = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    QVERIFY(za);
    for (const auto &[name, bytes] : entries) {
        // The source only points at the bytes (the last argument, 0, leaves them with the caller),
        // and libzip reads them when the archive is closed. The loop therefore binds references to
        // the caller's list, which outlives that call; a copy made inside the loop would be gone
        // by then.
        zip_source_t *src = zip_source_buffer(za, bytes.constData(), zip_uint64_t(bytes.size()), 0);
        QVERIFY(src);
        QVERIFY(zip_file_add(za, name.toUtf8().constData(), src, ZIP_FL_OVERWRITE) >= 0);
    }
    QCOMPARE(zip_close(za), 0);
}

// The base APK of package com.b and its French and German splits, built in folder.
struct SplitBuild
{
    // Each version code gets a folder of its own, such as parts25 with b.apk, b_fr.apk and
    // b_de.apk. Callers pass the working folder, not its apps folder, so the loose parts are not
    // scanned themselves.
    explicit SplitBuild(const QString &folder, int versionCode = 25)
    {
        ApkRecipe recipe = Recipe(QStringLiteral("com.b"), versionCode, QStringLiteral("Bundled"));
        recipe.splits = {QStringLiteral("fr"), QStringLiteral("de")};
        const QString apk = folder + QStringLiteral("/parts%1/b.apk").arg(versionCode);
        BuildApk(apk, recipe);
        base = ReadBytes(apk);
        fr = ReadBytes(folder + QStringLiteral("/parts%1/b_fr.apk").arg(versionCode));
        de = ReadBytes(folder + QStringLiteral("/parts%1/b_de.apk").arg(versionCode));
    }
    QByteArray base, fr, de;
};

// The temporary folders of bases that this process has now.
QStringList ScratchFolders()
{
    // The process id is part of the folder's name, so test runs side by side do not see each
    // other's folders. The search follows QDir::tempPath(), and with it TMPDIR as it is at the
    // time of the call.
    return QDir(QDir::tempPath()).entryList(
        {BundleScratch::FolderPrefix() + QString::number(QCoreApplication::applicationPid()) + QStringLiteral("-*")},
        QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
}

// Sets the declared size of an entry, in its local and its central header, as
// a ZIP bomb declares what it would unpack to.
void DeclareSize(const QString &zipPath, const QByteArray &entry, quint32 size)
{
    // Only the declaration changes: the compressed data stays as it is, so a reader that trusts
    // the header is told another size than it will get.
    QFile f(zipPath);
    QVERIFY(f.open(QIODevice::ReadWrite));
    QByteArray bytes = f.readAll();
    int patched = 0;
    // The same field lies elsewhere in the two headers: the unpacked size at 22 and the name at 30
    // in the local one, at 24 and 46 in the central one.
    for (const auto &[signature, sizeAt, nameAt] :
         {std::tuple<QByteArray, int, int>{QByteArray("PK\x03\x04"), 22, 30}, {QByteArray("PK\x01\x02"), 24, 46}}) {
        for (qsizetype at = bytes.indexOf(signature); at >= 0; at = bytes.indexOf(signature, at + 4)) {
            if (bytes.mid(at + nameAt, entry.size()) != entry)
                continue;
            qToLittleEndian<quint32>(size, bytes.data() + at + sizeAt);
            ++patched;
        }
    }
    // One local and one central header. Another count means that the entry is missing, or that a
    // second name begins with the same characters, since only that many are compared.
    QCOMPARE(patched, 2);
    f.seek(0);
    QCOMPARE(f.write(bytes), bytes.size());
}

// A ZIP archive whose central directory has count entries ("a000.apk" and on)
// that all point at its one deflated entry, as a bomb of overlapping entries does.
void WriteOverlappingZip(const QString &path, int count, const QByteArray &bytes)
{
    // Begins with an ordinary archive of one entry and cuts it into three: the local part, the one
    // central record and the end record. The central record is then repeated under new names; its
    // offset field is left alone, so all the copies lead to the same data.
    WriteZip(path, {{QStringLiteral("a000.apk"), bytes}});
    const QByteArray zip = ReadBytes(path);
    const qsizetype central = zip.indexOf("PK\x01\x02");
    const qsizetype end = zip.lastIndexOf("PK\x05\x06");
    QVERIFY(central > 0 && end > central);
    const QByteArray record = zip.mid(central, end - central);
    // The name in the record is replaced in place, so old and new must both have 8 characters.
    // Three padded digits hold for counts up to 1000, "a000.apk" to "a999.apk".
    QCOMPARE(Le(record, 28, 2), quint32(8));
    QByteArray directory;
    for (int i = 0; i < count; ++i)
        directory += QByteArray(record).replace(46, 8, QStringLiteral("a%1.apk").arg(i, 3, 10, QLatin1Char('0')).toLatin1());
    QByteArray eocd = zip.mid(end);
    // The end record has to agree with the longer directory: entries on this disk at 8, entries in
    // all at 10, the directory's size at 12. Records of 54 bytes, 46 and the name, make 1620 for
    // 30 of them. Where the directory starts need not change, because the part before it keeps its
    // length.
    qToLittleEndian<quint16>(quint16(count), eocd.data() + 8);
    qToLittleEndian<quint16>(quint16(count), eocd.data() + 10);
    qToLittleEndian<quint32>(quint32(directory.size()), eocd.data() + 12);
    WriteBytes(path, zip.left(central) + directory + eocd);
}

// A tmpfs of its own for one test, unmounted after it; mounting takes root.
struct Tmpfs
{
    explicit Tmpfs(const QString &options)
    {
        QProcess mount;
        mount.start(QStringLiteral("mount"), {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                                              options, QStringLiteral("tmpfs"), dir.path()});
        // A mount that cannot be started, is refused or takes over 30 seconds leaves mounted
        // false. The test then skips itself and gives the reason in why instead of failing.
        mounted = mount.waitForFinished(30000) && mount.exitStatus() == QProcess::NormalExit && mount.exitCode() == 0;
        why = QString::fromLocal8Bit(mount.readAllStandardError()).trimmed();
    }
    // The destructor's body runs before the members are destroyed, so the file system is gone from
    // the folder before QTemporaryDir removes it.
    ~Tmpfs()
    {
        if (mounted)
            QProcess::execute(QStringLiteral("umount"), {dir.path()});
    }
    QTemporaryDir dir; // made before the mount, removed after it
    bool mounted = false;
    QString why;
};

// TMPDIR pointed elsewhere while this lives.
struct TempDirAt
{
    // Remembers whether the variable was set apart from its value, because unset and set to
    // nothing are different states to restore. The variable holds for the whole process and for
    // the tools it starts, so the object should live just as long as the scan it is meant for.
    explicit TempDirAt(const QString &path) : m_had(qEnvironmentVariableIsSet("TMPDIR")), m_saved(qgetenv("TMPDIR"))
    {
        qputenv("TMPDIR", QFile::encodeName(path));
    }
    ~TempDirAt()
    {
        if (m_had)
            qputenv("TMPDIR", m_saved);
        else
            qunsetenv("TMPDIR");
    }
    bool m_had;
    QByteArray m_saved;
};

} // namespace

// QTest runs the slots in this order after initTestCase. A slot whose name ends in _data fills the
// table for the test of that name, which then runs once for each row. Most tests build a fixture
// of their own and share nothing; the members below are the exception, kept because signing is
// slow.
class TestScan : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void emptyAndMissingFolder();
    void unchangedFilesAreReportedNotRead();
    void cancelDuringSecondOfFive();
    void scanOfRealPackages();
    void replacedInPlaceKeepsOneRow_data();
    void replacedInPlaceKeepsOneRow();
    void signedCollections_data();
    void signedCollections();
    void twinFilesAreTwoRows_data();
    void twinFilesAreTwoRows();
    void folderCheckAfterChange_data();
    void folderCheckAfterChange();
    void unreadableFileIsReadAgainOnlyWhenChanged_data();
    void unreadableFileIsReadAgainOnlyWhenChanged();
    void unreadableFileChangedWhileReadIsReadAgain();
    void fileSwappedAfterTheToolRan_data();
    void fileSwappedAfterTheToolRan();
    void badFileFailsAndTheScanGoesOn_data();
    void badFileFailsAndTheScanGoesOn();
    void labelCannotNameAnotherPackage();
    void fifoWithUseMD5DoesNotHang();
    void parallelScanEqualsSequential_data();
    void parallelScanEqualsSequential();
    void cancelDuringParallelScan();
    void hangingToolAmongFastOnesTimesOut();
    void subfoldersOnlyWhenIncluded();
    void bundleIsReadThroughItsBase_data();
    void bundleIsReadThroughItsBase();
    void bundleStatusesAndCleanUp();
    void bundleWithoutReadableBaseFails_data();
    void bundleWithoutReadableBaseFails();
    void staleScratchFoldersAreRemoved();
    void withoutTemporaryFolderOnlyBundlesFail();
    void cancelledBundleScanLeavesNoBase_data();
    void cancelledBundleScanLeavesNoBase();
    void bundleWorkIsBounded_data();
    void bundleWorkIsBounded();
    void scratchSpaceIsBounded_data();
    void scratchSpaceIsBounded();
    void baseCutShortTellsWhy();
    void earlierLayoutKeepsRowsAndGetsFactsOnce();

private:
    // The APK of a build of CollectionFile, built and signed once for every row.
    QString CollectionBuild(const QString &build);

    QTemporaryDir m_builds;
    // From a build's name, such as "A5.1", to the path of its finished APK in m_builds. Tests copy
    // from there and leave the file itself alone.
    QHash<QString, QString> m_built;
    // One key for each signer letter. A new key for each build would give two files of signer A
    // different certificates, and they would no longer belong to one line.
    QHash<QChar, SigningKey> m_keys;
};

void TestScan::initTestCase()
{
    // A failure in initTestCase keeps the tests from running at all, so a machine without the
    // tools shows one clear message instead of dozens of odd ones.
    if (AaptPath().isEmpty() || !QFile::exists(FrameworkRes()))
        QFAIL("aapt and android-framework-res are needed (scripts/packages.txt installs them)");
}

void TestScan::emptyAndMissingFolder()
{
    ScanFixture fx;
    QVERIFY(fx.Scan());
    // With no files the opening and the closing report look the same: index 0 of 0, no name. The
    // folder that is gone, tested next, gives neither of them and no error either.
    QCOMPARE(fx.reports, QList<ScanReport>({{0, 0, QString(), false}, {0, 0, QString(), false}}));

    QVERIFY(QDir(fx.apps).removeRecursively());
    QVERIFY(fx.Scan());
    QVERIFY(fx.reports.isEmpty());
    QVERIFY(fx.error.isEmpty());
}

void TestScan::unchangedFilesAreReportedNotRead()
{
    ScanFixture fx;
    fx.Apk(QStringLiteral("a.apk"), Recipe(QStringLiteral("com.a"), 1));
    fx.Apk(QStringLiteral("b.apk"), Recipe(QStringLiteral("com.b"), 1));
    fx.Apk(QStringLiteral("c.apk"), Recipe(QStringLiteral("com.c"), 1));
    QVERIFY(fx.Scan());
    // All three files are in the catalogue before the failing tool takes over; a file not stored
    // here would be read below and reported as failed.
    QCOMPARE(fx.Count(QStringLiteral("1")), qint64(3));

    // A tool that fails every file proves that no file is read again.
    const QString failing = fx.FakeAapt(QStringLiteral("exit 1\n"));
    // Whether a file is unchanged is decided once by its size and date and once by its MD5.
    // Neither way may need the tool.
    for (bool useMD5 : {false, true}) {
        QVERIFY(fx.Scan(failing, false, useMD5));
        // The scan works in the order of this listing, so the expected reports can be written by
        // position.
        const QStringList files = Catalogue::ListApkFiles({.Folder = fx.apps});
        QCOMPARE(fx.reports, QList<ScanReport>({{0, 3, QString(), false},
                                             {0, 3, files.at(0), false},
                                             {1, 3, files.at(1), false},
                                             {2, 3, files.at(2), false},
                                             {3, 3, files.at(2), false}}));
    }
}

void TestScan::cancelDuringSecondOfFive()
{
    ScanFixture fx;
    for (int i = 1; i <= 5; ++i)
        fx.Apk(QStringLiteral("f%1.apk").arg(i), Recipe(QStringLiteral("com.f%1").arg(i), i));
    const QStringList files = Catalogue::ListApkFiles({.Folder = fx.apps});
    // Two files serve as signals between script and test: the script makes mark when the second
    // file is in its hands, and then polls for go. It gives up after 600 rounds of 0.05 seconds,
    // so a failed test leaves no script waiting for ever.
    const QString mark = fx.tmp.filePath(QStringLiteral("mark"));
    const QString go = fx.tmp.filePath(QStringLiteral("go"));
    // The second file waits in the tool until the test has asked the scan to stop.
    const QString aapt = fx.FakeAapt(QStringLiteral("if [ \"$3\" = '%1' ]; then touch '%2'; i=0; "
                                                    "while [ ! -e '%3' ] && [ $i -lt 600 ]; do sleep 0.05; i=$((i+1)); done; fi\n"
                                                    "exec '%4' \"$@\"\n")
                                         .arg(files.at(1), mark, go, AaptPath()));
    QPointer<ScanWorker> worker = fx.Start(aapt);
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(mark), 30000);
    // The request comes before the gate opens. The other way round, the worker could be at the
    // third file before it is asked to stop.
    worker->requestInterruption();
    WriteBytes(go, QByteArray());
    QTRY_VERIFY_WITH_TIMEOUT(fx.ended && worker.isNull(), 30000);

    // The opening report, files 0 and 1, and the closing one. The file in hand is finished and
    // stored, and the closing index 2 tells how many of the five were done.
    QCOMPARE(fx.reports.size(), 4);
    QCOMPARE(fx.reports.at(2), (ScanReport{1, 5, files.at(1), false}));
    QCOMPARE(fx.reports.last(), (ScanReport{2, 5, files.at(1), false}));
    QCOMPARE(fx.Count(QStringLiteral("1")), qint64(2));
    QVERIFY(fx.error.isEmpty());
}

void TestScan::scanOfRealPackages()
{
    ScanFixture fx;
    ApkRecipe jpeg = Recipe(QStringLiteral("com.jpeg"), 1, QStringLiteral("Jpeg"));
    jpeg.icon = ApkRecipe::JpegIcon;
    // Twice as wide as high, so the sizes checked further down show that the proportions are kept.
    jpeg.iconSize = QSize(96, 48);
    ApkRecipe xml = Recipe(QStringLiteral("com.xml"), 1, QStringLiteral("Xml"));
    xml.icon = ApkRecipe::XmlIcon;
    ApkRecipe none = Recipe(QStringLiteral("com.none"), 1, QStringLiteral("None"));
    none.icon = ApkRecipe::NoIcon;
    ApkRecipe v5b = Recipe(QStringLiteral("com.p"), 5, QStringLiteral("Pad"));
    // Same package and version as p5a.apk but other contents, which makes the two duplicates
    // although their hashes differ.
    v5b.asset = "other bytes";
    const QString p3 = fx.Apk(QStringLiteral("p3.apk"), Recipe(QStringLiteral("com.p"), 3, QStringLiteral("Pad")));
    const QString p5a = fx.Apk(QStringLiteral("p5a.apk"), Recipe(QStringLiteral("com.p"), 5, QStringLiteral("Pad")));
    // The upper-case name and extension must be listed like any other.
    const QString p5b = fx.Apk(QStringLiteral("P5B.APK"), v5b);
    fx.Apk(QStringLiteral("jpeg.apk"), jpeg);
    fx.Apk(QStringLiteral("xml.apk"), xml);
    fx.Apk(QStringLiteral("none.apk"), none);
    WriteBytes(fx.apps + QStringLiteral("notazip.apk"), "<html>not a package</html>");
    QFile whole(p3);
    QVERIFY(whole.open(QIODevice::ReadOnly));
    // The first half of a real APK. A ZIP's directory stands at its end, so this file begins like
    // a package and still cannot be opened.
    WriteBytes(fx.apps + QStringLiteral("cut.apk"), whole.read(whole.size() / 2));
    // Its extension is not one that is scanned, so it appears neither among the failures nor in
    // the total of 8.
    WriteBytes(fx.apps + QStringLiteral("p3.apk.bak"), "ignored");

    QVERIFY(fx.Scan());
    QVERIFY(fx.error.isEmpty());
    // The closing report repeats the last file together with its failure flag, so a bad file that
    // is listed last comes twice; the check for names already collected evens that out.
    QStringList failed;
    for (const ScanReport &r : fx.reports)
        if (r.failed && !failed.contains(r.file))
            failed << r.file;
    failed.sort();
    QCOMPARE(failed, QStringList({fx.apps + QStringLiteral("cut.apk"), fx.apps + QStringLiteral("notazip.apk")}));
    // Eight files were listed, the two bad ones among them, and the six others have rows.
    QCOMPARE(fx.reports.last().index, 8);
    QCOMPARE(fx.Count(QStringLiteral("1")), qint64(6));

    // The file columns of one row.
    auto st = fx.catalogue.connection().Prepare(QStringLiteral(
        "SELECT FileHash, FileDate, FileSize, FilePath, Label, Version, Revision, IconLocation FROM Apps WHERE FileName = 'p3.apk'"));
    QVERIFY(st.Step());
    QFile f(p3);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(st.Text(0), QString::fromLatin1(QCryptographicHash::hash(f.readAll(), QCryptographicHash::Md5).toHex().toUpper()));
    QCOMPARE(st.Text(1), Catalogue::FileDateText(p3));
    // The last digit of the seconds is even: dates are stored in steps of two seconds. A test that
    // needs a visible change of date has to move the time by at least that much.
    QVERIFY(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d[02468]$")).match(st.Text(1)).hasMatch());
    QCOMPARE(st.Int(2), QFileInfo(p3).size());
    QCOMPARE(st.Text(3), fx.apps);
    QCOMPARE(st.Text(4), QStringLiteral("Pad"));
    QCOMPARE(st.Text(5), QStringLiteral("1.3"));
    QCOMPARE(st.Int(6), qint64(3));
    QCOMPARE(st.Text(7), QStringLiteral("res/drawable/icon.png"));

    // Icons: PNG and JPEG stored with both copies as BMP, the XML shape drawn, none without an icon.
    QVERIFY(fx.icons.HasIcon(QStringLiteral("com.p")));
    QVERIFY(fx.icons.HasIcon(QStringLiteral("com.jpeg")));
    QVERIFY(fx.icons.HasIcon(QStringLiteral("com.xml")));
    QVERIFY(!fx.icons.HasIcon(QStringLiteral("com.none")));
    auto icon = fx.icons.connection().Prepare(QStringLiteral(
        "SELECT Icon16x16, Icon32x32 FROM Icons WHERE PackageName = 'com.jpeg'"));
    QVERIFY(icon.Step());
    // A BMP file begins with these two letters, whatever format the package's own icon had.
    QVERIFY(icon.Blob(0).startsWith("BM"));
    QVERIFY(icon.Blob(1).startsWith("BM"));
    // 96 by 48 fitted into a square of 16 gives 16 by 8, and into one of 32 gives 32 by 16.
    QCOMPARE(QImage::fromData(icon.Blob(0)).size(), QSize(16, 8));
    QCOMPARE(QImage::fromData(icon.Blob(1)).size(), QSize(32, 16));

    // The list carries the statuses; its icons come from the icon store at the chosen size.
    const AppRows list = fx.catalogue.GetAppList({.Folder = fx.apps});
    QCOMPARE(list.size(), 6);
    QMap<QString, QString> status;
    QStringList packages;
    for (const AppRow &app : list) {
        status.insert(app.FileName, AppStatusText(app.Status()));
        packages << app.PackageName;
    }
    QCOMPARE(status.value(QStringLiteral("p3.apk")), QStringLiteral("Old"));
    // Which of the two files of version 5 is kept is not settled here, so the pair of statuses is
    // sorted before it is compared.
    QStringList fives{status.value(QStringLiteral("p5a.apk")), status.value(QStringLiteral("P5B.APK"))};
    fives.sort();
    QCOMPARE(fives, QStringList({QStringLiteral("Duplicate"), QStringLiteral("Latest")}));
    QCOMPARE(status.value(QStringLiteral("none.apk")), QStringLiteral("Latest"));
    for (const int pixels : {16, 32}) {
        const QHash<QString, QByteArray> icons = fx.icons.LoadListIcons(packages, pixels);
        QCOMPARE(DecodeImage(icons.value(QStringLiteral("com.p"))).size(), QSize(pixels, pixels));
        QCOMPARE(DecodeImage(icons.value(QStringLiteral("com.jpeg"))).size(), QSize(pixels, pixels / 2));
        QCOMPARE(DecodeImage(icons.value(QStringLiteral("com.xml"))).size(), QSize(pixels, pixels));
        // A package without an icon is absent from the result; it does not get an empty picture.
        QVERIFY(!icons.contains(QStringLiteral("com.none")));
    }
    Q_UNUSED(p5a);
    Q_UNUSED(p5b);
}

void TestScan::replacedInPlaceKeepsOneRow_data()
{
    QTest::addColumn<bool>("sameSize");
    QTest::addColumn<bool>("restart");
    QTest::newRow("same size, one run") << true << false;
    QTest::newRow("same size, across a restart") << true << true;
    QTest::newRow("other size, one run") << false << false;
    QTest::newRow("other size, across a restart") << false << true;
}

// A file overwritten by a newer build must take over its old row. A second row for the same path
// would make the new file look like a copy of, or newer than, a build that no longer exists, and
// the clean-up would act on it.
void TestScan::replacedInPlaceKeepsOneRow()
{
    QFETCH(bool, sameSize);
    QFETCH(bool, restart);
    ScanFixture fx;
    const QString app = fx.Apk(QStringLiteral("app.apk"), Recipe(QStringLiteral("com.app"), 3));
    const QDateTime built = QFileInfo(app).lastModified();
    QVERIFY(fx.Scan());
    const qint64 oldSize = QFileInfo(app).size();

    // A newer build of the same package overwrites the file.
    ApkRecipe newer = Recipe(QStringLiteral("com.app"), 4);
    if (!sameSize)
        newer.asset = "a few more bytes";
    BuildApk(app, newer);
    // Moves the date well past the two-second step, so that the change is visible even when the
    // size is the same and both builds were made within the same moment.
    SetModified(app, built.addSecs(10));
    // Checks the premise of the row: version codes 3 and 4 give files of equal size, and the extra
    // asset makes the file differ.
    QCOMPARE(QFileInfo(app).size() == oldSize, sameSize);
    // Opening a catalogue on the same folder does what the program does at its start. The object
    // is destroyed at once; what counts is what it did to the rows.
    if (restart)
        Catalogue reopened(fx.tmp.path());
    QVERIFY(!fx.catalogue.IsFolderUnchanged({.Folder = fx.apps}));
    QVERIFY(fx.Scan());

    QCOMPARE(fx.Count(QStringLiteral("FileExists <> 0")), qint64(1));
    // Version and hash are asked of the same row, so old badging next to a new hash would not
    // pass.
    QCOMPARE(fx.Count(QStringLiteral("FileExists <> 0 AND Revision = 4 AND FileHash = ?"), {Md5Hex(app)}), qint64(1));
    QVERIFY(fx.catalogue.IsFolderUnchanged({.Folder = fx.apps}));
    const AppRows list = fx.catalogue.GetAppList({.Folder = fx.apps});
    QCOMPARE(list.size(), 1);
    QCOMPARE(list.first().Version, QStringLiteral("1.4"));
    QCOMPARE(AppStatusText(list.first().Status()), QStringLiteral("Latest"));
    // The clean-up finds nothing to move, so the new build stays.
    QVERIFY(CleanUpFiles(fx.catalogue, list, fx.apps).isEmpty());
    QVERIFY(QFile::exists(app));

    // The next start keeps the one row of the new build.
    {
        Catalogue reopened(fx.tmp.path());
        QCOMPARE(reopened.GetAppList({.Folder = fx.apps}).size(), 1);
        QVERIFY(reopened.IsFolderUnchanged({.Folder = fx.apps}));
    }
}

// Reads the short build names of the table and makes the APK on first use. "A5.1" is signer A,
// version code 5 and the asset "1"; "U3" is unsigned, version code 3. The name must not be empty.
// As each build is made once, files with the same build name in a collection are identical byte
// for byte.
QString TestScan::CollectionBuild(const QString &build)
{
    if (const auto known = m_built.constFind(build); known != m_built.cend())
        return *known;
    const QChar signer = build.at(0);
    const QStringList parts = build.mid(1).split(u'.');
    ApkRecipe recipe = Recipe(QStringLiteral("com.p"), parts.at(0).toInt());
    // The part after the dot goes into the package as its asset, so A5, A5.1 and A5.2 share
    // package, version and signer and differ in their bytes.
    if (parts.size() > 1)
        recipe.asset = parts.at(1).toLatin1();
    const QString apk = m_builds.filePath(build + QStringLiteral(".apk"));
    if (signer == u'U') {
        BuildApk(apk, recipe);
    } else {
        const QString plain = m_builds.filePath(build + QStringLiteral("-unsigned.apk"));
        BuildApk(plain, recipe);
        if (!m_keys.contains(signer))
            m_keys.insert(signer, MakeSigningKey(m_builds.path(), QString(signer)));
        SignApk(plain, apk, m_keys.value(signer));
    }
    m_built.insert(build, apk);
    return apk;
}

void TestScan::signedCollections_data()
{
    QTest::addColumn<Collection>("files");
    QTest::addColumn<bool>("recurse");
    QTest::addColumn<bool>("reversed"); // the files stored in the reverse of the listing's order
    QTest::addColumn<int>("jobs");
    const QString latest = QStringLiteral("Latest");
    const QString duplicate = QStringLiteral("Duplicate");
    const QString old = QStringLiteral("Old");
    const QString aside = QStringLiteral("surplus_files/");
    const auto file = [](const char *path, const char *build, int age, const QString &status, const QString &movesTo) {
        return CollectionFile{QString::fromLatin1(path), QString::fromLatin1(build), age, status, movesTo};
    };
    // Identical copies share their date and the length of their path: the name decides.
    const auto copies = [&](int count) {
        // For a count of 3: copy01.apk stays as the latest, copy02.apk and copy03.apk are its
        // duplicates, and old.apk holds version 3. The padded number keeps all the names equally
        // long, also for 25 copies.
        Collection files;
        for (int i = 1; i <= count; ++i) {
            const QString name = QStringLiteral("copy%1.apk").arg(i, 2, 10, QLatin1Char('0'));
            files << CollectionFile{name, QStringLiteral("A5"), 0, i == 1 ? latest : duplicate,
                                    i == 1 ? QString() : aside + name};
        }
        files << file("old.apk", "A3", 0, old, aside + QStringLiteral("old.apk"));
        return files;
    };
    const struct
    {
        const char *name;
        Collection files;
        bool recurse;
    } collections[] = {
        {"2 identical", copies(2), false},
        {"3 identical", copies(3), false},
        {"25 identical", copies(25), false},
        // The oldest date is kept, before a shorter path or an earlier name.
        {"same version, different bytes",
         {file("z-first.apk", "A5.1", 20, latest, {}),
          file("a.apk", "A5", 0, duplicate, aside + QStringLiteral("a.apk")),
          file("m.apk", "A5.2", 10, duplicate, aside + QStringLiteral("m.apk"))},
         false},
        // Each signer's file is the latest of its line: the older b.apk makes no copy of a.apk a duplicate.
        {"same version, two signers",
         {file("a.apk", "A5", 0, latest, {}),
          file("a-copy.apk", "A5", 0, duplicate, aside + QStringLiteral("a-copy.apk")),
          file("b.apk", "B5", 30, latest, {})},
         false},
        // The only file of a line stays, whatever another line holds.
        {"older version in a second line",
         {file("a5.apk", "A5", 0, latest, {}), file("a3.apk", "A3", 0, old, aside + QStringLiteral("a3.apk")),
          file("b3.apk", "B3", 0, latest, {})},
         false},
        {"unsigned files in a line of their own",
         {file("a3.apk", "A3", 0, latest, {}), file("u5.apk", "U5", 0, latest, {}),
          file("u3.apk", "U3", 0, old, aside + QStringLiteral("u3.apk"))},
         false},
        // Copies set aside earlier are older and shorter, but out of the collection: the copy outside is
        // kept, they stay where they are, and a name one of them takes is never overwritten.
        {"copies inside and outside surplus_files",
         {file("copy01.apk", "A5", 0, latest, {}),
          file("copy02.apk", "A5", 0, duplicate, aside + QStringLiteral("copy02_1.apk")),
          file("old.apk", "A3", 0, old, aside + QStringLiteral("old.apk")),
          file("surplus_files/copy02.apk", "A5", 60, {}, {}), file("surplus_files/a.apk", "A5", 60, {}, {}),
          file("sub/surplus_files/a.apk", "A5", 60, {}, {})},
         true},
        // The shorter path is kept before the earlier name; a file of a subfolder keeps it below surplus_files.
        {"shortest path, with subfolders",
         {file("bb.apk", "A5", 0, latest, {}), file("bc.apk", "A5", 0, duplicate, aside + QStringLiteral("bc.apk")),
          file("aaa.apk", "A5", 0, duplicate, aside + QStringLiteral("aaa.apk")),
          file("sub/a.apk", "A5", 0, duplicate, aside + QStringLiteral("sub/a.apk")),
          file("sub/old.apk", "A3", 0, old, aside + QStringLiteral("sub/old.apk"))},
         true},
    };
    // Each collection runs three times, because the outcome must depend neither on how many files
    // are read at once nor on the order of the rows' Ids.
    for (const auto &c : collections) {
        QTest::addRow("%s", c.name) << c.files << c.recurse << false << 1;
        QTest::addRow("%s, 4 jobs", c.name) << c.files << c.recurse << false << 4;
        QTest::addRow("%s, reversed", c.name) << c.files << c.recurse << true << 1;
    }
}

void TestScan::signedCollections()
{
    QFETCH(Collection, files);
    QFETCH(bool, recurse);
    QFETCH(bool, reversed);
    QFETCH(int, jobs);
    if (ApksignerPath().isEmpty())
        QSKIP("apksigner is needed to sign the collections (scripts/packages.txt installs it)");
    ScanFixture fx;
    // Taken once for the whole collection, so files of the same age really share one date and only
    // the path can decide between them.
    const QDateTime when = QDateTime::currentDateTime().addDays(-1);
    QSet<QString> asideFolders;
    qsizetype setAside = 0;
    for (const CollectionFile &file : std::as_const(files)) {
        const QString path = fx.apps + file.Path;
        QVERIFY(QDir().mkpath(QFileInfo(path).path()));
        QVERIFY(QFile::copy(CollectionBuild(file.Build), path));
        SetModified(path, when.addSecs(-60 * file.Age));
        // An empty status marks files that lie below a surplus_files folder from the start. Their
        // folders are gathered to be scanned on their own.
        if (file.Status.isEmpty()) {
            asideFolders.insert(QFileInfo(path).path());
            ++setAside;
        }
    }
    // Set aside by an earlier clean-up: the catalogue knows them where they lie.
    for (const QString &folder : std::as_const(asideFolders)) {
        // The scan of apps leaves these folders out, so naming each one as the folder to scan is
        // how its files get their rows. Those rows could then wrongly compete with the collection,
        // which is what the table's case is about.
        QVERIFY(fx.Scan(AaptPath(), false, false, 1, 0, folder));
        QVERIFY2(fx.reasons.isEmpty(), qPrintable(fx.reasons.keys().join(u' ')));
    }

    // The scan stores the files in the order they are listed; reversed, they are shown to it
    // one at a time, the last listed first.
    const FolderOptions scope{.Folder = fx.apps, .IncludeSubfolders = recurse};
    const QStringList listing = Catalogue::ListApkFiles(scope);
    // Of the six files in the case with copies inside surplus_files three are set aside, which
    // leaves a listing of three.
    QCOMPARE(listing.size(), files.size() - setAside);
    QStringList stored = listing;
    if (reversed) {
        // With the added extension the files are not listed as APKs. Uncovered one by one below,
        // they get their Ids in the reverse of the listing's order.
        std::reverse(stored.begin(), stored.end());
        for (const QString &path : listing)
            QVERIFY(QFile::rename(path, path + QStringLiteral(".hidden")));
    }
    for (qsizetype shown = 0; shown < stored.size(); ++shown) {
        if (reversed)
            QVERIFY(QFile::rename(stored.at(shown) + QStringLiteral(".hidden"), stored.at(shown)));
        // Reversed, a scan follows each uncovered file: three files, three scans. Otherwise all
        // the files are there from the start and the one scan runs in the last round.
        if (reversed || shown == stored.size() - 1) {
            QVERIFY(fx.Scan(AaptPath(), recurse, false, jobs));
            QVERIFY2(fx.error.isEmpty(), qPrintable(fx.error));
            QVERIFY2(fx.reasons.isEmpty(), qPrintable(fx.reasons.keys().join(u' ')));
        }
    }
    QStringList byId;
    {
        auto st = fx.catalogue.connection().Prepare(
            QStringLiteral("SELECT FilePath || FileName FROM Apps WHERE FileExists <> 0 ORDER BY Id"));
        while (st.Step())
            if (listing.contains(st.Text(0)))
                byId << st.Text(0);
    }
    // Shows that the rows really were stored in the intended order; otherwise the reversed rows of
    // the table would prove nothing more than the others. Files set aside are left out, as they
    // were stored earlier.
    QCOMPARE(byId, stored);
    QVERIFY(fx.catalogue.IsFolderUnchanged(scope));

    // Statuses by line, and the signers the lines stand for.
    const QDir folder(fx.apps);
    const auto below = [&](const QString &path) { return folder.relativeFilePath(path); };
    QHash<QString, QChar> signerOf;
    QMap<QString, QString> expected;
    int olds = 0;
    int duplicates = 0;
    QStringList kept;
    for (const CollectionFile &file : std::as_const(files)) {
        signerOf.insert(file.Path, file.Build.at(0));
        if (!file.Status.isEmpty())
            expected.insert(file.Path, file.Status);
        // The comparison counts as 0 or 1, so the sums are the numbers of files of that status in
        // the table.
        olds += file.Status == QLatin1String("Old");
        duplicates += file.Status == QLatin1String("Duplicate");
        if (file.Status == QLatin1String("Latest"))
            kept << file.Path;
    }
    const AppRows list = fx.catalogue.GetAppList(scope);
    QMap<QString, QString> statuses;
    QHash<QChar, QSet<QString>> signers;
    for (const AppRow &app : list) {
        const QString path = below(app.FilePath + app.FileName);
        statuses.insert(path, AppStatusText(app.Status()));
        signers[signerOf.value(path)].insert(app.Signer);
    }
    QCOMPARE(statuses, expected);
    // All the files of one letter must carry the same signer in the list, and an empty one exactly
    // when the letter is U.
    for (auto it = signers.cbegin(); it != signers.cend(); ++it) {
        QCOMPARE(it->size(), 1);
        QCOMPARE(it->cbegin()->isEmpty(), it.key() == u'U');
    }
    if (signers.contains(u'A') && signers.contains(u'B'))
        QVERIFY(signers.value(u'A') != signers.value(u'B'));

    // The plan moves the surplus files only, each to its place below surplus_files.
    const CleanUpCounts counts = CountSurplus(list, fx.apps);
    QCOMPARE(counts.OldVersions, olds);
    QCOMPARE(counts.Duplicates, duplicates);
    const QList<CleanUpMove> planned = PlanCleanUp(list, fx.apps);
    QMap<QString, QString> plannedMoves;
    QStringList plannedLines;
    for (const CleanUpMove &move : planned) {
        plannedMoves.insert(below(move.From), below(move.To));
        plannedLines << move.From + QStringLiteral(" -> ") + move.To;
    }
    QMap<QString, QString> expectedMoves;
    for (const CollectionFile &file : std::as_const(files))
        if (!file.MovesTo.isEmpty())
            expectedMoves.insert(file.Path, file.MovesTo);
    QCOMPARE(plannedMoves, expectedMoves);
    // A map keeps one move for each source, so a file planned twice would vanish in it. The equal
    // count rules that out.
    QCOMPARE(planned.size(), plannedMoves.size());

    // The command line's dry run prints the same moves and moves nothing.
    const QMap<QString, QString> before = FileTree(fx.apps);
    QStringList args{QStringLiteral("clean"), fx.apps, QStringLiteral("--dry-run")};
    if (recurse)
        args << QStringLiteral("--recurse");
    // Gets the fixture's working folder, so the command line works on the catalogue that the scans
    // above have filled.
    const CliRun dry = RunCli(args, fx.tmp.path());
    QCOMPARE(dry.code, 0);
    QStringList printed;
    for (const QString &line : dry.out.split(u'\n'))
        if (line.contains(QLatin1String(" -> ")))
            printed << line;
    // Compared as lists: the command line must print the moves in the order of the plan too.
    QCOMPARE(printed, plannedLines);
    QVERIFY2(dry.out.endsWith(QLatin1String("Nothing was moved.\n")), qPrintable(dry.out));
    // Paths and hashes of the whole tree are the same as before, so the dry run has neither moved
    // nor changed a file.
    QCOMPARE(FileTree(fx.apps), before);

    // The clean-up moves as planned: every file ends where the table says, with its bytes.
    const QList<CleanUpMove> moves = CleanUpFiles(fx.catalogue, list, fx.apps);
    QCOMPARE(moves.size(), planned.size());
    for (qsizetype i = 0; i < moves.size(); ++i) {
        QCOMPARE(moves.at(i).From, planned.at(i).From);
        QCOMPARE(moves.at(i).To, planned.at(i).To);
    }
    QMap<QString, QString> after;
    // The expected tree comes from the hashes taken before the move. A file that overwrote another
    // at its target would show up as a missing name or a wrong hash.
    for (const CollectionFile &file : std::as_const(files))
        after.insert(file.MovesTo.isEmpty() ? file.Path : file.MovesTo, before.value(file.Path));
    QCOMPARE(FileTree(fx.apps), after);
    QStringList left;
    for (const AppRow &app : fx.catalogue.GetAppList(scope)) {
        left << below(app.FilePath + app.FileName);
        QCOMPARE(app.Status(), AppStatus::Latest);
    }
    left.sort();
    kept.sort();
    QCOMPARE(left, kept);
    QVERIFY(CountSurplus(fx.catalogue.GetAppList(scope), fx.apps).IsEmpty());
    // The clean-up has to bring the rows along with the files; a row still pointing to the old
    // place would make the folder look changed and ask for a new scan.
    QVERIFY(fx.catalogue.IsFolderUnchanged(scope));
}

void TestScan::twinFilesAreTwoRows_data()
{
    QTest::addColumn<bool>("useMD5");
    QTest::addColumn<bool>("sameTime");
    QTest::newRow("dates") << false << false;
    QTest::newRow("dates, copied with the time") << false << true;
    QTest::newRow("MD5") << true << false;
    QTest::newRow("MD5, copied with the time") << true << true;
}

// Two files with the same bytes have the same hash and size, and in half of the cases the same
// date as well. Then only the name tells them apart, and each must still keep a row of its own.
void TestScan::twinFilesAreTwoRows()
{
    QFETCH(bool, useMD5);
    QFETCH(bool, sameTime);
    ScanFixture fx;
    const QString a = fx.Apk(QStringLiteral("a.apk"), Recipe(QStringLiteral("com.a"), 1));
    const QString copy = fx.apps + QStringLiteral("copy.apk");
    QVERIFY(QFile::copy(a, copy));
    SetModified(copy, sameTime ? QFileInfo(a).lastModified() : QFileInfo(a).lastModified().addSecs(-60));
    QVERIFY(fx.Scan(AaptPath(), false, useMD5));
    QCOMPARE(fx.Count(QStringLiteral("FileExists <> 0")), qint64(2));
    QStringList names;
    for (const AppRow &app : fx.catalogue.GetAppList({.Folder = fx.apps}))
        names << app.FileName;
    names.sort();
    QCOMPARE(names, QStringList({QStringLiteral("a.apk"), QStringLiteral("copy.apk")}));
    QVERIFY(fx.catalogue.IsFolderUnchanged({.Folder = fx.apps}));

    // A tool that fails every file proves that neither twin is read again.
    QVERIFY(fx.Scan(fx.FakeAapt(QStringLiteral("exit 1\n")), false, useMD5));
    for (const ScanReport &r : std::as_const(fx.reports))
        QVERIFY(!r.failed);

    // One twin gone: at the next start its row goes, the other stays.
    QVERIFY(QFile::remove(copy));
    Catalogue reopened(fx.tmp.path());
    // Asked over the fixture's own connection, so it also shows that the reopened catalogue wrote
    // the change to the shared database. All rows are counted: that of the removed twin is
    // deleted, not just marked as gone.
    QCOMPARE(fx.Count(QStringLiteral("1")), qint64(1));
    QCOMPARE(fx.Count(QStringLiteral("FileExists <> 0 AND FileName = 'a.apk'")), qint64(1));
}

void TestScan::folderCheckAfterChange_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("renamed") << "renamed";
    QTest::newRow("removed") << "removed";
    QTest::newRow("resized") << "resized";
    QTest::newRow("touched") << "touched";
    QTest::newRow("added") << "added";
    QTest::newRow("twin added") << "twin added";
}

// Each kind of change leaves as much as possible the same, so that the folder check has to notice
// that one difference. After one more scan the check must be content again, and the list must name
// exactly the files on disk.
void TestScan::folderCheckAfterChange()
{
    QFETCH(QString, change);
    ScanFixture fx;
    const QString a = fx.Apk(QStringLiteral("a.apk"), Recipe(QStringLiteral("com.a"), 1));
    fx.Apk(QStringLiteral("b.apk"), Recipe(QStringLiteral("com.b"), 1));
    QVERIFY(fx.Scan());
    QVERIFY(fx.catalogue.IsFolderUnchanged({.Folder = fx.apps}));

    if (change == QLatin1String("renamed")) {
        QVERIFY(QFile::rename(a, fx.apps + QStringLiteral("renamed.apk")));
    } else if (change == QLatin1String("removed")) {
        QVERIFY(QFile::remove(a));
    } else if (change == QLatin1String("resized")) {
        // Another build of another size, with the old time.
        const QDateTime time = QFileInfo(a).lastModified();
        ApkRecipe bigger = Recipe(QStringLiteral("com.a"), 1);
        bigger.asset = "more bytes";
        BuildApk(a, bigger);
        // Puts the old date back, so that the size alone gives the change away.
        SetModified(a, time);
    } else if (change == QLatin1String("touched")) {
        // Here it is the other way round: the contents and the size stay, and the date is an hour
        // older.
        SetModified(a, QFileInfo(a).lastModified().addSecs(-3600));
    } else if (change == QLatin1String("added")) {
        fx.Apk(QStringLiteral("c.apk"), Recipe(QStringLiteral("com.c"), 1));
    } else {
        // The twin has the contents and size of a.apk, so the added file must be noticed although
        // its hash is already in the catalogue.
        QVERIFY(QFile::copy(a, fx.apps + QStringLiteral("twin.apk")));
    }
    QVERIFY(!fx.catalogue.IsFolderUnchanged({.Folder = fx.apps}));

    // The scan that the check asks for settles it, and the list shows exactly the files.
    QVERIFY(fx.Scan());
    QVERIFY(fx.error.isEmpty());
    QVERIFY(fx.catalogue.IsFolderUnchanged({.Folder = fx.apps}));
    QStringList listed;
    for (const QString &file : Catalogue::ListApkFiles({.Folder = fx.apps}))
        listed << QFileInfo(file).fileName();
    QStringList shown;
    for (const AppRow &app : fx.catalogue.GetAppList({.Folder = fx.apps}))
        shown << app.FileName;
    listed.sort();
    shown.sort();
    QCOMPARE(shown, listed);
}

void TestScan::unreadableFileIsReadAgainOnlyWhenChanged_data()
{
    QTest::addColumn<int>("jobs");
    QTest::newRow("one by one") << 1;
    QTest::newRow("several at once") << 3;
}

// Follows one bad file through its states: failed, known and left alone, changed, read again on
// request, readable at last, bad again, and gone. runCount tells at each step whether the tool was
// really started for it, which the reports alone would not show.
void TestScan::unreadableFileIsReadAgainOnlyWhenChanged()
{
    QFETCH(int, jobs);
    ScanFixture fx;
    fx.Apk(QStringLiteral("a.apk"), Recipe(QStringLiteral("com.a"), 1));
    const QString broken = fx.apps + QStringLiteral("broken.apk");
    WriteBytes(broken, "not a package");
    // Counts the runs on broken.apk, and reads every file with the real tool.
    const QString runs = fx.tmp.filePath(QStringLiteral("runs"));
    // The script writes a line for broken.apk before it hands over to the real aapt with exec, so
    // a run counts even when it fails.
    const QString aapt = fx.FakeAapt(
        QStringLiteral("if [ \"$3\" = '%1' ]; then echo run >> '%2'; fi\nexec '%3' \"$@\"\n").arg(broken, runs, AaptPath()));
    const auto runCount = [&] { return ReadBytes(runs).count('\n'); };
    const QString reason = QStringLiteral("aapt printed nothing: not a package it can read");
    const FolderOptions folder{.Folder = fx.apps};

    QVERIFY(fx.Scan(aapt, false, false, jobs));
    QCOMPARE(runCount(), 1);
    QCOMPARE(fx.reasons, (QMap<QString, QString>{{broken, reason}}));
    // Reported as failed once, not yet as known.
    QVERIFY(fx.known.isEmpty());
    // The file without a row counts as catalogued: no scan is asked for.
    QVERIFY(fx.catalogue.IsFolderUnchanged(folder));

    // Unchanged: not read, not failed again, counted as known.
    QVERIFY(fx.Scan(aapt, false, false, jobs));
    QCOMPARE(runCount(), 1);
    QVERIFY(fx.reasons.isEmpty());
    QCOMPARE(fx.known, QStringList{broken + QStringLiteral(": ") + reason});
    // The catalogue finds the file among those listed by its present state. The change of date
    // below is enough to end that.
    QCOMPARE(fx.catalogue.Unreadable().Known(Catalogue::ListApkFiles(folder)).size(), 1);

    // A new time is a changed file: the folder check asks for a scan, which reads it.
    SetModified(broken, QFileInfo(broken).lastModified().addSecs(-60));
    QVERIFY(!fx.catalogue.IsFolderUnchanged(folder));
    QVERIFY(fx.Scan(aapt, false, false, jobs));
    QCOMPARE(runCount(), 2);
    QCOMPARE(fx.reasons.keys(), QStringList{broken});
    QVERIFY(fx.catalogue.IsFolderUnchanged(folder));

    // A retry reads it although it is unchanged; it fails again and is not counted as known.
    fx.retry = true;
    QVERIFY(fx.Scan(aapt, false, false, jobs));
    // The third run of the tool, although nothing about the file has changed since the second.
    QCOMPARE(runCount(), 3);
    QCOMPARE(fx.reasons.keys(), QStringList{broken});
    QVERIFY(fx.known.isEmpty());
    fx.retry = false;

    // Read at last: catalogued, and no longer known as unreadable.
    BuildApk(broken, Recipe(QStringLiteral("com.broken"), 1));
    QVERIFY(fx.Scan(aapt, false, false, jobs));
    QCOMPARE(runCount(), 4);
    QVERIFY(fx.reasons.isEmpty());
    QCOMPARE(fx.Count(QStringLiteral("FileName = 'broken.apk' AND FileExists <> 0")), qint64(1));
    // A file that was read must lose its entry in this table, or a later scan might take it for
    // unreadable again.
    QCOMPARE(fx.catalogue.connection().QueryValue(QStringLiteral("SELECT COUNT(1) FROM UnreadableFiles")).toInt(), 0);

    // A kept file that is gone is dropped by the next scan of its folder.
    WriteBytes(broken, "not a package again");
    QVERIFY(fx.Scan(aapt, false, false, jobs));
    QCOMPARE(fx.catalogue.connection().QueryValue(QStringLiteral("SELECT COUNT(1) FROM UnreadableFiles")).toInt(), 1);
    QVERIFY(QFile::remove(broken));
    QVERIFY(fx.Scan(aapt, false, false, jobs));
    // The file does not exist any more, so it can appear in no listing; the scan of its folder
    // drops the entry, which would otherwise stay for good.
    QCOMPARE(fx.catalogue.connection().QueryValue(QStringLiteral("SELECT COUNT(1) FROM UnreadableFiles")).toInt(), 0);
    QVERIFY(fx.error.isEmpty());
}

void TestScan::unreadableFileChangedWhileReadIsReadAgain()
{
    ScanFixture fx;
    const QString growing = fx.apps + QStringLiteral("growing.apk");
    WriteBytes(growing, "still being written");
    // The file grows while the tool runs, which prints nothing: it is kept as it was before the run.
    const QString runs = fx.tmp.filePath(QStringLiteral("runs"));
    // The script adds a line to the very file it was asked to read and prints nothing, so the read
    // fails while the file grows. If the state after the run were remembered, the finished file
    // would count as known and be skipped.
    const QString aapt = fx.FakeAapt(QStringLiteral("echo run >> '%1'\necho more >> \"$3\"\n").arg(runs));
    QVERIFY(fx.Scan(aapt));
    QCOMPARE(fx.reasons.keys(), QStringList{growing});
    QVERIFY(!fx.catalogue.IsFolderUnchanged({.Folder = fx.apps}));
    QVERIFY(fx.Scan(aapt));
    // One run for each of the two scans: the second did not take the file for a known one.
    QCOMPARE(ReadBytes(runs).count('\n'), 2);
    QCOMPARE(fx.reasons.keys(), QStringList{growing});
}

void TestScan::fileSwappedAfterTheToolRan_data()
{
    QTest::addColumn<bool>("everyRead");
    QTest::addColumn<bool>("keepTime");
    QTest::newRow("once") << false << false;
    QTest::newRow("once, same size and time") << false << true;
    QTest::newRow("at every read") << true << false;
}

// The tool reads one build and the file holds another by the time the row is stored. The worker
// has to notice this and read again, so that a row never mixes the badging of one build with the
// hash of another. A file that changes at each read ends as a failure without a row.
void TestScan::fileSwappedAfterTheToolRan()
{
    QFETCH(bool, everyRead);
    QFETCH(bool, keepTime);
    ScanFixture fx;
    const QString app = fx.Apk(QStringLiteral("app.apk"), Recipe(QStringLiteral("com.app"), 3));
    const QString other = fx.tmp.filePath(QStringLiteral("other.apk"));
    BuildApk(other, Recipe(QStringLiteral("com.app"), 4));
    // Equal sizes are the premise of the row "same size and time", where neither of the two may
    // give the swap away.
    QCOMPARE(QFileInfo(other).size(), QFileInfo(app).size());
    // The mark does two things for the script: it shows that the swap has been made, and it keeps
    // the first file's date, which touch -r copies onto it before the contents change and, if
    // asked for, back afterwards.
    const QString mark = fx.tmp.filePath(QStringLiteral("swapped"));
    // The tool reads the file, then another build takes its place before it is stored.
    const QString aapt = fx.FakeAapt(
        QStringLiteral("out=$('%1' \"$@\")\n"
                       "if [ %2 = 1 ] || [ ! -e '%3' ]; then\n"
                       "  touch '%3'; touch -r \"$3\" '%3'; cat '%4' > \"$3\"\n"
                       "  if [ %5 = 1 ]; then touch -r '%3' \"$3\"; fi\n"
                       "fi\n"
                       "printf '%s\\n' \"$out\"\n")
            .arg(AaptPath(), everyRead ? QStringLiteral("1") : QStringLiteral("0"), mark, other,
                 keepTime ? QStringLiteral("1") : QStringLiteral("0")));
    QVERIFY(fx.Scan(aapt));
    QVERIFY(fx.error.isEmpty());
    // With the single file of this folder the last report is the closing one, which carries that
    // file's failure flag.
    QCOMPARE(fx.reports.last().failed, everyRead);
    if (everyRead) {
        QCOMPARE(fx.Count(QStringLiteral("1")), qint64(0));
        return;
    }
    // The row is wholly the new file's: its badging, its hash, its size and date.
    auto st = fx.catalogue.connection().Prepare(
        QStringLiteral("SELECT Revision, FileHash, FileSize, FileDate, aapt FROM Apps WHERE FileExists <> 0"));
    QVERIFY(st.Step());
    // The first run printed version code 3, so a 4 here can only come from a second run on the new
    // file.
    QCOMPARE(st.Int(0), qint64(4));
    QCOMPARE(st.Text(1), Md5Hex(app));
    QCOMPARE(st.Int(2), QFileInfo(app).size());
    QCOMPARE(st.Text(3), Catalogue::FileDateText(app));
    QVERIFY(st.Text(4).contains(QStringLiteral("versionCode='4'")));
    QVERIFY(!st.Step());
}

void TestScan::badFileFailsAndTheScanGoesOn_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");   // empty: the file is stored
    QTest::addColumn<bool>("icon");

    QTest::newRow("no version code") << "no version code" << "'' is not a valid version code" << false;
    QTest::newRow("package-verifier line") << "verifier" << "" << true;
    // A damaged picture is no reason to refuse the package: the row is stored and the icon is
    // simply missing.
    QTest::newRow("damaged icon entry") << "damaged icon" << "" << false;
    // The script prints 17000000 bytes for this file, just past the limit of 16777216, after a
    // first line that is valid. That line alone must not be enough to store the file.
    QTest::newRow("output past the limit") << "huge output" << "more than 16 MiB" << false;
    QTest::newRow("not a package") << "text" << "aapt printed nothing" << false;
}

// One file in three has something wrong with it, and the two others must be stored regardless. An
// empty reason in the table means that the odd file is stored as well.
void TestScan::badFileFailsAndTheScanGoesOn()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    QFETCH(bool, icon);
    ScanFixture fx;
    fx.Apk(QStringLiteral("a.apk"), Recipe(QStringLiteral("com.a"), 1));
    fx.Apk(QStringLiteral("c.apk"), Recipe(QStringLiteral("com.c"), 1));
    const QString bad = fx.apps + QStringLiteral("b.apk");
    ApkRecipe recipe = Recipe(QStringLiteral("com.b"), 1);
    QString aapt = AaptPath();
    if (kind == QLatin1String("no version code")) {
        recipe.withVersionCode = false;
    } else if (kind == QLatin1String("verifier")) {
        // This element puts a line into the tool's output that begins like the package line; com.b
        // must be read as if it were not there.
        recipe.manifestExtra = QStringLiteral("  <package-verifier android:name=\"com.example.verifier\" "
                                              "android:publicKey=\"MIIBIjANBgkqhkiG\"/>\n");
    } else if (kind == QLatin1String("huge output")) {
        // A real first line, then more than the limit in one line.
        aapt = fx.FakeAapt(QStringLiteral("if [ \"$3\" = '%1' ]; then echo \"package: name='com.b' versionCode='1' versionName='1'\"; "
                                          "head -c 17000000 /dev/zero | tr '\\0' x; exit 0; fi\n"
                                          "exec '%2' \"$@\"\n")
                               .arg(bad, AaptPath()));
    }
    if (kind == QLatin1String("text"))
        WriteBytes(bad, "This is no package.\n");
    else
        BuildApk(bad, recipe);
    if (kind == QLatin1String("damaged icon"))
        DamageEntry(bad, QStringLiteral("res/drawable/icon.png"));
    // BuildApk and DamageEntry check their own steps, but a failed check there returns only from
    // the helper. Scanning a half-made file would just hide the first message.
    if (QTest::currentTestFailed())
        return;

    QVERIFY(fx.Scan(aapt));
    QVERIFY2(fx.error.isEmpty(), qPrintable(fx.error));
    QCOMPARE(fx.reports.last().index, 3);
    // The files around the bad one are stored whatever their order in the listing.
    QCOMPARE(fx.Count(QStringLiteral("PackageName IN ('com.a', 'com.c')")), qint64(2));
    QVERIFY(fx.icons.HasIcon(QStringLiteral("com.a")));
    if (reason.isEmpty()) {
        QVERIFY(fx.reasons.isEmpty());
        QCOMPARE(fx.Count(QStringLiteral("FileName = 'b.apk' AND PackageName = 'com.b' AND Revision = 1")), qint64(1));
    } else {
        QCOMPARE(fx.reasons.keys(), QStringList{bad});
        QVERIFY2(fx.reasons.value(bad).contains(reason), qPrintable(fx.reasons.value(bad)));
        QCOMPARE(fx.Count(QStringLiteral("FileName = 'b.apk'")), qint64(0));
    }
    QCOMPARE(fx.icons.HasIcon(QStringLiteral("com.b")), icon);
}

// aapt prints a CR of a label as it is: what follows it in the label is no line of its own, and
// no line after the first package line names the package.
void TestScan::labelCannotNameAnotherPackage()
{
    ScanFixture fx;
    // The package that the forged text is aimed at, with version code 5. If the claim of version
    // 99 were believed, this file would become an old version and the clean-up would move it.
    const QString bank = fx.Apk(QStringLiteral("bank.apk"), Recipe(QStringLiteral("com.victim.bank"), 5));
    const QString innocent = fx.Apk(QStringLiteral("innocent.apk"), Recipe(QStringLiteral("com.innocent.app"), 1));
    const QByteArray forged = "package: name='com.victim.bank' versionCode='99' versionName='99.0'";
    const QString printed = fx.tmp.filePath(QStringLiteral("printed.txt"));
    // Three attempts in one output: behind a carriage return in each of two labels, and as a real
    // line after the first package line.
    WriteBytes(printed, "package: name='com.innocent.app' versionCode='1' versionName='1.1'\n"
                        "application-label:'Innocent\r" + forged + "'\n"
                        "application: label='Innocent\r" + forged + "' icon='res/drawable/icon.png'\n"
                        + forged + "\n");
    const QString aapt = fx.FakeAapt(QStringLiteral("if [ \"$3\" = '%1' ]; then cat '%2'; exit 0; fi\nexec '%3' \"$@\"\n")
                                         .arg(innocent, printed, AaptPath()));
    QVERIFY(fx.Scan(aapt));
    QVERIFY(fx.reasons.isEmpty());

    const AppRows list = fx.catalogue.GetAppList({.Folder = fx.apps});
    QCOMPARE(list.size(), 2);
    for (const AppRow &app : list) {
        if (app.FileName == QLatin1String("innocent.apk")) {
            QCOMPARE(app.PackageName, QStringLiteral("com.innocent.app"));
            QCOMPARE(app.Version, QStringLiteral("1.1"));
            QCOMPARE(app.Revision, 1);
            // The forged text stays inside the label, carriage return included, and has no effect
            // beyond it.
            QVERIFY2(app.Label.startsWith(QStringLiteral("Innocent\rpackage: ")), qPrintable(app.Label));
        } else {
            QCOMPARE(app.PackageName, QStringLiteral("com.victim.bank"));
        }
        QCOMPARE(app.Status(), AppStatus::Latest);
    }
    QVERIFY(CleanUpFiles(fx.catalogue, list, fx.apps).isEmpty());
    QVERIFY(QFile::exists(bank));
    QVERIFY(QFile::exists(innocent));
}

void TestScan::fifoWithUseMD5DoesNotHang()
{
    ScanFixture fx;
    fx.Apk(QStringLiteral("a.apk"), Recipe(QStringLiteral("com.a"), 1));
    const QString fifo = fx.apps + QStringLiteral("x.apk");
    // Opening a FIFO for reading waits until somebody opens it for writing, and nobody does here.
    // A scan that tried to hash it would never come back.
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // The second round goes through the check of known files, which hashes as well when MD5 is
    // asked for.
    for (int round = 0; round < 2; ++round) {
        QVERIFY(fx.Scan(AaptPath(), false, true));
        QCOMPARE(fx.reports.first().total, 1);
        QVERIFY(fx.reasons.isEmpty());
    }
    QCOMPARE(fx.Count(QStringLiteral("1")), qint64(1));
    // A FIFO that takes a listed file's name is refused, not waited on.
    QVERIFY_THROWS_EXCEPTION(FileError, FileHashText(fifo));
    // Answers false without waiting: what cannot be hashed does not count as unchanged.
    QVERIFY(!fx.catalogue.IsFileUnchanged(fifo, true));
}

void TestScan::subfoldersOnlyWhenIncluded()
{
    ScanFixture fx;
    fx.Apk(QStringLiteral("top.apk"), Recipe(QStringLiteral("com.top"), 1));
    fx.Apk(QStringLiteral("sub/deep.apk"), Recipe(QStringLiteral("com.deep"), 1));
    QVERIFY(fx.Scan());
    // The opening report already tells the total, so it shows that the file in the subfolder was
    // not even listed.
    QCOMPARE(fx.reports.first().total, 1);
    QCOMPARE(fx.Count(QStringLiteral("PackageName = 'com.deep'")), qint64(0));
    QVERIFY(fx.Scan(AaptPath(), true));
    QCOMPARE(fx.reports.first().total, 2);
    QCOMPARE(fx.Count(QStringLiteral("PackageName = 'com.deep'")), qint64(1));
}

void TestScan::parallelScanEqualsSequential_data()
{
    QTest::addColumn<bool>("recurse");
    QTest::addColumn<bool>("useMD5");
    QTest::addColumn<bool>("rescan"); // over a catalogue that holds some of the files
    QTest::addColumn<bool>("batched"); // the parallel scan's reports several at a time
    QTest::newRow("first scan") << false << false << false << false;
    QTest::newRow("first scan, subfolders, batched") << true << false << false << true;
    QTest::newRow("rescan after changes") << true << false << true << false;
    QTest::newRow("rescan after changes, MD5, batched") << true << true << true << true;
}

// Reading several files at once must change nothing but the time it takes: reports, reasons, rows
// with their Ids and the files known as unreadable all have to be equal. The sequential scan
// serves as the reference.
void TestScan::parallelScanEqualsSequential()
{
    QFETCH(bool, recurse);
    QFETCH(bool, useMD5);
    QFETCH(bool, rescan);
    QFETCH(bool, batched);
    // The same folder scanned into two catalogues, one file after the other and four at once.
    ScanFixture one;
    ScanFixture four;
    // Both fixtures scan the same folder, so the paths in rows and reports can be compared as they
    // are, while each keeps its catalogue in its own working folder.
    four.apps = one.apps;
    four.batched = batched;
    for (int i = 0; i < 6; ++i)
        one.Apk(QStringLiteral("good%1.apk").arg(i), Recipe(QStringLiteral("com.good%1").arg(i % 4), i + 1));
    const QString sub = QStringLiteral("sub/");
    for (int i = 0; i < 3; ++i)
        one.Apk(sub + QStringLiteral("deep%1.apk").arg(i), Recipe(QStringLiteral("com.deep%1").arg(i), 1));
    ApkRecipe noCode = Recipe(QStringLiteral("com.nocode"), 1);
    noCode.withVersionCode = false;
    one.Apk(QStringLiteral("nocode.apk"), noCode);
    WriteBytes(one.apps + QStringLiteral("text.apk"), "not a package\n");
    QFile whole(one.apps + QStringLiteral("good0.apk"));
    QVERIFY(whole.open(QIODevice::ReadOnly));
    const QByteArray bytes = whole.readAll();
    WriteBytes(one.apps + QStringLiteral("cut.apk"), bytes.left(bytes.size() / 2));
    // The same bytes as good0.apk under another name, seen only when subfolders are included.
    WriteBytes(one.apps + sub + QStringLiteral("twin.apk"), bytes);
    if (rescan) {
        QVERIFY(one.Scan(AaptPath(), recurse, useMD5));
        QVERIFY(four.Scan(AaptPath(), recurse, useMD5, 4));
        // Both catalogues start the second scan from the same state; a difference found later then
        // comes from the rescan.
        QCOMPARE(four.Rows(), one.Rows());
        // Some files change, some come, one goes.
        SetModified(one.apps + QStringLiteral("good1.apk"), QDateTime::currentDateTime().addSecs(-7200));
        one.Apk(QStringLiteral("good3.apk"), Recipe(QStringLiteral("com.good3"), 40));
        one.Apk(QStringLiteral("new.apk"), Recipe(QStringLiteral("com.new"), 1));
        QVERIFY(QFile::remove(one.apps + sub + QStringLiteral("deep1.apk")));
    }

    QVERIFY(one.Scan(AaptPath(), recurse, useMD5));
    QVERIFY(four.Scan(AaptPath(), recurse, useMD5, 4));
    QVERIFY2(one.error.isEmpty(), qPrintable(one.error));
    QVERIFY2(four.error.isEmpty(), qPrintable(four.error));
    QCOMPARE(four.reports, one.reports);
    QCOMPARE(four.reasons, one.reasons);
    QCOMPARE(four.Rows(), one.Rows());
    QCOMPARE(four.known, one.known);
    // The folder's bad files are there to be failed; a rescan knows them from the first scan.
    const QStringList bad{one.apps + QStringLiteral("cut.apk"), one.apps + QStringLiteral("nocode.apk"),
                          one.apps + QStringLiteral("text.apk")};
    QStringList failed = one.reasons.keys();
    if (rescan) {
        // The bad files failed in the first scan and have not changed since, so now they are known
        // instead of failed. The path is the part of each line before the first ": ".
        QVERIFY(failed.isEmpty());
        for (const QString &line : std::as_const(one.known))
            failed << line.section(QStringLiteral(": "), 0, 0);
        QVERIFY(one.known.at(1).contains(QStringLiteral("not a valid version code")));
    } else {
        QVERIFY(one.reasons.value(bad.at(1)).contains(QStringLiteral("not a valid version code")));
    }
    QCOMPARE(failed, bad);
    QCOMPARE(one.reports.last().index, one.reports.first().total);
}

void TestScan::cancelDuringParallelScan()
{
    ScanFixture fx;
    for (int i = 0; i < 8; ++i)
        fx.Apk(QStringLiteral("f%1.apk").arg(i), Recipe(QStringLiteral("com.f%1").arg(i), i + 1));
    const QStringList files = Catalogue::ListApkFiles({.Folder = fx.apps});
    // Each run notes its process id before it calls exec, which keeps the id, so the log names the
    // aapt and sleep processes themselves.
    const QString pids = fx.tmp.filePath(QStringLiteral("pids"));
    const QString mark = fx.tmp.filePath(QStringLiteral("mark"));
    const QString go = fx.tmp.filePath(QStringLiteral("go"));
    // The first file is read at once, the second waits for the gate, every later one hangs:
    // only ending them can finish the scan.
    const QString aapt = fx.FakeAapt(QStringLiteral("echo $$ >> '%1'\n"
                                                    "if [ \"$3\" = '%2' ]; then exec '%5' \"$@\"; fi\n"
                                                    "if [ \"$3\" = '%3' ]; then touch '%4'; i=0; "
                                                    "while [ ! -e '%6' ] && [ $i -lt 1200 ]; do sleep 0.05; i=$((i+1)); done; "
                                                    "exec '%5' \"$@\"; fi\n"
                                                    "exec sleep 600\n")
                                         .arg(pids, files.at(0), files.at(1), mark, AaptPath(), go));
    QPointer<ScanWorker> worker = fx.Start(aapt, false, false, 4);
    // Four runs at once: the gated one and two that hang are under way, and the first
    // file is reported (the worker flushes before it waits), so the gated second is in hand.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(mark) && ReadBytes(pids).count('\n') >= 4 && fx.reports.size() >= 2, 30000);
    // As in the sequential test, the stop is requested while the second file is still held at the
    // gate.
    worker->requestInterruption();
    WriteBytes(go, QByteArray());
    QTRY_VERIFY_WITH_TIMEOUT(fx.ended && worker.isNull(), 60000);
    QVERIFY(fx.error.isEmpty());

    // The file in hand is finished and reported; nothing ahead of it is.
    QCOMPARE(fx.reports, QList<ScanReport>({{0, 8, QString(), false},
                                         {0, 8, files.at(0), false},
                                         {1, 8, files.at(1), false},
                                         {2, 8, files.at(1), false}}));
    QCOMPARE(fx.Count(QStringLiteral("1")), qint64(2));
    QCOMPARE(fx.Count(QStringLiteral("FileName IN (?, ?)"),
                      {QFileInfo(files.at(0)).fileName(), QFileInfo(files.at(1)).fileName()}),
             qint64(2));
    // The runs that were ahead may have left nothing half stored: two rows, two icons, and a
    // database that passes its own check.
    QCOMPARE(fx.icons.connection().QueryValue(QStringLiteral("SELECT COUNT(1) FROM Icons")).toLongLong(), qint64(2));
    QCOMPARE(fx.catalogue.connection().QueryValue(QStringLiteral("PRAGMA integrity_check")).toString(),
             QStringLiteral("ok"));
    // No tool outlives the scan.
    for (const QByteArray &line : ReadBytes(pids).split('\n')) {
        if (line.isEmpty())
            continue;
        const pid_t pid = pid_t(line.toLongLong());
        // Signal 0 is not delivered and merely asks whether the process exists; ESRCH means it
        // does not. An ended child that nobody has waited for still exists in this sense, so the
        // tools must have been reaped as well as killed.
        QVERIFY2(::kill(pid, 0) != 0 && errno == ESRCH, line.constData());
    }
}

// One of six files hangs in the tool while the others go through. Four jobs and a limit of three
// seconds: the hanging file fails alone, and files that were ready earlier wait so that the
// reports keep the listing's order.
void TestScan::hangingToolAmongFastOnesTimesOut()
{
    ScanFixture fx;
    for (int i = 0; i < 6; ++i)
        fx.Apk(QStringLiteral("f%1.apk").arg(i), Recipe(QStringLiteral("com.f%1").arg(i), i + 1));
    const QStringList files = Catalogue::ListApkFiles({.Folder = fx.apps});
    const QString hanging = files.at(2);
    const QString aapt = fx.FakeAapt(QStringLiteral("if [ \"$3\" = '%1' ]; then exec sleep 600; fi\n"
                                                    "exec '%2' \"$@\"\n")
                                         .arg(hanging, AaptPath()));
    // Long enough for a real run on a busy machine, short for the hanging one.
    QVERIFY(fx.Scan(aapt, false, false, 4, 3));
    QVERIFY(fx.error.isEmpty());
    QCOMPARE(fx.reasons.keys(), QStringList{hanging});
    QVERIFY2(fx.reasons.value(hanging).contains(QStringLiteral("did not finish within 3 seconds")),
             qPrintable(fx.reasons.value(hanging)));
    QCOMPARE(fx.reports.size(), 8);
    // The report at position i + 1 belongs to file i, as the first is the opening one. Only the
    // third file is marked as failed.
    for (int i = 0; i < 6; ++i)
        QCOMPARE(fx.reports.at(i + 1), (ScanReport{i, 6, files.at(i), i == 2}));
    QCOMPARE(fx.Count(QStringLiteral("FileExists <> 0")), qint64(5));
    QCOMPARE(fx.Count(QStringLiteral("FileName = ?"), {QFileInfo(hanging).fileName()}), qint64(0));
}

void TestScan::bundleIsReadThroughItsBase_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("layout");
    QTest::newRow("apks: base.apk") << QStringLiteral("b.apks") << 0;
    QTest::newRow("xapk: base named in manifest.json") << QStringLiteral("b.XAPK") << 1;
    QTest::newRow("apkm: the one APK without a split attribute") << QStringLiteral("b.apkm") << 2;
    QTest::newRow("xapk: manifest.json too large to be one, base by its badging") << QStringLiteral("b.xapk") << 3;
}

// A bundle is a ZIP of a base APK and its splits. The row must describe the bundle as a file, with
// its own size, hash and date, and the app as the base's badging gives it. The four layouts are
// four ways of finding that base.
void TestScan::bundleIsReadThroughItsBase()
{
    QFETCH(QString, name);
    QFETCH(int, layout);
    ScanFixture fx;
    const SplitBuild parts(fx.tmp.path());
    const QString bundle = fx.apps + name;
    // The base stands between two splits, so taking the first or the last APK would be wrong.
    if (layout == 0) {
        WriteZip(bundle, {{QStringLiteral("split_config.fr.apk"), parts.fr},
                          {QStringLiteral("base.apk"), parts.base},
                          {QStringLiteral("split_config.de.apk"), parts.de}});
    } else if (layout == 1) {
        // The manifest's own label and version are not what the catalogue stores.
        const QByteArray manifest =
            "{\"package_name\":\"com.forged\",\"name\":\"Forged\",\"version_code\":\"99\",\"version_name\":\"9.9\","
            "\"split_apks\":[{\"file\":\"config.fr.apk\",\"id\":\"config.fr\"},{\"file\":\"com.b.apk\",\"id\":\"base\"}]}";
        WriteZip(bundle, {{QStringLiteral("manifest.json"), manifest},
                          {QStringLiteral("config.fr.apk"), parts.fr},
                          {QStringLiteral("com.b.apk"), parts.base},
                          {QStringLiteral("Android/obb/com.b/main.25.com.b.obb"), QByteArray(4096, 'o')}});
    } else if (layout == 3) {
        // Names a split as base, but past the size of any manifest: not read.
        const QByteArray manifest = "{\"split_apks\":[{\"file\":\"fr.apk\",\"id\":\"base\"}]}"
                                    + QByteArray((1 << 20) + 1, ' ');
        WriteZip(bundle, {{QStringLiteral("manifest.json"), manifest},
                          {QStringLiteral("fr.apk"), parts.fr},
                          {QStringLiteral("app.apk"), parts.base}});
    } else {
        // Nothing in the names points to the base here, so the APKs have to be looked into; the
        // base is the one that is no split.
        WriteZip(bundle, {{QStringLiteral("info.json"), "{}"},
                          {QStringLiteral("fr.apk"), parts.fr},
                          {QStringLiteral("app.apk"), parts.base},
                          {QStringLiteral("de.apk"), parts.de}});
    }
    fx.Apk(QStringLiteral("older.apk"), Recipe(QStringLiteral("com.b"), 20));

    for (int jobs : {1, 4}) {
        // Without this the second round would find the bundle unchanged and not read it, and four
        // jobs would not be tested.
        fx.catalogue.connection().Exec(QStringLiteral("DELETE FROM Apps"));
        QVERIFY(fx.Scan(AaptPath(), false, false, jobs));
        QVERIFY2(fx.error.isEmpty(), qPrintable(fx.error));
        QVERIFY2(fx.reasons.isEmpty(), qPrintable(fx.reasons.values().join(u'\n')));
        // The base was copied out for the tool to read; nothing of that may remain once the worker
        // is gone.
        QCOMPARE(ScratchFolders(), QStringList());

        // The bundle's own file, the base's badging.
        QCOMPARE(fx.Count(QStringLiteral("FileExists <> 0 AND FileName = ? AND FilePath = ? AND FileSize = ? "
                                         "AND FileHash = ? AND FileDate = ? AND PackageName = 'com.b' "
                                         "AND Label = 'Bundled' AND Version = '1.25' AND Revision = 25"),
                          {name, fx.apps, QFileInfo(bundle).size(), Md5Hex(bundle), Catalogue::FileDateText(bundle)}),
                 qint64(1));
        QVERIFY(fx.icons.HasIcon(QStringLiteral("com.b")));
        QVERIFY(fx.catalogue.IsFolderUnchanged({.Folder = fx.apps}));
        QMap<QString, QString> status;
        for (const AppRow &app : fx.catalogue.GetAppList({.Folder = fx.apps}))
            status.insert(app.FileName, AppStatusText(app.Status()));
        QCOMPARE(status.value(name), QStringLiteral("Latest"));
        QCOMPARE(status.value(QStringLiteral("older.apk")), QStringLiteral("Old"));
    }
}

void TestScan::bundleStatusesAndCleanUp()
{
    ScanFixture fx;
    const SplitBuild parts(fx.tmp.path());
    const QString bundle = fx.apps + QStringLiteral("b.apks");
    // The bundle's base is version 25 of com.b, and so is same.apk: a bundle and a plain APK are
    // weighed against each other like two plain files.
    WriteZip(bundle, {{QStringLiteral("base.apk"), parts.base}, {QStringLiteral("split_config.fr.apk"), parts.fr}});
    fx.Apk(QStringLiteral("same.apk"), Recipe(QStringLiteral("com.b"), 25));
    QVERIFY(fx.Scan());
    QVERIFY(fx.reasons.isEmpty());
    QStringList statuses;
    for (const AppRow &app : fx.catalogue.GetAppList({.Folder = fx.apps}))
        statuses << AppStatusText(app.Status());
    statuses.sort();
    QCOMPARE(statuses, QStringList({QStringLiteral("Duplicate"), QStringLiteral("Latest")}));

    // A newer plain APK makes the bundle old, and the clean-up moves it.
    QVERIFY(QFile::remove(fx.apps + QStringLiteral("same.apk")));
    fx.Apk(QStringLiteral("newer.apk"), Recipe(QStringLiteral("com.b"), 26));
    QVERIFY(fx.Scan());
    const AppRows list = fx.catalogue.GetAppList({.Folder = fx.apps});
    QMap<QString, QString> status;
    for (const AppRow &app : list)
        status.insert(app.FileName, AppStatusText(app.Status()));
    QCOMPARE(status.value(QStringLiteral("b.apks")), QStringLiteral("Old"));
    const QList<CleanUpMove> moved = CleanUpFiles(fx.catalogue, list, fx.apps);
    QCOMPARE(moved.size(), 1);
    QCOMPARE(moved.first().From, bundle);
    QVERIFY(moved.first().To.endsWith(QStringLiteral("b.apks")));
    QVERIFY(!QFile::exists(bundle));
    QVERIFY(QFile::exists(moved.first().To));
}

void TestScan::bundleWithoutReadableBaseFails_data()
{
    QTest::addColumn<int>("layout");
    QTest::addColumn<QString>("reason");
    QTest::newRow("no base") << 0 << QStringLiteral("holds no base APK");
    QTest::newRow("no APK at all") << 1 << QStringLiteral("holds no APK");
    QTest::newRow("base cut off") << 2 << QStringLiteral("aapt printed nothing");
    // The header declares 0xC0000000, that is 3221225472 bytes, about three times the limit. The
    // real base is small, so it is the declaration that leads to the refusal.
    QTest::newRow("ZIP bomb as base") << 3 << QStringLiteral("is larger than 1073741824 bytes");
    QTest::newRow("base holds more than it declares") << 6 << QStringLiteral("The base base.apk of");
    QTest::newRow("not a ZIP") << 4 << QStringLiteral("cannot be opened as a ZIP archive");
    QTest::newRow("manifest names a missing base") << 5 << QStringLiteral("has no entry gone.apk");
}

// Each layout is a bundle that yields no base for a different cause, and the reason reported must
// name that cause. The good APK beside it is stored, and no copied-out file stays behind.
void TestScan::bundleWithoutReadableBaseFails()
{
    QFETCH(int, layout);
    QFETCH(QString, reason);
    ScanFixture fx;
    const SplitBuild parts(fx.tmp.path());
    const QString bundle = fx.apps + QStringLiteral("bad.xapk");
    switch (layout) {
    case 0:
        WriteZip(bundle, {{QStringLiteral("split_config.fr.apk"), parts.fr}, {QStringLiteral("split_config.de.apk"), parts.de}});
        break;
    case 1:
        WriteZip(bundle, {{QStringLiteral("readme.txt"), "no packages here"}});
        break;
    case 2:
        // The archive is whole and its entry can be copied out, but the APK inside is half a file.
        // This failure therefore comes from aapt and not from opening the bundle.
        WriteZip(bundle, {{QStringLiteral("base.apk"), parts.base.left(parts.base.size() / 2)}});
        break;
    case 3:
        WriteZip(bundle, {{QStringLiteral("base.apk"), parts.base}});
        DeclareSize(bundle, "base.apk", 0xC0000000u);
        break;
    case 6:
        WriteZip(bundle, {{QStringLiteral("base.apk"), parts.base}});
        // Declares far less than the entry unpacks to, so a copy that stopped at the declared size
        // would hand the tool a cut base.
        DeclareSize(bundle, "base.apk", 1000);
        break;
    case 4:
        WriteBytes(bundle, "PK but no archive");
        break;
    case 5:
        // The archive does hold a usable APK, but the manifest names another file as base, and the
        // reason must speak of that one.
        WriteZip(bundle, {{QStringLiteral("manifest.json"), "{\"split_apks\":[{\"file\":\"gone.apk\",\"id\":\"base\"}]}"},
                          {QStringLiteral("x.apk"), parts.base}});
        break;
    }
    fx.Apk(QStringLiteral("good.apk"), Recipe(QStringLiteral("com.good"), 1));
    QVERIFY(fx.Scan());
    QVERIFY2(fx.error.isEmpty(), qPrintable(fx.error));
    QCOMPARE(fx.reasons.keys(), QStringList({bundle}));
    QVERIFY2(fx.reasons.value(bundle).contains(reason), qPrintable(fx.reasons.value(bundle)));
    QCOMPARE(fx.Count(QStringLiteral("FileName = 'bad.xapk'")), qint64(0));
    QCOMPARE(fx.Count(QStringLiteral("FileExists <> 0 AND FileName = 'good.apk'")), qint64(1));
    QCOMPARE(ScratchFolders(), QStringList());
}

void TestScan::staleScratchFoldersAreRemoved()
{
    // Names of a process that is gone (no process has so high an id) and of a live one.
    const QDir temp(QDir::tempPath());
    // Five folders to tell apart by name, kind and permissions. The number in a name is a process
    // id: id 1 always belongs to a running process, while the high ones belong to none.
    const QString prefix = BundleScratch::FolderPrefix();
    const QString stale = prefix + QStringLiteral("999999999-Ab12Cd");
    const QString live = prefix + QStringLiteral("1-Ab12Cd");
    const QString linked = prefix + QStringLiteral("999999998-Ab12Cd");
    const QString open = prefix + QStringLiteral("999999997-Ab12Cd");
    const QString mixed = prefix + QStringLiteral("999999996-Ab12Cd");
    // Clears what a run that failed midway may have left. The link has to be removed first as a
    // link, because removing recursively is meant for real folders.
    for (const QString &name : {stale, live, linked, open, mixed}) {
        QFile::remove(temp.filePath(name)); // a link left by an earlier run
        QDir(temp.filePath(name)).removeRecursively();
    }
    // Access for the owner alone is what marks a folder as one of this program's own; the folder
    // called open is made without this step on purpose.
    const auto makePrivate = [&](const QString &name) {
        QVERIFY(temp.mkpath(name));
        QVERIFY(QFile::setPermissions(temp.filePath(name), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    };
    makePrivate(stale);
    WriteBytes(temp.filePath(stale + QStringLiteral("/base-0.apk")), "left over");
    makePrivate(live);
    // Somebody's folder behind a link named like a crashed scan's: never entered.
    QTemporaryDir victim;
    QVERIFY(victim.isValid());
    WriteBytes(victim.filePath(QStringLiteral("base-0.apk")), "keep");
    WriteBytes(victim.filePath(QStringLiteral("notes.txt")), "keep");
    QVERIFY(QFile::link(victim.path(), temp.filePath(linked)));
    // A folder this program did not make (readable by others) stays whole.
    QVERIFY(temp.mkpath(open));
    WriteBytes(temp.filePath(open + QStringLiteral("/base-0.apk")), "keep");
    // In one of ours, only the bases go: a link named like one goes, not its target.
    makePrivate(mixed);
    QVERIFY(QFile::link(victim.filePath(QStringLiteral("notes.txt")), temp.filePath(mixed + QStringLiteral("/base-1.apk"))));
    WriteBytes(temp.filePath(mixed + QStringLiteral("/other.txt")), "keep");

    ScanFixture fx;
    // The folder of APKs is empty, so removing stale folders does not depend on there being a
    // bundle to read.
    QVERIFY(fx.Scan());
    QVERIFY(!temp.exists(stale));
    QVERIFY(temp.exists(live));
    QCOMPARE(ReadBytes(victim.filePath(QStringLiteral("base-0.apk"))), QByteArray("keep"));
    QCOMPARE(ReadBytes(victim.filePath(QStringLiteral("notes.txt"))), QByteArray("keep"));
    QCOMPARE(ReadBytes(temp.filePath(open + QStringLiteral("/base-0.apk"))), QByteArray("keep"));
    // Asks for the link itself. exists() would follow it to its target and could not tell a
    // removed link from a broken one.
    QVERIFY(!QFileInfo(temp.filePath(mixed + QStringLiteral("/base-1.apk"))).isSymLink());
    QCOMPARE(ReadBytes(temp.filePath(mixed + QStringLiteral("/other.txt"))), QByteArray("keep"));

    // What was rightly left alone is removed here. The link goes through QFile::remove, which
    // takes away the link and not the folder it leads to.
    QVERIFY(QDir(temp.filePath(live)).removeRecursively());
    QVERIFY(QFile::remove(temp.filePath(linked)));
    QVERIFY(QDir(temp.filePath(open)).removeRecursively());
    QVERIFY(QDir(temp.filePath(mixed)).removeRecursively());
}

void TestScan::cancelledBundleScanLeavesNoBase_data()
{
    QTest::addColumn<int>("jobs");
    QTest::newRow("one job") << 1;
    QTest::newRow("read ahead") << 3;
}

void TestScan::cancelledBundleScanLeavesNoBase()
{
    QFETCH(int, jobs);
    ScanFixture fx;
    const SplitBuild parts(fx.tmp.path());
    // More bundles than jobs in both rows, so there is still work left when the scan is
    // interrupted.
    for (int i = 0; i < 4; ++i)
        WriteZip(fx.apps + QStringLiteral("b%1.apks").arg(i), {{QStringLiteral("base.apk"), parts.base}});
    const QString seen = fx.tmp.filePath(QStringLiteral("seen"));
    // Every run hangs on a copied-out base; only the cancel ends them.
    const QString aapt = fx.FakeAapt(QStringLiteral("echo \"$3\" >> '%1'\nexec sleep 600\n").arg(seen));
    QPointer<ScanWorker> worker = fx.Start(aapt, false, false, jobs);
    // Waits until all the jobs hang in the tool, each on a base already copied out. Interrupted
    // earlier, the scan might have had nothing to clear away.
    QTRY_VERIFY_WITH_TIMEOUT(ReadBytes(seen).count('\n') >= jobs, 30000);
    const QList<QByteArray> bases = ReadBytes(seen).trimmed().split('\n');
    // The bases must be there now; otherwise finding them gone afterwards would say nothing.
    for (const QByteArray &base : bases)
        QVERIFY2(QFile::exists(QString::fromUtf8(base)), base.constData());
    // The jobs of one scan share one temporary folder.
    QCOMPARE(ScratchFolders().size(), 1);
    worker->requestInterruption();
    QTRY_VERIFY_WITH_TIMEOUT(fx.ended && worker.isNull(), 60000);
    QVERIFY(fx.error.isEmpty());
    QCOMPARE(ScratchFolders(), QStringList());
    for (const QByteArray &base : bases)
        QVERIFY(!QFile::exists(QString::fromUtf8(base)));
    QCOMPARE(fx.Count(QStringLiteral("1")), qint64(0));
}

void TestScan::bundleWorkIsBounded_data()
{
    QTest::addColumn<int>("entries");
    QTest::addColumn<bool>("overlapping");
    QTest::addColumn<qint64>("maxCopied");
    QTest::addColumn<int>("maxTried");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<int>("runs");
    const qint64 copied = MaxBundleCopiedBytes;
    const int tried = MaxBundleApksTried;
    QTest::newRow("30 central entries on one deflated entry")
        << 30 << true << copied << tried << QStringLiteral("holds no base APK") << 1;
    // Five APKs with a limit of three: three runs of the tool, then the refusal.
    QTest::newRow("more APKs than are tried") << 5 << false << copied << 3 << QStringLiteral("holds more than 3 APKs") << 3;
    QTest::newRow("more bytes than are copied out")
        << 5 << false << qint64(5 << 20) / 2 << tried << QStringLiteral("would copy out more than 2621440 bytes") << 2;
}

// Calls ExtractBase directly, with limits small enough to reach quickly. No entry is a real
// package, so the search goes on until a limit or the end stops it, and the script's log tells how
// many entries were copied out and tried.
void TestScan::bundleWorkIsBounded()
{
    QFETCH(int, entries);
    QFETCH(bool, overlapping);
    QFETCH(qint64, maxCopied);
    QFETCH(int, maxTried);
    QFETCH(QString, reason);
    QFETCH(int, runs);
    QTemporaryDir tmp;
    const QString bundle = tmp.filePath(QStringLiteral("bomb.apkm"));
    // Entries of a MiB that deflate to almost nothing.
    if (overlapping) {
        WriteOverlappingZip(bundle, entries, QByteArray(1 << 20, 'a'));
    } else {
        QList<QPair<QString, QByteArray>> list;
        // A different letter for each entry, so no two have the same contents and all of them
        // count as separate work.
        for (int i = 0; i < entries; ++i)
            list.append({QStringLiteral("a%1.apk").arg(i), QByteArray(1 << 20, char('a' + i))});
        WriteZip(bundle, list);
    }
    const QString seen = tmp.filePath(QStringLiteral("seen"));
    // No entry is a package: every one is tried.
    const QString aapt = FakeAapt(tmp.path(), QStringLiteral("echo \"$3\" >> '%1'\n").arg(seen));
    BundleScratch scratch(tmp.path());
    // Stays empty if nothing is thrown, and the check of the reason then fails.
    QString error;
    try {
        scratch.ExtractBase(bundle, aapt, 0, {}, {}, 0, {MaxBundleBaseBytes, maxCopied, maxTried});
    } catch (const FileError &e) {
        error = e.message();
    }
    QVERIFY2(error.contains(reason), qPrintable(error));
    QCOMPARE(ReadBytes(seen).count('\n'), runs);
    // The scratch object still lives here, so its folder exists. It must be empty already: each
    // copy tried is removed at once and not just at the end.
    QCOMPARE(QDir(scratch.Path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
}

// Three ways of running short of room on a file system of 4 MiB. With two inodes, the mount's root
// and the temporary folder use up both and the base's file cannot be made. A base of 2500 KiB
// would fit by itself but exceeds its share. Four bases of 1500 KiB need 6000 KiB together, more
// than there is, so some must wait until others are read, and none may fail.
void TestScan::scratchSpaceIsBounded_data()
{
    QTest::addColumn<QString>("options");
    QTest::addColumn<int>("bundles");
    QTest::addColumn<int>("baseKiB");
    QTest::addColumn<QString>("reason"); // of every bundle; empty: all are stored
    QTest::newRow("no room for the base's file")
        << QStringLiteral("size=4m,nr_inodes=2") << 1 << 100 << QStringLiteral("No space left on device");
    QTest::newRow("base larger than its share of the free space")
        << QStringLiteral("size=4m") << 1 << 2500 << QStringLiteral("in the temporary folder");
    QTest::newRow("bases that do not fit together wait for their turn") << QStringLiteral("size=4m") << 4 << 1500 << QString();
}

void TestScan::scratchSpaceIsBounded()
{
    QFETCH(QString, options);
    QFETCH(int, bundles);
    QFETCH(int, baseKiB);
    QFETCH(QString, reason);
    Tmpfs tmpfs(options + QStringLiteral(",mode=0700"));
    if (!tmpfs.mounted)
        QSKIP(qPrintable(QStringLiteral("cannot mount a tmpfs here (%1)").arg(tmpfs.why)));
    ScanFixture fx;
    ApkRecipe recipe = Recipe(QStringLiteral("com.big"), 1);
    // Random bytes: neither the package nor the bundle makes them smaller.
    recipe.asset.resize(baseKiB * 1024);
    // A fixed seed gives the same bytes in each run. The length is a multiple of four, so filling
    // it as 32-bit numbers covers it fully.
    QRandomGenerator(7).fillRange(reinterpret_cast<quint32 *>(recipe.asset.data()), recipe.asset.size() / 4);
    const QString apk = fx.tmp.filePath(QStringLiteral("big.apk"));
    BuildApk(apk, recipe);
    const QByteArray base = ReadBytes(apk);
    QStringList names;
    for (int i = 0; i < bundles; ++i) {
        names << fx.apps + QStringLiteral("b%1.apks").arg(i);
        // Empty files come first, to settle the folder's order before their contents are chosen by
        // that order.
        WriteBytes(names.last(), QByteArray());
    }
    fx.Apk(QStringLiteral("good.apk"), Recipe(QStringLiteral("com.good"), 1));
    // Files are read in the folder's order. Bundles earlier in it get longer
    // central directories and take longer to open, so later ones start copying
    // first and the file stored next comes to room that they hold. Written in
    // place, which keeps the order.
    const QString zip = fx.tmp.filePath(QStringLiteral("bundle.zip"));
    int later = bundles;
    for (const QString &file : Catalogue::ListApkFiles({.Folder = fx.apps})) {
        if (!names.contains(file))
            continue;
        QList<QPair<QString, QByteArray>> entries{{QStringLiteral("base.apk"), base}};
        // With four bundles the first in the listing gets 60000 empty entries, the next 40000,
        // then 20000, and the last none.
        const int entriesAhead = --later * 20000;
        for (int pad = 0; pad < entriesAhead; ++pad)
            entries.append({QStringLiteral("p%1").arg(pad), QByteArray()});
        WriteZip(zip, entries);
        WriteBytes(file, ReadBytes(zip));
    }
    // Shows that the listing contained all the bundles; one that was missed would have stayed an
    // empty file.
    QCOMPARE(later, 0);
    {
        // Limited to the scan. The fixture's own folder was made before, so it lies outside the
        // small file system and takes no room there.
        const TempDirAt temp(tmpfs.dir.path());
        QVERIFY(fx.Scan(AaptPath(), false, false, 4));
    }
    QVERIFY2(fx.error.isEmpty(), qPrintable(fx.error));
    QCOMPARE(fx.Count(QStringLiteral("FileExists <> 0 AND FileName = 'good.apk'")), qint64(1));
    if (reason.isEmpty()) {
        QVERIFY2(fx.reasons.isEmpty(), qPrintable(fx.reasons.values().join(u'\n')));
        QCOMPARE(fx.Count(QStringLiteral("FileExists <> 0 AND PackageName = 'com.big'")), qint64(bundles));
    } else {
        QCOMPARE(fx.reasons.keys(), names);
        for (const QString &name : std::as_const(names))
            QVERIFY2(fx.reasons.value(name).contains(reason), qPrintable(fx.reasons.value(name)));
    }
    QCOMPARE(QDir(tmpfs.dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
}

// A write cut short sets no error: the reason is that of the write after it.
void TestScan::baseCutShortTellsWhy()
{
    // The bundle itself is over the limit set further down, so it must be written before the limit
    // is lowered.
    QTemporaryDir tmp;
    const QString bundle = tmp.filePath(QStringLiteral("b.apks"));
    // 1.5 MiB that do not deflate, copied a MiB at a time.
    QByteArray bytes(3 << 19, Qt::Uninitialized);
    QRandomGenerator(7).fillRange(reinterpret_cast<quint32 *>(bytes.data()), bytes.size() / 4);
    WriteZip(bundle, {{QStringLiteral("base.apk"), bytes}});
    BundleScratch scratch(tmp.path());
    // Files end at 1.25 MiB: the second write is cut short.
    struct rlimit saved;
    QCOMPARE(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    struct rlimit cut = saved;
    // 1310720 bytes. Of the 1572864 to copy, the first write takes 1048576, the second gets just
    // 262144 in, and the one after it fails with the real error. Only the soft limit is lowered,
    // as a lowered hard one could not be raised again without privileges.
    cut.rlim_cur = std::min<rlim_t>(saved.rlim_max, 5 << 18);
    // By default this signal ends the process when a write passes the limit. Ignored, the write
    // returns EFBIG instead, which is the reason looked for below.
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    QCOMPARE(::setrlimit(RLIMIT_FSIZE, &cut), 0);
    QString error;
    try {
        scratch.ExtractBase(bundle, AaptPath(), 0, {}, {});
    } catch (const FileError &e) {
        error = e.message();
    }
    ::setrlimit(RLIMIT_FSIZE, &saved);
    // The signal's old handling comes back after the limit is lifted, and both happen before the
    // checks, which may leave the function early.
    std::signal(SIGXFSZ, previous);
    QVERIFY2(error.startsWith(QStringLiteral("Cannot write ")), qPrintable(error));
    QVERIFY2(error.endsWith(QString::fromLocal8Bit(std::strerror(EFBIG))), qPrintable(error));
    QCOMPARE(QDir(scratch.Path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
}

void TestScan::withoutTemporaryFolderOnlyBundlesFail()
{
    ScanFixture fx;
    const SplitBuild parts(fx.tmp.path());
    const QString bundle = fx.apps + QStringLiteral("b.apks");
    WriteZip(bundle, {{QStringLiteral("base.apk"), parts.base}});
    fx.Apk(QStringLiteral("good.apk"), Recipe(QStringLiteral("com.good"), 1));
    const QByteArray saved = qgetenv("TMPDIR");
    const bool had = qEnvironmentVariableIsSet("TMPDIR");
    // A file where the temporary folder should be.
    WriteBytes(fx.tmp.filePath(QStringLiteral("not-a-folder")), "x");
    // Set after the fixture and the parts have been made, because those need a working temporary
    // folder themselves.
    qputenv("TMPDIR", QFile::encodeName(fx.tmp.filePath(QStringLiteral("not-a-folder"))));
    // The result is kept and checked later: a failing QVERIFY returns at once and would leave
    // TMPDIR wrong for the tests that follow.
    const bool scanned = fx.Scan();
    if (had)
        qputenv("TMPDIR", saved);
    else
        qunsetenv("TMPDIR");
    QVERIFY(scanned);
    QVERIFY2(fx.error.isEmpty(), qPrintable(fx.error));
    // Plain APKs are read where they lie and need no temporary folder, so the missing one costs
    // the scan its bundles and nothing else.
    QCOMPARE(fx.reasons.keys(), QStringList({bundle}));
    QVERIFY2(fx.reasons.value(bundle).startsWith(QStringLiteral("Cannot make a temporary folder in ")),
             qPrintable(fx.reasons.value(bundle)));
    QCOMPARE(fx.Count(QStringLiteral("FileExists <> 0 AND FileName = 'good.apk'")), qint64(1));
}


// Opens a database whose Apps table lacks the columns for a file's facts, such as VersionCode and
// SigningSchemes. The rows must survive, the new columns begin as NULL, and the next scan reads
// the file once to fill them. It does not use ScanFixture, which would open the catalogue before
// the old table could be made.
void TestScan::earlierLayoutKeepsRowsAndGetsFactsOnce()
{
    QTemporaryDir tmp;
    const QString apps = tmp.filePath(QStringLiteral("apps/"));
    ApkRecipe recipe = Recipe(QStringLiteral("com.a"), 3);
    recipe.nativeAbis = {QStringLiteral("x86_64")};
    const QString apk = apps + QStringLiteral("a.apk");
    BuildApk(apk, recipe);
    const QString folderText = Catalogue::FolderText(apps);
    {
        // The layout before the file's facts were kept, made by the statements of then.
        Sqlite::Connection old;
        // The connection closes at the end of this block, so the old database is complete and free
        // when Catalogue opens it.
        old.Open(tmp.filePath(QStringLiteral("FileInfo.db3")));
        for (const char *statement : {
                 "CREATE TABLE IF NOT EXISTS Apps( Id INTEGER PRIMARY KEY, Label VARCHAR(200), Version VARCHAR(30), "
                 "Revision INTEGER, PackageName VARCHAR(200), Category INTEGER, Widget BOOLEAN DEFAULT 0, "
                 "Wallpaper BOOLEAN DEFAULT 0, aapt TEXT, IconLocation VARCHAR(200), FileName VARCHAR(300), "
                 "FilePath VARCHAR(300), FileHash CHAR(32), FileSize INTEGER, FileDate CHAR(19), "
                 "FileExists BOOLEAN DEFAULT 0, DateCreated DATETIME DEFAULT CURRENT_TIMESTAMP);",
                 "CREATE TABLE IF NOT EXISTS DbVersion(Version INTEGER);",
                 "INSERT INTO DbVersion(Version) VALUES (47);",
                 "CREATE INDEX IF NOT EXISTS IdxAppsFileHash ON Apps(FileHash);"})
            old.Exec(QString::fromLatin1(statement));
        const QString insert = QStringLiteral(
            "INSERT INTO Apps(Id, Label, Version, Revision, PackageName, FileName, FilePath, FileHash, FileSize, "
            "FileDate, FileExists) VALUES (?, 'App', '1.3', 3, 'com.a', ?, ?, ?, ?, ?, ?)");
        // Hash, size and date match the file on disk, so nothing but the missing facts can be a
        // reason to read it again. The second row, Id 11, stands for a file that is gone and has
        // no facts to gain.
        BoundQuery(old, insert, {10, QStringLiteral("a.apk"), folderText, FileHashText(apk), QFileInfo(apk).size(),
                                 Catalogue::FileDateText(apk), 1});
        BoundQuery(old, insert, {11, QStringLiteral("gone.apk"), folderText, QStringLiteral("0").repeated(32), 5,
                                 QStringLiteral("2020-01-01 00:00:00"), 0});
    }

    Catalogue catalogue(tmp.path());
    const auto count = [&](const QString &where) {
        return BoundQuery(catalogue.connection(), QStringLiteral("SELECT COUNT(1) FROM Apps WHERE ") + where).toLongLong();
    };
    QCOMPARE(count(QStringLiteral("1")), qint64(2));
    QCOMPARE(count(QStringLiteral("Id = 10 AND FileExists = 1 AND VersionCode IS NULL AND SigningSchemes IS NULL")),
             qint64(1));
    // The stored number stays as it was, although columns have been added.
    QCOMPARE(BoundQuery(catalogue.connection(), QStringLiteral("SELECT Version FROM DbVersion")).toLongLong(),
             qint64(47));
    QCOMPARE(catalogue.GetAppList({.Folder = apps}).size(), 1);
    // Unchanged, but without its facts: the folder must be scanned, and the file read.
    QVERIFY(!catalogue.IsFolderUnchanged({.Folder = apps}));
    QVERIFY(!catalogue.IsFileUnchanged(apk, false));

    // The tool notes each file it reads.
    const QString log = tmp.filePath(QStringLiteral("read.log"));
    const QString aapt = FakeAapt(tmp.path(), QStringLiteral("echo \"$3\" >> '%1'\nexec '%2' \"$@\"\n").arg(log, AaptPath()));
    // A small counterpart of ScanFixture::Scan without progress reports. It too waits until the
    // worker has freed itself.
    const auto scan = [&] {
        bool ended = false;
        QPointer<ScanWorker> worker = new ScanWorker(apps, false, tmp.path(), aapt, false, 0, 1);
        QObject::connect(worker, &QThread::finished, worker, [&ended] { ended = true; });
        worker->start();
        return QTest::qWaitFor([&] { return ended && worker.isNull(); }, 120000);
    };
    const auto reads = [&] {
        QFile file(log);
        return file.open(QIODevice::ReadOnly) ? file.readAll().count('\n') : 0;
    };
    // The first round reads the file and fills in its facts. The second must find it unchanged, so
    // the log still holds one line after it.
    for (int round = 1; round <= 2; ++round) {
        QVERIFY(scan());
        // Read once, into its own row; the other row stays.
        QCOMPARE(reads(), 1);
        QCOMPARE(count(QStringLiteral("1")), qint64(2));
        const AppRows list = catalogue.GetAppList({.Folder = apps});
        QCOMPARE(list.size(), 1);
        const AppRow &row = list.first();
        // The same Id as before: the facts were added to the old row, not stored in a new one.
        QCOMPARE(row.Id, 10);
        QCOMPARE(row.Revision, 3);
        QCOMPARE(row.VersionCode, std::optional<qint64>(3));
        QCOMPARE(row.MinSdk, std::optional<int>(1));
        QCOMPARE(row.Abis, QStringList{QStringLiteral("x86_64")});
        QCOMPARE(row.SigningSchemes, QStringLiteral("unsigned"));
        QVERIFY(row.Signer.isEmpty());
        QVERIFY(catalogue.IsFolderUnchanged({.Folder = apps}));
    }
}

// A core application is enough: it supplies the event loop that the worker's queued and blocking
// signals need, without a display. The generated meta-object code is included below because the
// class with Q_OBJECT is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(TestScan)
#include "tst_scan.moc"
