/*
 * Fits pictures into a box: DecodeToFit decodes the bytes and leaves the resizing to
 * ScaleBitmapToFit, which reckons in whole numbers and rounds down.
 */
#include "image_scaling.h"

#include "image_codecs.h"

QImage ScaleBitmapToFit(int boxWidth, int boxHeight, const QImage &source)
{
    const qint64 w = source.width();
    const qint64 h = source.height();
    if (w <= 0 || h <= 0 || boxWidth <= 0 || boxHeight <= 0)
        return {};
    qint64 newW, newH;
    // The tighter side sets the scale: for 100 x 50 in a 20 x 20 box 1000 is not above 2000, so
    // the width becomes 20 and the height 50 * 20 / 100 = 10.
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

QImage DecodeToFit(const QByteArray &bytes, bool forceScale, int boxWidth, int boxHeight)
{
    const QImage picture = DecodeImage(bytes);
    if ((boxWidth > 0 || boxHeight > 0)
        && (forceScale || boxWidth < picture.width() || boxHeight < picture.height()))
        return ScaleBitmapToFit(boxWidth, boxHeight, picture);
    return picture;
}
