#pragma once

#include "catalogue/app_row.h"

#include <QString>
#include <QStringList>

class Catalogue;

struct CleanUpCounts
{
    int OldVersions = 0; // files of an older version code
    int Duplicates = 0;  // further copies of the newest version code
    bool IsEmpty() const { return OldVersions == 0 && Duplicates == 0; }
};

// An older version, or a further copy of the newest: the rows that are "Old" or "Duplicate".
bool IsSurplus(const AppRow &app);
// True when the file lies below a surplus_files folder inside the listed folder.
bool IsInSurplusFolder(const AppRow &app, const QString &folder);
// The surplus rows of the list of folder that a clean-up moves, in list order. Files already
// below a surplus_files folder are left out, and so is a row whose newer version or duplicate
// partner lies only there: every line of a package (its files of one signer) keeps a copy outside.
// With only: the surplus rows among those Ids, still judged against the whole list.
AppRows SurplusFiles(const AppRows &apps, const QString &folder, const QList<qint32> &only = {});
// The counts of SurplusFiles; a row that is both counts in both numbers.
CleanUpCounts CountSurplus(const AppRows &apps, const QString &folder, const QList<qint32> &only = {});
// The two count lines: "N old file version(s) found." and "M duplicate file(s) found."
QStringList CleanUpCountLines(const CleanUpCounts &counts);
// surplus_files inside the listed folder, ending with the separator; also with subfolders listed.
QString SurplusFolder(const QString &folder);

struct CleanUpMove
{
    QString From;
    QString To;      // where the file goes, or went; empty when it could not be moved
};

// Where each of the SurplusFiles goes, in list order, without moving anything: below the
// surplus folder, in the subfolder it has below the listed folder, under the first name
// that no file has and no earlier move takes (see FirstFreeName). With only: of those Ids.
QList<CleanUpMove> PlanCleanUp(const AppRows &apps, const QString &folder, const QList<qint32> &only = {});

// Moves the files of a plan of PlanCleanUp (the one the user was shown) through the
// catalogue, in its order; a file that cannot be moved stays where it is. Only a name taken
// meanwhile sends a file elsewhere than planned. The run is one operation of the journal
// (JournalScope).
QList<CleanUpMove> CleanUpFiles(Catalogue &catalogue, const AppRows &apps, QList<CleanUpMove> moves);
// The same for the plan that PlanCleanUp makes now.
QList<CleanUpMove> CleanUpFiles(Catalogue &catalogue, const AppRows &apps, const QString &folder,
                                const QList<qint32> &only = {});
