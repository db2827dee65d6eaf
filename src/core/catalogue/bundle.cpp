#include "catalogue/bundle.h"

#include "catalogue/badging.h"
#include "common/errors.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <set>
#include <tuple>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <zip.h>

namespace {

// manifest.json only points to the base: it is small, and a large one is no manifest.
const qint64 MaxManifestBytes = 1 << 20;
const qint64 CopyChunk = 1 << 20;

std::atomic<quint64> NextBaseNumber{0};

using Zip = std::unique_ptr<zip_t, decltype(&zip_discard)>;
using ZipFile = std::unique_ptr<zip_file_t, decltype(&zip_fclose)>;

// The archive at path; throws FileError with libzip's reason when it cannot be opened.
Zip OpenZip(const QString &path)
{
    // The reason is taken from the error libzip fills in, not from errno later:
    // by then another call may have set it, and a process out of descriptors
    // would read as a missing file.
    zip_error_t ze;
    zip_error_init(&ze);
    zip_source_t *source = zip_source_file_create(QFile::encodeName(path).constData(), 0, -1, &ze);
    zip_t *za = source ? zip_open_from_source(source, ZIP_RDONLY, &ze) : nullptr;
    if (!za) {
        if (source)
            zip_source_free(source);
        const QString reason = QString::fromUtf8(zip_error_strerror(&ze));
        zip_error_fini(&ze);
        throw FileError(QStringLiteral("%1 cannot be opened as a ZIP archive: %2").arg(path, reason));
    }
    zip_error_fini(&ze);
    return Zip(za, &zip_discard);
}

// The declared size of an entry; throws when it is unknown or past the limit.
zip_uint64_t DeclaredSize(zip_t *za, zip_uint64_t index, qint64 maxBytes, const QString &what)
{
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(za, index, 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE))
        throw FileError(QStringLiteral("%1: the size of the entry is unknown").arg(what));
    if (st.size > zip_uint64_t(maxBytes))
        throw FileError(QStringLiteral("%1 is larger than %2 bytes").arg(what).arg(maxBytes));
    return st.size;
}

// The bytes of a small entry; none when it is larger than maxBytes or of unknown size.
std::optional<QByteArray> ReadSmallEntry(zip_t *za, zip_uint64_t index, qint64 maxBytes, const QString &what)
{
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(za, index, 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE) || st.size > zip_uint64_t(maxBytes))
        return std::nullopt;
    ZipFile zf(zip_fopen_index(za, index, 0), &zip_fclose);
    if (!zf)
        throw FileError(QStringLiteral("%1 cannot be read").arg(what));
    QByteArray bytes(qsizetype(st.size), Qt::Uninitialized);
    zip_uint64_t done = 0;
    while (done < st.size) {
        const zip_int64_t n = zip_fread(zf.get(), bytes.data() + done, st.size - done);
        if (n <= 0)
            throw FileError(QStringLiteral("%1 cannot be read").arg(what));
        done += zip_uint64_t(n);
    }
    return bytes;
}

// The base's entry as manifest.json names it; empty when it names none.
QString ManifestBase(const QByteArray &json)
{
    const QJsonDocument doc = QJsonDocument::fromJson(json);
    const QJsonArray splits = doc.object().value(u"split_apks").toArray();
    for (const QJsonValue &split : splits) {
        const QJsonObject o = split.toObject();
        if (o.value(u"id").toString() == u"base")
            return o.value(u"file").toString();
    }
    return {};
}

bool HasSplitAttribute(const QStringList &lines)
{
    for (const QString &line : lines) {
        if (line.startsWith(u"package:"))
            return line.contains(u" split='");
    }
    return false;
}

bool ProcessAlive(qint64 pid)
{
    return pid > 0 && (::kill(pid_t(pid), 0) == 0 || errno == EPERM);
}

// The pid in a scratch folder's name as QTemporaryDir makes it ("<prefix><pid>-XXXXXX"), or -1.
qint64 ScratchOwnerPid(const QString &name, const QString &prefix)
{
    static const QRegularExpression pattern(QStringLiteral("^([0-9]{1,10})-[A-Za-z0-9]{6}$"));
    if (!name.startsWith(prefix))
        return -1;
    const QRegularExpressionMatch m = pattern.match(QStringView(name).mid(prefix.size()));
    return m.hasMatch() ? m.captured(1).toLongLong() : -1;
}

bool IsBaseFileName(const char *name)
{
    static const QRegularExpression pattern(QStringLiteral("^base-[0-9]+\\.apk$"));
    return pattern.match(QString::fromUtf8(name)).hasMatch();
}

