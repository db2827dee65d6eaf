/*
 * Tests the reading of an Android package's facts from aapt's badging text, and of its signer from
 * the file's bytes. The parsing rules are driven by hand-written lines, then checked end to end on
 * APKs built here and on real APKs that may be absent. Signatures are checked on signing blocks
 * assembled byte by byte, on JAR signatures made with openssl and zip, and on real files. The
 * tests share one temporary folder and two certificates made before the first of them runs,
 * because rows embed those certificates and expect their fingerprints back as the signer.
 */
#include "catalogue/apk_facts.h"
#include "catalogue/apk_signature.h"
#include "catalogue/badging.h"
#include "fixtures/apk_builder.h"
#include "fixtures/shared_data.h"
#include "fixtures/signing_block.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

using namespace Qt::StringLiterals;

// Lets a table column hold a version code that may be unset, which is not the same as 0. The macro
// specialises a Qt template, so it has to stay at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(std::optional<qint64>)

namespace {

// Ids that go into a signing block through Pair and tell a reader which scheme a value belongs to.
// The rows below expect the pairs to be found in any order and a block of nothing but Padding to
// count as unsigned.
constexpr quint32 V2 = 0x7109871a;
constexpr quint32 V3 = 0xf05368c0;
constexpr quint32 V31 = 0x1b93ad61;
constexpr quint32 Padding = 0x42726577;

// The real APKs of ../shared/data beside the project's root, or empty when there are none.
QString SharedApks()
{
    return SharedDataFolder(QStringLiteral("apks"), QStringLiteral("signers.tsv"));
}

// One signer of a scheme block, its certificates first signer's own first; v3 and v3.1
// signers carry SDK ranges. Digests, signatures and key are stand-ins: nothing verifies them.
QByteArray Signer(const QList<QByteArray> &certificates, bool v3)
{
    // Lowest and highest SDK level, eight bytes in total. A v2 signer has no such field, so it
    // stays empty there and the same code lays out both forms.
    const QByteArray range = v3 ? Le32(24) + Le32(0x7fffffff) : QByteArray();
    // The order is that of the format: digests, certificates, the range for v3, then additional
    // attributes, of which there are none.
    const QByteArray signedData = Sequence({Le32(0x0103) + Prefixed("digest")}) + Sequence(certificates) + range
        + Sequence({});
    // A v3 signer repeats the range outside its signed data. The key comes last, four length bytes
    // and three letters, which is why a row below can cut it off with chopped(7).
    return Prefixed(signedData) + range + Sequence({Le32(0x0103) + Prefixed("signature")}) + Prefixed("key");
}

// Wraps whole signers as the value of one scheme's pair. An empty list gives a block that names a
// scheme but no signer, which the reader has to call damaged.
QByteArray SchemeBlock(const QList<QByteArray> &signers)
{
    return Sequence(signers);
}

// An archive of no entries with bytes before its empty central directory.
QByteArray ZipAfter(const QByteArray &before)
{
    // Signature, two disk numbers and two entry counts, the directory's size and offset, no comment.
    return before + Le32(0x06054b50) + QByteArray(8, '\0') + Le32(0) + Le32(quint32(before.size()))
        + QByteArray(2, '\0');
}

// The same with the ZIP64 records, whose offset the end record leaves to them.
QByteArray Zip64After(const QByteArray &before)
{
    // The empty directory takes no bytes, so the directory and the ZIP64 record start at the same
    // offset. That one number serves both the record's directory offset and the locator.
    const quint64 recordAt = quint64(before.size());
    // The 44 counts what follows the signature and the size field itself: 4 bytes of versions, 8
    // of disk numbers and four 8-byte fields, 4 + 8 + 32.
    QByteArray record = Le32(0x06064b50) + Le64(44) + QByteArray(4, '\0') + QByteArray(8, '\0');
    record += Le64(0) + Le64(0) + Le64(0) + Le64(recordAt);
    // The locator has to stand directly before the end record, since a reader looks for it at a
    // fixed distance back from there.
    const QByteArray locator = Le32(0x07064b50) + Le32(0) + Le64(recordAt) + Le32(1);
    // All-ones fields tell a reader that the true counts, size and offset are in the ZIP64 record.
    // A reader that took 0xffffffff as the offset would look far beyond this small file.
    const QByteArray end = Le32(0x06054b50) + QByteArray(8, '\xff') + Le32(0xffffffff) + Le32(0xffffffff)
        + QByteArray(2, '\0');
    return before + record + locator + end;
}

// Gives 64 lower-case hex digits, the form in which ApkSignature holds its signer, so results can
// be compared as plain strings.
QString Sha256(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// Runs a tool to its end and throws unless it exits normally with code 0, so that a failed
// preparation is not mistaken for a wrong result of the code under test.
void RunOrFail(const QString &program, const QStringList &args, const QString &dir)
{
    QProcess p;
    // With both channels merged, readAll below puts the tool's error output into the exception's
    // text.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.setWorkingDirectory(dir);
    p.start(program, args);
    // The wait comes first because exit status and code mean something only once the process has
    // finished. It also returns false when the program could not be started or takes longer than a
    // minute.
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        throw std::runtime_error(program.toStdString() + " failed: " + p.readAll().toStdString());
}

QByteArray ReadAll(const QString &path)
{
    // Throws instead of returning nothing, so that an unreadable file cannot pass for an empty
    // one.
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + path.toStdString());
    return f.readAll();
}

// A key and a self-signed certificate made by openssl: name.pem, name.key and the DER bytes.
QByteArray MakeCertificate(const QString &dir, const QString &name)
{
    // The key is written without a passphrase (-nodes) so that the later signing with it cannot
    // stop at a prompt. Two days of validity are enough, as each run makes new certificates.
    RunOrFail(u"openssl"_s,
              {u"req"_s, u"-x509"_s, u"-newkey"_s, u"ec"_s, u"-pkeyopt"_s, u"ec_paramgen_curve:prime256v1"_s,
               u"-nodes"_s, u"-keyout"_s, name + u".key"_s, u"-out"_s, name + u".pem"_s, u"-subj"_s,
               u"/CN="_s + name, u"-days"_s, u"2"_s},
              dir);
    // A signing block holds certificates as DER, and the signer's fingerprint is the hash of those
    // exact bytes, so the PEM form would not do for the rows. The PEM and the key stay in the
    // folder for jarSignatureMadeHere.
    RunOrFail(u"openssl"_s, {u"x509"_s, u"-in"_s, name + u".pem"_s, u"-outform"_s, u"DER"_s, u"-out"_s, name + u".der"_s},
              dir);
    return ReadAll(dir + u'/' + name + u".der"_s);
}

} // namespace

