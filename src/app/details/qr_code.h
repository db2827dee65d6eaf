#pragma once

#include <QImage>
#include <QString>

// The QR code of the text as a white square image of the given side: whole-pixel modules
// (no smoothing, so every module edge is sharp) with a quiet zone of four modules, as large
// as fits. Scanners need that quiet zone; a code scaled to fill its box loses it.
// A code that does not fit even at one pixel a module gets an image just large enough.
// Null when the text cannot be encoded.
QImage MakeQrCodeImage(const QString &text, int side);
