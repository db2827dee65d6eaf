/*
 * Tests the path from an app's data and a rename pattern to a planned file move. Tokens are
 * expanded and the text cleaned into a relative name, a folder is put in front, and PlanRename
 * turns the result into steps that move a file, leave it settled or report that it has no name.
 * Most tests change one field of a shared sample app and compare whole paths. The plan tests then
 * apply the steps, to the rows alone or to real files in a temporary folder, and plan again to
 * show that a second run changes nothing.
 */
#include "common/rename_pattern.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <functional>

// Lets a whole AppRow be a table column, so each row carries its own app.
Q_DECLARE_METATYPE(AppRow)

namespace {

// The app of the worked examples.
AppRow sampleApp()
{
    // Id, VersionCode, MinSdk and Signer keep their defaults, which the tokens treat as not known.
    // FilePath ends in a separator because the full path is formed by plain concatenation with
    // FileName.
    AppRow app;
    app.Label = QStringLiteral("Foo Bar");
    app.Version = QStringLiteral("1.2");
    app.Revision = 12;
    app.PackageName = QStringLiteral("com.example.foo");
    app.FileName = QStringLiteral("foo-release.apk");
    app.FilePath = QStringLiteral("/apks/");
    app.PlayLabel = QStringLiteral("Foo Bar: Notes");
    app.PlayMainCategory = QStringLiteral("Applications");
    app.PlaySubCategory = QStringLiteral("Productivity");
    return app;
}

// Changes a fresh copy, so a table row states only what differs from the sample and cannot affect
// other rows.
AppRow sampleWith(const std::function<void(AppRow &)> &change)
{
    AppRow app = sampleApp();
    change(app);
    return app;
}

AppRow noStoreDetails()
{
    return sampleWith([](AppRow &a) {
        a.PlayLabel.clear();
        a.PlayMainCategory.clear();
        a.PlaySubCategory.clear();
    });
}

// The closing separator matters: renameTarget uses this as a prefix, and without it a folder such
// as /sorted2 would pass as well.
const QString Sorted = QStringLiteral("/sorted/");
const QString CategoryFolders = QStringLiteral("%googlemaincat%/%googlesubcat%/%apkname%");

} // namespace

class TestRename : public QObject
{
    Q_OBJECT

private slots:
    void renameTarget_data();
    void renameTarget();
    void relativeName();
    void nestedTokensStayBounded();
    void renamePlan_data();
    void renamePlan();
    void renamedFilesAreSettled();
    void clashesTakeTheFirstFreeNames_data();
    void clashesTakeTheFirstFreeNames();
    void unknownTokens_data();
    void unknownTokens();
};