// Qt Test runs the private slots in the order of their declaration, initTestCase before the
// others, and calls a slot named with _data first to fill the table of the test it belongs to. A
// new test needs its slot declared here to be run.
class TestApkFacts : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void parseLines_data();
    void parseLines();
    void codeNames_data();
    void codeNames();
    void splitAbis_data();
    void splitAbis();
    void bundleMergesAbisAndPermissions();
    void builtApkThroughAapt();
    void realBadging_data();
    void realBadging();
    void realSignatures_data();
    void realSignatures();
    void signingBlocks_data();
    void signingBlocks();
    void jarSignatureMadeHere_data();
    void jarSignatureMadeHere();
    void unreadableFiles_data();
    void unreadableFiles();

private:
    // Holds the certificates, built APKs and written blocks of the whole run, and is deleted with
    // the test object. Tests that write here use different file names or clear the file first.
    QTemporaryDir m_tmp;
    // DER bytes of two self-signed certificates. Two are needed so that a row can show which of
    // several signers, certificates or schemes was chosen.
    QByteArray m_certA;
    QByteArray m_certB;
};

void TestApkFacts::initTestCase()
{
    // A failure here stops the run before any other test, so the later tests can use AaptPath and
    // the certificates without checking them again.
    if (AaptPath().isEmpty())
        QFAIL("aapt is not installed");
    m_certA = MakeCertificate(m_tmp.path(), u"a"_s);
    m_certB = MakeCertificate(m_tmp.path(), u"b"_s);
}

