/*
 * Tests the command-line program from outside: the tests run quillbox-cli on temporary folders and
 * check its exit code, standard output and standard error. initTestCase writes one catalogue
 * directly, and listTsv, listJson and count read the files and rows it made without changing them.
 * The tests that scan, fetch, rename or clean work in a temporary folder of their own and run
 * several commands there in a fixed order, since a later command builds on the catalogue and files
 * an earlier one left. Helpers in unnamed namespaces make packages, fill a catalogue with
 * difficult rows and split TSV output into cells.
 */
#include "catalogue/catalogue.h"
#include "fixtures/apk_builder.h"
#include "fixtures/bound_query.h"
#include "fixtures/cli_runner.h"
#include "fixtures/closed_port.h"
#include "fixtures/fake_tool.h"
#include "fixtures/shared_data.h"
#include "fixtures/store_server.h"
#include "store/store_details.h"

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

} // namespace

// Qt Test calls the private slots in the order they stand here, with initTestCase once before the
// others. A slot whose name ends in _data fills a table, and the slot of the same name without the
// ending then runs once for each row. The fields below are shared by the slots, so a test that
// moves files or changes a catalogue needs its own folder, or the slots after it would see the
// change.
class TestCli : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void listTsv();
    void listJson();
    void listPrintsTrickyRowsAsBefore_data();
    void listPrintsTrickyRowsAsBefore();
    void count();
    void usageErrors_data();
    void usageErrors();
    void help();
    void scanThenList();
    void scanErrors();
    void scanCountsKnownUnreadable();
    void scanVerboseTellsIconChoices();
    void scanInterrupted();
    void outsideTextIsEscaped();
    void fetchThenList();
    void renameAndClean();
    void bundleListRenameAndClean();
    void scanListsFacts();
    void scanListsRealSigners();
    void renameSettles_data();
    void renameSettles();
    void shotsAfterFetch();

private:
    // Removed with its content when the test object goes, so paths below it are good for the whole
    // run.
    QTemporaryDir m_tmp;
    QString m_work;
    // Ends with a slash, so that a file name can be appended to it directly.
    QString m_apps;
};

void TestCli::initTestCase()
{
    m_work = m_tmp.filePath(QStringLiteral("work"));
    m_apps = m_tmp.filePath(QStringLiteral("apps")) + QLatin1Char('/');
    QDir().mkpath(m_work);
    QDir().mkpath(m_apps + QStringLiteral("sub"));
    // Each entry serves a case of the list tests: one older and two equally new versions of a
    // package, a bundle with its extension in capitals and a tab in its label, and a file that
    // only --recurse reaches.
    struct { const char *name; const char *package; int revision; const char *label; } files[] = {
        {"p3.apk", "com.p", 3, "Pad"},
        {"p5a.apk", "com.p", 5, "Pad"},
        {"p5b.apk", "com.p", 5, "Pad"},
        {"q.XAPK", "com.q", 1, "Quill\tTab"},
        {"sub/r.apk", "com.r", 2, "Reader"},
    };
    // The rows are written by SQL and not by a scan, so that the list tests need neither aapt nor
    // real packages.
    Catalogue db(m_work);
    for (const auto &f : files) {
        const QString path = m_apps + QLatin1String(f.name);
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The content is no package; its length matters, as it must agree with the 2048 that the
        // statement below stores as FileSize.
        file.write(QByteArray(2048, 'a'));
        file.close();
        const QFileInfo fi(path);
        // The hash is made from the file name in capitals, filled up to 32 characters with zeros:
        // "P3.APK" is followed by 26 of them. Different names thus give different hashes, and p5a
        // and p5b are duplicates by package and version, not by content.
        BoundQuery(db.connection(),
                   QStringLiteral("INSERT INTO Apps(Label, Version, Revision, PackageName, FileName, FilePath, FileHash, "
                                  "FileSize, FileDate, FileExists) VALUES (?, ?, ?, ?, ?, ?, ?, 2048, ?, 1)"),
                   {QString::fromUtf8(f.label), QStringLiteral("1.%1").arg(f.revision), f.revision,
                    QString(QLatin1String(f.package)), fi.fileName(), Catalogue::FolderText(fi.absolutePath()),
                    QString::fromLatin1(f.name).toUpper().leftJustified(32, QLatin1Char('0')),
                    Catalogue::FileDateText(path)});
    }
}

void TestCli::listTsv()
{
    const CliRun r = RunCli({QStringLiteral("--workdir"), m_work, QStringLiteral("list"), m_apps});
    QCOMPARE(r.code, 0);
    QVERIFY2(r.err.isEmpty(), qPrintable(r.err));
    const QStringList lines = r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // The header and four files: sub/r.apk is missing because --recurse is not given.
    QCOMPARE(lines.size(), 5);
    const QStringList header = lines.first().split(QLatin1Char('\t'));
    QCOMPARE(header.size(), 26);
    QCOMPARE(header.at(0), QStringLiteral("#"));
    QCOMPARE(header.at(1), QStringLiteral("Id"));
    QCOMPARE(header.at(2), QStringLiteral("Status"));
    QCOMPARE(header.at(6), QStringLiteral("File Name"));
    QVERIFY(!header.contains(QStringLiteral("Icon")));
    QCOMPARE(header.at(15), QStringLiteral("Rating Votes (PS)"));
    QCOMPARE(header.at(16), QStringLiteral("Kind"));
    // Other tests address cells by these positions: 17 is Version Code, 22 Signer, 23 Signature,
    // 24 File Bytes and 25 Lines. A column added before them shifts the numbers here, in
    // FactsByFile and in scanListsRealSigners.
    QCOMPARE(header.mid(17), QStringList({QStringLiteral("Version Code"), QStringLiteral("Min SDK"),
                                          QStringLiteral("Target SDK"), QStringLiteral("ABIs"),
                                          QStringLiteral("Permissions"), QStringLiteral("Signer"),
                                          QStringLiteral("Signature"), QStringLiteral("File Bytes"),
                                          QStringLiteral("Lines")}));

    QStringList statuses;
    for (int i = 1; i < lines.size(); ++i) {
        const QStringList cells = lines.at(i).split(QLatin1Char('\t'));
        // A tab let through from the label "Quill\tTab" would split that cell and give 27 here.
        QCOMPARE(cells.size(), 26);
        QCOMPARE(cells.at(0), QString::number(i));
        // The name ends in capitals, yet the kind below is expected in lower case.
        const bool bundle = cells.at(6) == QLatin1String("q.XAPK");
        QCOMPARE(cells.at(16), bundle ? QStringLiteral("xapk") : QStringLiteral("apk"));
        // Rows catalogued without the facts: empty fields, and the size still known.
        QCOMPARE(cells.mid(17, 7), QStringList(7, QString()));
        QCOMPARE(cells.at(24), QStringLiteral("2048"));
        // No signers read: every file of a package in one line.
        QCOMPARE(cells.last(), QStringLiteral("1"));
        // The tab of the stored label becomes a space in a TSV cell. The bundle also stays out of
        // statuses, which then holds the three com.p files alone.
        if (bundle)
            QCOMPARE(cells.at(3), QStringLiteral("Quill Tab"));
        else
            statuses << cells.at(2);
        QCOMPARE(cells.at(8), QStringLiteral("2 KiB"));
    }
    // Ordered by label then version code: p3, then the two version-5 files.
    QCOMPARE(statuses.first(), QStringLiteral("Old"));
    // The test does not fix which of the two version-5 files is the Latest, so the pair is sorted
    // before it is compared.
    QStringList rest = statuses.mid(1);
    rest.sort();
    QCOMPARE(rest, QStringList({QStringLiteral("Duplicate"), QStringLiteral("Latest")}));
}

void TestCli::listJson()
{
    const CliRun r = RunCli({QStringLiteral("--workdir"), m_work, QStringLiteral("list"), m_apps, QStringLiteral("--recurse"),
                           QStringLiteral("--format"), QStringLiteral("json")});
    QCOMPARE(r.code, 0);
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(r.out.toUtf8(), &error);
    QVERIFY2(error.error == QJsonParseError::NoError, qPrintable(error.errorString()));
    const QJsonArray rows = doc.array();
    QCOMPARE(rows.size(), 5);
    const QJsonObject first = rows.at(0).toObject();
    QCOMPARE(first.value(QStringLiteral("#")).toInt(), 1);
    QVERIFY(first.value(QStringLiteral("Id")).toInt() > 0);
    // One key for each TSV column, so a new column changes this number together with the 26 in
    // listTsv.
    QCOMPARE(first.size(), 26);
    // Collected over the loop because no order of the rows is assumed; the checks after it demand
    // that both the subfolder's file and the label with the tab turned up.
    bool sawSub = false, sawTab = false;
    for (const QJsonValue &v : rows) {
        const QJsonObject o = v.toObject();
        sawSub |= o.value(QStringLiteral("File Path")).toString().endsWith(QStringLiteral("/apps/sub/"));
        // JSON can escape a tab, so here the label comes back exactly as stored, unlike in TSV.
        const bool tab = o.value(QStringLiteral("App Name")).toString() == QStringLiteral("Quill\tTab");
        sawTab |= tab;
        QCOMPARE(o.value(QStringLiteral("Kind")).toString(), tab ? QStringLiteral("xapk") : QStringLiteral("apk"));
        // An unknown number is null and not 0. A key left out would fail as well, since QJsonValue
        // calls that undefined and not null.
        QVERIFY(o.value(QStringLiteral("Version Code")).isNull());
        QVERIFY(o.value(QStringLiteral("Min SDK")).isNull());
        QCOMPARE(o.value(QStringLiteral("ABIs")).toArray(), QJsonArray());
        QCOMPARE(o.value(QStringLiteral("Permissions")).toArray(), QJsonArray());
        QCOMPARE(o.value(QStringLiteral("File Bytes")).toInteger(), 2048);
        QCOMPARE(o.value(QStringLiteral("Lines")).toInteger(), 1);
    }
    QVERIFY(sawSub);
    QVERIFY(sawTab);
}