void TestRename::renameTarget_data()
{
    QTest::addColumn<AppRow>("app");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("destination");
    QTest::addColumn<bool>("removeNonASCII");
    QTest::addColumn<QString>("target");

    const AppRow sample = sampleApp();

    // Worked examples.
    QTest::newRow("label and version") << sample << "%apkname% %apkversion%" << "" << false
                                       << "/apks/Foo Bar 1.2.apk";
    QTest::newRow("store name loses its colon") << sample << "%googlename% %apkversion%" << "" << false
                                                << "/apks/Foo Bar Notes 1.2.apk";
    QTest::newRow("category folders, destination without separator")
        << sample << "%googlemaincat%/%googlesubcat%/%googlename% %apkversion%" << "/sorted" << false
        << "/sorted/Applications/Productivity/Foo Bar Notes 1.2.apk";
    // With both categories empty the main token gives Uncategorized, and the empty level of the
    // subcategory disappears with its separator, so one folder results instead of two. The
    // backslashes of the destination are read as separators.
    QTest::newRow("no store details, backslash destination")
        << noStoreDetails() << "%googlemaincat%/%googlesubcat%/%apkname% %apkversion%" << "\\sorted\\"
        << false << "/sorted/Uncategorized/Foo Bar 1.2.apk";
    QTest::newRow("store name falls back to label") << noStoreDetails() << "%googlename% (%apkrevision%)"
                                                    << "" << false << "/apks/Foo Bar (12).apk";
    QTest::newRow("version code, min SDK and signer")
        << sampleWith([](AppRow &a) {
               // Larger than 2147483647, so a version code squeezed into a signed 32-bit integer
               // would show up here. The signer below is cut to its first eight characters in the
               // name.
               a.VersionCode = 3000000001;
               a.MinSdk = 21;
               a.Signer = QStringLiteral("d7d98dc22da624e1bb36815b3c426d3555c23c53acd3e6585ab383de874c9f35");
           })
        << "%apkname% %apkversioncode% sdk%minsdk% %signer%" << "" << false << "/apks/Foo Bar 3000000001 sdk21 d7d98dc2.apk";
    // A row whose facts are not known: the tokens give nothing, and the spaces collapse.
    QTest::newRow("facts not known") << sample << "%apkname% %apkversioncode% %minsdk% %signer% %apkversion%" << ""
                                     << false << "/apks/Foo Bar 1.2.apk";
    QTest::newRow("file name and package") << sample << "%filename% - %apkpackage%" << "" << false
                                           << "/apks/foo-release - com.example.foo.apk";
    // A separator inside a value becomes a dash, while one typed in the pattern starts a new
    // folder level.
    QTest::newRow("slash in label")
        << sampleWith([](AppRow &a) { a.Label = QStringLiteral("AC/DC Player"); }) << "%apkname%"
        << "" << false << "/apks/AC-DC Player.apk";
    // The characters are dropped, not replaced by a base letter: é, Ü and ï vanish, which leaves
    // "Caf ncode".
    QTest::newRow("non-ASCII removed")
        << sampleWith([](AppRow &a) { a.Label = QStringLiteral("Café Ünïcode"); })
        << "%apkname% %apkversion%" << "" << true << "/apks/Caf ncode 1.2.apk";

    // Bundles keep their own extension, in lower case; a name that is only it is no name.
    QTest::newRow("apks bundle") << sampleWith([](AppRow &a) { a.FileName = QStringLiteral("foo.apks"); })
                                 << "%apkname% %apkversion%" << "" << false << "/apks/Foo Bar 1.2.apks";
    // %filename% loses .XAPK, and the extension comes back in lower case after the version.
    QTest::newRow("xapk bundle, upper case") << sampleWith([](AppRow &a) { a.FileName = QStringLiteral("foo.XAPK"); })
                                             << "%filename% %apkversion%" << "" << false << "/apks/foo 1.2.xapk";
    QTest::newRow("apkm bundle") << sampleWith([](AppRow &a) { a.FileName = QStringLiteral("foo.apkm"); })
                                 << "%apkname%" << "" << false << "/apks/Foo Bar.apkm";
    // Cleaning deletes all three question marks. The result is then the bare folder, not a hidden
    // file called .apkm.
    QTest::newRow("bundle with nothing before its extension")
        << sampleWith([](AppRow &a) { a.FileName = QStringLiteral("foo.apkm"); }) << "???" << "" << false
        << "/apks/";

    // Cleaning.
    QTest::newRow("only deleted characters give no name") << sample << "???" << "" << false << "/apks/";
    // Controls go even with the non-ASCII option off, including DEL and U+0085. The literal is
    // split so that the letters B, C and D are not taken as further hex digits of the escapes.
    QTest::newRow("control characters never reach the name")
        << sampleWith([](AppRow &a) { a.Label = QStringLiteral("A\x01" "B\x1b" "C\x7f" "D\u0085" "E"); })
        << "%apkname%" << "" << false << "/apks/ABCDE.apk";
    // Both spaces remain because runs of spaces are collapsed before the asterisk between them is
    // deleted.
    QTest::newRow("deleted character between spaces")
        << sample << "%apkname% * %apkversion%" << "" << false << "/apks/Foo Bar  1.2.apk";
    QTest::newRow("deleted character set, angle brackets stay")
        << sampleWith([](AppRow &a) { a.Label = QStringLiteral("a\tb\"c'd*e:f?g|h\r\ni<j>"); })
        << "%apkname%" << "" << false << "/apks/abcdefghi<j>.apk";
    // Only the two ends of the whole text are trimmed. The spaces around the inner slash stay, so
    // the folder is "Foo Bar " and the file name starts with a space.
    QTest::newRow("whole name trimmed, inner levels not")
        << sample << "\x01  %apkname% / %apkversion%\t \x1f" << "" << false << "/apks/Foo Bar / 1.2.apk";
    QTest::newRow("runs of spaces collapse") << sample << "%apkname%   %apkversion%" << "" << false
                                             << "/apks/Foo Bar 1.2.apk";

    // Non-ASCII removal.
    QTest::newRow("label only non-ASCII")
        << sampleWith([](AppRow &a) { a.Label = QStringLiteral("Üñï"); }) << "[%apkname%]" << ""
        << true << "/apks/[].apk";
    // The fallback to the label depends on the store name as it was stored. That is not empty
    // here, so removing its characters leaves nothing between the brackets.
    QTest::newRow("store name only non-ASCII does not fall back")
        << sampleWith([](AppRow &a) { a.PlayLabel = QStringLiteral("日本語"); }) << "[%googlename%]"
        << "" << true << "/apks/[].apk";
    // The option strips the label, including both surrogate halves of the emoji, but leaves the ß
    // of the version alone.
    QTest::newRow("controls and surrogates go, only labels cleaned")
        << sampleWith([](AppRow &a) {
               a.Label = QStringLiteral("A\x7f\x01😀B");
               a.Version = QStringLiteral("1.ß");
           })
        << "%apkname% %apkversion%" << "" << true << "/apks/AB 1.ß.apk";
    QTest::newRow("non-ASCII kept without the option")
        << sampleWith([](AppRow &a) { a.Label = QStringLiteral("Café"); }) << "%apkname%" << ""
        << false << "/apks/Café.apk";

    // Category fallbacks.
    QTest::newRow("no categories: subcategory token deleted")
        << noStoreDetails() << "%googlemaincat%-%googlesubcat%" << "" << false << "/apks/Uncategorized-.apk";
    QTest::newRow("main set, sub empty")
        << sampleWith([](AppRow &a) { a.PlaySubCategory.clear(); }) << CategoryFolders << "" << false
        << "/apks/Applications/Uncategorized/Foo Bar.apk";
    // The main category gives an empty first level, which is dropped. Kept, it would leave a name
    // that starts with a separator.
    QTest::newRow("sub set, main empty stays under the folder")
        << sampleWith([](AppRow &a) { a.PlayMainCategory.clear(); }) << CategoryFolders << Sorted
        << false << "/sorted/Productivity/Foo Bar.apk";

    // Tokens.
    QTest::newRow("other letter case and unknown tokens stay")
        << sample << "%APKNAME% %ApkVersion% %foo%" << "" << false << "/apks/%APKNAME% %ApkVersion% %foo%.apk";
    QTest::newRow("file name without dot stays whole")
        << sampleWith([](AppRow &a) { a.FileName = QStringLiteral("foo"); }) << "%filename%_x" << ""
        << false << "/apks/foo_x.apk";
    QTest::newRow("file name cut at the last dot")
        << sampleWith([](AppRow &a) { a.FileName = QStringLiteral("foo.bar.apk"); }) << "%filename%_x"
        << "" << false << "/apks/foo.bar_x.apk";
    // Tokens are replaced one kind after another. The label is put in first, so the %apkversion%
    // it brings along is still found when the version's turn comes.
    QTest::newRow("later token inside earlier value is replaced")
        << sampleWith([](AppRow &a) { a.Label = QStringLiteral("%apkversion% edition"); })
        << "%apkname%" << "" << false << "/apks/1.2 edition.apk";
    // The reverse case: the turn of %apkname% is over when the version is put in, so the text
    // stays as it is.
    QTest::newRow("earlier token inside later value stays")
        << sampleWith([](AppRow &a) { a.Version = QStringLiteral("%apkname%"); }) << "%apkversion%"
        << "" << false << "/apks/%apkname%.apk";

    // Empty results, separators.
    QTest::newRow("empty pattern gives the file's folder") << sample << "" << "" << false << "/apks/";
    QTest::newRow("empty pattern gives the destination") << sample << "" << "/sorted" << false << Sorted;
    QTest::newRow("empty expansion gives the folder")
        << sampleWith([](AppRow &a) { a.Label.clear(); }) << "%apkname%" << "" << false << "/apks/";
    // Without the brackets of the earlier row nothing is left once the label is stripped, so there
    // is no file name and only the folder is returned.
    QTest::newRow("non-ASCII label alone gives no name")
        << sampleWith([](AppRow &a) { a.Label = QStringLiteral("Üñï"); }) << "%apkname%" << "" << true
        << "/apks/";
    // The only dot is the first character, so cutting the extension there leaves an empty name.
    QTest::newRow("file name of a hidden file gives no name")
        << sampleWith([](AppRow &a) { a.FileName = QStringLiteral(".hidden"); }) << "%filename%" << ""
        << false << "/apks/";
    // The label would make a valid folder, but without a file name the whole relative part is
    // dropped: the result is /sorted/ and not /sorted/Foo Bar/.
    QTest::newRow("empty last level gives no name")
        << sampleWith([](AppRow &a) { a.FileName = QStringLiteral(".hidden"); }) << "%apkname%/%filename%"
        << Sorted << false << Sorted;
    QTest::newRow("backslashes in pattern")
        << sample << "%googlemaincat%\\%googlesubcat%\\%apkname%" << "" << false
        << "/apks/Applications/Productivity/Foo Bar.apk";
    // Slashes and backslashes count alike here, so mixed runs shrink to one slash in the pattern
    // and in the destination.
    QTest::newRow("runs of separators collapse") << sample << "a//\\b\\\\/c" << "//sorted\\\\/" << false
                                                 << "/sorted/a/b/c.apk";

    // Values from a package or the store never choose a folder.
    QTest::newRow("hostile version")
        << sampleWith([](AppRow &a) { a.Version = QStringLiteral("../../x"); })
        << "%apkversion%/%apkname%" << Sorted << false << "/sorted/..-..-x/Foo Bar.apk";
    // A level that is just two dots would lead to the parent folder, so it becomes a dash. In the
    // row above, the dots are part of a longer name and can stay.
    QTest::newRow("label '..'")
        << sampleWith([](AppRow &a) { a.Label = QStringLiteral(".."); }) << "%apkname%/%apkversion%"
        << Sorted << false << "/sorted/-/1.2.apk";
    QTest::newRow("absolute label")
        << sampleWith([](AppRow &a) { a.Label = QStringLiteral("/etc/passwd"); }) << "%googlename%"
        << Sorted << false << "/sorted/Foo Bar Notes.apk";
    QTest::newRow("absolute store name")
        << sampleWith([](AppRow &a) { a.PlayLabel = QStringLiteral("/etc/passwd"); })
        << "%googlename%" << Sorted << false << "/sorted/-etc-passwd.apk";
    QTest::newRow("category with slashes and '..'")
        << sampleWith([](AppRow &a) { a.PlayMainCategory = QStringLiteral("Games/../.."); })
        << CategoryFolders << Sorted << false << "/sorted/Games-..-../Productivity/Foo Bar.apk";
    QTest::newRow("subcategory '..'")
        << sampleWith([](AppRow &a) { a.PlaySubCategory = QStringLiteral(".."); }) << CategoryFolders
        << Sorted << false << "/sorted/Applications/-/Foo Bar.apk";
    QTest::newRow("package with backslashes")
        << sampleWith([](AppRow &a) { a.PackageName = QStringLiteral("..\\..\\com.evil"); })
        << "%apkpackage%/%apkname%" << Sorted << false << "/sorted/..-..-com.evil/Foo Bar.apk";
    // Cut at its last dot, "..apk" leaves a single dot. With .apk added that is an ordinary file
    // name, but as a folder level in the next row the same dot becomes a dash.
    QTest::newRow("file name '..apk' as a name")
        << sampleWith([](AppRow &a) { a.FileName = QStringLiteral("..apk"); }) << "%filename%"
        << Sorted << false << "/sorted/..apk";
    QTest::newRow("file name '..apk' as a folder")
        << sampleWith([](AppRow &a) { a.FileName = QStringLiteral("..apk"); })
        << "%filename%/%apkname%" << Sorted << false << "/sorted/-/Foo Bar.apk";
    // Deleting the colon turns ".:." into "..", so levels have to be checked for dots after
    // cleaning and not before.
    QTest::newRow("'..' left by cleaning")
        << sampleWith([](AppRow &a) { a.Label = QStringLiteral(".:."); }) << "%apkname%/x" << Sorted
        << false << "/sorted/-/x.apk";
    // The dots appear only after two replacements, label to %googlemaincat% to "..", so the check
    // also has to follow the expansion of all tokens.
    QTest::newRow("'..' through a token inside a value")
        << sampleWith([](AppRow &a) {
               a.Label = QStringLiteral("%googlemaincat%");
               a.PlayMainCategory = QStringLiteral("..");
           })
        << "%apkname%/y" << Sorted << false << "/sorted/-/y.apk";
    // Dots typed by the user are treated like those from values: each "." or ".." level becomes a
    // dash, while the level named a is kept.
    QTest::newRow("pattern's own '.' and '..'") << sample << "./a/../../%apkname%" << Sorted << false
                                                << "/sorted/-/a/-/-/Foo Bar.apk";
    QTest::newRow("pattern's own '..' without destination") << sample << "../%apkname%" << "" << false
                                                            << "/apks/-/Foo Bar.apk";
}

