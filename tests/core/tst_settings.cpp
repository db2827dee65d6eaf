/*
 * Drives Settings against real files in a throw-away folder and judges the result from three
 * sides: the getters of the instance that wrote, a second instance opened on the same folder, and
 * the raw XML read with QDomDocument. Data functions supply stored texts and expected values, and
 * the test of the same name runs once for each row. The setters save at once, so the tests open a
 * new Settings or parse the file straight after a call, often while the writer is still alive. Bad
 * values in a readable file must fall back to defaults, while an unreadable file or a failed save
 * must surface as a QuillboxError. The folder is the only state the tests share, and it is
 * replaced for each row.
 */
#include "catalogue/app_columns.h"
#include "common/errors.h"
#include "settings/settings.h"

#include <QDateTime>
#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>

// Test data columns carry WindowPosition and Settings::Key values, and lists of ColumnInfo, so
// these types have to be known to Qt's meta-type system.
Q_DECLARE_METATYPE(WindowPosition)
Q_DECLARE_METATYPE(ColumnInfo)
Q_DECLARE_METATYPE(Settings::Key)

bool operator==(const WindowPosition &a, const WindowPosition &b)
{
    // QCOMPARE needs this operator. All five members count, so a position that differs only in
    // Maximized is a failure.
    return a.Left == b.Left && a.Top == b.Top && a.Width == b.Width && a.Height == b.Height
        && a.Maximized == b.Maximized;
}

// Comparing two column lists with QCOMPARE comes down to this operator for each pair of entries.
bool operator==(const ColumnInfo &a, const ColumnInfo &b)
{
    return a.Width == b.Width && a.Name == b.Name;
}

// QCOMPARE finds this overload through the argument's type and uses it to print both values when
// they differ. The returned buffer is allocated by QTest::toString and released by Qt Test.
char *toString(const WindowPosition &p)
{
    return QTest::toString(QStringLiteral("{Left %1, Top %2, Width %3, Height %4, Maximized %5}")
                               .arg(p.Left).arg(p.Top).arg(p.Width).arg(p.Height)
                               .arg(QLatin1String(p.Maximized ? "true" : "false")));
}

char *toString(const ColumnInfoList &columns)
{
    // Two columns print as [120:'Name', 45:'Version & build'], and an empty list prints as [].
    QStringList parts;
    for (const ColumnInfo &c : columns)
        parts << QStringLiteral("%1:'%2'").arg(c.Width).arg(c.Name);
    return QTest::toString(QLatin1Char('[') + parts.join(QLatin1String(", ")) + QLatin1Char(']'));
}

