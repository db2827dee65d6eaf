#include "catalogue/icon_store.h"

#include "catalogue/icon_xml.h"
#include "catalogue/bundle.h"
#include "catalogue/compiled_table.h"
#include "catalogue/compiled_xml.h"
#include "common/errors.h"
#include "common/hashing.h"
#include "common/image_type.h"
#include "common/picture_work.h"
#include "common/tool_runner.h"

#include <QCryptographicHash>
#include <QFile>
#include <QDir>
#include <QRegularExpression>
#include <QSet>

#include <zip.h>

#include <algorithm>
#include <exception>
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

    // An archive held in memory (a split inside a bundle); check IsOpen.
    explicit ApkArchive(QByteArray bytes) : m_za(nullptr, &zip_discard), m_bytes(std::move(bytes))
    {
        zip_error_t ze;
        zip_error_init(&ze);
        zip_source_t *source = zip_source_buffer_create(m_bytes.constData(), zip_uint64_t(m_bytes.size()), 0, &ze);
        m_za.reset(source ? zip_open_from_source(source, ZIP_RDONLY, &ze) : nullptr);
        if (source && !m_za)
            zip_source_free(source);
        zip_error_fini(&ze);
    }

    bool IsOpen() const { return m_za != nullptr; }

    // The bytes of one entry; empty when there is no such entry, it is larger
    // than the limit, or its data cannot be read (damaged compressed data, a
    // short entry): an icon that cannot be read is no icon.
    QByteArray Read(const QString &entry, qint64 limit) const
    {
        if (!m_za)
            return {};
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
        if (!m_za)
            return names;
        const zip_int64_t count = zip_get_num_entries(m_za.get(), 0);
        for (zip_int64_t i = 0; i < count; ++i)
            if (const char *name = zip_get_name(m_za.get(), zip_uint64_t(i), 0))
                names << QString::fromUtf8(name);
        return names;
    }

private:
    std::unique_ptr<zip_t, decltype(&zip_discard)> m_za;
    QByteArray m_bytes; // what an archive in memory is read from
};

// What the drawing of an XML icon reads: entries of the package and aapt's prints.
class ApkDrawableSource : public DrawableSource
{
public:
    ApkDrawableSource(const ApkArchive &apk, const QString &apkFile, const AaptTool &aapt, IconStore &store)
        : m_apk(apk), m_apkFile(apkFile), m_aapt(aapt), m_store(store)
    {
    }

    const ResourceTable &FrameworkResources() override
    {
        if (!m_framework)
            m_framework = m_store.FrameworkResources(m_aapt);
        return *m_framework;
    }

    QByteArray Entry(const QString &path) override { return m_apk.Read(path, IconStore::MaxIconEntrySize); }

    // Asked only for a file the reader does not understand.
    QString XmlTree(const QString &path) override
    {
        return Run({QStringLiteral("dump"), QStringLiteral("xmltree"), m_apkFile, path});
    }

    // The package's own bytes, read here; aapt only for what the reader does not understand.
    std::optional<XmlNode> Tree(const QString &path) override
    {
        CompiledXml read = ReadCompiledXml(Entry(path));
        if (read.Understood)
            return std::move(read.Root);
        return ParseXmlTree(XmlTree(path));
    }

    const ResourceTable &Resources() override
    {
        // Read once, and only for an icon that refers to a resource.
        if (!m_resources)
            m_resources = ReadCompiledTable(m_apk.Read(QStringLiteral("resources.arsc"), IconStore::MaxIconEntrySize));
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
        options.abandon = m_aapt.Abandon;
        const ToolRun run = RunTool(m_aapt.Location, arguments, options);
        return run.Succeeded() ? QString::fromUtf8(run.Output) : QString();
    }

