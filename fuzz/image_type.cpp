// Downloaded image bytes: the kind detection, both JPEG repairs and the decoder.
#include "fuzz_app.h"

#include "common/image_type.h"
#include "image_codecs.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    EnsureFuzzApplication();
    const QByteArray input = FuzzBytes(data, size);

    (void)ImageTypeName(DetectImageType(input));

    // The repairs only ever cut bytes off one end.
    QByteArray trimmed(input.constData(), input.size());
    TrimAfterJpegEnd(trimmed);
    if (!input.startsWith(trimmed)) {
        std::fprintf(stderr, "TrimAfterJpegEnd gave no prefix of its input\n");
        std::abort();
    }
    QByteArray skipped(input.constData(), input.size());
    SkipToJpegStart(skipped);
    if (!input.endsWith(skipped)) {
        std::fprintf(stderr, "SkipToJpegStart gave no suffix of its input\n");
        std::abort();
    }

    QByteArray bytes(input.constData(), input.size());
    (void)LoadImageAsBitmap(bytes);
    return 0;
}
