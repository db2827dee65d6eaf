/*
 * Tests how package icons are chosen, drawn, stored and read back, on real SQLite databases and on
 * packages built for the purpose. A test makes a Fixture, whose temporary folder becomes the
 * current directory, opens an IconStore there, and feeds it image bytes, a package, a badging or a
 * whole scan. What was stored is then checked twice over: through the store's own loading calls
 * and through a separate connection that reads the table. Pictures are compared by size and by
 * colour probes at fractional positions, so one list of probes serves a picture and its small
 * copy. Tests that build packages need aapt and the framework resources and fail without them,
 * while those on shared real packages are skipped when the packages are absent.
 */
#include "catalogue/badging.h"
#include "catalogue/icon_store.h"
#include "catalogue/icon_xml.h"
#include "catalogue/catalogue.h"
#include "catalogue/scan_worker.h"
#include "common/sqlite_db.h"
#include "icon_drawing.h"
#include "image_codecs.h"
#include "image_scaling.h"

#include "fixtures/apk_builder.h"
#include "fixtures/bound_query.h"
#include "fixtures/compiled_check.h"
#include "fixtures/fake_tool.h"
#include "fixtures/image_bytes.h"
#include "fixtures/shared_data.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QPointer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <zip.h>

#include <array>
#include <atomic>
#include <limits>
#include <memory>

namespace {

// A temporary working folder that is the current directory while the test runs,
// as the program keeps IconCache.db3 in its current directory.
class Fixture
{
public:
    // previous is read before the constructor's body changes the directory. The destructor's body
    // changes back before the members are destroyed, so the temporary folder is no longer the
    // current directory when tmp removes it.
    Fixture() : previous(QDir::currentPath()) { QDir::setCurrent(tmp.path()); }
    ~Fixture() { QDir::setCurrent(previous); }

    // Each call makes a new store on the same folder, so opening a second time stands for a
    // restart of the program. Tests declare the store after the fixture, which destroys it before
    // its folder goes.
    std::unique_ptr<IconStore> Open() { return std::make_unique<IconStore>(); }
    QString Path(const QString &relative) const { return tmp.filePath(relative); }
    QString DbFile() const { return Path(QStringLiteral("IconCache.db3")); }

    QTemporaryDir tmp;
    QString previous;
};

// The test reads and writes through a connection of its own, so it sees only what was committed.
std::unique_ptr<Sqlite::Connection> Connect(const QString &file)
{
    auto c = std::make_unique<Sqlite::Connection>();
    c->Open(file);
    return c;
}

// Gives the first column of the result, one value per row in the order that the SQL sets. The
// statement is declared after the connection and is therefore destroyed before it.
QVariantList Column(const QString &file, const QString &sql)
{
    auto c = Connect(file);
    Sqlite::Statement st = c->Prepare(sql);
    QVariantList values;
    while (st.Step())
        values << st.Value(0);
    return values;
}

// Id, PackageName, Icon, Icon16x16, Icon32x32, IconHash, DateCreated of each row of the package.
QList<QVariantList> Rows(const QString &file, const QString &package)
{
    auto c = Connect(file);
    Sqlite::Statement st = c->Prepare(
        QStringLiteral("SELECT Id, PackageName, Icon, Icon16x16, Icon32x32, IconHash, DateCreated FROM Icons "
                       "WHERE PackageName = ? ORDER BY Id"));
    // Parameters are counted from 1, while the result columns read below are counted from 0.
    st.Bind(1, package);
    QList<QVariantList> rows;
    while (st.Step()) {
        QVariantList row;
        // The 7 is the number of columns in the SELECT above and has to change with it.
        for (int i = 0; i < 7; ++i)
            row << st.Value(i);
        rows << row;
    }
    return rows;
}

// Positions within a row given by Rows. They follow the order of its SELECT, so a column added
// there has to be added here at the same place.
enum { ColId, ColPackage, ColIcon, ColIcon16, ColIcon32, ColHash, ColDate };

// The size of a BMP image; invalid when the bytes are not one.
QSize BmpSize(const QByteArray &bytes)
{
    // Bytes without the BMP signature give QSize(), which is invalid. That is also what the data
    // tables use for "no picture expected", so an absent row compares equal to it.
    if (!bytes.startsWith("BM"))
        return QSize();
    return QImage::fromData(bytes, "BMP").size();
}

// The same form as the IconHash column: 32 hex digits in upper case.
QString Md5Hex(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex().toUpper());
}

QByteArray Png(int w, int h, QColor color = Qt::red)
{
    return ImageBytes(QSize(w, h), color, "PNG");
}

// A valid 48x48 PNG made large by a private ancillary chunk of zeros that decoders skip.
QByteArray PaddedPng(qsizetype padding)
{
    const QByteArray png = Png(48, 48);
    // The closing IEND chunk of a PNG carries no data and takes 12 bytes: four each for length,
    // type and checksum. The padding goes in just before it, as IEND has to stay last.
    const qsizetype iend = png.size() - 12;
    return png.left(iend) + PngChunk("quBx", QByteArray(padding, '\0')) + png.mid(iend);
}

// A deflated ZIP archive holding the given entries.
void WriteZip(const QString &path, const QList<QPair<QString, QByteArray>> &entries)
{
    int error = 0;
    zip_t *za = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!za)
        qFatal("cannot create %s", qPrintable(path));
    for (const auto &[name, bytes] : entries) {
        // The final 0 tells libzip not to free the buffer. It keeps pointing at the caller's bytes
        // and reads them when the archive is closed, so entries has to outlive zip_close.
        zip_source_t *src = zip_source_buffer(za, bytes.constData(), zip_uint64_t(bytes.size()), 0);
        const zip_int64_t index = src ? zip_file_add(za, name.toUtf8().constData(), src, ZIP_FL_OVERWRITE) : -1;
        // A fixture that cannot be built ends the process through qFatal, so it is not mistaken
        // for a failure of the code under test.
        if (index < 0 || zip_set_file_compression(za, zip_uint64_t(index), ZIP_CM_DEFLATE, 9) != 0)
            qFatal("cannot add %s: %s", qPrintable(name), zip_strerror(za));
    }
    // The archive is written here; until then the entries are only queued.
    if (zip_close(za) != 0)
        qFatal("cannot write %s: %s", qPrintable(path), zip_strerror(za));
}

// Tests that build a package without setting a package name in the recipe look for their rows
// under this name, so it has to equal the recipe's own default.
const QString Pkg = QStringLiteral("com.example.app");

// Takes the named entries out of a ZIP archive.
void RemoveEntries(const QString &path, const QStringList &entries)
{
    // With nothing to remove, the package is left exactly as it was built instead of being opened
    // and closed again.
    if (entries.isEmpty())
        return;
    int error = 0;
    zip_t *za = zip_open(QFile::encodeName(path).constData(), 0, &error);
    if (!za)
        qFatal("cannot open %s", qPrintable(path));
    for (const QString &name : entries) {
        const zip_int64_t index = zip_name_locate(za, name.toUtf8().constData(), 0);
        // An entry that is not there is fatal. Otherwise a misspelt name in a data row would leave
        // the package whole, and the test would check something else than it claims.
        if (index < 0 || zip_delete(za, zip_uint64_t(index)) != 0)
            qFatal("cannot remove %s", qPrintable(name));
    }
    // Deleting only marks the entries; closing rewrites the archive without them.
    if (zip_close(za) != 0)
        qFatal("cannot write %s", qPrintable(path));
}

using ResFiles = QList<QPair<QString, QByteArray>>;
// A place in a picture (as fractions of its width and height) and the colour expected there.
using Probes = QList<QPair<QPointF, QColor>>;

// The XML declaration has to be the very first thing in the file, so the bodies start directly
// with their root element.
QByteArray Xml(const char *body)
{
    return QByteArray("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n") + body;
}

// Top half magenta, bottom left quadrant cyan through a moved and scaled group, bottom right empty.
const QByteArray VectorIcon = Xml(
    "<vector xmlns:android=\"http://schemas.android.com/apk/res/android\" "
    "android:width=\"24dp\" android:height=\"24dp\" android:viewportWidth=\"24\" android:viewportHeight=\"24\">\n"
    "  <path android:fillColor=\"#FFFF00FF\" android:pathData=\"M0,0h24v12h-24z\"/>\n"
    "  <group android:translateY=\"12\" android:scaleX=\"0.5\">\n"
    "    <path android:fillColor=\"#0ff\" android:pathData=\"M0 0 L24 0 L24 12 L0 12 Z\"/>\n"
    "  </group>\n"
    "</vector>\n");
// An adaptive icon whose foreground is a theme attribute, which no package alone can resolve.
const QByteArray UnfitAdaptive = Xml(
    "<adaptive-icon xmlns:android=\"http://schemas.android.com/apk/res/android\">\n"
    "  <foreground android:drawable=\"?android:attr/colorAccent\"/>\n"
    "  <background android:drawable=\"@drawable/bg\"/>\n"
    "</adaptive-icon>\n");
// A drawable that is fine in itself. It gives the "@drawable/bg" of UnfitAdaptive something to
// refer to, so that the package can be built and only the theme attribute stands in the way of
// drawing.
const QByteArray ShapeXml = Xml("<shape xmlns:android=\"http://schemas.android.com/apk/res/android\">"
                                "<solid android:color=\"#ff00ff00\"/></shape>\n");

