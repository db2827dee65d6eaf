#pragma once

#include "catalogue/app_row.h"

#include <QString>
#include <QStringList>

class Catalogue;

inline constexpr const char *SurplusFolderName = "surplus_files";

struct CleanUpCounts
{
    int OldVersions = 0; // rows with a newer version
    int Duplicates = 0;  // rows the catalogue designates as the duplicate
    bool IsEmpty() const { return OldVersions == 0 && Duplicates == 0; }
};

// An older version, or the designated duplicate: the rows that are "Old" or "Duplicate".
bool IsSurplus(const AppRow &app);
// True when the file lies below a surplus_files folder inside the listed folder.
bool IsInSurplusFolder(const AppRow &app, const QString &folder);
// The surplus rows of the list of folder that a clean-up moves, in list order. Files already
// below a surplus_files folder are left out, and so is a row whose newer version or duplicate
// partner lies only there: every package keeps a copy outside.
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
    QString To;      // where the file went; empty when it could not be moved
};

// Moves the SurplusFiles of the folder's list into its surplus folder through the catalogue,
// in list order; a file that cannot be moved stays where it is.
QList<CleanUpMove> CleanUpFiles(Catalogue &catalogue, const AppRows &apps, const QString &folder,
                                 const QList<qint32> &only = {});
