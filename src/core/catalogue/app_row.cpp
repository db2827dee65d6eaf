/*
 * Decides which catalogued files are the latest, old or duplicate copies of an app, and defines
 * the orders in which rows are kept and listed. The status work takes two passes over a
 * StatusBook: Add gathers the newest version code and the kept row of each package and signer,
 * then Decide compares each row with that result. Books filled separately can be joined by Merge
 * between the two passes. KeepsBefore settles which of several equal versions is kept, while
 * ListsBefore is only about display order.
 */
#include "catalogue/app_row.h"

#include "common/natural_compare.h"

#include <QDir>
#include <QHash>

#include <algorithm>
#include <numeric>
#include <tuple>

QString AppStatusText(AppStatus status)
{
    switch (status) {
    case AppStatus::Old: return QStringLiteral("Old");
    case AppStatus::Duplicate: return QStringLiteral("Duplicate");
    case AppStatus::Latest: break;
    }
    return QStringLiteral("Latest");
}

// Empty values are copied too, so old store data in the target does not survive. A new Play* field
// has to be added here.
void CopyStoreFields(const AppRow &from, AppRow &to)
{
    to.PlayLabel = from.PlayLabel;
    to.PlayCurrentVersion = from.PlayCurrentVersion;
    to.PlayInstalls = from.PlayInstalls;
    to.PlayPrice = from.PlayPrice;
    to.PlayMainCategory = from.PlayMainCategory;
    to.PlaySubCategory = from.PlaySubCategory;
    to.PlayRatingCount = from.PlayRatingCount;
    to.PlayRatingValue = from.PlayRatingValue;
}

// A file without a signer gets a key ending in the line break, so such files of one package share
// a group.
QString StatusGroupKey(const AppRow &app)
{
    // A package name never holds a line break.
    return app.PackageName + QLatin1Char('\n') + app.Signer;
}

QList<SignerLine> PackageLines(const AppRows &apps, const QString &package)
{
    AppRows files;
    for (const AppRow &app : apps)
        if (app.PackageName == package)
            files << app;
    // Ascending version codes make the loop below meet each signer's versions in order, and its
    // newest file last.
    std::stable_sort(files.begin(), files.end(), [](const AppRow &a, const AppRow &b) { return a.Revision < b.Revision; });
    QList<SignerLine> lines;
    QList<qint32> newest;
    for (const AppRow &app : std::as_const(files)) {
        const auto line = std::find_if(lines.begin(), lines.end(), [&](const SignerLine &l) { return l.Signer == app.Signer; });
        if (line == lines.end()) {
            lines << SignerLine{app.Signer, {app.Version}};
            newest << app.Revision;
            continue;
        }
        if (!line->Versions.contains(app.Version))
            line->Versions << app.Version;
        // Runs for a repeated version name as well; since the files are sorted, the last value
        // written is the signer's highest.
        newest[line - lines.begin()] = app.Revision;
    }
    // Indexes are sorted rather than the lines, because newest is a parallel list that must keep
    // matching them.
    QList<qsizetype> order(lines.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) {
        // The swapped a and b put the highest version code first, while signers still ascend:
        // newest codes 12, 9 and 12 for signers "b", "a" and "c" give "b", "c", "a".
        return std::tie(newest.at(b), lines.at(a).Signer) < std::tie(newest.at(a), lines.at(b).Signer);
    });
    QList<SignerLine> sorted;
    for (const qsizetype i : std::as_const(order))
        sorted << lines.at(i);
    return sorted;
}

bool IsBelowSurplusFolder(const AppRow &app)
{
    // Separators on both sides match a whole folder name, so "my_surplus_files" does not count. A
    // file directly in the folder matches because FilePath ends with a separator.
    const QString level = QDir::separator() + QLatin1String(SurplusFolderName) + QDir::separator();
    return app.FilePath.contains(level);
}

bool KeepsBefore(const AppRow &a, const AppRow &b)
{
    const bool insideA = IsBelowSurplusFolder(a);
    const bool insideB = IsBelowSurplusFolder(b);
    // When just one of the two is inside, a goes first exactly if b is that one. The later tests
    // use the same pattern.
    if (insideA != insideB)
        return insideB;
    if (a.FileDate.isEmpty() != b.FileDate.isEmpty())
        return b.FileDate.isEmpty();
    // The date text sorts as the time it stands for.
    if (a.FileDate != b.FileDate)
        return a.FileDate < b.FileDate;
    const qsizetype lengthA = a.FilePath.size() + a.FileName.size();
    const qsizetype lengthB = b.FilePath.size() + b.FileName.size();
    if (lengthA != lengthB)
        return lengthA < lengthB;
    // The id comes last, so two distinct rows never tie as long as their ids differ.
    return std::tie(a.FileName, a.FilePath, a.Id) < std::tie(b.FileName, b.FilePath, b.Id);
}