// A transparent square picture with a filled square whose sides run from lo to hi (fractions).
QByteArray SquarePng(int size, double lo, double hi, QColor color)
{
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    // With size 432 and sides from 0.25 to 0.75 the square starts at pixel 108 and is 216 wide.
    // The painter is a temporary that ends with this statement, so the image is finished before it
    // is saved.
    QPainter(&image).fillRect(QRectF(lo * size, lo * size, (hi - lo) * size, (hi - lo) * size), color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Where transparency is expected, only alpha is compared, as the colour of an invisible pixel
// means nothing. Otherwise each of the four channels may be off by the tolerance, inclusive.
bool NearColor(QColor actual, QColor expected, int tolerance)
{
    if (expected.alpha() == 0)
        return actual.alpha() <= tolerance;
    return qAbs(actual.red() - expected.red()) <= tolerance && qAbs(actual.green() - expected.green()) <= tolerance
           && qAbs(actual.blue() - expected.blue()) <= tolerance && qAbs(actual.alpha() - expected.alpha()) <= tolerance;
}

// Returns an empty text when every probe fits and otherwise describes the first that does not, so
// callers can use the result as both condition and message.
QString ProbeFailure(const QImage &image, const Probes &probes, int tolerance)
{
    for (const auto &[at, expected] : probes) {
        // The position is cut down to a whole pixel: 0.17 of 192 is 32.64 and reads pixel 32, and
        // in the 32-pixel copy it reads pixel 5. Fractions have to stay below 1, or the pixel lies
        // outside the picture.
        const QPoint pixel(int(at.x() * image.width()), int(at.y() * image.height()));
        const QColor actual = image.pixelColor(pixel);
        if (!NearColor(actual, expected, tolerance))
            return QStringLiteral("%1x%2 picture at (%3,%4): %5, expected %6")
                .arg(image.width()).arg(image.height()).arg(pixel.x()).arg(pixel.y())
                .arg(actual.name(QColor::HexArgb), expected.name(QColor::HexArgb));
    }
    return {};
}
// The column order of a newly created table. An upgraded one has Icon32x32 at its end and is
// compared with a list of its own.
const QStringList CurrentColumns = {QStringLiteral("Id"), QStringLiteral("PackageName"), QStringLiteral("Icon"),
                                    QStringLiteral("Icon16x16"), QStringLiteral("Icon32x32"),
                                    QStringLiteral("IconHash"), QStringLiteral("DateCreated")};
// In alphabetical order, because IconIndices sorts by name.
const QStringList Indices = {QStringLiteral("IdxIconsIconHash"), QStringLiteral("IdxIconsPackageName")};

QStringList Strings(const QVariantList &values)
{
    QStringList list;
    for (const QVariant &v : values)
        list << v.toString();
    return list;
}

// Ordering by cid gives the columns as they stand in the table, which is how a new schema is told
// from an upgraded one.
QStringList TableColumns(const QString &file)
{
    return Strings(Column(file, QStringLiteral("SELECT name FROM pragma_table_info('Icons') ORDER BY cid")));
}

QStringList IconIndices(const QString &file)
{
    return Strings(Column(file, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index' "
                                               "AND tbl_name = 'Icons' ORDER BY name")));
}

// In order of insertion, so a version row added later shows up behind the first.
QVariantList Versions(const QString &file)
{
    return Column(file, QStringLiteral("SELECT Version FROM DbVersion ORDER BY rowid"));
}

// Built packages are drawn from their own bytes: what the readers make of them must be what aapt prints.
QString ReadersDiffer(const QString &apk)
{
    // An empty result means agreement. Values that differ and parts that were not understood both
    // count, so a test using this package does not go on with one that is read wrongly.
    const CompiledComparison read = CompareWithAapt(apk);
    return (read.Differences + read.NotUnderstood).join(QLatin1Char('\n'));
}

// An adaptive icon whose layer is a list of 9,000 items that each name one 4096x4096 picture:
// a small package whose icon would take many minutes to draw.
ApkRecipe HugeLayerList(bool withRaster)
{
    // Each item refers to the same picture of 16,777,216 pixels, so drawing the whole list would
    // touch about 151 thousand million of them, while the package holds that picture only once.
    QByteArray items;
    for (int i = 0; i < 9000; ++i)
        items += "  <item android:drawable=\"@drawable/big\"/>\n";
    ApkRecipe recipe;
    recipe.icon = ApkRecipe::NoIcon;
    recipe.iconRef = QStringLiteral("@mipmap/ic_launcher");
    recipe.resFiles = {{QStringLiteral("mipmap-anydpi-v26/ic_launcher.xml"),
                        Xml("<adaptive-icon xmlns:android=\"http://schemas.android.com/apk/res/android\">\n"
                            "  <foreground android:drawable=\"@drawable/layers\"/>\n</adaptive-icon>\n")},
                       {QStringLiteral("drawable/layers.xml"),
                        Xml("<layer-list xmlns:android=\"http://schemas.android.com/apk/res/android\">\n") + items
                            + "</layer-list>\n"},
                       {QStringLiteral("drawable-nodpi/big.png"), Png(4096, 4096, Qt::red)}};
    // A raster under the icon's own name gives the store something to fall back on. Its green
    // differs from the red of the layers, so a test can tell which of the two was stored.
    if (withRaster)
        recipe.resFiles.append({QStringLiteral("mipmap-xxhdpi/ic_launcher.png"), Png(144, 144, Qt::green)});
    return recipe;
}

// What the drawing reads, straight from a package and aapt.
class PackageSource : public DrawableSource
{
public:
    explicit PackageSource(const QString &apk) : m_apk(apk)
    {
        // The resource table is printed and parsed once, up front; XML files are printed one by
        // one as the drawing asks for them.
        m_resources = ResourceTable::Parse(Aapt({QStringLiteral("dump"), QStringLiteral("--values"),
                                                 QStringLiteral("resources"), apk}));
    }

    // Gives the unpacked bytes of one entry, or none when the archive or the entry cannot be
    // opened. The archive is opened afresh for each call, so no handle is held between calls.
    QByteArray Entry(const QString &path) override
    {
        int error = 0;
        zip_t *za = zip_open(QFile::encodeName(m_apk).constData(), ZIP_RDONLY, &error);
        zip_stat_t st;
        // The chain stops at the first step that fails, so file is null when either the archive or
        // the entry is missing and the reading below is skipped.
        zip_file_t *file = za && zip_stat(za, path.toUtf8().constData(), 0, &st) == 0
                               ? zip_fopen(za, path.toUtf8().constData(), 0) : nullptr;
        QByteArray bytes;
        if (file) {
            bytes.resize(qsizetype(st.size));
            // A read shorter than the stated size gives no bytes at all rather than the beginning
            // of a picture.
            if (zip_fread(file, bytes.data(), st.size) != zip_int64_t(st.size))
                bytes.clear();
            zip_fclose(file);
        }
        // zip_discard closes the archive without writing, which suits one opened read-only.
        if (za)
            zip_discard(za);
        // Requests are counted by the ending of the path, whether or not bytes were found. The
        // same picture asked for twice counts twice.
        if (path.endsWith(QLatin1String(".png")))
            ++PicturesRead;
        return bytes;
    }
    QString XmlTree(const QString &path) override
    {
        return Aapt({QStringLiteral("dump"), QStringLiteral("xmltree"), m_apk, path});
    }
    const ResourceTable &Resources() override { return m_resources; }

    // The cancel check of cancelEndsUnboundedDrawing looks at this count while the drawing runs.
    // Being atomic, it may be raised on one thread and read on another.
    std::atomic<int> PicturesRead{0};

private:
    static QString Aapt(const QStringList &arguments)
    {
        QProcess aapt;
        aapt.start(AaptPath(), arguments);
        // Waits at most 60 seconds. The process has to be over before its output is read, or the
        // text could stop in the middle.
        aapt.waitForFinished(60000);
        return QString::fromUtf8(aapt.readAllStandardOutput());
    }

    QString m_apk;
    ResourceTable m_resources;
};

} // namespace

// Qt Test runs the private slots in the order declared here. Every test makes its own Fixture,
// once per data row, so no stored icon or schema carries over from one to the next.
class TestIcons : public QObject
{
    Q_OBJECT

private slots:
    void schemaOnNewFolder();
    void upgradeAddsIcon32Column_data();
    void upgradeAddsIcon32Column();
    void storeIcon_data();
    void storeIcon();
    void storeAgainReplacesRow();
    void copiesKeepTransparency_data();
    void copiesKeepTransparency();
    void loadIconFitsBox_data();
    void loadIconFitsBox();
    void unknownPackageGivesNullImages();
    void storeIconFromApk_data();
    void storeIconFromApk();
    void storeIconOfBadging_data();
    void storeIconOfBadging();
    void scanDrawsXmlIcons();
    void xmlTreesReadTogetherOrAlone_data();
    void xmlTreesReadTogetherOrAlone();
    void preparedIconIsTheStoredIcon_data();
    void preparedIconIsTheStoredIcon();
    void bundleIconFromDensitySplit();
    void realPackages_data();
    void realPackages();
    void hugeLayerListEndsTheScan_data();
    void hugeLayerListEndsTheScan();
    void cancelEndsUnboundedDrawing();
    void storeIconFromZip_data();
    void storeIconFromZip();
    void notAZipThrows_data();
    void notAZipThrows();
    void iconExists_data();
    void iconExists();
    void iconExistsRejectsOtherColumns_data();
    void iconExistsRejectsOtherColumns();
};

void TestIcons::schemaOnNewFolder()
{
    Fixture fx;
    {
        // The block destroys this store before the folder is opened a second time below, as a
        // program that ends and starts again would.
        auto icons = fx.Open();
        QCOMPARE(QFileInfo(icons->DatabaseFile()).absoluteFilePath(), QFileInfo(fx.DbFile()).absoluteFilePath());
        // The cache size belongs to a connection and is not kept in the file, so the value 65536
        // shows that the schema step ran on this very opening.
        QCOMPARE(icons->connection().QueryValue(QStringLiteral("PRAGMA cache_size")).toInt(), 65536);
    }
    QCOMPARE(TableColumns(fx.DbFile()), CurrentColumns);
    QCOMPARE(IconIndices(fx.DbFile()), Indices);
    QCOMPARE(Versions(fx.DbFile()), QVariantList{47});

    // A marker row that the schema step would delete.
    Connect(fx.DbFile())->Exec(QStringLiteral("INSERT INTO DbVersion(Version) VALUES (999)"));
    // On the second opening the database already has version 47. Neither the large cache nor a
    // loss of the marker is expected, which shows that the schema step was passed over.
    auto icons = fx.Open();
    QVERIFY(icons->connection().QueryValue(QStringLiteral("PRAGMA cache_size")).toInt() != 65536);
    QCOMPARE(Versions(fx.DbFile()), (QVariantList{47, 999}));
}

// Versions below the current 47: the lowest, one between and the last before it. Each has to end
// with the same table.
void TestIcons::upgradeAddsIcon32Column_data()
{
    QTest::addColumn<int>("version");

    QTest::newRow("1") << 1;
    QTest::newRow("30") << 30;
    QTest::newRow("46") << 46;
}

void TestIcons::upgradeAddsIcon32Column()
{
    QFETCH(int, version);

    Fixture fx;
    const QByteArray icon = Png(64, 32);
    // The 16-pixel copy of a 64x32 icon is 16x8. It is made here by hand so that the test can tell
    // whether the upgrade leaves the existing bytes alone.
    QImage small(16, 8, QImage::Format_RGB32);
    small.fill(Qt::red);
    QByteArray bmp16;
    {
        QBuffer b(&bmp16);
        b.open(QIODevice::WriteOnly);
        small.save(&b, "BMP");
    }
    {
        // Builds the table as it was before Icon32x32, with one filled row. The block closes this
        // connection before the store opens the file.
        auto c = Connect(fx.DbFile());
        c->Exec(QStringLiteral("CREATE TABLE Icons( Id INTEGER PRIMARY KEY, PackageName VARCHAR(200), Icon BLOB, "
                               "Icon16x16 BLOB, IconHash CHAR(32), DateCreated DATETIME DEFAULT CURRENT_TIMESTAMP)"));
        c->Exec(QStringLiteral("CREATE TABLE DbVersion(Version INTEGER)"));
        BoundQuery(*c, QStringLiteral("INSERT INTO DbVersion(Version) VALUES (?)"), {version});
        Sqlite::Statement st = c->Prepare(
            QStringLiteral("INSERT INTO Icons(PackageName, Icon, Icon16x16, IconHash) VALUES (?, ?, ?, ?)"));
        st.Bind(1, Pkg);
        st.Bind(2, icon);
        st.Bind(3, bmp16);
        st.Bind(4, Md5Hex(icon));
        st.Step();
    }
    // Id and date are noted before the upgrade. Finding both unchanged afterwards shows that the
    // row was kept and not written anew.
    const QVariantList idBefore = Column(fx.DbFile(), QStringLiteral("SELECT Id FROM Icons"));
    const QVariantList dateBefore = Column(fx.DbFile(), QStringLiteral("SELECT DateCreated FROM Icons"));

    {
        auto icons = fx.Open();
        // An added column comes last.
        QCOMPARE(TableColumns(fx.DbFile()),
                 (QStringList{QStringLiteral("Id"), QStringLiteral("PackageName"), QStringLiteral("Icon"),
                              QStringLiteral("Icon16x16"), QStringLiteral("IconHash"), QStringLiteral("DateCreated"),
                              QStringLiteral("Icon32x32")}));
        QCOMPARE(IconIndices(fx.DbFile()), Indices);
        QCOMPARE(Versions(fx.DbFile()), QVariantList{47});
        const QList<QVariantList> after = Rows(fx.DbFile(), Pkg);
        QCOMPARE(after.size(), 1);
        // The upgrade adds the column but fills nothing in; the copy is left to the first
        // LoadIcon32.
        QCOMPARE(after[0][ColIcon32].toByteArray(), QByteArray());
        QCOMPARE(after[0][ColId], idBefore.value(0));
        QCOMPARE(after[0][ColIcon].toByteArray(), icon);
        QCOMPARE(after[0][ColIcon16].toByteArray(), bmp16);
        QCOMPARE(after[0][ColHash].toString(), Md5Hex(icon));
        QCOMPARE(after[0][ColDate], dateBefore.value(0));

        QCOMPARE(DecodeImage(icons->LoadIcon16(Pkg)).size(), QSize(16, 8));
        // Here the missing copy is made from the stored 64x32 picture, which halves to 32x16.
        QCOMPARE(DecodeImage(icons->LoadIcon32(Pkg)).size(), QSize(32, 16));
    }
    // The copy made on first use is kept, also for the next start.
    auto icons = fx.Open();
    // Read from the table before LoadIcon32 is called on this store, so the copy found here must
    // have been written by the earlier one.
    QCOMPARE(BmpSize(Rows(fx.DbFile(), Pkg).value(0).value(ColIcon32).toByteArray()), QSize(32, 16));
    QCOMPARE(DecodeImage(icons->LoadIcon32(Pkg)).size(), QSize(32, 16));
}

