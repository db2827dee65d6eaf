#pragma once

#include "pictures_export.h"

#include <QByteArray>
#include <QImage>

// A new image that fits the box with the source's aspect ratio, each side at least 1 pixel;
// empty for an empty source or box.
QUILLBOX_PICTURES_EXPORT QImage ScaleBitmapToFit(int boxWidth, int boxHeight, const QImage &source);

// The picture the bytes hold, fitted to the box when it is larger than the box or when
// forceScale is set; as it is without a box. Null when the bytes do not decode.
QUILLBOX_PICTURES_EXPORT QImage DecodeToFit(const QByteArray &bytes, bool forceScale, int boxWidth, int boxHeight);