namespace {

// A catalogue whose list needs care: natural order, letter case and ties of label and
// version code, a path that UTF-16 orders otherwise than UTF-8, NULL and empty facts,
// several lines of a package, a file below surplus_files of a newer version code, text
// that TSV and JSON escape, and rows whose presence the list tells from the files: one
// gone, one of another size, one stored as gone but back, two of one file.
void MakeTrickyCatalogue(const QString &work, const QString &apps)
{
    // Gone: the file is removed after its row is written. OtherSize: the row's size is one byte
    // too large. Back: the row says the file does not exist, but it does. Twin marks two rows that
    // share one file and needs no step of its own.
    enum State { AtPlace, Gone, OtherSize, Back, Twin };
    struct Row
    {
        // Relative to the apps folder and in UTF-8, as the escapes in the table spell out the
        // bytes.
        const char *file;
        QVariant label;
        QVariant package;
        QVariant revision;
        // "1" and "2" choose one of the two signer texts below; an empty text stores no signer,
        // and "unsigned" as the scheme when the row has facts.
        const char *signer;
        // When false, the columns from VersionCode to SigningSchemes are stored as NULL.
        bool facts;
        State state;
    };
    const QString signer1(64, QLatin1Char('a'));
    const QString signer2 = QStringLiteral("0123456789abcdef").repeated(4);
    const QVariant null;
    // The rows work in groups. "App 9" must be weighed against "App 10" by number and against "app
    // 9" by case. The two Smile files differ in U+1F600 and U+FF01: the first is smaller in UTF-16
    // (D83D against FF01) but larger in UTF-8 (F0 against EF). "a01" and "a1" have equal numbers
    // in different spelling, and the digits after "x" are too many for a signed 64-bit integer.
    // Changing a row means new expected files in tests/fixtures/list_output.
    const Row rows[] = {
        {"a.apk", u"App 10"_s, u"com.a"_s, 10, "1", true, AtPlace},
        {"a9.apk", u"App 9"_s, u"com.a"_s, 9, "1", true, AtPlace},
        {"a9b.apk", u"app 9"_s, u"com.a"_s, 10, "1", true, AtPlace},
        {"a-other.apk", u"App 10"_s, u"com.a"_s, 10, "2", true, AtPlace},
        {"sub/a-sub.apk", u"App 10"_s, u"com.a"_s, 10, "1", true, AtPlace},
        {"sub/surplus_files/a-new.apk", u"App 10"_s, u"com.a"_s, 11, "1", true, AtPlace},
        {"\xC3\xA9mile.apk", QStringLiteral("\u00c9mile"), u"com.e"_s, 1, "", false, AtPlace},
        {"x\xF0\x9F\x98\x80.apk", QStringLiteral("\U0001F600 Smile"), u"com.s"_s, 2, "", true, AtPlace},
        {"x\xEF\xBC\x81.apk", QStringLiteral("\U0001F600 Smile"), u"com.s"_s, 2, "", true, AtPlace},
        {"q.XAPK", QStringLiteral("Quote \"q\" back\\slash\ttab\nline\x01\x7f\u009b\u2028"), u"com.q"_s, 1, "", false,
         AtPlace},
        {"null.apk", null, null, null, "", false, AtPlace},
        {"empty.apk", u""_s, u""_s, 0, "", false, AtPlace},
        {"n1.apk", u"a01"_s, u"com.n"_s, 1, "", true, AtPlace},
        {"n2.apk", u"a1"_s, u"com.n"_s, 1, "", true, AtPlace},
        {"o.apk", u"x99999999999999999999"_s, u"com.o"_s, 3, "", true, AtPlace},
        {"gone.apk", u"Gone"_s, u"com.g"_s, 1, "", true, Gone},
        {"size.apk", u"Size"_s, u"com.a"_s, 12, "1", true, OtherSize},
        {"back.apk", u"Back"_s, u"com.b"_s, 1, "", true, Back},
        {"twin.apk", u"Twin"_s, u"com.t"_s, 1, "", true, Twin},
        {"twin.apk", u"Twin"_s, u"com.t"_s, 2, "", true, Twin},
    };
    Catalogue db(work);
    // Before its increment it sets the file length, after it the hash, so the first row has 2048
    // bytes and hash 1. twin.apk comes 19th: its file gets 2048 + 18 = 2066 bytes, and the 20th
    // row finds the file there, keeps it and takes hash 20.
    int n = 0;
    for (const Row &row : rows) {
        const QString path = apps + QString::fromUtf8(row.file);
        if (!QFileInfo::exists(path))
            WriteBytes(path, QByteArray(2048 + n, 'a'));
        // Taken once the file is written, since the folder, size and date in the row are those of
        // the file on disk.
        const QFileInfo fi(path);
        const QString signer = QLatin1String(row.signer) == QLatin1String("1") ? signer1
                               : QLatin1String(row.signer) == QLatin1String("2") ? signer2 : QString();
        // A row catalogued before the facts were kept has none.
        const auto fact = [&](const QVariant &value) { return row.facts ? value : null; };
        // The version code is stored as a hundred times the revision (10 gives 1000), so a list
        // that mixed up the two columns would differ from the expected file. A NULL revision
        // counts as 0 in the version text and gives "1.0".
        BoundQuery(db.connection(),
                   QStringLiteral("INSERT INTO Apps(Label, Version, Revision, PackageName, FileName, FilePath, FileHash, "
                                  "FileSize, FileDate, FileExists, VersionCode, MinSdk, TargetSdk, Abis, Permissions, "
                                  "Signer, SigningSchemes) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                   {row.label, QStringLiteral("1.%1").arg(row.revision.toInt()), row.revision, row.package,
                    fi.fileName(), Catalogue::FolderText(fi.absolutePath()),
                    QStringLiteral("%1").arg(++n, 32, 10, QLatin1Char('0')),
                    row.state == OtherSize ? fi.size() + 1 : fi.size(), Catalogue::FileDateText(path),
                    row.state == Back ? 0 : 1, fact(row.revision.toLongLong() * 100), fact(21), fact(33),
                    fact(u"arm64-v8a\nx86"_s), fact(u"android.permission.INTERNET\nandroid.permission.CAMERA"_s),
                    signer.isEmpty() ? null : fact(signer), fact(signer.isEmpty() ? u"unsigned"_s : u"v2"_s)});
        // The file can go only now, because the statement above read its size and date.
        if (row.state == Gone)
            QFile::remove(path);
    }
    // Store details exist for com.a and com.s alone, so the rows of the other packages test empty
    // store columns. The quote in the label has to be escaped in JSON.
    StoreDetails play(work);
    StoreInfo pad;
    pad.PackageName = QStringLiteral("com.a");
    pad.Label = QStringLiteral("Pad \"Pro\"");
    pad.RatingValue = QStringLiteral("4.36");
    pad.RatingCount = QStringLiteral("1234");
    pad.Price = QStringLiteral("0");
    pad.Installs = QStringLiteral("10,000+");
    pad.CurrentVersion = QStringLiteral("2.0");
    // Category holds an id, looked up from the store's key. The list prints a name instead, as
    // fetchThenList shows, where TOOLS gives "Applications - Tools".
    pad.Category = play.GetCategoryIdByValue(QStringLiteral("TOOLS"));
    play.SaveStoreInfo(pad);
    // Installs and CurrentVersion are left unset, and the label and price hold characters outside
    // ASCII, so this row shows gaps and foreign text side by side.
    StoreInfo smile;
    smile.PackageName = QStringLiteral("com.s");
    smile.Label = QStringLiteral("Smile \u263a");
    smile.RatingValue = QStringLiteral("3");
    smile.RatingCount = QStringLiteral("7");
    smile.Price = QStringLiteral("\u20ac1,99");
    smile.Category = play.GetCategoryIdByValue(QStringLiteral("GAME_PUZZLE"));
    play.SaveStoreInfo(smile);
}

} // namespace

void TestCli::listPrintsTrickyRowsAsBefore_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("expected"); // in tests/fixtures/list_output, the folder written as @APPS@
    QTest::newRow("tsv") << QStringList() << "tsv.txt";
    QTest::newRow("tsv, subfolders") << QStringList{u"--recurse"_s} << "tsv_recurse.txt";
    QTest::newRow("json") << QStringList{u"--format"_s, u"json"_s} << "json.txt";
    QTest::newRow("json, subfolders") << QStringList{u"--recurse"_s, u"--format"_s, u"json"_s} << "json_recurse.txt";
}

// Compares the whole output with a stored text, so a change of order, escaping, rounding or status
// in any row of the difficult catalogue fails here.
void TestCli::listPrintsTrickyRowsAsBefore()
{
    QFETCH(QStringList, options);
    QFETCH(QString, expected);
    // New for each data row, so that every run starts from a catalogue and files just made.
    QTemporaryDir tmp;
    const QString apps = tmp.filePath(QStringLiteral("apps/"));
    MakeTrickyCatalogue(tmp.path(), apps);
    const CliRun r = RunCli(QStringList{QStringLiteral("list"), apps} + options, tmp.path());
    QCOMPARE(r.code, 0);
    QString out = r.out;
    // The temporary folder has a different name at each run; without this replacement no stored
    // text could match.
    out.replace(Catalogue::FolderText(apps), QStringLiteral("@APPS@/"));
    // The expected output was printed by the list before it was written row by row; to
    // take a new one after a change of the format, set QUILLBOX_WRITE_LIST_OUTPUT to a folder.
    const QString wanted = QStringLiteral(QUILLBOX_SOURCE_DIR "/tests/fixtures/list_output/") + expected;
    // Writing the new output does not skip the comparison below: the run still fails on a changed
    // format until the written file has replaced the stored one.
    if (const QString folder = qEnvironmentVariable("QUILLBOX_WRITE_LIST_OUTPUT"); !folder.isEmpty())
        WriteBytes(QDir(folder).filePath(expected), out.toUtf8());
    QFile file(wanted);
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(wanted));
    QCOMPARE(out, QString::fromUtf8(file.readAll()));
}

