/*
 * Keeps a log of file moves in SQLite, grouped into operations, so that work cut short can be told
 * from work that ended. Control runs from Begin, which stores a running operation, through AddMove
 * before a file moves and SetMoveState after it, to Finish, which marks the operation done and
 * trims old ones. Kinds and states are stored as words that two small templates map to enum values
 * and back. JournalLock stands apart from the database: nothing here takes it, so holding it
 * around an operation is up to the caller.
 */
#include "catalogue/journal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

// AUTOINCREMENT keeps SQLite from reusing the id of a deleted row, so a higher id means a newer
// operation even after Finish trims; LastOpen and Finish rely on that.
const char *const SchemaStatements[] = {
    "CREATE TABLE IF NOT EXISTS Operations(Id INTEGER PRIMARY KEY AUTOINCREMENT, Kind TEXT NOT NULL, "
    "Started TEXT NOT NULL, State TEXT NOT NULL);",
    "CREATE TABLE IF NOT EXISTS Moves(Id INTEGER PRIMARY KEY AUTOINCREMENT, Operation INTEGER NOT NULL, "
    "RowId INTEGER, FromPath TEXT NOT NULL, ToPath TEXT NOT NULL, FileSize INTEGER, ModifiedNs INTEGER, "
    "MadeFolder TEXT, State TEXT NOT NULL);",
    "CREATE INDEX IF NOT EXISTS IdxMovesOperation ON Moves(Operation);",
    "CREATE INDEX IF NOT EXISTS IdxOperationsState ON Operations(State);",
};

// The states as stored: words, so that the file reads plainly in any SQLite shell.
const char *const OperationStates[] = {"running", "done", "undoing", "undone", "rolled back"};
const char *const MoveStates[] = {"planned", "moved", "undone", "gone"};
const char *const Kinds[] = {"rename", "clean-up"};

// Indexes by the enum's value, so each word list must follow the order of its enumerators: Gone is
// 3 and gives "gone". A new enumerator needs its word at the same place.
template <typename Enum, size_t N>
QString Word(const char *const (&words)[N], Enum value)
{
    return QString::fromLatin1(words[static_cast<size_t>(value)]);
}

// Compares exactly, letter case included. An unknown word throws instead of passing for some
// state, so one such row fails the whole read.
template <typename Enum, size_t N>
Enum FromWord(const char *const (&words)[N], const QString &word)
{
    for (size_t i = 0; i < N; ++i)
        if (word == QLatin1String(words[i]))
            return static_cast<Enum>(i);
    throw QuillboxError(QStringLiteral("The journal holds an unknown state '%1'").arg(word));
}

const char TimeFormat[] = "yyyy-MM-dd HH:mm:ss";

} // namespace

QString KindText(JournalKind kind)
{
    return Word(Kinds, kind);
}

// Goes by the moves loaded in the operation: a Done one whose Moves were left empty reads as
// "done". A Gone move counts as not open, like an Undone one.
QString StateText(const JournalOperation &operation)
{
    if (operation.state == JournalOperation::State::Done
        && std::any_of(operation.Moves.cbegin(), operation.Moves.cend(),
                       [](const JournalMove &m) { return !m.IsOpen(); }))
        return QStringLiteral("partly undone");
    return Word(OperationStates, operation.state);
}

QString StartedText(const JournalOperation &operation)
{
    return operation.Started.toLocalTime().toString(QLatin1String(TimeFormat));
}

