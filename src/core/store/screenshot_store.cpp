/*
 * Keeps screenshots and their thumbnails as rows of one SQLite table, looked up by file name. A
 * download, a rotation or an import first gathers its bytes and then writes them in a transaction;
 * the first two then remake the thumbnail from the row just committed. JPEGs are turned by an
 * external program through temporary files, other kinds by the shared picture worker. The methods
 * share one connection, so a writer commits whatever transaction is still open before it begins
 * its own. The old folder's files are deleted only after the import has been committed.
 */
#include "store/screenshot_store.h"

#include "common/file_utils.h"
#include "common/image_type.h"
#include "common/picture_work.h"
#include "common/line_breaks.h"
#include "common/tool_runner.h"
#include "store/store_details.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Both markers take the same number, giving "_90x90". The suffix follows the whole file name,
// extension included, so the thumbnail of "a.png" is "a.png_90x90".
QString ThumbSuffix()
{
    return QStringLiteral("_%1x%1").arg(ScreenshotStore::ThumbSize);
}

// The bytes of a regular file, opened without following a link; nothing for a link, a folder,
// a device or a pipe. Other errors throw.
std::optional<QByteArray> ReadRegularFile(const QString &path)
{
    // O_NOFOLLOW makes a link in the last path component fail with ELOOP. O_NONBLOCK keeps a pipe
    // without a writer from blocking the open, and O_CLOEXEC keeps the descriptor out of programs
    // started meanwhile.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ELOOP)
            return std::nullopt;
        throw QuillboxError(QStringLiteral("Cannot read %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno))));
    }
    struct stat st;
    // The check is made on the open descriptor, not on the path, so the file tested is the file
    // read even if the path is replaced in between.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return std::nullopt;
    }
    QFile file;
    // Once open succeeds the QFile owns the descriptor and closes it; until then this function has
    // to close it on each way out.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        throw QuillboxError(QStringLiteral("Cannot read %1: %2").arg(path, file.errorString()));
    }
    QByteArray bytes = file.readAll();
    // readAll returns what it got before an error. Without this check a partly read file could be
    // imported as complete and then deleted.
    if (file.error() != QFileDevice::NoError)
        throw QuillboxError(QStringLiteral("Cannot read %1: %2").arg(path, file.errorString()));
    return bytes;
}

// Only absolute PATH entries are searched: a relative one (".", or an empty entry) would
// run whatever file of that name lies in the working directory.
QString JpegtranProgram()
{
    QStringList dirs;
    const QStringList entries = qEnvironmentVariable("PATH").split(QDir::listSeparator(), Qt::SkipEmptyParts);
    for (const QString &dir : entries)
        if (QDir::isAbsolutePath(dir))
            dirs << dir;
    // An empty list would make findExecutable fall back to the whole PATH.
    return dirs.isEmpty() ? QString() : QStandardPaths::findExecutable(QStringLiteral("jpegtran"), dirs);
}

// jpegtran on Linux takes one input file and writes to -outfile, so it cannot rewrite a file
// in place; a separate output also means a failed run never touches the input.
bool RunJpegtran(const QString &inputFile, const QString &outputFile, const QString &angle,
                 const CancelCheck &cancel)
{
    const QString program = JpegtranProgram();
    if (program.isEmpty())
        return false;
    ToolOptions options;
    options.timeoutMs = ScreenshotStore::JpegtranTimeoutMs;
    options.cancel = cancel;
    return RunTool(program, {QStringLiteral("-rotate"), angle, QStringLiteral("-outfile"), outputFile, inputFile}, options)
        .Succeeded();
}