void TestCli::count()
{
    // Four files lie in the folder itself; the fifth, in sub, is added by --recurse in the second
    // call.
    CliRun r = RunCli({QStringLiteral("--workdir"), m_work, QStringLiteral("count"), m_apps});
    QCOMPARE(r.code, 0);
    QCOMPARE(r.out, QStringLiteral("4\n"));
    // A relative folder is resolved against the working folder given to RunCli, here the parent of
    // apps.
    r = RunCli({QStringLiteral("count"), QStringLiteral("apps"), QStringLiteral("--recurse")}, m_tmp.path());
    QCOMPARE(r.code, 0);
    QCOMPARE(r.out, QStringLiteral("5\n"));
}

// Code 2 is for a command line the program does not accept, a work folder it cannot use included.
// Code 1 is for a command that was understood but could not be carried out, such as listing a
// folder that does not exist.
void TestCli::usageErrors_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("code");
    QTest::newRow("no command") << QStringList() << 2;
    QTest::newRow("unknown command") << QStringList{u"frobnicate"_s} << 2;
    QTest::newRow("unknown global option") << QStringList{u"--bogus"_s, u"list"_s, u"."_s} << 2;
    QTest::newRow("unknown option") << QStringList{u"list"_s, u"."_s, u"--bogus"_s} << 2;
    QTest::newRow("missing folder") << QStringList{u"list"_s} << 2;
    QTest::newRow("missing folder of count") << QStringList{u"count"_s, u"--recurse"_s} << 2;
    QTest::newRow("bad format") << QStringList{u"list"_s, u"."_s, u"--format"_s, u"xml"_s} << 2;
    QTest::newRow("two folders") << QStringList{u"count"_s, u"."_s, u".."_s} << 2;
    QTest::newRow("unreadable work folder") << QStringList{u"--workdir"_s, u"/nonexistent/quillbox"_s, u"list"_s, u"."_s} << 2;
    QTest::newRow("folder that does not exist") << QStringList{u"list"_s, u"/nonexistent/quillbox"_s} << 1;
}

void TestCli::usageErrors()
{
    QFETCH(QStringList, args);
    QFETCH(int, code);
    const CliRun r = RunCli(args, m_work);
    QCOMPARE(r.code, code);
    // A refused command gives exactly one line on standard error and nothing on standard output,
    // so that a script never takes a message for data. Without arguments only the exit code is
    // fixed.
    if (!args.isEmpty()) {
        QCOMPARE(r.err.count(QLatin1Char('\n')), 1);
        QVERIFY(r.err.startsWith(QStringLiteral("quillbox-cli: ")));
        QVERIFY(r.out.isEmpty());
    }
}

void TestCli::help()
{
    // list and count are given no folder here, which alone would end with code 2; --help has to be
    // answered before that is checked.
    for (const QStringList &args : {QStringList{u"--help"_s}, QStringList{u"list"_s, u"--help"_s}, QStringList{u"count"_s, u"--help"_s}}) {
        const CliRun r = RunCli(args, m_work);
        QCOMPARE(r.code, 0);
        QVERIFY(r.out.startsWith(QStringLiteral("Usage: quillbox-cli")));
    }
}

namespace {

// A package that gets the label "Pad" whatever its name, so that patterns built on the label
// collide. The asset gives a second file of the same package and version a content of its own.
ApkRecipe Recipe(const QString &package, int versionCode, const QByteArray &asset = QByteArray())
{
    ApkRecipe recipe;
    recipe.package = package;
    recipe.versionCode = versionCode;
    recipe.label = QStringLiteral("Pad");
    recipe.asset = asset;
    return recipe;
}

} // namespace

// Follows real packages from the scan to the list, with one unreadable file among them, and then
// scans a folder without files.
void TestCli::scanThenList()
{
    QTemporaryDir tmp;
    const QString apps = tmp.filePath(QStringLiteral("apps/"));
    BuildApk(apps + QStringLiteral("p3.apk"), Recipe(QStringLiteral("com.p"), 3));
    BuildApk(apps + QStringLiteral("p5a.apk"), Recipe(QStringLiteral("com.p"), 5));
    BuildApk(apps + QStringLiteral("p5b.apk"), Recipe(QStringLiteral("com.p"), 5, "other"));
    WriteBytes(apps + QStringLiteral("broken.apk"), "not a package");

    CliRun r = RunCli({QStringLiteral("scan"), apps, QStringLiteral("--aapt"), AaptPath()}, tmp.path());
    QCOMPARE(r.code, 0);
    const QStringList progress = r.err.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // One line before the first file, one for each of the four files and a closing one. The number
    // in front counts the files finished so far, so the first file still shows 0 and only the
    // closing line shows 4.
    QCOMPARE(progress.size(), 6);
    QCOMPARE(progress.first(), QStringLiteral("0 / 4  "));
    QVERIFY(progress.at(1).startsWith(QStringLiteral("0 / 4  ") + apps));
    QVERIFY(progress.last().startsWith(QStringLiteral("4 / 4  ") + apps));
    // The failure is part of the report on standard output, while the progress goes to standard
    // error; one unreadable file leaves the exit code at 0.
    QCOMPARE(r.out, QStringLiteral("The following file(s) failed to process: \n") + apps
                        + QStringLiteral("broken.apk: aapt printed nothing: not a package it can read\n"));

    r = RunCli({QStringLiteral("list"), apps}, tmp.path());
    QCOMPARE(r.code, 0);
    QMap<QString, QString> status;
    // Maps the file name (cell 6) to the status (cell 2); mid(1) skips the header.
    for (const QString &line : r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts).mid(1)) {
        const QStringList cells = line.split(QLatin1Char('\t'));
        status.insert(cells.at(6), cells.at(2));
    }
    // broken.apk failed and so has no row.
    QCOMPARE(status.size(), 3);
    QCOMPARE(status.value(QStringLiteral("p3.apk")), QStringLiteral("Old"));
    // Either file of version 5 may be the Latest, hence the sorting.
    QStringList fives{status.value(QStringLiteral("p5a.apk")), status.value(QStringLiteral("p5b.apk"))};
    fives.sort();
    QCOMPARE(fives, QStringList({QStringLiteral("Duplicate"), QStringLiteral("Latest")}));

    // An empty folder has nothing to read.
    QDir().mkpath(tmp.filePath(QStringLiteral("empty")));
    r = RunCli({QStringLiteral("scan"), QStringLiteral("empty"), QStringLiteral("--aapt"), AaptPath()}, tmp.path());
    QCOMPARE(r.code, 0);
    QCOMPARE(r.out, QStringLiteral("No changes detected.\n"));
}

// A file that failed once is counted at the next scans, listed on request, and read again by --retry.
void TestCli::scanCountsKnownUnreadable()
{
    // The four scans share one folder and depend on their order: the first records the failure
    // that the later ones report or retry. The packages stay untouched in between, so a.apk adds
    // nothing to the outputs compared.
    QTemporaryDir tmp;
    const QString apps = tmp.filePath(QStringLiteral("apps/"));
    BuildApk(apps + QStringLiteral("a.apk"), Recipe(QStringLiteral("com.a"), 1));
    WriteBytes(apps + QStringLiteral("broken.apk"), "not a package");
    const QStringList scan{QStringLiteral("scan"), apps, QStringLiteral("--aapt"), AaptPath()};
    // The same reason is expected from the first scan, from --verbose and from --retry; for
    // --verbose it must therefore have been kept since the file was read.
    const QString failure = apps + QStringLiteral("broken.apk: aapt printed nothing: not a package it can read\n");

    CliRun r = RunCli(scan, tmp.path());
    QCOMPARE(r.code, 0);
    QCOMPARE(r.out, QStringLiteral("The following file(s) failed to process: \n") + failure);

    // A known failure shrinks to a count with a hint, so that repeated scans do not print the same
    // list again.
    r = RunCli(scan, tmp.path());
    QCOMPARE(r.code, 0);
    QCOMPARE(r.out, QStringLiteral("1 file known to be unreadable (--verbose lists them, --retry reads them again)\n"));

    r = RunCli(scan + QStringList{QStringLiteral("--verbose")}, tmp.path());
    QCOMPARE(r.code, 0);
    QCOMPARE(r.out, QStringLiteral("1 file known to be unreadable: \n") + failure);

    // Read anew, the file fails anew, so it appears under the heading of fresh failures and not
    // under that of known ones.
    r = RunCli(scan + QStringList{QStringLiteral("--retry")}, tmp.path());
    QCOMPARE(r.code, 0);
    QCOMPARE(r.out, QStringLiteral("The following file(s) failed to process: \n") + failure);
}