void DecideStatuses(AppRows &apps)
{
    // The first loop must finish before any status is decided, since a later row may be newer. The
    // row's index serves as its token.
    StatusBook book;
    for (qsizetype i = 0; i < apps.size(); ++i)
        book.Add(apps.at(i).PackageName, apps.at(i).Signer, apps.at(i).Revision, i,
                 [&](qint64 kept) { return KeepsBefore(apps.at(i), apps.at(kept)); });
    StatusBook::Lookup last;
    for (qsizetype i = 0; i < apps.size(); ++i)
        book.Decide(apps[i], i, last);
}

void StatusBook::Add(const QString &packageName, const QString &signer, qint32 revision, qint64 token,
                     const std::function<bool(qint64 kept)> &keepsBefore)
{
    // Rows often repeat the previous signer, so the hash lookup is skipped then. The index test is
    // needed because an empty signer equals the initial m_addedSigner before anything was looked
    // up.
    if (m_addedSignerIndex < 0 || signer != m_addedSigner) {
        auto known = m_signers.constFind(signer);
        // New signers are numbered by the current size, so the indexes run from 0 without gaps;
        // Merge relies on this.
        if (known == m_signers.cend())
            known = m_signers.insert(signer, int(m_signers.size()));
        m_addedSigner = signer;
        m_addedSignerIndex = *known;
    }
    const int signerIndex = m_addedSignerIndex;
    if (!m_addedGroups || packageName != m_addedPackage) {
        m_addedGroups = &m_packages[packageName];
        m_addedPackage = packageName;
    }
    Groups &groups = *m_addedGroups;
    for (Group &group : groups) {
        if (group.Signer != signerIndex)
            continue;
        // With version codes 5, 7, 7 under tokens 0, 1, 2, token 1 replaces 0 unasked, and token 2
        // replaces 1 only if keepsBefore(1) is true.
        if (revision > group.Newest || (revision == group.Newest && keepsBefore(group.Kept)))
            group = {signerIndex, revision, token};
        return;
    }
    groups.append({signerIndex, revision, token});
}

// Passing on one row per group is enough, because the other rows have already lost to it. Tokens
// must be unique across both books.
void StatusBook::Merge(const StatusBook &other, const std::function<bool(qint64 row, qint64 kept)> &keepsBefore)
{
    m_packages.reserve(m_packages.size() + other.m_packages.size());
    QList<QString> signers(other.m_signers.size());
    // Turns the map round, from index to text, since the two books number their signers
    // independently.
    for (auto it = other.m_signers.cbegin(); it != other.m_signers.cend(); ++it)
        signers[it.value()] = it.key();
    for (auto it = other.m_packages.cbegin(); it != other.m_packages.cend(); ++it) {
        for (const Group &group : it.value())
            Add(it.key(), signers.at(group.Signer), group.Newest, group.Kept,
                [&](qint64 kept) { return keepsBefore(group.Kept, kept); });
    }
}

// A row whose package or signer was never added is left unchanged. The lookup points into this
// book, so it must not be used after further rows are added.
void StatusBook::Decide(AppRow &app, qint64 token, Lookup &last) const
{
    if (!last.PackageGroups || app.PackageName != last.Package) {
        const auto package = m_packages.constFind(app.PackageName);
        if (package == m_packages.cend())
            return;
        // A copy, not a share of the row's text, which a reader may fill anew for the next row.
        last.Package = QStringView(app.PackageName).toString();
        last.PackageGroups = &*package;
    }
    // A fresh lookup has an empty Signer, which an unsigned row would match; the index of -1
    // forces the real lookup.
    if (last.SignerIndex < 0 || app.Signer != last.Signer) {
        const auto signer = m_signers.constFind(app.Signer);
        if (signer == m_signers.cend())
            return;
        last.Signer = QStringView(app.Signer).toString();
        last.SignerIndex = *signer;
    }
    for (const Group &group : *last.PackageGroups) {
        if (group.Signer != last.SignerIndex)
            continue;
        app.Lines = qint32(last.PackageGroups->size());
        // If the group's newest is 7 with token 1 kept, a row of version code 5 is old, token 2
        // with 7 is a duplicate, and token 1 is neither.
        app.HasNewerVersion = app.Revision < group.Newest;
        app.Duplicate = !app.HasNewerVersion && token != group.Kept;
        return;
    }
}

bool ListsBefore(const AppRow &a, const AppRow &b)
{
    // Zero means the labels tie, and the version code decides next, lowest first.
    if (const int byLabel = CompareNatural(a.Label, b.Label))
        return byLabel < 0;
    if (a.Revision != b.Revision)
        return a.Revision < b.Revision;
    return ListsBeforeInTie(a, b);
}

bool ListsBeforeInTie(const AppRow &a, const AppRow &b)
{
    return std::tie(a.FilePath, a.FileName, a.Id) < std::tie(b.FilePath, b.FileName, b.Id);
}