// The expected sizes of the copies follow from fitting the longer side: 96x48 becomes 16x8 and
// 32x16. The last three rows are no complete images, so they expect no row at all rather than a
// row with empty pictures.
void TestIcons::storeIcon_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("stored");   // empty when no row is expected
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QSize>("size16");
    QTest::addColumn<QSize>("size32");

    const QByteArray square = Png(48, 48);
    const QByteArray wide = Png(96, 48);
    const QByteArray tall = Png(48, 96);
    const QByteArray jpeg = ImageBytes(QSize(48, 48), Qt::blue, "JPEG");

    QTest::newRow("png 48x48") << square << square << QSize(48, 48) << QSize(16, 16) << QSize(32, 32);
    QTest::newRow("png 96x48") << wide << wide << QSize(96, 48) << QSize(16, 8) << QSize(32, 16);
    QTest::newRow("png 48x96") << tall << tall << QSize(48, 96) << QSize(8, 16) << QSize(16, 32);
    QTest::newRow("jpeg") << jpeg << jpeg << QSize(48, 48) << QSize(16, 16) << QSize(32, 32);
    // The JPEG is kept without the bytes after its end marker, and hashed that way.
    QTest::newRow("jpeg with trailing bytes") << jpeg + QByteArray(64, '\0') << jpeg << QSize(48, 48)
                                              << QSize(16, 16) << QSize(32, 32);
    // Small pictures are enlarged and the shorter side is cut, not rounded: 2 * 16 / 3 is 10.67
    // and gives 10, and 2 * 32 / 3 is 21.33 and gives 21.
    QTest::newRow("gif") << Gif3x2 << Gif3x2 << QSize(3, 2) << QSize(16, 10) << QSize(32, 21);
    QTest::newRow("xml drawable text")
        << QByteArray("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<shape android:shape=\"oval\"/>\n") << QByteArray()
        << QSize() << QSize() << QSize();
    // Half a PNG still has a valid signature, so only decoding it can tell that it is not usable.
    QTest::newRow("png cut short") << square.left(square.size() / 2) << QByteArray() << QSize() << QSize() << QSize();
    QTest::newRow("empty") << QByteArray() << QByteArray() << QSize() << QSize() << QSize();
}

void TestIcons::storeIcon()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, stored);
    QFETCH(QSize, size);
    QFETCH(QSize, size16);
    QFETCH(QSize, size32);

    Fixture fx;
    auto icons = fx.Open();
    icons->StoreIcon(Pkg, bytes);

    const QList<QVariantList> rows = Rows(fx.DbFile(), Pkg);
    // For bytes that are no image, neither the table nor HasIcon may know the package. StoreIcon
    // reports nothing, so this is the only trace of the refusal.
    if (stored.isEmpty()) {
        QVERIFY(rows.isEmpty());
        QVERIFY(!icons->HasIcon(Pkg));
        return;
    }
    QCOMPARE(rows.size(), 1);
    const QVariantList &row = rows[0];
    // The bytes are kept as they came, not encoded again, except for what followed the end of a
    // JPEG. The hash is taken over what is kept.
    QCOMPARE(row[ColIcon].toByteArray(), stored);
    QCOMPARE(row[ColHash].toString(), Md5Hex(stored));
    QCOMPARE(BmpSize(row[ColIcon16].toByteArray()), size16);
    QCOMPARE(BmpSize(row[ColIcon32].toByteArray()), size32);
    QVERIFY(!row[ColDate].toString().isEmpty());

    QVERIFY(icons->HasIcon(Pkg));
    QCOMPARE(DecodeImage(icons->LoadIcon16(Pkg)).size(), size16);
    QCOMPARE(DecodeImage(icons->LoadIcon32(Pkg)).size(), size32);
    // A box of 0 by 0 sets no limit, so the picture comes back at its own size.
    QCOMPARE(DecodeToFit(icons->LoadIcon(Pkg), false, 0, 0).size(), size);
}

void TestIcons::storeAgainReplacesRow()
{
    Fixture fx;
    const QString other = QStringLiteral("com.example.other");
    auto icons = fx.Open();
    icons->StoreIcon(Pkg, Png(48, 48, Qt::red));
    icons->StoreIcon(other, Png(48, 48, Qt::green));
    // Both rows get a fixed date in the past. CURRENT_TIMESTAMP counts whole seconds, so a date
    // renewed within this test could otherwise look unchanged.
    Connect(fx.DbFile())->Exec(QStringLiteral("UPDATE Icons SET DateCreated = '2001-02-03 04:05:06'"));
    const QList<QVariantList> before = Rows(fx.DbFile(), Pkg);
    const QList<QVariantList> otherBefore = Rows(fx.DbFile(), other);

    const QByteArray replacement = Png(96, 48, Qt::blue);
    icons->StoreIcon(Pkg, replacement);

    const QList<QVariantList> after = Rows(fx.DbFile(), Pkg);
    QCOMPARE(after.size(), 1);
    // The same Id and the old date show that the row is updated in place. Deleting and inserting
    // would set a new date.
    QCOMPARE(after[0][ColId], before[0][ColId]);
    QCOMPARE(after[0][ColDate].toString(), QStringLiteral("2001-02-03 04:05:06"));
    QCOMPARE(after[0][ColPackage].toString(), Pkg);
    QCOMPARE(after[0][ColIcon].toByteArray(), replacement);
    QCOMPARE(after[0][ColHash].toString(), Md5Hex(replacement));
    QCOMPARE(BmpSize(after[0][ColIcon16].toByteArray()), QSize(16, 8));
    QCOMPARE(BmpSize(after[0][ColIcon32].toByteArray()), QSize(32, 16));
    // Replacing one package's icon must not touch the row of another.
    QCOMPARE(Rows(fx.DbFile(), other), otherBefore);

    // Bytes that are no image leave the stored icon alone.
    icons->StoreIcon(Pkg, QByteArray("<html>Not found</html>"));
    QCOMPARE(Rows(fx.DbFile(), Pkg), after);

    // The same icon again writes nothing (another connection sees no commit); another one is written.
    const auto watcher = Connect(fx.DbFile());
    // SQLite changes data_version on a connection when some other connection commits. The values
    // are only comparable within one connection, so the watcher stays open across all the calls
    // below.
    const auto version = [&] { return watcher->QueryValue(QStringLiteral("PRAGMA data_version")).toLongLong(); };
    const qint64 unwritten = version();
    icons->StoreIcon(Pkg, replacement);
    // Storing identical bytes must not even commit. Comparing the rows alone would not show a
    // write of the same values.
    QCOMPARE(version(), unwritten);
    QCOMPARE(Rows(fx.DbFile(), Pkg), after);
    icons->StoreIcon(Pkg, Png(48, 48, Qt::red));
    // The counterpart of the check above: a real change does move the number, so the watcher would
    // have noticed a needless write.
    QVERIFY(version() != unwritten);
    QCOMPARE(Rows(fx.DbFile(), Pkg)[0][ColIcon].toByteArray(), Png(48, 48, Qt::red));
}

void TestIcons::copiesKeepTransparency_data()
{
    QTest::addColumn<bool>("filledOnFirstUse");
    QTest::newRow("stored copies") << false;
    QTest::newRow("32-pixel copy made on first use") << true;
}

void TestIcons::copiesKeepTransparency()
{
    QFETCH(bool, filledOnFirstUse);
    Fixture fx;
    // An opaque disc on a transparent square: the corners are see-through.
    QImage disc(48, 48, QImage::Format_ARGB32);
    disc.fill(Qt::transparent);
    // The centre at 23.5 is the exact middle of pixels 0 to 47. The radius is 20 and the corners
    // lie about 33 away, so they stay transparent even when scaling blends neighbouring pixels.
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 48; ++x)
            if ((x - 23.5) * (x - 23.5) + (y - 23.5) * (y - 23.5) < 20 * 20)
                disc.setPixel(x, y, qRgba(0, 0, 255, 255));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    disc.save(&buffer, "PNG");

    auto icons = fx.Open();
    icons->StoreIcon(Pkg, png);
    // Clears the stored copy, so the first LoadIcon32 has to make it again from the full icon.
    if (filledOnFirstUse)
        Connect(fx.DbFile())->Exec(QStringLiteral("UPDATE Icons SET Icon32x32 = NULL"));
    // The first round may still make the 32-pixel copy, and the second reads what was kept.
    // Transparency could be lost in either step.
    for (int load = 1; load <= 2; ++load) {
        for (const QImage &image : {DecodeImage(icons->LoadIcon16(Pkg)), DecodeImage(icons->LoadIcon32(Pkg))}) {
            const int w = image.width() - 1;
            const int h = image.height() - 1;
            QVERIFY(image.hasAlphaChannel());
            for (const QPoint corner : {QPoint(0, 0), QPoint(w, 0), QPoint(0, h), QPoint(w, h)})
                QVERIFY2(qAlpha(image.pixel(corner)) == 0, qPrintable(QStringLiteral("load %1, %2 px, corner %3,%4")
                                                                           .arg(load).arg(image.width())
                                                                           .arg(corner.x()).arg(corner.y())));
            QCOMPARE(qAlpha(image.pixel(w / 2, h / 2)), 255);
            QCOMPARE(qBlue(image.pixel(w / 2, h / 2)), 255);
        }
    }
    // Another reader of the stored bytes sees the same.
    const QImage stored = QImage::fromData(Rows(fx.DbFile(), Pkg).value(0).value(ColIcon32).toByteArray(), "BMP");
    // Reads the table directly, which shows that the alpha is in the BMP bytes themselves and not
    // added by DecodeImage.
    QCOMPARE(stored.size(), QSize(32, 32));
    QCOMPARE(qAlpha(stored.pixel(0, 0)), 0);
}

