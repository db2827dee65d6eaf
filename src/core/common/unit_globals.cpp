/*
 * Helpers that keep no state between calls: they format sizes, digests and list cells as text,
 * hash files, scale images, split lines, escape text for SQL and terminals, and compare and copy
 * values. Some build on each other in short chains. FileHashText opens a file and passes it
 * through StreamMD5 and HashText, SplitTextLines decodes what SplitByteLines cuts, and
 * ColumnCellText picks one cell of a row, asking AppStatusText and PriceText for two of the
 * columns.
 */
#include "common/unit_globals.h"
#include "common/errors.h"

#include <QCryptographicHash>
#include <QFile>
#include <QIODevice>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// The unit is chosen before rounding, so 1048575 bytes is still KiB and shows as "1024 KiB". 1536
// bytes gives 1536 / 1024 = 1.5 and "1.5 KiB": format 'g' drops trailing zeros, and 15 digits hide
// the binary noise of the multiplication by 0.01.
QString FileSizeToText(qint64 size)
{
    if (size < 1024)
        return QString::number(size) + QStringLiteral(" b");
    double quotient;
    const char *unit;
    if (size < 1048576) {
        quotient = double(size) / 1024.0;
        unit = " KiB";
    } else if (size < 1073741824) {
        quotient = double(size) / 1048576.0;
        unit = " MiB";
    } else {
        quotient = double(size) / 1073741824.0;
        unit = " GiB";
    }
    // Two decimals, ties to even (the default rounding mode of nearbyint).
    const double rounded = std::nearbyint(quotient / 0.01) * 0.01;
    // QString::number never uses the locale, so the point is always ".".
    return QString::number(rounded, 'g', 15) + QLatin1String(unit);
}

// Rewinds first, so the digest covers the content from its start wherever the caller had read to.
// Content whose length is a multiple of 64 KiB takes one more read, which returns 0 and ends the
// loop.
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
    // Checks the open descriptor, not the path, so the file tested is the one read even if the
    // name passes to another file meanwhile.
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        throw FileError(QStringLiteral("Cannot read %1: not a regular file").arg(filePath));
    }
    // Once open() succeeds the QFile owns fd and closes it on leaving the scope, also on an
    // exception; until then each failing path closes fd itself.
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        throw FileError(QStringLiteral("Cannot read %1: %2").arg(filePath, file.errorString()));
    }
    return HashText(StreamMD5(file));
}

