#include "catalogue/icon_store.h"

#include "catalogue/icon_xml.h"
#include "common/errors.h"
#include "common/hashing.h"
#include "common/image_scaling.h"
#include "common/image_type.h"
#include "common/tool_runner.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QFile>
#include <QDir>

#include <zip.h>

#include <algorithm>
#include <memory>
#include <optional>

namespace {


// A package opened once for the entries an icon needs. An archive that cannot
// be opened at all throws FileError.
class ApkArchive
{
public:
    explicit ApkArchive(const QString &archive) : m_za(nullptr, &zip_discard)
    {
        int error = 0;
        m_za.reset(zip_open(QFile::encodeName(archive).constData(), ZIP_RDONLY, &error));
        if (!m_za) {
            zip_error_t ze;
            zip_error_init_with_code(&ze, error);
            const QString msg = QString::fromUtf8(zip_error_strerror(&ze));
            zip_error_fini(&ze);
            throw FileError(QStringLiteral("Cannot open %1 as a ZIP archive: %2").arg(archive, msg));
        }
    }

    // The bytes of one entry; empty when there is no such entry, it is larger
    // than the limit, or its data cannot be read (damaged compressed data, a
    // short entry): an icon that cannot be read is no icon.
    QByteArray Read(const QString &entry, qint64 limit) const
    {
        const QByteArray name = entry.toUtf8();
        const zip_int64_t index = zip_name_locate(m_za.get(), name.constData(), 0);
        if (index < 0)
            return {};
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(m_za.get(), zip_uint64_t(index), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE)
            || st.size > zip_uint64_t(limit))
            return {};
        std::unique_ptr<zip_file_t, decltype(&zip_fclose)> zf(zip_fopen_index(m_za.get(), zip_uint64_t(index), 0),
                                                              &zip_fclose);
        if (!zf)
            return {};
        QByteArray bytes(qsizetype(st.size), Qt::Uninitialized);
        // One read may return less than asked for; only an error or an early end is a damaged entry.
        zip_uint64_t done = 0;
        while (done < st.size) {
            const zip_int64_t n = zip_fread(zf.get(), bytes.data() + done, st.size - done);
            if (n <= 0)
                return {};
            done += zip_uint64_t(n);
        }
        return bytes;
    }

    QStringList Names() const
    {
        QStringList names;
        const zip_int64_t count = zip_get_num_entries(m_za.get(), 0);
        for (zip_int64_t i = 0; i < count; ++i)
            if (const char *name = zip_get_name(m_za.get(), zip_uint64_t(i), 0))
                names << QString::fromUtf8(name);
        return names;
    }

private:
    std::unique_ptr<zip_t, decltype(&zip_discard)> m_za;
};

// What the drawing of an XML icon reads: entries of the package and aapt's prints.
class ApkDrawableSource : public DrawableSource
{
public:
    ApkDrawableSource(const ApkArchive &apk, const QString &apkFile, const AaptTool &aapt)
        : m_apk(apk), m_apkFile(apkFile), m_aapt(aapt)
    {
    }

    QByteArray Entry(const QString &path) override { return m_apk.Read(path, IconStore::MaxIconEntrySize); }

    QString XmlTree(const QString &path) override
    {
        return Run({QStringLiteral("dump"), QStringLiteral("xmltree"), m_apkFile, path});
    }

    const ResourceTable &Resources() override
    {
        // Read once, and only for an icon that refers to a resource.
        if (!m_resources)
            m_resources = ResourceTable::Parse(
                Run({QStringLiteral("dump"), QStringLiteral("--values"), QStringLiteral("resources"), m_apkFile}));
        return *m_resources;
    }

private:
    // The tool's output; empty when it failed, took too long or printed too much:
    // the icon is then not drawn and the scan goes on.
    QString Run(const QStringList &arguments) const
    {
        if (m_aapt.Location.isEmpty())
            return {};
        ToolOptions options;
        options.captureOutput = true;
        options.outputLimit = MaxBadgingOutput;
        options.timeoutMs = qint64(m_aapt.TimeoutSeconds) * 1000;
        // A cancelled scan still stores the file in hand, so its icon gets the
        // same moment to finish as its badging did; it is not read again later.
        options.cancel = m_aapt.Cancel;
        options.cancelGraceMs = 5000;
        const ToolRun run = RunTool(m_aapt.Location, arguments, options);
        return run.Succeeded() ? QString::fromUtf8(run.Output) : QString();
    }

