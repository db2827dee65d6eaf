// The APK Signing Block: found through the end of central directory of the input read as an
// archive, and the input read as a block's pairs. Whatever the lengths say, nothing is read
// past the input, and a damaged block names no signer.
#include "fuzz_app.h"

#include "catalogue/apk_signature.h"

#include <QBuffer>
#include <QRegularExpression>

#include <cstdio>
#include <cstdlib>

namespace {

void Check(const ApkSignature &signature)
{
    static const QRegularExpression hex(QStringLiteral("^[0-9a-f]{64}$"));
    if (signature.Damaged && (!signature.Signer.isEmpty() || signature.Problem.isEmpty())) {
        std::fprintf(stderr, "a damaged block names a signer or no problem\n");
        std::abort();
    }
    if (!signature.Signer.isEmpty() && !hex.match(signature.Signer).hasMatch()) {
        std::fprintf(stderr, "the signer is no SHA-256 in hex\n");
        std::abort();
    }
    if (!signature.Damaged && !signature.Schemes && !signature.Signer.isEmpty()) {
        std::fprintf(stderr, "a signer without a scheme\n");
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QByteArray bytes = FuzzBytes(data, size);
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    Check(ReadSigningBlock(buffer));
    Check(ParseSigningBlockPairs(bytes));
    return 0;
}