// Each icon's line names the entry it came from and why, so that a wrong icon can be explained.
void TestCli::scanVerboseTellsIconChoices()
{
    QTemporaryDir tmp;
    const QString apps = tmp.filePath(QStringLiteral("apps/"));
    // One icon is a picture and the other an XML drawing, so both reasons appear in the lines
    // compared below.
    ApkRecipe png = Recipe(QStringLiteral("com.png"), 1);
    png.icon = ApkRecipe::PngIcon;
    BuildApk(apps + QStringLiteral("png.apk"), png);
    ApkRecipe xml = Recipe(QStringLiteral("com.xml"), 1);
    xml.icon = ApkRecipe::XmlIcon;
    BuildApk(apps + QStringLiteral("xml.apk"), xml);

    CliRun r = RunCli({QStringLiteral("scan"), apps, QStringLiteral("--aapt"), AaptPath(), QStringLiteral("--verbose")},
                      tmp.path());
    QCOMPARE(r.code, 0);
    // Standard error holds the progress as well, so the icon lines are picked by their text. They
    // are sorted because the order in which the files are finished is not what is tested.
    QStringList choices = r.err.split(QLatin1Char('\n'), Qt::SkipEmptyParts).filter(QStringLiteral("  icon of "));
    choices.sort();
    QCOMPARE(choices, QStringList({QStringLiteral("  icon of com.png: res/drawable/icon.png: the badging's icon for 160 dpi"),
                                   QStringLiteral("  icon of com.xml: res/drawable/icon.xml: drawn from its XML")}));
    // Without the option the scan tells only its progress.
    BuildApk(apps + QStringLiteral("png.apk"), Recipe(QStringLiteral("com.png"), 2));
    // png.apk was built again with another version, so this scan has a file to read; with nothing
    // changed, the missing icon lines would prove nothing.
    r = RunCli({QStringLiteral("scan"), apps, QStringLiteral("--aapt"), AaptPath()}, tmp.path());
    QCOMPARE(r.code, 0);
    QVERIFY2(!r.err.contains(QStringLiteral("icon of")), qPrintable(r.err));
}

// Sets apart three kinds of trouble by exit code: a bad option gives 2, a single bad file 0, and a
// missing tool or a broken catalogue 1. The parts share one folder, and the catalogue must not
// exist until the first part has been checked.
void TestCli::scanErrors()
{
    QTemporaryDir tmp;
    const QString apps = tmp.filePath(QStringLiteral("apps/"));
    BuildApk(apps + QStringLiteral("a.apk"), Recipe(QStringLiteral("com.a"), 1));

    // A tool that is not there is refused before anything is read or created.
    CliRun r = RunCli({QStringLiteral("scan"), apps, QStringLiteral("--aapt"), tmp.filePath(QStringLiteral("no-aapt"))},
                    tmp.path());
    QCOMPARE(r.code, 1);
    QVERIFY(r.err.contains(QStringLiteral("no-aapt")));
    // A catalogue left behind here would mean that the scan started before it looked for its tool.
    QVERIFY(!QFile::exists(tmp.filePath(QStringLiteral("FileInfo.db3"))));

    // The number of files read at once is a whole number of at least 1.
    for (const QString &jobs : {QStringLiteral("0"), QStringLiteral("x")}) {
        r = RunCli({QStringLiteral("scan"), apps, QStringLiteral("--jobs"), jobs}, tmp.path());
        QCOMPARE(r.code, 2);
        QVERIFY2(r.err.contains(QStringLiteral("--jobs")), qPrintable(r.err));
    }
    // A time-out past the limit is refused, not wrapped around to a short one.
    for (const QString &seconds : {QStringLiteral("4294968"), QStringLiteral("86401")}) {
        // 4294968 seconds are 4294968000 milliseconds, 704 more than 2^32, so a 32-bit count would
        // turn them into a time-out of 704 milliseconds. 86401 is one second above the limit.
        r = RunCli({QStringLiteral("scan"), apps, QStringLiteral("--aapt-timeout"), seconds}, tmp.path());
        QCOMPARE(r.code, 2);
        QVERIFY2(r.err.contains(QStringLiteral("--aapt-timeout needs a whole number of seconds from 0 to 86400")),
                 qPrintable(r.err));
    }

    // A bad file is a failed file, with its reason; the scan itself succeeds.
    const QString bad = FakeAapt(tmp.path(), QStringLiteral("echo \"package: name='com.a' versionCode='' versionName='1'\"\n"));
    // The fake tool answers with a package line whose versionCode is empty, so the file is refused
    // for its content although the tool itself worked.
    r = RunCli({QStringLiteral("scan"), apps, QStringLiteral("--aapt"), bad}, tmp.path());
    QCOMPARE(r.code, 0);
    QVERIFY2(r.out.contains(apps + QStringLiteral("a.apk: '' is not a valid version code")), qPrintable(r.out));

    // An error of the catalogue itself still ends the scan, with its message.
    BuildApk(apps + QStringLiteral("b.apk"), Recipe(QStringLiteral("com.b"), 1));
    // Drops the Apps table while the scan is running and then hands over to the real aapt with the
    // same arguments, so the file reads well and the catalogue is what fails. The script opens
    // FileInfo.db3 by a relative name and so depends on running in the work folder. b.apk was
    // added because a.apk has failed before, and known failures are not read again without
    // --retry.
    const QString dropper = FakeAapt(tmp.path(), QStringLiteral("python3 -c \"import sqlite3; c = sqlite3.connect('FileInfo.db3'); "
                                                                "c.execute('DROP TABLE Apps'); c.commit()\"\n"
                                                                "exec '%1' \"$@\"\n")
                                                     .arg(AaptPath()));
    r = RunCli({QStringLiteral("scan"), apps, QStringLiteral("--aapt"), dropper}, tmp.path());
    QCOMPARE(r.code, 1);
    // The message has to be the last line, after any progress, and to name both the database and
    // the missing table.
    const QString last = r.err.split(QLatin1Char('\n'), Qt::SkipEmptyParts).last();
    QVERIFY2(last.contains(QStringLiteral("FileInfo.db3")) && last.contains(QStringLiteral("Apps")), qPrintable(r.err));
}

// Checks that an interrupt ends a scan in order: the files already finished stay in the catalogue,
// and the exit code tells of the interrupt.
void TestCli::scanInterrupted()
{
    QTemporaryDir tmp;
    const QString apps = tmp.filePath(QStringLiteral("apps/"));
    for (int i = 1; i <= 4; ++i)
        BuildApk(apps + QStringLiteral("f%1.apk").arg(i), Recipe(QStringLiteral("com.f%1").arg(i), i));
    // The pause of 0.3 seconds before each file's answer gives four files more than a second in
    // all, time enough for the signal to arrive while the scan is working.
    const QString slow = FakeAapt(tmp.path(), QStringLiteral("sleep 0.3\nexec '%1' \"$@\"\n").arg(AaptPath()));
    // Started directly and not through RunCli, because the test needs the process id while the
    // program is still running.
    QProcess p;
    p.setWorkingDirectory(tmp.path());
    // One file after the other, so that the interrupt comes before the last file.
    p.start(QStringLiteral(QUILLBOX_CLI),
            {QStringLiteral("scan"), apps, QStringLiteral("--aapt"), slow, QStringLiteral("--jobs"), QStringLiteral("1")});
    // Each read empties the channel, so the pieces are gathered here; the wait below counts line
    // ends over all of them.
    QByteArray err;
    // Interrupt once the first file has been reported.
    QTRY_VERIFY_WITH_TIMEOUT((err += p.readAllStandardError()).count('\n') >= 2, 30000);
    ::kill(pid_t(p.processId()), SIGINT);
    QVERIFY(p.waitForFinished(30000));
    err += p.readAllStandardError();
    // A normal exit shows that the program ended by itself and was not killed by the signal. 130
    // is the shell's usual code for it: 128 + 2, the number of SIGINT.
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.exitCode(), 130);
    const QList<QByteArray> lines = err.split('\n');
    // Counts the progress lines that name a path: the slash after the two spaces begins an
    // absolute path, so the opening line "0 / 4  " is left out.
    int handled = 0;
    for (const QByteArray &line : lines)
        if (line.contains(" / 4  /"))
            ++handled;
    QVERIFY(handled >= 2 && handled < 6); // stopped before the end, with its closing report
    // Opened only after the program has ended, so the catalogue is read in its final state.
    Catalogue db(tmp.path());
    const qint64 rows = db.connection().QueryValue(QStringLiteral("SELECT COUNT(1) FROM Apps")).toLongLong();
    // One of the counted lines is the closing report, and each other line stands for a file that
    // was begun. Three lines therefore mean two rows: the file in work when the signal came is
    // finished and stored, not dropped.
    QCOMPARE(rows, qint64(handled - 1));
}