void TestIcons::loadIconFitsBox_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("force");
    QTest::addColumn<QSize>("expected");

    QTest::newRow("48x48 kept") << QSize(48, 48) << false << QSize(48, 48);
    QTest::newRow("192x192 fitted") << QSize(192, 192) << false << QSize(90, 90);
    QTest::newRow("180x90 fitted") << QSize(180, 90) << false << QSize(90, 45);
    QTest::newRow("60x120 fitted") << QSize(60, 120) << false << QSize(45, 90);
    QTest::newRow("48x48 forced") << QSize(48, 48) << true << QSize(90, 90);
    QTest::newRow("60x30 forced") << QSize(60, 30) << true << QSize(90, 45);
}

void TestIcons::loadIconFitsBox()
{
    QFETCH(QSize, size);
    QFETCH(bool, force);
    QFETCH(QSize, expected);

    Fixture fx;
    auto icons = fx.Open();
    icons->StoreIcon(Pkg, Png(size.width(), size.height()));
    QCOMPARE(DecodeToFit(icons->LoadIcon(Pkg), force, 90, 90).size(), expected);
}

void TestIcons::unknownPackageGivesNullImages()
{
    Fixture fx;
    auto icons = fx.Open();
    // Another package is stored first, so the null images below come from the name not matching
    // and not from an empty table.
    icons->StoreIcon(Pkg, Png(48, 48));
    const QString unknown = QStringLiteral("com.example.unknown");
    QVERIFY(DecodeImage(icons->LoadIcon16(unknown)).isNull());
    QVERIFY(DecodeImage(icons->LoadIcon32(unknown)).isNull());
    QVERIFY(DecodeToFit(icons->LoadIcon(unknown), false, 90, 90).isNull());
    // Forcing the size must not turn a missing icon into an empty 90x90 picture.
    QVERIFY(DecodeToFit(icons->LoadIcon(unknown), true, 90, 90).isNull());
}

void TestIcons::storeIconFromApk_data()
{
    QTest::addColumn<int>("icon");
    QTest::addColumn<QString>("entry");   // empty: the entry that BuildApk reports
    QTest::addColumn<QSize>("size16");    // invalid when no row is expected

    // The recipe's raster is 96x48, hence a copy of 16x8, whereas an XML icon is drawn as a square
    // and gives 16x16. The size alone therefore tells which way was taken.
    QTest::newRow("png icon") << int(ApkRecipe::PngIcon) << QString() << QSize(16, 8);
    QTest::newRow("jpeg icon") << int(ApkRecipe::JpegIcon) << QString() << QSize(16, 8);
    // Drawn from the package's own bytes, without aapt.
    QTest::newRow("xml drawable") << int(ApkRecipe::XmlIcon) << QString() << QSize(16, 16);
    // An entry that is not in the package leaves the store without a row, and no error is
    // expected. A file that is no archive at all does throw, as notAZipThrows shows.
    QTest::newRow("entry not in package") << int(ApkRecipe::PngIcon) << QStringLiteral("res/drawable/missing.png")
                                          << QSize();
    QTest::newRow("no icon") << int(ApkRecipe::NoIcon) << QString() << QSize();
}

void TestIcons::storeIconFromApk()
{
    QFETCH(int, icon);
    QFETCH(QString, entry);
    QFETCH(QSize, size16);

    if (AaptPath().isEmpty() || !QFile::exists(FrameworkRes()))
        QFAIL("aapt and android-framework-res are needed (scripts/packages.txt installs them)");
    Fixture fx;
    ApkRecipe recipe;
    recipe.icon = ApkRecipe::IconKind(icon);
    recipe.iconSize = QSize(96, 48);
    const QString apk = fx.Path(QStringLiteral("apps/app.apk"));
    const QString built = BuildApk(apk, recipe);
    // If the package were read differently from what aapt prints, a wrong icon below would say
    // little about the store, so this is settled first.
    QVERIFY2(ReadersDiffer(apk).isEmpty(), qPrintable(ReadersDiffer(apk)));
    // Rows without an entry of their own take the one reported by BuildApk.
    if (entry.isEmpty())
        entry = built;

    auto icons = fx.Open();
    icons->StoreIconFromApk(apk, entry, Pkg);
    QCOMPARE(icons->HasIcon(Pkg), size16.isValid());
    // With no row, both value(0) and value(ColIcon16) fall back to empty values. BmpSize then
    // gives an invalid size, which is what such rows expect.
    QCOMPARE(BmpSize(Rows(fx.DbFile(), Pkg).value(0).value(ColIcon16).toByteArray()), size16);
}

