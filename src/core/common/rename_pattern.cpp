#include "common/rename_pattern.h"

#include "catalogue/app_columns.h"
#include "catalogue/package_files.h"
#include "common/file_utils.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>

#include <algorithm>
#include <utility>

namespace {

const QString FallbackCategory = QStringLiteral("Uncategorized");

// A value from a package or the store must not choose a folder of its own.
QString WithoutSeparators(QString value)
{
    value.replace(QLatin1Char('/'), QLatin1Char('-'));
    value.replace(QLatin1Char('\\'), QLatin1Char('-'));
    return value;
}

// A value may hold later tokens, which are replaced in turn, so every step can multiply the
// length; cut there, the text stays far longer than any usable path but cannot exhaust memory.
constexpr qsizetype MaxExpandedLength = 32768;

// text.replace(token, value), with the result cut at MaxExpandedLength.
QString ReplaceToken(const QString &text, QLatin1String token, const QString &value)
{
    QString result;
    qsizetype from = 0;
    for (qsizetype at = text.indexOf(token); at >= 0; at = text.indexOf(token, from)) {
        result += QStringView(text).sliced(from, at - from);
        result += value;
        from = at + token.size();
        if (result.size() >= MaxExpandedLength)
            return result.left(MaxExpandedLength);
    }
    result += QStringView(text).sliced(from);
    return result.left(MaxExpandedLength);
}

QString CollapseRuns(QString text, QChar ch)
{
    const QString pair(2, ch);
    while (text.contains(pair))
        text.replace(pair, QString(ch));
    return text;
}

// Keeps a relative name under its folder: empty levels go (so no leading "/" and no
// "//"), and a level that is exactly "." or ".." becomes "-". Longer runs of dots
// ("...") are ordinary names on Linux and stay.
QString ConfineRelativeName(const QString &name)
{
    QStringList levels = name.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (QString &level : levels) {
        if (level == QLatin1String(".") || level == QLatin1String(".."))
            level = QStringLiteral("-");
    }
    return levels.join(QLatin1Char('/'));
}

constexpr const char *RenameTokens[] = {"%filename%", "%apkname%", "%apkversion%", "%apkrevision%",
                                       "%apkpackage%", "%googlename%", "%googlemaincat%", "%googlesubcat%",
                                       "%apkversioncode%", "%minsdk%", "%signer%"};

} // namespace

QStringList UnknownRenameTokens(const QString &pattern)
{
    static const QRegularExpression word(QStringLiteral("%[A-Za-z0-9_]+%"));
    QStringList unknown;
    QString text = pattern;
    // Known tokens go first, so that "%apkname%x%" reads as a token and a stray "x%".
    for (const char *token : RenameTokens)
        text.replace(QLatin1String(token), QStringLiteral("\n"));
    for (const QRegularExpressionMatch &m : word.globalMatch(text))
        if (!unknown.contains(m.captured()))
            unknown << m.captured();
    return unknown;
}

bool HasRenameToken(const QString &pattern)
{
    return std::any_of(std::begin(RenameTokens), std::end(RenameTokens),
                       [&](const char *token) { return pattern.contains(QLatin1String(token)); });
}

QString RenamePatternError(const QString &pattern)
{
    const QStringList unknown = UnknownRenameTokens(pattern);
    if (unknown.isEmpty())
        return {};
    return QStringLiteral("Unknown token in the pattern: ") + unknown.join(QStringLiteral(", "));
}

QString CleanFileName(const QString &text)
{
    QString result;
    result.reserve(text.size());
    for (const QChar ch : text) {
        switch (ch.unicode()) {
        case 9: case 10: case 13: case '"': case '\'': case '*': case ':': case '?': case '|':
            break;
        default:
            // No control character (C0, DEL or C1) from a label or the store reaches a file name.
            if (ch.category() != QChar::Other_Control)
                result.append(ch);
        }
    }
    // Not QString::trimmed: only codes up to 32 count, not Unicode white space.
    qsizetype first = 0;
    qsizetype last = result.size();
    while (first < last && result.at(first).unicode() <= 32)
        ++first;
    while (last > first && result.at(last - 1).unicode() <= 32)
        --last;
    return result.mid(first, last - first);
}

QString RemoveNonASCII(const QString &text)
{
    // Every UTF-16 unit of a non-ASCII character, surrogates included, is 128 or more,
    // so such a character goes whole.
    QString result;
    result.reserve(text.size());
    for (const QChar ch : text) {
        const char16_t code = ch.unicode();
        if (code >= 32 && code < 128 && code != '?')
            result.append(ch);
    }
    return result;
}

