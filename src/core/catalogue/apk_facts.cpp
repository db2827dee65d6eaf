/*
 * Turns the text lines of aapt's badging output into ApkFacts, and works out which ABI a split APK
 * is for from its file name. ParseApkFacts walks the lines once, gathers SDK levels and ABIs on
 * the side, and settles defaults and order after the loop. MergeApkFacts then adds what the splits
 * of a bundle bring to the facts of its base. The lists are filled through AddOnce, which keeps
 * them in order and free of duplicates.
 */
#include "catalogue/apk_facts.h"

#include "catalogue/badging.h"

#include <QRegularExpression>

#include <array>
#include <utility>

namespace {

// A strict decimal number of at most nine digits, so that it fits an int.
std::optional<int> SdkNumber(const QString &text)
{
    // Nine digits reach 999999999, below the int limit of 2147483647; a tenth digit could
    // overflow.
    static const QRegularExpression decimal(QStringLiteral("^[0-9]{1,9}$"));
    if (!decimal.match(text).hasMatch())
        return std::nullopt;
    return text.toInt();
}

// A level as aapt prints it: a number, or a preview's code name.
std::optional<int> SdkLevel(const QString &text)
{
    if (const std::optional<int> number = SdkNumber(text))
        return number;
    return CodeNameSdk(text);
}

// The text between the quotes of "key:'text'".
QString QuotedAfterColon(const QString &line)
{
    const qsizetype colon = line.indexOf(QLatin1Char(':'));
    const qsizetype open = line.indexOf(QLatin1Char('\''), colon + 1);
    // The last quote closes the value, so a quote inside it is kept. With a single quote in the
    // line, close equals open and the result is empty.
    const qsizetype close = line.lastIndexOf(QLatin1Char('\''));
    if (colon < 0 || open < 0 || close <= open)
        return {};
    return line.mid(open + 1, close - open - 1);
}

void AddOnce(QStringList &list, const QString &value)
{
    if (!value.isEmpty() && !list.contains(value))
        list << value;
}

void AddAllOnce(QStringList &list, const QStringList &values)
{
    for (const QString &value : values)
        AddOnce(list, value);
}

// The platform's ABI names, as a split's file name spells them ("-" written as "_").
constexpr std::array<const char *, 8> KnownAbis{"armeabi", "armeabi-v7a", "arm64-v8a", "x86",
                                                "x86_64",  "mips",        "mips64",    "riscv64"};

} // namespace

std::optional<int> CodeNameSdk(const QString &name)
{
    // Matched exactly, including case: "Tiramisu" gives 33, while "tiramisu" matches neither this
    // table nor the pattern below.
    static const std::array<std::pair<const char *, int>, 14> released{{
        {"L", 21}, {"M", 23}, {"N", 24}, {"O", 26}, {"OMR1", 27}, {"P", 28}, {"Q", 29}, {"R", 30}, {"S", 31},
        {"Sv2", 32}, {"Tiramisu", 33}, {"UpsideDownCake", 34}, {"VanillaIceCream", 35}, {"Baklava", 36},
    }};
    for (const auto &[codeName, level] : released)
        if (name == QLatin1String(codeName))
            return level;
    // An unknown name must still look like a code name, a capital followed by up to 63 letters or
    // digits. "Foo" gives 10000; "foo" and an empty text give no level.
    static const QRegularExpression codeName(QStringLiteral("^[A-Z][A-Za-z0-9]{0,63}$"));
    if (codeName.match(name).hasMatch())
        return UnreleasedSdk;
    return std::nullopt;
}