    const ApkArchive &m_apk;
    const QString m_apkFile;
    const AaptTool m_aapt;
    std::optional<ResourceTable> m_resources;
};

// The raster entries of the same resource name as an XML entry in other folders
// of the same type ("res/mipmap-xxhdpi/ic_launcher.png" for
// "res/mipmap-anydpi-v26/ic_launcher.xml"), densest first.
QStringList SameNameRasters(const QStringList &names, const QString &xmlEntry)
{
    const QStringList parts = xmlEntry.split(QLatin1Char('/'));
    if (parts.size() != 3 || parts.at(0) != QLatin1String("res"))
        return {};
    const QString type = parts.at(1).section(QLatin1Char('-'), 0, 0);
    const QString base = parts.at(2).section(QLatin1Char('.'), 0, 0);
    QList<QPair<int, QString>> found;
    for (const QString &name : names) {
        const QStringList p = name.split(QLatin1Char('/'));
        if (p.size() != 3 || p.at(0) != QLatin1String("res") || p.at(1).section(QLatin1Char('-'), 0, 0) != type
            || p.at(2).section(QLatin1Char('.'), 0, 0) != base || p.at(2).endsWith(QLatin1String(".xml")))
            continue;
        const int density = ConfigDensity(p.at(1));
        found.append({density >= 0xFFFE ? 0 : density, name});
    }
    std::stable_sort(found.begin(), found.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
    QStringList sorted;
    for (const auto &f : found)
        sorted << f.second;
    return sorted;
}

} // namespace

IconStore::IconStore(const QString &folder)
{
    const QString dir = folder.isEmpty() ? QDir::currentPath() : folder;
    m_conn.Open(QDir(dir).filePath(QStringLiteral("IconCache.db3")));
    CheckSchema();
}

void IconStore::CheckSchema()
{
    const qint64 tables = m_conn.QueryValue(QStringLiteral(
        "SELECT COUNT(1) FROM sqlite_master WHERE type = 'table' AND name IN ('Icons', 'DbVersion')")).toLongLong();
    qint64 recorded = 0;
    if (tables == 2)
        recorded = m_conn.QueryValue(QStringLiteral("SELECT IFNULL(Version, 0) FROM DbVersion")).toLongLong();
    if (recorded != DbVersion)
        CreateSchema();
}

void IconStore::CreateSchema()
{
    Sqlite::Transaction tx(m_conn);
    m_conn.Exec(QStringLiteral("PRAGMA cache_size=65536;"));
    // Stores of versions 1 to 46 have the table without the 32-pixel column.
    // The table itself is asked, so that a store whose version row does not
    // match its table still ends with every column and still opens.
    const bool hasTable = m_conn.QueryValue(QStringLiteral(
        "SELECT COUNT(1) FROM sqlite_master WHERE type = 'table' AND name = 'Icons'")).toLongLong() > 0;
    const bool has32 = m_conn.QueryValue(QStringLiteral(
        "SELECT COUNT(1) FROM pragma_table_info('Icons') WHERE name = 'Icon32x32'")).toLongLong() > 0;
    if (hasTable && !has32)
        m_conn.Exec(QStringLiteral("ALTER TABLE Icons ADD COLUMN Icon32x32 BLOB"));
    else
        m_conn.Exec(QStringLiteral("CREATE TABLE IF NOT EXISTS Icons( Id INTEGER PRIMARY KEY, PackageName VARCHAR(200), "
                                   "Icon BLOB, Icon16x16 BLOB, Icon32x32 BLOB, IconHash CHAR(32), "
                                   "DateCreated DATETIME DEFAULT CURRENT_TIMESTAMP);"));
    m_conn.Exec(QStringLiteral("CREATE TABLE IF NOT EXISTS DbVersion(Version INTEGER);"));
    m_conn.Exec(QStringLiteral("DELETE FROM DbVersion;"));
    Sqlite::Statement version = m_conn.Prepare(QStringLiteral("INSERT INTO DbVersion(Version) VALUES (?);"));
    version.Bind(1, qint64(DbVersion));
    version.Step();
    m_conn.Exec(QStringLiteral("CREATE INDEX IF NOT EXISTS IdxIconsPackageName ON Icons(PackageName);"));
    m_conn.Exec(QStringLiteral("CREATE INDEX IF NOT EXISTS IdxIconsIconHash ON Icons(IconHash);"));
    tx.Commit();
}

