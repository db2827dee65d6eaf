#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// What a collector chooses between copies of one package by, as aapt's badging tells it.
struct ApkFacts
{
    // Empty when the manifest has none or it is no number.
    std::optional<qint64> VersionCode;
    // As the platform reads the manifest: no minimum is 1, no target is the minimum.
    // A preview's code name stands for the level it was released as (CodeNameSdk).
    int MinSdk = 1;
    int TargetSdk = 1;
    // Native ABIs of native-code and then alt-native-code, each once.
    QStringList Abis;
    // Permissions the manifest requests (uses-permission, uses-permission-sdk-23), each
    // once, in its order; not the ones aapt adds as implied by an old target.
    QStringList Permissions;
    bool Debuggable = false;

    bool operator==(const ApkFacts &) const = default;
};

// The level a code name in minSdkVersion or targetSdkVersion stands for. A preview
// build is made for the release that follows, so a known name is that release's
// level; a name not known yet is taken as newer than any release (10000, the
// platform's own value for a development build); anything else is empty.
inline constexpr int UnreleasedSdk = 10000;
std::optional<int> CodeNameSdk(const QString &name);

// The facts of one APK from the lines of "aapt dump badging" (SplitBadgingLines).
// Only the first line of each kind counts, as with the package line.
ApkFacts ParseApkFacts(const QStringList &lines);

// The ABI that the file name of an ABI split is for: "config.arm64_v8a.apk",
// "split_config.arm64_v8a.apk" or bundletool's "base-arm64_v8a.apk" give
// "arm64-v8a". Empty for any other split (a language, a density) or name.
QString AbiOfSplitName(const QString &fileName);

// The facts of a bundle: the base's, with the ABIs and permissions of the
// splits that were read added after the base's own, and then the ABI of each
// ABI split among splitFileNames (AbiOfSplitName), each once. The file names
// alone suffice: a split need not be run through aapt for its ABI.
ApkFacts MergeApkFacts(const ApkFacts &base, const QList<ApkFacts> &splits, const QStringList &splitFileNames = {});
