/*
 * Checks how a file name's last extension, in whatever letter case, decides its package kind,
 * whether it is a bundle, and the extension it gets on a rename. An unknown kind gives an empty
 * string and falls back to .apk.
 */
#include "catalogue/package_files.h"

#include <QTest>

class TestPackageFiles : public QObject
{
    Q_OBJECT

private slots:
    void kinds_data();
    void kinds();
};

void TestPackageFiles::kinds_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("bundle");
    QTest::addColumn<QString>("extension");
    QTest::newRow("apk") << "a.apk" << "apk" << false << ".apk";
    QTest::newRow("upper case") << "A.APK" << "apk" << false << ".apk";
    QTest::newRow("apks") << "a.apks" << "apks" << true << ".apks";
    QTest::newRow("xapk in mixed case") << "a.XApk" << "xapk" << true << ".xapk";
    QTest::newRow("apkm") << "b.1.apkm" << "apkm" << true << ".apkm";
    // Only .zip is looked at, so the .apks before it does not make this a bundle.
    QTest::newRow("last extension counts") << "a.apks.zip" << "" << false << ".apk";
    QTest::newRow("no extension") << "apk" << "" << false << ".apk";
    QTest::newRow("only a dot") << "a." << "" << false << ".apk";
    // The last dot lies before the slash and belongs to the folder, so readme has no extension.
    QTest::newRow("folder with a dot") << "x.apk/readme" << "" << false << ".apk";
}

void TestPackageFiles::kinds()
{
    QFETCH(QString, fileName);
    QFETCH(QString, kind);
    QFETCH(bool, bundle);
    QFETCH(QString, extension);
    QCOMPARE(PackageFileKind(fileName), kind);
    QCOMPARE(IsBundleFile(fileName), bundle);
    // A rename keeps a bundle's kind; anything else becomes a plain ".apk".
    QCOMPARE(PackageFileExtension(fileName), extension);
}

QTEST_GUILESS_MAIN(TestPackageFiles)
#include "tst_package_files.moc"