void TestCli::outsideTextIsEscaped()
{
    QTemporaryDir tmp;
    const QString apps = tmp.filePath(QStringLiteral("apps/"));
    // A name and a label that would clear the screen and ring the bell.
    const QString name = QStringLiteral("e\x1b[2J.apk");
    // An escape sequence for red, the bell and U+009B, which some terminals take as the start of a
    // sequence although it lies above ASCII.
    const QString label = QStringLiteral("Red\x1b[31m\x07\u009b");
    WriteBytes(apps + name, "x");
    // The byte E9 followed by a dot is not valid UTF-8. The name is kept as bytes because a
    // QString could not give it back unchanged.
    const QByteArray latin1 = QFile::encodeName(apps) + "caf\xE9.apk";
    // A name without a text form is gone by its bytes: the folder's removal lists texts.
    const auto removeLatin1 = qScopeGuard([&] { ::unlink(latin1.constData()); });
    WriteBytes(QStringLiteral("%1ok.apk").arg(apps), "y");
    {
        // Created with the system call, which takes the bytes as they are.
        const int fd = ::open(latin1.constData(), O_CREAT | O_WRONLY, 0600);
        QVERIFY(fd >= 0);
        ::close(fd);
    }
    // The third argument is the file's path. For ok.apk the script ends without output and so
    // brings about a failure; for other files it prints a package with the dangerous label. The
    // two files thus test the escaping in the failure report and in the list.
    const QString aapt = FakeAapt(tmp.path(), QStringLiteral("case \"$3\" in *ok.apk) exit 0;; esac\n"
                                                             "printf \"package: name='com.esc' versionCode='1' versionName='1'\\n\"\n"
                                                             "printf \"application: label='%1' icon=''\\n\"\n")
                                                 .arg(label));

    CliRun r = RunCli({QStringLiteral("scan"), apps, QStringLiteral("--aapt"), aapt}, tmp.path());
    QCOMPARE(r.code, 0);
    // Tells whether a text still holds a control character: below 0x20 apart from line end and
    // tab, which the output itself uses, or from 0x7F to 0x9F.
    const auto raw = [](const QString &text) {
        for (const QChar c : text)
            if ((c.unicode() < 0x20 && c != QLatin1Char('\n') && c != QLatin1Char('\t')) || (c.unicode() >= 0x7F && c.unicode() <= 0x9F))
                return true;
        return false;
    };
    QVERIFY2(!raw(r.err) && !raw(r.out), qPrintable(r.err + r.out));
    // The escape character is to appear as the four characters \x1B in the progress, so the name
    // can still be recognised.
    QVERIFY2(r.err.contains(apps + QStringLiteral("e\\x1B[2J.apk")), qPrintable(r.err));
    QVERIFY2(r.out.contains(apps + QStringLiteral("ok.apk: aapt printed nothing")), qPrintable(r.out));
    // The name that is not UTF-8 is named, escaped, with the reason.
    QVERIFY2(r.out.contains(QStringLiteral("The following name(s) were skipped: \n") + apps
                            + QStringLiteral("caf\\xE9.apk: skipped, the name is not valid UTF-8\n")),
             qPrintable(r.out));

    r = RunCli({QStringLiteral("list"), apps}, tmp.path());
    QCOMPARE(r.code, 0);
    QVERIFY2(!raw(r.out), qPrintable(r.out));
    // The tabs around the label show that this is the whole cell. The bell and U+009B are written
    // in the same form as the escape character.
    QVERIFY2(r.out.contains(QStringLiteral("\tRed\\x1B[31m\\x07\\x9B\t")), qPrintable(r.out));
    // JSON keeps the exact text, in escapes.
    r = RunCli({QStringLiteral("list"), apps, QStringLiteral("--format"), QStringLiteral("json")}, tmp.path());
    QVERIFY2(!raw(r.out), qPrintable(r.out));
    // The first row is the only one: ok.apk failed and the name that is not UTF-8 was skipped.
    const QJsonObject row = QJsonDocument::fromJson(r.out.toUtf8()).array().at(0).toObject();
    QCOMPARE(row.value(QStringLiteral("App Name")).toString(), label);
    QCOMPARE(row.value(QStringLiteral("File Name")).toString(), name);
}

// Uses a store server of its own, so nothing depends on the real store. The steps share one
// catalogue: the details fetched first must survive each failure that follows.
void TestCli::fetchThenList()
{
    QTemporaryDir tmp;
    const QString apps = tmp.filePath(QStringLiteral("apps/"));
    BuildApk(apps + QStringLiteral("p.apk"), Recipe(QStringLiteral("com.p"), 3));
    // fetch takes its packages from the catalogue when it is given a folder, so a scan has to come
    // first.
    QCOMPARE(RunCli({QStringLiteral("scan"), apps, QStringLiteral("--aapt"), AaptPath()}, tmp.path()).code, 0);

    StoreServer server;
    server.SetPage(QStringLiteral("com.p"),
                   "<meta itemprop=\"price\" content=\"0\"><meta itemprop=\"ratingValue\" content=\"4.36\">\n"
                   "<div class=\"document-title\" itemprop=\"name\"><div>Pad Pro</div></div>\n"
                   "<a class=\"document-subtitle category\" href=\"/store/apps/category/TOOLS\">Tools</a>\n");
    // Sends the requests to the test server and makes its certificate acceptable; the fetches that
    // are to reach this server need both options.
    const QStringList store{QStringLiteral("--store-host"), server.Host(), QStringLiteral("--ca-file"), server.CaFile()};
    CliRun r = RunCli(QStringList{QStringLiteral("fetch"), apps} + store, tmp.path());
    QCOMPARE(r.code, 0);
    QCOMPARE(r.err, QStringLiteral("0 / 1  com.p\n"));
    QVERIFY(r.out.isEmpty());

    r = RunCli({QStringLiteral("list"), apps, QStringLiteral("--format"), QStringLiteral("json")}, tmp.path());
    const QJsonObject row = QJsonDocument::fromJson(r.out.toUtf8()).array().at(0).toObject();
    QCOMPARE(row.value(QStringLiteral("App Name (PS)")).toString(), QStringLiteral("Pad Pro"));
    // The page gives the price as "0", which is shown as a word. The category is made from the key
    // in the link's address, not from the link's text.
    QCOMPARE(row.value(QStringLiteral("Price (PS)")).toString(), QStringLiteral("Free"));
    QCOMPARE(row.value(QStringLiteral("Category (PS)")).toString(), QStringLiteral("Applications - Tools"));
    // JSON keeps the rating as stored; the TSV cell rounds it to one decimal.
    QCOMPARE(row.value(QStringLiteral("Rating (PS)")).toString(), QStringLiteral("4.36"));

    // Scripting output is the same under a locale with a decimal comma.
    QProcessEnvironment german = QProcessEnvironment::systemEnvironment();
    // LC_ALL outranks the other two; setting all three leaves no variable with another locale in
    // it.
    for (const QString &name : {QStringLiteral("LC_ALL"), QStringLiteral("LC_NUMERIC"), QStringLiteral("LANG")})
        german.insert(name, QStringLiteral("de_DE.UTF-8"));
    const CliRun json = RunCli({QStringLiteral("list"), apps, QStringLiteral("--format"), QStringLiteral("json")},
                             tmp.path(), {}, german);
    QCOMPARE(json.out, r.out);
    const CliRun tsv = RunCli({QStringLiteral("list"), apps}, tmp.path(), {}, german);
    // 4.36 is rounded to 4.4 and keeps its decimal point. The two tabs before it enclose an empty
    // cell.
    QVERIFY2(tsv.out.contains(QStringLiteral("\tApplications - Tools\t\t4.4\t")), qPrintable(tsv.out));

    // Named packages: each once, sorted; one the store does not list.
    server.SetPage(QStringLiteral("com.zz"), "<div id=\"error-section\">Not found</div>\n");
    // com.zz is given twice and before com.p, yet two packages in sorted order are expected. com.p
    // has been fetched already, so --refetch is what makes it part of the run.
    r = RunCli(QStringList{QStringLiteral("fetch"), QStringLiteral("--package"), QStringLiteral("com.zz"),
                           QStringLiteral("--package"), QStringLiteral("com.p"), QStringLiteral("--package"),
                           QStringLiteral("com.zz"), QStringLiteral("--refetch")} + store,
               tmp.path());
    QCOMPARE(r.code, 0);
    QCOMPARE(r.err, QStringLiteral("0 / 2  com.p\n1 / 2  com.zz\n"));
    // A package the store does not know is reported but does not count as a failure, so the exit
    // code stays 0.
    QCOMPARE(r.out, QStringLiteral("No store details for: com.zz\n"));

    // A package the store has delisted answers 404: one request, no failure, named like one never listed.
    server.SetStatus(QStringLiteral("com.gone"), "404 Not Found");
    // The server keeps the requests of all runs; the number so far marks where those of the next
    // run begin.
    const qsizetype before = server.Requests().size();
    r = RunCli(QStringList{QStringLiteral("fetch"), QStringLiteral("--package"), QStringLiteral("com.gone")} + store,
               tmp.path());
    QCOMPARE(r.code, 0);
    QCOMPARE(r.err, QStringLiteral("0 / 1  com.gone\n"));
    QCOMPARE(r.out, QStringLiteral("No store details for: com.gone\n"));
    QCOMPARE(server.Requests().mid(before),
             QStringList{QStringLiteral("/store/apps/details?id=com.gone&hl=en&gl=us")});

    // A store that answers badly keeps the details, names the cause and fails the run.
    server.SetStatus(QStringLiteral("com.p"), "503 Service Unavailable");
    const qsizetype beforeFailure = server.Requests().size();
    r = RunCli(QStringList{QStringLiteral("fetch"), QStringLiteral("--package"), QStringLiteral("com.p"),
                           QStringLiteral("--refetch")} + store,
               tmp.path());
    QCOMPARE(r.code, 1);
    // An answer of 503 may pass, so the request is made three times in all, while the 404 above
    // was accepted at once.
    QCOMPARE(server.Requests().mid(beforeFailure).size(), 3);
    QVERIFY2(r.err.contains(QStringLiteral("An error occured: com.p: the store answered with HTTP status 503\n")),
             qPrintable(r.err));
    QVERIFY(r.err.endsWith(QStringLiteral("quillbox-cli: 1 package(s) could not be fetched\n")));
    r = RunCli({QStringLiteral("list"), apps, QStringLiteral("--format"), QStringLiteral("json")}, tmp.path());
    // The failed run must not have emptied what the first one stored.
    QCOMPARE(QJsonDocument::fromJson(r.out.toUtf8()).array().at(0).toObject().value(QStringLiteral("App Name (PS)")).toString(),
             QStringLiteral("Pad Pro"));

    // A store nobody answers for: one message for the run, the later package not tried, the details kept.
    r = RunCli({QStringLiteral("fetch"), QStringLiteral("--package"), QStringLiteral("com.p"), QStringLiteral("--package"),
                QStringLiteral("com.q"), QStringLiteral("--refetch"), QStringLiteral("--store-host"),
                QStringLiteral("localhost:%1").arg(ClosedPort()), QStringLiteral("--ca-file"), server.CaFile()},
               tmp.path());
    QCOMPARE(r.code, 1);
    QVERIFY2(r.err.startsWith(QStringLiteral("0 / 2  com.p\nquillbox-cli: The store could not be reached: ")),
             qPrintable(r.err));
    QVERIFY2(r.err.contains(QStringLiteral("Connection refused")), qPrintable(r.err));
    // One progress line and one message: com.q got no progress line of its own, because the run
    // stopped at the store that could not be reached.
    QCOMPARE(r.err.count(QLatin1Char('\n')), 2);
    // com.p is not named, since its earlier details are still there; com.q has none.
    QCOMPARE(r.out, QStringLiteral("No store details for: com.q\n"));

    // A folder and named packages exclude each other, so this is an error of the command line and
    // no request is needed.
    r = RunCli({QStringLiteral("fetch"), apps, QStringLiteral("--package"), QStringLiteral("com.p")}, tmp.path());
    QCOMPARE(r.code, 2);
}