void TestRename::renameTarget()
{
    QFETCH(AppRow, app);
    QFETCH(QString, pattern);
    QFETCH(QString, destination);
    QFETCH(bool, removeNonASCII);
    QFETCH(QString, target);

    const QString result = GetRenameTarget(app, pattern, destination, removeNonASCII);
    QCOMPARE(result, target);

    // Whatever the values, the result stays inside its folder once resolved.
    const QString folder = destination.isEmpty() ? app.FilePath : Sorted;
    // cleanPath resolves any ".." and also strips the closing slash. The slash is added again so
    // that a result that is just the folder still matches the prefix.
    QVERIFY2(QString(QDir::cleanPath(result) + QLatin1Char('/')).startsWith(folder), qPrintable(result));
}

void TestRename::relativeName()
{
    // A name below an empty main category must not read as an absolute path.
    const AppRow app = sampleWith([](AppRow &a) { a.PlayMainCategory.clear(); });
    QCOMPARE(ApplyRenamePattern(app, CategoryFolders, false), QStringLiteral("Productivity/Foo Bar.apk"));
    // Without a usable last level the name is empty, and no lone extension is returned. In the
    // last case the space and tab are trimmed, which leaves "a/" and so no file name.
    QCOMPARE(ApplyRenamePattern(app, QString(), false), QString());
    QCOMPARE(ApplyRenamePattern(app, QStringLiteral("/"), false), QString());
    QCOMPARE(ApplyRenamePattern(app, QStringLiteral("a/ \t"), false), QString());
}

