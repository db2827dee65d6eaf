#include "common/file_utils.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#ifndef RENAME_NOREPLACE
#define RENAME_NOREPLACE (1 << 0)
#endif

namespace {

TMoveResult CopyThenRemove(const QString &source, const QString &target)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return TMoveResult::Failed;
    QFile out(target);
    // NewOnly refuses a target that appeared meanwhile.
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return PathTaken(target) ? TMoveResult::TargetExists : TMoveResult::Failed;
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    bool ok = true;
    for (;;) {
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
        ok = ::futimens(out.handle(), times) == 0;
    }
    ok = ok && ::fsync(out.handle()) == 0;
    out.close();
    if (!ok || QFileInfo(target).size() != in.size()) {
        QFile::remove(target);
        return TMoveResult::Failed;
    }
    in.close();
    QFile::setPermissions(target, QFile::permissions(source));
    if (!QFile::remove(source)) {
        // Keep one copy only: the source could not go, so the copy goes.
        QFile::remove(target);
        return TMoveResult::Failed;
    }
    return TMoveResult::Moved;
}

} // namespace

bool PathTaken(const QString &path)
{
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

TMoveResult MoveFileNoReplace(const QString &source, const QString &target)
{
    const QByteArray from = QFile::encodeName(source);
    const QByteArray to = QFile::encodeName(target);
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return TMoveResult::Moved;
    const int err = errno;
    if (err == EEXIST)
        return TMoveResult::TargetExists;
    if (err == EXDEV)
        return CopyThenRemove(source, target);
    if (err == EINVAL || err == ENOSYS) {
        // A file system without the no-replace rename: a hard link fails on an
        // existing target just the same.
        if (::link(from.constData(), to.constData()) == 0) {
            if (::unlink(from.constData()) == 0)
                return TMoveResult::Moved;
            ::unlink(to.constData());
            return TMoveResult::Failed;
        }
        if (errno == EEXIST)
            return TMoveResult::TargetExists;
        if (errno == EXDEV || errno == EPERM)
            return CopyThenRemove(source, target);
    }
    return TMoveResult::Failed;
}
