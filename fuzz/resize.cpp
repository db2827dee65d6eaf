// The thumbnail resize: the first two bytes give a small box, the rest is the image.
#include "fuzz_app.h"

#include "store/screenshot_store.h"

#include <QBuffer>
#include <QImageReader>

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    EnsureFuzzApplication();
    if (size < 2)
        return 0;
    const int width = 1 + data[0] % 200;
    const int height = 1 + data[1] % 200;
    const QByteArray original(reinterpret_cast<const char *>(data + 2), qsizetype(size - 2));

    QByteArray bytes = original;
    ResizeImageStream(bytes, width, height);

    // A replaced image is a BMP inside the box.
    if (bytes != original) {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer, "BMP");
        const QSize fitted = reader.size();
        if (!fitted.isValid() || fitted.width() > width || fitted.height() > height) {
            std::fprintf(stderr, "resized to %dx%d for a %dx%d box\n", fitted.width(), fitted.height(),
                         width, height);
            std::abort();
        }
    }
    return 0;
}
