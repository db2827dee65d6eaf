/*
 * Checks the way from running aapt on a package to a row in the catalogue: RunBadging starts the
 * tool and returns its lines, ParseBadgingLines and GetBadgingValue pick the values out, and
 * StoreBadging writes the row and the icon. Text functions get literal input, process handling
 * gets shell scripts in place of aapt, and the rest uses packages built on the spot with the real
 * tool. Tests that touch files create a Fixture of their own, so they share no folder or database.
 * Some tests read /proc and therefore need Linux.
 */
#include "catalogue/badging.h"
#include "catalogue/icon_store.h"
#include "catalogue/catalogue.h"
#include "common/errors.h"
#include "common/text.h"
#include "fixtures/apk_builder.h"
#include "fixtures/fake_tool.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <climits>
#include <sys/resource.h>

using namespace Qt::StringLiterals;

namespace {

// Stands for a field that no line set.
const QString Unset = QStringLiteral("(unset)");

// A temporary folder for packages, fake tools and the two databases.
class Fixture
{
public:
    // Joins the names without creating anything; a subfolder has to be made by whoever writes
    // there.
    QString Path(const QString &relative) const { return tmp.filePath(relative); }

    // Drops the icon entry name that BuildApk returns; tests that compare it call BuildApk
    // themselves.
    QString Apk(const QString &relative, const ApkRecipe &recipe) const
    {
        const QString path = Path(relative);
        BuildApk(path, recipe);
        return path;
    }

    // A shell script standing in for aapt.
    QString FakeAapt(const QByteArray &body) const { return ::FakeAapt(tmp.path(), body); }

    // Public because the catalogue and the icon store take the bare folder. Its destructor deletes
    // the folder with all content, so whatever works in it has to be declared after the Fixture
    // and is then destroyed first.
    QTemporaryDir tmp;
};

// Runs the real aapt with the default time-out and without a way to cancel.
QStringList Badging(const QString &apk)
{
    return RunBadging(AaptPath(), apk);
}

// Serves both as the SELECT list and as the keys of the maps in Rows(), so each entry must be a
// column name of Apps.
const QStringList RowColumns{QStringLiteral("Id"), QStringLiteral("Label"), QStringLiteral("Version"),
                             QStringLiteral("Revision"), QStringLiteral("PackageName"), QStringLiteral("IconLocation"),
                             QStringLiteral("FileName"), QStringLiteral("FilePath"), QStringLiteral("FileHash"),
                             QStringLiteral("FileSize"), QStringLiteral("FileExists"), QStringLiteral("FileDate"),
                             QStringLiteral("Widget"), QStringLiteral("Wallpaper"), QStringLiteral("aapt")};

// Reads the table through the catalogue's own connection. Rows come in the order of their Id, so a
// row that is updated keeps its place in the list and a later Id follows it.
QList<QVariantMap> Rows(Catalogue &db)
{
    QList<QVariantMap> rows;
    Sqlite::Statement st =
        db.connection().Prepare(QStringLiteral("SELECT %1 FROM Apps ORDER BY Id").arg(RowColumns.join(QStringLiteral(", "))));
    while (st.Step()) {
        QVariantMap row;
        // Value i belongs to RowColumns.at(i) because the query was built from the same list in
        // the same order.
        for (int i = 0; i < RowColumns.size(); ++i)
            row.insert(RowColumns.at(i), st.Value(i));
        rows << row;
    }
    return rows;
}

// Upper-case hex, as the FileHash column is compared with it as text.
QString Md5Hex(const QString &path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return QString::fromLatin1(QCryptographicHash::hash(f.readAll(), QCryptographicHash::Md5).toHex().toUpper());
}

} // namespace

class TestBadging : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void getBadgingValue_data();
    void getBadgingValue();
    void splitTextLines_data();
    void splitTextLines();
    void splitBadgingLines_data();
    void splitBadgingLines();
    void parseRealOutput_data();
    void parseRealOutput();
    void parseLines_data();
    void parseLines();
    void parseVersionCode_data();
    void parseVersionCode();
    void unreadablePackageGivesNoLines_data();
    void unreadablePackageGivesNoLines();
    void toolThatCannotStartThrows_data();
    void toolThatCannotStartThrows();
    void toolOutputIgnoresStandardError();
    void hugeTimeOutIsNoShortOne_data();
    void hugeTimeOutIsNoShortOne();
    void toolWithoutFileDescriptorsFailsTheFile();
    void endedRunTakesItsChildren_data();
    void endedRunTakesItsChildren();
    void storeFillsRowAndIcon();
    void badVersionCodeStoresNothing();
    void withoutPackageLine();
    void unsetColumnsKeepTheirValue();
};