namespace {

// Holds the characters that XML must escape in an attribute, both kinds of quotes, blanks and
// non-ASCII letters. The two last letters are also searched for as raw UTF-8 bytes in
// fileStructure().
const QString AppPath = QStringLiteral("/apks/<&> \"quoted\" 'single' \u00e9\u4e2d");
// The four positions share no coordinate or size, so a value saved under the wrong window shows.
// This one also has a negative Left, as a window partly off the screen would.
const WindowPosition MainPos{-5, 7, 1024, 768, true};
// The one position that is not maximized, which makes the file hold a written "False" for it.
const WindowPosition AppInfoPos{100, 110, 640, 480, false};
const WindowPosition ScreenshotsPos{200, 210, 900, 700, true};
const WindowPosition MultiRenamePos{300, 310, 500, 400, true};
const ColumnInfoList SomeColumns{{120, QStringLiteral("Name")}, {45, QStringLiteral("Version & build")}};

// Returns the message of a QuillboxError, or a null string when the action finishes normally.
// Exceptions of other types pass through and end the test, and an error with an empty message
// would look like success.
QString errorOf(const std::function<void()> &action)
{
    try {
        action();
    } catch (const QuillboxError &e) {
        return e.message();
    }
    return QString();
}

QByteArray fileBytes(const QString &fileName)
{
    // A file that cannot be opened gives an empty array, the same as an empty file, so callers
    // that need to tell them apart must check for existence themselves.
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeBytes(const QString &fileName, const QByteArray &bytes)
{
    // WriteOnly truncates, so the old content is replaced entirely. A short write counts as
    // failure, and the file is closed when the function returns.
    QFile file(fileName);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QDomDocument parseFile(const QString &fileName)
{
    // The parse result is not reported. After a failed parse the document has no root element, so
    // later checks see an empty tag name or null values and fail there.
    QDomDocument doc;
    doc.setContent(fileBytes(fileName));
    return doc;
}

// "General/UseMD5/@Value": the attribute's text, or a null string when any step is missing.
QString xmlValue(const QDomDocument &doc, const QString &path)
{
    // The root element is not part of the path. For "General/UseMD5/@Value" takeLast() removes
    // "@Value", mid(1) drops the @, and General and UseMD5 remain as steps below the root.
    QStringList steps = path.split(QLatin1Char('/'));
    const QString attribute = steps.takeLast().mid(1);
    QDomElement element = doc.documentElement();
    // firstChildElement() on a null element gives a null element again, so a missing step needs no
    // check of its own: hasAttribute() is then false at the end.
    for (const QString &step : steps)
        element = element.firstChildElement(step);
    return element.hasAttribute(attribute) ? element.attribute(attribute) : QString();
}

QDateTime lastModified(const QString &fileName)
{
    return QFileInfo(fileName).lastModified();
}

bool setOldModificationTime(const QString &fileName, const QDateTime &time)
{
    // The file has to be open for setFileTime(), and ReadWrite opens it without truncating, which
    // WriteOnly would do.
    QFile file(fileName);
    return file.open(QIODevice::ReadWrite) && file.setFileTime(time, QFileDevice::FileModificationTime);
}

// Every setting away from its default.
void writeEverything(Settings &s)
{
    // These values are repeated in checkEverything() and in the rows of fileStructure_data(), so a
    // change here has to be made in all three places.
    s.SetAppFilePath(AppPath);
    s.SetRecurseSubdirs(true);
    s.SetAaptLocation(QStringLiteral("/usr/bin/aapt"));
    s.SetUseMD5(true);
    s.SetConfirmExit(true);
    s.SetRememberWinPos(false);
    s.SetAlternateRowColors(true);
    s.SetRibbonInterface(false);
    // Azure is stored as 0, so a reader that takes zero for "not set" would come back with Silver
    // and be noticed.
    s.SetRibbonTheme(RibbonTheme::Azure);
    s.SetGridSizeSmall(true);
    s.SetAppInfoDisplayQR(true);
    // The blanks at both ends must survive the trip, which catches trimming on write or on read.
    s.SetSingleFileRenamePattern(QStringLiteral("  %name% - %version%  "));
    s.SetSingleFileMoveDestination(QStringLiteral("/single/dest"));
    s.SetSingleMoveFiles(true);
    s.SetMultiFileRenamePattern(QStringLiteral("%package%_%versioncode%"));
    s.SetMultiFileMoveDestination(QStringLiteral("/multi/dest"));
    s.SetMultiMoveFiles(true);
    // From here on the values go to the WindowPositions and Columns elements of the file, not to
    // General.
    s.SaveMainPosition(MainPos);
    s.SaveAppInfoPosition(AppInfoPos);
    s.SaveScreenshotsPosition(ScreenshotsPos);
    s.SaveMultiRenamePosition(MultiRenamePos);
    s.WriteColumns(SomeColumns);
}

// A failing QCOMPARE or QVERIFY returns from this function only, not from the test that called it.
// A caller with more to do afterwards has to ask QTest::currentTestFailed().
void checkEverything(const Settings &s)
{
    QCOMPARE(s.GetAppFilePath(), AppPath);
    QCOMPARE(s.GetRecurseSubdirs(), true);
    QCOMPARE(s.GetAaptLocation(), QStringLiteral("/usr/bin/aapt"));
    QCOMPARE(s.GetUseMD5(), true);
    QCOMPARE(s.GetConfirmExit(), true);
    QCOMPARE(s.GetRememberWinPos(), false);
    QCOMPARE(s.GetAlternateRowColors(), true);
    QCOMPARE(s.GetRibbonInterface(), false);
    QCOMPARE(s.GetRibbonTheme(), RibbonTheme::Azure);
    QCOMPARE(s.GetGridSizeSmall(), true);
    QCOMPARE(s.GetAppInfoDisplayQR(), true);
    QCOMPARE(s.GetSingleFileRenamePattern(), QStringLiteral("  %name% - %version%  "));
    QCOMPARE(s.GetSingleFileMoveDestination(), QStringLiteral("/single/dest"));
    QCOMPARE(s.GetSingleMoveFiles(), true);
    QCOMPARE(s.GetMultiFileRenamePattern(), QStringLiteral("%package%_%versioncode%"));
    QCOMPARE(s.GetMultiFileMoveDestination(), QStringLiteral("/multi/dest"));
    QCOMPARE(s.GetMultiMoveFiles(), true);
    // The screen size only matters for attributes that are absent. These positions were stored in
    // full, so they must come back unchanged and not be centred.
    const QSize screen(1920, 1080);
    QVERIFY(s.HasMainPosition() && s.HasAppInfoPosition() && s.HasScreenshotsPosition() && s.HasMultiRenamePosition());
    QCOMPARE(s.LoadMainPosition(screen), MainPos);
    QCOMPARE(s.LoadAppInfoPosition(screen), AppInfoPos);
    QCOMPARE(s.LoadScreenshotsPosition(screen), ScreenshotsPos);
    QCOMPARE(s.LoadMultiRenamePosition(screen), MultiRenamePos);
    QCOMPARE(s.ReadColumns(), SomeColumns);
}

// Each key's own place, default and a value away from it, written out here rather than
// taken from the table, so that a wrong row shows.
struct KeyCase
{
    // Has the form that xmlValue() takes, and also serves as the name of the row in
    // everyKey_data().
    QString Path;
    // Must have the exact type that Value() returns, such as int for the theme, because everyKey()
    // compares the meta types as well as the values.
    QVariant Default;
    QVariant Sample;
    QString SampleText; // the attribute's text after writing Sample
};

QHash<Settings::Key, KeyCase> keyCases()
{
    using Key = Settings::Key;
    const QString pattern = QStringLiteral("%name% %version%");
    const QString yes = QStringLiteral("True");
    // Builds the path for a setting with an element to itself: "UseMD5" becomes
    // "General/UseMD5/@Value". AppFilePath with RecurseSubdirs, and the two GridSort keys, share
    // an element and so spell their paths out.
    const auto at = [](const char *section) {
        return QStringLiteral("General/%1/@Value").arg(QLatin1String(section));
    };
    // Where a text is fixed by the file format it is given as a literal. ScanJobs, for instance,
    // writes MaxScanJobs but expects "256", so a changed bound fails here. The default of ScanJobs
    // is asked from Settings and not written as a number.
    return {
        {Key::AppFilePath, {QStringLiteral("General/AppFilePath/@FilePath"), QString(), AppPath, AppPath}},
        {Key::RecurseSubdirs, {QStringLiteral("General/AppFilePath/@RecurseSubdirs"), false, true, yes}},
        {Key::AaptLocation, {at("AaptLocation"), QString(), QStringLiteral("/opt/aapt"), QStringLiteral("/opt/aapt")}},
        {Key::AaptTimeout, {at("AaptTimeout"), 120, 0, QStringLiteral("0")}},
        {Key::ScanJobs, {at("ScanJobs"), Settings::DefaultScanJobs(), Settings::MaxScanJobs, QStringLiteral("256")}},
        {Key::UseMD5, {at("UseMD5"), false, true, yes}},
        {Key::ConfirmExit, {at("ConfirmExit"), false, true, yes}},
        {Key::RememberWinPos, {at("RememberWinPos"), true, false, QStringLiteral("False")}},
        {Key::AlternateRowColors, {at("AlternateRowColors"), false, true, yes}},
        {Key::RibbonInterface, {at("RibbonInterface"), true, false, QStringLiteral("False")}},
        {Key::RibbonTheme, {at("RibbonTheme"), int(RibbonTheme::Silver), int(RibbonTheme::Azure), QStringLiteral("0")}},
        {Key::GridSizeSmall, {at("GridSizeSmall"), false, true, yes}},
        {Key::GridSortColumn, {QStringLiteral("General/GridSort/@Column"), QString(), QStringLiteral("File Size"),
                               QStringLiteral("File Size")}},
        {Key::GridSortDescending, {QStringLiteral("General/GridSort/@Descending"), false, true, yes}},
        {Key::AppInfoDisplayQR, {at("AppInfoDisplayQR"), false, true, yes}},
        {Key::SingleFileRenamePattern, {at("SingleFileRenamePattern"), QString(), pattern, pattern}},
        {Key::SingleFileMoveDestination, {at("SingleFileMoveDestination"), QString(), AppPath, AppPath}},
        {Key::SingleMoveFiles, {at("SingleMoveFiles"), false, true, yes}},
        {Key::MultiFileRenamePattern, {at("MultiFileRenamePattern"), QString(), pattern, pattern}},
        {Key::MultiFileMoveDestination, {at("MultiFileMoveDestination"), QString(), AppPath, AppPath}},
        {Key::MultiMoveFiles, {at("MultiMoveFiles"), false, true, yes}},
        {Key::StoreLanguage, {at("StoreLanguage"), QStringLiteral("en"), QStringLiteral("de"), QStringLiteral("de")}},
        {Key::StoreCountry, {at("StoreCountry"), QStringLiteral("us"), QStringLiteral("at"), QStringLiteral("at")}},
    };
}

} // namespace

// Qt Test runs the private slots in the order of their declaration, pairs a test with the _data
// slot of the same name, and calls init() and cleanup() around each row.
class TestSettings : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void defaultsWithoutFile();
    void roundTripThroughFile();
    void fileStructure_data();
    void fileStructure();
    void keepsOtherContent();
    void booleans_data();
    void booleans();
    void integers_data();
    void integers();
    void everyKey_data();
    void everyKey();
    void numberRanges_data();
    void numberRanges();
    void ribbonTheme_data();
    void ribbonTheme();
    void refusedFiles_data();
    void refusedFiles();
    void emptyFileStartsWithDefaults();
    void valuesXmlCannotHoldRoundTrip_data();
    void valuesXmlCannotHoldRoundTrip();
    void sameValueDoesNotRewrite();
    void windowPositionDefaults_data();
    void windowPositionDefaults();
    void readColumns_data();
    void readColumns();
    void writeColumnsReplacesList();
    void failedSaveKeepsChangePending();
    void readOnlyFolderKeepsOldFile();

private:
    // Has to agree with the name Settings builds from its folder, which defaultsWithoutFile()
    // checks through FileName().
    QString settingsFile() const { return m_dir->filePath(QStringLiteral("settings.xml")); }
    // Puts bytes in place without going through Settings, for content that its setters would not
    // produce. It must run before the Settings under test is constructed.
    bool writeSettingsFile(const QByteArray &bytes) const { return writeBytes(settingsFile(), bytes); }

    // Set only between init() and cleanup(). The _data functions run before init(), so they must
    // not use it.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestSettings::init()
{
    // A new folder for each row means that no row sees the settings file of an earlier one.
    m_dir = std::make_unique<QTemporaryDir>();
    // When this fails, Qt Test does not run the test function for that row, so the tests can rely
    // on a usable folder.
    QVERIFY(m_dir->isValid());
}

void TestSettings::cleanup()
{
    // Destroying the QTemporaryDir deletes the folder with its content. Objects local to the test
    // are gone by now, including the guard that restores permissions in
    // readOnlyFolderKeepsOldFile().
    m_dir.reset();
}

void TestSettings::defaultsWithoutFile()
{
    // The folder is empty, so what the getters return here comes from the defaults alone.
    const Settings s(m_dir->path());
    QCOMPARE(s.FileName(), settingsFile());

    QCOMPARE(s.GetAppFilePath(), QString());
    QCOMPARE(s.GetRecurseSubdirs(), false);
    QCOMPARE(s.GetAaptLocation(), QString());
    QCOMPARE(s.GetUseMD5(), false);
    QCOMPARE(s.GetConfirmExit(), false);
    // Windows come back where they were unless the user says otherwise.
    QCOMPARE(s.GetRememberWinPos(), true);
    QCOMPARE(s.GetAlternateRowColors(), false);
    QCOMPARE(s.GetRibbonInterface(), true);
    QCOMPARE(s.GetRibbonTheme(), RibbonTheme::Silver);
    QCOMPARE(s.GetGridSizeSmall(), false);
    QCOMPARE(s.GetAppInfoDisplayQR(), false);
    QCOMPARE(s.GetSingleFileRenamePattern(), QString());
    QCOMPARE(s.GetSingleFileMoveDestination(), QString());
    QCOMPARE(s.GetSingleMoveFiles(), false);
    QCOMPARE(s.GetMultiFileRenamePattern(), QString());
    QCOMPARE(s.GetMultiFileMoveDestination(), QString());
    QCOMPARE(s.GetMultiMoveFiles(), false);
    // A value that is not stored returns the default passed by the caller; -3 is unlikely to come
    // from anywhere else.
    QCOMPARE(s.ReadInteger(QStringLiteral("Missing"), QStringLiteral("Value"), -3), -3);

    const QSize screen(1920, 1080);
    // Without a stored position a window is 780 by 500 and centred: (1920 - 780) / 2 = 570 and
    // (1080 - 500) / 2 = 290.
    const WindowPosition centred{570, 290, 780, 500, false};
    QVERIFY(!s.HasMainPosition() && !s.HasAppInfoPosition() && !s.HasScreenshotsPosition()
            && !s.HasMultiRenamePosition());
    QCOMPARE(s.LoadMainPosition(screen), centred);
    QCOMPARE(s.LoadAppInfoPosition(screen), centred);
    QCOMPARE(s.LoadScreenshotsPosition(screen), centred);
    QCOMPARE(s.LoadMultiRenamePosition(screen), centred);
    QVERIFY(s.ReadColumns().isEmpty());

    // Constructing a Settings and reading from it must not create the file; only a write does.
    QVERIFY(!QFile::exists(settingsFile()));
}

void TestSettings::roundTripThroughFile()
{
    Settings writer(m_dir->path());
    writeEverything(writer);
    // Checks the writer's own memory first, so that a failure here points to a setter or getter
    // and not to saving or loading.
    checkEverything(writer);
    // The comparisons in checkEverything() return only from that function, so without this test
    // the second round would run after a failure and blur its cause.
    if (QTest::currentTestFailed())
        return;

    // The writer still exists at this point, so the values must have reached the file through the
    // setters and not through its destructor.
    const Settings reader(m_dir->path());
    checkEverything(reader);
}

void TestSettings::fileStructure_data()
{
    // One row is one attribute, written out as a path and the text expected there after
    // writeEverything(). This pins the layout of the file, which a round trip alone would not: a
    // renamed attribute would still be read back by the same code.
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("expected");

    QTest::newRow("AppFilePath") << "General/AppFilePath/@FilePath" << AppPath;
    QTest::newRow("RecurseSubdirs") << "General/AppFilePath/@RecurseSubdirs" << "True";
    QTest::newRow("AaptLocation") << "General/AaptLocation/@Value" << "/usr/bin/aapt";
    QTest::newRow("UseMD5") << "General/UseMD5/@Value" << "True";
    QTest::newRow("ConfirmExit") << "General/ConfirmExit/@Value" << "True";
    QTest::newRow("RememberWinPos") << "General/RememberWinPos/@Value" << "False";
    QTest::newRow("AlternateRowColors") << "General/AlternateRowColors/@Value" << "True";
    QTest::newRow("RibbonInterface") << "General/RibbonInterface/@Value" << "False";
    // The theme is stored as its number, and 0 is Azure.
    QTest::newRow("RibbonTheme") << "General/RibbonTheme/@Value" << "0";
    QTest::newRow("GridSizeSmall") << "General/GridSizeSmall/@Value" << "True";
    QTest::newRow("AppInfoDisplayQR") << "General/AppInfoDisplayQR/@Value" << "True";
    QTest::newRow("SingleFileRenamePattern") << "General/SingleFileRenamePattern/@Value"
                                             << "  %name% - %version%  ";
    QTest::newRow("SingleFileMoveDestination") << "General/SingleFileMoveDestination/@Value"
                                               << "/single/dest";
    QTest::newRow("SingleMoveFiles") << "General/SingleMoveFiles/@Value" << "True";
    QTest::newRow("MultiFileRenamePattern") << "General/MultiFileRenamePattern/@Value"
                                            << "%package%_%versioncode%";
    QTest::newRow("MultiFileMoveDestination") << "General/MultiFileMoveDestination/@Value"
                                              << "/multi/dest";
    QTest::newRow("MultiMoveFiles") << "General/MultiMoveFiles/@Value" << "True";
    // The window rows sample different attributes of the four windows instead of listing all
    // twenty.
    QTest::newRow("Main left") << "WindowPositions/Main/@Left" << "-5";
    QTest::newRow("Main maximized") << "WindowPositions/Main/@Maximized" << "True";
    QTest::newRow("AppInfo top") << "WindowPositions/AppInfo/@Top" << "110";
    QTest::newRow("AppInfo maximized") << "WindowPositions/AppInfo/@Maximized" << "False";
    QTest::newRow("Screenshots width") << "WindowPositions/Screenshots/@Width" << "900";
    QTest::newRow("MultiRename height") << "WindowPositions/MultiRename/@Height" << "400";
    // Columns are numbered from 1, and the count stands in an element of its own next to them.
    QTest::newRow("column count") << "Columns/Count/@Value" << "2";
    QTest::newRow("column 1 width") << "Columns/Column1/@Width" << "120";
    QTest::newRow("column 2 name") << "Columns/Column2/@Name" << "Version & build";
}

void TestSettings::fileStructure()
{
    QFETCH(QString, path);
    QFETCH(QString, expected);

    // The whole file is written anew for each row, so a row can be run alone.
    Settings s(m_dir->path());
    writeEverything(s);

    const QByteArray bytes = fileBytes(settingsFile());
    QVERIFY(bytes.startsWith("<?xml"));
    QVERIFY(bytes.contains("encoding=\"UTF-8\""));
    // Non-ASCII letters must be stored as UTF-8 bytes. Character references would read back equal
    // but fail here.
    QVERIFY(bytes.contains(QStringLiteral("\u00e9\u4e2d").toUtf8()));

    const QDomDocument doc = parseFile(settingsFile());
    QCOMPARE(doc.documentElement().tagName(), QStringLiteral("CONFIG"));
    QCOMPARE(xmlValue(doc, path), expected);
}

void TestSettings::keepsOtherContent()
{
    // Starts from a file with an element beside General and one setting already stored. Saving a
    // third value must carry both over, so Settings cannot write out just the values it knows.
    QVERIFY(writeSettingsFile("<?xml version=\"1.0\"?>\n<CONFIG><Other keep=\"1\"/>"
                              "<General><UseMD5 Value=\"True\"/></General></CONFIG>\n"));
    Settings s(m_dir->path());
    s.SetConfirmExit(true);

    const QDomDocument doc = parseFile(settingsFile());
    QCOMPARE(xmlValue(doc, QStringLiteral("Other/@keep")), QStringLiteral("1"));
    QCOMPARE(xmlValue(doc, QStringLiteral("General/UseMD5/@Value")), QStringLiteral("True"));
    QCOMPARE(xmlValue(doc, QStringLiteral("General/ConfirmExit/@Value")), QStringLiteral("True"));
}

void TestSettings::booleans_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("expected"); // 1 true, 0 false, -1 the setting's default

    // Both words are accepted in any mix of upper and lower case.
    QTest::newRow("True") << "True" << 1;
    QTest::newRow("TRUE") << "TRUE" << 1;
    QTest::newRow("tRuE") << "tRuE" << 1;
    QTest::newRow("false") << "false" << 0;
    QTest::newRow("FALSE") << "FALSE" << 0;
    // Numbers, other words, empty text and a word with a blank in front count as invalid, and the
    // setting's own default applies instead of false.
    QTest::newRow("1") << "1" << -1;
    QTest::newRow("0") << "0" << -1;
    QTest::newRow("yes") << "yes" << -1;
    QTest::newRow("empty") << "" << -1;
    QTest::newRow("padded") << " true" << -1;
}

void TestSettings::booleans()
{
    QFETCH(QString, stored);
    QFETCH(int, expected);

    // Building the file through the DOM puts the text in the attribute exactly as given and keeps
    // Settings out of the preparation.
    QDomDocument doc;
    QDomElement root = doc.createElement(QStringLiteral("CONFIG"));
    QDomElement general = doc.createElement(QStringLiteral("General"));
    for (const char *name : {"UseMD5", "RibbonInterface"}) {
        QDomElement e = doc.createElement(QString::fromLatin1(name));
        e.setAttribute(QStringLiteral("Value"), stored);
        general.appendChild(e);
    }
    root.appendChild(general);
    doc.appendChild(root);
    QVERIFY(writeSettingsFile(doc.toByteArray()));

    // UseMD5 defaults to false and RibbonInterface to true, so both defaults are seen.
    const Settings s(m_dir->path());
    // For "1" the expected value is -1, so UseMD5 must be false and RibbonInterface true. Code
    // that took every unknown word for false would pass the first check and fail the second.
    QCOMPARE(s.GetUseMD5(), expected == -1 ? false : expected == 1);
    QCOMPARE(s.GetRibbonInterface(), expected == -1 ? true : expected == 1);
}

void TestSettings::integers_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("expected");