void TestRename::nestedTokensStayBounded()
{
    // Values that hold later tokens multiply the text at every step; the
    // expansion is cut instead of exhausting memory.
    const AppRow app = sampleWith([](AppRow &a) {
        // Each of the five values multiplies the text by thirty, so without a limit %filename%
        // would grow to 30 * 30 * 30 * 30 * 30 = 24300000 characters.
        const QString many = QStringLiteral("%apkversion%").repeated(30);
        a.FileName = QStringLiteral("%apkname%").repeated(30) + QStringLiteral(".apk");
        a.Label = many;
        a.Version = QStringLiteral("%apkpackage%").repeated(30);
        a.PackageName = QStringLiteral("%googlename%").repeated(30);
        a.PlayLabel = QStringLiteral("x").repeated(30);
    });
    const QString name = ApplyRenamePattern(app, QStringLiteral("%filename%"), false);
    // The text may hold 32768 characters, and the 4 allow for ".apk" on top.
    QVERIFY(name.size() <= 32768 + 4);
    // The cut must not stop the later tokens: the name has to start with the x of the last value,
    // not with a token left over.
    QVERIFY(name.startsWith(QStringLiteral("xxxx")));
}

void TestRename::renamePlan_data()
{
    QTest::addColumn<AppRow>("app");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("destination");
    // The step kind travels through the table as an int, so the enum needs no meta-type
    // declaration.
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("target");

    const AppRow sample = sampleApp();
    QTest::newRow("new name") << sample << "%apkname% %apkversion%" << "" << int(RenameStep::Move)
                              << "/apks/Foo Bar 1.2.apk";
    QTest::newRow("already at its target")
        << sampleWith([](AppRow &a) { a.FileName = QStringLiteral("Foo Bar 1.2.apk"); })
        << "%apkname% %apkversion%" << "" << int(RenameStep::Settled) << "/apks/Foo Bar 1.2.apk";
    // "/apks//sub/../" is the folder the file is already in. Comparing the paths as typed would
    // plan a move of the file onto itself.
    QTest::newRow("in place through an untidy destination")
        << sampleWith([](AppRow &a) { a.FileName = QStringLiteral("Foo Bar.apk"); }) << "%apkname%"
        << "/apks//sub/../" << int(RenameStep::Settled) << "/apks/Foo Bar.apk";
    // An extension typed in the pattern is replaced, not doubled, so the result is not "Foo
    // Bar.APK.apk".
    QTest::newRow("pattern that spells the extension") << sample << "%apkname%.APK" << "" << int(RenameStep::Move)
                                                       << "/apks/Foo Bar.apk";
    // The file's own kind wins over the typed .apk, so a bundle is not renamed to look like a
    // plain package.
    QTest::newRow("bundle, pattern that spells .apk")
        << sampleWith([](AppRow &a) { a.FileName = QStringLiteral("foo.apks"); }) << "%apkname%.apk" << ""
        << int(RenameStep::Move) << "/apks/Foo Bar.apks";
    QTest::newRow("no file name") << sample << "%googlesubcat%/" << "" << int(RenameStep::NoName) << "";
    // Deleting the colon and question mark leaves only spaces, which are trimmed away. Such a step
    // has no name and an empty target.
    QTest::newRow("only the extension") << sampleWith([](AppRow &a) { a.Label = QStringLiteral(" :? "); })
                                        << "%apkname%" << "" << int(RenameStep::NoName) << "";
}