// Each row is a package in source form together with the picture that its badging should lead to.
// A size of 192 means that the icon was drawn from XML; any other size is that of the raster
// expected to be taken.
void TestIcons::storeIconOfBadging_data()
{
    QTest::addColumn<ResFiles>("files");
    QTest::addColumn<QString>("iconRef");
    QTest::addColumn<QSize>("size");     // of the stored picture; invalid when none is stored
    QTest::addColumn<Probes>("probes"); // in the picture and in its 32-pixel copy
    QTest::addColumn<QStringList>("removed"); // entries taken out of the package once built

    const QColor red(255, 0, 0), green(0, 255, 0), blue(0, 0, 255), clear(0, 0, 0, 0);
    // The foreground stands before the background on purpose: the layers are told apart by their
    // element names, not by their order in the file.
    const QByteArray adaptive = Xml(
        "<adaptive-icon xmlns:android=\"http://schemas.android.com/apk/res/android\">\n"
        "  <foreground android:drawable=\"@drawable/fg\"/>\n"
        "  <background android:drawable=\"@drawable/bg\"/>\n"
        "</adaptive-icon>\n");
    // The foreground's square spans units 27 to 81 of the 108; the middle 72 (18 to 90)
    // are shown, so it reaches from 1/8 to 7/8 of the icon.
    const QByteArray foreground = SquarePng(432, 0.25, 0.75, red);
    // The red square covers 0.125 to 0.875 of the icon, so 0.17 and 0.83 lie just inside it and
    // 0.07 just outside. Showing all 108 units instead of the middle 72 would put its edge at 0.25
    // and turn 0.17 blue.
    const Probes layered = {{{0.5, 0.5}, red}, {{0.17, 0.5}, red}, {{0.5, 0.83}, red}, {{0.07, 0.5}, blue},
                             {{0.03, 0.03}, blue}};

    // The entry has no file extension, so its format can only be known from its bytes.
    QTest::newRow("webp icon without extension")
        << ResFiles{{QStringLiteral("drawable/icon_webview"), ImageBytes(QSize(48, 48), red, "WEBP")}}
        << QStringLiteral("@drawable/icon_webview") << QSize(48, 48) << Probes{{{0.5, 0.5}, red}} << QStringList();
    // The densest raster is neither first nor last in the list and is the only green one, so
    // taking the first or the last would show in the colour as well as in the size.
    QTest::newRow("densest of five rasters")
        << ResFiles{{QStringLiteral("drawable-ldpi/icon.png"), Png(36, 36, blue)},
                     {QStringLiteral("drawable-mdpi/icon.png"), Png(48, 48, blue)},
                     {QStringLiteral("drawable-hdpi/icon.png"), Png(72, 72, blue)},
                     {QStringLiteral("drawable-xxxhdpi/icon.png"), Png(192, 192, green)},
                     {QStringLiteral("drawable-xhdpi/icon.png"), Png(96, 96, blue)}}
        << QStringLiteral("@drawable/icon") << QSize(192, 192) << Probes{{{0.5, 0.5}, green}} << QStringList();
    QTest::newRow("adaptive icon, colour under a png")
        << ResFiles{{QStringLiteral("mipmap-anydpi-v26/ic_launcher.xml"),
                      QByteArray(adaptive).replace("@drawable/bg", "@color/bg")},
                     {QStringLiteral("values/colors.xml"),
                      Xml("<resources><color name=\"bg\">#FF0000FF</color></resources>\n")},
                     {QStringLiteral("drawable-xxxhdpi/fg.png"), foreground}}
        << QStringLiteral("@mipmap/ic_launcher") << QSize(192, 192) << layered << QStringList();
    // The background a vector filling its viewport; the foreground at two densities, the denser drawn.
    QTest::newRow("adaptive icon of two drawables")
        << ResFiles{{QStringLiteral("mipmap-anydpi-v26/ic_launcher.xml"), adaptive},
                     {QStringLiteral("drawable/bg.xml"),
                      Xml("<vector xmlns:android=\"http://schemas.android.com/apk/res/android\" "
                          "android:width=\"108dp\" android:height=\"108dp\" android:viewportWidth=\"54\" "
                          "android:viewportHeight=\"54\">\n"
                          "  <path android:fillColor=\"@color/bg\" android:pathData=\"M0,0h54v54h-54z\"/>\n"
                          "</vector>\n")},
                     {QStringLiteral("values/colors.xml"),
                      Xml("<resources><color name=\"bg\">#0000FF</color></resources>\n")},
                     {QStringLiteral("drawable-mdpi/fg.png"), SquarePng(108, 0.25, 0.75, green)},
                     {QStringLiteral("drawable-xxxhdpi/fg.png"), foreground}}
        << QStringLiteral("@mipmap/ic_launcher") << QSize(192, 192) << layered << QStringList();
    // The group squeezes its 24x12 rectangle to a width of 12 and moves it down by 12, so cyan
    // fills the bottom left quarter. The probe in the bottom right fails if the scale is ignored,
    // and the one in the top half fails if the move is.
    QTest::newRow("vector icon")
        << ResFiles{{QStringLiteral("drawable/ic.xml"),
                      VectorIcon}}
        << QStringLiteral("@drawable/ic") << QSize(192, 192)
        << Probes{{{0.5, 0.25}, QColor(255, 0, 255)}, {{0.25, 0.75}, QColor(0, 255, 255)}, {{0.75, 0.75}, clear}} << QStringList();
    // A theme attribute cannot be drawn: the raster of the same name is taken.
    const QByteArray unfit = UnfitAdaptive;
    const QByteArray shape = ShapeXml;
    // Both rasters have the icon's name. The denser one, of 144 pixels, has to win over the one of
    // 48.
    QTest::newRow("broken xml icon falls back to a raster")
        << ResFiles{{QStringLiteral("mipmap-anydpi/ic_launcher.xml"), unfit},
                     {QStringLiteral("drawable/bg.xml"), shape},
                     {QStringLiteral("mipmap-xxhdpi/ic_launcher.png"), Png(144, 144, green)},
                     {QStringLiteral("mipmap-mdpi/ic_launcher.png"), Png(48, 48, blue)}}
        << QStringLiteral("@mipmap/ic_launcher") << QSize(144, 144) << Probes{{{0.5, 0.5}, green}} << QStringList();
    // With no raster to fall back on, no row may be stored, neither a blank picture nor the
    // foreground-less remains.
    QTest::newRow("broken xml icon without a raster")
        << ResFiles{{QStringLiteral("mipmap-anydpi/ic_launcher.xml"), unfit},
                     {QStringLiteral("drawable/bg.xml"), shape}}
        << QStringLiteral("@mipmap/ic_launcher") << QSize() << Probes{} << QStringList();

    // The badging names the XML only; gone from the archive, the default configuration stands in.
    QTest::newRow("badging icon missing, default raster")
        << ResFiles{{QStringLiteral("mipmap/ic.png"), Png(48, 48, green)},
                     {QStringLiteral("mipmap-anydpi-v26/ic.xml"), VectorIcon}}
        << QStringLiteral("@mipmap/ic") << QSize(48, 48) << Probes{{{0.5, 0.5}, green}}
        << QStringList{QStringLiteral("res/mipmap-anydpi-v26/ic.xml")};
    // Makes a vector whose upper half is the framework's white, with the given attribute placed in
    // its root element. The colour comes from outside the package, so it can only be resolved with
    // knowledge of the framework.
    const auto whiteVector = [](const char *tint) {
        return Xml(QStringLiteral(
                       "<vector xmlns:android=\"http://schemas.android.com/apk/res/android\" android:width=\"24dp\" "
                       "android:height=\"24dp\" android:viewportWidth=\"24\" android:viewportHeight=\"24\" %1>\n"
                       "  <path android:fillColor=\"@android:color/white\" android:pathData=\"M0,0h24v12h-24z\"/>\n"
                       "</vector>\n")
                       .arg(QLatin1String(tint))
                       .toUtf8()
                       .constData());
    };
    // Without a tint mode the tint replaces the colour wherever something is painted and leaves
    // the empty lower half empty.
    QTest::newRow("framework white, tinted")
        << ResFiles{{QStringLiteral("drawable/ic.xml"), whiteVector("android:tint=\"#FF0000FF\"")}}
        << QStringLiteral("@drawable/ic") << QSize(192, 192)
        << Probes{{{0.5, 0.25}, blue}, {{0.5, 0.75}, clear}} << QStringList();
    // Multiplying white by a colour gives that colour, so green shows that the mode was read and
    // that it applies to painted pixels only.
    QTest::newRow("framework white, multiplied")
        << ResFiles{{QStringLiteral("drawable/ic.xml"),
                      whiteVector("android:tint=\"#FF00FF00\" android:tintMode=\"multiply\"")}}
        << QStringLiteral("@drawable/ic") << QSize(192, 192)
        << Probes{{{0.5, 0.25}, green}, {{0.5, 0.75}, clear}} << QStringList();
    // A tint from the theme cannot be known: a raster of 96 pixels or more is taken, a smaller one is not.
    QTest::newRow("theme tint, raster instead")
        << ResFiles{{QStringLiteral("mipmap-anydpi-v26/ic.xml"), whiteVector("android:tint=\"?android:attr/colorAccent\"")},
                     {QStringLiteral("mipmap-xxhdpi/ic.png"), Png(144, 144, green)}}
        << QStringLiteral("@mipmap/ic") << QSize(144, 144) << Probes{{{0.5, 0.5}, green}} << QStringList();
    // The raster has 48 pixels, below the 96 that would let it replace the drawing. The vector is
    // drawn without its tint instead, which leaves it white at 192 pixels.
    QTest::newRow("theme tint, raster too small")
        << ResFiles{{QStringLiteral("mipmap-anydpi-v26/ic.xml"), whiteVector("android:tint=\"?android:attr/colorAccent\"")},
                     {QStringLiteral("mipmap-mdpi/ic.png"), Png(48, 48, green)}}
        << QStringLiteral("@mipmap/ic") << QSize(192, 192)
        << Probes{{{0.5, 0.25}, QColor(255, 255, 255)}, {{0.5, 0.75}, clear}} << QStringList();
    // Between offsets 0.3 and 0.7 red passes into blue. The middle, at 0.5, is halfway and should
    // be about (128, 0, 128), while the probes at 0.1 and 0.9 lie in the flat ends.
    QTest::newRow("linear gradient")
        << ResFiles{{QStringLiteral("drawable/ic.xml"),
                      Xml("<vector xmlns:android=\"http://schemas.android.com/apk/res/android\" android:width=\"24dp\" "
                          "android:height=\"24dp\" android:viewportWidth=\"24\" android:viewportHeight=\"24\">\n"
                          "  <path android:fillColor=\"@drawable/grad\" android:pathData=\"M0,0h24v24h-24z\"/>\n"
                          "</vector>\n")},
                     {QStringLiteral("drawable/grad.xml"),
                      Xml("<gradient xmlns:android=\"http://schemas.android.com/apk/res/android\" android:type=\"linear\" "
                          "android:startX=\"0\" android:startY=\"0\" android:endX=\"24\" android:endY=\"0\">\n"
                          "  <item android:offset=\"0\" android:color=\"#FFFF0000\"/>\n"
                          "  <item android:offset=\"0.3\" android:color=\"#FFFF0000\"/>\n"
                          "  <item android:offset=\"0.7\" android:color=\"#FF0000FF\"/>\n"
                          "  <item android:offset=\"1\" android:color=\"#FF0000FF\"/>\n"
                          "</gradient>\n")}}
        << QStringLiteral("@drawable/ic") << QSize(192, 192)
        << Probes{{{0.1, 0.5}, red}, {{0.9, 0.5}, blue}, {{0.5, 0.5}, QColor(128, 0, 128)}} << QStringList();
    // The sweep turns clockwise from three o'clock: red below the centre, blue above it.
    QTest::newRow("sweep gradient in a group")
        << ResFiles{{QStringLiteral("drawable/ic.xml"),
                      Xml("<vector xmlns:android=\"http://schemas.android.com/apk/res/android\" android:width=\"24dp\" "
                          "android:height=\"24dp\" android:viewportWidth=\"24\" android:viewportHeight=\"24\">\n"
                          "  <path android:fillColor=\"#FF00FF00\" android:pathData=\"M0,0h24v24h-24z\"/>\n"
                          "  <group android:translateX=\"2\" android:translateY=\"2\">\n"
                          "    <path android:fillColor=\"@drawable/sweep\" android:pathData=\"M0,0h20v20h-20z\"/>\n"
                          "  </group>\n"
                          "  <path android:fillColor=\"#FFFFFFFF\" android:pathData=\"M11,11h2v2h-2z\"/>\n"
                          "</vector>\n")},
                     {QStringLiteral("drawable/sweep.xml"),
                      Xml("<gradient xmlns:android=\"http://schemas.android.com/apk/res/android\" android:type=\"sweep\" "
                          "android:centerX=\"10\" android:centerY=\"10\">\n"
                          "  <item android:offset=\"0\" android:color=\"#FFFF0000\"/>\n"
                          "  <item android:offset=\"0.4\" android:color=\"#FFFF0000\"/>\n"
                          "  <item android:offset=\"0.6\" android:color=\"#FF0000FF\"/>\n"
                          "  <item android:offset=\"1\" android:color=\"#FF0000FF\"/>\n"
                          "</gradient>\n")}}
        << QStringLiteral("@drawable/ic") << QSize(192, 192)
        << Probes{{{0.75, 0.75}, red}, {{0.25, 0.75}, red}, {{0.25, 0.25}, blue}, {{0.75, 0.25}, blue},
                  {{0.02, 0.5}, green}, {{0.5, 0.5}, QColor(255, 255, 255)}}
        << QStringList();
    // A blue square under an oval: red, with a green stroke of 4 dp (16 of the 192 pixels) inside its bounds.
    QTest::newRow("layer list with shapes")
        << ResFiles{{QStringLiteral("drawable/ic.xml"),
                      Xml("<layer-list xmlns:android=\"http://schemas.android.com/apk/res/android\">\n"
                          "  <item><shape android:shape=\"rectangle\"><solid android:color=\"#FF0000FF\"/></shape></item>\n"
                          "  <item android:drawable=\"@drawable/dot\"/>\n"
                          "</layer-list>\n")},
                     {QStringLiteral("drawable/dot.xml"),
                      Xml("<shape xmlns:android=\"http://schemas.android.com/apk/res/android\" android:shape=\"oval\">\n"
                          "  <solid android:color=\"#FFFF0000\"/>\n"
                          "  <stroke android:width=\"4dp\" android:color=\"#FF00FF00\"/>\n"
                          "</shape>\n")}}
        << QStringLiteral("@drawable/ic") << QSize(192, 192)
        << Probes{{{0.5, 0.5}, red}, {{0.5, 0.04}, green}, {{0.03, 0.03}, blue}} << QStringList();
}

void TestIcons::storeIconOfBadging()
{
    QFETCH(ResFiles, files);
    QFETCH(QString, iconRef);
    QFETCH(QSize, size);
    QFETCH(Probes, probes);
    QFETCH(QStringList, removed);

    if (AaptPath().isEmpty() || !QFile::exists(FrameworkRes()))
        QFAIL("aapt and android-framework-res are needed (scripts/packages.txt installs them)");
    Fixture fx;
    ApkRecipe recipe;
    // The recipe adds no icon of its own, so the only candidates are the files of the data row.
    recipe.icon = ApkRecipe::NoIcon;
    recipe.resFiles = files;
    recipe.iconRef = iconRef;
    const QString apk = fx.Path(QStringLiteral("apps/app.apk"));
    BuildApk(apk, recipe);
    // Entries are removed after the build. The compiled resource table still names them, so the
    // badging can point to a file that is gone.
    RemoveEntries(apk, removed);
    QVERIFY2(ReadersDiffer(apk).isEmpty(), qPrintable(ReadersDiffer(apk)));

    Catalogue catalogue;
    auto icons = fx.Open();
    // The store has to be attached before StoreBadging, the call through which the icon gets
    // stored. The catalogue receives a plain pointer, and the ownership stays with icons.
    catalogue.SetIconStore(icons.get());
    const QStringList lines = RunBadging(AaptPath(), apk);
    catalogue.StoreBadging(apk, lines, std::nullopt, AaptTool{AaptPath(), 60, {}, {}});

    // The catalogue keeps the icon that the badging names, whichever was stored.
    const QVariantList locations =
        Column(fx.Path(QStringLiteral("FileInfo.db3")), QStringLiteral("SELECT IconLocation FROM Apps"));
    QCOMPARE(locations.size(), 1);
    // Falling back to a raster must not change the catalogue: it records the location from the
    // badging even when another entry was stored.
    QCOMPARE(locations.first().toString(), ParseBadgingLines(lines).IconLocation.value_or(QString()));

    const QList<QVariantList> rows = Rows(fx.DbFile(), Pkg);
    if (!size.isValid()) {
        QVERIFY(rows.isEmpty());
        return;
    }
    QCOMPARE(rows.size(), 1);
    const QImage picture = QImage::fromData(rows.first().value(ColIcon).toByteArray());
    QCOMPARE(picture.size(), size);
    // Compression and blending may shift a colour slightly, hence a tolerance of 8 for the full
    // picture.
    QString failure = ProbeFailure(picture, probes, 8);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    // The copies are fitted from that picture, smoothly and with its transparency.
    const QImage copy = QImage::fromData(rows.first().value(ColIcon32).toByteArray(), "BMP");
    QCOMPARE(copy.size(), QSize(32, 32));
    // In the 32-pixel copy each pixel averages several of the original, so edges bleed further and
    // the tolerance is 24.
    failure = ProbeFailure(copy, probes, 24);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    QCOMPARE(BmpSize(rows.first().value(ColIcon16).toByteArray()), QSize(16, 16));
}