// Each row gives badging lines and the whole set of facts expected from them, so a row about one
// field also pins down the defaults of the others.
void TestApkFacts::parseLines_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<std::optional<qint64>>("versionCode");
    QTest::addColumn<int>("minSdk");
    QTest::addColumn<int>("targetSdk");
    QTest::addColumn<QStringList>("abis");
    QTest::addColumn<QStringList>("permissions");
    QTest::addColumn<bool>("debuggable");

    const QString package = u"package: name='com.x' versionCode='42' versionName='1.0'"_s;
    // Unset, as opposed to 0: the version code expected where the lines give none that can be
    // read.
    const std::optional<qint64> none;
    QTest::newRow("full") << QStringList{package, u"sdkVersion:'21'"_s, u"targetSdkVersion:'33'"_s,
                                         u"uses-permission: name='android.permission.INTERNET'"_s,
                                         u"application: label='X' icon=''"_s, u"application-debuggable"_s,
                                         u"native-code: 'arm64-v8a' 'x86'"_s}
                          << std::optional<qint64>(42) << 21 << 33 << QStringList{u"arm64-v8a"_s, u"x86"_s}
                          << QStringList{u"android.permission.INTERNET"_s} << true;
    // Without any level lines the minimum is 1, and the target takes the value of the minimum.
    QTest::newRow("nothing: the platform's defaults") << QStringList{} << none << 1 << 1 << QStringList{}
                                                      << QStringList{} << false;
    QTest::newRow("no target is the minimum") << QStringList{package, u"sdkVersion:'19'"_s} << std::optional<qint64>(42)
                                              << 19 << 19 << QStringList{} << QStringList{} << false;
    // The two levels are not put in order or raised to fit each other: 27 and 26 come out as they
    // were written.
    QTest::newRow("minimum above target, as written")
        << QStringList{u"sdkVersion:'27'"_s, u"targetSdkVersion:'26'"_s} << none << 27 << 26 << QStringList{}
        << QStringList{} << false;
    // Q stands for level 29. The target falls back to the minimum after that translation, so it is
    // 29 as well.
    QTest::newRow("code name minimum, no target") << QStringList{u"sdkVersion:'Q'"_s} << none << 29 << 29
                                                  << QStringList{} << QStringList{} << false;
    QTest::newRow("code name target") << QStringList{u"sdkVersion:'21'"_s, u"targetSdkVersion:'Tiramisu'"_s} << none
                                      << 21 << 33 << QStringList{} << QStringList{} << false;
    // A name of the right shape that is not in the table must not fall back to 1, which would make
    // a preview build look like a very old one. It becomes UnreleasedSdk instead.
    QTest::newRow("unknown code name is newer than any release")
        << QStringList{u"sdkVersion:'21'"_s, u"targetSdkVersion:'Zebra'"_s} << none << 21 << UnreleasedSdk
        << QStringList{} << QStringList{} << false;
    // Neither 2x nor an empty value has the shape of a number or a code name, so the minimum is 1
    // and the target follows it. A reader that stopped at the first bad character would give 2.
    QTest::newRow("a level that is no number or name is unset")
        << QStringList{u"sdkVersion:'2x'"_s, u"targetSdkVersion:''"_s} << none << 1 << 1 << QStringList{}
        << QStringList{} << false;
    QTest::newRow("first sdk line counts") << QStringList{u"sdkVersion:'21'"_s, u"sdkVersion:'30'"_s} << none << 21
                                           << 21 << QStringList{} << QStringList{} << false;
    QTest::newRow("empty version code") << QStringList{u"package: name='com.x' versionCode='' versionName=''"_s}
                                        << none << 1 << 1 << QStringList{} << QStringList{} << false;
    QTest::newRow("version code no number") << QStringList{u"package: name='com.x' versionCode='1e3'"_s} << none << 1
                                            << 1 << QStringList{} << QStringList{} << false;
    // 4294967296 is 2 to the power of 32, the first value that 32 bits would cut down to 0, so
    // this row fails if the code is ever narrowed.
    QTest::newRow("version code beyond 32 bits")
        << QStringList{u"package: name='com.x' versionCode='4294967296'"_s} << std::optional<qint64>(4294967296LL) << 1
        << 1 << QStringList{} << QStringList{} << false;
    QTest::newRow("only the first package line")
        << QStringList{u"package: name='com.x' versionCode='7'"_s, u"package: name='com.y' versionCode='8'"_s}
        << std::optional<qint64>(7) << 1 << 1 << QStringList{} << QStringList{} << false;
    // The alt line comes first in the input, yet its ABIs come last in the result: x86 and x86_64
    // from native-code, then armeabi. The second x86 is dropped.
    QTest::newRow("alt native code after native code, each once")
        << QStringList{u"alt-native-code: 'armeabi' 'x86'"_s, u"native-code: 'x86' 'x86_64'"_s} << none << 1 << 1
        << QStringList{u"x86"_s, u"x86_64"_s, u"armeabi"_s} << QStringList{} << false;
    // Order is that of first appearance, and INTERNET, given in two spellings, is kept once. The
    // maxSdkVersion limit does not keep CAMERA out of the list.
    QTest::newRow("permission forms, each once in order")
        << QStringList{u"uses-permission: name='android.permission.CAMERA' maxSdkVersion='28'"_s,
                       u"uses-permission:'android.permission.INTERNET'"_s,
                       u"uses-permission-sdk-23: name='android.permission.READ_CONTACTS'"_s,
                       u"uses-permission: name='android.permission.INTERNET'"_s}
        << none << 1 << 1 << QStringList{}
        << QStringList{u"android.permission.CAMERA"_s, u"android.permission.INTERNET"_s,
                       u"android.permission.READ_CONTACTS"_s}
        << false;
    // aapt prints an ordinary uses-permission line for an implied permission too, followed by a
    // uses-implied-permission line that gives it away. The parser has to take such names out
    // again, which leaves INTERNET of the three.
    QTest::newRow("implied permissions are not requested ones")
        << QStringList{u"uses-permission: name='android.permission.INTERNET'"_s,
                       u"uses-permission: name='android.permission.WRITE_EXTERNAL_STORAGE'"_s,
                       u"uses-implied-permission: name='android.permission.WRITE_EXTERNAL_STORAGE' reason='targetSdkVersion < 4'"_s,
                       u"uses-permission: name='android.permission.READ_PHONE_STATE'"_s,
                       u"uses-implied-permission: name='android.permission.READ_PHONE_STATE' reason='targetSdkVersion < 4'"_s}
        << none << 1 << 1 << QStringList{} << QStringList{u"android.permission.INTERNET"_s} << false;
    // A label or activity name can contain any text, so searching the lines for the word would let
    // an app's label set the flag.
    QTest::newRow("debuggable only as its own line")
        << QStringList{u"application: label='application-debuggable' icon=''"_s,
                       u"launchable-activity: name='application-debuggable'"_s}
        << none << 1 << 1 << QStringList{} << QStringList{} << false;
}

void TestApkFacts::parseLines()
{
    QFETCH(QStringList, lines);
    const ApkFacts facts = ParseApkFacts(lines);
    QTEST(facts.VersionCode, "versionCode");
    QTEST(facts.MinSdk, "minSdk");
    QTEST(facts.TargetSdk, "targetSdk");
    QTEST(facts.Abis, "abis");
    QTEST(facts.Permissions, "permissions");
    QTEST(facts.Debuggable, "debuggable");
}

// An unset level means that the text is no code name at all, whereas a plausible but unknown name
// gives UnreleasedSdk. ParseApkFacts needs that difference: the first falls back to a default, the
// second must count as newer than any release.
void TestApkFacts::codeNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<std::optional<int>>("level");
    QTest::newRow("Q") << u"Q"_s << std::optional<int>(29);
    QTest::newRow("OMR1") << u"OMR1"_s << std::optional<int>(27);
    QTest::newRow("UpsideDownCake") << u"UpsideDownCake"_s << std::optional<int>(34);
    QTest::newRow("unknown") << u"Zebra"_s << std::optional<int>(UnreleasedSdk);
    QTest::newRow("lower case is no code name") << u"q"_s << std::optional<int>();
    QTest::newRow("empty") << QString() << std::optional<int>();
    QTest::newRow("punctuation") << u"Q'"_s << std::optional<int>();
}

