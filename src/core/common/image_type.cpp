#include "common/image_type.h"

#include <QtEndian>

namespace {

constexpr QByteArrayView JpegStart("\xFF\xD8", 2);
constexpr QByteArrayView JpegEnd("\xFF\xD9", 2);
constexpr QByteArrayView PngStart("\x89PNG", 4);
constexpr QByteArrayView PngEnd("\xAE\x42\x60\x82", 4);   // check value of the IEND chunk
constexpr QByteArrayView GifStart("GIF8", 4);
constexpr QByteArrayView GifEnd("\x00\x3B", 2);           // block terminator and trailer
constexpr QByteArrayView BmpStart("BM", 2);
constexpr QByteArrayView TiffStartLE("II*\0", 4);
constexpr QByteArrayView TiffStartBE("MM\0", 3);
constexpr QByteArrayView RiffStart("RIFF", 4);
constexpr QByteArrayView WebpForm("WEBP", 4);   // bytes 8 to 11, after the RIFF size

} // namespace

int DetectImageType(const QByteArray &bytes)
{
    if (bytes.size() < 5)
        return ImageTypeNone;
    // The JPEG repairs are worked out as positions instead of on a copy: trimmed bytes end
    // with FF D9 exactly when they hold an FF D9 somewhere.
    if (bytes.startsWith(JpegStart))
        return bytes.contains(JpegEnd) ? ImageTypeJpeg : ImageTypeNone;
    if (bytes.startsWith(PngStart))
        return bytes.endsWith(PngEnd) ? ImageTypePng : ImageTypeNone;
    if (bytes.startsWith(GifStart))
        return bytes.endsWith(GifEnd) ? ImageTypeGif : ImageTypeNone;
    // BMP and TIFF have no closing bytes to test.
    if (bytes.startsWith(BmpStart))
        return ImageTypeBmp;
    if (bytes.startsWith(TiffStartLE) || bytes.startsWith(TiffStartBE))
        return ImageTypeTiff;
    // A RIFF file tells its own length: fewer bytes than that is a cut-off one.
    if (bytes.startsWith(RiffStart)) {
        if (bytes.size() < 16 || QByteArrayView(bytes).sliced(8, 4) != WebpForm)
            return ImageTypeNone;
        const qint64 riffSize = qFromLittleEndian<quint32>(bytes.constData() + 4);
        return bytes.size() >= riffSize + 8 ? ImageTypeWebp : ImageTypeNone;
    }
    // Some servers wrap a JPEG in other bytes (an HTML page, a header); the JPEG inside counts.
    // The FF D9 must lie after the start pair, which itself cannot overlap one.
    const qsizetype start = bytes.indexOf(JpegStart);
    return start >= 0 && bytes.lastIndexOf(JpegEnd) > start ? ImageTypeJpeg : ImageTypeNone;
}

QString ImageTypeName(int code)
{
    switch (code) {
    case ImageTypeJpeg: return QStringLiteral("JPG");
    case ImageTypeGif: return QStringLiteral("GIF");
    case ImageTypeBmp: return QStringLiteral("BMP");
    case ImageTypePng: return QStringLiteral("PNG");
    case ImageTypeTiff: return QStringLiteral("TIF");
    case ImageTypeWebp: return QStringLiteral("WEBP");
    default: return QString();
    }
}

void TrimAfterJpegEnd(QByteArray &bytes)
{
    const qsizetype end = bytes.lastIndexOf(JpegEnd);
    if (end >= 0 && end + JpegEnd.size() < bytes.size())
        bytes.truncate(end + JpegEnd.size());
}

void SkipToJpegStart(QByteArray &bytes)
{
    const qsizetype start = bytes.indexOf(JpegStart);
    if (start > 0)
        bytes.remove(0, start);
}