void TestBadging::initTestCase()
{
    // A failure in initTestCase() makes Qt Test skip the other tests, so a missing tool gives one
    // clear message instead of many odd ones.
    if (AaptPath().isEmpty())
        QFAIL("aapt is not installed");
}

void TestBadging::getBadgingValue_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("value");

    const QString package = QStringLiteral(
        "package: name='com.example.app' versionCode='12' versionName='1.2' platformBuildVersionName='10.0.0' "
        "compileSdkVersion='29' compileSdkVersionCodename='10.0.0'");
    QTest::newRow("package name") << "name" << package << "com.example.app";
    QTest::newRow("version code") << "versionCode" << package << "12";
    QTest::newRow("version name") << "versionName" << package << "1.2";
    // The only key like it has a capital V and a prefix. A search that ignored case or the start
    // of the word would return 10.0.0.
    QTest::newRow("platform name is not the version name")
        << "versionName" << "package: name='com.x' versionCode='3' platformBuildVersionName='10.0.0'" << "";
    // "compileSdkVersionCodename" ends in "name", so a plain search for name=' would find 10.0.0.
    // A key counts from its first letter, after a blank.
    QTest::newRow("compile name is not the name")
        << "name" << "package: compileSdkVersionCodename='10.0.0' versionCode='3'" << "";

    // aapt does not escape the apostrophe, so the first quote after label=' is not the end of the
    // value. The label has to run on to the quote before the next key, and the search for icon has
    // to get past it.
    const QString app = QStringLiteral("application: label='Bob's App é' icon='res/drawable/icon.png'");
    QTest::newRow("label with apostrophe") << "label" << app << "Bob's App é";
    QTest::newRow("icon after such a label") << "icon" << app << "res/drawable/icon.png";
    QTest::newRow("word icon in label") << "icon" << "application: label='Big icon pack' icon='res/a.png'" << "res/a.png";
    // Here the label holds a blank followed by "icon=", which looks like a key; what it lacks is
    // the opening quote.
    QTest::newRow("icon= in label") << "icon" << "application: label='Set icon=on' icon='res/a.png'" << "res/a.png";
    QTest::newRow("label with icon= text") << "label" << "application: label='Set icon=on' icon='res/a.png'" << "Set icon=on";
    // Two quotes in a row: the first belongs to the label, the second closes it.
    QTest::newRow("label ending in apostrophe") << "label" << "application: label='Players'' icon='res/a.png'" << "Players'";
    // An empty value and a missing key both give an empty string; the result does not tell them
    // apart.
    QTest::newRow("empty label") << "label" << "application: label='' icon='res/a.png'" << "";
    QTest::newRow("empty at line end") << "icon" << "application: label='X' icon=''" << "";
    QTest::newRow("missing key") << "banner" << app << "";
    // A hyphen stands before "label" and a colon after it, so this line has no such key.
    QTest::newRow("key without blank before") << "label" << "application-label:'Example'" << "";
    QTest::newRow("key is case-sensitive") << "Label" << app << "";
    // Without a closing quote the value is the rest of the line.
    QTest::newRow("no closing quote") << "label" << "application: label='Unfinished label" << "Unfinished label";
}

void TestBadging::getBadgingValue()
{
    QFETCH(QString, key);
    QFETCH(QString, line);
    QFETCH(QString, value);
    QCOMPARE(GetBadgingValue(key, line), value);
}

// CR LF, a lone LF and a lone CR each count as one break here, unlike in splitBadgingLines_data().
void TestBadging::splitTextLines_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("lines");

    const QStringList ab{QStringLiteral("a"), QStringLiteral("b")};
    QTest::newRow("CR LF") << QByteArray("a\r\nb") << ab;
    QTest::newRow("LF") << QByteArray("a\nb") << ab;
    QTest::newRow("CR") << QByteArray("a\rb") << ab;
    // A break at the very end closes the last line and does not open an empty one.
    QTest::newRow("trailing break") << QByteArray("a\r\nb\r\n") << ab;
    QTest::newRow("mixed") << QByteArray("a\nb\r\nc\rd")
                           << QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")};
    // Read as LF, CR LF, CR and a final LF: "a", two empty lines, then "b".
    QTest::newRow("empty lines kept")
        << QByteArray("a\n\r\n\rb\n") << QStringList{QStringLiteral("a"), QString(), QString(), QStringLiteral("b")};
    // Only CR followed by LF is a pair. The other way round there is an empty line in between.
    QTest::newRow("LF CR is two breaks") << QByteArray("a\n\rb") << QStringList{QStringLiteral("a"), QString(), QStringLiteral("b")};
    // The bytes e2 80 99 and c3 a9 each decode to one character, U+2019 and U+00E9.
    QTest::newRow("UTF-8") << QByteArray("label='Bob\xe2\x80\x99s \xc3\xa9'\n")
                           << QStringList{QStringLiteral("label='Bob\u2019s \u00e9'")};
    QTest::newRow("nothing") << QByteArray() << QStringList();
}

