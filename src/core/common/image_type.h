#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

// The kinds of image bytes the program accepts; the codes are stored with screenshots.
enum ImageType {
    ImageTypeNone = 0,   // not an image, cut short, or too short
    ImageTypeJpeg = 1,
    ImageTypeGif = 2,
    ImageTypeBmp = 3,
    ImageTypePng = 4,
    ImageTypeTiff = 5,
    ImageTypeWebp = 6
};

// The kind of image the bytes hold, judged by their first and last bytes only, so that a cut-off
// download or an error page gives ImageTypeNone. The bytes are never changed.
int DetectImageType(const QByteArray &bytes);

// "JPG", "GIF", "BMP", "PNG", "TIF", "WEBP"; empty for any other code.
QString ImageTypeName(int code);

// Cuts everything after the last FF D9 (JPEG end); unchanged when there is none.
void TrimAfterJpegEnd(QByteArray &bytes);
// Drops everything before the first FF D8 (JPEG start); unchanged when there is none.
void SkipToJpegStart(QByteArray &bytes);

// The image decoded by its detected kind; a JPEG is trimmed in the caller's bytes first.
// Empty when nothing decodes or the picture would be too large to hold in memory.
QImage LoadImageAsBitmap(QByteArray &bytes);
// The same decode on a copy, so that stored bytes are never trimmed. Every image the
// program reads goes through here or LoadImageAsBitmap, so the size cap holds for all.
QImage DecodeImage(QByteArray bytes);

// The image as "BMP", "JPEG" or "PNG" bytes; empty when it cannot be encoded. A BMP is
// 32-bit with its alpha channel (Qt's own BMP writer drops it, so transparent corners
// would turn black).
QByteArray EncodeImage(const QImage &image, const char *format);
// Loads the codecs now that the first decode or encode would load: Qt asks every image
// plugin, and so loads all of them and their libraries, before its own codecs. Called
// on a spare thread, so that the first icon of a scan does not wait for them.
void LoadImageCodecs();
