// The natural order of the sortable lists must be a consistent comparison: every text equals
// itself and swapping the texts swaps the answer. The input is split at its first line break.
#include "fuzz_app.h"

#include "common/natural_compare.h"

#include <QString>

#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void Fail(const char *what, const QString &a, const QString &b)
{
    std::fprintf(stderr, "%s: '%s' and '%s'\n", what, qUtf8Printable(a), qUtf8Printable(b));
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = FuzzBytes(data, size);
    const qsizetype cut = bytes.indexOf('\n');
    const QString a = QString::fromUtf8(cut < 0 ? bytes : bytes.left(cut));
    const QString b = cut < 0 ? QString() : QString::fromUtf8(bytes.mid(cut + 1));

    if (CompareNatural(a, a) != 0 || CompareNatural(b, b) != 0)
        Fail("a text differs from itself", a, b);
    const int ab = CompareNatural(a, b);
    const int ba = CompareNatural(b, a);
    if (ab < -1 || ab > 1 || ba < -1 || ba > 1)
        Fail("answer outside -1..1", a, b);
    if (ab != -ba)
        Fail("swapping the texts does not swap the answer", a, b);
    return 0;
}