void TestApkFacts::codeNames()
{
    QFETCH(QString, name);
    QTEST(CodeNameSdk(name), "level");
}

// File names spell ABIs with underscores, and the result is the platform's spelling. It cannot be
// a plain replacement of underscores: arm64_v8a becomes arm64-v8a, but x86_64 stays as it is. An
// empty result means that the name tells of no ABI.
void TestApkFacts::splitAbis_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("abi");
    QTest::newRow("config") << u"config.arm64_v8a.apk"_s << u"arm64-v8a"_s;
    QTest::newRow("split_config") << u"split_config.armeabi_v7a.apk"_s << u"armeabi-v7a"_s;
    QTest::newRow("in a folder") << u"splits/config.x86_64.apk"_s << u"x86_64"_s;
    QTest::newRow("bundletool's name") << u"base-x86.apk"_s << u"x86"_s;
    QTest::newRow("language") << u"config.en.apk"_s << QString();
    QTest::newRow("density") << u"split_config.xxhdpi.apk"_s << QString();
    QTest::newRow("base") << u"base.apk"_s << QString();
    QTest::newRow("ABI as the platform spells it is no file name") << u"config.arm64-v8a.apk"_s << QString();
    QTest::newRow("not an APK") << u"config.arm64_v8a.dm"_s << QString();
    // The ABI has to be the last part before .apk. A feature module may have one in its own name
    // without being a split for it.
    QTest::newRow("feature split with the ABI inside") << u"split_x86.feature.apk"_s << QString();
}

void TestApkFacts::splitAbis()
{
    QFETCH(QString, name);
    QTEST(AbiOfSplitName(name), "abi");
}

void TestApkFacts::bundleMergesAbisAndPermissions()
{
    ApkFacts base;
    base.VersionCode = 9;
    base.MinSdk = 24;
    base.TargetSdk = 34;
    base.Abis = {u"arm64-v8a"_s};
    base.Permissions = {u"android.permission.INTERNET"_s};
    // The split differs from the base in version, minimum and debuggable flag, so that the
    // comparisons below would notice if any of these leaked into the result.
    ApkFacts split;
    split.VersionCode = 10;
    split.MinSdk = 30;
    split.Abis = {u"x86_64"_s, u"arm64-v8a"_s};
    split.Permissions = {u"android.permission.CAMERA"_s, u"android.permission.INTERNET"_s};
    split.Debuggable = true;

    const ApkFacts merged = MergeApkFacts(
        base, {split}, {u"base.apk"_s, u"split_config.armeabi_v7a.apk"_s, u"config.x86_64.apk"_s, u"config.de.apk"_s});
    // The base names the package: its version and levels stay.
    QCOMPARE(merged.VersionCode, std::optional<qint64>(9));
    QCOMPARE(merged.MinSdk, 24);
    QCOMPARE(merged.TargetSdk, 34);
    QCOMPARE(merged.Debuggable, false);
    // arm64-v8a comes from the base and x86_64 from the split's facts. Of the file names,
    // armeabi_v7a adds one more, x86_64 is known by then and de is a language.
    QCOMPARE(merged.Abis, (QStringList{u"arm64-v8a"_s, u"x86_64"_s, u"armeabi-v7a"_s}));
    QCOMPARE(merged.Permissions, (QStringList{u"android.permission.INTERNET"_s, u"android.permission.CAMERA"_s}));
    // With nothing to merge, the base has to come back unchanged.
    QCOMPARE(MergeApkFacts(base, {}), base);
}

void TestApkFacts::builtApkThroughAapt()
{
    // The path from a manifest through BuildApk and RunBadging to ParseApkFacts shows that the
    // hand-written lines of parseLines match what the installed aapt prints.
    ApkRecipe recipe;
    recipe.versionCode = 305;
    recipe.debuggable = true;
    recipe.nativeAbis = {u"arm64-v8a"_s, u"x86"_s};
    // INTERNET is asked for twice and READ_CONTACTS by the element for SDK 23 and later, so the
    // rules for duplicates and spellings are met in aapt's own output.
    recipe.manifestExtra =
        u"  <uses-sdk android:minSdkVersion=\"21\" android:targetSdkVersion=\"30\"/>\n"
        "  <uses-permission android:name=\"android.permission.INTERNET\"/>\n"
        "  <uses-permission android:name=\"android.permission.CAMERA\" android:maxSdkVersion=\"28\"/>\n"
        "  <uses-permission-sdk-23 android:name=\"android.permission.READ_CONTACTS\"/>\n"
        "  <uses-permission android:name=\"android.permission.INTERNET\"/>\n"_s;
    const QString apk = m_tmp.filePath(u"built/native.apk"_s);
    BuildApk(apk, recipe);

    const ApkFacts facts = ParseApkFacts(RunBadging(AaptPath(), apk));
    QCOMPARE(facts.VersionCode, std::optional<qint64>(305));
    QCOMPARE(facts.MinSdk, 21);
    QCOMPARE(facts.TargetSdk, 30);
    QCOMPARE(facts.Abis, (QStringList{u"arm64-v8a"_s, u"x86"_s}));
    QCOMPARE(facts.Permissions, (QStringList{u"android.permission.INTERNET"_s, u"android.permission.CAMERA"_s,
                                             u"android.permission.READ_CONTACTS"_s}));
    QVERIFY(facts.Debuggable);
    // aapt packs no signature.
    const ApkSignature signature = ReadApkSignature(apk);
    QCOMPARE(signature.SchemeText(), u"unsigned"_s);
    QVERIFY(signature.Signer.isEmpty());

    // A code name minimum without a target: aapt then writes no target line at all.
    recipe.nativeAbis.clear();
    // The recipe is used again, so what the first APK set has to be reset here, or the checks for
    // no ABIs and no debug flag would fail.
    recipe.debuggable = false;
    recipe.manifestExtra = u"  <uses-sdk android:minSdkVersion=\"Q\"/>\n"_s;
    const QString preview = m_tmp.filePath(u"built/preview.apk"_s);
    BuildApk(preview, recipe);
    const ApkFacts previewFacts = ParseApkFacts(RunBadging(AaptPath(), preview));
    // The minimum comes from the code name Q, 29, and the target takes it over because there is no
    // line of its own.
    QCOMPARE(previewFacts.MinSdk, 29);
    QCOMPARE(previewFacts.TargetSdk, 29);
    QVERIFY(previewFacts.Abis.isEmpty());
    QVERIFY(!previewFacts.Debuggable);
    // aapt adds permissions for what it takes as an old target: the manifest asks for none.
    QVERIFY2(previewFacts.Permissions.isEmpty(), qPrintable(previewFacts.Permissions.join(u' ')));
}