// A scan hands its aapt to the icon store; an icon that cannot be drawn stops neither the file nor the scan.
void TestIcons::scanDrawsXmlIcons()
{
    if (AaptPath().isEmpty() || !QFile::exists(FrameworkRes()))
        QFAIL("aapt and android-framework-res are needed (scripts/packages.txt installs them)");
    Fixture fx;
    const QString apps = fx.Path(QStringLiteral("apps/"));
    const QString vector = QStringLiteral("com.example.vector"), broken = QStringLiteral("com.example.broken"),
                  png = QStringLiteral("com.example.png");
    ApkRecipe recipe;
    recipe.icon = ApkRecipe::NoIcon;
    recipe.package = vector;
    recipe.resFiles = {{QStringLiteral("drawable/ic.xml"), VectorIcon}};
    recipe.iconRef = QStringLiteral("@drawable/ic");
    BuildApk(apps + QStringLiteral("a.apk"), recipe);
    recipe.package = broken;
    // iconRef is still "@drawable/ic" from the package before; only the content of that file
    // changes, to one that cannot be drawn.
    recipe.resFiles = {{QStringLiteral("drawable/ic.xml"), UnfitAdaptive}, {QStringLiteral("drawable/bg.xml"), ShapeXml}};
    BuildApk(apps + QStringLiteral("b.apk"), recipe);
    for (const char *file : {"a.apk", "b.apk"})
        QVERIFY2(ReadersDiffer(apps + QLatin1String(file)).isEmpty(), file);
    ApkRecipe plain;
    plain.package = png;
    BuildApk(apps + QStringLiteral("c.apk"), plain);

    Catalogue catalogue;
    auto icons = fx.Open();
    catalogue.SetIconStore(icons.get());
    QStringList failed;
    bool ended = false;
    // Nothing in this test deletes the worker. The QPointer turns null once the object is gone,
    // which lets the wait below see that the worker has removed itself.
    QPointer<ScanWorker> worker = new ScanWorker(apps, false, QString(), AaptPath(), false, 60);
    // The worker object belongs to this thread, so the lambda runs here while the blocking
    // connection holds the scan until it returns. That is why failed needs no lock, and also why
    // this thread has to keep handling events during the scan.
    QObject::connect(worker, &ScanWorker::OnProgress, worker,
                     [&](int, int, const QString &file, bool fileFailed) {
                         if (fileFailed)
                             failed << file;
                     },
                     Qt::BlockingQueuedConnection);
    QObject::connect(worker, &QThread::finished, worker, [&] { ended = true; });
    worker->start();
    // qWaitFor handles events while it waits. Blocking on the thread instead would never end,
    // since the scan waits for its progress calls to be answered here.
    QVERIFY(QTest::qWaitFor([&] { return ended && worker.isNull(); }, 120000));

    // The package whose icon cannot be drawn is not reported as failed and is counted among the
    // three rows; it merely has no icon.
    QCOMPARE(failed, QStringList());
    QCOMPARE(catalogue.connection().QueryValue(QStringLiteral("SELECT COUNT(1) FROM Apps")).toLongLong(), 3);
    QVERIFY(!icons->HasIcon(broken));
    QVERIFY(icons->HasIcon(png));
    const QImage drawn = DecodeToFit(icons->LoadIcon(vector), false, 0, 0);
    QCOMPARE(drawn.size(), QSize(IconStore::DrawnIconSize, IconStore::DrawnIconSize));
    // One probe in the painted top half and one in the empty quarter are enough to tell the vector
    // from a blank or a filled square.
    const QString failure = ProbeFailure(drawn, {{{0.5, 0.25}, QColor(255, 0, 255)}, {{0.75, 0.75}, QColor(0, 0, 0, 0)}}, 8);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
}

// The icon itself uses four XML files. One more makes five in the package and twelve more make
// sixteen, so that few and many files are both covered, each with a tool that prints several files
// a run and one that refuses to.
void TestIcons::xmlTreesReadTogetherOrAlone_data()
{
    QTest::addColumn<int>("others");       // XML drawables the icon does not use
    QTest::addColumn<bool>("refuseMany"); // the tool prints one file a run, no more
    QTest::newRow("few drawables, all printed at once") << 1 << false;
    QTest::newRow("many drawables, those referred to") << 12 << false;
    QTest::newRow("few drawables, tool refuses several") << 1 << true;
    QTest::newRow("many drawables, tool refuses several") << 12 << true;
}

// The prints of the XML files an icon is drawn from go each to its own file,
// however many one run of the tool printed.
void TestIcons::xmlTreesReadTogetherOrAlone()
{
    QFETCH(int, others);
    QFETCH(bool, refuseMany);
    if (AaptPath().isEmpty() || !QFile::exists(FrameworkRes()))
        QFAIL("aapt and android-framework-res are needed (scripts/packages.txt installs them)");
    Fixture fx;
    // A vector of one path in one colour. It is as large as an adaptive layer, 108 units, so path
    // coordinates are those of the layer.
    const auto vector = [](const char *fill, const char *path) {
        return Xml(QStringLiteral(
                       "<vector xmlns:android=\"http://schemas.android.com/apk/res/android\" android:width=\"108dp\" "
                       "android:height=\"108dp\" android:viewportWidth=\"108\" android:viewportHeight=\"108\">\n"
                       "  <path android:fillColor=\"%1\" android:pathData=\"%2\"/>\n</vector>\n")
                       .arg(QLatin1String(fill), QLatin1String(path))
                       .toUtf8()
                       .constData());
    };
    ApkRecipe recipe;
    recipe.icon = ApkRecipe::NoIcon;
    recipe.iconRef = QStringLiteral("@mipmap/ic_launcher");
    // The background refers to a layer of its own, drawn over it: three files below the icon's.
    recipe.resFiles = {
        {QStringLiteral("mipmap-anydpi-v26/ic_launcher.xml"),
         Xml("<adaptive-icon xmlns:android=\"http://schemas.android.com/apk/res/android\">\n"
             "  <background android:drawable=\"@drawable/bg\"/>\n"
             "  <foreground android:drawable=\"@drawable/fg\"/>\n</adaptive-icon>\n")},
        {QStringLiteral("drawable/bg.xml"),
         Xml("<layer-list xmlns:android=\"http://schemas.android.com/apk/res/android\">\n"
             "  <item android:drawable=\"@drawable/ground\"/>\n</layer-list>\n")},
        {QStringLiteral("drawable/ground.xml"), vector("#FF0000FF", "M0,0h108v108h-108z")},
        {QStringLiteral("drawable/fg.xml"), vector("#FFFF0000", "M44,44h20v20h-20z")}};
    // The drawables that the icon does not use are full green squares. If the print of one were
    // taken for a file of the icon, green would cover the probes.
    for (int i = 0; i < others; ++i)
        recipe.resFiles.append({QStringLiteral("drawable/other%1.xml").arg(i), vector("#FF00FF00", "M0,0h108v108h-108z")});
    const QString apk = fx.Path(QStringLiteral("apps/app.apk"));
    BuildApk(apk, recipe);
    QVERIFY2(ReadersDiffer(apk).isEmpty(), qPrintable(ReadersDiffer(apk)));
    const QString aapt = refuseMany ? FakeAapt(fx.tmp.path(), QStringLiteral("[ \"$2\" = xmltree ] && [ $# -gt 4 ] && exit 1\n"
                                                                              "exec '%1' \"$@\"\n").arg(AaptPath()))
                                    : AaptPath();
    Catalogue catalogue;
    auto icons = fx.Open();
    catalogue.SetIconStore(icons.get());
    QStringList choices;
    icons->SetChoiceReport([&](const QString &, const QString &choice) { choices << choice; });
    catalogue.StoreBadging(apk, RunBadging(AaptPath(), apk), std::nullopt, AaptTool{aapt, 60, {}, {}});
    // Exactly one choice is told, and it names the XML itself. A print that went missing would
    // lead elsewhere or to no choice.
    QCOMPARE(choices, QStringList{QStringLiteral("res/mipmap-anydpi-v26/ic_launcher.xml: drawn from its XML")});
    const QImage drawn = DecodeToFit(icons->LoadIcon(Pkg), false, 0, 0);
    // The red square spans units 44 to 64. With 18 to 90 shown, that is 0.36 to 0.64 of the icon,
    // so the middle is red. At 0.1 the ground layer shows, two references away from the icon's own
    // file.
    const QString failure = ProbeFailure(drawn, {{{0.5, 0.5}, QColor(255, 0, 0)}, {{0.1, 0.1}, QColor(0, 0, 255)}}, 8);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
}

// The real packages of ../shared/data beside the project's root, or empty when there are none.
QString SharedApks()
{
    return SharedDataFolder(QStringLiteral("apks"));
}

void TestIcons::preparedIconIsTheStoredIcon_data()
{
    QTest::addColumn<ResFiles>("files"); // none: the recipe's own raster
    QTest::addColumn<QString>("iconRef");
    QTest::addColumn<QString>("shared"); // a real package to take instead
    QTest::addColumn<QString>("source");  // how the told choice ends
    // One text serves both layers. The background replaces the path and keeps the colour
    // reference, the foreground replaces the reference with plain red and keeps the path. Both
    // work on copies, since replace changes the array in place.
    const QByteArray vector = Xml(
        "<vector xmlns:android=\"http://schemas.android.com/apk/res/android\" android:width=\"108dp\" "
        "android:height=\"108dp\" android:viewportWidth=\"108\" android:viewportHeight=\"108\">\n"
        "  <path android:fillColor=\"@color/fill\" android:pathData=\"M27,27h54v54h-54z\"/>\n"
        "</vector>\n");
    QTest::newRow("raster") << ResFiles() << QString() << QString() << QStringLiteral("the badging's icon for 160 dpi");
    QTest::newRow("adaptive icon of two vectors")
        << ResFiles{{QStringLiteral("mipmap-anydpi-v26/ic_launcher.xml"),
                     Xml("<adaptive-icon xmlns:android=\"http://schemas.android.com/apk/res/android\">\n"
                         "  <background android:drawable=\"@drawable/bg\"/>\n"
                         "  <foreground android:drawable=\"@drawable/fg\"/>\n"
                         "</adaptive-icon>\n")},
                    {QStringLiteral("drawable/bg.xml"), QByteArray(vector).replace("M27,27h54v54h-54z", "M0,0h108v108h-108z")},
                    {QStringLiteral("drawable/fg.xml"), QByteArray(vector).replace("@color/fill", "#FFFF0000")},
                    {QStringLiteral("values/colors.xml"),
                     Xml("<resources><color name=\"fill\">#FF0000FF</color></resources>\n")}}
        << QStringLiteral("@mipmap/ic_launcher") << QString() << QStringLiteral("drawn from its XML");
    QTest::newRow("real adaptive icon") << ResFiles() << QString() << QStringLiteral("apktool-issue2836.apk")
                                        << QStringLiteral("drawn from its XML");
    QTest::newRow("real layer list") << ResFiles() << QString() << QStringLiteral("ademar.textlauncher.apk")
                                     << QStringLiteral("drawn from its XML");
}