void TestRename::renamePlan()
{
    QFETCH(AppRow, app);
    QFETCH(QString, pattern);
    QFETCH(QString, destination);
    QFETCH(int, kind);
    QFETCH(QString, target);
    // The id has to come back in the step, since it ties the step to its row.
    app.Id = 7;
    const QList<RenameStep> plan = PlanRename({app}, pattern, destination, false);
    QCOMPARE(plan.size(), 1);
    QCOMPARE(int(plan.first().Kind), kind);
    QCOMPARE(plan.first().Id, qint64(7));
    QCOMPARE(plan.first().From, app.FilePath + app.FileName);
    QCOMPARE(plan.first().To, target);
}

void TestRename::renamedFilesAreSettled()
{
    // Values that hold tokens expand once more after their own token; the files renamed by
    // a plan must be at their targets by the same plan, or every run would rename again.
    AppRows apps;
    // The label becomes "%apkversion% %googlesubcat%", the version turns its first part into
    // %apkpackage%, and that gives com.example.foo. The subcategory follows, so the label ends as
    // "com.example.foo Productivity".
    apps << sampleWith([](AppRow &a) {
        a.Id = 1;
        a.Label = QStringLiteral("%apkversion% %googlesubcat%");
        a.Version = QStringLiteral("%apkpackage%");
    });
    apps << sampleWith([](AppRow &a) {
        a.Id = 2;
        a.FileName = QStringLiteral("%apkname%.apk");
        a.PlayLabel = QStringLiteral("%filename%/%googlemaincat%");
        a.PlayMainCategory.clear();
        a.PlaySubCategory.clear();
    });
    const QString pattern = QStringLiteral("%googlemaincat%/%googlesubcat%/%apkname% %googlename%");
    const QList<RenameStep> first = PlanRename(apps, pattern, Sorted, true);
    QCOMPARE(first.size(), 2);
    QCOMPARE(first.at(0).To, QStringLiteral("/sorted/Applications/Productivity/com.example.foo Productivity Foo Bar Notes.apk"));
    // %filename% stays as text because its turn is over before the store name is put in. That
    // keeps the target stable: if it were expanded, the new file name would feed into the next
    // plan's target. The slash inside the store name has become a dash.
    QCOMPARE(first.at(1).To, QStringLiteral("/sorted/Uncategorized/Foo Bar %filename%-Uncategorized.apk"));
    for (int i = 0; i < apps.size(); ++i) {
        QCOMPARE(first.at(i).Kind, RenameStep::Move);
        const QFileInfo moved(first.at(i).To);
        // QFileInfo::path() gives the folder without a closing slash, which FilePath needs.
        apps[i].FilePath = moved.path() + QLatin1Char('/');
        apps[i].FileName = moved.fileName();
    }
    for (const RenameStep &step : PlanRename(apps, pattern, Sorted, true))
        QVERIFY2(step.Kind == RenameStep::Settled, qPrintable(step.From + QStringLiteral(" -> ") + step.To));
}