// Removes a crashed scan's folder: only a real folder (never a link), of this user,
// private as this program makes it, and in it only the copied-out bases; anything
// else keeps the folder. Works through descriptors, so a folder swapped for a link
// meanwhile is not followed.
void RemoveStaleScratch(int parentFd, const QByteArray &name)
{
    const int fd = ::openat(parentFd, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() || (st.st_mode & 07777) != 0700) {
        ::close(fd);
        return;
    }
    DIR *d = ::fdopendir(fd);
    if (!d) {
        ::close(fd);
        return;
    }
    while (const dirent *e = ::readdir(d)) {
        if (!IsBaseFileName(e->d_name))
            continue;
        struct stat est;
        // unlinkat never follows a link: a link named like a base goes, its target stays.
        if (::fstatat(fd, e->d_name, &est, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISDIR(est.st_mode))
            ::unlinkat(fd, e->d_name, 0);
    }
    ::closedir(d);
    ::unlinkat(parentFd, name.constData(), AT_REMOVEDIR); // fails, harmlessly, unless empty now
}

} // namespace

// The room that the bases of one scan take in their folder, shared by the
// threads that copy them out.
class ScratchRoom
{
public:
    explicit ScratchRoom(const QString &path) : m_path(path) {}

    // Takes room for a base of bytes for the file at order, waiting while it does
    // not fit beside the others. The file the scan stores next never waits: what
    // holds the room are bases of later files, given back only after it is stored.
    // False when stopped while waiting; throws FileError when it would not fit alone.
    bool Take(qint64 bytes, int order, const QString &what, const std::function<bool()> &stopped)
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            const qint64 room = Room(lock);
            if (bytes > room)
                throw MomentaryFileError(QStringLiteral("%1 needs %2 bytes in the temporary folder %3, which has room for %4")
                                    .arg(what)
                                    .arg(bytes)
                                    .arg(m_path)
                                    .arg(room));
            if (m_taken + bytes <= room || order <= m_next) {
                m_taken += bytes;
                return true;
            }
            if (stopped())
                return false;
            m_changed.wait_for(lock, std::chrono::milliseconds(100));
        }
    }

    // Gives back the room of a base whose file is gone.
    void Give(qint64 bytes)
    {
        {
            const std::lock_guard lock(m_mutex);
            m_taken -= bytes;
        }
        m_changed.notify_all();
    }

    // Every file before order is stored.
    void Reach(int order)
    {
        {
            const std::lock_guard lock(m_mutex);
            m_next = std::max(m_next, order);
        }
        m_changed.notify_all();
    }

    // Writes up to n bytes to fd as write(2) does; what reaches the disk is counted
    // as the bases' own before the room is measured again.
    qint64 Write(int fd, const char *data, qint64 n)
    {
        BeginDiskChange();
        const ssize_t done = ::write(fd, data, size_t(n));
        const int error = errno;
        EndDiskChange(done > 0 ? qint64(done) : 0);
        errno = error;
        return qint64(done);
    }

    // Removes the file of a base that has written bytes on the disk.
    void Remove(const QString &path, qint64 written)
    {
        BeginDiskChange();
        QFile::remove(path);
        EndDiskChange(-written);
    }

private:
    // Half of what is free, counting what the bases hold as free: the rest is
    // left to the tools and to everyone else who uses the folder. Measured while
    // no base is being written or removed: a change under way would be counted
    // as free and as the bases' both, or as neither.
    qint64 Room(std::unique_lock<std::mutex> &lock)
    {
        ++m_measuring;
        m_disk.wait(lock, [this] { return m_changing == 0; });
        struct statvfs st;
        const bool measured = ::statvfs(QFile::encodeName(m_path).constData(), &st) == 0;
        const qint64 written = m_written;
        --m_measuring;
        m_disk.notify_all();
        if (!measured)
            return MaxScratchBytes;
        const qint64 free = qint64(st.f_bavail) * qint64(st.f_frsize);
        return std::min(MaxScratchBytes, (free + written) / 2);
    }

    // Changes wait for a measure that waits for them, so that measures come through.
    void BeginDiskChange()
    {
        std::unique_lock lock(m_mutex);
        m_disk.wait(lock, [this] { return m_measuring == 0; });
        ++m_changing;
    }

    void EndDiskChange(qint64 written)
    {
        {
            const std::lock_guard lock(m_mutex);
            m_written += written;
            --m_changing;
        }
        m_disk.notify_all();
    }

    const QString m_path;
    std::mutex m_mutex;
    std::condition_variable m_changed; // room given back, or the scan moved on
    std::condition_variable m_disk;    // a measure or a change of the disk ended
    qint64 m_taken = 0;                // room given to the bases
    qint64 m_written = 0;              // bytes the bases have on disk
    int m_next = 0;                    // the file the scan stores next
    int m_changing = 0;                // writes and removals of bases under way
    int m_measuring = 0;               // measures of the room waiting for them
};