    const ApkArchive &m_apk;
    const QString m_apkFile;
    const AaptTool m_aapt;
    IconStore &m_store;
    std::optional<ResourceTable> m_resources;
    std::shared_ptr<const ResourceTable> m_framework;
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

// A raster that may stand for the icon: an entry and the density it is for.
struct RasterCandidate
{
    QString Entry;
    int Density = 0;
};

int RankedDensity(int density)
{
    // nodpi and anydpi say nothing about sharpness.
    return density >= 0xFFFE ? 0 : density;
}

// The entries of the same resource as the icon in every configuration the
// resource table gives, with the same-named files of the archive, densest first.
QList<RasterCandidate> SameResourceRasters(const QStringList &names, const ResourceTable &table, const QString &icon)
{
    QList<RasterCandidate> found;
    if (const std::optional<quint32> id = table.FileId(icon)) {
        for (const ResourceTable::ResourceEntry &entry : table.Entries(*id))
            if (entry.Value.Kind == XmlValue::String && !entry.Value.Text.endsWith(QLatin1String(".xml")))
                found.append({entry.Value.Text, RankedDensity(ConfigDensity(entry.Config))});
    }
    for (const QString &name : SameNameRasters(names, icon))
        found.append({name, RankedDensity(ConfigDensity(name.section(QLatin1Char('/'), 1, 1)))});
    std::stable_sort(found.begin(), found.end(), [](const auto &a, const auto &b) { return a.Density > b.Density; });
    QList<RasterCandidate> unique;
    QSet<QString> seen;
    for (const RasterCandidate &c : found)
        if (!seen.contains(c.Entry)) {
            seen.insert(c.Entry);
            unique.append(c);
        }
    return unique;
}

// The density splits of a bundle ("config.xxhdpi.apk", "split_config.xhdpi.apk"), densest first.
QList<RasterCandidate> DensitySplits(const QStringList &names)
{
    static const QRegularExpression split(QStringLiteral("(?:^|/)(?:split_)?config\\.([a-z0-9]*dpi)\\.apk$"));
    QList<RasterCandidate> found;
    for (const QString &name : names) {
        const QRegularExpressionMatch m = split.match(name);
        if (m.hasMatch() && ConfigDensity(m.captured(1)) < 0xFFFE)
            found.append({name, ConfigDensity(m.captured(1))});
    }
    std::stable_sort(found.begin(), found.end(), [](const auto &a, const auto &b) { return a.Density > b.Density; });
    if (found.size() > MaxBundleApksTried)
        found.resize(MaxBundleApksTried);
    return found;
}

QString DensityText(int density)
{
    return density > 0 ? QStringLiteral("%1 dpi").arg(density) : QStringLiteral("no density");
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
    StoreIconFromApk(apkFile, IconChoice{iconLocation, {}, {}}, packageName);
}

void IconStore::StoreIconFromApk(const QString &apkFile, const IconChoice &choice, const QString &packageName,
                                        const AaptTool &aapt)
{
    StorePreparedIcon(packageName, PrepareIconFromApk(apkFile, choice, aapt));
}

void IconStore::StorePreparedIcon(const QString &packageName, const PreparedIcon &icon)
{
    if (icon.Error)
        std::rethrow_exception(icon.Error);
    if (icon.Encoded)
        WriteIcon(packageName, *icon.Encoded);
    Report(packageName, icon.Choice);
}

PreparedIcon IconStore::PrepareIconFromApk(const QString &apkFile, const IconChoice &choice, const AaptTool &aapt)
{
    PreparedIcon icon;
    try {
        icon = ChooseIcon(apkFile, choice, aapt);
    } catch (...) {
        icon.Error = std::current_exception();
    }
    return icon;
}

PreparedIcon IconStore::ChooseIcon(const QString &apkFile, const IconChoice &choice, const AaptTool &aapt)
{
    PreparedIcon icon;
    // The icon that the bytes give, with the report of it; false when they give none.
    const auto take = [&icon](QByteArray bytes, const QString &told) {
        icon.Encoded = EncodeIcon(std::move(bytes));
        if (!icon.Encoded)
            return false;
        icon.Choice = told;
        return true;
    };
    const auto none = [&icon](const QString &told) {
        icon.Choice = told;
        return icon;
    };
    const ApkArchive apk(apkFile);
    // Densities from the densest down; then the entries for no density and any
    // density (65535, 65534), which say nothing about sharpness; then the icon
    // of the application line.
    QList<QPair<QString, QString>> entries; // entry and why it is tried
    const QList<int> densities = choice.ByDensity.keys();
    for (auto it = densities.crbegin(); it != densities.crend(); ++it)
        if (*it > 0 && *it < 0xFFFE)
            entries.append({choice.ByDensity.value(*it), QStringLiteral("the badging's icon for %1 dpi").arg(*it)});
    entries.append({choice.ByDensity.value(0xFFFF), QStringLiteral("the badging's icon for no density")});
    entries.append({choice.ByDensity.value(0xFFFE), QStringLiteral("the badging's icon for any density")});
    entries.append({choice.Location, QStringLiteral("the badging's icon")});
    QSet<QString> tried;
    for (const auto &[entry, why] : std::as_const(entries)) {
        if (entry.isEmpty() || tried.contains(entry))
            continue;
        tried.insert(entry);
        QByteArray bytes = apk.Read(entry, MaxIconEntrySize);
        if (DetectImageType(bytes) != ImageTypeNone && take(std::move(bytes), QStringLiteral("%1: %2").arg(entry, why)))
            return icon;
    }
    if (choice.Location.isEmpty())
        return none(QStringLiteral("no icon: the badging names none"));

    ApkDrawableSource source(apk, apkFile, aapt, *this);
    const QByteArray located = apk.Read(choice.Location, MaxIconEntrySize);
    QString because; // why a raster is looked for
    QByteArray drawn; // PNG
    QString leftOut;
    if (IsCompiledXml(located)) {
        // Beyond its budget, or cancelled, the drawing gives nothing and a raster is looked for.
        drawn = Pictures().DrawnXmlIcon(choice.Location, source, DrawnIconSize, aapt.Cancel, {}, &leftOut);
        if (!drawn.isEmpty() && leftOut.isEmpty()
            && take(QByteArray(drawn), QStringLiteral("%1: drawn from its XML").arg(choice.Location)))
            return icon;
        because = drawn.isEmpty() ? QStringLiteral("its XML cannot be drawn")
                                  : QStringLiteral("its XML is drawn without %1").arg(leftOut);
    } else {
        because = located.isEmpty() ? QStringLiteral("it is missing from the archive")
                                    : QStringLiteral("it is no image");
    }
    // A drawing that left something out gives way only to a raster sharp enough to replace it.
    const int minSide = drawn.isEmpty() ? 1 : 96;
    const auto tryRasters = [&](const ApkArchive &archive, const QList<RasterCandidate> &candidates,
                                const QString &where) {
        for (const RasterCandidate &c : candidates) {
            if (where.isEmpty() && tried.contains(c.Entry))
                continue;
            QByteArray bytes = archive.Read(c.Entry, MaxIconEntrySize);
            if (DetectImageType(bytes) == ImageTypeNone)
                continue;
            const QSize size = Pictures().HeaderSize(bytes);
            if (size.isValid() && std::min(size.width(), size.height()) < minSide)
                continue;
            if (take(std::move(bytes), QStringLiteral("%1%2: densest raster of the same resource (%3), as %4 (%5)")
                                           .arg(where, c.Entry, DensityText(c.Density), choice.Location, because)))
                return true;
        }
        return false;
    };
    // Read only when the badging's own entries gave nothing.
    const ResourceTable &table = source.Resources();
    if (tryRasters(apk, SameResourceRasters(apk.Names(), table, choice.Location), QString()))
        return icon;

    if (!choice.Bundle.isEmpty()) {
        // A bundle keeps the rasters of each density in a split of its own.
        try {
            const ApkArchive bundle(choice.Bundle);
            for (const RasterCandidate &split : DensitySplits(bundle.Names())) {
                const ApkArchive inner(bundle.Read(split.Entry, MaxDensitySplitBytes));
                if (inner.IsOpen()
                    && tryRasters(inner, SameResourceRasters(inner.Names(), table, choice.Location),
                                  split.Entry + QLatin1Char('!')))
                    return icon;
            }
        } catch (const FileError &) {
            // A bundle that can no longer be read keeps the base's own choice.
        }
    }
    if (!drawn.isEmpty()
        && take(std::move(drawn), QStringLiteral("%1: drawn without %2, as no raster of at least %3 pixels exists")
                                               .arg(choice.Location, leftOut).arg(minSide)))
        return icon;
    return none(QStringLiteral("no icon: %1 gives no picture, as %2, and no raster of it exists")
                    .arg(choice.Location, because));
}

void IconStore::Report(const QString &packageName, const QString &choice) const
{
    if (m_report)
        m_report(packageName, choice);
}

QString IconStore::FrameworkResFile()
{
    return QStringLiteral("/usr/share/android-framework-res/framework-res.apk");
}

std::shared_ptr<const ResourceTable> IconStore::FrameworkResources(const AaptTool &aapt)
{
    const std::lock_guard lock(m_frameworkLock);
    if (m_framework)
        return m_framework;
    // Read from the platform's own table, which takes a fraction of aapt's run over all of it;
    // aapt only when the reader does not understand it.
    if (QFile::exists(FrameworkResFile())) {
        try {
            const ApkArchive framework(FrameworkResFile());
            if (std::optional<ResourceTable> read =
                    ReadCompiledTable(framework.Read(QStringLiteral("resources.arsc"), MaxFrameworkTableSize))) {
                m_framework = std::make_shared<const ResourceTable>(std::move(*read));
                return m_framework;
            }
        } catch (const FileError &) {
            // Then aapt is asked, as it is for a table it cannot read.
        }
    }
    ResourceTable table;
    // Tried once: a tool that cannot read them is not asked for every icon.
    if (!aapt.Location.isEmpty() && QFile::exists(FrameworkResFile())) {
        ToolOptions options;
        options.captureOutput = true;
        options.outputLimit = MaxFrameworkTableOutput;
        options.timeoutMs = qint64(aapt.TimeoutSeconds) * 1000;
        options.cancel = aapt.Cancel;
        options.cancelGraceMs = 5000;
        options.abandon = aapt.Abandon;
        const ToolRun run = RunTool(aapt.Location,
                                    {QStringLiteral("dump"), QStringLiteral("--values"), QStringLiteral("resources"),
                                     FrameworkResFile()},
                                    options);
        if (run.Succeeded())
            table = ResourceTable::Parse(QString::fromUtf8(run.Output));
        else if (IsCancelled(aapt.Cancel))
            return std::make_shared<const ResourceTable>(); // the next scan tries again
    }
    m_framework = std::make_shared<const ResourceTable>(std::move(table));
    return m_framework;
}

void IconStore::StoreIcon(const QString &packageName, QByteArray bytes)
{
    StoreIconBytes(packageName, std::move(bytes));
}

bool IconStore::StoreIconBytes(const QString &packageName, QByteArray bytes)
{
    const std::optional<EncodedIcon> icon = EncodeIcon(std::move(bytes));
    if (!icon)
        return false;
    WriteIcon(packageName, *icon);
    return true;
}

std::optional<EncodedIcon> IconStore::EncodeIcon(QByteArray bytes)
{
    if (DetectImageType(bytes) == ImageTypeNone)
        return std::nullopt;
    // A JPEG is trimmed to its end marker; the trimmed bytes are what is kept.
    if (DetectImageType(bytes) == ImageTypeJpeg)
        TrimAfterJpegEnd(bytes);
    QList<QByteArray> bitmaps = Pictures().Fitted(bytes, {QSize(16, 16), QSize(32, 32)}, "BMP");
    if (bitmaps.size() != 2)
        return std::nullopt; // undecodable, or refused as too large to decode
    EncodedIcon icon;
    icon.Hash = HashText(QCryptographicHash::hash(bytes, QCryptographicHash::Md5));
    icon.Bytes = std::move(bytes);
    icon.Small = std::move(bitmaps[0]);
    icon.Large = std::move(bitmaps[1]);
    return icon;
}

void IconStore::WriteIcon(const QString &packageName, const EncodedIcon &icon)
{
    m_conn.CommitIfActive();
    Sqlite::Transaction tx(m_conn);
    qint64 id = -1;
    {
        Sqlite::Statement st = m_conn.Prepare(
            QStringLiteral("SELECT PackageName, Icon, Icon16x16, Icon32x32, IconHash, Id FROM Icons WHERE PackageName = ?"));
        st.Bind(1, packageName);
        if (st.Step()) {
            id = st.Int(5);
            // Written again only when it differs: a rescan of touched files then leaves the
            // store as it is, without a log to sync and fold back in.
            if (st.Blob(1) == icon.Bytes && st.Blob(2) == icon.Small && st.Blob(3) == icon.Large
                && st.Text(4) == icon.Hash && st.Text(0) == packageName) {
                st.Reset();
                tx.Commit();
                return;
            }
        }
    }
    Sqlite::Statement write = m_conn.Prepare(
        id < 0 ? QStringLiteral("INSERT INTO Icons(PackageName, Icon, Icon16x16, Icon32x32, IconHash) VALUES (?, ?, ?, ?, ?)")
               : QStringLiteral("UPDATE Icons SET PackageName = ?, Icon = ?, Icon16x16 = ?, Icon32x32 = ?, IconHash = ? "
                                "WHERE Id = ?"));
    write.Bind(1, packageName);
    write.Bind(2, icon.Bytes);
    write.Bind(3, icon.Small);
    write.Bind(4, icon.Large);
    write.Bind(5, icon.Hash);
    if (id >= 0)
        write.Bind(6, id);
    write.Step();
    tx.Commit();
}

QByteArray IconStore::LoadIcon16(const QString &packageName)
{
    // Runs once per row of the app list, so the statement is prepared once.
    Sqlite::CachedStatement st(m_conn, QStringLiteral("SELECT Icon16x16 FROM Icons WHERE PackageName = ?"));
    st->Bind(1, packageName);
    return st->Step() ? st->Blob(0) : QByteArray();
}

QHash<QString, QByteArray> IconStore::LoadListIcons(const QStringList &packageNames, int pixels)
{
    QHash<QString, QByteArray> icons;
    // A statement outside a transaction takes and drops the file's locks for every package.
    Sqlite::ReadTransaction read(m_conn);
    for (const QString &name : packageNames) {
        if (icons.contains(name))
            continue;
        // Empty for a package without an icon: no separate presence query.
        QByteArray icon = pixels <= 16 ? LoadIcon16(name) : LoadIcon32(name);
        if (!icon.isEmpty())
            icons.insert(name, std::move(icon));
    }
    read.End();
    return icons;
}

QByteArray IconStore::LoadIcon32(const QString &packageName)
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
    if (!icon32.isEmpty() || icon.isEmpty())
        return icon32;
    // Rows written before the 32-pixel column existed get their copy on first use.
    const QList<QByteArray> large = Pictures().Fitted(icon, {QSize(32, 32)}, "BMP");
    if (large.isEmpty())
        return {};
    m_conn.CommitIfActive();
    Sqlite::Transaction tx(m_conn);
    Sqlite::Statement upd = m_conn.Prepare(QStringLiteral("UPDATE Icons SET Icon32x32 = ? WHERE PackageName = ?"));
    upd.Bind(1, large.first());
    upd.Bind(2, packageName);
    upd.Step();
    tx.Commit();
    return large.first();
}

QByteArray IconStore::LoadIcon(const QString &packageName)
{
    Sqlite::Statement st = m_conn.Prepare(QStringLiteral("SELECT Icon FROM Icons WHERE PackageName = ?"));
    st.Bind(1, packageName);
    return st.Step() ? st.Blob(0) : QByteArray();
}
