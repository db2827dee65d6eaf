#pragma once

#include "catalogue/journal.h"

#include <QList>
#include <QString>

#include <optional>

class Catalogue;

// Why a file of an operation being put back is not at its old place afterwards.
enum class UndoProblem
{
    None,       // back at its old place
    Changed,    // its new place holds another file, or this one changed (size or date)
    PlaceTaken, // another file has its old place
    Gone,       // at neither place any more: left out
    Failed,     // the move back failed (no permission, say)
};

struct UndoFile
{
    QString From; // the place before the operation, where it goes back
    QString To;   // where the operation put it
    UndoProblem Problem = UndoProblem::None;
    // Whether this undo moved it; a file found at its old place already was not moved.
    bool Moved = false;
};

struct UndoResult
{
    JournalOperation Operation; // as it was before this undo
    // A file had changed or its old place was taken: nothing was moved.
    bool Refused = false;
    QList<UndoFile> Files; // newest move first, the order they went back in

    // The files now at their old places.
    int BackCount() const;
    // The files left where the operation put them (Changed, PlaceTaken, Failed).
    int LeftCount() const;
};

// Puts back the files of the newest operation not wholly undone, newest move first, with
// their catalogue rows, never replacing a file, and records that, so a second undo goes to
// the operation before it. Refuses, moving nothing, when a file has changed since it was
// moved or another file has its old place; a file that is at neither place is left out
// (Gone). A file that fails to go back all the same stays, and the operation can be undone
// again later for it. std::nullopt when there is nothing to undo. Throws JournalBusyError
// while another program is moving files of the work folder. With expected (the Id of what
// LastUndoable gave, which the user was asked about), throws and moves nothing when the
// journal's last operation is another one by now.
std::optional<UndoResult> UndoLastOperation(Catalogue &catalogue, qint64 expected = 0);
// The operation UndoLastOperation would put back, with its moves; makes no journal where
// there is none.
std::optional<JournalOperation> LastUndoable(Catalogue &catalogue);

// What every start does before anything else: an operation cut short by a crash is put back
// (RolledBack), and an undo cut short is finished, as far as each file can go (whatever
// cannot go back stays where it is, and the operation stays to be undone). Nothing while
// another program holds the journal's lock: its operation is still under way. The results
// of operations that had moved files, newest first.
QList<UndoResult> SettleInterrupted(Catalogue &catalogue);
