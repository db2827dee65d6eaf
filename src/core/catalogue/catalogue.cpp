#include "catalogue/catalogue.h"

#include "catalogue/badging.h"
#include "catalogue/bundle.h"
#include "catalogue/icon_store.h"
#include "common/file_utils.h"
#include "common/hashing.h"
#include "common/natural_compare.h"
#include "common/program_version.h"
#include "common/text.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QScopeGuard>
#include <QSet>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <cstdio>
#include <ctime>
#include <exception>
#include <future>
#include <limits>
#include <memory>
#include <mutex>
#include <numeric>
#include <optional>
#include <set>
#include <thread>
#include <utility>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>
#include <sys/stat.h>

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

// What telling a file unchanged and the presence of rows read, so that they read this
// index alone, not every page of the table with the long texts of each row.
const char *const FileStampsIndex =
    "CREATE INDEX IF NOT EXISTS IdxAppsFileStamps ON Apps(FilePath, FileName, FileSize, FileDate, FileExists, "
    "SigningSchemes, FileHash, PackageName, Signer, Revision);";

// The columns added since the Apps table was first laid out, each with its type:
// what the file itself says. SigningSchemes is set whenever a file is read, so a
// row without it was catalogued before these were kept.
const char *const FactColumns[][2] = {
    {"VersionCode", "INTEGER"}, {"MinSdk", "INTEGER"},   {"TargetSdk", "INTEGER"},       {"Abis", "TEXT"},
    {"Permissions", "TEXT"},    {"Debuggable", "BOOLEAN"}, {"Signer", "CHAR(64)"}, {"SigningSchemes", "VARCHAR(20)"},
};

// Lists are kept one item a line: no ABI or permission name holds a line break.
QString ListText(const QStringList &items)
{
    return items.join(QLatin1Char('\n'));
}

QStringList ListOfText(const QString &text)
{
    return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
}

// The rows of a long list repeat a few texts over and over (the folder, a package's name,
// label and signer, its ABIs and permissions): each is kept once, shared by its rows.
template <typename Value>
class SharedValues
{
public:
    Value Of(const Value &value)
    {
        const auto known = m_values.constFind(value);
        if (known != m_values.cend())
            return *known;
        m_values.insert(value);
        return value;
    }

private:
    QSet<Value> m_values;
};

// The texts and the lists of texts that the rows of one list share.
struct SharedTexts
{
    SharedValues<QString> Texts;
    SharedValues<QStringList> Lists;
};

const QChar Separator = QDir::separator();

bool IsApkName(const QByteArray &name)
{
    const qsizetype dot = name.lastIndexOf('.');
    if (dot < 0)
        return false;
    const QByteArray ext = name.mid(dot + 1).toLower();
    return std::any_of(PackageFileKinds.cbegin(), PackageFileKinds.cend(), [&](const char *kind) { return ext == kind; });
}

// The folders already listed, by device and inode, so that a linked folder
// that leads back up (or twice to one place) is listed once.
using Visited = std::set<std::pair<dev_t, ino_t>>;

QString DateTextOf(time_t seconds);

// FileDateText of a last-write time as stat() gives it: QFileInfo takes it in
// whole milliseconds, has no time at the epoch itself, and its seconds are
// rounded towards the epoch.
QString DateTextOfStat(const struct timespec &modified)
{
    const qint64 ms = qint64(modified.tv_sec) * 1000 + modified.tv_nsec / 1000000;
    return ms == 0 ? QString() : DateTextOf(time_t(ms / 1000));
}

void ListFolder(const QString &folderText, bool includeSubfolders, Visited &visited, QList<ListedFile> &out,
                QStringList *skipped)
{
    const QByteArray encoded = QFile::encodeName(folderText);
    struct CloseDir { void operator()(DIR *d) const { ::closedir(d); } };
    std::unique_ptr<DIR, CloseDir> dir(::opendir(encoded.constData()));
    if (!dir)
        return;
    QStringList subfolders;
    // readdir keeps the order in which the file system enumerates the entries.
    while (const dirent *entry = ::readdir(dir.get())) {
        const QByteArray name(entry->d_name);
        if (name == "." || name == "..")
            continue;
        // stat follows links: a linked file counts by its target, a dangling
        // link, a FIFO, a socket or a device not at all.
        struct stat st;
        if (::fstatat(::dirfd(dir.get()), entry->d_name, &st, 0) != 0)
            continue;
        const bool isFile = S_ISREG(st.st_mode) && IsApkName(name);
        // A folder of files set aside by a clean-up is not part of the collection.
        const bool isFolder = includeSubfolders && S_ISDIR(st.st_mode) && name != SurplusFolderName;
        if (!isFile && !isFolder)
            continue;
        if (!IsValidUtf8(name)) {
            // Such a name has no text form that would open the file again.
            if (skipped)
                *skipped << EscapeControlText(folderText) + EscapeNameBytes(name)
                                + (isFile ? QStringLiteral(": skipped, the name is not valid UTF-8")
                                          : Separator + QStringLiteral(": folder skipped, the name is not valid UTF-8"));
            continue;
        }
        const QString text = QString::fromUtf8(name);
        if (isFile) {
            out.append({QDir::toNativeSeparators(folderText + text), qint64(st.st_size), DateTextOfStat(st.st_mtim),
                        qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000});
        } else if (visited.insert({st.st_dev, st.st_ino}).second) {
            subfolders << folderText + text + Separator;
        }
    }
    dir.reset();
    for (const QString &sub : std::as_const(subfolders))
        ListFolder(sub, true, visited, out, skipped);
}

// FileDateText of a last-write time in seconds since the epoch, into text; its length,
// 19, or 0 when the time has no such text.
int DateTextOf(time_t seconds, char (&text)[32])
{
    struct tm local;
    if (!::localtime_r(&seconds, &local))
        return 0;
    // File times are kept at a resolution of two seconds.
    const int year = local.tm_year + 1900;
    const int fields[] = {local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                          local.tm_sec - local.tm_sec % 2};
    const bool twoDigits = std::all_of(std::begin(fields), std::end(fields), [](int f) { return f >= 0 && f < 100; });
    if (year >= 0 && year <= 9999 && twoDigits) {
        // By hand, as the format below writes it: this runs for every file a list looks at.
        const auto two = [&](int at, int value) {
            text[at] = char('0' + value / 10);
            text[at + 1] = char('0' + value % 10);
        };
        two(0, year / 100);
        two(2, year % 100);
        const char separators[] = "-- ::";
        for (int i = 0; i < 5; ++i) {
            text[4 + 3 * i] = separators[i];
            two(5 + 3 * i, fields[i]);
        }
        text[19] = 0;
        return 19;
    }
    const int n = std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", year, fields[0], fields[1],
                                fields[2], fields[3], fields[4]);
    return n == 19 ? n : 0;
}

QString DateTextOf(time_t seconds)
{
    char text[32];
    const int n = DateTextOf(seconds, text);
    return n ? QString::fromLatin1(text, n) : QString();
}

// SQLite's "YYYY-MM-DD HH:MM:SS" text in UTC. Read by position: a format parse
// goes through the local time zone for every row of a long list.
QDateTime SqliteTimestamp(const QString &text)
{
    if (text.size() < 19)
        return {};
    // Digits by hand: a number parse per field costs more than the rest of the row.
    const auto field = [&](int at, int length) {
        int value = 0;
        for (int i = at; i < at + length; ++i) {
            const char16_t c = text.at(i).unicode();
            if (c < u'0' || c > u'9')
                return QStringView(text).mid(at, length).toInt();
            value = value * 10 + (c - u'0');
        }
        return value;
    };
    return QDateTime(QDate(field(0, 4), field(5, 2), field(8, 2)), QTime(field(11, 2), field(14, 2), field(17, 2)),
                     Qt::UTC);
}

// Whether a row's file is still at its path as the row recorded it: a regular
// file of the recorded size and, when the file has a time, the recorded date.
// A file replaced at the same path by another one of the same size differs in
// its date; a row whose file merely got a new date is read again, no more.
// The stat() (SeeFile: the file name's bytes, relative to an open folder) apart from the
// comparison with the row (its date the row's UTF-8 text), which the local time of the
// file's date takes a lock for: a list looks at its files on several threads.
struct FileSeen
{
    bool Regular = false;
    qint64 Size = 0;
    time_t Modified = 0;
    bool Undated = false; // at the epoch itself: FileDateText has no date, any matches
};

bool IsRowsFile(const FileSeen &file, qint64 size, QByteArrayView date)
{
    if (!file.Regular || file.Size != size)
        return false;
    if (file.Undated)
        return true;
    char now[32];
    const int n = DateTextOf(file.Modified, now);
    return n == 0 || QByteArrayView(now, n) == date;
}

// A regular file of the size and last write that a stat() or a listing gave.
FileSeen SeenFile(qint64 size, qint64 modifiedMs)
{
    // The date as FileDateText gives it: QFileInfo takes it in whole milliseconds,
    // has none at the epoch itself, and rounds its seconds towards the epoch.
    return {true, size, time_t(modifiedMs / 1000), modifiedMs == 0};
}

FileSeen SeeFile(int folder, const char *path)
{
    // One stat() and nothing more: this runs for every row at each start.
    struct stat st;
    if (::fstatat(folder, path, &st, 0) != 0 || !S_ISREG(st.st_mode))
        return {};
    return SeenFile(st.st_size, qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000);
}

bool IsFileAtPlace(const QString &path, qint64 size, const QString &date)
{
    return IsRowsFile(SeeFile(AT_FDCWD, QFile::encodeName(path).constData()), size, date.toUtf8());
}

// The bytes of a catalogued text as the program reads it (QString::fromUtf8), so that
// bytes compare as the texts do; they are the stored bytes themselves when all ASCII.
QByteArray TextBytes(QByteArrayView utf8)
{
    if (std::all_of(utf8.begin(), utf8.end(), [](char c) { return uchar(c) < 0x80; }))
        return utf8.toByteArray();
    return QString::fromUtf8(utf8).toUtf8();
}

// Runs work(i) for every i below a count on a few threads of its own while the caller
// goes on, one piece of work after the other; Wait() returns once every call of the piece
// is done. The calls must be independent of each other: the stat() of many files, which
// waits on the system rather than the processor. The threads live as long as this: each
// thread that ends hands its stack back to the system, which every processor running the
// process then has to be told of.
class InParallel
{
public:
    // Others doing the same at once share the threads out.
    explicit InParallel(int others = 1)
    {
        const unsigned most = std::max(1u, std::min(4u, std::thread::hardware_concurrency()) / unsigned(others));
        try {
            for (unsigned t = 0; t < most; ++t)
                m_threads.emplace_back([this] { Help(); });
        } catch (...) {
            End();
            throw;
        }
    }
    ~InParallel() { End(); }
    InParallel(const InParallel &) = delete;
    InParallel &operator=(const InParallel &) = delete;

    // After the Wait() of the piece before.
    void Start(qsizetype count, std::function<void(qsizetype)> work)
    {
        {
            const std::lock_guard lock(m_mutex);
            m_count = count;
            m_work = std::move(work);
            m_next = 0;
            m_busy = m_threads.size();
            ++m_piece;
        }
        m_wake.notify_all();
    }
    void Wait()
    {
        std::unique_lock lock(m_mutex);
        m_done.wait(lock, [this] { return m_busy == 0; });
    }

private:
    void End()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_ending = true;
        }
        m_wake.notify_all();
        for (std::thread &thread : m_threads)
            thread.join();
    }
    void Help()
    {
        quint64 done = 0;
        for (;;) {
            {
                std::unique_lock lock(m_mutex);
                m_wake.wait(lock, [&] { return m_ending || m_piece != done; });
                if (m_ending)
                    return;
                done = m_piece;
            }
            // Taken in runs, so that the threads seldom meet on the counter.
            for (qsizetype start = m_next.fetch_add(Run); start < m_count; start = m_next.fetch_add(Run))
                for (qsizetype i = start; i < std::min(m_count, start + Run); ++i)
                    m_work(i);
            bool last = false;
            {
                const std::lock_guard lock(m_mutex);
                last = --m_busy == 0;
            }
            if (last)
                m_done.notify_one();
        }
    }

    static constexpr qsizetype Run = 64;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_done;
    qsizetype m_count = 0;
    std::function<void(qsizetype)> m_work;
    std::atomic<qsizetype> m_next{0};
    size_t m_busy = 0;
    quint64 m_piece = 0;
    bool m_ending = false;
    std::vector<std::thread> m_threads;
};

} // namespace