void TestRename::clashesTakeTheFirstFreeNames_data()
{
    QTest::addColumn<QStringList>("others");   // files of the folder that are not in the list
    QTest::addColumn<QStringList>("names");    // the plan's names for the four files, in list order
    QTest::newRow("free folder") << QStringList()
                                 << QStringList{QStringLiteral("Foo Bar.apk"), QStringLiteral("Foo Bar_1.apk"),
                                                QStringLiteral("Foo Bar_2.apk"), QStringLiteral("Foo Bar_3.apk")};
    // Foo Bar.apk and Foo Bar_2.apk are taken on disk, so the four files get the numbers 1, 3, 4
    // and 5 in list order.
    QTest::newRow("names held by other files")
        << QStringList{QStringLiteral("Foo Bar.apk"), QStringLiteral("Foo Bar_2.apk")}
        << QStringList{QStringLiteral("Foo Bar_1.apk"), QStringLiteral("Foo Bar_3.apk"), QStringLiteral("Foo Bar_4.apk"),
                       QStringLiteral("Foo Bar_5.apk")};
}

void TestRename::clashesTakeTheFirstFreeNames()
{
    QFETCH(QStringList, others);
    QFETCH(QStringList, names);
    // Real files are needed because the plan has to notice names held on disk by files outside the
    // list. The folder is removed when tmp goes out of scope.
    QTemporaryDir tmp;
    const QString folder = tmp.path() + QLatin1Char('/');
    // QVERIFY leaves with a plain return on failure, so the lambda has to return nothing.
    const auto touch = [](const QString &path) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
    };
    for (const QString &other : others)
        touch(folder + other);
    AppRows apps;
    for (int i = 0; i < 4; ++i) {
        // The label is the same for all four, so each of them wants Foo Bar.apk.
        apps << sampleWith([&](AppRow &a) {
            a.Id = i + 1;
            a.FilePath = folder;
            a.FileName = QStringLiteral("file%1.apk").arg(i);
        });
        touch(folder + apps.last().FileName);
    }
    const QString pattern = QStringLiteral("%apkname%");
    const QList<RenameStep> plan = PlanRename(apps, pattern, QString(), false);
    QStringList planned;
    for (const RenameStep &step : plan) {
        QCOMPARE(step.Kind, RenameStep::Move);
        // Wanted keeps the name before any number is added and To holds the name really given.
        // Clashes() is true just when the two differ.
        QCOMPARE(step.Wanted, folder + QStringLiteral("Foo Bar.apk"));
        QCOMPARE(step.Clashes(), step.To != step.Wanted);
        planned << QFileInfo(step.To).fileName();
    }
    QCOMPARE(planned, names);

    // Carried out, the plan leaves every file settled: a second run lists nothing.
    for (int i = 0; i < plan.size(); ++i) {
        // QFile::rename does not overwrite an existing file, so success also shows that the
        // planned name was free at that moment.
        QVERIFY(QFile::rename(plan.at(i).From, plan.at(i).To));
        apps[i].FileName = QFileInfo(plan.at(i).To).fileName();
    }
    // Three or four of the files now sit at numbered names that differ from the wanted one. The
    // plan has to accept those as their targets instead of moving them again.
    for (const RenameStep &step : PlanRename(apps, pattern, QString(), false))
        QVERIFY2(step.Kind == RenameStep::Settled, qPrintable(step.From + QStringLiteral(" -> ") + step.To));
    // In another list order too.
    std::reverse(apps.begin(), apps.end());
    for (const RenameStep &step : PlanRename(apps, pattern, QString(), false))
        QVERIFY2(step.Kind == RenameStep::Settled, qPrintable(step.From + QStringLiteral(" -> ") + step.To));
}