    QTest::newRow("positive") << "42" << 42;
    QTest::newRow("negative") << "-7" << -7;
    QTest::newRow("zero") << "0" << 0;
    // From here on the text is not a whole decimal int, so the 5 that integers() passes as default
    // is returned. A valid beginning does not help: "12abc" gives 5, not 12.
    QTest::newRow("letters") << "abc" << 5;
    QTest::newRow("empty") << "" << 5;
    QTest::newRow("trailing letters") << "12abc" << 5;
    QTest::newRow("fraction") << "1.5" << 5;
    QTest::newRow("hex") << "0x10" << 5;
    // Beyond the int maximum of 2147483647, and it must give the default, not a wrapped or clamped
    // number.
    QTest::newRow("too large") << "99999999999" << 5;
}

void TestSettings::integers()
{
    QFETCH(QString, stored);
    QFETCH(int, expected);

    Settings writer(m_dir->path());
    // WriteString() stores the text as it is, which allows content that an integer setter could
    // not write.
    writer.WriteString(QStringLiteral("Number"), QStringLiteral("Value"), stored);

    const Settings s(m_dir->path());
    QCOMPARE(s.ReadInteger(QStringLiteral("Number"), QStringLiteral("Value"), 5), expected);
}

void TestSettings::everyKey_data()
{
    QTest::addColumn<Settings::Key>("key");
    // Every key of the enumeration; one without a case above fails below.
    const QHash<Settings::Key, KeyCase> cases = keyCases();
    // Counts through the enumeration, which therefore has to run from 0 to KeyCount - 1 without
    // gaps.
    for (int k = 0; k < Settings::KeyCount; ++k) {
        const auto key = Settings::Key(k);
        // A key without a case still gets a row, named by its number, so that it is reported as a
        // failure and not passed over.
        const QString name = cases.contains(key) ? cases.value(key).Path : QStringLiteral("key %1").arg(k);
        QTest::newRow(qPrintable(name)) << key;
    }
}