Catalogue::Catalogue(const QString &folder, Presence presence)
{
    const QString dir = folder.isEmpty() ? QDir::currentPath() : folder;
    m_workDir = QDir(dir).absolutePath();
    m_conn.Open(QDir(dir).filePath(QStringLiteral("FileInfo.db3")));
    CheckSchema();
    m_presence = presence;
    // A command that only reads goes through the rows once or twice: a cache that holds
    // the whole catalogue would only grow.
    ExecSql(presence == Presence::Listed ? QStringLiteral("PRAGMA cache_size=-8192;")
                                         : QStringLiteral("PRAGMA cache_size=65536;"));
    LoadProgramVersion();
    if (presence == Presence::Refresh)
        RefreshFileExists();
}

void Catalogue::ExecSql(const QString &sql)
{
    m_conn.Exec(sql);
}

void Catalogue::CheckSchema()
{
    const qint64 tables = m_conn.QueryValue(QStringLiteral(
        "SELECT COUNT(1) FROM sqlite_master WHERE type = 'table' AND name IN ('Apps', 'DbVersion')")).toLongLong();
    if (tables == 2) {
        const QVariant version = m_conn.QueryValue(QStringLiteral("SELECT Version FROM DbVersion"));
        if (!version.isNull() && version.toLongLong() == DbVersion) {
            // The columns are told by the table, not by the number: a catalogue of
            // this number written before they were kept lacks them.
            Sqlite::Statement added = m_conn.Prepare(QStringLiteral(
                "SELECT IFNULL(SUM(type = 'table' AND name = 'UnreadableFiles'), 0), "
                "IFNULL(SUM(type = 'index' AND name = 'IdxAppsFileStamps'), 0) FROM sqlite_master"));
            added.Step();
            const bool hasUnreadable = added.Int(0) > 0;
            const bool hasStampsIndex = added.Int(1) > 0;
            added.Reset();
            if (!MissingColumns().isEmpty()) {
                Sqlite::Transaction tx(m_conn);
                AddMissingColumns();
                ExecSql(UnreadableFiles::CreateTableStatement());
                ExecSql(QString::fromLatin1(FileStampsIndex));
                tx.Commit();
            } else if (!hasUnreadable || !hasStampsIndex) {
                // A catalogue that may only be read is read without them: the index only
                // makes reads faster, and such a catalogue knows no unreadable file (a table
                // of this connection alone stands in).
                try {
                    Sqlite::Transaction tx(m_conn);
                    ExecSql(UnreadableFiles::CreateTableStatement());
                    ExecSql(QString::fromLatin1(FileStampsIndex));
                    tx.Commit();
                } catch (const Sqlite::SqliteError &) {
                    if (!hasUnreadable)
                        ExecSql(UnreadableFiles::CreateTableStatement(UnreadableFiles::Table::OfThisConnection));
                }
            }
            return;
        }
    }
    CreateSchema();
}

void Catalogue::CreateSchema()
{
    Sqlite::Transaction tx(m_conn);
    for (const char *statement : SchemaStatements) {
        if (statement) {
            ExecSql(QString::fromLatin1(statement));
        } else {
            Sqlite::Statement version = m_conn.Prepare(QStringLiteral("INSERT INTO DbVersion(Version) VALUES (?);"));
            version.Bind(1, qint64(DbVersion));
            version.Step();
        }
    }
    AddMissingColumns();
    ExecSql(UnreadableFiles::CreateTableStatement());
    ExecSql(QString::fromLatin1(FileStampsIndex));
    tx.Commit();
}

QStringList Catalogue::MissingColumns()
{
    QSet<QString> present;
    {
        Sqlite::Statement info = m_conn.Prepare(QStringLiteral("PRAGMA table_info(Apps)"));
        while (info.Step())
            present.insert(info.Text(1).toLower());
    }
    QStringList missing;
    for (const auto &column : FactColumns) {
        if (!present.contains(QString::fromLatin1(column[0]).toLower()))
            missing << QString::fromLatin1(column[0]);
    }
    return missing;
}

void Catalogue::AddMissingColumns()
{
    const QStringList missing = MissingColumns();
    for (const auto &column : FactColumns) {
        const QString name = QString::fromLatin1(column[0]);
        if (missing.contains(name))
            ExecSql(QStringLiteral("ALTER TABLE Apps ADD COLUMN %1 %2;").arg(name, QLatin1String(column[1])));
    }
}

QString Catalogue::FolderText(const QString &folder)
{
    QString text = QDir::toNativeSeparators(QDir::cleanPath(QDir(folder).absolutePath()));
    if (!text.endsWith(Separator))
        text += Separator;
    return text;
}

QString Catalogue::FolderScope(const QString &column, bool includeSubfolders)
{
    if (!includeSubfolders)
        return QStringLiteral("%1 = ?1").arg(column);
    return QStringLiteral("(%1 >= ?1 AND %1 < ?2)").arg(column);
}

QStringList Catalogue::AppListParameters(const FolderOptions &options)
{
    const QString folderText = FolderText(options.Folder);
    if (!options.IncludeSubfolders)
        return {folderText};
    // Every path that starts with the folder text sorts between the text itself
    // and the text whose final separator is raised by one; compared byte-wise,
    // no character of the name acts as a wildcard and letter case counts.
    QString upper = folderText;
    upper[upper.size() - 1] = QChar(Separator.unicode() + 1);
    return {folderText, upper};
}

void Catalogue::BindFolderScope(Sqlite::Statement &st, const FolderOptions &options)
{
    const QStringList values = AppListParameters(options);
    for (int i = 0; i < values.size(); ++i)
        st.Bind(i + 1, values.at(i));
}

QStringList Catalogue::ListApkFiles(const FolderOptions &options, QStringList *skipped)
{
    QStringList paths;
    for (const ListedFile &file : ListApkFileStamps(options, skipped))
        paths << file.Path;
    return paths;
}

SeenFiles Catalogue::SeeApkFiles(const FolderOptions &options)
{
    SeenFiles files;
    for (const ListedFile &file : ListApkFileStamps(options))
        files.insert(file.Path, {file.Size, file.ModifiedMs});
    return files;
}

QList<ListedFile> Catalogue::ListApkFileStamps(const FolderOptions &options, QStringList *skipped)
{
    const QString &folder = options.Folder;
    const bool includeSubfolders = options.IncludeSubfolders;
    QList<ListedFile> files;
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return files;
    const QString text = FolderText(folder);
    Visited visited;
    struct stat st;
    if (::stat(QFile::encodeName(text).constData(), &st) == 0)
        visited.insert({st.st_dev, st.st_ino});
    ListFolder(text, includeSubfolders, visited, files, skipped);
    // Files set aside by a clean-up are no longer part of the collection.
    files.removeIf([&](const ListedFile &file) { return !IsInCollection(text, file.Path); });
    return files;
}

int Catalogue::CountApkFiles(const FolderOptions &options)
{
    return int(ListApkFiles(options).size());
}

QString Catalogue::FileDateText(const QString &filePath)
{
    return FileDateText(QFileInfo(filePath));
}

QString Catalogue::FileDateText(const QFileInfo &file)
{
    const QDateTime modified = file.lastModified();
    if (!modified.isValid())
        return {};
    // Through the C library: a conversion by QDateTime costs more than the stat.
    return DateTextOf(time_t(modified.toSecsSinceEpoch()));
}

bool Catalogue::IsFileUnchanged(const QString &filePath, bool useMD5)
{
    try {
        const QFileInfo fi(filePath);
        if (!fi.exists())
            return false;
        const QString date = FileDateText(fi);
        // "+FilePath" keeps the planner on the name index: with every file in
        // one folder the path index would visit the whole folder per file.
        // A scan runs this once per file, so the statement is prepared once.
        // Only the file's own row counts, also with the hash: a twin or the
        // old row of a renamed file would leave this file without a row.
        QString sql = QStringLiteral("SELECT COUNT(1) FROM Apps WHERE FileExists <> 0 AND +FilePath = ? "
                                     "AND FileName = ? AND FileSize = ? AND SigningSchemes IS NOT NULL");
        if (!date.isEmpty())
            sql += QStringLiteral(" AND FileDate = ?");
        if (useMD5)
            sql += QStringLiteral(" AND FileHash = ?");
        Sqlite::CachedStatement st(m_conn, sql);
        int index = 1;
        st->Bind(index++, FolderText(fi.absolutePath()));
        st->Bind(index++, fi.fileName());
        st->Bind(index++, fi.size());
        if (!date.isEmpty())
            st->Bind(index++, date);
        if (useMD5)
            st->Bind(index, FileHashText(filePath));
        return st->Step() && st->Int(0) > 0;
    } catch (...) {
        // Any doubt means the file is read again.
        return false;
    }
}

QList<bool> Catalogue::UnchangedFiles(const FolderOptions &options, const QList<ListedFile> &files, bool useMD5,
                                      const CancelCheck &cancel)
{
    QList<bool> unchanged(files.size(), false);
    if (files.isEmpty())
        return unchanged;
    // The rule of IsFileUnchanged, with the rows of the folder read once (in
    // one read transaction, not a lock per file) and the listing's stamps.
    struct RowStamp
    {
        qint64 Size;
        QString Date;
        QString Hash;
    };
    QHash<QString, QList<RowStamp>> rows; // by path
    m_conn.CommitIfActive();
    {
        Sqlite::ReadTransaction read(m_conn);
        Sqlite::Statement st = m_conn.Prepare(
            QStringLiteral("SELECT FilePath, FileName, FileSize, FileDate, FileHash FROM Apps "
                           "WHERE FileExists <> 0 AND SigningSchemes IS NOT NULL AND ")
            + FolderScope(QStringLiteral("FilePath"), options.IncludeSubfolders));
        BindFolderScope(st, options);
        while (st.Step())
            rows[st.Text(0) + st.Text(1)].append({st.Int(2), st.Text(3), st.Text(4)});
        read.End();
    }
    for (qsizetype i = 0; i < files.size(); ++i) {
        const ListedFile &file = files.at(i);
        const auto found = rows.constFind(file.Path);
        if (found == rows.cend())
            continue;
        QString hash;
        for (const RowStamp &row : *found) {
            if (row.Size != file.Size || (!file.Date.isEmpty() && row.Date != file.Date))
                continue;
            if (useMD5 && hash.isNull()) {
                // Hashing a large collection takes long: a stop ends it at once.
                if (IsCancelled(cancel))
                    return unchanged;
                try {
                    hash = FileHashText(file.Path);
                } catch (...) {
                    // Any doubt means the file is read again.
                    break;
                }
            }
            if (!useMD5 || row.Hash == hash) {
                unchanged[i] = true;
                break;
            }
        }
    }
    return unchanged;
}

