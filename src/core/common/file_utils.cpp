#include "common/file_utils.h"

#include "common/text.h"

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

MoveResult CopyThenRemove(const QString &source, const QString &target)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return MoveResult::Failed;
    QFile out(target);
    // NewOnly refuses a target that appeared meanwhile.
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return PathTaken(target) ? MoveResult::TargetExists : MoveResult::Failed;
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
        return MoveResult::Failed;
    }
    in.close();
    QFile::setPermissions(target, QFile::permissions(source));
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
