#include "catalogue/datamodule_main.h"

#include "catalogue/badging.h"
#include "catalogue/datamodule_icons.h"
#include "common/file_utils.h"
#include "common/vinfo.h"
#include "store/datamodule_play.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <optional>

namespace {

const char *const SchemaStatements[] = {
    "CREATE TABLE IF NOT EXISTS Apps( Id INTEGER PRIMARY KEY, Label VARCHAR(200), Version VARCHAR(30), "
    "Revision INTEGER, PackageName VARCHAR(200), Category INTEGER, Widget BOOLEAN DEFAULT 0, "
    "Wallpaper BOOLEAN DEFAULT 0, aapt TEXT, IconLocation VARCHAR(200), FileName VARCHAR(300), "
    "FilePath VARCHAR(300), FileHash CHAR(32), FileSize INTEGER, FileDate CHAR(19), "
    "FileExists BOOLEAN DEFAULT 0, DateCreated DATETIME DEFAULT CURRENT_TIMESTAMP);",
    "CREATE TABLE IF NOT EXISTS DbVersion(Version INTEGER);",
    "DELETE FROM DbVersion;",
    nullptr, // the version row, written with the current number
    "CREATE INDEX IF NOT EXISTS IdxAppsPackageName ON Apps(PackageName);",
    "CREATE INDEX IF NOT EXISTS IdxAppsRevision ON Apps(Revision);",
    "CREATE INDEX IF NOT EXISTS IdxAppsCategory ON Apps(Category);",
    "CREATE INDEX IF NOT EXISTS IdxAppsFileName ON Apps(FileName);",
    "CREATE INDEX IF NOT EXISTS IdxAppsFilePath ON Apps(FilePath);",
    "CREATE INDEX IF NOT EXISTS IdxAppsFileHash ON Apps(FileHash);",
    "CREATE INDEX IF NOT EXISTS IdxAppsFileExists ON Apps(FileExists);",
};

const QChar Separator = QDir::separator();

bool IsApkName(const QString &name)
{
    return name.endsWith(QLatin1String(".apk"), Qt::CaseInsensitive);
}

void ListFolder(const QString &folderText, bool includeSubfolders, QStringList &out)
{
    const QDir dir(folderText);
    // Unsorted keeps the order in which the file system enumerates the entries.
    const QFileInfoList files = dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Unsorted);
    for (const QFileInfo &fi : files) {
        if (IsApkName(fi.fileName()))
            out << QDir::toNativeSeparators(folderText + fi.fileName());
    }
    if (!includeSubfolders)
        return;
    // Linked folders are not followed, so a link loop cannot make the listing endless.
    const QFileInfoList dirs = dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden
                                                     | QDir::System | QDir::NoSymLinks,
                                                 QDir::Unsorted);
    for (const QFileInfo &fi : dirs)
        ListFolder(folderText + fi.fileName() + Separator, true, out);
}

// SQLite's "YYYY-MM-DD HH:MM:SS" text in UTC. Read by position: a format parse
// goes through the local time zone for every row of a long list.
QDateTime SqliteTimestamp(const QString &text)
{
    if (text.size() < 19)
        return {};
    const auto field = [&](int at, int length) { return QStringView(text).mid(at, length).toInt(); };
    return QDateTime(QDate(field(0, 4), field(5, 2), field(8, 2)), QTime(field(11, 2), field(14, 2), field(17, 2)),
                     Qt::UTC);
}

} // namespace

TDataModuleMain::TDataModuleMain(const QString &folder)
{
    const QString dir = folder.isEmpty() ? QDir::currentPath() : folder;
    m_conn.Open(QDir(dir).filePath(QStringLiteral("FileInfo.db3")));
    CheckSchema();
    ExecSql(QStringLiteral("PRAGMA cache_size=65536;"));
    LoadProgramVersion();
    RefreshFileExists();
}

void TDataModuleMain::ExecSql(const QString &sql)
{
    m_conn.Exec(sql);
}