namespace {

// The columns of a listed row, in the order ReadListedRow reads them.
const char *const AppListColumns =
    "Id, PackageName, Label, Version, Revision, Category, FileName, FilePath, FileSize, DateCreated, Widget, "
    "Wallpaper, FileDate, VersionCode, MinSdk, TargetSdk, Abis, Permissions, Debuggable, Signer, SigningSchemes";

constexpr int AppListColumnCount = 21;

// Starts the read of a connection's snapshot: a BEGIN waits for the first statement.
void StartSnapshot(Sqlite::Connection &conn)
{
    conn.QueryValue(QStringLiteral("SELECT COUNT(1) FROM sqlite_master"));
}

// The first and the last id of the Apps table (0 and 0 when it is empty). Asked one by one:
// SQLite finds a lone MIN or MAX at an end of the table, but reads every row for both at once.
std::pair<qint64, qint64> IdSpan(Sqlite::Connection &conn)
{
    Sqlite::Statement st =
        conn.Prepare(QStringLiteral("SELECT IFNULL((SELECT MIN(Id) FROM Apps), 0), IFNULL((SELECT MAX(Id) FROM Apps), 0)"));
    st.Step();
    return {st.Int(0), st.Int(1)};
}

// Reads into a row that is reused row after row: every field is set. scratch holds a
// text on its way.
void ReadListedRow(const Sqlite::Statement &st, AppRow &app, QString &scratch)
{
    const auto optional = [&](int column) {
        return st.IsNull(column) ? std::nullopt : std::optional<qint64>(st.Int(column));
    };
    const auto optionalInt = [&](int column) {
        return st.IsNull(column) ? std::nullopt : std::optional<int>(int(st.Int(column)));
    };
    app.Id = qint32(st.Int(0));
    st.ReadText(1, app.PackageName);
    st.ReadText(2, app.Label);
    st.ReadText(3, app.Version);
    app.Revision = qint32(st.Int(4));
    st.ReadText(6, app.FileName);
    st.ReadText(7, app.FilePath);
    app.FileSize = st.Int(8);
    st.ReadText(9, scratch);
    app.DateCreated = SqliteTimestamp(scratch);
    app.Widget = st.Int(10) != 0;
    app.Wallpaper = st.Int(11) != 0;
    st.ReadText(12, app.FileDate);
    app.VersionCode = optional(13);
    app.MinSdk = optionalInt(14);
    app.TargetSdk = optionalInt(15);
    app.Abis = ListOfText(st.Text(16));
    app.Permissions = ListOfText(st.Text(17));
    app.Debuggable = st.Int(18) != 0;
    st.ReadText(19, app.Signer);
    st.ReadText(20, app.SigningSchemes);
    app.HasNewerVersion = false;
    app.Duplicate = false;
    app.Lines = 1;
}

void ShareTexts(AppRow &app, SharedTexts &shared)
{
    app.FilePath = shared.Texts.Of(app.FilePath);
    app.PackageName = shared.Texts.Of(app.PackageName);
    app.Label = shared.Texts.Of(app.Label);
    app.Signer = shared.Texts.Of(app.Signer);
    app.SigningSchemes = shared.Texts.Of(app.SigningSchemes);
    app.Abis = shared.Lists.Of(app.Abis);
    app.Permissions = shared.Lists.Of(app.Permissions);
}

// A long list is read on up to this many threads, each with this many ids at least.
constexpr int ListReaders = 4;
constexpr qint64 RowsPerListReader = 4096;
// The rows of a streamed list are read on up to this many: reading them is most of its work.
constexpr int ListRunReaders = 6;

// A listed row's place in the list's order: its label's natural key, its version code as
// stored, and where it was read to.
struct ListKey
{
    QByteArray Label;
    qint64 Revision;
    qsizetype Row;
};

// ListsBefore of the rows read to places; each label's key is made once.
bool ListKeyBefore(const ListKey &a, const ListKey &b, const AppRow *places)
{
    if (const int byLabel = a.Label.compare(b.Label))
        return byLabel < 0;
    if (a.Revision != b.Revision)
        return a.Revision < b.Revision;
    return ListsBeforeInTie(places[a.Row], places[b.Row]);
}

// What KeepsBefore and ListsBeforeInTie compare of a row, for the rare second file of a
// group's newest version code and the rows of a list that tie by label and version code.
AppRow KeepFieldsOf(Sqlite::Connection &conn, qint64 id)
{
    Sqlite::CachedStatement st(conn, QStringLiteral("SELECT FilePath, FileName, FileDate FROM Apps WHERE Id = ?"));
    st->Bind(1, id);
    AppRow row;
    row.Id = qint32(id);
    if (st->Step()) {
        row.FilePath = st->Text(0);
        row.FileName = st->Text(1);
        row.FileDate = st->Text(2);
    }
    return row;
}

// A row of the streamed list's sort: its label told by the place of its natural key among
// the distinct keys of its share (once merged, of all shares), its version code as the list
// orders it, and its presence flag as stored.
struct SortRow
{
    qint64 Id;
    qint64 Revision;
    quint32 Label;
    bool Stored;
};

// The rows in scope of a span of ids, in ListsBefore's order.
struct SortShare
{
    qint64 First = 0;
    qint64 Last = 0;
    std::vector<QByteArray> Labels; // the share's distinct natural keys, in order
    std::vector<SortRow> Rows;
    std::promise<void> Sorted;
};

// The ids from first to last in count shares, each of about as many.
std::vector<SortShare> SortShares(qint64 first, qint64 last, int count)
{
    std::vector<SortShare> shares(static_cast<size_t>(count));
    const qint64 span = last - first + 1;
    for (int i = 0; i < count; ++i) {
        shares[size_t(i)].First = first + span * i / count;
        shares[size_t(i)].Last = first + span * (i + 1) / count - 1;
    }
    return shares;
}

// Puts rows that tie by label key and version code in ListsBefore's order, by the fields
// of each that conn reads.
template <typename Iterator>
void OrderTiedRows(Iterator begin, Iterator end, Sqlite::Connection &conn)
{
    std::vector<std::pair<AppRow, SortRow>> tied;
    for (Iterator row = begin; row != end; ++row)
        tied.emplace_back(KeepFieldsOf(conn, row->Id), *row);
    std::sort(tied.begin(), tied.end(), [](const auto &a, const auto &b) { return ListsBeforeInTie(a.first, b.first); });
    for (const auto &[fields, row] : tied)
        *begin++ = row;
}

bool TiesInList(const SortRow &a, const SortRow &b)
{
    return a.Label == b.Label && a.Revision == b.Revision;
}

// Reads and sorts a share's rows with st, whose ?3 and ?4 take its first and last ids: Id,
// FileExists, the version code as a number, Label and, below the folder, FilePath of the
// rows in scope (bound already); below the folder, those of the collection are kept. Rows
// that tie are put in order by what conn reads of them.
void SortShareRows(Sqlite::Statement &st, const FolderOptions &options, SortShare &share, Sqlite::Connection &conn)
{
    st.Bind(3, share.First);
    st.Bind(4, share.Last);
    // Ids are unique: a share holds no more rows than its span, which a share of a long
    // list mostly fills.
    constexpr qint64 MostReserved = 1 << 18;
    share.Rows.reserve(size_t(std::clamp<qint64>(share.Last - share.First + 1, 0, MostReserved)));
    const bool below = options.IncludeSubfolders;
    const QString folderText = Catalogue::FolderText(options.Folder);
    QByteArray folder;
    bool haveFolder = false;
    bool inCollection = true;
    // Labels repeat, most often from one row to the next: each is keyed once.
    QHash<QByteArray, quint32> known;
    std::vector<QByteArray> keys;
    QByteArray label;
    quint32 labelIndex = 0;
    bool haveLabel = false;
    while (st.Step()) {
        if (below) {
            const QByteArrayView filePath = st.Utf8(4);
            if (!haveFolder || filePath != folder) {
                folder = filePath.toByteArray();
                inCollection = Catalogue::IsInCollection(folderText, QString::fromUtf8(filePath));
                haveFolder = true;
            }
            if (!inCollection)
                continue;
        }
        const QByteArrayView text = st.Utf8(3);
        if (!haveLabel || text != label) {
            auto it = known.constFind(QByteArray::fromRawData(text.data(), text.size()));
            if (it == known.cend()) {
                it = known.insert(text.toByteArray(), quint32(keys.size()));
                keys.push_back(NaturalSortKeyOfUtf8(text));
            }
            label = it.key();
            labelIndex = *it;
            haveLabel = true;
        }
        share.Rows.push_back({st.Int(0), st.Int(2), labelIndex, st.Int(1) != 0});
    }
    // Labels of one key (they differ in case) take one place.
    std::vector<quint32> order(keys.size());
    std::iota(order.begin(), order.end(), 0u);
    std::sort(order.begin(), order.end(), [&](quint32 a, quint32 b) { return keys[a] < keys[b]; });
    std::vector<quint32> place(keys.size());
    for (const quint32 k : order) {
        if (share.Labels.empty() || share.Labels.back() != keys[k])
            share.Labels.push_back(std::move(keys[k]));
        place[k] = quint32(share.Labels.size() - 1);
    }
    for (SortRow &row : share.Rows)
        row.Label = place[row.Label];
    std::sort(share.Rows.begin(), share.Rows.end(), [](const SortRow &a, const SortRow &b) {
        return std::tie(a.Label, a.Revision, a.Id) < std::tie(b.Label, b.Revision, b.Id);
    });
    for (auto first = share.Rows.begin(); first != share.Rows.end();) {
        const auto end = std::find_if_not(first + 1, share.Rows.end(), [&](const SortRow &row) { return TiesInList(row, *first); });
        if (end - first > 1)
            OrderTiedRows(first, end, conn);
        first = end;
    }
}

// A row of the list in its order, and its presence flag as stored.
struct SortedId
{
    qint64 Id;
    bool Stored;
};

// The rows of all shares in ListsBefore's order; rows of several shares that tie are put in
// order by what conn reads of them.
std::vector<SortedId> MergeSortShares(std::vector<SortShare> &shares, Sqlite::Connection &conn)
{
    // The shares' keys merged: each row's label becomes the place of its key among all.
    std::vector<std::vector<quint32>> places(shares.size());
    {
        std::vector<size_t> at(shares.size(), 0);
        quint32 next = 0;
        for (;;) {
            const QByteArray *least = nullptr;
            for (size_t s = 0; s < shares.size(); ++s)
                if (at[s] < shares[s].Labels.size() && (!least || shares[s].Labels[at[s]] < *least))
                    least = &shares[s].Labels[at[s]];
            if (!least)
                break;
            const QByteArray key = *least;
            for (size_t s = 0; s < shares.size(); ++s) {
                if (at[s] < shares[s].Labels.size() && shares[s].Labels[at[s]] == key) {
                    places[s].push_back(next);
                    ++at[s];
                }
            }
            ++next;
        }
    }
    size_t total = 0;
    for (size_t s = 0; s < shares.size(); ++s) {
        shares[s].Labels = {};
        for (SortRow &row : shares[s].Rows)
            row.Label = places[s][row.Label];
        total += shares[s].Rows.size();
    }
    std::vector<SortedId> sorted;
    sorted.reserve(total);
    std::vector<size_t> at(shares.size(), 0);
    std::vector<SortRow> tied;
    for (;;) {
        // The share whose next row comes first, and whether another's ties with it.
        const SortRow *least = nullptr;
        size_t from = 0;
        bool tie = false;
        for (size_t s = 0; s < shares.size(); ++s) {
            if (at[s] == shares[s].Rows.size())
                continue;
            const SortRow &head = shares[s].Rows[at[s]];
            if (least && TiesInList(head, *least)) {
                tie = true;
            } else if (!least || std::tie(head.Label, head.Revision) < std::tie(least->Label, least->Revision)) {
                least = &head;
                from = s;
                tie = false;
            }
        }
        if (!least)
            break;
        if (!tie) {
            // A share's own ties are in order already.
            const std::vector<SortRow> &rows = shares[from].Rows;
            const SortRow key = *least;
            for (; at[from] < rows.size() && TiesInList(rows[at[from]], key); ++at[from])
                sorted.push_back({rows[at[from]].Id, rows[at[from]].Stored});
            continue;
        }
        const SortRow key = *least;
        tied.clear();
        for (size_t s = 0; s < shares.size(); ++s) {
            const std::vector<SortRow> &rows = shares[s].Rows;
            for (; at[s] < rows.size() && TiesInList(rows[at[s]], key); ++at[s])
                tied.push_back(rows[at[s]]);
        }
        OrderTiedRows(tied.begin(), tied.end(), conn);
        for (const SortRow &row : tied)
            sorted.push_back({row.Id, row.Stored});
    }
    return sorted;
}

// One reader's ids of the Apps table, from First to Last, and what it read of them: Count
// rows present in scope read to the places from Offset on, the keys of those in the
// collection in list order.
struct ListShare
{
    qint64 First = 0;
    qint64 Last = 0;
    qsizetype Count = 0;
    qsizetype Offset = 0;
    std::vector<ListKey> Keys;
    std::promise<qsizetype> Counted;
    std::promise<void> Read; // its rows are at their places
};

// The rows of a share: present, in scope (the folder's ?1 and ?2) and of its ids.
QString ListShareQuery(const QString &columns, const QString &scope)
{
    return QStringLiteral("SELECT %1 FROM Apps WHERE FileExists <> 0 AND Id BETWEEN ?3 AND ?4 AND ").arg(columns) + scope;
}

void BindListShare(Sqlite::Statement &st, const QStringList &parameters, const ListShare &share)
{
    for (int i = 0; i < parameters.size(); ++i)
        st.Bind(i + 1, parameters.at(i));
    st.Bind(3, share.First);
    st.Bind(4, share.Last);
}

qsizetype CountListShare(Sqlite::Connection &conn, const QString &scope, const QStringList &parameters,
                         const ListShare &share)
{
    Sqlite::Statement st = conn.Prepare(ListShareQuery(QStringLiteral("COUNT(1)"), scope));
    BindListShare(st, parameters, share);
    st.Step();
    return qsizetype(st.Int(0));
}

// Reads the rows of a share to their places (from its Offset on), the texts shared
// within the share, and notes the key of each row in the collection.
void ReadListShareRows(Sqlite::Connection &conn, const QString &scope, const QStringList &parameters,
                       const QString &folderText, ListShare &share, AppRow *places)
{
    Sqlite::Statement st = conn.Prepare(ListShareQuery(QLatin1String(AppListColumns), scope));
    BindListShare(st, parameters, share);
    SharedTexts shared;
    QHash<QString, QByteArray> labelKeys;
    AppRow read;
    QString scratch;
    QString folder;
    bool haveFolder = false;
    bool inCollection = false;
    share.Keys.reserve(size_t(share.Count));
    for (qsizetype at = 0; at < share.Count && st.Step(); ++at) {
        ReadListedRow(st, read, scratch);
        if (!haveFolder || folder != read.FilePath) {
            folder = QStringView(read.FilePath).toString();
            inCollection = Catalogue::IsInCollection(folderText, folder);
            haveFolder = true;
        }
        if (!inCollection)
            continue;
        AppRow &app = places[share.Offset + at];
        app = read;
        ShareTexts(app, shared);
        auto key = labelKeys.constFind(app.Label);
        if (key == labelKeys.cend())
            key = labelKeys.insert(app.Label, NaturalSortKeyOfUtf8(st.Utf8(2)));
        share.Keys.push_back({*key, st.Int(4), share.Offset + at});
    }
}

void SortListShareKeys(ListShare &share, const AppRow *places)
{
    std::sort(share.Keys.begin(), share.Keys.end(),
              [places](const ListKey &a, const ListKey &b) { return ListKeyBefore(a, b, places); });
}

// Each database is read in one transaction: a statement outside one takes
// and drops the file's locks, two system calls each, for every row.
class ListRead
{
public:
    ListRead(Sqlite::Connection &main, StoreFieldsSource *play) : m_main(main), m_play(play)
    {
        m_main.BeginRead();
        if (m_play)
            m_play->BeginListRead();
    }
    ~ListRead()
    {
        try {
            if (m_play)
                m_play->EndListRead();
            m_main.EndRead();
        } catch (...) {
            // Ending a read cannot lose anything; the next statement reports a broken connection.
        }
    }
    ListRead(const ListRead &) = delete;
    ListRead &operator=(const ListRead &) = delete;

private:
    Sqlite::Connection &m_main;
    StoreFieldsSource *m_play;
};

// Tasks on threads of their own, each with a connection of its own whose read starts on
// the snapshot that main's read starts on: while a third connection holds the write lock,
// nothing commits between their starts. howMany, asked once main's read has begun, says
// how many tasks to run. When the lock cannot be had at once (a catalogue that may only be
// read, a writer at work) or a connection cannot begin its read, no task runs: the caller
// reads on main alone.
class SnapshotReaders
{
public:
    using Task = std::function<void(int index, Sqlite::Connection &conn)>;