void TestSettings::everyKey()
{
    QFETCH(Settings::Key, key);
    const QHash<Settings::Key, KeyCase> cases = keyCases();
    // Has to come before value(), which would return an empty KeyCase for an unknown key and lead
    // to misleading failures further down.
    QVERIFY2(cases.contains(key), "a key without a case in this test");
    const KeyCase c = cases.value(key);

    {
        Settings s(m_dir->path());
        // No file exists yet in this row's folder, so this is the default.
        const QVariant read = s.Value(key);
        // QVariant's == converts between numeric types, so a bool true equals an int 1. Comparing
        // the meta types catches a key that returns the wrong kind of value.
        QCOMPARE(read.metaType(), c.Default.metaType());
        QCOMPARE(read, c.Default);
        s.SetValue(key, c.Sample);
    }

    // The one attribute written is the key's own, at its exact place.
    const QDomDocument doc = parseFile(settingsFile());
    QCOMPARE(xmlValue(doc, c.Path), c.SampleText);
    const QDomElement general = doc.documentElement().firstChildElement(QStringLiteral("General"));
    // One child with one attribute shows that a save writes just the value that was set, without
    // filling in the defaults of the other keys.
    QCOMPARE(general.childNodes().size(), 1);
    QCOMPARE(general.firstChildElement().attributes().size(), 1);

    // A new instance has to get the value from the file, and again with its type intact.
    const QVariant read = Settings(m_dir->path()).Value(key);
    QCOMPARE(read.metaType(), c.Sample.metaType());
    QCOMPARE(read, c.Sample);
}

