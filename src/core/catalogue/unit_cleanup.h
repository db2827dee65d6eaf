#pragma once

#include "common/unit_globals.h"

#include <QString>
#include <QStringList>

class TDataModuleMain;

inline constexpr const char *SurplusFolderName = "surplus_files";

struct TCleanUpCounts
{
    int OldVersions = 0; // rows with a newer version
    int Duplicates = 0;  // rows the catalogue designates as the duplicate
    bool IsEmpty() const { return OldVersions == 0 && Duplicates == 0; }
};

// An older version, or the designated duplicate: the rows that are "Old" or "Duplicate".
bool IsSurplus(const TMainAppView &app);
// A row that is both counts in both numbers.
TCleanUpCounts CountSurplus(const TMainAppViewArr &apps);
// The two count lines: "N old file version(s) found." and "M duplicate file(s) found."
QStringList CleanUpCountLines(const TCleanUpCounts &counts);
// surplus_files inside the folder of the last listed app, ending with the separator.
QString SurplusFolder(const TMainAppViewArr &apps);

struct TCleanUpMove
{
    QString From;
    QString To;      // where the file went; empty when it could not be moved
};

// Moves every surplus file into the surplus folder through the catalogue, in
// list order; a file that cannot be moved stays where it is. Files that
// already lie in the surplus folder are left there.
QList<TCleanUpMove> CleanUpFiles(TDataModuleMain &catalogue, const TMainAppViewArr &apps);