// The turned JPEG, or nothing when jpegtran did not give a complete, decodable one.
QByteArray RotateJpeg(const QByteArray &bytes, bool clockwise, const CancelCheck &cancel)
{
    // The Xs are replaced by a unique part for each of the two files; QTemporaryFile deletes them
    // when the function returns, whichever way it ends.
    const QString pattern = QDir(QDir::tempPath()).filePath(QStringLiteral("quillbox-shot-XXXXXX.jpg"));
    QTemporaryFile input(pattern);
    QTemporaryFile output(pattern);
    // The flush brings the bytes out of Qt's buffer, so that the other process sees the whole
    // input. The output is opened only to create its file and obtain a name.
    if (!input.open() || input.write(bytes) != bytes.size() || !input.flush() || !output.open())
        throw QuillboxError(QStringLiteral("Cannot write a temporary file in %1").arg(QDir::tempPath()));
    input.close();
    output.close();
    // jpegtran counts its angle clockwise, so a quarter turn to the left is 270.
    if (!RunJpegtran(input.fileName(), output.fileName(), clockwise ? QStringLiteral("90") : QStringLiteral("270"),
                     cancel))
        return {};
    QFile result(output.fileName());
    if (!result.open(QIODevice::ReadOnly))
        return {};
    // Reading one byte past the limit tells a file of exactly 33554432 bytes, which is accepted,
    // from a larger one, without loading all of the latter.
    const QByteArray rotated = result.read(HttpClient::MaxImageSize + 1);
    // A successful exit is not enough: the result replaces the stored image, so it must also have
    // a JPEG's start and end and really decode.
    if (rotated.size() > HttpClient::MaxImageSize || DetectImageType(rotated) != ImageTypeJpeg
        || !Pictures().Decodes(rotated))
        return {};
    return rotated;
}

QByteArray RotatePicture(const QByteArray &bytes, bool clockwise)
{
    return Pictures().Turned(bytes, clockwise);
}

} // namespace

QString ScreenshotStore::MigrationNoticeText()
{
    return JoinLines({u"The Screenshot images will be migrated to the new database format.",
                      u"This operation could take a few minutes, depending on the size of the folder.",
                      u"Press OK to start."});
}

// The StoreDetails object is kept by reference and must outlive the store. For the folder "/data"
// the base path is "/data/Screenshots": the old folder bears that name, and the database is the
// same path with ".db3" added.
ScreenshotStore::ScreenshotStore(StoreDetails &play, const QString &folder, const QString &caFile)
    : m_play(play), m_http(QString::fromLatin1(StoreHost), caFile)
{
    const QString dir = folder.isEmpty() ? QDir::currentPath() : folder;
    m_basePath = QDir(dir).filePath(QStringLiteral("Screenshots"));
    OpenScreenshotDatabase(m_basePath + QStringLiteral(".db3"));
}

bool ScreenshotStore::HasOldScreenshotFolder() const
{
    const QFileInfo info(m_basePath);
    // isDir follows links and is true for a link to a folder, so the link has to be excluded
    // separately.
    return info.isDir() && !info.isSymLink();
}

void ScreenshotStore::OpenScreenshotDatabase(const QString &fileName)
{
    m_conn.Close();
    m_conn.Open(fileName);
    if (!IsCurrent())
        CreateSchema();
    // A positive cache_size counts pages, not bytes, and lasts only as long as the connection, so
    // it is set at each open.
    m_conn.Exec(QStringLiteral("PRAGMA cache_size=65536;"));
}

// Decides whether the schema step runs at open: a missing table, no version or a version other
// than DbVersion all lead there.
bool ScreenshotStore::IsCurrent()
{
    // sqlite_master also lists each index under its table's name; only tables count.
    const qint64 tables = m_conn.QueryValue(QStringLiteral(
        "SELECT COUNT(1) FROM sqlite_master WHERE type = 'table' AND name IN ('Screenshots', 'DbVersion')")).toLongLong();
    if (tables != 2)
        return false;
    const QVariant version = m_conn.QueryValue(QStringLiteral("SELECT Version FROM DbVersion"));
    return !version.isNull() && version.toLongLong() == DbVersion;
}

// Also runs on a database with another version number. Existing tables keep their rows and
// columns, and only what is missing is added. The single transaction keeps a half-made schema from
// being marked as current.
void ScreenshotStore::CreateSchema()
{
    Sqlite::Transaction tx(m_conn);
    m_conn.Exec(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS Screenshots( Id INTEGER PRIMARY KEY, FileName VARCHAR(100), PackageName VARCHAR(200), "
        "Screenshot BLOB, ScreenshotThumb BLOB, ImageType VARCHAR(5), IsOnGooglePlay BOOLEAN DEFAULT 0, "
        "DateCreated DATETIME DEFAULT CURRENT_TIMESTAMP);"));
    m_conn.Exec(QStringLiteral("CREATE TABLE IF NOT EXISTS DbVersion(Version INTEGER);"));
    // Emptying the table before the insert leaves exactly one version row, the one IsCurrent
    // reads.
    m_conn.Exec(QStringLiteral("DELETE FROM DbVersion;"));
    Sqlite::Statement version = m_conn.Prepare(QStringLiteral("INSERT INTO DbVersion(Version) VALUES (?);"));
    version.Bind(1, qint64(DbVersion));
    version.Step();
    // The index is not unique, so the database itself would accept two rows with one file name;
    // RotateScreenshot checks for that case.
    m_conn.Exec(QStringLiteral("CREATE INDEX IF NOT EXISTS IdxScreenshotsFileName ON Screenshots(FileName);"));
    m_conn.Exec(QStringLiteral("CREATE INDEX IF NOT EXISTS IdxScreenshotsPackageName ON Screenshots(PackageName);"));
    tx.Commit();
}