void TestSettings::numberRanges_data()
{
    QTest::addColumn<Settings::Key>("key");
    QTest::addColumn<QString>("stored"); // null: not written
    QTest::addColumn<int>("expected");

    // Each number's attribute is General/<the key's name>/@Value.
    const auto jobs = Settings::Key::ScanJobs;
    // Depends on the machine, so the rows below refer to this variable and not to a number.
    const int perCore = Settings::DefaultScanJobs();
    // The rows use perCore as a valid result, so it has to lie within the range that the reading
    // code enforces.
    QVERIFY(perCore >= 1 && perCore <= Settings::MaxScanJobs);
    QTest::newRow("jobs not set") << jobs << QString() << perCore;
    QTest::newRow("jobs one after the other") << jobs << "1" << 1;
    QTest::newRow("jobs four") << jobs << "4" << 4;
    // Zero, negative and unreadable job counts give the default, while a number above the bound is
    // cut to it: 0 becomes perCore and 100000 becomes 256.
    QTest::newRow("jobs zero") << jobs << "0" << perCore;
    QTest::newRow("jobs negative") << jobs << "-3" << perCore;
    QTest::newRow("jobs letters") << jobs << "many" << perCore;
    QTest::newRow("jobs at the bound") << jobs << "256" << Settings::MaxScanJobs;
    QTest::newRow("jobs past the bound") << jobs << "100000" << Settings::MaxScanJobs;

    const auto timeout = Settings::Key::AaptTimeout;
    // 86400 seconds, the longest timeout that is accepted as it stands.
    const int day = 24 * 60 * 60;
    QTest::newRow("timeout not set") << timeout << QString() << 120;
    // Zero is a valid timeout meaning no limit, unlike zero jobs, so it must not be replaced by
    // the default of 120.
    QTest::newRow("timeout no limit") << timeout << "0" << 0;
    QTest::newRow("timeout seconds") << timeout << "30" << 30;
    QTest::newRow("timeout negative") << timeout << "-1" << 120;
    QTest::newRow("timeout letters") << timeout << "2m" << 120;
    QTest::newRow("timeout a day") << timeout << QString::number(day) << day;
    // Its milliseconds would no longer fit an int.
    QTest::newRow("timeout past a day") << timeout << "3000000" << day;
    // This text cannot be read as an int at all, so it counts as invalid and gives 120, whereas
    // 3000000 is readable and is cut to a day.
    QTest::newRow("timeout too large for an int") << timeout << "99999999999" << 120;
}

void TestSettings::numberRanges()
{
    QFETCH(Settings::Key, key);
    QFETCH(QString, stored);
    QFETCH(int, expected);
    // A null string leaves the attribute out and tests the missing case. An empty string would not
    // be null and would be written.
    if (!stored.isNull()) {
        Settings writer(m_dir->path());
        const bool jobs = key == Settings::Key::ScanJobs;
        writer.WriteString(jobs ? QStringLiteral("ScanJobs") : QStringLiteral("AaptTimeout"), QStringLiteral("Value"),
                           stored);
    }
    const Settings s(m_dir->path());
    // The generic Value() and the named getter must agree, so the range has to be applied on both
    // ways of reading.
    QCOMPARE(s.Value(key), QVariant(expected));
    QCOMPARE(key == Settings::Key::ScanJobs ? s.GetScanJobs() : s.GetAaptTimeout(), expected);
}