// Carries three packages through rename and clean. Each step starts from the files and rows the
// step before left, and each dry run is followed by a check that nothing moved.
void TestCli::renameAndClean()
{
    QTemporaryDir tmp;
    const QString apps = tmp.filePath(QStringLiteral("apps/"));
    BuildApk(apps + QStringLiteral("a.apk"), Recipe(QStringLiteral("com.p"), 3));
    BuildApk(apps + QStringLiteral("b.apk"), Recipe(QStringLiteral("com.p"), 5));
    BuildApk(apps + QStringLiteral("c.apk"), Recipe(QStringLiteral("com.p"), 5, "other"));
    QCOMPARE(RunCli({QStringLiteral("scan"), apps, QStringLiteral("--aapt"), AaptPath()}, tmp.path()).code, 0);
    // Lists plain files only, so a folder such as surplus_files does not show among the names.
    const auto names = [&](const QString &dir) {
        QStringList list = QDir(dir).entryList(QDir::Files);
        list.sort();
        return list;
    };
    // The paths as the catalogue knows them, joined from the folder (cell 7) and the name (cell
    // 6). Compared with names(), they show whether the rows followed the files.
    const auto fileColumn = [&](const QString &folder, bool recurse) {
        QStringList args{QStringLiteral("list"), folder};
        if (recurse)
            args << QStringLiteral("--recurse");
        QStringList paths;
        for (const QString &line : RunCli(args, tmp.path()).out.split(QLatin1Char('\n'), Qt::SkipEmptyParts).mid(1)) {
            const QStringList cells = line.split(QLatin1Char('\t'));
            paths << cells.at(7) + cells.at(6);
        }
        paths.sort();
        return paths;
    };

    // The slash in the pattern makes a subfolder: a.apk becomes com.p/v3.apk, and b.apk and c.apk
    // both ask for com.p/v5.apk, so one of them gets the suffix _1.
    const QStringList pattern{QStringLiteral("--pattern"), QStringLiteral("%apkpackage%/v%apkrevision%")};
    CliRun r = RunCli(QStringList{QStringLiteral("rename"), apps, QStringLiteral("--dry-run")} + pattern, tmp.path());
    QCOMPARE(r.code, 0);
    QCOMPARE(r.out.count(QStringLiteral(" -> ")), 3);
    QCOMPARE(names(apps), QStringList({QStringLiteral("a.apk"), QStringLiteral("b.apk"), QStringLiteral("c.apk")}));
    QVERIFY(!QFileInfo::exists(apps + QStringLiteral("com.p")));
    // Kept to compare with the real run, which has to print the same lines.
    const QString dryRun = r.out;

    // An unknown token is refused by name, and nothing moves.
    r = RunCli({QStringLiteral("rename"), apps, QStringLiteral("--pattern"), QStringLiteral("%apkname% %bogus%")}, tmp.path());
    // The whole pattern is checked before the first move, although its first token is a known one.
    QCOMPARE(r.code, 2);
    QVERIFY2(r.err.contains(QStringLiteral("%bogus%")), qPrintable(r.err));
    QCOMPARE(names(apps).size(), 3);

    // The run does what the dry run said, clash and all.
    r = RunCli(QStringList{QStringLiteral("rename"), apps} + pattern, tmp.path());
    QCOMPARE(r.code, 0);
    QCOMPARE(r.out, dryRun);
    const QString sorted = apps + QStringLiteral("com.p/");
    QCOMPARE(names(sorted), QStringList({QStringLiteral("v3.apk"), QStringLiteral("v5.apk"), QStringLiteral("v5_1.apk")}));
    QVERIFY(names(apps).isEmpty());
    // The list of the new folder must show the new paths without another scan, so rename has to
    // update the rows as well.
    QCOMPARE(fileColumn(sorted, false), QStringList({sorted + QStringLiteral("v3.apk"), sorted + QStringLiteral("v5.apk"),
                                                     sorted + QStringLiteral("v5_1.apk")}));
    QVERIFY(r.out.contains(QStringLiteral(" -> ") + sorted + QStringLiteral("v5_1.apk")));

    // A dry run lists each move, a file of a subfolder keeping it below surplus_files.
    r = RunCli({QStringLiteral("clean"), apps, QStringLiteral("--recurse"), QStringLiteral("--dry-run")}, tmp.path());
    QCOMPARE(r.code, 0);
    // Surplus files go below the folder being cleaned, here apps, and keep their path from there;
    // hence com.p stands after surplus_files.
    QVERIFY2(r.out.contains(sorted + QStringLiteral("v3.apk -> ") + apps + QStringLiteral("surplus_files/com.p/v3.apk\n")),
             qPrintable(r.out));
    // The text ends after "v5" and so fits v5.apk and v5_1.apk alike: exactly one of the two
    // moves, and the test leaves open which.
    QCOMPARE(r.out.count(QStringLiteral(" -> ") + apps + QStringLiteral("surplus_files/com.p/v5")), 1);
    QVERIFY(r.out.endsWith(QStringLiteral("Nothing was moved.\n")));
    QCOMPARE(names(sorted).size(), 3);
    QVERIFY(!QFileInfo::exists(apps + QStringLiteral("surplus_files")));

    // Without --yes and without a terminal nothing moves.
    r = RunCli({QStringLiteral("clean"), sorted}, tmp.path());
    QCOMPARE(r.code, 0);
    QVERIFY(r.out.startsWith(QStringLiteral("1 old file version(s) found.\n1 duplicate file(s) found.\n")));
    QVERIFY(r.out.contains(QStringLiteral("Nothing was moved.")));
    QCOMPARE(names(sorted).size(), 3);

    // Now com.p itself is cleaned, so surplus_files is made inside it and not in apps as in the
    // dry run above.
    r = RunCli({QStringLiteral("clean"), sorted, QStringLiteral("--yes")}, tmp.path());
    QCOMPARE(r.code, 0);
    QCOMPARE(names(sorted).size(), 1);
    QCOMPARE(names(sorted + QStringLiteral("surplus_files")).size(), 2);
    // The files set aside are out of the collection, with subfolders too.
    QCOMPARE(fileColumn(sorted, false).size(), 1);
    QCOMPARE(fileColumn(sorted, true).size(), 1);

    // A second clean finds nothing, which would not hold if the files set aside still counted as
    // versions.
    r = RunCli({QStringLiteral("clean"), sorted}, tmp.path());
    QCOMPARE(r.out, QStringLiteral("Nothing to clean up.\n"));

    // rename has no default pattern; without one it is refused.
    r = RunCli({QStringLiteral("rename"), sorted}, tmp.path());
    QCOMPARE(r.code, 2);
}

// A bundle must take part like a single package: it is compared by version with new.apk, keeps its
// own extension when renamed and moves when cleaned.
void TestCli::bundleListRenameAndClean()
{
    QTemporaryDir tmp;
    const QString apps = tmp.filePath(QStringLiteral("apps/"));
    const QString parts = tmp.filePath(QStringLiteral("parts/"));
    ApkRecipe old = Recipe(QStringLiteral("com.p"), 3);
    old.versionName = QStringLiteral("1.3");
    // A split is written beside the base with its name appended, so this gives base_fr.apk, which
    // the zip call below expects.
    old.splits = {QStringLiteral("fr")};
    BuildApk(parts + QStringLiteral("base.apk"), old);
    // Needed before zip runs, which does not create the folder of its target.
    QDir().mkpath(apps);
    QProcess zip;
    // Run inside parts, so that the entries are stored as plain names.
    zip.setWorkingDirectory(parts);
    zip.start(QStringLiteral("zip"), {QStringLiteral("-q"), apps + QStringLiteral("old.apks"), QStringLiteral("base.apk"),
                                      QStringLiteral("base_fr.apk")});
    QVERIFY(zip.waitForFinished(60000));
    QCOMPARE(zip.exitCode(), 0);
    ApkRecipe newer = Recipe(QStringLiteral("com.p"), 5);
    newer.versionName = QStringLiteral("1.5");
    BuildApk(apps + QStringLiteral("new.apk"), newer);

    CliRun r = RunCli({QStringLiteral("scan"), apps, QStringLiteral("--aapt"), AaptPath()}, tmp.path());
    QCOMPARE(r.code, 0);
    QMap<QString, QStringList> rows; // file name: status, version, kind
    for (const QString &line : RunCli({QStringLiteral("list"), apps}, tmp.path()).out.split(u'\n', Qt::SkipEmptyParts).mid(1)) {
        const QStringList cells = line.split(u'\t');
        rows.insert(cells.at(6), {cells.at(2), cells.at(4), cells.at(16)});
    }
    // An older bundle is Old because of a newer plain package: the kind does not separate versions
    // of one package.
    QCOMPARE(rows.value(QStringLiteral("old.apks")),
             QStringList({QStringLiteral("Old"), QStringLiteral("1.3"), QStringLiteral("apks")}));
    QCOMPARE(rows.value(QStringLiteral("new.apk")),
             QStringList({QStringLiteral("Latest"), QStringLiteral("1.5"), QStringLiteral("apk")}));

    r = RunCli({QStringLiteral("rename"), apps, QStringLiteral("--pattern"), QStringLiteral("%apkname% %apkversion%")}, tmp.path());
    QCOMPARE(r.code, 0);
    QStringList names = QDir(apps).entryList(QDir::Files);
    names.sort();
    // The pattern gives no extension, so each file must have kept its own.
    QCOMPARE(names, QStringList({QStringLiteral("Pad 1.3.apks"), QStringLiteral("Pad 1.5.apk")}));

    r = RunCli({QStringLiteral("clean"), apps, QStringLiteral("--yes")}, tmp.path());
    QCOMPARE(r.code, 0);
    QCOMPARE(QDir(apps).entryList(QDir::Files), QStringList({QStringLiteral("Pad 1.5.apk")}));
    QCOMPARE(QDir(apps + QStringLiteral("surplus_files")).entryList(QDir::Files), QStringList({QStringLiteral("Pad 1.3.apks")}));
}