// Tells only that a row exists. Its image may still be NULL or unrecognised, in which case
// LoadScreenshot returns false for the same name.
bool ScreenshotStore::ScreenshotExists(const QString &fileName)
{
    Sqlite::Statement st = m_conn.Prepare(QStringLiteral("SELECT COUNT(*) FROM Screenshots WHERE FileName = ?"));
    st.Bind(1, fileName);
    return st.Step() && st.Int(0) > 0;
}

bool ScreenshotStore::DownloadScreenshot(const QString &fileName, const CancelCheck &cancel)
{
    // An empty name would match every link by its end.
    if (fileName.isEmpty())
        return false;
    QString link;
    if (!m_play.FindScreenshotLink(fileName, link))
        return false;
    QByteArray bytes;
    // The transfer and its retries come before the transaction, so the database is not held locked
    // during a slow download. Only a missing response is retried; an error page counts as an
    // answer and ends the loop.
    bool answered = false;
    // A cancelled transfer gets no further attempt.
    for (int attempt = 0; attempt < 3 && !answered && !IsCancelled(cancel); ++attempt)
        answered = m_http.GetBytes(link, bytes, HttpClient::MaxImageSize, cancel);
    // An error page or a cut-off transfer is not kept.
    const int type = answered ? DetectImageType(bytes) : int(ImageTypeNone);
    if (type == ImageTypeNone)
        return false;
    QString package;
    // The result is not tested: an image whose package is not found is stored all the same.
    m_play.FindScreenshotPackage(fileName, package);

    // SQLite does not nest transactions, so one left open on this connection must end before the
    // next begins.
    m_conn.CommitIfActive();
    Sqlite::Transaction tx(m_conn);
    // -1 stands for no row yet and selects INSERT below; otherwise the row found is updated and
    // keeps its Id and DateCreated.
    qint64 id = -1;
    {
        Sqlite::Statement st = m_conn.Prepare(
            QStringLiteral("SELECT FileName, PackageName, ImageType, Screenshot, Id FROM Screenshots WHERE FileName = ?"));
        st.Bind(1, fileName);
        if (st.Step())
            id = st.Int(4);
    }
    Sqlite::Statement write = m_conn.Prepare(
        id < 0 ? QStringLiteral("INSERT INTO Screenshots(FileName, PackageName, ImageType, Screenshot) VALUES (?, ?, ?, ?)")
               : QStringLiteral("UPDATE Screenshots SET FileName = ?, PackageName = ?, ImageType = ?, Screenshot = ? "
                                "WHERE Id = ?"));
    // Both statements take these four values in the same order, so the binds are shared. Only the
    // UPDATE has a fifth parameter, the Id.
    write.Bind(1, fileName);
    write.Bind(2, package);
    write.Bind(3, ImageTypeName(type));
    StreamToBlobField(write, 4, bytes);
    if (id >= 0)
        write.Bind(5, id);
    write.Step();
    tx.Commit();

    // This must follow the commit, since it reads the image back from the row and opens its own
    // transaction. Its failure does not undo the download.
    MakeThumbnail(fileName);
    return true;
}

bool ScreenshotStore::LoadBlob(const QString &column, const QString &fileName, QByteArray &out)
{
    // The column is one of the two image columns, named by the callers.
    Sqlite::Statement st = m_conn.Prepare(QStringLiteral("SELECT %1 FROM Screenshots WHERE FileName = ?").arg(column));
    st.Bind(1, fileName);
    if (!st.Step())
        return false;
    // A NULL field leaves the stream untouched, so without this the caller's earlier bytes could
    // pass for this row's image.
    out.clear();
    BlobFieldToStream(st, 0, out);
    return DetectImageType(out) != ImageTypeNone;
}

bool ScreenshotStore::LoadScreenshot(const QString &fileName, QByteArray &out)
{
    return LoadBlob(QStringLiteral("Screenshot"), fileName, out);
}

bool ScreenshotStore::LoadScreenshotThumb(const QString &fileName, QByteArray &out)
{
    return LoadBlob(QStringLiteral("ScreenshotThumb"), fileName, out);
}

