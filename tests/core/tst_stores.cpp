/*
 * Runs Stores against temporary folders holding built APK files, from badging to the rows, icons
 * and package lists read back. Each test makes its own folder first, so it starts without
 * databases. Badging has to be stored before a list is read, either directly through StoreBadging
 * or by a ScanWorker given the same folder.
 */
#include "stores.h"

#include "catalogue/badging.h"
#include "catalogue/scan_worker.h"
#include "common/errors.h"
#include "fixtures/apk_builder.h"

#include <QFile>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

class TestStores : public QObject
{
    Q_OBJECT

private slots:
    void rowsCarryIconsAndStoreFields();
    void optionalStoresLeaveFolderAlone();
    void packagesToFetch();
    void workerWritesReachTheFrontEndsConnections();
};

void TestStores::rowsCarryIconsAndStoreFields()
{
    // A front end that only creates the stores gets rows with icons and store details:
    // the wiring is not its to forget.
    QTemporaryDir tmp;
    const QString apps = tmp.filePath(QStringLiteral("apps/"));
    ApkRecipe recipe;
    recipe.package = QStringLiteral("com.example.pad");
    BuildApk(apps + QStringLiteral("pad.apk"), recipe);

    Stores stores(tmp.path());
    stores.catalogue().StoreBadging(apps + QStringLiteral("pad.apk"),
                                    RunBadging(AaptPath(), apps + QStringLiteral("pad.apk")));
    StoreInfo info;
    info.PackageName = recipe.package;
    info.Label = QStringLiteral("Pad Pro");
    info.RatingValue = QStringLiteral("4.3");
    // Store details reach the row by package name alone, which is why info takes it from the
    // recipe; no other call links the two.
    stores.storeDetails().SaveStoreInfo(info);

    const AppRows rows = stores.catalogue().GetAppList({.Folder = apps});
    QCOMPARE(rows.size(), 1);
    // The icon store the catalogue filled gives the list its icon.
    QVERIFY(stores.icons().LoadListIcons({rows.first().PackageName}, 16).contains(recipe.package));
    QCOMPARE(rows.first().PlayLabel, QStringLiteral("Pad Pro"));
    // The rating is saved as text and comes back as a number. Optionals are compared with plain
    // equality, so "4.3" has to parse to exactly the double 4.3.
    QCOMPARE(rows.first().PlayRatingValue, std::optional<double>(4.3));
    QVERIFY(stores.HasScreenshots() && stores.HasSettings());
    QCOMPARE(QFileInfo(stores.screenshots().DatabaseFile()).dir(), QDir(tmp.path()));
    QCOMPARE(QFileInfo(stores.settings().FileName()).dir(), QDir(tmp.path()));
}

void TestStores::optionalStoresLeaveFolderAlone()
{
    QTemporaryDir tmp;
    {
        Stores stores(tmp.path(), {.Screenshots = false, .Settings = false, .CaFile = {}});
        QVERIFY(!stores.HasScreenshots());
        QVERIFY(!stores.HasSettings());
        // Asking for a store that was switched off throws, so callers have to test HasScreenshots
        // or HasSettings first.
        QVERIFY_THROWS_EXCEPTION(QuillboxError, stores.screenshots());
        QVERIFY_THROWS_EXCEPTION(QuillboxError, stores.settings());
    }
    QVERIFY(QFile::exists(tmp.filePath(QStringLiteral("FileInfo.db3"))));
    QVERIFY(!QFile::exists(tmp.filePath(QStringLiteral("Screenshots.db3"))));

    // A broken settings file fails a start with settings; one without never reads it.
    QFile broken(tmp.filePath(QStringLiteral("settings.xml")));
    QVERIFY(broken.open(QIODevice::WriteOnly));
    broken.write("<CONFIG");
    broken.close();
    QVERIFY_THROWS_EXCEPTION(QuillboxError, Stores{tmp.path()});
    Stores reopened(tmp.path(), {.Screenshots = true, .Settings = false, .CaFile = {}});
    QVERIFY(reopened.HasScreenshots());
}