ExtractedBase::ExtractedBase(const QString &path, std::shared_ptr<ScratchRoom> room, qint64 bytes)
    : m_path(path), m_room(std::move(room)), m_bytes(bytes)
{
}

ExtractedBase::~ExtractedBase()
{
    if (!m_room) {
        QFile::remove(m_path);
        return;
    }
    m_room->Remove(m_path, m_written);
    m_room->Give(m_bytes);
}

QString BundleScratch::FolderPrefix()
{
    return QStringLiteral("quillbox-bases-");
}

void BundleScratch::RemoveStale(const QString &parent)
{
    const QString where = parent.isEmpty() ? QDir::tempPath() : parent;
    if (where.isEmpty())
        return;
    // Folders of processes that are gone were left by a crash.
    const QDir dir(where);
    const int parentFd = ::open(QFile::encodeName(where).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parentFd >= 0) {
        const QStringList stale = dir.entryList({FolderPrefix() + u'*'}, QDir::AllEntries | QDir::System | QDir::Hidden);
        for (const QString &name : stale) {
            const qint64 pid = ScratchOwnerPid(name, FolderPrefix());
            if (pid > 0 && !ProcessAlive(pid))
                RemoveStaleScratch(parentFd, QFile::encodeName(name));
        }
        ::close(parentFd);
    }
}

BundleScratch::BundleScratch(const QString &parent)
{
    const QString where = parent.isEmpty() ? QDir::tempPath() : parent;
    // An empty path would be the current folder.
    if (where.isEmpty())
        throw QuillboxError(QStringLiteral("Cannot make a temporary folder: the system's temporary folder is not there"));
    RemoveStale(where);
    const QDir dir(where);
    m_dir = std::make_unique<QTemporaryDir>(dir.filePath(
        FolderPrefix() + QString::number(QCoreApplication::applicationPid()) + QStringLiteral("-XXXXXX")));
    if (!m_dir->isValid())
        throw QuillboxError(QStringLiteral("Cannot make a temporary folder in %1: %2").arg(where, m_dir->errorString()));
    m_path = m_dir->path();
    m_room = std::make_shared<ScratchRoom>(m_path);
}

BundleScratch::~BundleScratch() = default;

void BundleScratch::Reach(int order)
{
    m_room->Reach(order);
}

