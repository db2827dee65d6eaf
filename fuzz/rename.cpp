// Rename targets: whatever a package, the store or the user put into the fields, the pattern
// and the destination, the target must stay inside its folder.
//
// Input lines: pattern, destination, FileName, FilePath, Label, PlayLabel, Version,
// PackageName, PlayMainCategory, PlaySubCategory, Revision, and a last line that, when not
// empty, asks for non-ASCII removal.
#include "fuzz_app.h"

#include "catalogue/app_row.h"
#include "common/rename_pattern.h"

#include <QDir>
#include <QList>
#include <QString>

#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void Fail(const char *what, const QString &folder, const QString &target)
{
    std::fprintf(stderr, "%s: folder '%s', target '%s'\n", what, qUtf8Printable(folder), qUtf8Printable(target));
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QList<QByteArray> parts = FuzzBytes(data, size).split('\n');
    const auto field = [&](int i) { return i < parts.size() ? QString::fromUtf8(parts.at(i)) : QString(); };

    const QString pattern = field(0);
    const QString destination = field(1);
    AppRow app;
    app.FileName = field(2);
    app.FilePath = field(3);
    app.Label = field(4);
    app.PlayLabel = field(5);
    app.Version = field(6);
    app.PackageName = field(7);
    app.PlayMainCategory = field(8);
    app.PlaySubCategory = field(9);
    app.Revision = field(10).toInt();
    const bool ascii = !field(11).isEmpty();

    const QString target = GetRenameTarget(app, pattern, destination, ascii);

    // The folder as GetRenameTarget takes it: a destination with "/" only, else the file's own.
    QString folder = destination.isEmpty() ? app.FilePath : QString(destination).replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QString cleanFolder = QDir::cleanPath(folder);
    const QString cleanTarget = QDir::cleanPath(target);
    if (cleanFolder.isEmpty() || cleanFolder == QLatin1String(".")) {
        // A relative folder of nothing: the name must neither climb nor become absolute.
        if (cleanTarget.startsWith(QLatin1Char('/')) || cleanTarget == QLatin1String("..")
            || cleanTarget.startsWith(QLatin1String("../")))
            Fail("target leaves the current folder", folder, target);
        return 0;
    }
    const QString prefix = cleanFolder.endsWith(QLatin1Char('/')) ? cleanFolder : cleanFolder + QLatin1Char('/');
    if (cleanTarget != cleanFolder && !cleanTarget.startsWith(prefix))
        Fail("target outside its folder", folder, target);
    return 0;
}