void TestApkFacts::realBadging_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<std::optional<qint64>>("versionCode");
    QTest::addColumn<int>("minSdk");
    QTest::addColumn<int>("targetSdk");
    QTest::addColumn<QStringList>("abis");
    // A count of the permissions and not their names, unlike the column of the same name in
    // parseLines_data.
    QTest::addColumn<int>("permissions");
    QTest::addColumn<bool>("debuggable");
    QTest::newRow("golden v1") << u"golden-aligned-v1-out.apk"_s << std::optional<qint64>(10) << 23 << 23
                               << QStringList{u"armeabi"_s} << 0 << false;
    QTest::newRow("debuggable") << u"debuggable-boolean.apk"_s << std::optional<qint64>(10) << 7 << 25 << QStringList{}
                                << 0 << true;
    QTest::newRow("minimum above target") << u"apktool-issue1680.apk"_s << std::optional<qint64>(1) << 27 << 26
                                          << QStringList{} << 0 << true;
    QTest::newRow("empty version code") << u"apktool-issue1264.apk"_s << std::optional<qint64>() << 22 << 23
                                        << QStringList{} << 0 << true;
    QTest::newRow("permissions") << u"dnsfilter.android.apk"_s << std::optional<qint64>(1504801) << 14 << 29
                                 << QStringList{} << 7 << false;
}

void TestApkFacts::realBadging()
{
    // The real APKs are optional: without them each row is reported as skipped, not as passed or
    // failed.
    const QString dir = SharedApks();
    if (dir.isEmpty())
        QSKIP("The shared real APKs (../shared/data/apks) are not beside this checkout");
    QFETCH(QString, file);
    const ApkFacts facts = ParseApkFacts(RunBadging(AaptPath(), dir + u'/' + file));
    QTEST(facts.VersionCode, "versionCode");
    QTEST(facts.MinSdk, "minSdk");
    QTEST(facts.TargetSdk, "targetSdk");
    QTEST(facts.Abis, "abis");
    QTEST(int(facts.Permissions.size()), "permissions");
    QTEST(facts.Debuggable, "debuggable");
}

void TestApkFacts::realSignatures_data()
{
    // The schemes each file holds; apksigner's table names only those it verified with.
    // The signer is the first of signers.tsv unless given here.
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("schemes");
    QTest::addColumn<QString>("signer");
    // A marker that realSignatures replaces by the fingerprint from signers.tsv. It cannot be the
    // empty string, because that is the true expectation for an unsigned file.
    const QString listed = u"listed"_s;
    QTest::newRow("v1") << u"golden-aligned-v1-out.apk"_s << u"v1"_s << listed;
    QTest::newRow("v2") << u"golden-aligned-v2-out.apk"_s << u"v2"_s << listed;
    QTest::newRow("v3") << u"golden-aligned-v3-out.apk"_s << u"v3"_s << listed;
    QTest::newRow("v1 v2 v3") << u"golden-aligned-v1v2v3-out.apk"_s << u"v1+v2+v3"_s << listed;
    QTest::newRow("v3 rotation: the current signer") << u"golden-aligned-v3-lineage-out.apk"_s << u"v3"_s << listed;
    QTest::newRow("two signers: the first") << u"two-signers.apk"_s << u"v1+v2"_s << listed;
    QTest::newRow("v1 ECDSA") << u"v1-only-with-ecdsa-sha256-1.2.840.10045.4.3.2-p256.apk"_s << u"v1"_s << listed;
    QTest::newRow("v1 and v2, min above target") << u"apktool-issue1680.apk"_s << u"v1+v2"_s << listed;
    QTest::newRow("v1 and v2, debuggable") << u"debuggable-boolean.apk"_s << u"v1+v2"_s << listed;
    QTest::newRow("v1 real app") << u"ademar.textlauncher.apk"_s << u"v1"_s << listed;
    QTest::newRow("v1 empty version code") << u"apktool-issue1264.apk"_s << u"v1"_s << listed;
    QTest::newRow("v2 only") << u"jadx-small.apk"_s << u"v2"_s << listed;
    QTest::newRow("real app v1 v2 v3") << u"dnsfilter.android.apk"_s << u"v1+v2+v3"_s << listed;
    QTest::newRow("other real app v1 v2 v3") << u"org.billthefarmer.editor.apk"_s << u"v1+v2+v3"_s << listed;
    // Tampered contents: the block is whole, so its signer is what it names.
    QTest::newRow("v2 of a wrong digest") << u"apktool-issue2836.apk"_s << u"v2"_s
                                          << u"7ede98446dfda5acf69227a8a2e99733a285c431dbb7a245ca8b950dc7640fca"_s;
    // Gives its empty signer outright, so the table is not searched for this file.
    QTest::newRow("empty archive") << u"empty-unsigned.apk"_s << u"unsigned"_s << QString();
}

