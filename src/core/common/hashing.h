#pragma once

#include <QByteArray>
#include <QString>

class QIODevice;

// The MD5 digest of the device's whole content; the device is left at position 0.
QByteArray StreamMD5(QIODevice &stream);
// A digest as 32 upper-case hexadecimal digits.
QString HashText(const QByteArray &digest);
// HashText of the MD5 of a file's bytes; throws FileError when it is not a
// regular file or cannot be read.
QString FileHashText(const QString &filePath);