// The icon chosen beside the tool (as a scan's helper threads do) is the one
// storing would have chosen itself, and is told the same way when stored.
void TestIcons::preparedIconIsTheStoredIcon()
{
    QFETCH(ResFiles, files);
    QFETCH(QString, iconRef);
    QFETCH(QString, shared);
    QFETCH(QString, source);
    if (AaptPath().isEmpty() || !QFile::exists(FrameworkRes()))
        QFAIL("aapt and android-framework-res are needed (scripts/packages.txt installs them)");
    Fixture fx;
    QString apk = fx.Path(QStringLiteral("apps/app.apk"));
    if (!shared.isEmpty()) {
        apk = SharedApks() + u'/' + shared;
        // The real packages are optional, so their absence skips the row, whereas a missing aapt
        // fails it.
        if (SharedApks().isEmpty() || !QFile::exists(apk))
            QSKIP("the shared real packages are not here");
    } else {
        ApkRecipe recipe;
        if (!files.isEmpty()) {
            recipe.icon = ApkRecipe::NoIcon;
            recipe.resFiles = files;
            recipe.iconRef = iconRef;
        }
        BuildApk(apk, recipe);
        QVERIFY2(ReadersDiffer(apk).isEmpty(), qPrintable(ReadersDiffer(apk)));
    }
    const AaptTool tool{AaptPath(), 60, {}, {}};
    const QStringList lines = RunBadging(AaptPath(), apk);
    const QString package = ParseBadgingLines(lines).PackageName.value_or(QString());
    QVERIFY(!package.isEmpty());

    // What one way of storing leaves behind: the rows of the package and the choices that were
    // told.
    struct Stored
    {
        QList<QVariantList> Rows;
        QStringList Choices;
    };
    // Stores the same badging in a folder of its own, so the second way cannot find the icon left
    // by the first. It is called once without and once with the icon prepared beforehand.
    const auto store = [&](const QString &name, bool prepared) {
        const QString dir = fx.Path(name);
        QDir().mkpath(dir);
        Stored stored;
        {
            Catalogue catalogue(dir);
            IconStore icons(dir);
            catalogue.SetIconStore(&icons);
            icons.SetChoiceReport([&](const QString &, const QString &choice) { stored.Choices << choice; });
            if (prepared) {
                // The prepared way has three steps that depend on each other: the badging is read
                // into an object, the icon is chosen and kept in it, and the catalogue then stores
                // both.
                BadgingRead read = BadgingRead::Of(apk, lines, FileStamp::Of(apk));
                read.PrepareIcon(icons, apk, tool);
                // A lambda that returns a value cannot use QVERIFY, which leaves with a bare
                // return. The exception is turned into a test failure by the caller.
                if (!read.Icon)
                    throw std::runtime_error("no icon was prepared");
                // Nothing is told before the icon is stored.
                if (!stored.Choices.isEmpty())
                    throw std::runtime_error("the choice was told while preparing");
                // Without a tool here: only what was prepared can draw an XML icon.
                catalogue.StoreBadging(apk, read, AaptTool{});
            } else {
                catalogue.StoreBadging(apk, lines, std::nullopt, tool);
            }
        }
        // The block above has destroyed the catalogue and the store, so the file is read after
        // both are done with it.
        stored.Rows = Rows(QDir(dir).filePath(QStringLiteral("IconCache.db3")), package);
        for (QVariantList &row : stored.Rows) {
            // Date and Id may differ between the two databases and are dropped before comparing.
            // The higher position goes first, because removing Id at 0 would move the date from 6
            // to 5.
            row.removeAt(ColDate);
            row.removeAt(ColId);
        }
        return stored;
    };
    const Stored direct = store(QStringLiteral("direct"), false);
    Stored pooled;
    try {
        pooled = store(QStringLiteral("pooled"), true);
    } catch (const std::runtime_error &e) {
        QFAIL(e.what());
    }
    // Checked before anything is compared, as two empty lists would also be equal.
    QCOMPARE(direct.Rows.size(), 1);
    // With Id removed, each column sits one place lower, hence the - 1: the icon is now at 1.
    QVERIFY(!direct.Rows.first().value(ColIcon - 1).toByteArray().isEmpty());
    // Package name, picture, both copies and hash have to be the same byte for byte, not merely
    // look alike.
    QCOMPARE(pooled.Rows, direct.Rows);
    QCOMPARE(direct.Choices.size(), 1);
    QVERIFY2(direct.Choices.first().endsWith(source), qPrintable(direct.Choices.first()));
    // Preparing must not change what the user is told, neither the wording nor the number of
    // messages.
    QCOMPARE(pooled.Choices, direct.Choices);
}

// A bundle's base holds only an XML icon that cannot be drawn; the densest split holds the raster.
void TestIcons::bundleIconFromDensitySplit()
{
    if (AaptPath().isEmpty() || !QFile::exists(FrameworkRes()))
        QFAIL("aapt and android-framework-res are needed (scripts/packages.txt installs them)");
    Fixture fx;
    ApkRecipe recipe;
    recipe.icon = ApkRecipe::NoIcon;
    recipe.resFiles = {{QStringLiteral("mipmap-anydpi-v26/ic_launcher.xml"), UnfitAdaptive},
                       {QStringLiteral("drawable/bg.xml"), ShapeXml}};
    recipe.iconRef = QStringLiteral("@mipmap/ic_launcher");
    const QString base = fx.Path(QStringLiteral("base.apk"));
    // The base is built as a proper package because its manifest and resources are read by aapt.
    // The splits below are bare archives holding just the raster.
    BuildApk(base, recipe);
    QFile baseFile(base);
    QVERIFY(baseFile.open(QIODevice::ReadOnly));
    const QString splitXx = fx.Path(QStringLiteral("xx.apk")), splitM = fx.Path(QStringLiteral("m.apk"));
    // The paths in the splits carry "-v4", which the build tools add to density folders, and the
    // expected report further down repeats the path in this form.
    WriteZip(splitXx, {{QStringLiteral("res/mipmap-xxhdpi-v4/ic_launcher.png"), Png(144, 144, Qt::green)}});
    WriteZip(splitM, {{QStringLiteral("res/mipmap-mdpi-v4/ic_launcher.png"), Png(48, 48, Qt::blue)}});
    const auto bytes = [](const QString &path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const QString apps = fx.Path(QStringLiteral("apps/"));
    QDir().mkpath(apps);
    // The less dense split stands first, so taking the first raster found would give the blue
    // 48x48 one.
    WriteZip(apps + QStringLiteral("b.apks"), {{QStringLiteral("base.apk"), baseFile.readAll()},
                                               {QStringLiteral("config.mdpi.apk"), bytes(splitM)},
                                               {QStringLiteral("config.xxhdpi.apk"), bytes(splitXx)}});

    auto icons = fx.Open();
    QStringList choices; // told on the worker's thread, read once it has ended
    bool ended = false;
    QPointer<ScanWorker> worker = new ScanWorker(apps, false, QString(), AaptPath(), false, 60);
    // The report is set on the worker here and not on the store opened above, because the choice
    // is made in the course of the scan.
    worker->SetIconChoiceReport([&](const QString &, const QString &choice) { choices << choice; });
    QObject::connect(worker, &QThread::finished, worker, [&] { ended = true; });
    worker->start();
    QVERIFY(QTest::qWaitFor([&] { return ended && worker.isNull(); }, 120000));

    // The store was opened before the scan and still finds the icon, so what the worker stored is
    // visible to a store that is already in use.
    const QImage icon = DecodeToFit(icons->LoadIcon(Pkg), false, 0, 0);
    QCOMPARE(icon.size(), QSize(144, 144));
    QCOMPARE(icon.pixelColor(72, 72), QColor(Qt::green));
    QCOMPARE(choices.size(), 1);
    // For a raster from a split, the report puts the split's name and an exclamation mark before
    // the entry, which tells it from an entry of the base.
    QVERIFY2(choices.first().startsWith(QStringLiteral("config.xxhdpi.apk!res/mipmap-xxhdpi-v4/ic_launcher.png")),
             qPrintable(choices.first()));
}

// The sources are compared by how they begin, so the tables give the entry and the word "drawn"
// but not the rest of the message. The probes keep away from edges between colours.
void TestIcons::realPackages_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<Probes>("probes");
    QTest::addColumn<QString>("source"); // how the report of the choice begins
    const QColor androidGreen(0x3d, 0xdc, 0x84), white(255, 255, 255), black(0, 0, 0);
    const QSize drawn(IconStore::DrawnIconSize, IconStore::DrawnIconSize);
    // The adaptive icon is drawn whole, so its WebP rasters are not needed: a green ground, a white head.
    QTest::newRow("webp and adaptive")
        << QStringLiteral("apktool-issue2836.apk") << drawn
        << Probes{{{0.05, 0.05}, androidGreen}, {{0.1, 0.9}, androidGreen}, {{0.5, 0.6}, white}, {{0.35, 0.55}, white}}
        << QStringLiteral("res/mipmap-anydpi-v21/ic_launcher.xml: drawn");
    QTest::newRow("adaptive")
        << QStringLiteral("jadx-small.apk") << drawn
        << Probes{{{0.05, 0.05}, androidGreen}, {{0.3, 0.7}, androidGreen}, {{0.5, 0.6}, white}}
        << QStringLiteral("res/mipmap-anydpi-v21/ic_launcher.xml: drawn");
    // A layer list of a white rectangle and lines moved by their items' insets: lines every 4 dp.
    QTest::newRow("xml icon")
        << QStringLiteral("ademar.textlauncher.apk") << drawn
        << Probes{{{0.5, 0.0833}, black}, {{0.5, 0.0417}, white}, {{0.5, 0.5}, black}, {{0.3, 0.7}, white}}
        << QStringLiteral("res/drawable/ic_launcher.xml: drawn");
}

void TestIcons::realPackages()
{
    QFETCH(QString, file);
    QFETCH(QSize, size);
    QFETCH(Probes, probes);
    QFETCH(QString, source);
    const QString apks = SharedApks();
    if (apks.isEmpty() || !QFile::exists(apks + u'/' + file))
        QSKIP("the shared real packages are not here");
    if (AaptPath().isEmpty() || !QFile::exists(FrameworkRes()))
        QFAIL("aapt and android-framework-res are needed (scripts/packages.txt installs them)");
    const QString apk = apks + u'/' + file;
    Fixture fx;
    Catalogue catalogue;
    auto icons = fx.Open();
    catalogue.SetIconStore(icons.get());
    QStringList choices;
    icons->SetChoiceReport([&](const QString &, const QString &choice) { choices << choice; });
    const QStringList lines = RunBadging(AaptPath(), apk);
    catalogue.StoreBadging(apk, lines, std::nullopt, AaptTool{AaptPath(), 60, {}, {}});
    // The real packages have names of their own, so the icon is looked up under the name from the
    // badging and not under Pkg.
    const QString package = ParseBadgingLines(lines).PackageName.value_or(QString());
    const QImage icon = DecodeToFit(icons->LoadIcon(package), false, 0, 0);
    QCOMPARE(icon.size(), size);
    const QString failure = ProbeFailure(icon, probes, 8);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    // One package leads to one report, even where the package also holds rasters that could have
    // been taken.
    QCOMPARE(choices.size(), 1);
    QVERIFY2(choices.first().startsWith(source), qPrintable(choices.first()));
}

