#pragma once

#include <QByteArray>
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