void TestRename::unknownTokens_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QStringList>("unknown");
    QTest::addColumn<bool>("hasToken");
    QTest::newRow("known tokens") << "%apkname% %apkversion%/%googlesubcat%" << QStringList() << true;
    // A percent sign followed by text with spaces is not read as a token, so "% sure %" is not
    // reported.
    QTest::newRow("percent signs in text") << "%apkname% 100% sure %" << QStringList() << true;
    QTest::newRow("unknown") << "%apkname% %bogus%" << QStringList{QStringLiteral("%bogus%")} << true;
    // %APKNAME% is not a known token, so it is reported and does not count for HasRenameToken
    // either. %x% appears twice in the pattern but once in the list.
    QTest::newRow("letter case counts, each once")
        << "%APKNAME% %x% %x%" << QStringList{QStringLiteral("%APKNAME%"), QStringLiteral("%x%")} << false;
    // The closing percent sign of %apkname% is used up and cannot open another token, so "bogus%"
    // is plain text.
    QTest::newRow("next to a token") << "%apkname%bogus%" << QStringList() << true;
    QTest::newRow("plain text") << "My App 100%" << QStringList() << false;
    QTest::newRow("empty") << "" << QStringList() << false;
    QTest::newRow("only the last token") << "x %signer%" << QStringList() << true;
}

void TestRename::unknownTokens()
{
    QFETCH(QString, pattern);
    QFETCH(QStringList, unknown);
    QFETCH(bool, hasToken);
    QCOMPARE(UnknownRenameTokens(pattern), unknown);
    QCOMPARE(HasRenameToken(pattern), hasToken);
    const QString error = RenamePatternError(pattern);
    // An error is given just when there are unknown tokens. A pattern with no token at all, such
    // as "My App 100%", is not an error here; HasRenameToken reports that separately.
    QCOMPARE(error.isEmpty(), unknown.isEmpty());
    for (const QString &token : unknown)
        QVERIFY(error.contains(token));
}

QTEST_GUILESS_MAIN(TestRename)
#include "tst_rename.moc"