QImage ScaleBitmapToFit(int boxWidth, int boxHeight, const QImage &source)
{
    const qint64 w = source.width();
    const qint64 h = source.height();
    if (w <= 0 || h <= 0 || boxWidth <= 0 || boxHeight <= 0)
        return {};
    qint64 newW, newH;
    // Compares h / w with boxHeight / boxWidth without dividing, in 64 bits so that the products
    // fit. A 100 x 50 source in a 48 x 48 box tests 2400 > 4800, which is false, so the width
    // becomes 48 and the height 50 * 48 / 100 = 24.
    if (h * boxWidth > w * boxHeight) {
        newH = boxHeight;
        newW = w * boxHeight / h;
    } else {
        newW = boxWidth;
        newH = h * boxWidth / w;
    }
    // A very wide or tall image would round its short side to nothing.
    newW = qMax<qint64>(newW, 1);
    newH = qMax<qint64>(newH, 1);
    return source.convertToFormat(QImage::Format_ARGB32)
        .scaled(int(newW), int(newH), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// "a\r\n\nb" gives "a", "" and "b": CR LF is skipped as one break, and the LF after it ends an
// empty line. Empty input gives an empty list.
QList<QByteArray> SplitByteLines(const QByteArray &bytes)
{
    QList<QByteArray> lines;
    qsizetype start = 0;
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char c = bytes.at(i);
        if (c != '\r' && c != '\n')
            continue;
        lines << bytes.mid(start, i - start);
        if (c == '\r' && i + 1 < n && bytes.at(i + 1) == '\n')
            ++i;
        start = i + 1;
    }
    if (start < n)
        lines << bytes.mid(start);
    return lines;
}

// Cutting before decoding is sound, as the bytes of CR and LF never occur inside a multi-byte
// UTF-8 character.
QStringList SplitTextLines(const QByteArray &bytes)
{
    QStringList lines;
    for (const QByteArray &line : SplitByteLines(bytes))
        lines << QString::fromUtf8(line);
    return lines;
}

QString QuoteSql(const QString &text)
{
    QString quoted = text;
    quoted.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

QString EscapeSql(const QString &text)
{
    QString s = text;
    // The backslash first, so that the backslashes added below are not doubled.
    s.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    s.replace(QLatin1Char('\''), QLatin1String("\\'"));
    s.replace(QLatin1Char('"'), QLatin1String("\\\""));
    s.replace(QChar(0), QLatin1String("\\0"));
    s.replace(QLatin1Char('\n'), QLatin1String("\\n"));
    s.replace(QLatin1Char('\r'), QLatin1String("\\r"));
    s.replace(QChar(26), QLatin1String("\\Z"));
    return s;
}

QString SqlLiteral(const QVariant &value)
{
    return QuoteSql(EscapeSql(value.toString()));
}

// Walks both texts as UTF-8 bytes with ASCII letters lower-cased. "File9" and "file10" agree on
// "file", then 9 < 10 gives -1. "a1" and "a01" compare as 0, so a result of 0 does not mean
// identical texts.
int CompareNatural(const QString &a, const QString &b)
{
    const auto lower = [](const QString &text) {
        QByteArray bytes = text.toUtf8();
        for (char &c : bytes)
            if (c >= 'A' && c <= 'Z')
                c = char(c - 'A' + 'a');
        return bytes;
    };
    const QByteArray x = lower(a);
    const QByteArray y = lower(b);
    if (x == y)
        return 0;
    if (x.isEmpty() || y.isEmpty())
        return x.size() < y.size() ? -1 : 1;
    const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    // A run that does not fit in 64 bits counts as 0.
    const auto number = [&](const QByteArray &s, qsizetype &i) {
        const qsizetype start = i;
        while (i < s.size() && isDigit(s.at(i)))
            ++i;
        bool ok = false;
        const qint64 value = s.mid(start, i - start).toLongLong(&ok);
        return ok ? value : 0;
    };
    qsizetype i = 0, j = 0;
    while (i < x.size() && j < y.size()) {
        if (isDigit(x.at(i)) && isDigit(y.at(j))) {
            const qint64 m = number(x, i);
            const qint64 n = number(y, j);
            if (m != n)
                return m < n ? -1 : 1;
            // number() has already moved i and j past both runs, so the steps at the end of the
            // loop must be skipped.
            continue;
        }
        // Unsigned, so that UTF-8 bytes from 0x80 up sort after ASCII where char is signed.
        const auto c = static_cast<unsigned char>(x.at(i));
        const auto d = static_cast<unsigned char>(y.at(j));
        if (c != d)
            return c < d ? -1 : 1;
        ++i;
        ++j;
    }
    if (i < x.size())
        return 1;
    if (j < y.size())
        return -1;
    return 0;
}

bool IsOldVersion(const AppRow &app)
{
    return app.HasNewerVersion;
}

// With HasDuplicates 7, the row with Id 7 is the duplicate and one with Id 5 is not. The test for
// above 0 keeps out an unmarked row whose Id is still 0.
bool IsDesignatedDuplicate(const AppRow &app)
{
    return app.HasDuplicates > 0 && app.HasDuplicates == app.Id;
}

// An older version that is also the marked duplicate shows as "Old", since that test comes first.
QString AppStatusText(const AppRow &app)
{
    if (IsOldVersion(app))
        return QStringLiteral("Old");
    if (IsDesignatedDuplicate(app))
        return QStringLiteral("Duplicate");
    return QStringLiteral("Latest");
}

QString PriceText(const QString &playPrice)
{
    return playPrice == QLatin1String("0") ? QStringLiteral("Free") : playPrice;
}

QString ColumnCellText(const AppRow &app, const QString &title, const QLocale &locale)
{
    int tag = -1;
    for (int i = 0; i < ColumnCount; ++i) {
        if (title == QLatin1String(ColumnTitles[i])) {
            tag = i;
            break;
        }
    }
    // The case numbers are positions in ColumnTitles, so a title inserted or moved there shifts
    // them and this switch must follow.
    switch (tag) {
    case 0: return AppStatusText(app);
    case 2: return app.Label;
    case 3: return app.Version;
    case 4: return app.PackageName;
    case 5: return app.FileName;
    case 6: return app.FilePath;
    case 7: return app.FileSizeText;
    case 8: return app.PlayLabel;
    case 9: return app.PlayCurrentVersion;
    case 10: return PriceText(app.PlayPrice);
    case 11:
        if (!app.PlayMainCategory.isEmpty() && !app.PlaySubCategory.isEmpty())
            return app.PlayMainCategory + QStringLiteral(" - ") + app.PlaySubCategory;
        return {};
    case 12: return app.PlayInstalls;
    case 13: return app.PlayRatingValue ? locale.toString(*app.PlayRatingValue, 'g', 15) : QString();
    case 14: return app.PlayRatingCount ? locale.toString(*app.PlayRatingCount) : QString();
    default: return {}; // "Icon" and unknown titles carry no text
    }
}

QString EscapeControlText(const QString &text)
{
    const auto isControl = [](QChar c) {
        const char16_t u = c.unicode();
        return u < 0x20 || (u >= 0x7F && u <= 0x9F);
    };
    // Most texts have nothing to escape: they are handed back as they are, without a copy.
    if (std::none_of(text.cbegin(), text.cend(), isControl))
        return text;
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // C0, DEL and C1: a terminal acts on them (ESC starts a command, 0x9B too).
        if (u < 0x20 || (u >= 0x7F && u <= 0x9F))
            out += QStringLiteral("\\x") + QString::number(uint(u), 16).toUpper().rightJustified(2, QLatin1Char('0'));
        else
            out += c;
    }
    return out;
}

// A new Play field in AppRow needs a line here too, or the target keeps its old value.
void CopyStoreFields(const AppRow &from, AppRow &to)
{
    to.PlayLabel = from.PlayLabel;
    to.PlayCurrentVersion = from.PlayCurrentVersion;
    to.PlayInstalls = from.PlayInstalls;
    to.PlayPrice = from.PlayPrice;
    to.PlayMainCategory = from.PlayMainCategory;
    to.PlaySubCategory = from.PlaySubCategory;
    to.PlayRatingCount = from.PlayRatingCount;
    to.PlayRatingValue = from.PlayRatingValue;
    to.PlayDescription = from.PlayDescription;
}