namespace {

// The fields after "Kind" of each listed file, by file name, from TSV.
QMap<QString, QStringList> FactsByFile(const QString &tsv)
{
    QMap<QString, QStringList> facts;
    const QStringList lines = tsv.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString &line : lines.mid(1)) {
        const QStringList cells = line.split(QLatin1Char('\t'));
        // The values start at column 17, so within them 0 is Version Code, 5 Signer, 6 Signature,
        // 7 File Bytes and 8 Lines. Files of one name in different folders would overwrite each
        // other here.
        facts.insert(cells.at(6), cells.mid(17));
    }
    return facts;
}

// The real APKs of ../shared/data beside the project's root, or empty when there are none.
QString SharedApks()
{
    return SharedDataFolder(QStringLiteral("apks"), QStringLiteral("signers.tsv"));
}

} // namespace

void TestCli::scanListsFacts()
{
    QTemporaryDir tmp;
    const QString apps = tmp.filePath(QStringLiteral("apps/"));
    const QString parts = tmp.filePath(QStringLiteral("parts/"));
    // 2147483647 is the largest signed 32-bit number, so the version code has to pass through
    // scan, catalogue and list without a sign change or rounding.
    ApkRecipe app = Recipe(QStringLiteral("com.f"), 2147483647);
    app.nativeAbis = {QStringLiteral("arm64-v8a"), QStringLiteral("x86")};
    app.debuggable = true;
    app.manifestExtra = QStringLiteral("<uses-sdk android:minSdkVersion=\"21\" android:targetSdkVersion=\"30\"/>"
                                       "<uses-permission android:name=\"android.permission.INTERNET\"/>"
                                       "<uses-permission android:name=\"android.permission.CAMERA\"/>");
    BuildApk(apps + QStringLiteral("f.apk"), app);
    // A bundle whose base has no native code and one ABI split, known by its name alone.
    ApkRecipe base = Recipe(QStringLiteral("com.b"), 7);
    // Only a minimum is declared; the list is expected to show 24 as the target as well.
    base.manifestExtra = QStringLiteral("<uses-sdk android:minSdkVersion=\"24\"/>");
    base.splits = {QStringLiteral("fr")};
    BuildApk(parts + QStringLiteral("base.apk"), base);
    // The copy holds the language split's content, so the ABI can come from the name alone:
    // arm64_v8a in it is listed as arm64-v8a.
    QVERIFY(QFile::copy(parts + QStringLiteral("base_fr.apk"), parts + QStringLiteral("config.arm64_v8a.apk")));
    QProcess zip;
    zip.setWorkingDirectory(parts);
    zip.start(QStringLiteral("zip"), {QStringLiteral("-q"), apps + QStringLiteral("b.apks"), QStringLiteral("base.apk"),
                                      QStringLiteral("base_fr.apk"), QStringLiteral("config.arm64_v8a.apk")});
    QVERIFY(zip.waitForFinished(60000));
    QCOMPARE(zip.exitCode(), 0);

    // Read ahead on helper threads as well as one by one: the same facts.
    for (const QString &jobs : {QStringLiteral("1"), QStringLiteral("4")}) {
        // Without the old catalogue the second pass has to read both files again; otherwise it
        // would merely list what the first pass stored.
        QFile::remove(tmp.filePath(QStringLiteral("FileInfo.db3")));
        CliRun r = RunCli({QStringLiteral("scan"), apps, QStringLiteral("--aapt"), AaptPath(), QStringLiteral("--jobs"), jobs},
                          tmp.path());
        QCOMPARE(r.code, 0);
        r = RunCli({QStringLiteral("list"), apps}, tmp.path());
        QCOMPARE(r.code, 0);
        const QMap<QString, QStringList> facts = FactsByFile(r.out);
        QCOMPARE(facts.size(), 2);
        // Built by aapt unsigned: no signer.
        QCOMPARE(facts.value(QStringLiteral("f.apk")),
                 QStringList({QStringLiteral("2147483647"), QStringLiteral("21"), QStringLiteral("30"),
                              QStringLiteral("arm64-v8a,x86"),
                              QStringLiteral("android.permission.INTERNET,android.permission.CAMERA"), QString(),
                              QStringLiteral("unsigned"), QString::number(QFileInfo(apps + QStringLiteral("f.apk")).size()),
                              QStringLiteral("1")}));
        const QStringList bundle = facts.value(QStringLiteral("b.apks"));
        // In order: version code 7, minimum and target SDK 24, the ABI of the split, and no
        // permissions and no signer.
        QCOMPARE(bundle.mid(0, 6), QStringList({QStringLiteral("7"), QStringLiteral("24"), QStringLiteral("24"),
                                                QStringLiteral("arm64-v8a"), QString(), QString()}));
        QCOMPARE(bundle.at(6), QStringLiteral("unsigned"));
    }

    const CliRun r = RunCli({QStringLiteral("list"), apps, QStringLiteral("--format"), QStringLiteral("json")}, tmp.path());
    QCOMPARE(r.code, 0);
    const QJsonArray rows = QJsonDocument::fromJson(r.out.toUtf8()).array();
    QCOMPARE(rows.size(), 2);
    for (const QJsonValue &v : rows) {
        const QJsonObject o = v.toObject();
        if (o.value(QStringLiteral("File Name")).toString() != QLatin1String("f.apk"))
            continue;
        QCOMPARE(o.value(QStringLiteral("Version Code")).toInteger(), 2147483647);
        QCOMPARE(o.value(QStringLiteral("Target SDK")).toInt(), 30);
        // JSON gives several values as an array, where the TSV cell above joins them with commas.
        QCOMPARE(o.value(QStringLiteral("ABIs")).toArray(), QJsonArray({QStringLiteral("arm64-v8a"), QStringLiteral("x86")}));
        QCOMPARE(o.value(QStringLiteral("Permissions")).toArray().size(), 2);
        QCOMPARE(o.value(QStringLiteral("Signer")).toString(), QString());
        QCOMPARE(o.value(QStringLiteral("Signature")).toString(), QStringLiteral("unsigned"));
        QCOMPARE(o.value(QStringLiteral("File Bytes")).toInteger(), QFileInfo(apps + QStringLiteral("f.apk")).size());
    }
}

// Compares the signers the scan reads with a table that lies beside the shared packages. The test
// is skipped where these are not present.
void TestCli::scanListsRealSigners()
{
    const QString shared = SharedApks();
    if (shared.isEmpty())
        QSKIP("The shared real APKs (../shared/data/apks) are not beside this checkout");
    QTemporaryDir tmp;
    CliRun r = RunCli({QStringLiteral("scan"), shared, QStringLiteral("--aapt"), AaptPath(), QStringLiteral("--jobs"),
                       QStringLiteral("4")}, tmp.path());
    QCOMPARE(r.code, 0);
    // Kept because r is used again. The loop looks in it for a slash, the file name and a colon,
    // so a name that is only part of another one does not match.
    const QString failures = r.out;
    r = RunCli({QStringLiteral("list"), shared}, tmp.path());
    QCOMPARE(r.code, 0);
    const QMap<QString, QStringList> facts = FactsByFile(r.out);
    QFile table(shared + QStringLiteral("/signers.tsv"));
    QVERIFY(table.open(QIODevice::ReadOnly));
    // Guards against an empty comparison: the loop skips rows for several reasons, and a table in
    // another form would otherwise pass unnoticed.
    int compared = 0;
    for (const QByteArray &row : table.readAll().split('\n')) {
        const QList<QByteArray> cells = row.split('\t');
        // A file that does not verify has no signer to compare with.
        if (cells.size() != 4 || cells.at(1) != "yes")
            continue;
        const QString file = QString::fromUtf8(cells.at(0));
        // One whose badging the catalogue refuses (an empty version code) is not listed at all.
        if (failures.contains(QLatin1Char('/') + file + QLatin1Char(':')))
            continue;
        QVERIFY2(facts.contains(file), qPrintable(file + QStringLiteral(" is not listed")));
        // The last cell may name several signers separated by commas; the list shows the first of
        // them.
        QCOMPARE(facts.value(file).at(5), QString::fromLatin1(cells.at(3).split(',').first()));
        QVERIFY(facts.value(file).at(6) != QLatin1String("unsigned"));
        ++compared;
    }
    QVERIFY(compared > 0);

    // One package and version code signed by two keys, alone in a folder: two lines, each
    // file its own Latest.
    const QString pair = tmp.filePath(QStringLiteral("pair/"));
    QVERIFY(QDir().mkpath(pair));
    // Must stay in alphabetical order, because the keys of the QMap below come out sorted and are
    // compared with this list.
    const QStringList twins{QStringLiteral("golden-aligned-v1-out.apk"),
                            QStringLiteral("v1-only-with-ecdsa-sha256-1.2.840.10045.4.3.2-p256.apk")};
    for (const QString &file : twins)
        QVERIFY(QFile::copy(shared + QLatin1Char('/') + file, pair + file));
    r = RunCli({QStringLiteral("scan"), pair, QStringLiteral("--aapt"), AaptPath()}, tmp.path());
    QCOMPARE(r.code, 0);
    r = RunCli({QStringLiteral("list"), pair}, tmp.path());
    QCOMPARE(r.code, 0);
    QMap<QString, QStringList> rows;
    for (const QString &line : r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts).mid(1))
        rows.insert(line.section(QLatin1Char('\t'), 6, 6), line.split(QLatin1Char('\t')));
    QCOMPARE(rows.keys(), twins);
    for (const QString &file : twins) {
        QCOMPARE(rows.value(file).at(2), QStringLiteral("Latest"));
        // The last cell is Lines. It is 2 because the signers differ; if the files were grouped by
        // package alone, one of them would be a Duplicate and both would show 1.
        QCOMPARE(rows.value(file).last(), QStringLiteral("2"));
    }
    QCOMPARE(rows.value(twins.at(0)).at(5), rows.value(twins.at(1)).at(5));
    QCOMPARE(rows.value(twins.at(0)).at(17), rows.value(twins.at(1)).at(17));
    // Column 22 is Signer. The checks above showed equal package and version code, so the signer
    // is what keeps the two files apart.
    QVERIFY(rows.value(twins.at(0)).at(22) != rows.value(twins.at(1)).at(22));
}