// SQL parameters cannot stand for column names, so the name is put into the statement text; it
// must stay a constant of this code. Callers finish their reading and picture work first, which
// keeps the transaction short.
void ScreenshotStore::WriteBlob(const QString &column, qint64 id, const QByteArray &bytes)
{
    m_conn.CommitIfActive();
    Sqlite::Transaction tx(m_conn);
    Sqlite::Statement write = m_conn.Prepare(QStringLiteral("UPDATE Screenshots SET %1 = ? WHERE Id = ?").arg(column));
    StreamToBlobField(write, 1, bytes);
    write.Bind(2, id);
    write.Step();
    tx.Commit();
}

bool ScreenshotStore::MakeThumbnail(const QString &fileName)
{
    QByteArray bytes;
    qint64 id = -1;
    {
        Sqlite::Statement st = m_conn.Prepare(
            QStringLiteral("SELECT Screenshot, ScreenshotThumb, Id FROM Screenshots WHERE FileName = ?"));
        st.Bind(1, fileName);
        if (!st.Step() || !BlobFieldToStream(st, 0, bytes))
            return false;
        // The thumbnail is written back by Id, so it goes to the very row whose image was read,
        // even if another row has the same file name.
        id = st.Int(2);
    }
    // One box is asked for, so the list holds one picture, or none when the image does not decode.
    const QList<QByteArray> thumb = Pictures().Fitted(bytes, {QSize(ThumbSize, ThumbSize)}, "JPEG");
    if (thumb.isEmpty())
        return false;

    WriteBlob(QStringLiteral("ScreenshotThumb"), id, thumb.first());
    return true;
}

bool ScreenshotStore::RotateScreenshot(const QString &fileName, bool clockwise, const CancelCheck &cancel)
{
    QByteArray bytes;
    QString imageType;
    qint64 id = -1;
    bool hasImage = false;
    {
        Sqlite::Statement st = m_conn.Prepare(
            QStringLiteral("SELECT Screenshot, ImageType, Id FROM Screenshots WHERE FileName = ?"));
        st.Bind(1, fileName);
        if (!st.Step())
            return false;
        hasImage = BlobFieldToStream(st, 0, bytes);
        imageType = st.Text(1);
        id = st.Int(2);
        // A second row means the name is ambiguous, and neither is turned.
        if (st.Step())
            return false;
    }
    if (!hasImage)
        return false;
    // The stored ImageType chooses the way, not the bytes. A turned "GIF" row then holds PNG bytes
    // but is still marked "GIF", so its next turn goes through RotatePicture again.
    const QByteArray rotated = imageType == QLatin1String("JPG") ? RotateJpeg(bytes, clockwise, cancel)
                                                                 : RotatePicture(bytes, clockwise);
    if (rotated.isEmpty())
        return false;

    WriteBlob(QStringLiteral("Screenshot"), id, rotated);
    MakeThumbnail(fileName);
    return true;
}

