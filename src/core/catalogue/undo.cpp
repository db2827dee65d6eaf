#include "catalogue/undo.h"

#include "catalogue/catalogue.h"
#include "common/file_utils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <algorithm>

#include <sys/stat.h>

namespace {

// What putting back one move takes, found before anything moves.
enum class Step { MoveBack, DropCopy, AlreadyBack, LeaveOut, Stay };

struct Plan
{
    JournalMove Move;
    Step step = Step::Stay;
    UndoProblem Problem = UndoProblem::None;
};

// The file the move recorded: a regular file of its size and modification time.
bool IsMovedFile(const QString &path, const JournalMove &move)
{
    struct stat st;
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size == move.Size
           && qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec == move.ModifiedNs;
}

bool SameBytes(const QString &a, const QString &b)
{
    QFile fa(a);
    QFile fb(b);
    if (!fa.open(QIODevice::ReadOnly) || !fb.open(QIODevice::ReadOnly) || fa.size() != fb.size())
        return false;
    while (!fa.atEnd()) {
        const QByteArray chunk = fa.read(1 << 20);
        if (chunk.isEmpty() || chunk != fb.read(chunk.size()))
            return false;
    }
    return true;
}

// Newest move first, each judged as the file system will be once the moves before it went
// back: a run may have moved one file into the place that another left.
QList<Plan> PlanPutBack(const JournalOperation &operation)
{
    QList<Plan> plans;
    QSet<QString> leaving;  // places the plan empties
    QSet<QString> arriving; // places the plan fills
    const auto taken = [&](const QString &path) {
        return arriving.contains(path) || (PathTaken(path) && !leaving.contains(path));
    };
    const auto holds = [&](const QString &path, const JournalMove &move) {
        return !arriving.contains(path) && !leaving.contains(path) && IsMovedFile(path, move);
    };
    for (auto it = operation.Moves.crbegin(); it != operation.Moves.crend(); ++it) {
        if (!it->IsOpen())
            continue;
        Plan plan{*it};
        const JournalMove &move = *it;
        if (holds(move.To, move)) {
            if (!taken(move.From)) {
                plan.step = Step::MoveBack;
                leaving.insert(move.To);
                arriving.insert(move.From);
            } else if (holds(move.From, move) && SameBytes(move.From, move.To)) {
                // A copy to another file system cut short between taking its name and
                // removing the source: the source is the file.
                plan.step = Step::DropCopy;
                leaving.insert(move.To);
            } else {
                plan.Problem = UndoProblem::PlaceTaken;
            }
        } else if (holds(move.From, move)) {
            // Never moved (planned only), or put back by hand.
            plan.step = Step::AlreadyBack;
        } else if (taken(move.To)) {
            plan.Problem = UndoProblem::Changed;
        } else {
            plan.step = Step::LeaveOut;
            plan.Problem = UndoProblem::Gone;
        }
        plans << plan;
    }
    return plans;
}

// The folders the move made, from the file's up to the outermost, where nothing was put since.
void RemoveMadeFolders(const JournalMove &move)
{
    if (move.MadeFolder.isEmpty())
        return;
    const QString top = QDir::cleanPath(move.MadeFolder);
    for (QString folder = QFileInfo(move.To).absolutePath();
         folder == top || folder.startsWith(top + QLatin1Char('/')); folder = QFileInfo(folder).path()) {
        // rmdir: only an empty folder goes.
        if (!QDir().rmdir(folder))
            return;
    }
}

UndoResult PutBack(Catalogue &catalogue, const JournalOperation &operation, bool refuse)
{
    UndoResult result;
    result.Operation = operation;
    const QList<Plan> plans = PlanPutBack(operation);
    for (const Plan &plan : plans)
        result.Files << UndoFile{plan.Move.From, plan.Move.To, plan.Problem, false};
    if (refuse && std::any_of(plans.cbegin(), plans.cend(), [](const Plan &p) { return p.step == Step::Stay; })) {
        result.Refused = true;
        return result;
    }
    Journal &journal = catalogue.journal();
    if (operation.state != JournalOperation::State::Undoing)
        journal.SetState(operation.Id, JournalOperation::State::Undoing);
    bool allBack = true;
    for (qsizetype i = 0; i < plans.size(); ++i) {
        const JournalMove &move = plans.at(i).Move;
        UndoFile &file = result.Files[i];
        switch (plans.at(i).step) {
        case Step::Stay:
            allBack = false;
            continue;
        case Step::LeaveOut:
            journal.SetMoveState(move.Id, JournalMove::State::Gone);
            continue;
        case Step::MoveBack: {
            QDir().mkpath(QFileInfo(move.From).absolutePath());
            const MoveResult moved = MoveFileNoReplace(move.To, move.From);
            if (moved != MoveResult::Moved) {
                file.Problem = moved == MoveResult::TargetExists ? UndoProblem::PlaceTaken : UndoProblem::Failed;
                allBack = false;
                continue;
            }
            file.Moved = true;
            JournalTestHookAfterMove();
            break;
        }
        case Step::DropCopy:
            if (!QFile::remove(move.To)) {
                file.Problem = UndoProblem::Failed;
                allBack = false;
                continue;
            }
            break;
        case Step::AlreadyBack:
            // A copy the move had begun, if any, is no file of the user's.
            if (move.state == JournalMove::State::Planned)
                RemovePartialCopies(QFileInfo(move.To).absolutePath());
            break;
        }
        catalogue.MoveRowPath(move.RowId, move.To, move.From);
        journal.SetMoveState(move.Id, JournalMove::State::Undone);
        RemoveMadeFolders(move);
    }
    if (!allBack)
        journal.SetState(operation.Id, JournalOperation::State::Done);
    else
        journal.SetState(operation.Id, operation.state == JournalOperation::State::Running
                                           ? JournalOperation::State::RolledBack
                                           : JournalOperation::State::Undone);
    return result;
}

} // namespace

