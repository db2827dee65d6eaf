// aapt badging output: the value reader over every line with a few keys, the line parser and
// the version code check on what it found.
#include "fuzz_app.h"

#include "catalogue/badging.h"
#include "common/errors.h"

#include <QString>
#include <QStringList>

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QStringList lines = SplitBadgingLines(FuzzBytes(data, size));

    // The keys aapt writes, an empty one, and the first line as a key of the input's own.
    QStringList keys{QStringLiteral("name"), QStringLiteral("versionCode"), QStringLiteral("versionName"),
                     QStringLiteral("label"), QStringLiteral("icon"), QStringLiteral("platformBuildVersionName"),
                     QString()};
    if (!lines.isEmpty())
        keys << lines.first().left(64);
    for (const QString &line : lines)
        for (const QString &key : keys)
            (void)GetBadgingValue(key, line);

    const BadgingInfo info = ParseBadgingLines(lines);
    // The first package line names the package, whatever follows it.
    for (const QString &line : lines) {
        if (!line.startsWith(QLatin1String("package:")))
            continue;
        if (info.PackageName != GetBadgingValue(QStringLiteral("name"), line)) {
            std::fprintf(stderr, "the package is not the one of the first package line\n");
            std::abort();
        }
        break;
    }
    if (info.Revision) {
        try {
            (void)ParseVersionCode(*info.Revision, QStringLiteral("fuzz.apk"));
        } catch (const QuillboxError &) {
        }
    }
    return 0;
}