// Works in three phases: list the files, import them in one transaction, then delete the files
// found to be stored and the folders left empty. The order matters, because a deleted file must
// already be in a committed row.
ScreenshotStore::MigrationResult ScreenshotStore::MigrateScreenshotFolder()
{
    MigrationResult result;
    // A link could lead anywhere; what it points at was not made by this program.
    if (!HasOldScreenshotFolder())
        return result;
    const QString suffix = ThumbSuffix();
    QStringList all;
    QSet<QString> thumbs;
    // Hidden files count; links are neither read nor entered.
    QDirIterator it(m_basePath, QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // Thumbnails are kept apart by full path, so each image can look up its own. One without
        // an image beside it is never imported and counts as kept.
        if (it.fileName().endsWith(suffix))
            thumbs.insert(path);
        else
            all << path;
    }
    // Directory order is not fixed. Sorting makes the outcome repeatable when two folders hold the
    // same name: "a/1.png" is imported and "b/1.png" is then compared with it.
    std::sort(all.begin(), all.end());

    // Files whose bytes the database holds under their name; only these may go.
    QStringList stored;
    const QDir base(m_basePath);
    m_conn.CommitIfActive();
    // Begun by hand because the error path below commits the rows read so far.
    m_conn.Begin();
    try {
        Sqlite::Statement insert = m_conn.Prepare(QStringLiteral(
            "INSERT INTO Screenshots(FileName, PackageName, Screenshot, ImageType, ScreenshotThumb) VALUES (?, ?, ?, ?, ?)"));
        Sqlite::Statement existing = m_conn.Prepare(
            QStringLiteral("SELECT Screenshot, ScreenshotThumb FROM Screenshots WHERE FileName = ?"));
        for (const QString &path : std::as_const(all)) {
            const std::optional<QByteArray> bytes = ReadRegularFile(path);
            if (!bytes)
                continue;
            const QFileInfo info(path);
            const QString name = info.fileName();
            const QString thumbPath = path + suffix;
            const std::optional<QByteArray> thumb =
                thumbs.contains(thumbPath) ? ReadRegularFile(thumbPath) : std::optional<QByteArray>();
            existing.Bind(1, name);
            // The lookup also sees rows inserted earlier in this loop, since they belong to the
            // same connection.
            const bool found = existing.Step();
            if (found) {
                // Imported before, or the same name from another package's folder: the file may
                // go only when it holds exactly the stored bytes.
                if (!existing.IsNull(0) && existing.Blob(0) == *bytes) {
                    stored << path;
                    if (thumb && !existing.IsNull(1) && existing.Blob(1) == *thumb)
                        stored << thumbPath;
                }
            }
            // SQLite refuses new bindings on a statement that has been stepped and not reset, so
            // this must happen before the next file's bind, on both paths.
            existing.Reset();
            if (found)
                continue;
            // The package is the folder's path below the base: "com.foo/1.png" gives "com.foo",
            // while a file directly in the base gives "." and so an empty package.
            QString package = QDir::toNativeSeparators(base.relativeFilePath(info.path()));
            if (package == QLatin1String("."))
                package.clear();
            insert.Bind(1, name);
            insert.Bind(2, package);
            StreamToBlobField(insert, 3, *bytes);
            // Bytes of no known kind are imported too, with an empty type name.
            insert.Bind(4, ImageTypeName(DetectImageType(*bytes)));
            if (thumb)
                StreamToBlobField(insert, 5, *thumb);
            else
                insert.BindNull(5);
            // Bindings survive a reset, so the NULL bound above for a missing thumbnail is what
            // stops the previous file's thumbnail from being stored again here.
            insert.Step();
            insert.Reset();
            ++result.Imported;
            stored << path;
            if (thumb)
                stored << thumbPath;
        }
    } catch (...) {
        // The rows read so far are kept; the folder stays whole for the next import.
        try {
            m_conn.Commit();
        } catch (...) {
            m_conn.Rollback();
        }
        throw;
    }
    // If this commit throws, no file has been deleted yet.
    m_conn.Commit();

    for (const QString &path : std::as_const(stored))
        QFile::remove(path);
    // With 3 images, 2 thumbnails and 4 paths stored, 3 + 2 - 4 = 1 file is kept.
    result.Kept = int(all.size() + thumbs.size() - stored.size());
    // Deepest folders first; rmdir removes only empty ones and never follows a link.
    QStringList folders;
    QDirIterator dirs(m_basePath, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::NoSymLinks,
                      QDirIterator::Subdirectories);
    while (dirs.hasNext())
        folders << dirs.next();
    // A folder's path is always longer than its parent's, so sorting by length puts children
    // first; the base folder is added last.
    std::sort(folders.begin(), folders.end(), [](const QString &a, const QString &b) { return a.size() > b.size(); });
    folders << m_basePath;
    for (const QString &folder : std::as_const(folders))
        ::rmdir(QFile::encodeName(folder).constData());
    result.FolderRemoved = !PathTaken(m_basePath);
    return result;
}

bool BlobFieldToStream(const Sqlite::Statement &statement, int column, QByteArray &stream)
{
    if (statement.IsNull(column))
        return false;
    stream = statement.Blob(column);
    return true;
}

bool StreamToBlobField(Sqlite::Statement &statement, int index, const QByteArray &stream)
{
    statement.Bind(index, stream);
    return true;
}

void ResizeImageStream(QByteArray &bytes, int width, int height)
{
    if (width < 1 || height < 1)
        return;
    // The caller's bytes are replaced only once a picture has come back.
    const QList<QByteArray> bmp = Pictures().Fitted(bytes, {QSize(width, height)}, "BMP");
    if (!bmp.isEmpty())
        bytes = bmp.first();
}

QString ScreenshotFileName(const QString &link)
{
    if (link.size() <= 10)
        return QString();
    const QString rest = link.mid(10);
    // Without a "/" nothing more is dropped.
    return rest.mid(rest.indexOf(QLatin1Char('/')) + 1);
}