JournalLock::JournalLock(const QString &workDir)
{
    // On the folder itself: no file of its own to leave behind, and a lock of a program
    // that is killed goes with it.
    m_fd = ::open(QFile::encodeName(workDir).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // The lock belongs to this opening of the folder, so a second JournalLock fails even within
    // the same program. O_CLOEXEC above keeps started programs from inheriting it. A folder that
    // cannot be opened also counts as not held.
    if (m_fd >= 0 && ::flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

JournalLock::~JournalLock()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

JournalBusyError::JournalBusyError()
    : QuillboxError(QStringLiteral("Another program is moving files of this work folder; try again when it is done."))
{
}

QString Journal::FileOf(const QString &workDir)
{
    return QDir(workDir).filePath(QStringLiteral("Journal.db3"));
}

bool Journal::Exists(const QString &workDir)
{
    return QFileInfo(FileOf(workDir)).isFile();
}

bool Journal::HasUnsettled(const QString &workDir)
{
    // Checked first because the constructor would create the file.
    if (!Exists(workDir))
        return false;
    Journal journal(workDir);
    Sqlite::Statement st = journal.m_conn.Prepare(
        QStringLiteral("SELECT EXISTS(SELECT 1 FROM Operations WHERE State IN (?, ?))"));
    st.Bind(1, Word(OperationStates, JournalOperation::State::Running));
    st.Bind(2, Word(OperationStates, JournalOperation::State::Undoing));
    return st.Step() && st.Int(0) != 0;
}

Journal::Journal(const QString &workDir)
{
    m_conn.Open(FileOf(workDir));
    // Each entry is on the disk before the file it names moves.
    m_conn.Exec(QStringLiteral("PRAGMA synchronous=FULL"));
    // With both tables there, the schema is left alone. With fewer, all of it runs, and IF NOT
    // EXISTS passes over what is already made.
    if (m_conn.QueryValue(QStringLiteral("SELECT COUNT(1) FROM sqlite_master WHERE type = 'table' AND name IN "
                                         "('Operations', 'Moves')")).toLongLong() == 2)
        return;
    Sqlite::Transaction tx(m_conn);
    for (const char *statement : SchemaStatements)
        m_conn.Exec(QString::fromLatin1(statement));
    tx.Commit();
}

QList<JournalOperation> Journal::ReadOperations(qint64 id, bool withMoves)
{
    QList<JournalOperation> operations;
    {
        // ?1 stands twice but is bound once; 0 can mean all because SQLite's automatic ids begin
        // at 1. The block ends the statement before MovesOf prepares its own.
        Sqlite::Statement st = m_conn.Prepare(QStringLiteral(
            "SELECT Id, Kind, Started, State FROM Operations WHERE ?1 = 0 OR Id = ?1 ORDER BY Id"));
        st.Bind(1, id);
        while (st.Step()) {
            JournalOperation op;
            op.Id = st.Int(0);
            op.Kind = FromWord<JournalKind>(Kinds, st.Text(1));
            // Kept in UTC: read as UTC, so that no local clock change can shift it.
            const QString started = st.Text(2);
            // Cut by position, so it must match TimeFormat: of "2024-05-01 12:03:04", left(10) is
            // the date and mid(11) is "12:03:04", past the space.
            op.Started = QDateTime(QDate::fromString(started.left(10), Qt::ISODate),
                                   QTime::fromString(started.mid(11), Qt::ISODate), Qt::UTC);
            op.state = FromWord<JournalOperation::State>(OperationStates, st.Text(3));
            operations << op;
        }
    }
    // The moves tell a partly undone operation from a done one.
    for (JournalOperation &op : operations) {
        if (withMoves || op.state == JournalOperation::State::Done)
            op.Moves = MovesOf(op.Id);
    }
    return operations;
}

QList<JournalOperation> Journal::Operations(bool withMoves)
{
    return ReadOperations(0, withMoves);
}

std::optional<JournalOperation> Journal::Operation(qint64 id)
{
    const QList<JournalOperation> found = ReadOperations(id, true);
    if (found.isEmpty())
        return std::nullopt;
    return found.first();
}

std::optional<JournalOperation> Journal::LastOpen()
{
    QVariant id;
    {
        // These two states must stay the ones IsOpen names. If operation 5 is all undone and 3
        // still has a moved file, the answer is 3.
        Sqlite::Statement st = m_conn.Prepare(QStringLiteral(
            "SELECT MAX(Operation) FROM Moves WHERE State IN (?, ?)"));
        st.Bind(1, Word(MoveStates, JournalMove::State::Planned));
        st.Bind(2, Word(MoveStates, JournalMove::State::Moved));
        if (st.Step())
            id = st.Value(0);
    }
    // MAX over no rows still yields one row, holding NULL, so emptiness is told by the value and
    // not by Step.
    if (id.isNull())
        return std::nullopt;
    return Operation(id.toLongLong());
}

QList<JournalMove> Journal::MovesOf(qint64 operation)
{
    QList<JournalMove> moves;
    Sqlite::Statement st = m_conn.Prepare(QStringLiteral(
        "SELECT Id, RowId, FromPath, ToPath, FileSize, ModifiedNs, State, MadeFolder FROM Moves WHERE Operation = ? "
        "ORDER BY Id"));
    st.Bind(1, operation);
    while (st.Step()) {
        JournalMove move;
        move.Id = st.Int(0);
        move.RowId = st.Int(1);
        move.From = st.Text(2);
        move.To = st.Text(3);
        move.Size = st.Int(4);
        move.ModifiedNs = st.Int(5);
        move.state = FromWord<JournalMove::State>(MoveStates, st.Text(6));
        move.MadeFolder = st.Text(7);
        moves << move;
    }
    return moves;
}

// The operation stands as running from the start, so a crash before Finish leaves it where
// HasUnsettled finds it. The returned id ties its moves to it.
qint64 Journal::Begin(JournalKind kind)
{
    Sqlite::Statement st = m_conn.Prepare(QStringLiteral("INSERT INTO Operations(Kind, Started, State) VALUES (?, ?, ?)"));
    st.Bind(1, Word(Kinds, kind));
    st.Bind(2, QDateTime::currentDateTimeUtc().toString(QLatin1String(TimeFormat)));
    st.Bind(3, Word(OperationStates, JournalOperation::State::Running));
    st.Step();
    return m_conn.LastInsertRowId();
}

qint64 Journal::AddMove(qint64 operation, qint64 rowId, const QString &from, const QString &to, const FileStamp &stamp,
                        const QString &madeFolder)
{
    Sqlite::Statement st = m_conn.Prepare(QStringLiteral(
        "INSERT INTO Moves(Operation, RowId, FromPath, ToPath, FileSize, ModifiedNs, State, MadeFolder) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?)"));
    st.Bind(1, operation);
    st.Bind(2, rowId);
    st.Bind(3, from);
    st.Bind(4, to);
    st.Bind(5, stamp.Size);
    st.Bind(6, stamp.ModifiedNs);
    st.Bind(7, Word(MoveStates, JournalMove::State::Planned));
    st.Bind(8, madeFolder);
    st.Step();
    return m_conn.LastInsertRowId();
}

// Can leave the operation with no moves at all; Finish then deletes it instead of marking it done.
void Journal::DropMove(qint64 move)
{
    Sqlite::Statement st = m_conn.Prepare(QStringLiteral("DELETE FROM Moves WHERE Id = ?"));
    st.Bind(1, move);
    st.Step();
}

void Journal::SetMoveState(qint64 move, JournalMove::State state)
{
    Sqlite::Statement st = m_conn.Prepare(QStringLiteral("UPDATE Moves SET State = ? WHERE Id = ?"));
    st.Bind(1, Word(MoveStates, state));
    st.Bind(2, move);
    st.Step();
}

void Journal::SetState(qint64 operation, JournalOperation::State state)
{
    Sqlite::Statement st = m_conn.Prepare(QStringLiteral("UPDATE Operations SET State = ? WHERE Id = ?"));
    st.Bind(1, Word(OperationStates, state));
    st.Bind(2, operation);
    st.Step();
}

void Journal::Finish(qint64 operation)
{
    // One transaction, so that marking the operation done and trimming old ones take effect
    // together.
    Sqlite::Transaction tx(m_conn);
    const bool empty = [&] {
        Sqlite::Statement st = m_conn.Prepare(QStringLiteral("SELECT EXISTS(SELECT 1 FROM Moves WHERE Operation = ?)"));
        st.Bind(1, operation);
        return !st.Step() || st.Int(0) == 0;
    }();
    if (empty) {
        Sqlite::Statement st = m_conn.Prepare(QStringLiteral("DELETE FROM Operations WHERE Id = ?"));
        st.Bind(1, operation);
        st.Step();
    } else {
        SetState(operation, JournalOperation::State::Done);
    }
    // Undo goes back one operation at a time: the oldest ones are of no more use.
    const QString old = QStringLiteral("SELECT Id FROM Operations WHERE State NOT IN ('%1', '%2') "
                                       "ORDER BY Id DESC LIMIT -1 OFFSET %3")
                            .arg(Word(OperationStates, JournalOperation::State::Running),
                                 Word(OperationStates, JournalOperation::State::Undoing))
                            .arg(KeptOperations);
    // Moves go first: the subquery finds the old ids in Operations, and once those rows were
    // deleted it would no longer lead to their moves. SQLite takes OFFSET only with a LIMIT, and
    // -1 sets none. With 103 settled operations the newest 100 are skipped and the three oldest
    // go; running and undoing ones are neither counted nor deleted.
    m_conn.Exec(QStringLiteral("DELETE FROM Moves WHERE Operation IN (") + old + QStringLiteral(")"));
    m_conn.Exec(QStringLiteral("DELETE FROM Operations WHERE Id IN (") + old + QStringLiteral(")"));
    tx.Commit();
}

void JournalTestHookAfterMove()
{
    // Read once, at the first call; unset or not a number gives 0, which turns the hook off.
    // SIGKILL cannot be caught, so no destructor or commit runs after it.
    static const int killAfter = qEnvironmentVariableIntValue("QUILLBOX_TEST_KILL_AFTER_MOVES");
    static int moved = 0;
    if (killAfter > 0 && ++moved == killAfter)
        ::raise(SIGKILL);
}
