/*
 * Decides which rows of a folder's list are surplus, plans where each file goes below
 * surplus_files and carries the plan out. SurplusMarks judges a row by its status and by the other
 * files outside the surplus folders; SurplusFiles and CountSurplus both read its marks, so list
 * and counts agree. PlanCleanUp turns the chosen rows into pairs of paths, and CleanUpFiles hands
 * these to the catalogue. The rows must come with their statuses decided, as nothing here works
 * them out.
 */
#include "catalogue/clean_up.h"

#include "catalogue/catalogue.h"

#include "common/file_utils.h"

#include <QDir>
#include <QHash>
#include <QSet>

bool IsSurplus(const AppRow &app)
{
    return app.Status() != AppStatus::Latest;
}

bool IsInSurplusFolder(const AppRow &app, const QString &folder)
{
    // FilePath holds the folder alone, so a file that is itself named surplus_files does not
    // count. Whole path parts are compared: "sub/surplus_files/x" matches, "my_surplus_files" does
    // not. A path that climbs out of the listed folder is refused first, whatever its parts are
    // called.
    const QString relative = QDir(Catalogue::FolderText(folder)).relativeFilePath(app.FilePath);
    if (relative == QLatin1String("..") || relative.startsWith(QLatin1String("../")))
        return false;
    return relative.split(QLatin1Char('/'), Qt::SkipEmptyParts).contains(QLatin1String(SurplusFolderName));
}

namespace {

struct SurplusRow
{
    bool old = false;
    bool duplicate = false;
};

// The list's marks, kept only where a file that stays outside the surplus folders backs them.
QList<SurplusRow> SurplusMarks(const AppRows &apps, const QString &folder)
{
    QList<bool> outside;
    // By status group: a file of another signer never stands in for one of this line.
    QHash<QString, QList<qsizetype>> byGroup;
    outside.reserve(apps.size());
    for (qsizetype i = 0; i < apps.size(); ++i) {
        outside << !IsInSurplusFolder(apps.at(i), folder);
        if (outside.last())
            byGroup[StatusGroupKey(apps.at(i))] << i;
    }
    // Runs parallel to apps by index; a Latest row or one already in a surplus folder keeps both
    // marks false.
    QList<SurplusRow> marks(apps.size());
    for (qsizetype i = 0; i < apps.size(); ++i) {
        const AppRow &app = apps.at(i);
        if (!outside.at(i) || !IsSurplus(app))
            continue;
        bool newer = false;
        bool partner = false;
        // The status alone is not enough: another row of the group outside the surplus folders
        // must back it. With revisions 5 and 3 outside, the Old row 3 is marked; if 5 lies in
        // surplus_files, nothing newer is found and 3 stays.
        for (const qsizetype j : byGroup.value(StatusGroupKey(app))) {
            if (j == i)
                continue;
            newer |= apps.at(j).Revision > app.Revision;
            partner |= apps.at(j).Revision == app.Revision;
        }
        marks[i].old = app.IsOldVersion() && newer;
        marks[i].duplicate = app.IsDuplicate() && partner;
    }
    return marks;
}

} // namespace

AppRows SurplusFiles(const AppRows &apps, const QString &folder, const QList<qint32> &only)
{
    const QList<SurplusRow> marks = SurplusMarks(apps, folder);
    AppRows surplus;
    // An empty only means no limit, not an empty choice.
    for (qsizetype i = 0; i < apps.size(); ++i)
        if ((marks.at(i).old || marks.at(i).duplicate) && (only.isEmpty() || only.contains(apps.at(i).Id)))
            surplus << apps.at(i);
    return surplus;
}

CleanUpCounts CountSurplus(const AppRows &apps, const QString &folder, const QList<qint32> &only)
{
    CleanUpCounts counts;
    const QList<SurplusRow> marks = SurplusMarks(apps, folder);
    for (qsizetype i = 0; i < apps.size(); ++i) {
        if (!only.isEmpty() && !only.contains(apps.at(i).Id))
            continue;
        const SurplusRow &mark = marks.at(i);
        if (mark.old)
            ++counts.OldVersions;
        if (mark.duplicate)
            ++counts.Duplicates;
    }
    return counts;
}

QStringList CleanUpCountLines(const CleanUpCounts &counts)
{
    return {QString::number(counts.OldVersions) + QStringLiteral(" old file version(s) found."),
            QString::number(counts.Duplicates) + QStringLiteral(" duplicate file(s) found.")};
}

QString SurplusFolder(const QString &folder)
{
    return Catalogue::FolderText(folder) + QLatin1String(SurplusFolderName) + QDir::separator();
}

QList<CleanUpMove> PlanCleanUp(const AppRows &apps, const QString &folder, const QList<qint32> &only)
{
    QList<CleanUpMove> moves;
    const QString surplus = SurplusFolder(folder);
    const QDir listed(Catalogue::FolderText(folder));
    // Nothing moves while planning, so the disk cannot show names already promised. If a.apk has
    // to go to a_1.apk, a later file that is itself called a_1.apk must find that name taken.
    QSet<QString> planned;
    for (const AppRow &app : SurplusFiles(apps, folder, only)) {
        // A file of a subfolder keeps its subfolder below surplus_files.
        const QString below = listed.relativeFilePath(app.FilePath);
        // cleanPath drops the trailing separator of surplus, so exactly one is put before the file
        // name, with or without a subfolder.
        const QString wanted = QDir::cleanPath(surplus + (below == QLatin1String(".") ? QString() : below)) +
                               QDir::separator() + app.FileName;
        const QString target = FirstFreeName(wanted, [&](const QString &path) {
            return planned.contains(path) || PathTaken(path);
        });
        planned.insert(target);
        moves.append({app.FilePath + app.FileName, target});
    }
    return moves;
}

QList<CleanUpMove> CleanUpFiles(Catalogue &catalogue, const AppRows &apps, const QString &folder,
                                const QList<qint32> &only)
{
    return CleanUpFiles(catalogue, apps, PlanCleanUp(apps, folder, only));
}

QList<CleanUpMove> CleanUpFiles(Catalogue &catalogue, const AppRows &apps, QList<CleanUpMove> moves)
{
    // Returns before the scope below, so an empty plan takes no journal lock and opens no
    // operation.
    if (moves.isEmpty())
        return moves;
    // One run, one operation: undo puts the whole clean-up back.
    const JournalScope operation(catalogue, JournalKind::CleanUp);
    // Keyed by the same joined text as CleanUpMove::From. A path that is not in apps would look up
    // as Id 0, so pass the list that the plan was made from.
    QHash<QString, qint64> idOf;
    for (const AppRow &app : apps)
        idOf.insert(app.FilePath + app.FileName, app.Id);
    // RenameAppFile makes the folders; a failure there shows as files not moved.
    for (CleanUpMove &move : moves) {
        // A copy, because RenameAppFile takes the wanted path by reference and writes the path
        // reached into move.To.
        const QString planned = move.To;
        if (!catalogue.RenameAppFile(idOf.value(move.From), move.From, planned, &move.To))
            move.To.clear();
    }
    return moves;
}