void TDataModuleMain::CheckSchema()
{
    const qint64 tables = m_conn.QueryValue(QStringLiteral(
        "SELECT COUNT(1) FROM sqlite_master WHERE type = 'table' AND name IN ('Apps', 'DbVersion')")).toLongLong();
    if (tables == 2) {
        const QVariant version = m_conn.QueryValue(QStringLiteral("SELECT Version FROM DbVersion"));
        if (!version.isNull() && version.toLongLong() == DbVersion)
            return;
    }
    CreateSchema();
}

void TDataModuleMain::CreateSchema()
{
    Sqlite::TTransaction tx(m_conn);
    for (const char *statement : SchemaStatements) {
        if (statement)
            ExecSql(QString::fromLatin1(statement));
        else
            ExecSql(QStringLiteral("INSERT INTO DbVersion(Version) VALUES (%1);").arg(DbVersion));
    }
    tx.Commit();
}

QString TDataModuleMain::FolderText(const QString &folder)
{
    QString text = QDir::toNativeSeparators(QDir::cleanPath(QDir(folder).absolutePath()));
    if (!text.endsWith(Separator))
        text += Separator;
    return text;
}

QString TDataModuleMain::FolderScope(const QString &column, const QString &folderText, bool includeSubfolders)
{
    if (!includeSubfolders)
        return QStringLiteral("%1 = %2").arg(column, QuoteSql(folderText));
    // Every path that starts with the folder text sorts between the text itself
    // and the text whose final separator is raised by one; compared byte-wise,
    // no character of the name acts as a wildcard and letter case counts.
    QString upper = folderText;
    upper[upper.size() - 1] = QChar(Separator.unicode() + 1);
    return QStringLiteral("(%1 >= %2 AND %1 < %3)").arg(column, QuoteSql(folderText), QuoteSql(upper));
}

QStringList TDataModuleMain::ListApkFiles(const QString &folder, bool includeSubfolders)
{
    QStringList files;
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return files;
    ListFolder(FolderText(folder), includeSubfolders, files);
    return files;
}

int TDataModuleMain::CountApkFiles(const QString &folder, bool includeSubfolders)
{
    return int(ListApkFiles(folder, includeSubfolders).size());
}

QString TDataModuleMain::FileDateText(const QString &filePath)
{
    return FileDateText(QFileInfo(filePath));
}