void TestBadging::splitTextLines()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, lines);
    QCOMPARE(SplitTextLines(bytes), lines);
}

// For the output of aapt, where LF ends a line and a CR directly before it is dropped.
void TestBadging::splitBadgingLines_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("lines");

    const QStringList ab{QStringLiteral("a"), QStringLiteral("b")};
    QTest::newRow("LF") << QByteArray("a\nb\n") << ab;
    QTest::newRow("CR LF") << QByteArray("a\r\nb") << ab;
    // A label may hold a CR of its own. Breaking there would make "package: b" look like a line
    // from aapt, and the parser would take label text for package data.
    QTest::newRow("lone CR is text") << QByteArray("label='a\rpackage: b'\n")
                                     << QStringList{QStringLiteral("label='a\rpackage: b'")};
    // The CR comes after the break, so it stays as the first character of the next line.
    QTest::newRow("LF CR") << QByteArray("a\n\rb") << QStringList{QStringLiteral("a"), QStringLiteral("\rb")};
    QTest::newRow("empty lines kept") << QByteArray("a\n\n\r\nb") << QStringList{QStringLiteral("a"), QString(), QString(), QStringLiteral("b")};
    QTest::newRow("UTF-8") << QByteArray("label='\xc3\xa9'") << QStringList{QStringLiteral("label='\u00e9'")};
    QTest::newRow("nothing") << QByteArray() << QStringList();
}

void TestBadging::splitBadgingLines()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, lines);
    QCOMPARE(SplitBadgingLines(bytes), lines);
}

void TestBadging::parseRealOutput_data()
{
    QTest::addColumn<QString>("label");
    // The icon kind travels through the table as an int and is cast back to ApkRecipe::IconKind in
    // the test.
    QTest::addColumn<int>("icon");
    QTest::addColumn<bool>("debuggable");

    QTest::newRow("debuggable") << "Example" << int(ApkRecipe::PngIcon) << true;
    QTest::newRow("apostrophe and accent") << "Bob's App é" << int(ApkRecipe::PngIcon) << false;
    QTest::newRow("word icon in label") << "Big icon pack" << int(ApkRecipe::JpegIcon) << true;
    QTest::newRow("no icon") << "Plain" << int(ApkRecipe::NoIcon) << false;
}

void TestBadging::parseRealOutput()
{
    QFETCH(QString, label);
    QFETCH(int, icon);
    QFETCH(bool, debuggable);
    Fixture fx;
    ApkRecipe recipe;
    recipe.package = QStringLiteral("com.example.parse");
    recipe.versionCode = 1204;
    recipe.versionName = QStringLiteral("1.2 beta");
    recipe.label = label;
    recipe.icon = ApkRecipe::IconKind(icon);
    recipe.debuggable = debuggable;
    const QString apk = fx.Path(QStringLiteral("app.apk"));
    // BuildApk returns the name of the icon's entry in the package, which is what aapt should
    // report as the icon.
    const QString iconEntry = BuildApk(apk, recipe);

    const QStringList lines = Badging(apk);
    // The case only shows something when aapt prints its line after the label's.
    QCOMPARE(lines.contains(QStringLiteral("application-debuggable")), debuggable);
    const BadgingInfo info = ParseBadgingLines(lines);
    // value_or(Unset) tells a field that was never set from one set to an empty text; a plain
    // empty default would hide the difference.
    QCOMPARE(info.PackageName.value_or(Unset), recipe.package);
    QCOMPARE(info.Version.value_or(Unset), recipe.versionName);
    // The parser keeps the version code as text. Turning it into a number, and refusing a bad one,
    // is left to ParseVersionCode.
    QCOMPARE(info.Revision.value_or(Unset), QStringLiteral("1204"));
    QCOMPARE(info.Label.value_or(Unset), label);
    // Here the default is an empty string, so the case without an icon passes whether the field is
    // unset or empty.
    QCOMPARE(info.IconLocation.value_or(QString()), iconEntry);
    QVERIFY(!info.Widget);
    QVERIFY(!info.Wallpaper);
}