QString ApplyRenamePattern(const AppRow &app, const QString &pattern, bool removeNonASCII)
{
    QString text = pattern;
    text.replace(QLatin1Char('\\'), QLatin1Char('/'));

    QString mainCategory = app.PlayMainCategory;
    QString subCategory = app.PlaySubCategory;
    if (mainCategory.isEmpty() && subCategory.isEmpty()) {
        // One "Uncategorized" folder rather than two levels of it.
        mainCategory = FallbackCategory;
        text.remove(QStringLiteral("%googlesubcat%"));
    } else if (subCategory.isEmpty()) {
        subCategory = FallbackCategory;
    }

    // The fallback is decided before non-ASCII removal, so a store name made only of
    // such characters expands to nothing rather than to the package's label.
    const QString storeName = AppCellText(app, AppColumn::StoreName);
    QString label = AppCellText(app, AppColumn::AppName);
    QString playLabel = storeName.isEmpty() ? label : storeName;
    if (removeNonASCII) {
        playLabel = RemoveNonASCII(playLabel);
        label = RemoveNonASCII(label);
    }

    const qsizetype dot = app.FileName.lastIndexOf(QLatin1Char('.'));
    const QString baseName = dot < 0 ? app.FileName : app.FileName.left(dot);

    // Order matters: a later token inside an earlier token's value is replaced too.
    const std::pair<const char *, QString> tokens[] = {
        {"%filename%", baseName},
        {"%apkname%", label},
        {"%apkversion%", AppCellText(app, AppColumn::Version)},
        {"%apkrevision%", QString::number(app.Revision)},
        {"%apkpackage%", AppCellText(app, AppColumn::PackageName)},
        {"%googlename%", playLabel},
        {"%googlemaincat%", mainCategory},
        {"%googlesubcat%", subCategory},
        // What the file says: empty for a row whose facts are not known.
        {"%apkversioncode%", AppCellText(app, AppColumn::VersionCode)},
        {"%minsdk%", AppCellText(app, AppColumn::MinSdk)},
        {"%signer%", AppCellText(app, AppColumn::Signer)},
    };
    for (const auto &[token, value] : tokens)
        text = ReplaceToken(text, QLatin1String(token), WithoutSeparators(value));

    // Runs of "/" go in ConfineRelativeName, after cleaning.
    text = CollapseRuns(text, QLatin1Char(' '));
    if (text.isEmpty())
        return {};
    // A split-APK bundle keeps its kind: renamed to ".apk" it would no longer be read as a bundle.
    const QString extension = PackageFileExtension(app.FileName);
    QString cleaned = CleanFileName(text);
    // A pattern that spells the extension itself ("%apkname%.apk") gets it once.
    for (const char *kind : PackageFileKinds) {
        const QString spelled = QLatin1Char('.') + QLatin1String(kind);
        if (cleaned.endsWith(spelled, Qt::CaseInsensitive)) {
            cleaned.chop(spelled.size());
            break;
        }
    }
    const QString name = ConfineRelativeName(CleanFileName(cleaned) + extension);
    // A file name that is only the extension is no name: the file would turn hidden or lose its
    // name to suffixes, so the pattern gives nothing for this app.
    if (name == extension || name.endsWith(QLatin1Char('/') + extension))
        return {};
    return name;
}

QString GetRenameTarget(const AppRow &app, const QString &pattern, const QString &destination,
                        bool removeNonASCII)
{
    QString folder;
    if (!destination.isEmpty()) {
        folder = destination;
        folder.replace(QLatin1Char('\\'), QLatin1Char('/'));
        folder = CollapseRuns(folder, QLatin1Char('/'));
    } else {
        // A real folder on disk: its own characters stay as they are.
        folder = app.FilePath;
    }
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/')))
        folder.append(QLatin1Char('/'));
    return folder + ApplyRenamePattern(app, pattern, removeNonASCII);
}

QList<RenameStep> PlanRename(const AppRows &apps, const QString &pattern, const QString &destination,
                              bool removeNonASCII)
{
    QList<RenameStep> steps;
    steps.reserve(apps.size());
    QSet<QString> planned;
    for (const AppRow &app : apps) {
        RenameStep step;
        step.Id = app.Id;
        step.From = app.FilePath + app.FileName;
        if (ApplyRenamePattern(app, pattern, removeNonASCII).isEmpty()) {
            step.Kind = RenameStep::NoName;
        } else {
            step.Wanted = QDir::cleanPath(
                QFileInfo(GetRenameTarget(app, pattern, destination, removeNonASCII)).absoluteFilePath());
            step.To = FirstFreeName(step.Wanted, [&](const QString &path) {
                return planned.contains(path) || (path != step.From && PathTaken(path));
            });
            planned.insert(step.To);
            step.Kind = step.To == step.From ? RenameStep::Settled : RenameStep::Move;
        }
        steps << step;
    }
    return steps;
}
