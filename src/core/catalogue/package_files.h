#pragma once

#include <QString>

#include <array>

// The kinds of file the collection holds, by file name extension (without the
// dot, in lower case): plain APKs and the split-APK bundles (ZIP archives that
// hold a base APK and its splits).
inline constexpr const char *PlainPackageKind = "apk";
inline constexpr std::array<const char *, 4> PackageFileKinds = {PlainPackageKind, "apks", "xapk", "apkm"};

// The kind of the file name by its extension (any letter case); empty for any other name.
QString PackageFileKind(QStringView fileName);
// A kind other than the plain APK.
bool IsBundleFile(QStringView fileName);
// The extension a rename keeps for a file: ".", then its kind; ".apk" for a name of no kind.
QString PackageFileExtension(QStringView fileName);