std::shared_ptr<ExtractedBase> BundleScratch::ExtractBase(const QString &bundle, const QString &aaptLocation,
                                                            int aaptTimeout, const CancelCheck &cancel,
                                                            const CancelCheck &abandon, int order,
                                                            const BundleLimits &limits)
{
    Zip za = OpenZip(bundle);

    const auto stopped = [&] { return IsCancelled(cancel) || IsCancelled(abandon); };
    qint64 copied = 0; // by all the entries copied out of this bundle
    const auto copyOut = [&](zip_uint64_t index, const QString &entry) -> std::shared_ptr<ExtractedBase> {
        const QString what = QStringLiteral("The base %1 of %2").arg(entry, bundle);
        const zip_uint64_t size = DeclaredSize(za.get(), index, limits.MaxBaseBytes, what);
        if (copied + qint64(size) > limits.MaxCopiedBytes)
            throw FileError(QStringLiteral("Looking for the base of %1 would copy out more than %2 bytes")
                                .arg(bundle)
                                .arg(limits.MaxCopiedBytes));
        ZipFile zf(zip_fopen_index(za.get(), index, 0), &zip_fclose);
        if (!zf)
            throw FileError(QStringLiteral("%1 cannot be read: %2").arg(what, QString::fromUtf8(zip_strerror(za.get()))));
        if (!m_room->Take(qint64(size), order, what, stopped))
            return nullptr;
        copied += qint64(size);
        auto base = std::make_shared<ExtractedBase>(
            QDir(m_path).filePath(QStringLiteral("base-%1.apk").arg(NextBaseNumber.fetch_add(1))), m_room,
            qint64(size));
        // A base that cannot be written (a full disk) fails its bundle; the scan goes on.
        const auto cannotWrite = [&](int error) {
            return MomentaryFileError(QStringLiteral("Cannot write %1: %2")
                                 .arg(base->Path(), QString::fromLocal8Bit(std::strerror(error))));
        };
        const int fd = ::open(QFile::encodeName(base->Path()).constData(),
                              O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0)
            throw cannotWrite(errno);
        struct CloseFile
        {
            int Fd;
            ~CloseFile()
            {
                if (Fd >= 0)
                    ::close(Fd);
            }
        } file{fd};
        QByteArray chunk(qsizetype(CopyChunk), Qt::Uninitialized);
        // Counted as it comes: an entry that holds more than it declares is refused.
        zip_uint64_t done = 0;
        for (;;) {
            if (stopped())
                return nullptr;
            const zip_int64_t n = zip_fread(zf.get(), chunk.data(), zip_uint64_t(chunk.size()));
            if (n < 0)
                throw FileError(QStringLiteral("%1 is damaged: %2").arg(what, QString::fromUtf8(zip_file_strerror(zf.get()))));
            if (n == 0)
                break;
            done += zip_uint64_t(n);
            if (done > size || done > zip_uint64_t(limits.MaxBaseBytes))
                throw FileError(QStringLiteral("%1 holds more than it declares").arg(what));
            // A short write sets no error: the write after it tells why, and one
            // that writes nothing at all is a full disk.
            for (qint64 at = 0; at < n;) {
                const qint64 wrote = m_room->Write(fd, chunk.constData() + at, n - at);
                if (wrote < 0 && errno == EINTR)
                    continue;
                if (wrote < 0)
                    throw cannotWrite(errno);
                if (wrote == 0)
                    throw cannotWrite(ENOSPC);
                base->m_written += wrote;
                at += wrote;
            }
        }
        if (done != size)
            throw FileError(QStringLiteral("%1 is cut off").arg(what));
        file.Fd = -1;
        if (::close(fd) != 0)
            throw cannotWrite(errno);
        return base;
    };

    const zip_int64_t count = zip_get_num_entries(za.get(), 0);
    QStringList apkNames;
    for (zip_int64_t i = 0; i < count; ++i) {
        const char *raw = zip_get_name(za.get(), zip_uint64_t(i), 0);
        const QString name = raw ? QString::fromUtf8(raw) : QString();
        if (name.endsWith(u".apk", Qt::CaseInsensitive))
            apkNames << name.mid(name.lastIndexOf(u'/') + 1);
    }
    const auto named = [&](std::shared_ptr<ExtractedBase> base) {
        if (base)
            base->ApkNames = apkNames;
        return base;
    };
    const auto locate = [&](const QString &name) -> zip_int64_t {
        return zip_name_locate(za.get(), name.toUtf8().constData(), 0);
    };
    if (const zip_int64_t index = locate(QStringLiteral("base.apk")); index >= 0)
        return named(copyOut(zip_uint64_t(index), QStringLiteral("base.apk")));
    if (const zip_int64_t index = locate(QStringLiteral("manifest.json")); index >= 0) {
        // A large one is no manifest: the base is then found by its badging.
        const std::optional<QByteArray> manifest = ReadSmallEntry(
            za.get(), zip_uint64_t(index), MaxManifestBytes, QStringLiteral("manifest.json of %1").arg(bundle));
        const QString baseName = manifest ? ManifestBase(*manifest) : QString();
        if (!baseName.isEmpty()) {
            const zip_int64_t baseIndex = locate(baseName);
            if (baseIndex < 0)
                throw FileError(QStringLiteral("%1 has no entry %2, the base its manifest.json names").arg(bundle, baseName));
            return named(copyOut(zip_uint64_t(baseIndex), baseName));
        }
    }
    // Else the one APK that is not a split.
    std::shared_ptr<ExtractedBase> found;
    int apks = 0;
    int tried = 0;
    // Entries of the same size and CRC hold the same bytes (several central
    // entries may point at one): each is read once.
    std::set<std::tuple<zip_uint64_t, zip_uint32_t>> seen;
    for (zip_int64_t i = 0; i < count; ++i) {
        const char *raw = zip_get_name(za.get(), zip_uint64_t(i), 0);
        const QString name = raw ? QString::fromUtf8(raw) : QString();
        if (!name.endsWith(u".apk", Qt::CaseInsensitive))
            continue;
        ++apks;
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(za.get(), zip_uint64_t(i), 0, &st) == 0
            && (st.valid & (ZIP_STAT_SIZE | ZIP_STAT_CRC)) == (ZIP_STAT_SIZE | ZIP_STAT_CRC)
            && !seen.insert({st.size, st.crc}).second)
            continue;
        if (++tried > limits.MaxApksTried)
            throw FileError(QStringLiteral("%1 holds more than %2 APKs: too many to look for its base among")
                                .arg(bundle)
                                .arg(limits.MaxApksTried));
        std::shared_ptr<ExtractedBase> candidate = copyOut(zip_uint64_t(i), name);
        if (!candidate)
            return nullptr;
        QStringList lines = RunBadging(aaptLocation, candidate->Path(), aaptTimeout, cancel, abandon);
        if (stopped())
            return nullptr;
        if (lines.isEmpty() || HasSplitAttribute(lines))
            continue;
        if (found)
            throw FileError(QStringLiteral("%1 holds more than one APK that is not a split").arg(bundle));
        candidate->Lines = std::move(lines);
        found = std::move(candidate);
    }
    if (!found)
        throw FileError(apks == 0 ? QStringLiteral("%1 holds no APK").arg(bundle)
                                   : QStringLiteral("%1 holds no base APK").arg(bundle));
    return named(std::move(found));
}
