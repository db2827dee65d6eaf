#include "common/hashing.h"
#include "common/errors.h"

#include <QCryptographicHash>
#include <QFile>
#include <QIODevice>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

QByteArray StreamMD5(QIODevice &stream)
{
    QCryptographicHash md5(QCryptographicHash::Md5);
    stream.seek(0);
    QByteArray buffer(64 * 1024, Qt::Uninitialized);
    for (;;) {
        const qint64 n = stream.read(buffer.data(), buffer.size());
        if (n > 0)
            md5.addData(QByteArrayView(buffer.constData(), n));
        if (n < buffer.size())
            break;
    }
    stream.seek(0);
    return md5.result();
}

QString HashText(const QByteArray &digest)
{
    return QString::fromLatin1(digest.toHex().toUpper());
}

QString FileHashText(const QString &filePath)
{
    // Opened without blocking and checked before reading: a FIFO or a device
    // that took the name would otherwise keep the open (or the read) waiting for good.
    const int fd = ::open(QFile::encodeName(filePath).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        throw FileError(QStringLiteral("Cannot read %1: %2").arg(filePath, QString::fromLocal8Bit(std::strerror(errno))));
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        throw FileError(QStringLiteral("Cannot read %1: not a regular file").arg(filePath));
    }
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        throw FileError(QStringLiteral("Cannot read %1: %2").arg(filePath, file.errorString()));
    }
    return HashText(StreamMD5(file));
}
