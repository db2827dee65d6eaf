#pragma once

#include <QImage>

// A new image that fits the box with the source's aspect ratio, each side at least 1 pixel;
// empty for an empty source or box.
QImage ScaleBitmapToFit(int boxWidth, int boxHeight, const QImage &source);