void TestStores::packagesToFetch()
{
    QCOMPARE(PackagesToFetch({QStringLiteral("com.b"), QStringLiteral("com.a"), QStringLiteral("com.b")}),
             QStringList({QStringLiteral("com.a"), QStringLiteral("com.b")}));

    // From a folder: each present file's package once, sorted; a file without one gives none.
    QTemporaryDir tmp;
    const QString apps = tmp.filePath(QStringLiteral("apps/"));
    Stores stores(tmp.path());
    // Two files share com.a to show duplicates merging, and com.m sits in a subfolder to tell the
    // flat list from the recursive one.
    struct { const char *file; const char *package; } files[] = {
        {"z.apk", "com.z"}, {"a1.apk", "com.a"}, {"a2.apk", "com.a"}, {"sub/m.apk", "com.m"}};
    for (const auto &f : files) {
        ApkRecipe recipe;
        recipe.package = QLatin1String(f.package);
        recipe.asset = QByteArray(f.file);
        const QString path = apps + QLatin1String(f.file);
        BuildApk(path, recipe);
        stores.catalogue().StoreBadging(path, RunBadging(AaptPath(), path));
    }
    // Two bytes are no archive that aapt could read, so the badging is written by hand, with a
    // label line but no package line.
    WriteBytes(apps + QStringLiteral("nameless.apk"), "PK");
    stores.catalogue().StoreBadging(apps + QStringLiteral("nameless.apk"),
                                    {QStringLiteral("application-label:'Nameless'")});
    // The four rows are z, a1, a2 and nameless, with sub/m.apk left out. Counting nameless here
    // proves that its absence below comes from the lacking package, not from a missing row.
    QCOMPARE(stores.catalogue().GetAppList({.Folder = apps}).size(), 4);
    QCOMPARE(PackagesToFetch(stores.catalogue(), apps, false), QStringList({QStringLiteral("com.a"), QStringLiteral("com.z")}));
    QCOMPARE(PackagesToFetch(stores.catalogue(), apps, true),
             QStringList({QStringLiteral("com.a"), QStringLiteral("com.m"), QStringLiteral("com.z")}));
}

void TestStores::workerWritesReachTheFrontEndsConnections()
{
    QTemporaryDir tmp;
    const QString apps = tmp.filePath(QStringLiteral("apps/"));
    ApkRecipe recipe;
    recipe.package = QStringLiteral("com.example.pad");
    BuildApk(apps + QStringLiteral("pad.apk"), recipe);
    Stores stores(tmp.path(), {.Screenshots = false, .Settings = false, .CaFile = {}});
    const auto count = [&] {
        return stores.catalogue().connection().QueryValue(QStringLiteral("SELECT COUNT(1) FROM Apps")).toLongLong();
    };
    // A long read of the front end holds its snapshot while the worker writes.
    stores.catalogue().connection().BeginRead();
    QCOMPARE(count(), 0);

    QString error;
    QPointer<ScanWorker> worker = new ScanWorker(apps, false, stores.WorkDir(), AaptPath(), false);
    // The message is copied when the thread finishes because the worker no longer exists once the
    // wait ends. Connecting before start means a quick finish cannot be missed.
    connect(worker, &QThread::finished, worker, [&] { error = worker->ErrorMessage(); });
    worker->start();
    // Nothing in this test deletes the worker, so the wait relies on its deletion after the run.
    // qWaitFor keeps events flowing, which the queued finished call needs; the limit is two
    // minutes.
    QVERIFY(QTest::qWaitFor([&] { return worker.isNull(); }, 120000));
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(count(), 0);

    // Until the read begun above ends, this connection sees the table as it was before the worker
    // ran, so the list would come back empty.
    stores.EndReads();
    const AppRows rows = stores.catalogue().GetAppList({.Folder = apps});
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.first().PackageName, recipe.package);
    // The icon went through the worker's own icon store connection.
    QVERIFY(stores.icons().LoadListIcons({recipe.package}, 16).contains(recipe.package));
}

QTEST_GUILESS_MAIN(TestStores)
#include "tst_stores.moc"