void TestSettings::ribbonTheme_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("expected");

    QTest::newRow("0 Azure") << "0" << int(RibbonTheme::Azure);
    QTest::newRow("1 Silver") << "1" << int(RibbonTheme::Silver);
    // A number without a matching theme falls back to Silver, the default, as does text that is
    // not a number, even the name of a theme.
    QTest::newRow("7 unknown") << "7" << int(RibbonTheme::Silver);
    QTest::newRow("-1 unknown") << "-1" << int(RibbonTheme::Silver);
    QTest::newRow("not a number") << "Azure" << int(RibbonTheme::Silver);
}

void TestSettings::ribbonTheme()
{
    QFETCH(QString, stored);
    QFETCH(int, expected);

    Settings s(m_dir->path());
    s.WriteString(QStringLiteral("RibbonTheme"), QStringLiteral("Value"), stored);
    // The new instance takes the number from the file, while s stays open for the second half of
    // the test.
    QCOMPARE(int(Settings(m_dir->path()).GetRibbonTheme()), expected);

    // A value outside the enumeration is not written at all.
    const QByteArray before = fileBytes(settingsFile());
    // Seven names no theme. The setter must leave the file alone, and s must still report the
    // theme it had before.
    s.SetRibbonTheme(static_cast<RibbonTheme>(7));
    QCOMPARE(fileBytes(settingsFile()), before);
    QCOMPARE(int(s.GetRibbonTheme()), expected);
}

void TestSettings::refusedFiles_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("exactMessage"); // empty: the message must name the file and the place

    // This file parses well but belongs to something else, so its message is fixed. The other rows
    // fail in the parser, where only the file name and the word "line" are required.
    QTest::newRow("wrong root") << QByteArray("<?xml version=\"1.0\"?>\n<SETTINGS><General/></SETTINGS>\n")
                                << "XML file has wrong root element name";
    QTest::newRow("truncated") << QByteArray("<?xml version=\"1.0\"?>\n<CONFIG>\n  <General>\n")
                               << QString();
    QTest::newRow("not xml") << QByteArray("UseMD5=True\n") << QString();
    // Blanks alone are refused, although a file of zero bytes is accepted in
    // emptyFileStartsWithDefaults().
    QTest::newRow("only blanks") << QByteArray("  \n") << QString();
}

void TestSettings::refusedFiles()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, exactMessage);

    QVERIFY(writeSettingsFile(content));
    // A date far in the past makes a write visible: any save during the test would bring the time
    // up to now.
    const QDateTime old(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);
    QVERIFY(setOldModificationTime(settingsFile(), old));

    // The file is read in the constructor, so creating the object is enough to raise the error.
    const QString message = errorOf([this] { Settings s(m_dir->path()); });
    QVERIFY2(!message.isEmpty(), "the file was accepted");
    if (exactMessage.isEmpty()) {
        // The message shows the path with the platform's separators, so the expected path has to
        // be converted before the search.
        QVERIFY2(message.contains(QDir::toNativeSeparators(settingsFile())), qPrintable(message));
        QVERIFY2(message.contains(QLatin1String("line")), qPrintable(message));
    } else {
        QCOMPARE(message, exactMessage);
    }
    // A refused file must stay as it was, so that the user can still repair it. The time check
    // below also catches a rewrite with equal bytes.
    QCOMPARE(fileBytes(settingsFile()), content);
    QCOMPARE(lastModified(settingsFile()), old);
}

void TestSettings::emptyFileStartsWithDefaults()
{
    // A file of zero bytes is no valid XML, yet it is treated like a missing file and raises no
    // error.
    QVERIFY(writeSettingsFile(QByteArray()));
    {
        Settings s(m_dir->path());
        QCOMPARE(s.GetRibbonInterface(), true);
        QCOMPARE(s.GetAppFilePath(), QString());
        s.SetUseMD5(true);
    }
    // The first write makes it a whole file again.
    const QDomDocument doc = parseFile(settingsFile());
    QCOMPARE(doc.documentElement().tagName(), QStringLiteral("CONFIG"));
    QCOMPARE(xmlValue(doc, QStringLiteral("General/UseMD5/@Value")), QStringLiteral("True"));
    QCOMPARE(Settings(m_dir->path()).GetUseMD5(), true);
}

void TestSettings::valuesXmlCannotHoldRoundTrip_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("escaped");   // written in the escaped form

    QTest::newRow("escape character") << QStringLiteral("/apks/\x1b[31mred") << true;
    // The length is passed because the text contains a NUL, at which a terminated string would
    // end. The six units are /, a, U+0007, b, U+0000 and c.
    QTest::newRow("bell and NUL") << QString::fromUtf16(u"/a\u0007b\u0000c", 6) << true;
    // The control character forces the escaped form, and the literal %41 must still come back as
    // these three characters and not as the letter A.
    QTest::newRow("percent beside a control character") << QStringLiteral("/100%\x01%41") << true;
    // Half of a surrogate pair is no character and cannot be encoded as UTF-8. The emoji below is
    // a complete pair and needs no escaping.
    QTest::newRow("lone surrogate") << QString(QChar(0xD800)) + QStringLiteral("x") << true;
    QTest::newRow("noncharacter U+FFFF") << QString(QChar(0xFFFF)) << true;
    // XML allows these characters, but a parser turns them into blanks when they stand raw in an
    // attribute, so they survive only as character references.
    QTest::newRow("tab and line breaks stay plain") << QStringLiteral("a\tb\nc\rd") << false;
    QTest::newRow("percent alone stays plain") << QStringLiteral("/100% done") << false;
    QTest::newRow("emoji stays plain") << QStringLiteral("/apks/\U0001F600") << false;
}

