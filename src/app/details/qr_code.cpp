/*
 * Encodes text with libqrencode and paints the module grid into a square white image, choosing the
 * largest whole-pixel scale that leaves room for the quiet zone.
 */
#include "details/qr_code.h"

#include <qrencode.h>

#include <algorithm>
#include <memory>

namespace {

constexpr int QuietZone = 4;

} // namespace

QImage MakeQrCodeImage(const QString &text, int side)
{
    const QByteArray utf8 = text.toUtf8();
    const std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
        QRcode_encodeString(utf8.constData(), 0, QR_ECLEVEL_L, QR_MODE_8, 1), &QRcode_free);
    if (!code || code->width <= 0)
        return {};
    const int modules = code->width + 2 * QuietZone;
    // A 29-module code needs 37 with its margins: for side 91 the scale is 2, and the 58 pixels of
    // code start at 16. At 93 modules the scale is 1 and the image grows to 93.
    const int scale = std::max(1, side / modules);
    const int imageSide = std::max(side, modules * scale);
    QImage image(imageSide, imageSide, QImage::Format_RGB32);
    image.fill(Qt::white);
    const int origin = (imageSide - code->width * scale) / 2;
    const QRgb black = qRgb(0, 0, 0);
    for (int y = 0; y < code->width; ++y)
        for (int x = 0; x < code->width; ++x) {
            // Bit 0 of each module byte is its colour; the other bits describe its role.
            if (!(code->data[y * code->width + x] & 1))
                continue;
            for (int dy = 0; dy < scale; ++dy) {
                QRgb *line = reinterpret_cast<QRgb *>(image.scanLine(origin + y * scale + dy));
                for (int dx = 0; dx < scale; ++dx)
                    line[origin + x * scale + dx] = black;
            }
        }
    return image;
}