int UndoResult::BackCount() const
{
    if (Refused)
        return 0;
    return int(std::count_if(Files.cbegin(), Files.cend(), [](const UndoFile &f) { return f.Problem == UndoProblem::None; }));
}

int UndoResult::LeftCount() const
{
    return int(std::count_if(Files.cbegin(), Files.cend(), [](const UndoFile &f) {
        return f.Problem != UndoProblem::None && f.Problem != UndoProblem::Gone;
    }));
}

std::optional<JournalOperation> LastUndoable(Catalogue &catalogue)
{
    if (!Journal::Exists(catalogue.WorkDir()))
        return std::nullopt;
    return catalogue.journal().LastOpen();
}

std::optional<UndoResult> UndoLastOperation(Catalogue &catalogue, qint64 expected)
{
    const JournalLock lock(catalogue.WorkDir());
    if (!lock.IsHeld())
        throw JournalBusyError();
    // With the lock held, an operation still Running was cut short; being the newest, it
    // is the one to put back.
    const std::optional<JournalOperation> last = LastUndoable(catalogue);
    if (expected != 0 && (!last || last->Id != expected))
        throw QuillboxError(QStringLiteral("Another program has changed the journal meanwhile; nothing was undone."));
    if (!last)
        return std::nullopt;
    return PutBack(catalogue, *last, true);
}

QList<UndoResult> SettleInterrupted(Catalogue &catalogue)
{
    QList<UndoResult> results;
    if (!Journal::HasUnsettled(catalogue.WorkDir()))
        return results;
    const JournalLock lock(catalogue.WorkDir());
    if (!lock.IsHeld())
        return results;
    Journal &journal = catalogue.journal();
    // Read again under the lock: the program that held it may have finished meanwhile.
    QList<JournalOperation> operations = journal.Operations();
    for (auto it = operations.crbegin(); it != operations.crend(); ++it) {
        if (it->IsSettled())
            continue;
        const JournalOperation operation = *journal.Operation(it->Id);
        if (operation.Moves.isEmpty()) {
            journal.Finish(operation.Id);
            continue;
        }
        results << PutBack(catalogue, operation, false);
    }
    return results;
}