void TestBadging::parseLines_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("icon");
    QTest::addColumn<bool>("widget");
    QTest::addColumn<bool>("wallpaper");
    QTest::addColumn<QString>("densityIcons"); // density=entry pairs, in density order

    // The label comes from the "application:" line. "application-label-de" and
    // "application-isGame" start alike and must not replace it, while "application-icon-240" goes
    // to the icons by density.
    QTest::newRow("localised lines after the label")
        << QStringList{QStringLiteral("application-label:'Photos'"), QStringLiteral("application: label='Photos' icon='res/a.png'"),
                       QStringLiteral("application-label-de:'Fotos'"), QStringLiteral("application-icon-240:'res/b.png'"),
                       QStringLiteral("application-isGame")}
        << "Photos" << "res/a.png" << false << false << "240=res/b.png";
    // The second line also replaces the icon, with an empty value: the result is set and empty,
    // not res/a.png and not unset.
    QTest::newRow("later application line with keys wins")
        << QStringList{QStringLiteral("application: label='Old' icon='res/a.png'"), QStringLiteral("application: label='New' icon=''")}
        << "New" << "" << false << false << "";
    // There is no "application:" line, so label and icon stay unset.
    QTest::newRow("widget and wallpaper")
        << QStringList{QStringLiteral("package: name='w' versionCode='1' versionName=''"), QStringLiteral("app-widget"),
                       QStringLiteral("wallpaper")}
        << Unset << Unset << true << true << "";
    // A trailing blank, leading blanks, one letter more or a value after a colon: each keeps the
    // line from being the bare word.
    QTest::newRow("only whole lines count")
        << QStringList{QStringLiteral("app-widget "), QStringLiteral("  wallpaper"), QStringLiteral("app-widgets"),
                       QStringLiteral("wallpaper: 'x'")}
        << Unset << Unset << false << false << "";
    // Three lines are good and three are left out: "x" is no number, 320 has an empty path and 480
    // lacks the colon. The doubled quote inside a path is kept as it is, and the result is ordered
    // by density although 640 comes first.
    QTest::newRow("icon of each density")
        << QStringList{QStringLiteral("application-icon-640:'res/mipmap-xxxhdpi/ic'"),
                       QStringLiteral("application-icon-160:'res/mipmap-mdpi/it''s.png'"),
                       QStringLiteral("application-icon-65534:'res/mipmap-anydpi-v26/ic.xml'"),
                       QStringLiteral("application-icon-x:'res/bad.png'"), QStringLiteral("application-icon-320:''"),
                       QStringLiteral("application-icon-480 'res/bad.png'")}
        << Unset << Unset << false << false
        << "160=res/mipmap-mdpi/it''s.png 640=res/mipmap-xxxhdpi/ic 65534=res/mipmap-anydpi-v26/ic.xml";
}

void TestBadging::parseLines()
{
    QFETCH(QStringList, lines);
    QFETCH(QString, label);
    QFETCH(QString, icon);
    QFETCH(bool, widget);
    QFETCH(bool, wallpaper);
    QFETCH(QString, densityIcons);
    const BadgingInfo info = ParseBadgingLines(lines);
    QCOMPARE(info.Label.value_or(Unset), label);
    QCOMPARE(info.IconLocation.value_or(Unset), icon);
    QCOMPARE(info.Widget, widget);
    QCOMPARE(info.Wallpaper, wallpaper);
    QStringList pairs;
    // Written in the order of iteration, so the test also fails if the icons do not come in
    // ascending density.
    for (auto it = info.IconsByDensity.cbegin(); it != info.IconsByDensity.cend(); ++it)
        pairs << QString::number(it.key()) + QLatin1Char('=') + it.value();
    QCOMPARE(pairs.join(QLatin1Char(' ')), densityIcons);
}

void TestBadging::parseVersionCode_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<int>("value");

    QTest::newRow("12") << "12" << true << 12;
    // 2147483647 is the largest int; the last case, one more, must be refused and not wrap to a
    // negative number.
    QTest::newRow("largest") << "2147483647" << true << 2147483647;
    QTest::newRow("empty") << "" << false << 0;
    // The whole text has to be decimal digits: neither the leading part of "12a" nor a trimmed "
    // 12" is accepted.
    QTest::newRow("letter after digits") << "12a" << false << 0;
    QTest::newRow("leading blank") << " 12" << false << 0;
    QTest::newRow("trailing blank") << "12 " << false << 0;
    QTest::newRow("fraction") << "1.5" << false << 0;
    QTest::newRow("hexadecimal") << "0x1F" << false << 0;
    QTest::newRow("too large") << "99999999999" << false << 0;
    QTest::newRow("just too large") << "2147483648" << false << 0;
}

