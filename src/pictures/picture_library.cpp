/*
 * Offers the decoding, scaling and drawing functions as one PictureWork object without state,
 * handed out by the extern "C" function. Fitted and Turned decode the bytes they get, change the
 * picture and encode the result; DrawnXmlIcon draws first and encodes after. HeaderSize alone asks
 * the image reader for the size without reading the pixels.
 */
#include "icon_drawing.h"
#include "image_codecs.h"
#include "image_scaling.h"
#include "pictures_export.h"

#include "common/picture_work.h"

#include <QBuffer>
#include <QImageReader>
#include <QTransform>

namespace {

class QtPictureWork final : public PictureWork
{
public:
    QSize HeaderSize(const QByteArray &bytes) const override
    {
        QBuffer buffer;
        buffer.setData(bytes);
        return QImageReader(&buffer).size();
    }

    bool Decodes(const QByteArray &bytes) const override { return !DecodeImage(bytes).isNull(); }

    QList<QByteArray> Fitted(const QByteArray &bytes, const QList<QSize> &boxes, const char *format) const override
    {
        const QImage image = DecodeImage(bytes);
        QList<QByteArray> copies;
        for (const QSize &box : boxes) {
            const QImage fitted = ScaleBitmapToFit(box.width(), box.height(), image);
            QByteArray encoded = EncodeImage(fitted, format);
            // One box that gives no bytes drops the whole list, so a caller gets one copy per box,
            // in box order, or none.
            if (encoded.isEmpty())
                return {};
            copies.append(std::move(encoded));
        }
        return copies;
    }

    QByteArray Turned(const QByteArray &bytes, bool clockwise) const override
    {
        const QImage image = DecodeImage(bytes);
        if (image.isNull())
            return {};
        // Qt's y axis points down, so a positive angle turns clockwise on screen.
        return EncodeImage(image.transformed(QTransform().rotate(clockwise ? 90 : -90)), "PNG");
    }

    QByteArray DrawnXmlIcon(const QString &path, DrawableSource &source, int size, const CancelCheck &cancel,
                            const IconDrawBudget &budget, QString *unsupported) const override
    {
        return EncodeImage(DrawXmlIcon(path, source, size, cancel, budget, unsupported), "PNG");
    }

    void LoadCodecs() const override { LoadImageCodecs(); }
};

} // namespace

// What the core's loader asks the library for.
extern "C" QUILLBOX_PICTURES_EXPORT const PictureWork *quillbox_picture_work()
{
    // Made at the first call and kept until the program ends: callers share one object and must
    // not delete it.
    static const QtPictureWork work;
    return &work;
}
