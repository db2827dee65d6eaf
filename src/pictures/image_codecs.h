#pragma once

#include "pictures_export.h"

#include <QByteArray>
#include <QImage>

// The image decoded by its detected kind; a JPEG is trimmed in the caller's bytes first.
// Empty when nothing decodes or the picture would be too large to hold in memory.
QUILLBOX_PICTURES_EXPORT QImage LoadImageAsBitmap(QByteArray &bytes);
// The same decode on a copy, so that stored bytes are never trimmed. Every image the
// program reads goes through here or LoadImageAsBitmap, so the size cap holds for all.
QUILLBOX_PICTURES_EXPORT QImage DecodeImage(QByteArray bytes);

// The image as "BMP", "JPEG" or "PNG" bytes; empty when it cannot be encoded. A BMP is
// 32-bit with its alpha channel (Qt's own BMP writer drops it, so transparent corners
// would turn black).
QUILLBOX_PICTURES_EXPORT QByteArray EncodeImage(const QImage &image, const char *format);
// Loads now what the first decode would load (the list of Qt's image plugins, the PNG
// decoder), on a spare thread, so that the first icon of a scan does not wait for it. No
// encode: an encode asks every image plugin, and so loads all of them and their libraries,
// which no raster icon needs (its small copies are our own BMP), and while they load the
// decodes on other threads wait for the plugin list.
QUILLBOX_PICTURES_EXPORT void LoadImageCodecs();