void TestBadging::parseVersionCode()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(int, value);
    // For invalid texts the value column is a mere filler, since the call has to throw.
    if (valid)
        QCOMPARE(ParseVersionCode(text, QStringLiteral("a.apk")), value);
    else
        QVERIFY_THROWS_EXCEPTION(QuillboxError, ParseVersionCode(text, QStringLiteral("a.apk")));
}

void TestBadging::unreadablePackageGivesNoLines_data()
{
    QTest::addColumn<bool>("cutInHalf");
    QTest::newRow("not a ZIP") << false;
    QTest::newRow("cut in half") << true;
}

// aapt starts but cannot read the file. That gives an empty list and no exception, in contrast to
// a tool that does not start at all.
void TestBadging::unreadablePackageGivesNoLines()
{
    QFETCH(bool, cutInHalf);
    Fixture fx;
    const QString path = fx.Path(QStringLiteral("broken.apk"));
    if (cutInHalf) {
        const QString whole = fx.Apk(QStringLiteral("whole.apk"), ApkRecipe());
        QFile f(whole);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        // A ZIP file has its directory at the end, so the first half begins like a package but has
        // lost the list of its entries.
        WriteBytes(path, bytes.left(bytes.size() / 2));
    } else {
        WriteBytes(path, "This is no package.\n");
    }
    QCOMPARE(Badging(path), QStringList());
}

void TestBadging::toolThatCannotStartThrows_data()
{
    QTest::addColumn<QString>("tool");
    QTest::newRow("missing") << "no-such-aapt";
    QTest::newRow("not executable") << "plain-file";
    QTest::newRow("empty") << "";
}

void TestBadging::toolThatCannotStartThrows()
{
    QFETCH(QString, tool);
    Fixture fx;
    // A sound package, so the exception can only come from starting the tool.
    const QString apk = fx.Apk(QStringLiteral("app.apk"), ApkRecipe());
    // If this script did run, it would print a package line and nothing would be thrown.
    WriteBytes(fx.Path(QStringLiteral("plain-file")), "#!/bin/sh\necho package: name='x'\n");
    const QString location = tool.isEmpty() ? QString() : fx.Path(tool);
    QVERIFY_THROWS_EXCEPTION(QuillboxError, RunBadging(location, apk));
}

// The script prints its own arguments, one per line, so the result shows the exact command line:
// "dump", "badging" and the path. The error text comes both before and after them; if nobody
// emptied that channel, the script would block on it and the run would never reach "last". That
// final line has no break and must still be returned.
void TestBadging::toolOutputIgnoresStandardError()
{
    Fixture fx;
    // More than any pipe holds goes to the error channel before the first output line.
    const QString tool = fx.FakeAapt("head -c 1048576 /dev/zero | tr '\\0' 'e' >&2\n"
                                     "printf '%s\\r\\n' \"$@\"\n"
                                     "head -c 1048576 /dev/zero | tr '\\0' 'e' >&2\n"
                                     "printf 'last'\n");
    // Blanks and an accent in the name: the path has to arrive as one argument with its characters
    // unchanged.
    const QString apk = fx.Path(QStringLiteral("my app é.apk"));
    WriteBytes(apk, "x");
    QCOMPARE(RunBadging(tool, apk), (QStringList{QStringLiteral("dump"), QStringLiteral("badging"), apk, QStringLiteral("last")}));
}

void TestBadging::hugeTimeOutIsNoShortOne_data()
{
    QTest::addColumn<int>("seconds");
    // 4294968 s are 4294968000 ms; less 2^32 that leaves 704 ms, which would end the script during
    // its one second of sleep.
    QTest::newRow("past 32 bits in milliseconds") << 4294968;
    // In 32 bits this many milliseconds would wrap to -1000.
    QTest::newRow("largest int") << INT_MAX;
    QTest::newRow("just past the limit") << MaxAaptTimeoutSeconds + 1;
}

void TestBadging::hugeTimeOutIsNoShortOne()
{
    QFETCH(int, seconds);
    Fixture fx;
    // Slower than the time-out a wrapped-around value gives.
    const QString tool = fx.FakeAapt("sleep 1\necho \"package: name='com.slow'\"\n");
    const QString apk = fx.Path(QStringLiteral("app.apk"));
    WriteBytes(apk, "x");
    QCOMPARE(RunBadging(tool, apk, seconds), QStringList{QStringLiteral("package: name='com.slow'")});
}