QString TDataModuleMain::FileDateText(const QFileInfo &file)
{
    const QDateTime modified = file.lastModified();
    if (!modified.isValid())
        return {};
    QDateTime local = modified.toLocalTime();
    const QTime t = local.time();
    // File times are kept at a resolution of two seconds.
    local.setTime(QTime(t.hour(), t.minute(), t.second() - t.second() % 2));
    return local.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

bool TDataModuleMain::IsFileUnchanged(const QString &filePath, bool useMD5)
{
    try {
        const QFileInfo fi(filePath);
        if (!fi.exists())
            return false;
        const QString date = FileDateText(fi);
        // "+FilePath" keeps the planner on the name or hash index: with every
        // file in one folder the path index would visit the whole folder per file.
        // A scan runs this once per file, so the statement is prepared once.
        QString sql = QStringLiteral("SELECT COUNT(1) FROM Apps WHERE FileExists <> 0 AND +FilePath = ? AND FileSize = ?");
        if (!date.isEmpty())
            sql += QStringLiteral(" AND FileDate = ?");
        sql += useMD5 ? QStringLiteral(" AND FileHash = ?") : QStringLiteral(" AND FileName = ?");
        Sqlite::TCachedStatement st(m_conn, sql);
        int index = 1;
        st->Bind(index++, FolderText(fi.absolutePath()));
        st->Bind(index++, fi.size());
        if (!date.isEmpty())
            st->Bind(index++, date);
        st->Bind(index, useMD5 ? FileHashText(filePath) : fi.fileName());
        return st->Step() && st->Int(0) > 0;
    } catch (...) {
        // Any doubt means the file is read again.
        return false;
    }
}

QString TDataModuleMain::AppListQuery(const QString &folder, bool includeSubfolders)
{
    const QString p = FolderText(folder);
    const QString scope = QStringLiteral(" AND ") + FolderScope(QStringLiteral("FilePath"), p, includeSubfolders);
    // In the sub-selects the unary "+" keeps the planner on the package index;
    // on the path or revision index it would visit the whole folder per row.
    const QString subScope = QStringLiteral(" AND ") + FolderScope(QStringLiteral("+B.FilePath"), p, includeSubfolders);
    const QString sql =
        QStringLiteral("SELECT Id, PackageName, Label, Version, Revision, Category, FileName, FilePath, FileSize, "
                       "DateCreated, Widget, Wallpaper, "
                       "(SELECT COUNT(1) FROM Apps B WHERE B.FileExists <> 0 AND B.PackageName = A.PackageName "
                       "AND +B.Revision > A.Revision")
        + subScope
        + QStringLiteral(") AS HasNewerVersion, "
                         "IFNULL((SELECT B.Id FROM Apps B WHERE B.FileExists <> 0 AND B.PackageName = A.PackageName "
                         "AND +B.Revision = A.Revision ")
        + subScope
        + QStringLiteral(" GROUP BY B.PackageName, B.Revision HAVING COUNT(B.Id) > 1), 0) AS HasDuplicates "
                         "FROM Apps A WHERE FileExists <> 0")
        + scope + QStringLiteral(" ORDER BY Label, Revision");
    return sql;
}

TMainAppViewArr TDataModuleMain::GetAppList(const QString &folder, bool includeSubfolders, bool gridSizeSmall)
{
    m_conn.CommitIfActive();
    TMainAppViewArr list;
    Sqlite::TStatement st = m_conn.Prepare(AppListQuery(folder, includeSubfolders));
    while (st.Step()) {
        TMainAppView app;
        app.RowNo = qint32(list.size() + 1);
        app.Id = qint32(st.Int(0));
        app.PackageName = st.Text(1);
        app.Label = st.Text(2);
        app.Version = st.Text(3);
        app.Revision = qint32(st.Int(4));
        app.FileName = st.Text(6);
        app.FilePath = st.Text(7);
        const qint64 size = st.Int(8);
        app.FileSizeText = FileSizeToText(size);
        app.FileSize = qint32(size);
        app.DateCreated = SqliteTimestamp(st.Text(9));
        app.Widget = st.Int(10) != 0;
        app.Wallpaper = st.Int(11) != 0;
        app.HasNewerVersion = st.Int(12) > 0;
        app.HasDuplicates = qint32(st.Int(13));
        FillStoreFields(app);
        FillIcon(app, gridSizeSmall);
        list.append(std::move(app));
    }
    return list;
}

void TDataModuleMain::FillStoreFields(TMainAppView &app)
{
    if (m_play)
        m_play->FillStoreFields(app.PackageName, app);
}

void TDataModuleMain::FillIcon(TMainAppView &app, bool gridSizeSmall)
{
    // The loads give a null image for a package without an icon, so no
    // separate presence query is needed per row.
    if (m_icons)
        app.Icon = gridSizeSmall ? m_icons->LoadIcon16(app.PackageName) : m_icons->LoadIcon32(app.PackageName);
}

bool TDataModuleMain::IsFolderUnchanged(const QString &folder, bool includeSubfolders)
{
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return false;
    const QStringList files = ListApkFiles(folder, includeSubfolders);
    const QSet<QString> listed(files.cbegin(), files.cend());
    const QString p = FolderText(folder);
    Sqlite::TStatement st = m_conn.Prepare(
        QStringLiteral("SELECT FilePath, FileName, FileSize, FileDate FROM Apps WHERE FileExists <> 0 AND ")
        + FolderScope(QStringLiteral("FilePath"), p, includeSubfolders)
        + QStringLiteral(" ORDER BY FilePath, FileName"));
    struct Row { QString path; qint64 size; QString date; };
    QVector<Row> rows;
    while (st.Step())
        rows.append({st.Text(0) + st.Text(1), st.Int(2), st.Text(3)});
    if (rows.size() != files.size())
        return false;
    for (const Row &row : rows) {
        if (!listed.contains(row.path))
            continue;
        const QFileInfo fi(row.path);
        if (fi.size() == row.size && FileDateText(fi) != row.date)
            return false;
    }
    return true;
}

void TDataModuleMain::RefreshFileExists()
{
    m_conn.CommitIfActive();
    {
        // Only rows whose presence changes are written.
        struct Change { qint64 id; bool exists; };
        QVector<Change> changes;
        Sqlite::TStatement st = m_conn.Prepare(
            QStringLiteral("SELECT FilePath, FileName, FileSize, FileExists, Id FROM Apps"));
        while (st.Step()) {
            const QFileInfo fi(st.Text(0) + st.Text(1));
            const bool exists = fi.isFile() && fi.size() == st.Int(2);
            if (exists != (st.Int(3) != 0))
                changes.append({st.Int(4), exists});
        }
        if (!changes.isEmpty()) {
            Sqlite::TTransaction tx(m_conn);
            Sqlite::TStatement upd = m_conn.Prepare(QStringLiteral("UPDATE Apps SET FileExists = ? WHERE Id = ?"));
            for (const Change &c : changes) {
                upd.Bind(1, qint64(c.exists ? 1 : 0));
                upd.Bind(2, c.id);
                upd.Step();
                upd.Reset();
            }
            tx.Commit();
        }
    }
    // A file moved or renamed outside the program and read again at its new
    // place leaves its old row behind: the row with the same content goes.
    Sqlite::TTransaction tx(m_conn);
    ExecSql(QStringLiteral("DELETE FROM Apps WHERE IFNULL(FileExists, 0) = 0 AND FileHash IN "
                           "(SELECT FileHash FROM Apps WHERE FileExists <> 0)"));
    tx.Commit();
}

namespace {

// The same directory entry: equal once normalised, or the same name in the same folder reached
// through another spelling of the folder (a link, say).
bool IsSameEntry(const QString &a, const QString &b)
{
    if (a == b)
        return true;
    const QFileInfo fa(a);
    const QFileInfo fb(b);
    if (fa.fileName() != fb.fileName())
        return false;
    const QString folder = QFileInfo(fa.path()).canonicalFilePath();
    return !folder.isEmpty() && folder == QFileInfo(fb.path()).canonicalFilePath();
}

} // namespace

bool TDataModuleMain::RenameAppFile(qint64 id, const QString &currentPath, const QString &wantedPath, QString *newPath)
{
    const QFileInfo wanted(QDir::toNativeSeparators(wantedPath));
    const QString name = wanted.fileName();
    // A target without a file name would leave the file with a name of suffixes alone.
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    const QString d = FolderText(wanted.absolutePath());
    if (!QDir().mkpath(d))
        return false;
    const QString current = QDir::cleanPath(QFileInfo(currentPath).absoluteFilePath());
    QString target = d + name;
    int n = 0;
    for (;;) {
        // The file's own name counts as free: a file already in place stays, so repeated
        // renames settle instead of trading suffixes.
        if (IsSameEntry(target, current) && PathTaken(current)) {
            if (newPath)
                *newPath = current;
            return true;
        }
        if (!PathTaken(target)) {
            const TMoveResult moved = MoveFileNoReplace(current, target);
            if (moved == TMoveResult::Moved)
                break;
            if (moved == TMoveResult::Failed)
                return false;
            // Another file took the name meanwhile: try the next one.
        }
        ++n;
        const QFileInfo t(target);
        const QString ext = t.suffix().isEmpty() ? QString() : QLatin1Char('.') + t.suffix();
        target = d + t.completeBaseName() + QLatin1Char('_') + QString::number(n) + ext;
    }
    Sqlite::TTransaction tx(m_conn);
    ExecSql(QStringLiteral("UPDATE Apps SET FilePath = %1, FileName = %2 WHERE Id = %3")
                .arg(QuoteSql(d), QuoteSql(QFileInfo(target).fileName()), QString::number(id)));
    tx.Commit();
    if (newPath)
        *newPath = target;
    return true;
}

bool TDataModuleMain::DeleteAppFile(qint64 id)
{
    m_conn.CommitIfActive();
    Sqlite::TTransaction tx(m_conn);
    QString path;
    {
        Sqlite::TStatement st = m_conn.Prepare(
            QStringLiteral("SELECT FilePath, FileName, Id FROM Apps WHERE Id = %1").arg(id));
        if (!st.Step())
            return false;
        path = st.Text(0) + st.Text(1);
    }
    const bool deleted = QFile::remove(path);
    if (deleted)
        ExecSql(QStringLiteral("DELETE FROM Apps WHERE Id = %1").arg(id));
    tx.Commit();
    return deleted;
}

void TDataModuleMain::StoreBadging(const QString &filePath, const QStringList &lines)
{
    const QFileInfo fi(filePath);
    const QString hash = FileHashText(filePath);
    QString date = FileDateText(filePath);
    if (date.isEmpty())
        date = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    const TBadgingInfo info = ParseBadgingLines(lines);
    // Converted before anything is written: a bad version code stores neither row nor icon.
    std::optional<qint32> revision;
    if (info.Revision)
        revision = ParseVersionCode(*info.Revision, filePath);

    m_conn.CommitIfActive();
    Sqlite::TTransaction tx(m_conn);
    qint64 id = -1;
    QString iconLocation, packageName;
    {
        Sqlite::TStatement st = m_conn.Prepare(
            QStringLiteral("SELECT FilePath, FileName, FileHash, FileSize, Label, IconLocation, PackageName, Version, "
                           "Revision, FileExists, Widget, Wallpaper, FileDate, aapt, Id FROM Apps WHERE FileHash = ")
            + SqlLiteral(hash));
        if (st.Step()) {
            id = st.Int(14);
            iconLocation = st.Text(5);
            packageName = st.Text(6);
        }
    }
    // The columns to write: those of the file, and those that a line set.
    QStringList columns{QStringLiteral("FilePath"), QStringLiteral("FileName"), QStringLiteral("FileHash"),
                        QStringLiteral("FileSize"), QStringLiteral("FileExists"), QStringLiteral("FileDate"),
                        QStringLiteral("aapt")};
    QString aapt;
    for (const QString &line : lines)
        aapt += line + QStringLiteral("\r\n");
    QStringList values{QuoteSql(FolderText(fi.absolutePath())), QuoteSql(fi.fileName()), QuoteSql(hash),
                       QString::number(fi.size()), QStringLiteral("1"), QuoteSql(date), QuoteSql(aapt)};
    const auto set = [&](const char *column, const QString &value) {
        columns << QLatin1String(column);
        values << value;
    };
    if (info.PackageName) {
        packageName = *info.PackageName;
        set("PackageName", QuoteSql(packageName));
        set("Version", QuoteSql(*info.Version));
        set("Revision", QString::number(*revision));
    }
    if (info.Label)
        set("Label", QuoteSql(*info.Label));
    if (info.IconLocation) {
        iconLocation = *info.IconLocation;
        set("IconLocation", QuoteSql(iconLocation));
    }
    if (info.Widget)
        set("Widget", QStringLiteral("1"));
    if (info.Wallpaper)
        set("Wallpaper", QStringLiteral("1"));

    if (m_icons && !iconLocation.isEmpty() && !packageName.isEmpty())
        m_icons->StoreIconFromApk(filePath, iconLocation, packageName);

    if (id < 0) {
        ExecSql(QStringLiteral("INSERT INTO Apps(%1) VALUES (%2)").arg(columns.join(QStringLiteral(", ")),
                                                                       values.join(QStringLiteral(", "))));
    } else {
        QStringList assignments;
        for (int i = 0; i < columns.size(); ++i)
            assignments << columns.at(i) + QStringLiteral(" = ") + values.at(i);
        // One arg() call: a second one would replace a "%1" inside a label.
        ExecSql(QStringLiteral("UPDATE Apps SET %1 WHERE Id = %2")
                    .arg(assignments.join(QStringLiteral(", ")), QString::number(id)));
    }
    tx.Commit();
}