void TestApkFacts::realSignatures()
{
    const QString dir = SharedApks();
    if (dir.isEmpty())
        QSKIP("The shared real APKs (../shared/data/apks) are not beside this checkout");
    QFETCH(QString, file);
    QFETCH(QString, signer);
    if (signer == u"listed"_s) {
        signer.clear();
        for (const QByteArray &row : ReadAll(dir + u"/signers.tsv"_s).split('\n')) {
            // Four cells separated by tabs, the file name in the first and the signers in the
            // last, separated by commas. The check of the size also passes over the empty piece
            // after a final line break.
            const QList<QByteArray> cells = row.split('\t');
            if (cells.size() == 4 && cells.at(0) == file.toUtf8())
                signer = QString::fromLatin1(cells.at(3).split(',').first());
        }
        // A SHA-256 fingerprint has 64 hex digits. A file that is not in the table leaves the
        // signer empty and fails here, before an empty result could match it.
        QCOMPARE(signer.size(), 64);
    }
    const ApkSignature signature = ReadApkSignature(dir + u'/' + file);
    // Checked first, so that a failure prints the reader's own reason and not just a difference in
    // the scheme text.
    QVERIFY2(!signature.Damaged, qPrintable(signature.Problem));
    QTEST(signature.SchemeText(), "schemes");
    QCOMPARE(signature.Signer, signer);
}