    SnapshotReaders(Sqlite::Connection &main, const std::function<int()> &howMany, Task task)
        : m_task(std::move(task))
    {
        Sqlite::Connection lock;
        bool locked = false;
        try {
            lock.Open(main.FileName());
            locked = lock.TryBeginImmediate();
        } catch (const Sqlite::SqliteError &) {
            // Then main reads alone.
        }
        StartSnapshot(main);
        const int count = howMany();
        if (!locked || count <= 0)
            return;
        for (int i = 0; i < count; ++i)
            m_threads.emplace_back([this, i, count, file = main.FileName()] { Run(i, count, file); });
        std::unique_lock guard(m_mutex);
        m_changed.wait(guard, [&] { return m_ready + m_failed == count; });
        m_decided = true;
        m_started = m_failed == 0;
        guard.unlock();
        m_changed.notify_all();
        lock.Rollback();
        if (!m_started)
            Join();
    }
    ~SnapshotReaders() { Join(); }
    SnapshotReaders(const SnapshotReaders &) = delete;
    SnapshotReaders &operator=(const SnapshotReaders &) = delete;

    bool Started() const { return m_started; }

    // Waits for every task to end; the first failure of one is thrown again here.
    void Wait()
    {
        Join();
        if (m_failure)
            std::rethrow_exception(std::exchange(m_failure, nullptr));
    }

private:
    void Run(int index, int count, const QString &file)
    {
        Sqlite::Connection conn;
        bool began = true;
        try {
            conn.Open(file);
            conn.BeginRead();
            StartSnapshot(conn);
        } catch (...) {
            began = false;
        }
        {
            std::unique_lock guard(m_mutex);
            ++(began ? m_ready : m_failed);
            if (m_ready + m_failed == count)
                m_changed.notify_all();
            m_changed.wait(guard, [&] { return m_decided; });
            if (!m_started)
                return;
        }
        try {
            m_task(index, conn);
            conn.EndRead();
        } catch (...) {
            const std::lock_guard guard(m_mutex);
            if (!m_failure)
                m_failure = std::current_exception();
        }
    }

    void Join()
    {
        for (std::thread &thread : m_threads)
            thread.join();
        m_threads.clear();
    }

    Task m_task;
    std::vector<std::thread> m_threads;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_ready = 0;
    int m_failed = 0;
    bool m_decided = false;
    bool m_started = false;
    std::exception_ptr m_failure;
};

// A row of the first pass whose file is looked at: by its name in its folder, which is
// opened once for all its rows.
struct PresenceRow
{
    qint64 Id;
    qint64 Size;
    bool Stored;      // its presence flag
    bool AtPlace;
    FileSeen Seen;
    quint32 Folder;   // which folder of the pass: a path is its folder and its name
    int Fd;           // the folder open, AT_FDCWD when Name is the whole path, -1 when it cannot be
    QByteArray Name;  // NUL-terminated
    QByteArray Date;
    QString PackageName;
    QString Signer;
    qint32 Revision;
};

} // namespace

// A run of the list's rows in its order, told by id by the thread that steps through the
// sorted ids, then read, decided, given its store details and printed (when the list is
// printed) on a reader thread.
struct ListRun
{
    struct Entry
    {
        qint64 Id;
        qint32 RowNo;
    };
    std::vector<Entry> Entries;
    std::vector<AppRow> Rows;    // read, when the rows are visited
    QByteArray Printed;          // the rows printed, when they are printed
    std::exception_ptr Error;
    bool Ready = false;
};

namespace {

constexpr size_t ListRunRows = 256;
// Runs handed in and not yet handed on, at most: memory stays flat however long the list.
// While the first of them in order is read, the readers go on with the rest.
constexpr size_t ListRunsInFlight = 4 * ListRunReaders;

// Gives rows their store details. These belong to the package, and the rows of a package
// mostly come together: each run of them is looked up once.
class StoreDetailsOfRuns
{
public:
    explicit StoreDetailsOfRuns(StoreFieldsSource *play) : m_play(play) {}

    void Fill(AppRow &app)
    {
        if (!m_play)
            return;
        if (!m_store || m_store->PackageName != app.PackageName) {
            m_store.emplace();
            // A copy, not a share of the row's text, which a reader may fill anew for the next row.
            m_store->PackageName = QStringView(app.PackageName).toString();
            m_play->FillStoreFields(m_store->PackageName, *m_store);
        }
        CopyStoreFields(*m_store, app);
    }

private:
    StoreFieldsSource *m_play;
    std::optional<AppRow> m_store;
};

// The lookup of the rows of a run: all its ids at once, the places it leaves bound to none.
QString ListRunQuery()
{
    QString query = QStringLiteral("SELECT %1 FROM Apps WHERE Id IN (?").arg(QLatin1String(AppListColumns));
    for (size_t i = 1; i < ListRunRows; ++i)
        query += QLatin1String(", ?");
    return query + QLatin1Char(')');
}

// Reads the rows of runs on one connection of the list's snapshot.
class ListRunReader
{
public:
    ListRunReader(Sqlite::Connection &conn, const StatusBook &book, const Catalogue::ListPrint &print,
                  StoreFieldsSource *play)
        : m_st(conn.Prepare(ListRunQuery())), m_book(book), m_print(print), m_stores(play)
    {
    }

    void Read(ListRun &run)
    {
        const size_t count = run.Entries.size();
        // The rows come in the order SQLite finds them: each goes to its place in the run.
        m_places.clear();
        for (size_t i = 0; i < count; ++i)
            m_places.emplace_back(run.Entries[i].Id, i);
        std::sort(m_places.begin(), m_places.end());
        for (size_t i = 0; i < ListRunRows; ++i) {
            if (i < count)
                m_st.Bind(int(i + 1), m_places[i].first);
            else
                m_st.BindNull(int(i + 1));
        }
        std::vector<AppRow> &rows = m_print ? m_rows : run.Rows;
        if (rows.size() < count)
            rows.resize(count);
        size_t found = 0;
        while (m_st.Step()) {
            const qint64 id = m_st.Int(0);
            const auto place = std::lower_bound(m_places.cbegin(), m_places.cend(), std::pair{id, size_t(0)});
            if (place == m_places.cend() || place->first != id)
                continue;
            ReadListedRow(m_st, rows[place->second], m_scratch);
            ++found;
        }
        m_st.Reset();
        // The ids were read from the same snapshot: their rows are there.
        if (found != count)
            throw Sqlite::SqliteError(QStringLiteral("A listed row went missing during the list."));
        for (size_t i = 0; i < count; ++i) {
            AppRow &app = rows[i];
            m_book.Decide(app, run.Entries[i].Id, m_lookup);
            m_stores.Fill(app);
            app.RowNo = run.Entries[i].RowNo;
            if (m_print)
                m_print(app, run.Printed);
        }
    }

private:
    Sqlite::Statement m_st;
    const StatusBook &m_book;
    const Catalogue::ListPrint &m_print;
    StoreDetailsOfRuns m_stores;
    StatusBook::Lookup m_lookup;
    std::vector<std::pair<qint64, size_t>> m_places; // id and place in the run, by id
    std::vector<AppRow> m_rows;                      // a run's rows, when they are printed
    QString m_scratch;
};

// Hands runs to the reader threads and hands them on, read, in the order they came; with
// no readers, a run is read where it is handed in. Runs handed on are used again, so that
// their buffers are not made anew for every run.
class ListRunQueue
{
public:
    explicit ListRunQueue(std::function<void(ListRun &)> handOn) : m_handOn(std::move(handOn)) {}

