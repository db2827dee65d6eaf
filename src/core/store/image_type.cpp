#include "store/image_type.h"

#include <QBuffer>
#include <QImageReader>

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

// A decoded picture takes four bytes a pixel; anything larger than this is refused before
// decoding, so a forged header cannot make us allocate gigabytes.
constexpr qint64 MaxBitmapBytes = 256 * 1024 * 1024;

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

QImage LoadImageAsBitmap(QByteArray &bytes)
{
    const char *format = nullptr;
    switch (DetectImageType(bytes)) {
    case ImageTypeJpeg:
        TrimAfterJpegEnd(bytes);
        format = "JPEG";
        break;
    case ImageTypePng: format = "PNG"; break;
    case ImageTypeGif: format = "GIF"; break;
    case ImageTypeTiff: format = "TIFF"; break;
    case ImageTypeBmp: format = "BMP"; break;
    default: return QImage();
    }

    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    // The detected kind decides the decoder; a guess from the content could pick another one.
    reader.setAutoDetectImageFormat(false);
    // Qt's own allocation limit still stops a read whose size the header does not tell.
    const QSize size = reader.size();
    if (size.isValid() && qint64(size.width()) * size.height() * 4 > MaxBitmapBytes)
        return QImage();
    return reader.read();   // a null image when decoding fails
}