// Without a raster the icon is left out, with one the raster stands in. The cancelled row expects
// the raster too: cancelling ends the drawing but does not lose the file that was being handled.
void TestIcons::hugeLayerListEndsTheScan_data()
{
    QTest::addColumn<bool>("withRaster");
    QTest::addColumn<bool>("cancel");
    QTest::newRow("beyond the budget, left out") << false << false;
    QTest::newRow("beyond the budget, raster instead") << true << false;
    QTest::newRow("cancelled while drawing") << true << true;
}

// An icon beyond the drawing's budget costs its file the icon, never the scan.
void TestIcons::hugeLayerListEndsTheScan()
{
    QFETCH(bool, withRaster);
    QFETCH(bool, cancel);
    if (AaptPath().isEmpty() || !QFile::exists(FrameworkRes()))
        QFAIL("aapt and android-framework-res are needed (scripts/packages.txt installs them)");
    Fixture fx;
    const QString apps = fx.Path(QStringLiteral("apps/"));
    BuildApk(apps + QStringLiteral("huge.apk"), HugeLayerList(withRaster));
    QVERIFY2(ReadersDiffer(apps + QStringLiteral("huge.apk")).isEmpty(), "huge.apk");
    // The icon is drawn from the package's own bytes right after its badging is read.
    const QString drawing = fx.Path(QStringLiteral("drawing"));
    // The wrapper creates a marker file when the badging is asked for and then becomes the real
    // aapt. This tells the test from outside that the package is being worked on.
    const QString aapt = FakeAapt(fx.tmp.path(), QStringLiteral("[ \"$2\" = badging ] && touch '%1'\nexec '%2' \"$@\"\n")
                                                     .arg(drawing, AaptPath()));

    Catalogue catalogue;
    auto icons = fx.Open();
    catalogue.SetIconStore(icons.get());
    QStringList failed;
    bool ended = false;
    QPointer<ScanWorker> worker = new ScanWorker(apps, false, QString(), aapt, false, 60);
    QObject::connect(worker, &ScanWorker::OnProgress, worker,
                     [&](int, int, const QString &file, bool fileFailed) {
                         if (fileFailed)
                             failed << file;
                     },
                     Qt::BlockingQueuedConnection);
    QObject::connect(worker, &QThread::finished, worker, [&] { ended = true; });
    worker->start();
    if (cancel) {
        // The scan is cancelled only once the marker exists, so the request falls into the
        // handling of the package and not before it. The wait also ends if the scan is over
        // already, which saves the full two minutes.
        QVERIFY(QTest::qWaitFor([&] { return ended || QFile::exists(drawing); }, 120000));
        // The worker may have finished and gone while this thread handled events, and the QPointer
        // is null then.
        if (worker)
            worker->requestInterruption();
    }
    // No time is asserted: a drawing that is not bounded holds the suite past its time-out.
    QVERIFY(QTest::qWaitFor([&] { return ended && worker.isNull(); }, 600000));
    // Without the marker the wrapper was not used, and the checks below would say nothing about
    // cancelling at the intended moment.
    QVERIFY(QFile::exists(drawing));

    QCOMPARE(failed, QStringList());
    // The package has its row in each of the three cases, including the cancelled one: the icon is
    // the only thing that may be missing.
    QCOMPARE(catalogue.connection().QueryValue(QStringLiteral("SELECT COUNT(1) FROM Apps WHERE PackageName = '%1'")
                                                   .arg(Pkg)).toLongLong(), 1);
    const QImage icon = DecodeToFit(icons->LoadIcon(Pkg), false, 0, 0);
    if (!withRaster) {
        QVERIFY(icon.isNull());
        return;
    }
    // 144x144 in green is the raster. A picture drawn from the layers would be red and of the size
    // used for drawn icons.
    QCOMPARE(icon.size(), QSize(144, 144));
    QCOMPARE(icon.pixelColor(72, 72), QColor(Qt::green));
}

// With no budget to stop it, the drawing still ends once the scan is cancelled.
void TestIcons::cancelEndsUnboundedDrawing()
{
    if (AaptPath().isEmpty() || !QFile::exists(FrameworkRes()))
        QFAIL("aapt and android-framework-res are needed (scripts/packages.txt installs them)");
    Fixture fx;
    const QString apk = fx.Path(QStringLiteral("huge.apk"));
    BuildApk(apk, HugeLayerList(false));
    PackageSource source(apk);
    IconDrawBudget unbounded;
    // Each limit of the budget is raised to the largest value of its type, so if the drawing ends
    // early, cancelling is what ended it.
    unbounded.MaxDrawables = std::numeric_limits<int>::max();
    unbounded.MaxDecodedPixels = std::numeric_limits<qint64>::max();
    unbounded.MaxMilliseconds = std::numeric_limits<int>::max();
    // Cancelled once the second layer has been read.
    const CancelCheck cancel = [&source] { return source.PicturesRead >= 2; };
    // Calls the drawing directly instead of through the store, so that the budget and the cancel
    // check can be supplied here.
    const QImage icon = DrawXmlIcon(QStringLiteral("res/mipmap-anydpi-v26/ic_launcher.xml"), source,
                                    IconStore::DrawnIconSize, cancel, unbounded);
    // A cancelled drawing gives no picture at all, not one with the layers finished so far.
    QVERIFY(icon.isNull());
    // Exactly two of the 9,000 layers were read. A third would mean that the check is not
    // consulted between one layer and the next.
    QCOMPARE(source.PicturesRead.load(), 2);
}

void TestIcons::storeIconFromZip_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("stored");

    // The padding is zeros and deflates to very little, so the archive stays small in both rows.
    // It is the unpacked size that decides, with the limit somewhere between 1 and 17 MiB.
    QTest::newRow("padded png under the size limit") << PaddedPng(1024 * 1024) << true;
    QTest::newRow("padded png over the size limit") << PaddedPng(17 * 1024 * 1024) << false;
    // The file itself is small, but the declared picture would have 10,000,000,000 pixels, about
    // 40 GB at four bytes each. It has to be turned down by its header, before memory is reserved
    // for it.
    QTest::newRow("png declaring 100000x100000") << PngDeclaring(100000, 100000) << false;
}

void TestIcons::storeIconFromZip()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, stored);

    Fixture fx;
    const QString entry = QStringLiteral("res/drawable/icon.png");
    const QString zip = fx.Path(QStringLiteral("bomb.apk"));
    WriteZip(zip, {{QStringLiteral("AndroidManifest.xml"), QByteArray("manifest")}, {entry, bytes}});

    auto icons = fx.Open();
    icons->StoreIconFromApk(zip, entry, Pkg);
    QCOMPARE(icons->HasIcon(Pkg), stored);
    // The stored bytes include the padding: the entry is kept as it was and not encoded anew.
    if (stored)
        QCOMPARE(Rows(fx.DbFile(), Pkg).value(0).value(ColIcon).toByteArray(), bytes);
    else
        QVERIFY(Rows(fx.DbFile(), Pkg).isEmpty());
}

void TestIcons::notAZipThrows_data()
{
    QTest::addColumn<bool>("exists");
    QTest::addColumn<QByteArray>("content");

    // This folder is removed when the function ends, so the archive is read into memory here and
    // each row carries its content instead of a path.
    QTemporaryDir tmp;
    const QString whole = tmp.filePath(QStringLiteral("whole.zip"));
    WriteZip(whole, {{QStringLiteral("res/drawable/icon.png"), Png(48, 48)},
                     {QStringLiteral("classes.dex"), QByteArray(4096, 'd')}});
    QFile f(whole);
    f.open(QIODevice::ReadOnly);
    const QByteArray zip = f.readAll();

    QTest::newRow("text file") << true << QByteArray("this is a text file, not a package\n").repeated(50);
    // A ZIP archive keeps its directory at the end. Cutting the second half away loses it,
    // although the file still begins like an archive.
    QTest::newRow("zip cut short") << true << zip.left(zip.size() / 2);
    QTest::newRow("missing file") << false << QByteArray();
}

void TestIcons::notAZipThrows()
{
    QFETCH(bool, exists);
    QFETCH(QByteArray, content);

    Fixture fx;
    const QString file = fx.Path(QStringLiteral("broken.apk"));
    // In the last row the file is not created at all, and the same error is expected for it as for
    // unreadable content.
    if (exists)
        WriteBytes(file, content);

    auto icons = fx.Open();
    try {
        icons->StoreIconFromApk(file, QStringLiteral("res/drawable/icon.png"), Pkg);
        // QFAIL records the failure and returns; it throws nothing, so the catch below does not
        // take it for the expected error.
        QFAIL("no error for a file that is not a ZIP archive");
    } catch (const QuillboxError &e) {
        // The message has to name the file, so that an error in a scan of many packages can be
        // traced to one of them.
        QVERIFY2(e.message().contains(file), qPrintable(e.message()));
    }
    // An error may not leave a row behind.
    QVERIFY(!icons->HasIcon(Pkg));
}

void TestIcons::iconExists_data()
{
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("expected");

    QTest::newRow("stored package") << QStringLiteral("PackageName") << Pkg << true;
    QTest::newRow("other package") << QStringLiteral("PackageName") << QStringLiteral("com.example.other") << false;
    // The hash is computed by the test from the same bytes that iconExists stores, which works
    // because a PNG is kept unchanged.
    QTest::newRow("stored hash") << QStringLiteral("IconHash") << Md5Hex(Png(48, 48)) << true;
    QTest::newRow("other hash") << QStringLiteral("IconHash") << Md5Hex(Png(48, 48, Qt::blue)) << false;
    // Both kinds of quotes are part of the value. The question has to be answered with no, not end
    // in an SQL error.
    QTest::newRow("value with quotes") << QStringLiteral("PackageName") << QStringLiteral("it's \"x\"") << false;
}

void TestIcons::iconExists()
{
    QFETCH(QString, column);
    QFETCH(QString, value);
    QFETCH(bool, expected);

    Fixture fx;
    auto icons = fx.Open();
    icons->StoreIcon(Pkg, Png(48, 48));
    QCOMPARE(icons->IconExists(column, value), expected);
}

// Only PackageName and IconHash are asked for elsewhere in these tests. Id is a real column and
// still has to be turned down, so the rule is a fixed set of names and not whether the column
// exists.
void TestIcons::iconExistsRejectsOtherColumns_data()
{
    QTest::addColumn<QString>("column");

    QTest::newRow("Id") << QStringLiteral("Id");
    // As part of a condition this text would be true for every row, so an answer of any kind would
    // be wrong; an error is expected instead.
    QTest::newRow("expression") << QStringLiteral("1 = 1 OR PackageName");
    QTest::newRow("second statement") << QStringLiteral("PackageName = 'x'; DROP TABLE Icons; --");
    QTest::newRow("empty") << QString();
}

void TestIcons::iconExistsRejectsOtherColumns()
{
    QFETCH(QString, column);

    Fixture fx;
    auto icons = fx.Open();
    icons->StoreIcon(Pkg, Png(48, 48));
    QVERIFY_THROWS_EXCEPTION(QuillboxError, icons->IconExists(column, Pkg));
    // The table and its row are still there after the rejected call, which matters most for the
    // row that carries a second statement.
    QVERIFY(icons->HasIcon(Pkg));
}

// Runs with a QCoreApplication only. QImage and painting on it need no window system, and the
// event loop it provides is what delivers the scan worker's signals to this thread.
QTEST_GUILESS_MAIN(TestIcons)
#include "tst_icons.moc"