// Rows hold complete archives as bytes. The first group is well formed and names a signer or none;
// the second is broken in one place each and must give the text damaged and no signer, never a
// partial answer.
void TestApkFacts::signingBlocks_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("schemes");
    QTest::addColumn<QString>("signer");

    const QByteArray a = m_certA;
    const QByteArray b = m_certB;
    // v2 and v3.1 carry certificate a and v3 carries b, so in a mixed block the fingerprint shows
    // which scheme the signer was taken from.
    const QByteArray v2a = Pair(V2, SchemeBlock({Signer({a}, false)}));
    const QByteArray v3b = Pair(V3, SchemeBlock({Signer({b}, true)}));
    const QByteArray v31a = Pair(V31, SchemeBlock({Signer({a}, true)}));
    const QByteArray pad = Pair(Padding, QByteArray(12, '\0'));
    QTest::newRow("v2") << ZipAfter(SigningBlock(v2a)) << u"v2"_s << Sha256(a);
    // The newer scheme decides: v2 names a, v3 names b, and b is expected, while the text lists
    // both schemes.
    QTest::newRow("v3 over v2") << ZipAfter(SigningBlock(v2a + v3b + pad)) << u"v2+v3"_s << Sha256(b);
    // The v3.1 pair stands first in the block, yet the text lists v3 before it. The signer is
    // still that of v3.1, a.
    QTest::newRow("v3.1 over v3, in any order") << ZipAfter(SigningBlock(v31a + v3b)) << u"v3+v3.1"_s << Sha256(a);
    QTest::newRow("first signer") << ZipAfter(SigningBlock(Pair(V2, SchemeBlock({Signer({b}, false), Signer({a}, false)}))))
                                  << u"v2"_s << Sha256(b);
    QTest::newRow("first certificate of the signer")
        << ZipAfter(SigningBlock(Pair(V3, SchemeBlock({Signer({a, b}, true)})))) << u"v3"_s << Sha256(a);
    // The 100 bytes in front show that the block is found backwards from the central directory and
    // not from the start of the file.
    QTest::newRow("after archive data") << ZipAfter(QByteArray(100, 'x') + SigningBlock(v2a)) << u"v2"_s << Sha256(a);
    QTest::newRow("ZIP64 records") << Zip64After(SigningBlock(v2a)) << u"v2"_s << Sha256(a);
    // The last two bytes of the end record are the comment's length. They are replaced by 5, the
    // length of notes, so the record no longer ends where the file ends and has to be searched
    // for.
    QTest::newRow("comment after the end record")
        << ZipAfter(SigningBlock(v2a)).chopped(2) + Le32(5).left(2) + "notes" << u"v2"_s << Sha256(a);
    QTest::newRow("only padding") << ZipAfter(SigningBlock(pad)) << u"unsigned"_s << QString();
    QTest::newRow("no block") << ZipAfter(QByteArray(64, 'x')) << u"unsigned"_s << QString();

    const QString damaged = u"damaged"_s;
    QTest::newRow("v2 of no signer") << ZipAfter(SigningBlock(Pair(V2, SchemeBlock({})))) << damaged << QString();
    // The seven bytes cut off are the key's length field and its three letters. Pair and
    // SigningBlock are applied afterwards, so the outer lengths still agree and the fault lies
    // inside the signer alone.
    QTest::newRow("signer without key") << ZipAfter(SigningBlock(Pair(V2, SchemeBlock({Signer({a}, false).chopped(7)}))))
                                        << damaged << QString();
    // In a v3 block the reader expects the eight bytes of the SDK range after the signed data and
    // finds the signatures there instead.
    QTest::newRow("v3 signer read as without its range")
        << ZipAfter(SigningBlock(Pair(V3, SchemeBlock({Signer({a}, false)})))) << damaged << QString();
    QTest::newRow("signer without certificate")
        << ZipAfter(SigningBlock(Pair(V2, SchemeBlock({Signer({}, false)})))) << damaged << QString();
    QTest::newRow("certificate of garbage")
        << ZipAfter(SigningBlock(Pair(V2, SchemeBlock({Signer({QByteArray("\x30\x03\x02\x01\x01", 5)}, false)}))))
        << damaged << QString();
    // The certificate itself can be parsed, so the reader has to check that it used up the whole
    // field.
    QTest::newRow("certificate with bytes after it")
        << ZipAfter(SigningBlock(Pair(V2, SchemeBlock({Signer({a + "x"}, false)})))) << damaged << QString();
    // The whole v2 signature must not be used in place of the broken v3 one: a block with one
    // damaged scheme is damaged altogether.
    QTest::newRow("damaged v3 beside a whole v2") << ZipAfter(SigningBlock(v2a + Pair(V3, "\xff\xff\xff\xff")))
                                                  << damaged << QString();
    // The pair's own length is right, but the length at the start of its value claims almost 4
    // GiB, so inner lengths need checking against their surroundings too.
    QTest::newRow("v2 value longer than its block")
        << ZipAfter(SigningBlock(Pair(V2, Le32(0xfffffff0) + SchemeBlock({Signer({a}, false)})))) << damaged
        << QString();
    QByteArray longPair = v2a;
    // A pair's length counts the bytes after its 8-byte length field, here v2a.size() - 8. The
    // value written is nine more than that and reaches past the last pair.
    longPair.replace(0, 8, Le64(quint64(v2a.size()) + 1));
    QTest::newRow("pair longer than the block") << ZipAfter(SigningBlock(longPair)) << damaged << QString();
    QByteArray hugePair = v2a;
    // The largest 64-bit value: added to an offset it would wrap round to a small number, so a
    // reader has to compare it with the bytes left.
    hugePair.replace(0, 8, Le64(~quint64(0)));
    QTest::newRow("pair of a huge length") << ZipAfter(SigningBlock(hugePair)) << damaged << QString();
    // Three bytes cannot hold the four of an id.
    QTest::newRow("pair shorter than its id") << ZipAfter(SigningBlock(Le64(3) + "abc")) << damaged << QString();
    // Three bytes are left over after a whole pair, too few for another length field.
    QTest::newRow("bytes after the last pair") << ZipAfter(SigningBlock(v2a + "abc")) << damaged << QString();
    QByteArray sizes = SigningBlock(v2a);
    // The size at either end of a block leaves out the first size field, so the right value is
    // sizes.size() - 8. This one is greater by one than the one in the footer.
    sizes.replace(0, 8, Le64(quint64(sizes.size()) - 7));
    QTest::newRow("the two sizes differ") << ZipAfter(sizes) << damaged << QString();
    QByteArray huge = SigningBlock(v2a);
    // The last 24 bytes of a block are its second size field, 8 bytes, and a 16-byte marker, so
    // this changes the size a reader meets first when it comes from the end.
    huge.replace(huge.size() - 24, 8, Le64(quint64(1) << 62));
    QTest::newRow("size beyond the file") << ZipAfter(huge) << damaged << QString();
    QByteArray large = SigningBlock(v2a);
    large.replace(large.size() - 24, 8, Le64(quint64(MaxSigningBlockBytes) + 8));
    // The zeros in front make the file long enough for the size claimed, so that the size exceeds
    // the limit without also exceeding the file.
    QTest::newRow("size beyond the limit") << ZipAfter(QByteArray(MaxSigningBlockBytes + 64, '\0') + large.right(24))
                                           << damaged << QString();
    QByteArray small = SigningBlock(v2a);
    // The size includes the 24 bytes of the footer, so 8 is impossible, and subtracting the footer
    // from it would go below zero.
    small.replace(small.size() - 24, 8, Le64(8));
    QTest::newRow("size below its footer") << ZipAfter(small) << damaged << QString();
    QTest::newRow("no end of central directory") << SigningBlock(v2a) << damaged << QString();
    QByteArray beyond = ZipAfter(SigningBlock(v2a));
    // The directory's offset is the four bytes before the 2-byte comment length, so it starts six
    // from the end. It is set to the file's size, which lies behind the end record.
    beyond.replace(beyond.size() - 6, 4, Le32(quint32(beyond.size())));
    QTest::newRow("central directory beyond its end record") << beyond << damaged << QString();
}