    // On a reader thread: the next run to read, or none once the list ends.
    ListRun *Take()
    {
        std::unique_lock lock(m_mutex);
        m_toRead.wait(lock, [this] { return !m_pending.empty() || m_closed; });
        if (m_pending.empty())
            return nullptr;
        ListRun *run = m_pending.front();
        m_pending.pop_front();
        return run;
    }
    void Done(ListRun &run)
    {
        {
            const std::lock_guard lock(m_mutex);
            run.Ready = true;
        }
        m_read.notify_one();
    }
    // Ends the readers' waits; runs not yet read stay unread.
    void Close()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_closed = true;
            m_pending.clear();
        }
        m_toRead.notify_all();
    }

    // On the listing thread: an empty run to fill, and the run filled.
    std::unique_ptr<ListRun> NewRun()
    {
        if (m_spare.empty())
            return std::make_unique<ListRun>();
        std::unique_ptr<ListRun> run = std::move(m_spare.back());
        m_spare.pop_back();
        run->Entries.clear();
        run->Rows.clear();
        run->Printed.resize(0);
        run->Error = nullptr;
        run->Ready = false;
        return run;
    }
    void Hand(std::unique_ptr<ListRun> run, ListRunReader *here)
    {
        if (here) {
            here->Read(*run);
            m_handOn(*run);
            m_spare.push_back(std::move(run));
            return;
        }
        {
            const std::lock_guard lock(m_mutex);
            m_pending.push_back(run.get());
        }
        m_toRead.notify_one();
        m_inOrder.push_back(std::move(run));
        HandOnReady(ListRunsInFlight);
    }
    void Finish() { HandOnReady(0); }

private:
    // Hands on the first runs that are read, waiting for them while more than most are held.
    void HandOnReady(size_t most)
    {
        while (!m_inOrder.empty()) {
            ListRun &first = *m_inOrder.front();
            {
                std::unique_lock lock(m_mutex);
                if (m_inOrder.size() <= most && !first.Ready)
                    return;
                m_read.wait(lock, [&] { return first.Ready; });
            }
            if (first.Error)
                std::rethrow_exception(first.Error);
            m_handOn(first);
            m_spare.push_back(std::move(m_inOrder.front()));
            m_inOrder.pop_front();
        }
    }

    const std::function<void(ListRun &)> m_handOn;
    std::mutex m_mutex;
    std::condition_variable m_toRead; // the readers wait for runs
    std::condition_variable m_read;   // the listing thread waits for one read
    std::deque<ListRun *> m_pending;
    bool m_closed = false;
    // The listing thread's alone.
    std::deque<std::unique_ptr<ListRun>> m_inOrder;
    std::vector<std::unique_ptr<ListRun>> m_spare;
};

// Rows are looked at in batches of about this many: enough to share out among threads,
// few enough that memory stays flat.
constexpr qsizetype PresenceBatch = 8192;

} // namespace

QString Catalogue::AppListQuery(const FolderOptions &options)
{
    return QStringLiteral("SELECT %1 FROM Apps WHERE FileExists <> 0 AND ").arg(QLatin1String(AppListColumns))
        + FolderScope(QStringLiteral("FilePath"), options.IncludeSubfolders);
}

bool Catalogue::IsInCollection(const QString &folderText, const QString &filePath)
{
    // Only the levels below the listed folder count: surplus_files itself can still be listed.
    const QString level = QLatin1String(SurplusFolderName) + Separator;
    const QString inner = Separator + level;
    const QStringView below = QStringView(filePath).sliced(std::min(folderText.size(), filePath.size()));
    return !below.startsWith(level) && !below.contains(inner);
}

AppRows Catalogue::GetAppList(const FolderOptions &options)
{
    // Which files are present is told by the first pass of ForEachListedApp, one at a time.
    if (m_presence == Presence::Listed)
        return CollectListedApps(options);
    m_conn.CommitIfActive();
    const ListRead listRead(m_conn, m_play);
    // Shares of the ids, each read on a connection of its own when they can all be made
    // to start on this connection's snapshot (see ForEachListedApp); else one share, here.
    const QStringList parameters = AppListParameters(options);
    const QString scope = FolderScope(QStringLiteral("FilePath"), options.IncludeSubfolders);
    const QString folderText = FolderText(options.Folder);
    std::vector<ListShare> shares;
    std::promise<void> go;
    const std::shared_future<void> goes = go.get_future().share();
    std::atomic<bool> abandoned = false;
    // Made before the readers, so that it outlasts them whatever fails.
    AppRows list;
    AppRow *places = nullptr;
    const auto divide = [&] {
        const auto [first, last] = IdSpan(m_conn);
        const qint64 span = last - first + 1;
        const int readers = int(std::clamp<qint64>(span / RowsPerListReader, 1, ListReaders));
        shares.resize(size_t(readers));
        for (int i = 0; i < readers; ++i) {
            shares[size_t(i)].First = first + span * i / readers;
            shares[size_t(i)].Last = first + span * (i + 1) / readers - 1;
        }
        return readers > 1 ? readers : 0;
    };
    SnapshotReaders readers(m_conn, divide, [&](int index, Sqlite::Connection &conn) {
        ListShare &share = shares[size_t(index)];
        try {
            // Each share is read once, from end to end: pages kept would only add up.
            conn.Exec(QStringLiteral("PRAGMA cache_size=-256"));
            share.Counted.set_value(CountListShare(conn, scope, parameters, share));
        } catch (...) {
            share.Counted.set_exception(std::current_exception());
            return;
        }
        goes.wait();
        try {
            if (!abandoned)
                ReadListShareRows(conn, scope, parameters, folderText, share, places);
        } catch (...) {
            share.Read.set_exception(std::current_exception());
            throw;
        }
        share.Read.set_value();
        // While this thread sorts, the rows take their store details.
        SortListShareKeys(share, places);
    });
    // Whatever fails here, the readers are let go before they are waited for.
    bool goSet = false;
    const auto release = qScopeGuard([&] {
        if (!goSet) {
            abandoned = true;
            go.set_value();
        }
    });
    const bool alongside = readers.Started();
    if (!alongside) {
        shares.clear();
        shares.resize(1);
        shares.front().First = std::numeric_limits<qint64>::min();
        shares.front().Last = std::numeric_limits<qint64>::max();
        shares.front().Count = CountListShare(m_conn, scope, parameters, shares.front());
    }
    qsizetype total = 0;
    for (ListShare &share : shares) {
        if (alongside)
            share.Count = share.Counted.get_future().get();
        share.Offset = total;
        total += share.Count;
    }
    list.resize(total);
    places = list.data();
    goSet = true;
    go.set_value();
    if (!alongside) {
        ReadListShareRows(m_conn, scope, parameters, folderText, shares.front(), places);
        SortListShareKeys(shares.front(), places);
    }
    // Store details are looked up on this thread's connection, each share's as soon as it
    // is read, while the others are still read. Places of rows outside the collection take
    // them too, and are dropped.
    for (ListShare &share : shares) {
        if (alongside)
            share.Read.get_future().get();
        StoreDetailsOfRuns stores(m_play);
        for (qsizetype i = share.Offset; i < share.Offset + share.Count; ++i)
            stores.Fill(places[i]);
    }
    readers.Wait();
    // Each share's keys came sorted: they are merged.
    std::vector<ListKey> keys;
    keys.reserve(size_t(total));
    for (ListShare &share : shares) {
        const auto middle = keys.insert(keys.end(), std::make_move_iterator(share.Keys.begin()),
                                        std::make_move_iterator(share.Keys.end()));
        share.Keys = {};
        std::inplace_merge(keys.begin(), middle, keys.end(),
                           [places](const ListKey &a, const ListKey &b) { return ListKeyBefore(a, b, places); });
    }
    // The rows go to their places in the list where they are, one cycle of places at a time;
    // the places of rows outside the collection come last and are dropped.
    const size_t keptRows = keys.size();
    {
        std::vector<qsizetype> from(size_t(total), -1);
        std::vector<bool> taken(size_t(total), false);
        for (size_t i = 0; i < keptRows; ++i) {
            from[i] = keys[i].Row;
            taken[size_t(keys[i].Row)] = true;
        }
        keys = {};
        qsizetype spare = 0;
        for (size_t i = keptRows; i < size_t(total); ++i) {
            while (taken[size_t(spare)])
                ++spare;
            from[i] = spare++;
        }
        std::vector<bool> placed(size_t(total), false);
        for (qsizetype start = 0; start < total; ++start) {
            if (placed[size_t(start)])
                continue;
            AppRow held = std::move(list[start]);
            qsizetype at = start;
            while (from[size_t(at)] != start) {
                list[at] = std::move(list[from[size_t(at)]]);
                placed[size_t(at)] = true;
                at = from[size_t(at)];
            }
            list[at] = std::move(held);
            placed[size_t(at)] = true;
        }
    }
    list.resize(qsizetype(keptRows));
    DecideStatuses(list);
    for (qsizetype i = 0; i < list.size(); ++i)
        list[i].RowNo = qint32(i + 1);
    return list;
}

AppRows Catalogue::CollectListedApps(const FolderOptions &options)
{
    AppRows list;
    // The texts that repeat from row to row are kept once: a big list holds them many times.
    SharedTexts shared;
    ForEachListedApp(options, [&](const AppRow &row) {
        AppRow app = row;
        ShareTexts(app, shared);
        list.append(std::move(app));
    });
    return list;
}

QList<Catalogue::PathRange> Catalogue::SharesOfPaths(Sqlite::Connection &conn, const FolderOptions &options, int shares)
{
    // A range is told by row values, which compare a null file name with nothing: rows
    // without a name keep the pass in one share.
    const QList<PathRange> whole{PathRange{}};
    if (shares <= 1 || conn.QueryValue(QStringLiteral("SELECT EXISTS(SELECT 1 FROM Apps WHERE FileName IS NULL)")).toBool())
        return whole;
    // The paths of rows spread over the ids, in path order: the shares begin at some of
    // them, so that the rows of one path stay in one share. Ids are cheap to find; a
    // count of the folder's rows and their places would read the folder's rows once more.
    const auto [first, last] = IdSpan(conn);
    Sqlite::Statement st = conn.Prepare(QStringLiteral("SELECT FilePath, FileName FROM Apps WHERE Id >= ?3 AND ")
                                        + FolderScope(QStringLiteral("FilePath"), options.IncludeSubfolders)
                                        + QStringLiteral(" ORDER BY Id LIMIT 1"));
    std::vector<std::pair<QString, QString>> samples;
    constexpr int Samples = 256;
    for (int i = 0; i < Samples; ++i) {
        BindFolderScope(st, options);
        st.Bind(3, first + (last - first) * i / Samples);
        if (st.Step())
            samples.emplace_back(st.Text(0), st.Text(1));
        st.Reset();
    }
    // In SQL's order of the texts as they are bound: by their UTF-8 bytes.
    const auto bytes = [](const std::pair<QString, QString> &path) { return std::pair{path.first.toUtf8(), path.second.toUtf8()}; };
    std::sort(samples.begin(), samples.end(), [&](const auto &a, const auto &b) { return bytes(a) < bytes(b); });
    samples.erase(std::unique(samples.begin(), samples.end()), samples.end());
    if (qsizetype(samples.size()) < shares * 4)
        return whole;
    // Every share has both ends, the outer ones those of the folder and all below it, so
    // that each reads its part of the index alone.
    const QStringList bounds = AppListParameters({.Folder = options.Folder, .IncludeSubfolders = true});
    QList<PathRange> ranges;
    for (int i = 0; i < shares; ++i) {
        PathRange range;
        range.Shares = shares;
        range.Low = i > 0 ? samples[samples.size() * size_t(i) / size_t(shares)] : std::pair{bounds.at(0), QString()};
        range.High = i + 1 < shares ? samples[samples.size() * size_t(i + 1) / size_t(shares)]
                                    : std::pair{bounds.at(1), QString()};
        ranges << range;
    }
    return ranges;
}