ApkFacts ParseApkFacts(const QStringList &lines)
{
    ApkFacts facts;
    bool seenPackage = false;
    std::optional<int> minSdk;
    std::optional<int> targetSdk;
    bool seenMin = false;
    bool seenTarget = false;
    // Kept apart until the loop ends, so that native-code ABIs come first whatever the order of
    // the lines.
    QStringList altAbis;
    static const QRegularExpression quoted(QStringLiteral("'([^']*)'"));
    const auto quotedValues = [](const QString &line) {
        QStringList values;
        for (const QRegularExpressionMatch &m : quoted.globalMatch(line))
            values << m.captured(1);
        return values;
    };
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString &line = lines.at(i);
        if (line.startsWith(QLatin1String("package:"))) {
            if (seenPackage)
                continue;
            seenPackage = true;
            // Without a number, versionCode='' or a value no check accepts: no code at all.
            static const QRegularExpression decimal(QStringLiteral("^-?[0-9]{1,18}$"));
            const QString code = GetBadgingValue(QStringLiteral("versionCode"), line);
            if (decimal.match(code).hasMatch())
                facts.VersionCode = code.toLongLong();
        } else if (line.startsWith(QLatin1String("sdkVersion:"))) {
            // The line counts as seen even when its level cannot be read, so a later one never
            // replaces it.
            if (!std::exchange(seenMin, true))
                minSdk = SdkLevel(QuotedAfterColon(line));
        } else if (line.startsWith(QLatin1String("targetSdkVersion:"))) {
            if (!std::exchange(seenTarget, true))
                targetSdk = SdkLevel(QuotedAfterColon(line));
        } else if (line.startsWith(QLatin1String("native-code:"))) {
            // 12 is the length of "native-code:". The rest may hold several values: " 'arm64-v8a'
            // 'x86'" gives two ABIs.
            AddAllOnce(facts.Abis, quotedValues(line.mid(12)));
        } else if (line.startsWith(QLatin1String("alt-native-code:"))) {
            altAbis << quotedValues(line.mid(16));
        } else if (line.startsWith(QLatin1String("uses-permission:"))
                   || line.startsWith(QLatin1String("uses-permission-sdk-23:"))) {
            // uses-permission: name='...' [maxSdkVersion='...'], or the older uses-permission:'...'.
            const qsizetype colon = line.indexOf(QLatin1Char(':'));
            const QString rest = line.mid(colon + 1);
            const QString name = rest.startsWith(QLatin1Char('\'')) ? QuotedAfterColon(line)
                                                                    : GetBadgingValue(QStringLiteral("name"), rest);
            // aapt prints a permission it adds for an old target as a uses-permission line right
            // before its uses-implied-permission line: that one the manifest does not request.
            const bool implied = i + 1 < lines.size()
                && lines.at(i + 1).startsWith(QLatin1String("uses-implied-permission:"))
                && GetBadgingValue(QStringLiteral("name"), lines.at(i + 1).mid(24)) == name;
            // Skips just this line. The same name on another uses-permission line, with no implied
            // line after it, is still added.
            if (!implied)
                AddOnce(facts.Permissions, name);
        } else if (line == QLatin1String("application-debuggable")) {
            facts.Debuggable = true;
        }
    }
    AddAllOnce(facts.Abis, altAbis);
    // Settled after the loop because the target falls back to the final minimum: a minimum of 21
    // without a target gives 21 and 21, a target of 34 without a minimum gives 1 and 34.
    facts.MinSdk = minSdk.value_or(1);
    facts.TargetSdk = targetSdk.value_or(facts.MinSdk);
    return facts;
}

QString AbiOfSplitName(const QString &fileName)
{
    QString name = fileName.mid(fileName.lastIndexOf(QLatin1Char('/')) + 1);
    if (!name.endsWith(QLatin1String(".apk"), Qt::CaseInsensitive))
        return {};
    name.chop(4);
    QString config;
    // The two prefixes go first; otherwise the part after the last dash counts, so
    // "base-arm64_v8a" gives "arm64_v8a". A dash at the very start gives no config.
    if (name.startsWith(QLatin1String("split_config.")))
        config = name.mid(13);
    else if (name.startsWith(QLatin1String("config.")))
        config = name.mid(7);
    else if (const qsizetype dash = name.lastIndexOf(QLatin1Char('-')); dash > 0)
        config = name.mid(dash + 1);
    // Compared in the file name's spelling but returned in the platform's. A language or density
    // such as "xxhdpi" matches none and gives an empty result.
    for (const char *abi : KnownAbis) {
        QString spelled = QLatin1String(abi);
        spelled.replace(QLatin1Char('-'), QLatin1Char('_'));
        if (config == spelled)
            return QLatin1String(abi);
    }
    return {};
}

ApkFacts MergeApkFacts(const ApkFacts &base, const QList<ApkFacts> &splits, const QStringList &splitFileNames)
{
    // Version code, SDK levels and the debuggable flag stay the base's; splits add only ABIs and
    // permissions.
    ApkFacts merged = base;
    for (const ApkFacts &split : splits) {
        AddAllOnce(merged.Abis, split.Abis);
        AddAllOnce(merged.Permissions, split.Permissions);
    }
    for (const QString &name : splitFileNames)
        AddOnce(merged.Abis, AbiOfSplitName(name));
    return merged;
}