void TestSettings::valuesXmlCannotHoldRoundTrip()
{
    QFETCH(QString, value);
    QFETCH(bool, escaped);
    {
        Settings s(m_dir->path());
        s.SetAppFilePath(value);
        // Shares the element with the path, so it shows that escaping one attribute leaves its
        // neighbour readable.
        s.SetRecurseSubdirs(true);
        // Column names take a different way into the file and need the same treatment as the path.
        s.WriteColumns({{10, value}});
        QCOMPARE(s.GetAppFilePath(), value);
    }
    // The file is XML that any reader takes, and the next start reads every value back.
    QDomDocument doc;
    // Here the parse result is checked, since a file that XML readers reject is exactly the
    // failure this test looks for.
    QVERIFY(doc.setContent(fileBytes(settingsFile())));
    // The mark must be present for the rows that need escaping and absent for the others. Plain
    // values must also be stored as they are, which the next check covers.
    QCOMPARE(xmlValue(doc, QStringLiteral("General/AppFilePath/@FilePathEscaped")).isNull(), !escaped);
    if (!escaped)
        QCOMPARE(xmlValue(doc, QStringLiteral("General/AppFilePath/@FilePath")), value);
    {
        Settings s(m_dir->path());
        QCOMPARE(s.GetAppFilePath(), value);
        QCOMPARE(s.GetRecurseSubdirs(), true);
        // The extra parentheses keep the preprocessor from splitting the braced list at its comma.
        QCOMPARE(s.ReadColumns(), (ColumnInfoList{{10, value}}));
        // A plain value afterwards drops the mark.
        s.SetAppFilePath(QStringLiteral("/plain%41"));
    }
    QVERIFY(doc.setContent(fileBytes(settingsFile())));
    // The new value contains %41 on purpose. With a mark left over from the old value it would be
    // taken for escaped text and come back changed.
    QVERIFY(xmlValue(doc, QStringLiteral("General/AppFilePath/@FilePathEscaped")).isNull());
    QCOMPARE(Settings(m_dir->path()).GetAppFilePath(), QStringLiteral("/plain%41"));
}

void TestSettings::sameValueDoesNotRewrite()
{
    const QDateTime old(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);
    // Covers one setter of each kind, text, boolean, theme, integer and window position, and runs
    // with identical values three times below.
    const auto writeSome = [](Settings &s) {
        s.SetAaptLocation(QStringLiteral("/usr/bin/aapt"));
        s.SetUseMD5(true);
        s.SetRibbonTheme(RibbonTheme::Azure);
        s.WriteInteger(QStringLiteral("Number"), QStringLiteral("Value"), 12);
        s.SaveMainPosition(MainPos);
    };

    Settings s(m_dir->path());
    writeSome(s);
    // The first pass has created the file. Dating it back turns the modification time into a sign
    // of whether the second pass wrote.
    QVERIFY(setOldModificationTime(settingsFile(), old));

    writeSome(s);
    QCOMPARE(lastModified(settingsFile()), old);

    // A fresh store over the same file has nothing pending either.
    Settings again(m_dir->path());
    writeSome(again);
    QCOMPARE(lastModified(settingsFile()), old);

    // A different text is a change, even one that reads as the same boolean.
    QVERIFY(writeSettingsFile(fileBytes(settingsFile()).replace("\"True\"", "\"TRUE\"")));
    QVERIFY(setOldModificationTime(settingsFile(), old));
    Settings cased(m_dir->path());
    cased.SetUseMD5(true);
    QVERIFY(lastModified(settingsFile()) != old);

    // The column list is deleted and written again, so it always rewrites the file.
    s.WriteColumns(SomeColumns);
    // The list is now stored, so the second call writes an identical one and still has to renew
    // the time.
    QVERIFY(setOldModificationTime(settingsFile(), old));
    s.WriteColumns(SomeColumns);
    QVERIFY(lastModified(settingsFile()) != old);
}

void TestSettings::windowPositionDefaults_data()
{
    QTest::addColumn<QByteArray>("attributes");
    QTest::addColumn<QSize>("screen");
    QTest::addColumn<WindowPosition>("expected");

    const QSize screen(1000, 700);
    // Centres the default size: (1000 - 780) / 2 = 110 and (700 - 500) / 2 = 100.
    QTest::newRow("no attributes") << QByteArray() << screen << WindowPosition{110, 100, 780, 500, false};
    // The stored width is used for centring, not the default one: (1000 - 400) / 2 = 300.
    QTest::newRow("left from width read") << QByteArray("Width=\"400\"") << screen
                                          << WindowPosition{300, 100, 400, 500, false};
    // Odd differences lose their half: (1001 - 780) / 2 = 110.5 gives 110, while (701 - 301) / 2
    // is exactly 200.
    QTest::newRow("top from height read, odd sizes")
        << QByteArray("Height=\"301\"") << QSize(1001, 701) << WindowPosition{110, 200, 780, 301, false};
    // A negative width is kept as stored and still enters the sum: (1000 + 401) / 2 = 700.5 gives
    // 700.
    QTest::newRow("negative width truncates toward zero")
        << QByteArray("Width=\"-401\"") << screen << WindowPosition{700, 100, -401, 500, false};
    // An unreadable width is replaced by 780 before Left is worked out, so the result equals that
    // of the first row.
    QTest::newRow("invalid width") << QByteArray("Width=\"wide\"") << screen
                                   << WindowPosition{110, 100, 780, 500, false};
    QTest::newRow("only left and top") << QByteArray("Left=\"-20\" Top=\"30\"") << screen
                                       << WindowPosition{-20, 30, 780, 500, false};
    QTest::newRow("maximized upper case") << QByteArray("Maximized=\"TRUE\"") << screen
                                          << WindowPosition{110, 100, 780, 500, true};
    QTest::newRow("maximized yes") << QByteArray("Maximized=\"yes\"") << screen
                                   << WindowPosition{110, 100, 780, 500, false};
    QTest::newRow("all stored")
        << QByteArray("Width=\"640\" Height=\"480\" Left=\"5\" Top=\"6\" Maximized=\"True\"") << screen
        << WindowPosition{5, 6, 640, 480, true};
}

void TestSettings::windowPositionDefaults()
{
    QFETCH(QByteArray, attributes);
    QFETCH(QSize, screen);
    QFETCH(WindowPosition, expected);

    QVERIFY(writeSettingsFile("<CONFIG><WindowPositions><Main " + attributes
                              + "/></WindowPositions></CONFIG>"));
    const Settings s(m_dir->path());
    // The element alone counts as a stored position, even without attributes, and the missing
    // parts are filled in on loading.
    QVERIFY(s.HasMainPosition());
    QCOMPARE(s.LoadMainPosition(screen), expected);
}