// Running out of file descriptors has to be reported as a FileError of this package, with the
// limit in its message, and the next run has to work again. The limit holds for the whole process,
// so it must be put back on every way out.
void TestBadging::toolWithoutFileDescriptorsFailsTheFile()
{
    Fixture fx;
    const QString apk = fx.Apk(QStringLiteral("app.apk"), ApkRecipe());
    rlimit saved;
    QCOMPARE(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    // QDir::System is needed because the links in this folder can point to pipes or sockets, which
    // QDir leaves out otherwise. The count includes the descriptor used to read the folder itself.
    const qsizetype open =
        QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot).size();
    // A few descriptors left: fewer than starting the tool takes.
    rlimit low = saved;
    // Lowers the soft limit and leaves the hard one alone, so the process may raise it again
    // without special rights.
    low.rlim_cur = rlim_t(open + 2);
    QCOMPARE(::setrlimit(RLIMIT_NOFILE, &low), 0);
    QString error;
    bool otherError = false;
    // The outcome goes into variables and is checked further down. A failing check in here would
    // return from the test with the low limit still in force.
    try {
        RunBadging(AaptPath(), apk);
    } catch (const FileError &e) {
        error = e.message();
    } catch (...) {
        otherError = true;
    }
    // Comes before the checks of the outcome, which may return early, and before the second run,
    // which needs its descriptors.
    QCOMPARE(::setrlimit(RLIMIT_NOFILE, &saved), 0);
    QVERIFY(!otherError);
    // With 10 entries counted above, the text has to name a limit of 12.
    QVERIFY2(error.contains(QStringLiteral("too many open files (the limit is %1)").arg(open + 2)), qPrintable(error));
    // The shortage was of that moment.
    QVERIFY(!Badging(apk).isEmpty());
}

void TestBadging::endedRunTakesItsChildren_data()
{
    QTest::addColumn<bool>("cancelled");
    QTest::newRow("timed out") << false;
    QTest::newRow("cancelled") << true;
}

// Ending a run has to end the whole family of processes, not just the script that was started.
// Otherwise the child would go on for ten minutes.
void TestBadging::endedRunTakesItsChildren()
{
    QFETCH(bool, cancelled);
    Fixture fx;
    const QString pidFile = fx.Path(QStringLiteral("child.pid"));
    // A wrapper whose child would outlive it and keep the output pipe open.
    const QString tool = fx.FakeAapt(QStringLiteral("sleep 600 &\necho $! > '%1'\nwait\n").arg(pidFile).toUtf8());
    const QString apk = fx.Path(QStringLiteral("app.apk"));
    WriteBytes(apk, "x");
    // Cancelling is no failure and gives an empty list; passing the time-out of one second throws
    // a FileError for the package.
    if (cancelled)
        QCOMPARE(RunBadging(tool, apk, 0, [] { return true; }), QStringList());
    else
        QVERIFY_THROWS_EXCEPTION(FileError, RunBadging(tool, apk, 1));
    QFile f(pidFile);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray pid = f.readAll().trimmed();
    QVERIFY(!pid.isEmpty());
    // Gone, or a zombie waiting for whoever adopted it.
    const auto ended = [&] {
        // No such file means that the process is gone.
        QFile stat(QStringLiteral("/proc/%1/stat").arg(QString::fromLatin1(pid)));
        if (!stat.open(QIODevice::ReadOnly))
            return true;
        const QByteArray line = stat.readAll();
        // The line reads like "123 (sleep) Z 1 ...": the state is two characters after the closing
        // bracket. The last bracket is searched because the command name may contain some itself.
        return line.mid(line.lastIndexOf(')') + 2, 1) == "Z";
    };
    // A killed process takes a moment to disappear, so the state is polled. Ten seconds are far
    // less than the 600 the child would sleep.
    QTRY_VERIFY_WITH_TIMEOUT(ended(), 10000);
}

