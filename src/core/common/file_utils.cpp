#include "common/file_utils.h"

#include "common/text.h"

#include <QFile>
#include <QFileInfo>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#ifndef RENAME_NOREPLACE
#define RENAME_NOREPLACE (1 << 0)
#endif

namespace {

// A copy in the making has a name of this form in its target's folder, so
// that a copy cut short (a crash, a kill, a full disk) never stands under a
// real name; the copying program holds a lock on it until it is in place.
const char PartialCopyPrefix[] = ".quillbox-copy-";
const int PartialCopyRandomLength = 6; // mkstemp's XXXXXX

bool IsPartialCopyName(const char *name)
{
    const size_t prefix = sizeof PartialCopyPrefix - 1;
    if (std::strncmp(name, PartialCopyPrefix, prefix) != 0 || std::strlen(name) != prefix + PartialCopyRandomLength)
        return false;
    for (const char *c = name + prefix; *c; ++c) {
        if (!std::isalnum(static_cast<unsigned char>(*c)))
            return false;
    }
    return true;
}

bool SyncFolder(const QByteArray &folder)
{
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

// Puts the finished copy under the target name, never over another file.
MoveResult PlaceCopy(const QByteArray &copy, const QByteArray &target)
{
    if (::renameat2(AT_FDCWD, copy.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
        return MoveResult::Moved;
    if (errno == EEXIST)
        return MoveResult::TargetExists;
    if (errno != EINVAL && errno != ENOSYS)
        return MoveResult::Failed;
    if (::link(copy.constData(), target.constData()) != 0)
        return errno == EEXIST ? MoveResult::TargetExists : MoveResult::Failed;
    ::unlink(copy.constData());
    return MoveResult::Moved;
}

MoveResult CopyThenRemove(const QString &source, const QString &target)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return MoveResult::Failed;
    if (PathTaken(target))
        return MoveResult::TargetExists;
    const QByteArray folder = QFile::encodeName(QFileInfo(target).absolutePath());
    QByteArray copy = folder + '/' + PartialCopyPrefix + QByteArray(PartialCopyRandomLength, 'X');
    const int fd = ::mkostemp(copy.data(), O_CLOEXEC);
    if (fd < 0)
        return MoveResult::Failed;
    QFile out;
    if (!out.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        ::unlink(copy.constData());
        return MoveResult::Failed;
    }
    // Held until the copy is in place (or gone): a leftover that nobody holds
    // is what a copy cut short left behind.
    bool ok = ::flock(fd, LOCK_EX) == 0;
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    while (ok) {
        const qint64 n = in.read(buffer.data(), buffer.size());
        if (n < 0) { ok = false; break; }
        if (n == 0) break;
        if (out.write(buffer.constData(), n) != n) { ok = false; break; }
    }
    // The copy keeps the source's times, so a later scan sees the same file date.
    struct stat st;
    ok = ok && out.flush() && ::fstat(in.handle(), &st) == 0;
    if (ok) {
        const struct timespec times[2] = {st.st_atim, st.st_mtim};
        ok = ::futimens(fd, times) == 0 && ::fchmod(fd, st.st_mode & 07777) == 0;
    }
    // On the disk before it takes the name: a crash then leaves the whole
    // file or none under the target name.
    ok = ok && ::fsync(fd) == 0;
    struct stat written;
    ok = ok && ::fstat(fd, &written) == 0 && written.st_size == st.st_size;
    const MoveResult placed = ok ? PlaceCopy(copy, QFile::encodeName(target)) : MoveResult::Failed;
    if (placed != MoveResult::Moved) {
        ::unlink(copy.constData());
        return placed;
    }
    // The new name on the disk too before the source goes.
    SyncFolder(folder);
    out.close();
    in.close();
    if (!QFile::remove(source)) {
        // Keep one copy only: the source could not go, so the copy goes.
        QFile::remove(target);
        return MoveResult::Failed;
    }
    return MoveResult::Moved;
}

// The length of the well-formed UTF-8 sequence at i, or 0 when there is none.
qsizetype Utf8SequenceAt(const QByteArray &bytes, qsizetype i)
{
    const auto byte = [&](qsizetype k) { return uchar(bytes.at(k)); };
    const uchar lead = byte(i);
    if (lead < 0x80)
        return 1;
    qsizetype length;
    char32_t code;
    if (lead >= 0xC2 && lead <= 0xDF) { length = 2; code = lead & 0x1F; }
    else if (lead >= 0xE0 && lead <= 0xEF) { length = 3; code = lead & 0x0F; }
    else if (lead >= 0xF0 && lead <= 0xF4) { length = 4; code = lead & 0x07; }
    else return 0;
    if (i + length > bytes.size())
        return 0;
    for (qsizetype k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80)
            return 0;
        code = (code << 6) | (byte(i + k) & 0x3F);
    }
    if ((length == 3 && (code < 0x800 || (code >= 0xD800 && code <= 0xDFFF)))
        || (length == 4 && (code < 0x10000 || code > 0x10FFFF)))
        return 0;
    return length;
}

} // namespace

bool IsValidUtf8(const QByteArray &bytes)
{
    for (qsizetype i = 0; i < bytes.size();) {
        const qsizetype n = Utf8SequenceAt(bytes, i);
        if (n == 0)
            return false;
        i += n;
    }
    return true;
}

QString EscapeNameBytes(const QByteArray &bytes)
{
    QString out;
    for (qsizetype i = 0; i < bytes.size();) {
        const qsizetype n = Utf8SequenceAt(bytes, i);
        if (n == 0) {
            out += QStringLiteral("\\x") + QString::number(uint(uchar(bytes.at(i))), 16).toUpper().rightJustified(2, QLatin1Char('0'));
            ++i;
        } else {
            out += EscapeControlText(QString::fromUtf8(bytes.constData() + i, n));
            i += n;
        }
    }
    return out;
}

bool PathTaken(const QString &path)
{
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

QString FirstFreeName(const QString &path, const std::function<bool(const QString &)> &taken)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    // A leading dot starts a hidden name, not an extension.
    const qsizetype split = dot > slash + 1 ? dot : path.size();
    QString candidate = path;
    for (int n = 1; taken(candidate); ++n)
        candidate = path.left(split) + QLatin1Char('_') + QString::number(n) + path.mid(split);
    return candidate;
}

MoveResult MoveFileNoReplace(const QString &source, const QString &target)
{
    const QByteArray from = QFile::encodeName(source);
    const QByteArray to = QFile::encodeName(target);
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return MoveResult::Moved;
    const int err = errno;
    if (err == EEXIST)
        return MoveResult::TargetExists;
    if (err == EXDEV)
        return CopyThenRemove(source, target);
    if (err == EINVAL || err == ENOSYS) {
        // A file system without the no-replace rename: a hard link fails on an
        // existing target just the same.
        if (::link(from.constData(), to.constData()) == 0) {
            if (::unlink(from.constData()) == 0)
                return MoveResult::Moved;
            ::unlink(to.constData());
            return MoveResult::Failed;
        }
        if (errno == EEXIST)
            return MoveResult::TargetExists;
        if (errno == EXDEV || errno == EPERM)
            return CopyThenRemove(source, target);
    }
    return MoveResult::Failed;
}

void RemovePartialCopies(const QString &folder)
{
    const QByteArray encoded = QFile::encodeName(folder);
    DIR *dir = ::opendir(encoded.constData());
    if (!dir)
        return;
    const int dirFd = ::dirfd(dir);
    while (const dirent *entry = ::readdir(dir)) {
        if (!IsPartialCopyName(entry->d_name))
            continue;
        const int fd = ::openat(dirFd, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat st;
        // Locked: another program is copying into it right now.
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0)
            ::unlinkat(dirFd, entry->d_name, 0);
        ::close(fd);
    }
    ::closedir(dir);
}

FileStamp FileStamp::Of(const QString &path)
{
    FileStamp stamp;
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return stamp;
    stamp.Valid = true;
    stamp.Device = quint64(st.st_dev);
    stamp.Inode = quint64(st.st_ino);
    stamp.Size = qint64(st.st_size);
    stamp.ModifiedNs = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    stamp.ChangedNs = qint64(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    return stamp;
}

void ReadTimeZoneOnce()
{
    if (qEnvironmentVariableIsSet("TZ"))
        return;
    // Without the file the C library takes UTC, and so does this.
    qputenv("TZ", QFileInfo::exists(QStringLiteral("/etc/localtime")) ? ":/etc/localtime" : "UTC0");
    ::tzset();
}