bool IconStore::IconExists(const QString &column, const QString &value)
{
    // The column name goes into the statement as it is, so only known names pass.
    if (column != QLatin1String("PackageName") && column != QLatin1String("IconHash"))
        throw QuillboxError(QStringLiteral("Unknown icon column %1").arg(column));
    Sqlite::Statement st = m_conn.Prepare(QStringLiteral("SELECT COUNT(*) FROM Icons WHERE %1 = ?").arg(column));
    st.Bind(1, value);
    return st.Step() && st.Int(0) > 0;
}

bool IconStore::HasIcon(const QString &packageName)
{
    return IconExists(QStringLiteral("PackageName"), packageName);
}

void IconStore::StoreIconFromApk(const QString &apkFile, const QString &iconLocation, const QString &packageName)
{
    StoreIconFromApk(apkFile, IconChoice{iconLocation, {}}, packageName);
}

void IconStore::StoreIconFromApk(const QString &apkFile, const IconChoice &choice, const QString &packageName,
                                        const AaptTool &aapt)
{
    const ApkArchive apk(apkFile);
    // Densities from the densest down; then the entries for no density and any
    // density (65535, 65534), which say nothing about sharpness; then the icon
    // of the application line.
    QStringList entries;
    const QList<int> densities = choice.ByDensity.keys();
    for (auto it = densities.crbegin(); it != densities.crend(); ++it)
        if (*it > 0 && *it < 0xFFFE)
            entries << choice.ByDensity.value(*it);
    entries << choice.ByDensity.value(0xFFFF) << choice.ByDensity.value(0xFFFE) << choice.Location;
    entries.removeAll(QString());
    entries.removeDuplicates();
    for (const QString &entry : entries) {
        QByteArray bytes = apk.Read(entry, MaxIconEntrySize);
        if (DetectImageType(bytes) != ImageTypeNone && StoreIconBytes(packageName, std::move(bytes)))
            return;
    }
    if (choice.Location.isEmpty() || !IsCompiledXml(apk.Read(choice.Location, MaxIconEntrySize)))
        return;
    ApkDrawableSource source(apk, apkFile, aapt);
    // Beyond its budget, or cancelled, the drawing gives nothing and a raster is looked for.
    const QImage drawn = DrawXmlIcon(choice.Location, source, DrawnIconSize, aapt.Cancel);
    if (!drawn.isNull() && StoreIconBytes(packageName, EncodeImage(drawn, "PNG")))
        return;
    // XML that is neither an adaptive icon nor a vector, or that could not be drawn.
    for (const QString &entry : SameNameRasters(apk.Names(), choice.Location)) {
        QByteArray bytes = apk.Read(entry, MaxIconEntrySize);
        if (DetectImageType(bytes) != ImageTypeNone && StoreIconBytes(packageName, std::move(bytes)))
            return;
    }
}

void IconStore::StoreIcon(const QString &packageName, QByteArray bytes)
{
    StoreIconBytes(packageName, std::move(bytes));
}