void TestSettings::readColumns_data()
{
    QTest::addColumn<QByteArray>("columns");
    QTest::addColumn<ColumnInfoList>("expected");

    const QByteArray one = "<Column1 Width=\"10\" Name=\"Name\"/>";
    QTest::newRow("no Columns element") << QByteArray() << ColumnInfoList();
    // The count decides what is read. Without a valid positive one the list is empty, although a
    // column element is there.
    QTest::newRow("count missing") << "<Columns>" + one + "</Columns>" << ColumnInfoList();
    QTest::newRow("count zero") << "<Columns><Count Value=\"0\"/>" + one + "</Columns>" << ColumnInfoList();
    QTest::newRow("count negative") << "<Columns><Count Value=\"-2\"/>" + one + "</Columns>"
                                    << ColumnInfoList();
    QTest::newRow("count invalid") << "<Columns><Count Value=\"two\"/>" + one + "</Columns>"
                                   << ColumnInfoList();
    // Elements beyond the count are ignored, so Column2 does not appear.
    QTest::newRow("count below elements")
        << "<Columns><Count Value=\"1\"/>" + one + "<Column2 Width=\"20\" Name=\"Size\"/></Columns>"
        << ColumnInfoList{{10, QStringLiteral("Name")}};
    // Elements that are missing below the count still give entries, with width 0 and no name, so
    // the list keeps the stated length.
    QTest::newRow("count above elements")
        << "<Columns><Count Value=\"3\"/>" + one + "</Columns>"
        << ColumnInfoList{{10, QStringLiteral("Name")}, {0, QString()}, {0, QString()}};
    // A damaged count must not make millions of entries; the list has fifteen columns.
    ColumnInfoList capped{{10, QStringLiteral("Name")}};
    // Starts at 1 because the real column is already in the list, which ends with AppColumnCount
    // entries in total.
    for (int i = 1; i < AppColumnCount; ++i)
        capped.append(ColumnInfo{0, QString()});
    QTest::newRow("huge count") << "<Columns><Count Value=\"2000000000\"/>" + one + "</Columns>" << capped;
    QTest::newRow("bad width, missing name")
        << QByteArray("<Columns><Count Value=\"1\"/><Column1 Width=\"wide\"/></Columns>")
        << ColumnInfoList{{0, QString()}};
}

void TestSettings::readColumns()
{
    QFETCH(QByteArray, columns);
    QFETCH(ColumnInfoList, expected);

    QVERIFY(writeSettingsFile("<CONFIG>" + columns + "</CONFIG>"));
    QCOMPARE(Settings(m_dir->path()).ReadColumns(), expected);
}

void TestSettings::writeColumnsReplacesList()
{
    Settings s(m_dir->path());
    // Three columns first, so that Column2 and Column3 would remain in the file if the shorter
    // list were only written over them.
    s.WriteColumns({{1, QStringLiteral("A")}, {2, QStringLiteral("B")}, {3, QStringLiteral("C")}});
    // Set between the two lists to show that replacing the columns leaves the rest of the file
    // alone.
    s.SetUseMD5(true);
    const ColumnInfoList shorter{{50, QStringLiteral("Only")}};
    s.WriteColumns(shorter);

    QCOMPARE(Settings(m_dir->path()).ReadColumns(), shorter);

    const QDomDocument doc = parseFile(settingsFile());
    QStringList children;
    for (QDomElement e = doc.documentElement().firstChildElement(QStringLiteral("Columns")).firstChildElement();
         !e.isNull(); e = e.nextSiblingElement())
        children << e.tagName();
    // Reading back would not notice leftovers, because the count hides them, so the element names
    // themselves are compared, order included.
    QCOMPARE(children, QStringList({QStringLiteral("Count"), QStringLiteral("Column1")}));
    QCOMPARE(xmlValue(doc, QStringLiteral("General/UseMD5/@Value")), QStringLiteral("True"));

    // An empty list is stored as a count of 0 and removes the earlier column.
    s.WriteColumns({});
    QCOMPARE(xmlValue(parseFile(settingsFile()), QStringLiteral("Columns/Count/@Value")), QStringLiteral("0"));
    QVERIFY(Settings(m_dir->path()).ReadColumns().isEmpty());
}

void TestSettings::failedSaveKeepsChangePending()
{
    const QString folder = m_dir->filePath(QStringLiteral("work"));
    QVERIFY(QDir().mkpath(folder));
    Settings s(folder);
    // Settings already exists and has its path. With the folder gone, the next save has no place
    // to write to.
    QVERIFY(QDir(folder).removeRecursively());

    const QString message = errorOf([&s] { s.SetUseMD5(true); });
    QVERIFY2(message.contains(QDir::toNativeSeparators(s.FileName())), qPrintable(message));

    // The change stays in memory and is saved by the next write, even one of the same value.
    QVERIFY(QDir().mkpath(folder));
    // Memory already holds true since the failed call, so an equal value would normally cause no
    // save. It must do so here because the earlier change is still unsaved.
    s.SetUseMD5(true);
    QCOMPARE(Settings(folder).GetUseMD5(), true);
}

void TestSettings::readOnlyFolderKeepsOldFile()
{
    Settings s(m_dir->path());
    s.SetUseMD5(true);
    const QByteArray before = fileBytes(settingsFile());

    const QFileDevice::Permissions permissions = QFile::permissions(m_dir->path());
    // Takes away the right to create or rename entries in the folder. The settings file itself
    // keeps its permissions, so a save that wrote into it directly would succeed and change it.
    QVERIFY(QFile::setPermissions(m_dir->path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    // QVERIFY and QSKIP return from the function, so the permissions are restored by a guard.
    // Otherwise cleanup() could not delete the folder's content.
    const auto restore = qScopeGuard([&] { QFile::setPermissions(m_dir->path(), permissions); });

    const QString probe = m_dir->filePath(QStringLiteral("probe"));
    // Root may write regardless of permissions, and then the save below would not fail. Trying it
    // out is more reliable than looking at the user.
    if (writeBytes(probe, "x")) {
        QFile::remove(probe);
        QSKIP("the folder stays writable for this user (running as root)");
    }

    const QString message = errorOf([&s] { s.SetUseMD5(false); });
    QVERIFY2(message.contains(QDir::toNativeSeparators(settingsFile())), qPrintable(message));
    // After the failed save the old file must be whole, with UseMD5 still true, and neither
    // truncated nor half written.
    QCOMPARE(fileBytes(settingsFile()), before);
}

// Supplies main(). The class with Q_OBJECT is declared in a .cpp file, so its moc code has to be
// included after it.
QTEST_MAIN(TestSettings)
#include "tst_settings.moc"