// Follows one file through the catalogue: stored, then copied, then moved. Copy and original have
// the same hash, so the hash alone cannot decide which row a file belongs to; whether the file of
// that row still exists matters too.
void TestBadging::storeFillsRowAndIcon()
{
    Fixture fx;
    ApkRecipe recipe;
    recipe.package = QStringLiteral("com.example.store");
    recipe.versionCode = 12;
    recipe.versionName = QStringLiteral("1.2");
    recipe.label = QStringLiteral("Bob's App é");
    const QString apk = fx.Path(QStringLiteral("apps/store.apk"));
    const QString iconEntry = BuildApk(apk, recipe);
    // Declared after fx, so the catalogue is gone before the folder with its databases is deleted.
    Catalogue catalogue(fx.tmp.path());
    IconStore icons(fx.tmp.path());
    // The catalogue gets a pointer to a local object, so the store stays owned by the test.
    catalogue.SetIconStore(&icons);

    const QStringList lines = Badging(apk);
    catalogue.StoreBadging(apk, lines);
    QList<QVariantMap> rows = Rows(catalogue);
    QCOMPARE(rows.size(), 1);
    const QVariantMap row = rows.first();
    QCOMPARE(row.value(u"Label"_s).toString(), recipe.label);
    QCOMPARE(row.value(u"Version"_s).toString(), recipe.versionName);
    // Stored as a number although the parser delivers text.
    QCOMPARE(row.value(u"Revision"_s), QVariant(qint64(12)));
    QCOMPARE(row.value(u"PackageName"_s).toString(), recipe.package);
    QCOMPARE(row.value(u"IconLocation"_s).toString(), iconEntry);
    QCOMPARE(row.value(u"FileName"_s).toString(), QStringLiteral("store.apk"));
    // The folder is stored with a slash at its end, so path and name can be joined directly.
    QCOMPARE(row.value(u"FilePath"_s).toString(), QFileInfo(apk).absolutePath() + QLatin1Char('/'));
    QCOMPARE(row.value(u"FileHash"_s).toString(), Md5Hex(apk));
    QCOMPARE(row.value(u"FileSize"_s).toLongLong(), QFileInfo(apk).size());
    QCOMPARE(row.value(u"FileExists"_s).toInt(), 1);
    const QString date = row.value(u"FileDate"_s).toString();
    // Ten characters for the date, a blank and eight for the time.
    QCOMPARE(date.size(), 19);
    QVERIFY(QDateTime::fromString(date, QStringLiteral("yyyy-MM-dd HH:mm:ss")).isValid());
    QCOMPARE(date, Catalogue::FileDateText(apk));
    // The raw lines are kept too, joined with CR LF and with one more break after the last.
    QCOMPARE(row.value(u"aapt"_s).toString(), lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
    QVERIFY(icons.HasIcon(recipe.package));

    // A copy beside the original is a file of its own: both stay present.
    const QString copy = fx.Path(QStringLiteral("apps/copy of store.apk"));
    QVERIFY(QFile::copy(apk, copy));
    catalogue.StoreBadging(copy, Badging(copy));
    rows = Rows(catalogue);
    QCOMPARE(rows.size(), 2);
    // The first row keeps its Id and name: storing the copy added a row and did not take over the
    // one with the same hash.
    QCOMPARE(rows.at(0).value(QStringLiteral("Id")), row.value(QStringLiteral("Id")));
    QCOMPARE(rows.at(0).value(QStringLiteral("FileName")).toString(), QStringLiteral("store.apk"));
    QCOMPARE(rows.at(1).value(QStringLiteral("FileName")).toString(), QStringLiteral("copy of store.apk"));
    // The sum is 2 only if both rows are marked as present.
    QCOMPARE(rows.at(0).value(QStringLiteral("FileExists")).toInt() + rows.at(1).value(QStringLiteral("FileExists")).toInt(), 2);

    // The same bytes moved to another place take their row along.
    const QString moved = fx.Path(QStringLiteral("other/moved.apk"));
    // A rename does not create the target folder.
    QDir().mkpath(QFileInfo(moved).absolutePath());
    // From here on no file exists at the old path, unlike after the copy, so storing the new path
    // updates the old row instead of adding a third.
    QVERIFY(QFile::rename(apk, moved));
    catalogue.StoreBadging(moved, Badging(moved));
    rows = Rows(catalogue);
    QCOMPARE(rows.size(), 2);
    // The same Id as at the start shows that the row was changed in place and not deleted and
    // written anew.
    QCOMPARE(rows.at(0).value(QStringLiteral("Id")), row.value(QStringLiteral("Id")));
    QCOMPARE(rows.at(0).value(QStringLiteral("FileName")).toString(), QStringLiteral("moved.apk"));
    QCOMPARE(rows.at(0).value(QStringLiteral("FilePath")).toString(), QFileInfo(moved).absolutePath() + QLatin1Char('/'));
    QCOMPARE(rows.at(0).value(QStringLiteral("FileDate")).toString(), Catalogue::FileDateText(moved));
    QCOMPARE(rows.at(0).value(QStringLiteral("FileExists")).toInt(), 1);
    // The row of the copy has the same hash too, but its file is still there, so it must stay as
    // it was.
    QCOMPARE(rows.at(1).value(QStringLiteral("FileName")).toString(), QStringLiteral("copy of store.apk"));
}

// A version code that is no number has to stop the whole file: neither a row nor an icon may
// remain.
void TestBadging::badVersionCodeStoresNothing()
{
    Fixture fx;
    // The package name equals the one the script prints, so the icon checks below ask for the
    // right name.
    ApkRecipe recipe;
    recipe.package = QStringLiteral("com.example.bad");
    const QString apk = fx.Apk(QStringLiteral("bad.apk"), recipe);
    // aapt cannot build a package with an empty version code, so a stand-in prints one.
    const QString tool = fx.FakeAapt("echo \"package: name='com.example.bad' versionCode='' versionName='1.0'\"\n"
                                     "echo \"application: label='Bad' icon='res/drawable/icon.png'\"\n");
    Catalogue catalogue(fx.tmp.path());
    IconStore icons(fx.tmp.path());
    catalogue.SetIconStore(&icons);

    // The script itself ends normally, so the exception comes from storing its lines: the empty
    // text is refused as a version code.
    QVERIFY_THROWS_EXCEPTION(QuillboxError, catalogue.StoreBadging(apk, RunBadging(tool, apk)));
    QVERIFY(Rows(catalogue).isEmpty());
    QVERIFY(!icons.HasIcon(recipe.package));

    // Nothing of the failed file stays behind to spoil the next one.
    catalogue.StoreBadging(apk, Badging(apk));
    QCOMPARE(Rows(catalogue).size(), 1);
    QVERIFY(icons.HasIcon(recipe.package));
}

// Output without a package line is still stored, with what the other lines give.
void TestBadging::withoutPackageLine()
{
    Fixture fx;
    ApkRecipe recipe;
    recipe.package = QStringLiteral("com.example.nopackage");
    const QString apk = fx.Apk(QStringLiteral("app.apk"), recipe);
    Catalogue catalogue(fx.tmp.path());
    IconStore icons(fx.tmp.path());
    catalogue.SetIconStore(&icons);

    QStringList lines = Badging(apk);
    // Takes out each line that starts with "package", and with it the name, the version and the
    // version code.
    lines.removeIf([](const QString &line) { return line.startsWith(QLatin1String("package")); });
    catalogue.StoreBadging(apk, lines);
    const QList<QVariantMap> rows = Rows(catalogue);
    QCOMPARE(rows.size(), 1);
    // Missing values become NULL, not an empty text. A missing version code is accepted, whereas
    // an empty one makes storing fail.
    QVERIFY(rows.first().value(u"PackageName"_s).isNull());
    QVERIFY(rows.first().value(u"Version"_s).isNull());
    QVERIFY(rows.first().value(u"Revision"_s).isNull());
    QCOMPARE(rows.first().value(u"Label"_s).toString(), recipe.label);
    QCOMPARE(rows.first().value(u"IconLocation"_s).toString(), QStringLiteral("res/drawable/icon.png"));
    // Icons are filed by package name. Without one, none may be stored, not even under an empty
    // name.
    QVERIFY(!icons.HasIcon(recipe.package));
    QVERIFY(!icons.HasIcon(QString()));
}

// Storing a file again updates its row with what the lines contain and leaves the other columns
// alone.
void TestBadging::unsetColumnsKeepTheirValue()
{
    Fixture fx;
    const QString apk = fx.Apk(QStringLiteral("widget.apk"), ApkRecipe());
    Catalogue catalogue(fx.tmp.path());
    const QStringList lines = Badging(apk);

    // The first run sets both flags; the second has no such lines, and their absence must not
    // reset the flags to 0.
    catalogue.StoreBadging(apk, lines + QStringList{QStringLiteral("app-widget"), QStringLiteral("wallpaper")});
    catalogue.StoreBadging(apk, lines);
    const QList<QVariantMap> rows = Rows(catalogue);
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.first().value(u"Widget"_s).toInt(), 1);
    QCOMPARE(rows.first().value(u"Wallpaper"_s).toInt(), 1);
    // The raw text, in contrast, is replaced at each run, so the two added lines are gone from it.
    QCOMPARE(rows.first().value(u"aapt"_s).toString(), lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
}

QTEST_GUILESS_MAIN(TestBadging)
#include "tst_badging.moc"
