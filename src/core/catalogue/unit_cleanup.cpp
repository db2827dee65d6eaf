#include "catalogue/unit_cleanup.h"

#include "catalogue/datamodule_main.h"

#include <QDir>

bool IsSurplus(const TMainAppView &app)
{
    return IsOldVersion(app) || IsDesignatedDuplicate(app);
}

TCleanUpCounts CountSurplus(const TMainAppViewArr &apps)
{
    TCleanUpCounts counts;
    for (const TMainAppView &app : apps) {
        if (IsOldVersion(app))
            ++counts.OldVersions;
        if (IsDesignatedDuplicate(app))
            ++counts.Duplicates;
    }
    return counts;
}

QStringList CleanUpCountLines(const TCleanUpCounts &counts)
{
    return {QString::number(counts.OldVersions) + QStringLiteral(" old file version(s) found."),
            QString::number(counts.Duplicates) + QStringLiteral(" duplicate file(s) found.")};
}

QString SurplusFolder(const TMainAppViewArr &apps)
{
    if (apps.isEmpty())
        return {};
    return apps.last().FilePath + QLatin1String(SurplusFolderName) + QDir::separator();
}

QList<TCleanUpMove> CleanUpFiles(TDataModuleMain &catalogue, const TMainAppViewArr &apps)
{
    QList<TCleanUpMove> moves;
    const QString surplus = SurplusFolder(apps);
    if (surplus.isEmpty())
        return moves;
    // RenameAppFile makes the folder; a failure there shows as files not moved.
    for (const TMainAppView &app : apps) {
        if (!IsSurplus(app))
            continue;
        // With subfolders listed, earlier surplus files are listed too; moving
        // them again would only give them "_1" names in the same folder.
        if (app.FilePath == surplus)
            continue;
        TCleanUpMove move{app.FilePath + app.FileName, QString()};
        if (!catalogue.RenameAppFile(app.Id, move.From, surplus + app.FileName, &move.To))
            move.To.clear();
        moves.append(move);
    }
    return moves;
}
