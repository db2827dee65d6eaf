/*
 * Sorts files by the extension of their name alone, without opening them; the other two answers
 * rest on PackageFileKind, where empty means no kind.
 */
#include "catalogue/package_files.h"

QString PackageFileKind(QStringView fileName)
{
    // The last dot decides: "a.apk.zip" gives "zip", which is no kind.
    const qsizetype dot = fileName.lastIndexOf(u'.');
    if (dot < 0)
        return {};
    const QString ext = fileName.mid(dot + 1).toString().toLower();
    for (const char *kind : PackageFileKinds)
        if (ext == QLatin1String(kind))
            return ext;
    return {};
}

bool IsBundleFile(QStringView fileName)
{
    const QString kind = PackageFileKind(fileName);
    return !kind.isEmpty() && kind != QLatin1String(PlainPackageKind);
}

QString PackageFileExtension(QStringView fileName)
{
    const QString kind = PackageFileKind(fileName);
    return QLatin1Char('.') + (kind.isEmpty() ? QString::fromLatin1(PlainPackageKind) : kind);
}