void TestApkFacts::signingBlocks()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, signer);
    // QBuffer works on the fetched array itself and does not copy it, so file has to outlive the
    // buffer.
    QBuffer buffer(&file);
    QVERIFY(buffer.open(QIODevice::ReadOnly));
    const ApkSignature block = ReadSigningBlock(buffer);
    QTEST(block.SchemeText(), "schemes");
    QCOMPARE(block.Signer, signer);
    // The flag and the explanation go together: a damaged result has to say why, and any other has
    // to leave Problem empty.
    QCOMPARE(block.Damaged, !block.Problem.isEmpty());

    // The same bytes as a file: the archive's entries add no v1.
    const QString path = m_tmp.filePath(u"block.apk"_s);
    WriteBytes(path, file);
    // ReadApkSignature also looks for a JAR signature, so the same expectations holding here show
    // that it neither adds to the block's result nor hides its damage.
    const ApkSignature whole = ReadApkSignature(path);
    QTEST(whole.SchemeText(), "schemes");
    QCOMPARE(whole.Signer, signer);
}

void TestApkFacts::jarSignatureMadeHere_data()
{
    // The words are searched for within the string, so their order does not matter, but a new word
    // must not contain one of the others.
    QTest::addColumn<QString>("entries"); // what META-INF gets: "sf", "rsa", "garbage", "ec"
    QTest::addColumn<QString>("schemes");
    QTest::addColumn<bool>("hasSigner");
    QTest::newRow("signature block and file") << u"sf rsa"_s << u"v1"_s << true;
    // Both rows sign with the same elliptic curve key, so the one named CERT.RSA holds no RSA
    // signature either. It is the file's extension that marks it as a signature block.
    QTest::newRow("EC block name") << u"sf ec"_s << u"v1"_s << true;
    QTest::newRow("signature file alone is no signature") << u"sf"_s << u"unsigned"_s << false;
    QTest::newRow("block without its signature file") << u"rsa"_s << u"damaged"_s << false;
    QTest::newRow("block of garbage") << u"sf garbage"_s << u"damaged"_s << false;
}

void TestApkFacts::jarSignatureMadeHere()
{
    QFETCH(QString, entries);
    // A folder for each row, named after its tag, so that no row finds the archive or META-INF
    // files of another.
    const QString work = m_tmp.filePath(u"jar-"_s + QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-'));
    const QString apk = work + u"/signed.apk"_s;
    BuildApk(apk, ApkRecipe());
    const QString stem = entries.contains(u"ec"_s) ? u"CERT.EC"_s : u"CERT.RSA"_s;
    WriteBytes(work + u"/META-INF/CERT.SF"_s, "Signature-Version: 1.0\r\n\r\n");
    // A PKCS#7 signature of the .SF by the certificate of a.pem: what jarsigner writes, made by openssl.
    RunOrFail(u"openssl"_s,
              {u"smime"_s, u"-sign"_s, u"-binary"_s, u"-noattr"_s, u"-in"_s, work + u"/META-INF/CERT.SF"_s,
               u"-signer"_s, m_tmp.filePath(u"a.pem"_s), u"-inkey"_s, m_tmp.filePath(u"a.key"_s), u"-outform"_s,
               u"DER"_s, u"-out"_s, work + u"/META-INF/"_s + stem},
              work);
    if (entries.contains(u"garbage"_s))
        WriteBytes(work + u"/META-INF/"_s + stem, "\x30\x82\x01\x00 not a signature");
    // The signature files are on disk for every row by now. What a row tests is decided here, by
    // which of them go into the archive.
    QStringList add{u"-q"_s, apk};
    if (entries.contains(u"sf"_s))
        add << u"META-INF/CERT.SF"_s;
    if (entries.contains(u"rsa"_s) || entries.contains(u"ec"_s) || entries.contains(u"garbage"_s))
        add << u"META-INF/"_s + stem;
    // Run inside the work folder, so that zip stores the names as META-INF/..., relative to the
    // archive's root.
    RunOrFail(u"zip"_s, add, work);

    const ApkSignature signature = ReadApkSignature(apk);
    QTEST(signature.SchemeText(), "schemes");
    QFETCH(bool, hasSigner);
    // The certificate has to be found inside the PKCS#7 data and give the same fingerprint as its
    // DER file.
    QCOMPARE(signature.Signer, hasSigner ? Sha256(m_certA) : QString());
}

void TestApkFacts::unreadableFiles_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("exists");
    QTest::newRow("missing") << QByteArray() << false;
    QTest::newRow("empty") << QByteArray() << true;
    QTest::newRow("no archive") << QByteArray("just some text that is no ZIP archive at all") << true;
    // The length is given because the text contains zero bytes. The signature of the end record is
    // there, but 8 bytes are far fewer than the record's 22.
    QTest::newRow("end record alone, cut") << QByteArray("PK\x05\x06\0\0\0\0", 8) << true;
}

void TestApkFacts::unreadableFiles()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, exists);
    const QString path = m_tmp.filePath(u"unreadable.apk"_s);
    // The rows share one path, so the file of an earlier row has to go first, or the row without a
    // file would read that one.
    QFile::remove(path);
    if (exists)
        WriteBytes(path, bytes);
    const ApkSignature signature = ReadApkSignature(path);
    // A file that cannot be read must not be reported as unsigned, since that would claim
    // knowledge of its contents.
    QCOMPARE(signature.SchemeText(), u"damaged"_s);
    QVERIFY(signature.Signer.isEmpty());
    QVERIFY(!signature.Problem.isEmpty());
}

// Supplies a main with a QCoreApplication, so the tests run without a display. The moc file below
// is needed because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestApkFacts)
#include "tst_apk_facts.moc"
