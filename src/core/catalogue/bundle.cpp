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

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

namespace {

// manifest.json only points to the base: it is small, and a large one is no manifest.
const qint64 MaxManifestBytes = 1 << 20;
const qint64 CopyChunk = 1 << 20;

std::atomic<quint64> NextBaseNumber{0};

using Zip = std::unique_ptr<zip_t, decltype(&zip_discard)>;
using ZipFile = std::unique_ptr<zip_file_t, decltype(&zip_fclose)>;

QString ZipErrorText(int code)
{
    zip_error_t ze;
    zip_error_init_with_code(&ze, code);
    const QString text = QString::fromUtf8(zip_error_strerror(&ze));
    zip_error_fini(&ze);
    return text;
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

QByteArray ReadSmallEntry(zip_t *za, zip_uint64_t index, const QString &what)
{
    const zip_uint64_t size = DeclaredSize(za, index, MaxManifestBytes, what);
    ZipFile zf(zip_fopen_index(za, index, 0), &zip_fclose);
    if (!zf)
        throw FileError(QStringLiteral("%1 cannot be read").arg(what));
    QByteArray bytes(qsizetype(size), Qt::Uninitialized);
    zip_uint64_t done = 0;
    while (done < size) {
        const zip_int64_t n = zip_fread(zf.get(), bytes.data() + done, size - done);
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

ExtractedBase::~ExtractedBase()
{
    QFile::remove(m_path);
}

QString BundleScratch::FolderPrefix()
{
    return QStringLiteral("quillbox-bases-");
}

BundleScratch::BundleScratch(const QString &parent)
{
    const QString where = parent.isEmpty() ? QDir::tempPath() : parent;
    // An empty path would be the current folder.
    if (where.isEmpty())
        throw QuillboxError(QStringLiteral("Cannot make a temporary folder: the system's temporary folder is not there"));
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
    m_dir = std::make_unique<QTemporaryDir>(dir.filePath(
        FolderPrefix() + QString::number(QCoreApplication::applicationPid()) + QStringLiteral("-XXXXXX")));
    if (!m_dir->isValid())
        throw QuillboxError(QStringLiteral("Cannot make a temporary folder in %1: %2").arg(where, m_dir->errorString()));
    m_path = m_dir->path();
}

BundleScratch::~BundleScratch() = default;

std::shared_ptr<ExtractedBase> BundleScratch::ExtractBase(const QString &bundle, const QString &aaptLocation,
                                                            int aaptTimeout, const CancelCheck &cancel,
                                                            const CancelCheck &abandon, qint64 maxBytes)
{
    int code = 0;
    Zip za(zip_open(QFile::encodeName(bundle).constData(), ZIP_RDONLY, &code), &zip_discard);
    if (!za)
        throw FileError(QStringLiteral("%1 cannot be opened as a ZIP archive: %2").arg(bundle, ZipErrorText(code)));

    const auto stopped = [&] { return IsCancelled(cancel) || IsCancelled(abandon); };
    const auto copyOut = [&](zip_uint64_t index, const QString &entry) -> std::shared_ptr<ExtractedBase> {
        const QString what = QStringLiteral("The base %1 of %2").arg(entry, bundle);
        const zip_uint64_t size = DeclaredSize(za.get(), index, maxBytes, what);
        ZipFile zf(zip_fopen_index(za.get(), index, 0), &zip_fclose);
        if (!zf)
            throw FileError(QStringLiteral("%1 cannot be read: %2").arg(what, QString::fromUtf8(zip_strerror(za.get()))));
        auto base = std::make_shared<ExtractedBase>(
            QDir(m_path).filePath(QStringLiteral("base-%1.apk").arg(NextBaseNumber.fetch_add(1))));
        QFile out(base->Path());
        if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            throw QuillboxError(QStringLiteral("Cannot write %1: %2").arg(base->Path(), out.errorString()));
        out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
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
            if (done > size || done > zip_uint64_t(maxBytes))
                throw FileError(QStringLiteral("%1 holds more than it declares").arg(what));
            if (out.write(chunk.constData(), n) != n)
                throw QuillboxError(QStringLiteral("Cannot write %1: %2").arg(base->Path(), out.errorString()));
        }
        if (done != size)
            throw FileError(QStringLiteral("%1 is cut off").arg(what));
        if (!out.flush())
            throw QuillboxError(QStringLiteral("Cannot write %1: %2").arg(base->Path(), out.errorString()));
        return base;
    };

    const zip_int64_t count = zip_get_num_entries(za.get(), 0);
    const auto locate = [&](const QString &name) -> zip_int64_t {
        return zip_name_locate(za.get(), name.toUtf8().constData(), 0);
    };
    if (const zip_int64_t index = locate(QStringLiteral("base.apk")); index >= 0)
        return copyOut(zip_uint64_t(index), QStringLiteral("base.apk"));
    if (const zip_int64_t index = locate(QStringLiteral("manifest.json")); index >= 0) {
        const QString named = ManifestBase(
            ReadSmallEntry(za.get(), zip_uint64_t(index), QStringLiteral("manifest.json of %1").arg(bundle)));
        if (!named.isEmpty()) {
            const zip_int64_t baseIndex = locate(named);
            if (baseIndex < 0)
                throw FileError(QStringLiteral("%1 has no entry %2, the base its manifest.json names").arg(bundle, named));
            return copyOut(zip_uint64_t(baseIndex), named);
        }
    }
    // Else the one APK that is not a split.
    std::shared_ptr<ExtractedBase> found;
    int apks = 0;
    for (zip_int64_t i = 0; i < count; ++i) {
        const char *raw = zip_get_name(za.get(), zip_uint64_t(i), 0);
        const QString name = raw ? QString::fromUtf8(raw) : QString();
        if (!name.endsWith(u".apk", Qt::CaseInsensitive))
            continue;
        ++apks;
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
    return found;
}
