#pragma once

#include "common/file_utils.h"
#include "common/sqlite_db.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

// The journal of the work folder, Journal.db3 beside the catalogue: every move of a file
// that a rename or a clean-up makes is written here (and synced) before the file moves, so
// that the last operation can be put back, and one cut short by a crash is found at the
// next start. It knows nothing of the catalogue: undo.h puts operations back.

enum class JournalKind { Rename, CleanUp };

struct JournalMove
{
    // Planned: written before the move, which may or may not have taken place; Moved: the
    // file and its row went; Undone: both are back; Gone: the file had gone when its
    // operation was undone.
    enum class State { Planned, Moved, Undone, Gone };

    qint64 Id = 0;
    qint64 RowId = 0; // the catalogue row of the file
    QString From;
    QString To;
    // The file as it was before the move; a move keeps both, so a file that differs at
    // To has changed since.
    qint64 Size = 0;
    qint64 ModifiedNs = 0;
    // The outermost folder that the move made for To, if any: undo removes it again once empty.
    QString MadeFolder;
    State state = State::Planned;

    // Whether the file may have left From and not come back.
    bool IsOpen() const { return state == State::Planned || state == State::Moved; }
};

struct JournalOperation
{
    // Running: being made, or cut short when no program holds the journal's lock;
    // Undoing: being put back, or that cut short; RolledBack: cut short and put back at
    // the next start. Done with some moves Undone is partly undone.
    enum class State { Running, Done, Undoing, Undone, RolledBack };

    qint64 Id = 0;
    JournalKind Kind = JournalKind::Rename;
    QDateTime Started; // UTC
    State state = State::Running;
    QList<JournalMove> Moves;

    // Done, Undone or RolledBack: nothing of it is under way or cut short.
    bool IsSettled() const { return state != State::Running && state != State::Undoing; }
};

// "rename", "clean-up"; "running", "done", "partly undone", "undoing", "undone", "rolled back".
QString KindText(JournalKind kind);
QString StateText(const JournalOperation &operation);
// When the operation began, in local time: "2024-05-01 12:03:04".
QString StartedText(const JournalOperation &operation);

// The work folder locked for moving files: one program at a time makes or puts back an
// operation, and an operation found Running while the lock is free was cut short.
class JournalLock
{
public:
    // Tries to take the lock without waiting; see IsHeld.
    explicit JournalLock(const QString &workDir);
    ~JournalLock();
    JournalLock(const JournalLock &) = delete;
    JournalLock &operator=(const JournalLock &) = delete;
    bool IsHeld() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};

// Another program is moving files of the work folder right now.
class JournalBusyError : public QuillboxError
{
public:
    JournalBusyError();
};

class Journal
{
public:
    static QString FileOf(const QString &workDir);
    // Without the file there is nothing in the journal; reading it needs no new file.
    static bool Exists(const QString &workDir);
    // True when an operation or its undo is Running or Undoing: under way in another
    // program, or cut short. Cheap: looks at no file but the journal.
    static bool HasUnsettled(const QString &workDir);

    // Opens (creates) the journal; throws when it cannot be opened.
    explicit Journal(const QString &workDir);

    // Every operation, oldest first; with moves, their moves too, in the order made.
    QList<JournalOperation> Operations(bool withMoves = false);
    std::optional<JournalOperation> Operation(qint64 id);
    // The newest operation that is not wholly undone (it may be Running or Undoing).
    std::optional<JournalOperation> LastOpen();

    // Each of these is one synced commit.
    qint64 Begin(JournalKind kind);
    // Written before the file moves.
    qint64 AddMove(qint64 operation, qint64 rowId, const QString &from, const QString &to, const FileStamp &stamp,
                   const QString &madeFolder = QString());
    // A move that did not take place after all.
    void DropMove(qint64 move);
    void SetMoveState(qint64 move, JournalMove::State state);
    void SetState(qint64 operation, JournalOperation::State state);
    // Done; an operation without a move is dropped. The oldest settled operations past the
    // newest KeptOperations go.
    void Finish(qint64 operation);

    static constexpr int KeptOperations = 100;

private:
    // All operations (id 0) or the one of that id.
    QList<JournalOperation> ReadOperations(qint64 id, bool withMoves);
    QList<JournalMove> MovesOf(qint64 operation);

    Sqlite::Connection m_conn;
};

// A test hook, read only here: with QUILLBOX_TEST_KILL_AFTER_MOVES=N in the environment, the
// program kills itself (SIGKILL) right after the N-th file it moved for the journal, before
// anything records that move: what a crash between two moves leaves.
void JournalTestHookAfterMove();