bool IconStore::StoreIconBytes(const QString &packageName, QByteArray bytes)
{
    if (DetectImageType(bytes) == ImageTypeNone)
        return false;
    // Trims a JPEG to its end marker; the trimmed bytes are what is kept.
    const QImage image = LoadImageAsBitmap(bytes);
    const QImage small = ScaleBitmapToFit(16, 16, image);
    const QImage large = ScaleBitmapToFit(32, 32, image);
    if (small.isNull() || large.isNull())
        return false; // undecodable, or refused as too large to decode
    const QString hash = HashText(QCryptographicHash::hash(bytes, QCryptographicHash::Md5));

    m_conn.CommitIfActive();
    Sqlite::Transaction tx(m_conn);
    qint64 id = -1;
    {
        Sqlite::Statement st = m_conn.Prepare(
            QStringLiteral("SELECT PackageName, Icon, Icon16x16, Icon32x32, IconHash, Id FROM Icons WHERE PackageName = ?"));
        st.Bind(1, packageName);
        if (st.Step())
            id = st.Int(5);
    }
    Sqlite::Statement write = m_conn.Prepare(
        id < 0 ? QStringLiteral("INSERT INTO Icons(PackageName, Icon, Icon16x16, Icon32x32, IconHash) VALUES (?, ?, ?, ?, ?)")
               : QStringLiteral("UPDATE Icons SET PackageName = ?, Icon = ?, Icon16x16 = ?, Icon32x32 = ?, IconHash = ? "
                                "WHERE Id = ?"));
    write.Bind(1, packageName);
    write.Bind(2, bytes);
    write.Bind(3, EncodeImage(small, "BMP"));
    write.Bind(4, EncodeImage(large, "BMP"));
    write.Bind(5, hash);
    if (id >= 0)
        write.Bind(6, id);
    write.Step();
    tx.Commit();
    return true;
}

QImage IconStore::LoadIcon16(const QString &packageName)
{
    // Runs once per row of the app list, so the statement is prepared once.
    Sqlite::CachedStatement st(m_conn, QStringLiteral("SELECT Icon16x16 FROM Icons WHERE PackageName = ?"));
    st->Bind(1, packageName);
    return st->Step() ? DecodeImage(st->Blob(0)) : QImage();
}

QHash<QString, QImage> IconStore::LoadListIcons(const QStringList &packageNames, int pixels)
{
    QHash<QString, QImage> icons;
    // A statement outside a transaction takes and drops the file's locks for every package.
    m_conn.BeginRead();
    try {
        for (const QString &name : packageNames) {
            if (icons.contains(name))
                continue;
            // A null image for a package without an icon: no separate presence query.
            QImage icon = pixels <= 16 ? LoadIcon16(name) : LoadIcon32(name);
            if (!icon.isNull())
                icons.insert(name, std::move(icon));
        }
    } catch (...) {
        try {
            m_conn.EndRead();
        } catch (...) {
            // The load's own error is the one to report.
        }
        throw;
    }
    m_conn.EndRead();
    return icons;
}

QImage IconStore::LoadIcon32(const QString &packageName)
{
    QByteArray icon32, icon;
    {
        Sqlite::CachedStatement st(m_conn, QStringLiteral("SELECT Icon32x32, Icon FROM Icons WHERE PackageName = ?"));
        st->Bind(1, packageName);
        if (!st->Step())
            return {};
        icon32 = st->Blob(0);
        // The unscaled icon is needed only to make a missing 32-pixel copy.
        if (icon32.isEmpty())
            icon = st->Blob(1);
    }
    if (!icon32.isEmpty())
        return DecodeImage(icon32);
    if (icon.isEmpty())
        return {};
    // Rows written before the 32-pixel column existed get their copy on first use.
    const QImage large = ScaleBitmapToFit(32, 32, LoadImageAsBitmap(icon));
    if (large.isNull())
        return {};
    m_conn.CommitIfActive();
    Sqlite::Transaction tx(m_conn);
    Sqlite::Statement upd = m_conn.Prepare(QStringLiteral("UPDATE Icons SET Icon32x32 = ? WHERE PackageName = ?"));
    const QByteArray bmp = EncodeImage(large, "BMP");
    upd.Bind(1, bmp);
    upd.Bind(2, packageName);
    upd.Step();
    tx.Commit();
    // The image as every later load gives it.
    return DecodeImage(bmp);
}

QImage IconStore::LoadIcon(const QString &packageName, bool forceScale, int boxWidth, int boxHeight)
{
    QByteArray icon;
    {
        Sqlite::Statement st = m_conn.Prepare(QStringLiteral("SELECT Icon, LENGTH(Icon) FROM Icons WHERE PackageName = ?"));
        st.Bind(1, packageName);
        if (!st.Step() || st.Int(1) <= 0)
            return {};
        icon = st.Blob(0);
    }
    QImage picture = LoadImageAsBitmap(icon);
    if ((boxWidth > 0 || boxHeight > 0)
        && (forceScale || boxWidth < picture.width() || boxHeight < picture.height()))
        picture = ScaleBitmapToFit(boxWidth, boxHeight, picture);
    return picture;
}