Catalogue::ListPresence Catalogue::DecideListStatuses(Sqlite::Connection &conn, const FolderOptions &options,
                                                     StatusBook &book, const PathRange &range) const
{
    const QString folderText = FolderText(options.Folder);
    const auto keepFields = [&](qint64 id) { return KeepFieldsOf(conn, id); };
    // With a range the planner reads the index from one end of it to the other, kept off
    // the folder's own condition, which it would take instead.
    const QString scopeColumn = range.Low || range.High ? QStringLiteral("+FilePath") : QStringLiteral("FilePath");
    const QString inRange = QString(range.Low ? QStringLiteral(" AND (FilePath, FileName) >= (?3, ?4)") : QString())
                            + (range.High ? QStringLiteral(" AND (FilePath, FileName) < (?5, ?6)") : QString());
    const auto bindRange = [&](Sqlite::Statement &st) {
        if (range.Low) {
            st.Bind(3, range.Low->first);
            st.Bind(4, range.Low->second);
        }
        if (range.High) {
            st.Bind(5, range.High->first);
            st.Bind(6, range.High->second);
        }
    };
    const auto add = [&](const QString &packageName, const QString &signer, qint32 revision, qint64 id) {
        book.Add(packageName, signer, revision, id,
                 [&](qint64 kept) { return KeepsBefore(keepFields(id), keepFields(kept)); });
    };
    // The rows of one folder come together: what is told of the folder is told once.
    struct Folder
    {
        QByteArray Stored;        // FilePath as stored
        QByteArray Bytes;         // as a file name
        bool InCollection = false;
        quint32 Number = 0;       // counts the folders met
        int Fd = -2;              // open for the rows of the batch; -2 not yet, -1 cannot be
    } folder;
    const auto meet = [&](QByteArrayView filePath) {
        if (folder.Number == 0 || filePath != folder.Stored) {
            folder.Stored = filePath.toByteArray();
            folder.Bytes = TextBytes(filePath);
            folder.InCollection = IsInCollection(folderText, QString::fromUtf8(filePath));
            ++folder.Number;
            folder.Fd = -2;
        }
        return folder.InCollection;
    };

    ListPresence changes;
    if (m_presence != Presence::Listed) {
        Sqlite::Statement st = conn.Prepare(
            QStringLiteral("SELECT Id, PackageName, Signer, Revision, FilePath FROM Apps WHERE FileExists <> 0 AND ")
            + FolderScope(scopeColumn, options.IncludeSubfolders) + inRange);
        BindFolderScope(st, options);
        bindRange(st);
        QString packageName, signer;
        while (st.Step()) {
            if (!meet(st.Utf8(4)))
                continue;
            st.ReadText(1, packageName);
            st.ReadText(2, signer);
            add(packageName, signer, qint32(st.Int(3)), st.Int(0));
        }
        return changes;
    }

    // Presence as RefreshFileExists decides it, for the rows in scope alone: a row is
    // present when its file is at its place and no other row of its path fits it too.
    // Rows of one path are all in scope, and in path order they come one after the other.
    // A stat() by name in the open folder finds the file as one by its path would, without
    // walking the path again for each file. While the files of one batch are looked at on
    // helper threads, the next batch is read.
    struct Batch
    {
        std::vector<PresenceRow> Rows;
        std::vector<int> Fds; // the folders open for its rows
        ~Batch()
        {
            for (const int fd : Fds)
                ::close(fd);
        }
    };
    auto reading = std::make_unique<Batch>();
    std::unique_ptr<Batch> looking;
    // The rows of a batch in path order: the rows of one path are decided together.
    const auto settle = [&](Batch &batch) {
        std::vector<PresenceRow> &rows = batch.Rows;
        for (PresenceRow &row : rows)
            row.AtPlace = IsRowsFile(row.Seen, row.Size, row.Date);
        for (size_t first = 0; first < rows.size();) {
            const auto samePath = [&](const PresenceRow &row) {
                return row.Folder == rows[first].Folder && row.Name == rows[first].Name;
            };
            size_t end = first;
            int atPlace = 0;
            for (; end < rows.size() && samePath(rows[end]); ++end)
                atPlace += rows[end].AtPlace ? 1 : 0;
            for (size_t i = first; i < end; ++i) {
                const PresenceRow &row = rows[i];
                const bool present = row.AtPlace && atPlace == 1;
                if (present)
                    add(row.PackageName, row.Signer, row.Revision, row.Id);
                if (present && !row.Stored)
                    changes.Back << row.Id;
                else if (!present && row.Stored)
                    changes.Gone.insert(row.Id);
            }
            first = end;
        }
    };
    const qsizetype batchRows = PresenceBatch / range.Shares;
    reading->Rows.reserve(size_t(batchRows));
    // The files of a batch are looked at while the next is read; it is settled once the
    // next is handed over. Made after the batches, so that it ends before they do.
    InParallel helpers(range.Shares);
    const auto handOver = [&] {
        std::unique_ptr<Batch> seen = std::move(looking);
        if (seen)
            helpers.Wait();
        looking = std::move(reading);
        reading = std::make_unique<Batch>();
        reading->Rows.reserve(size_t(batchRows));
        folder.Fd = -2;
        Batch &batch = *looking;
        helpers.Start(qsizetype(batch.Rows.size()), [&batch](qsizetype i) {
            PresenceRow &row = batch.Rows[size_t(i)];
            if (row.Fd != -1)
                row.Seen = SeeFile(row.Fd, row.Name.constData());
        });
        if (seen)
            settle(*seen);
    };
    Sqlite::Statement st = conn.Prepare(
        QStringLiteral("SELECT Id, PackageName, Signer, Revision, FilePath, FileName, FileSize, FileDate, FileExists "
                       "FROM Apps WHERE ")
        + FolderScope(scopeColumn, options.IncludeSubfolders) + inRange
        + QStringLiteral(" ORDER BY FilePath, FileName"));
    BindFolderScope(st, options);
    bindRange(st);
    while (st.Step()) {
        const quint32 before = folder.Number;
        if (!meet(st.Utf8(4)))
            continue;
        // The name's bytes, read as the program reads the text.
        QByteArray name = TextBytes(st.Utf8(5));
        // A batch ends between two paths, so that the rows of a path are looked at together.
        std::vector<PresenceRow> &rows = reading->Rows;
        if (qsizetype(rows.size()) >= batchRows && (folder.Number != before || name != rows.back().Name))
            handOver();
        int fd = AT_FDCWD;
        if (folder.Bytes.endsWith('/')) {
            if (folder.Fd == -2) {
                folder.Fd = ::open(folder.Bytes.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
                if (folder.Fd >= 0)
                    reading->Fds.push_back(folder.Fd);
            }
            fd = folder.Fd;
        } else {
            name.prepend(folder.Bytes);
        }
        reading->Rows.push_back({st.Int(0), st.Int(6), st.Int(8) != 0, false, {}, folder.Number, fd, std::move(name),
                                 TextBytes(st.Utf8(7)), st.Text(1), st.Text(2), qint32(st.Int(3))});
    }
    handOver();
    helpers.Wait();
    settle(*looking);
    return changes;
}

void Catalogue::ForEachListedApp(const FolderOptions &options, const std::function<void(const AppRow &)> &visit)
{
    ListApps(options, {}, [&](ListRun &run) {
        for (const AppRow &app : run.Rows)
            visit(app);
    });
}

void Catalogue::PrintListedApps(const FolderOptions &options, const ListPrint &print,
                                const std::function<void(QByteArray &)> &write)
{
    ListApps(options, print, [&](ListRun &run) { write(run.Printed); });
}

void Catalogue::ListApps(const FolderOptions &options, const ListPrint &print,
                         const std::function<void(ListRun &)> &handOn)
{
    m_conn.CommitIfActive();
    // Every pass and every reader reads one snapshot.
    const ListRead listRead(m_conn, m_play);
    StatusBook book;
    ListPresence presence;
    // The first pass in shares of the paths, each with what it found, and the shares in the
    // order they ended.
    struct FirstPassShare
    {
        StatusBook Book;
        ListPresence Presence;
        std::exception_ptr Error;
    };
    std::vector<std::unique_ptr<FirstPassShare>> shares;
    std::mutex decidedMutex;
    std::condition_variable decidedChanged;
    std::vector<size_t> decided;
    // The sort in shares of the ids.
    std::vector<SortShare> sorts;
    ListRunQueue queue(handOn);
    // The rows of a sort share: of the folder (and below it, with their paths), present
    // as stored unless presence is told file by file.
    const QString sortQuery =
        QStringLiteral("SELECT Id, FileExists, IFNULL(CAST(Revision AS INTEGER), 0), Label%1 FROM Apps WHERE %2"
                       "Id BETWEEN ?3 AND ?4 AND ")
            .arg(options.IncludeSubfolders ? QStringLiteral(", FilePath") : QString(),
                 m_presence != Presence::Listed ? QStringLiteral("FileExists <> 0 AND ") : QString())
        + FolderScope(QStringLiteral("FilePath"), options.IncludeSubfolders);
    // The first pass, the sort and the readers of the rows run on connections of their own
    // when they can all be made to start on one snapshot; otherwise all of it runs here, one
    // after the other.
    QList<PathRange> ranges;
    int runReaders = 0;
    const auto howMany = [&] {
        const auto [first, last] = IdSpan(m_conn);
        const int hardware = int(std::max(1u, std::thread::hardware_concurrency()));
        const int readers = int(std::clamp<qint64>((last - first) / RowsPerListReader, 1, std::min(ListReaders, hardware)));
        ranges = SharesOfPaths(m_conn, options, readers);
        for (qsizetype i = 0; i < ranges.size(); ++i)
            shares.push_back(std::make_unique<FirstPassShare>());
        sorts = SortShares(first, last, readers);
        runReaders = int(std::clamp<qint64>((last - first) / RowsPerListReader, 1, std::min(ListRunReaders, hardware)));
        return int(ranges.size()) + readers + runReaders;
    };
    SnapshotReaders threads(m_conn, howMany, [&](int index, Sqlite::Connection &conn) {
        if (index < ranges.size()) {
            FirstPassShare &share = *shares[size_t(index)];
            try {
                // The rows are read once, in the order of an index.
                conn.Exec(QStringLiteral("PRAGMA cache_size=-256"));
                share.Presence = DecideListStatuses(conn, options, share.Book, ranges.at(index));
            } catch (...) {
                share.Error = std::current_exception();
            }
            {
                const std::lock_guard lock(decidedMutex);
                decided.push_back(size_t(index));
            }
            decidedChanged.notify_one();
            return;
        }
        if (index < ranges.size() + qsizetype(sorts.size())) {
            SortShare &sort = sorts[size_t(index - ranges.size())];
            try {
                conn.Exec(QStringLiteral("PRAGMA cache_size=-256"));
                Sqlite::Statement st = conn.Prepare(sortQuery);
                BindFolderScope(st, options);
                SortShareRows(st, options, sort, conn);
                sort.Sorted.set_value();
            } catch (...) {
                sort.Sorted.set_exception(std::current_exception());
            }
            return;
        }
        // A failure here is told with the runs, in their order.
        std::exception_ptr cannot;
        std::unique_ptr<StoreFieldsSource> play;
        std::optional<ListRunReader> reader;
        try {
            // Enough for the inner pages of the table, which every lookup goes through.
            conn.Exec(QStringLiteral("PRAGMA cache_size=-512"));
            if (m_play) {
                play = m_play->OpenAnother();
                play->BeginListRead();
            }
            reader.emplace(conn, book, print, play.get());
        } catch (...) {
            cannot = std::current_exception();
        }
        while (ListRun *run = queue.Take()) {
            try {
                if (cannot)
                    std::rethrow_exception(cannot);
                reader->Read(*run);
            } catch (...) {
                run->Error = std::current_exception();
            }
            queue.Done(*run);
        }
        if (play && !cannot)
            play->EndListRead();
    });
    // Whatever ends the list, the readers are let go before they are waited for.
    const auto release = qScopeGuard([&] { queue.Close(); });
    const bool alongside = threads.Started();
    if (!alongside) {
        const auto [first, last] = IdSpan(m_conn);
        sorts = SortShares(first, last, 1);
        Sqlite::Statement st = m_conn.Prepare(sortQuery);
        BindFolderScope(st, options);
        SortShareRows(st, options, sorts.front(), m_conn);
        presence = DecideListStatuses(m_conn, options, book, PathRange());
    }
    // The sorted shares are merged while the first pass goes on.
    if (alongside)
        for (SortShare &sort : sorts)
            sort.Sorted.get_future().get();
    const std::vector<SortedId> sorted = MergeSortShares(sorts, m_conn);
    sorts.clear();
    std::optional<ListRunReader> here;
    if (alongside) {
        // Each share is added as soon as it ends, and let go once it is: the books would
        // otherwise be held twice. The first is taken as it is.
        for (size_t taken = 0; taken < shares.size(); ++taken) {
            size_t index = 0;
            {
                std::unique_lock lock(decidedMutex);
                decidedChanged.wait(lock, [&] { return decided.size() > taken; });
                index = decided[taken];
            }
            std::unique_ptr<FirstPassShare> share = std::move(shares[index]);
            if (share->Error)
                std::rethrow_exception(share->Error);
            if (taken == 0) {
                book = std::move(share->Book);
                presence = std::move(share->Presence);
                continue;
            }
            book.Merge(share->Book, [&](qint64 row, qint64 kept) {
                return KeepsBefore(KeepFieldsOf(m_conn, row), KeepFieldsOf(m_conn, kept));
            });
            presence.Gone.unite(share->Presence.Gone);
            presence.Back << share->Presence.Back;
        }
    } else {
        here.emplace(m_conn, book, print, m_play);
    }
    const QSet<qint64> back(presence.Back.cbegin(), presence.Back.cend());
    qint32 rowNo = 0;
    std::unique_ptr<ListRun> run = queue.NewRun();
    for (const SortedId &row : sorted) {
        if (row.Stored ? presence.Gone.contains(row.Id) : !back.contains(row.Id))
            continue;
        run->Entries.push_back({row.Id, ++rowNo});
        if (run->Entries.size() == ListRunRows) {
            queue.Hand(std::move(run), here ? &*here : nullptr);
            run = queue.NewRun();
        }
    }
    if (!run->Entries.empty())
        queue.Hand(std::move(run), here ? &*here : nullptr);
    queue.Finish();
}

bool Catalogue::IsFolderUnchanged(const FolderOptions &options)
{
    return IsFolderUnchanged(options, SeeApkFiles(options));
}

bool Catalogue::IsFolderUnchanged(const FolderOptions &options, const SeenFiles &files)
{
    const QString &folder = options.Folder;
    const bool includeSubfolders = options.IncludeSubfolders;
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return false;
    // Each listed file needs exactly one present row that matches it.
    QHash<QString, int> rowsOf;
    for (auto it = files.cbegin(); it != files.cend(); ++it)
        rowsOf.insert(it.key(), 0);
    Sqlite::Statement st = m_conn.Prepare(
        QStringLiteral("SELECT FilePath, FileName, FileSize, FileDate, SigningSchemes IS NULL FROM Apps "
                       "WHERE FileExists <> 0 AND ")
        + FolderScope(QStringLiteral("FilePath"), includeSubfolders));
    BindFolderScope(st, options);
    const QString folderText = FolderText(folder);
    while (st.Step()) {
        if (!IsInCollection(folderText, st.Text(0)))
            continue;
        const QString path = st.Text(0) + st.Text(1);
        const auto it = rowsOf.find(path);
        if (it == rowsOf.end() || ++it.value() > 1)
            return false;
        const auto [size, modifiedMs] = files.value(path);
        if (!IsRowsFile(SeenFile(size, modifiedMs), st.Int(2), TextBytes(st.Utf8(3))) || st.Int(4) != 0)
            return false;
    }
    // A file without a row that is known not to be readable counts as catalogued.
    UnreadableFiles unreadable(m_conn);
    for (auto it = rowsOf.cbegin(); it != rowsOf.cend(); ++it) {
        if (it.value() != 1 && !(it.value() == 0 && unreadable.IsKnown(it.key())))
            return false;
    }
    return true;
}

QVector<Catalogue::PresenceChange> Catalogue::PresenceChanges()
{
    // In path order the rows of one path come one after the other (read from the stamps
    // index, so nothing is sorted): each path is decided as its last row is read.
    struct RowState
    {
        qint64 id;
        bool was;
        bool now;
    };
    QVector<PresenceChange> changes;
    std::vector<RowState> samePath;
    int atPlace = 0;
    const auto settle = [&] {
        for (const RowState &row : samePath) {
            // Two rows that both fit one file cannot be told apart without reading
            // it: neither stays, and the next scan reads the file and picks by its hash.
            const bool now = row.now && atPlace == 1;
            if (now != row.was)
                changes.append({row.id, now});
        }
        samePath.clear();
        atPlace = 0;
    };
    Sqlite::Statement st = m_conn.Prepare(
        QStringLiteral("SELECT FilePath, FileName, FileSize, FileDate, FileExists, Id FROM Apps ORDER BY FilePath, FileName"));
    QByteArray path;
    QByteArray previous;
    while (st.Step()) {
        // The path's bytes, read as the program reads the text.
        path = TextBytes(st.Utf8(0));
        path += TextBytes(st.Utf8(1));
        if (path != previous)
            settle();
        const bool now = IsRowsFile(SeeFile(AT_FDCWD, path.constData()), st.Int(2), TextBytes(st.Utf8(3)));
        atPlace += now ? 1 : 0;
        samePath.push_back({st.Int(5), st.Int(4) != 0, now});
        std::swap(path, previous);
    }
    settle();
    return changes;
}

void Catalogue::RefreshFileExists()
{
    m_conn.CommitIfActive();
    // A file moved or renamed outside the program and read again at its new
    // place leaves its old row behind: the row with the same content goes.
    // Written so that only the rows not present are visited (through the
    // presence index), each with one hash lookup: an IN list of every present
    // hash would read the whole table at each start.
    const QString purge = QStringLiteral("FROM Apps WHERE (FileExists IS NULL OR FileExists = 0) AND EXISTS "
                                         "(SELECT 1 FROM Apps B WHERE B.FileHash = Apps.FileHash AND B.FileExists <> 0)");
    // Nothing is written unless something changes, so a catalogue that may
    // only be read still opens. Looked at in one read transaction: one lock,
    // not one per statement.
    bool unchanged = false;
    {
        Sqlite::ReadTransaction read(m_conn);
        unchanged = PresenceChanges().isEmpty()
                    && m_conn.QueryValue(QStringLiteral("SELECT EXISTS(SELECT 1 ") + purge + QStringLiteral(")"))
                               .toLongLong() == 0;
        read.End();
    }
    if (unchanged)
        return;
    Sqlite::Transaction tx(m_conn);
    // Looked at again under the write lock: another program may have written meanwhile.
    const QVector<PresenceChange> changes = PresenceChanges();
    if (!changes.isEmpty()) {
        Sqlite::Statement upd = m_conn.Prepare(QStringLiteral("UPDATE Apps SET FileExists = ? WHERE Id = ?"));
        for (const PresenceChange &c : changes) {
            upd.Bind(1, qint64(c.Exists ? 1 : 0));
            upd.Bind(2, c.Id);
            upd.Step();
            upd.Reset();
        }
    }
    ExecSql(QStringLiteral("DELETE ") + purge);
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

bool Catalogue::RenameAppFile(qint64 id, const QString &currentPath, const QString &wantedPath, QString *newPath)
{
    const QFileInfo wanted(QDir::toNativeSeparators(wantedPath));
    const QString name = wanted.fileName();
    // A target without a file name would leave the file with a name of suffixes alone.
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    const QString d = FolderText(wanted.absolutePath());
    // The outermost folder made for the target, which an undo removes again.
    QString made;
    for (QString missing = QDir::cleanPath(d); !QFileInfo::exists(missing) && !missing.isEmpty();
         missing = QFileInfo(missing).path())
        made = missing;
    if (!QDir().mkpath(d))
        return false;
    // A copy to another file system cut short by a crash left its start
    // behind; the file it was made of is still at its old place.
    if (!m_sweptFolders.contains(d)) {
        RemovePartialCopies(d);
        m_sweptFolders.insert(d);
    }
    const QString current = QDir::cleanPath(QFileInfo(currentPath).absoluteFilePath());
    const QString wantedTarget = d + name;
    QString target;
    // Outside an operation the rename is one of its own, opened once a move is due.
    std::optional<JournalScope> own;
    qint64 step = 0;
    for (;;) {
        // The file's own name counts as free: a file already in place stays, so repeated
        // renames settle instead of trading suffixes.
        bool stays = false;
        target = FirstFreeName(wantedTarget, [&](const QString &path) {
            if (IsSameEntry(path, current) && PathTaken(current)) {
                stays = true;
                return false;
            }
            return PathTaken(path);
        });
        if (stays) {
            if (newPath)
                *newPath = current;
            return true;
        }
        if (m_operationDepth == 0)
            own.emplace(*this, JournalKind::Rename);
        step = journal().AddMove(m_operation, id, current, target, FileStamp::Of(current), made);
        const MoveResult moved = MoveFileNoReplace(current, target);
        if (moved == MoveResult::Moved)
            break;
        journal().DropMove(step);
        if (moved == MoveResult::Failed)
            return false;
        // Another file took the name meanwhile: look again.
    }
    JournalTestHookAfterMove();
    StoreRowPath(id, d, QFileInfo(target).fileName());
    journal().SetMoveState(step, JournalMove::State::Moved);
    if (newPath)
        *newPath = target;
    return true;
}

void Catalogue::StoreRowPath(qint64 id, const QString &folderText, const QString &fileName)
{
    Sqlite::Transaction tx(m_conn);
    {
        Sqlite::Statement update = m_conn.Prepare(QStringLiteral("UPDATE Apps SET FilePath = ?, FileName = ? WHERE Id = ?"));
        update.Bind(1, folderText);
        update.Bind(2, fileName);
        update.Bind(3, id);
        update.Step();
    }
    RetireOtherRows(folderText, fileName, id);
    tx.Commit();
}

bool Catalogue::MoveRowPath(qint64 id, const QString &from, const QString &to)
{
    const QFileInfo target(to);
    const QString folderText = FolderText(target.absolutePath());
    QString path;
    {
        Sqlite::Statement st = m_conn.Prepare(QStringLiteral("SELECT FilePath, FileName FROM Apps WHERE Id = ?"));
        st.Bind(1, id);
        if (!st.Step())
            return false;
        path = st.Text(0) + st.Text(1);
    }
    if (path == folderText + target.fileName())
        return true;
    // A row that names another file by now is another file's.
    if (path != QDir::cleanPath(QFileInfo(from).absoluteFilePath()))
        return false;
    StoreRowPath(id, folderText, target.fileName());
    return true;
}

Journal &Catalogue::journal()
{
    if (!m_journal)
        m_journal = std::make_unique<Journal>(m_workDir);
    return *m_journal;
}

void Catalogue::BeginOperation(JournalKind kind)
{
    if (m_operationDepth > 0) {
        ++m_operationDepth;
        return;
    }
    auto lock = std::make_unique<JournalLock>(m_workDir);
    if (!lock->IsHeld())
        throw JournalBusyError();
    m_operation = journal().Begin(kind);
    m_operationLock = std::move(lock);
    m_operationDepth = 1;
}

void Catalogue::EndOperation()
{
    if (m_operationDepth == 0 || --m_operationDepth > 0)
        return;
    const qint64 operation = std::exchange(m_operation, 0);
    // The lock goes after the entry is done, whatever happens to it.
    const std::unique_ptr<JournalLock> lock = std::move(m_operationLock);
    journal().Finish(operation);
}

JournalScope::~JournalScope()
{
    try {
        m_catalogue.EndOperation();
    } catch (const std::exception &) {
        // Left Running, it is put back at the next start: never a half-known state.
    }
}

namespace {

// QFile::moveToTrash, but false where there is no trash. Qt 6.4 falls back to "files"
// and "info" in the current folder when it cannot make one; a file sent there is put back.
bool MoveToTrash(const QString &path)
{
    QString inTrash;
    if (!QFile::moveToTrash(path, &inTrash))
        return false;
    QDir trash = QFileInfo(inTrash).dir();
    trash.cdUp();
    const QString name = trash.dirName();
    // $XDG_DATA_HOME/Trash, $topdir/.Trash-$uid or $topdir/.Trash/$uid.
    if (name == QLatin1String("Trash") || name.startsWith(QLatin1String(".Trash-"))
        || QFileInfo(trash.path()).dir().dirName() == QLatin1String(".Trash"))
        return true;
    if (!QFile::rename(inTrash, path))
        return false;
    QFile::remove(trash.filePath(QStringLiteral("info/") + QFileInfo(inTrash).fileName() + QStringLiteral(".trashinfo")));
    trash.rmdir(QStringLiteral("files"));
    trash.rmdir(QStringLiteral("info"));
    return false;
}

} // namespace

bool Catalogue::DeleteAppFile(qint64 id, Removal how)
{
    m_conn.CommitIfActive();
    Sqlite::Transaction tx(m_conn);
    QString path;
    {
        Sqlite::Statement st = m_conn.Prepare(QStringLiteral("SELECT FilePath, FileName, Id FROM Apps WHERE Id = ?"));
        st.Bind(1, id);
        if (!st.Step())
            return false;
        path = st.Text(0) + st.Text(1);
    }
    // moveToTrash also fails for a file that is gone: nothing is removed then either.
    const bool deleted = how == Removal::ToTrash ? MoveToTrash(path) : QFile::remove(path);
    if (deleted) {
        Sqlite::Statement remove = m_conn.Prepare(QStringLiteral("DELETE FROM Apps WHERE Id = ?"));
        remove.Bind(1, id);
        remove.Step();
    }
    tx.Commit();
    return deleted;
}

qint64 Catalogue::FindRowForFile(const QString &folderText, const QString &fileName, const QString &hash)
{
    Sqlite::Statement st = m_conn.Prepare(QStringLiteral(
        "SELECT Id, FilePath, FileName, FileSize, FileDate, FileExists FROM Apps WHERE FileHash = ? ORDER BY Id"));
    st.Bind(1, hash);
    qint64 moved = -1;
    while (st.Step()) {
        if (st.Text(1) == folderText && st.Text(2) == fileName)
            return st.Int(0);
        // A row whose file is still in its place belongs to a twin of this file.
        if (moved < 0 && (st.Int(5) == 0 || !IsFileAtPlace(st.Text(1) + st.Text(2), st.Int(3), st.Text(4))))
            moved = st.Int(0);
    }
    return moved;
}

BadgingRead BadgingRead::Of(const QString &filePath, const QStringList &lines, const FileStamp &stamp,
                            std::shared_ptr<const ExtractedBase> base, bool readSignature)
{
    BadgingRead read;
    read.Lines = lines;
    read.Facts = ParseApkFacts(lines);
    // Splits are not run through the tool: an ABI split's name tells its ABI.
    if (base)
        read.Facts = MergeApkFacts(read.Facts, {}, base->ApkNames);
    if (readSignature)
        read.Signature = ReadApkSignature(base ? base->Path() : filePath);
    read.Base = std::move(base);
    read.Stamp = stamp;
    read.Hash = FileHashText(filePath);
    read.Date = Catalogue::FileDateText(filePath);
    if (read.Date.isEmpty())
        read.Date = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    read.Size = QFileInfo(filePath).size();
    return read;
}

namespace {

// The icon entries a store takes the icon of a read file from: a bundle's are its base's.
IconChoice ChoiceOf(const BadgingRead &read, const QString &filePath, const QString &location, const BadgingInfo &info)
{
    return {location, info.IconsByDensity, read.Base ? filePath : QString()};
}

QString IconArchive(const BadgingRead &read, const QString &filePath)
{
    return read.Base ? read.Base->Path() : filePath;
}

} // namespace

void BadgingRead::PrepareIcon(IconStore &icons, const QString &filePath, const AaptTool &tool)
{
    const BadgingInfo info = ParseBadgingLines(Lines);
    if (!info.PackageName || info.PackageName->isEmpty() || !info.IconLocation || info.IconLocation->isEmpty())
        return;
    IconPackage = *info.PackageName;
    IconLocation = *info.IconLocation;
    Icon = std::make_shared<const PreparedIcon>(
        icons.PrepareIconFromApk(IconArchive(*this, filePath), ChoiceOf(*this, filePath, IconLocation, info), tool));
}

void Catalogue::StoreBadging(const QString &filePath, const QStringList &lines,
                                   const std::optional<FileStamp> &readStamp, const AaptTool &tool)
{
    const BadgingRead read = BadgingRead::Of(filePath, lines, readStamp.value_or(FileStamp()));
    // Hash, date and size were taken after the tool ran; the file must still be
    // the one it read, or the row would mix two files.
    if (readStamp && FileStamp::Of(filePath) != *readStamp)
        throw FileChangedError(QStringLiteral("%1 changed while it was being read").arg(filePath));
    StoreRead(filePath, read, tool);
}

void Catalogue::StoreBadging(const QString &filePath, const BadgingRead &read, const AaptTool &tool)
{
    // The stamp is the same only when the file was not touched since before
    // the tool ran, so hash, date and size are still the file's.
    if (FileStamp::Of(filePath) != read.Stamp)
        throw FileChangedError(QStringLiteral("%1 changed while it was being read").arg(filePath));
    StoreRead(filePath, read, tool);
}

void Catalogue::BeginStoreBatch()
{
    m_conn.BeginBatch();
    if (m_icons)
        m_icons->connection().BeginBatch();
}

void Catalogue::CommitStoreBatch()
{
    // The icons first: after a crash between the two, an icon without its row
    // is stored again when its file is read again, while a row without its
    // icon would stay so.
    if (m_icons)
        m_icons->connection().CommitBatch();
    m_conn.CommitBatch();
}

void Catalogue::EndStoreBatch()
{
    if (m_icons)
        m_icons->connection().EndBatch();
    m_conn.EndBatch();
}

void Catalogue::StoreRead(const QString &filePath, const BadgingRead &read, const AaptTool &tool)
{
    const QFileInfo fi(filePath);
    const QString &hash = read.Hash;
    const QString &date = read.Date;
    const qint64 size = read.Size;
    const QStringList &lines = read.Lines;
    const BadgingInfo info = ParseBadgingLines(lines);
    // Converted before anything is written: a bad version code stores neither row nor icon.
    std::optional<qint32> revision;
    if (info.Revision)
        revision = ParseVersionCode(*info.Revision, filePath);

    m_conn.CommitIfActive();
    Sqlite::Transaction tx(m_conn);
    const QString folderText = FolderText(fi.absolutePath());
    qint64 id = FindRowForFile(folderText, fi.fileName(), hash);
    QString iconLocation, packageName;
    if (id >= 0) {
        Sqlite::Statement st = m_conn.Prepare(QStringLiteral("SELECT IconLocation, PackageName FROM Apps WHERE Id = ?"));
        st.Bind(1, id);
        if (st.Step()) {
            iconLocation = st.Text(0);
            packageName = st.Text(1);
        }
    }
    // The columns to write: those of the file, and those that a line set.
    QStringList columns{QStringLiteral("FilePath"), QStringLiteral("FileName"), QStringLiteral("FileHash"),
                        QStringLiteral("FileSize"), QStringLiteral("FileExists"), QStringLiteral("FileDate"),
                        QStringLiteral("aapt")};
    QString aapt;
    for (const QString &line : lines)
        aapt += line + QStringLiteral("\r\n");
    // Bound as parameters: a long label or output is never copied into statement text.
    QVariantList values{folderText, fi.fileName(), hash, size, qint64(1), date, aapt};
    const auto set = [&](const char *column, const QVariant &value) {
        columns << QLatin1String(column);
        values << value;
    };
    if (info.PackageName) {
        packageName = *info.PackageName;
        set("PackageName", packageName);
        set("Version", *info.Version);
        set("Revision", qint64(*revision));
    }
    if (info.Label)
        set("Label", *info.Label);
    if (info.IconLocation) {
        iconLocation = *info.IconLocation;
        set("IconLocation", iconLocation);
    }
    const ApkFacts &facts = read.Facts;
    set("VersionCode", facts.VersionCode ? QVariant(*facts.VersionCode) : QVariant());
    set("MinSdk", qint64(facts.MinSdk));
    set("TargetSdk", qint64(facts.TargetSdk));
    set("Abis", ListText(facts.Abis));
    set("Permissions", ListText(facts.Permissions));
    set("Debuggable", qint64(facts.Debuggable ? 1 : 0));
    set("Signer", read.Signature.Signer);
    set("SigningSchemes", read.Signature.SchemeText());
    if (info.Widget)
        set("Widget", qint64(1));
    if (info.Wallpaper)
        set("Wallpaper", qint64(1));

    if (m_icons && !iconLocation.isEmpty() && !packageName.isEmpty()) {
        if (read.Icon && read.IconLocation == iconLocation && read.IconPackage == packageName)
            m_icons->StorePreparedIcon(packageName, *read.Icon);
        else
            m_icons->StoreIconFromApk(IconArchive(read, filePath), ChoiceOf(read, filePath, iconLocation, info),
                                      packageName, tool);
    }

    QString sql;
    if (id < 0) {
        sql = QStringLiteral("INSERT INTO Apps(%1) VALUES (%2)")
                  .arg(columns.join(QStringLiteral(", ")),
                       QStringList(columns.size(), QStringLiteral("?")).join(QStringLiteral(", ")));
    } else {
        sql = QStringLiteral("UPDATE Apps SET %1 = ? WHERE Id = ?").arg(columns.join(QStringLiteral(" = ?, ")));
        values << id;
    }
    {
        Sqlite::Statement write = m_conn.Prepare(sql);
        for (int i = 0; i < values.size(); ++i) {
            const QVariant &value = values.at(i);
            if (!value.isValid())
                write.BindNull(i + 1);
            else if (value.typeId() == QMetaType::QString)
                write.Bind(i + 1, value.toString());
            else
                write.Bind(i + 1, value.toLongLong());
        }
        write.Step();
    }
    if (id < 0)
        id = m_conn.LastInsertRowId();
    RetireOtherRows(folderText, fi.fileName(), id);
    tx.Commit();
}

void Catalogue::RetireOtherRows(const QString &folderText, const QString &fileName, qint64 id)
{
    // The path now holds the file of row id: rows of what it held before are gone from it.
    // "+FilePath" keeps the planner on the name index: on the path index this
    // would visit the whole folder for every file stored.
    Sqlite::CachedStatement retire(m_conn, QStringLiteral(
        "UPDATE Apps SET FileExists = 0 WHERE +FilePath = ? AND FileName = ? AND Id <> ? AND FileExists <> 0"));
    retire->Bind(1, folderText);
    retire->Bind(2, fileName);
    retire->Bind(3, id);
    retire->Step();
}
