#include "image_codecs.h"

#include "common/image_type.h"

#include <QBuffer>
#include <QImageReader>
#include <QtEndian>

#include <cstring>

namespace {

// A decoded picture takes four bytes a pixel; anything larger than this is refused before
// decoding, so a forged header cannot make us allocate gigabytes.
constexpr qint64 MaxBitmapBytes = 256 * 1024 * 1024;

// A 32-bit BMP with a version 4 header whose masks name the alpha channel.
QByteArray BmpBytes(const QImage &source)
{
    const QImage image = source.convertToFormat(QImage::Format_ARGB32);
    constexpr int FileHeaderSize = 14;
    constexpr int InfoHeaderSize = 108;
    const int width = image.width();
    const int height = image.height();
    const quint32 pixelBytes = quint32(width) * quint32(height) * 4;
    QByteArray bytes(FileHeaderSize + InfoHeaderSize, '\0');
    const auto put16 = [&](int at, quint16 value) { qToLittleEndian(value, bytes.data() + at); };
    const auto put32 = [&](int at, quint32 value) { qToLittleEndian(value, bytes.data() + at); };
    bytes[0] = 'B';
    bytes[1] = 'M';
    put32(2, FileHeaderSize + InfoHeaderSize + pixelBytes);
    put32(10, FileHeaderSize + InfoHeaderSize);
    put32(14, InfoHeaderSize);
    put32(18, quint32(width));
    put32(22, quint32(height));    // bottom-up rows, as every reader expects
    put16(26, 1);                  // planes
    put16(28, 32);                 // bits per pixel
    put32(30, 3);                  // BI_BITFIELDS
    put32(34, pixelBytes);
    put32(38, 2835);               // 72 dpi
    put32(42, 2835);
    put32(54, 0x00FF0000);         // red, green, blue and alpha masks
    put32(58, 0x0000FF00);
    put32(62, 0x000000FF);
    put32(66, 0xFF000000);
    put32(70, 0x73524742);         // colour space "sRGB"
    bytes.reserve(bytes.size() + qsizetype(pixelBytes));
    // Format_ARGB32 is 0xAARRGGBB in native order: B, G, R, A in memory on little-endian.
    for (int y = height - 1; y >= 0; --y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < width; ++x) {
            char pixel[4];
            qToLittleEndian(quint32(line[x]), pixel);
            bytes.append(pixel, 4);
        }
    }
    return bytes;
}

} // namespace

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
    case ImageTypeWebp: format = "WEBP"; break;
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

QImage DecodeImage(QByteArray bytes)
{
    return LoadImageAsBitmap(bytes);
}

QByteArray EncodeImage(const QImage &image, const char *format)
{
    if (image.isNull())
        return {};
    if (std::strcmp(format, "BMP") == 0)
        return BmpBytes(image);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, format))
        return {};
    return bytes;
}

void LoadImageCodecs()
{
    // A one-pixel PNG.
    DecodeImage(QByteArray::fromBase64(
        "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg=="));
}
