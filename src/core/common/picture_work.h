#pragma once

#include "common/cancel_check.h"

#include <QByteArray>
#include <QList>
#include <QSize>
#include <QString>

class DrawableSource;
struct IconDrawBudget;

// Decoding, scaling, encoding and drawing of pictures. They need Qt's GUI libraries, which
// take longer to load than a rescan of an unchanged folder takes to run, so they live in a
// library of their own that is loaded for the first picture: a command that works on no
// picture never loads them.
class PictureWork
{
public:
    virtual ~PictureWork() = default;
    // The size the picture's header gives; invalid when it gives none.
    virtual QSize HeaderSize(const QByteArray &bytes) const = 0;
    // Whether the bytes decode as the kind of picture they hold.
    virtual bool Decodes(const QByteArray &bytes) const = 0;
    // The picture fitted into each box with its aspect ratio, each copy as "BMP", "JPEG" or
    // "PNG" bytes; empty when the picture does not decode or a copy cannot be made.
    virtual QList<QByteArray> Fitted(const QByteArray &bytes, const QList<QSize> &boxes,
                                     const char *format) const = 0;
    // The picture turned a quarter to the right (clockwise) or to the left, as PNG; empty
    // when it does not decode.
    virtual QByteArray Turned(const QByteArray &bytes, bool clockwise) const = 0;
    // The icon of a compiled XML entry, drawn as DrawXmlIcon draws it, as PNG; empty when
    // it gives no drawing.
    virtual QByteArray DrawnXmlIcon(const QString &path, DrawableSource &source, int size, const CancelCheck &cancel,
                                    const IconDrawBudget &budget, QString *unsupported) const = 0;
    // Loads what the first decode would load, so that the first picture need not wait.
    virtual void LoadCodecs() const = 0;
};

// The picture work; the first call (on any thread) loads its library. Throws a
// QuillboxError that names the library when it cannot be loaded.
const PictureWork &Pictures();