void TestCli::renameSettles_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("dest");       // relative to the working folder; empty: none
    QTest::addColumn<QString>("folder");     // where the files end up, relative
    QTest::addColumn<QStringList>("names");  // the names there after the first run
    // Three files for one name: the suffixes must not move on with every run. The app whose
    // label is only non-ASCII has no name under --ascii and is skipped.
    QTest::newRow("colliding names, own folder")
        << "%apkname%" << "" << "apps"
        << QStringList{QStringLiteral("Pad.apk"), QStringLiteral("Pad_1.apk"), QStringLiteral("Pad_2.apk"),
                       QStringLiteral("u.apk")};
    // The untidy path has to be reduced to apps/sorted, counted from the working folder. That
    // folder lies below apps, so with --recurse the later runs meet the moved files again and must
    // leave them where they are.
    QTest::newRow("relative untidy destination")
        << "v%apkrevision%" << "apps/../apps/./sorted//" << "apps/sorted"
        << QStringList{QStringLiteral("v1.apk"), QStringLiteral("v3.apk"), QStringLiteral("v5.apk"),
                       QStringLiteral("v5_1.apk")};
}

// Repeats one rename three times: the first run moves the files, and the next two must find them
// in place and change nothing.
void TestCli::renameSettles()
{
    QFETCH(QString, pattern);
    QFETCH(QString, dest);
    QFETCH(QString, folder);
    QFETCH(QStringList, names);
    QTemporaryDir tmp;
    const QString apps = tmp.filePath(QStringLiteral("apps/"));
    BuildApk(apps + QStringLiteral("a.apk"), Recipe(QStringLiteral("com.p"), 3));
    BuildApk(apps + QStringLiteral("b.apk"), Recipe(QStringLiteral("com.p"), 5));
    BuildApk(apps + QStringLiteral("c.apk"), Recipe(QStringLiteral("com.p"), 5, "other"));
    ApkRecipe foreign = Recipe(QStringLiteral("com.u"), 1);
    // With --ascii no character of this label is left, so a pattern made of the label alone gives
    // no name for the file.
    foreign.label = QStringLiteral("Üñï");
    BuildApk(apps + QStringLiteral("u.apk"), foreign);
    QCOMPARE(RunCli({QStringLiteral("scan"), apps, QStringLiteral("--aapt"), AaptPath()}, tmp.path()).code, 0);

    QStringList args{QStringLiteral("rename"), QStringLiteral("apps"), QStringLiteral("--recurse"),
                     QStringLiteral("--ascii"), QStringLiteral("--pattern"), pattern};
    if (!dest.isEmpty())
        args << QStringLiteral("--dest") << dest;
    // The letter v tells the two patterns apart: only the one without it relies on the label and
    // skips u.apk. A new data row has to fit this test or needs a column of its own.
    const bool skips = !pattern.contains(QLatin1Char('v'));
    for (int run = 1; run <= 3; ++run) {
        const CliRun r = RunCli(args, tmp.path());
        QCOMPARE(r.code, 0);
        // The skipped file is reported at every run, since it keeps its old name, and it does not
        // make the run fail.
        QCOMPARE(r.err, skips ? QStringLiteral("quillbox-cli: %1u.apk: the pattern gives no file name for it; skipped\n").arg(apps)
                              : QString());
        // The first run moves three files when u.apk is skipped and four when it is not; later
        // runs print no move.
        QCOMPARE(r.out.count(QStringLiteral(" -> ")), run == 1 ? (skips ? 3 : 4) : 0);
        QStringList now = QDir(tmp.filePath(folder)).entryList(QDir::Files);
        now.sort();
        // Checked after each run: a suffix given anew each time would turn Pad_1.apk into another
        // name at the second run.
        QCOMPARE(now, names);
    }
}

// Downloads the screenshots of a fetched package, one good and one bad, and checks that a user's
// own folder called Screenshots is left alone.
void TestCli::shotsAfterFetch()
{
    QTemporaryDir tmp;
    StoreServer server;
    server.SetFile(QStringLiteral("shots/one"), ImageBytes(QSize(100, 50), Qt::green, "PNG"));
    server.SetFile(QStringLiteral("shots/two"), "<html>an error page</html>");
    // The first link carries the ending "=h310", but the output below names the file shots/one and
    // gives the full length of the picture served there.
    server.SetPage(QStringLiteral("com.s"),
                   QStringLiteral("<div class=\"document-title\" itemprop=\"name\"><div>Shots</div></div>\n"
                                  "<img src=\"%1=h310\" itemprop=\"screenshot\"><img src=\"%2\" itemprop=\"screenshot\">\n")
                       .arg(server.Url(QStringLiteral("/shots/one")), server.Url(QStringLiteral("/shots/two")))
                       .toUtf8());
    // A folder of the old cache's name that the user keeps for other pictures, in the work
    // folder itself and behind a link in a second one.
    const QByteArray picture = ImageBytes(QSize(8, 8), Qt::red, "PNG");
    WriteBytes(tmp.filePath(QStringLiteral("Screenshots/com.s/holiday")), picture);
    WriteBytes(tmp.filePath(QStringLiteral("pictures/com.s/beach")), picture);
    const QString linked = tmp.filePath(QStringLiteral("linked"));
    QVERIFY(QDir().mkpath(linked));
    QVERIFY(QFile::link(tmp.filePath(QStringLiteral("pictures")), linked + QStringLiteral("/Screenshots")));
    // shots takes the links from the stored details, but the downloads still come from the test
    // server, so it needs the certificate file too.
    const QStringList ca{QStringLiteral("--ca-file"), server.CaFile()};
    QCOMPARE(RunCli(QStringList{QStringLiteral("fetch"), QStringLiteral("--package"), QStringLiteral("com.s"),
                                QStringLiteral("--store-host"), server.Host()} + ca,
                    tmp.path()).code,
             0);
    CliRun r = RunCli(QStringList{QStringLiteral("shots"), QStringLiteral("com.s")} + ca, tmp.path());
    // One failed picture is enough for code 1, although the other one was fetched and is listed.
    QCOMPARE(r.code, 1);
    const QStringList lines = r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines.at(0), QStringLiteral("shots/one\tPNG\t%1").arg(ImageBytes(QSize(100, 50), Qt::green, "PNG").size()));
    // The server did answer, but with a web page; the bytes are judged by what they hold.
    QVERIFY(lines.at(1).startsWith(QStringLiteral("shots/two\tfailed")));
    QVERIFY(QFile::exists(tmp.filePath(QStringLiteral("Screenshots.db3"))));
    // The pictures fetched go into Screenshots.db3 beside the folder, and the user's file keeps
    // its length.
    QCOMPARE(QFileInfo(tmp.filePath(QStringLiteral("Screenshots/com.s/holiday"))).size(), qint64(picture.size()));

    // Run in the second folder, for which nothing was fetched. The user's pictures behind the link
    // must survive this run too, and the link itself must not be replaced by a real folder.
    QCOMPARE(RunCli(QStringList{QStringLiteral("shots"), QStringLiteral("com.s")} + ca, linked).code, 1);
    QCOMPARE(QFileInfo(tmp.filePath(QStringLiteral("pictures/com.s/beach"))).size(), qint64(picture.size()));
    QVERIFY(QFileInfo(linked + QStringLiteral("/Screenshots")).isSymLink());

    // A package without stored details has no links to follow, which is an error with its own
    // message and not an empty success.
    r = RunCli({QStringLiteral("shots"), QStringLiteral("com.unknown")}, tmp.path());
    QCOMPARE(r.code, 1);
    QVERIFY(r.err.contains(QStringLiteral("no screenshot links")));
}

// Sets up an application object without a graphical part, so the tests need no display.
QTEST_GUILESS_MAIN(TestCli)
#include "tst_cli.moc"
