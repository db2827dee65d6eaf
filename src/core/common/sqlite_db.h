#pragma once

#include "common/errors.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QString>
#include <QThread>
#include <QVariant>

#include <memory>

struct sqlite3;
struct sqlite3_stmt;

namespace Sqlite {

// A failure of SQLite; the message names the database file.
class SqliteError : public QuillboxError
{
public:
    // code: SQLite's result code; 0 when none is known.
    explicit SqliteError(const QString &message, int code = 0) : QuillboxError(message), m_code(code) {}
    // A fault of the database file as a whole (full, read-only, unreadable, damaged, locked, out of
    // memory, or of unknown cause): what is written next fails alike.
    bool IsFileFault() const;

private:
    int m_code = 0;
};

class Statement;

// One open database file, used only by the thread that opened it: every
// thread opens its own connections. Builds with the check (debug builds, or
// QUILLBOX_CHECK_CONNECTION_THREAD) abort on a use from any other thread.
class Connection
{
public:
    Connection() = default;
    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    // Opens (and creates when missing) the file; the file is checked to be a
    // database before anything is written to it. A database in a folder that
    // may only be read, or on a file system mounted read-only, is opened
    // read-only as it is, when no write-ahead log beside it holds commits;
    // every write then fails with its message.
    void Open(const QString &fileName);
    void Close();
    bool IsOpen() const { return m_db != nullptr; }
    const QString &FileName() const { return m_fileName; }

    void Exec(const QString &sql);
    Statement Prepare(const QString &sql);

    // The first column of the first row, or a null QVariant without a row.
    QVariant QueryValue(const QString &sql);

    bool InTransaction() const;
    // A write transaction: it takes the write lock at once. It waits for other
    // programs' writes as long as they go on committing, and fails only when
    // none commits during the whole busy time-out.
    void Begin();
    void Commit();
    void Rollback();
    // Commits when a transaction is open, so a read sees every write; not
    // while a batch is open.
    void CommitIfActive();

    // A batch: from BeginBatch to EndBatch, the transactions begun on the
    // connection share one outer transaction, begun at the first of them,
    // and each becomes a savepoint inside it (so each is still all or
    // nothing). CommitBatch commits the outer transaction when no inner one
    // is open; EndBatch commits it and ends the batch.
    void BeginBatch();
    void CommitBatch();
    void EndBatch();
    bool InBatch() const { return m_batch; }

    // A read transaction for a long run of reads: one snapshot and one lock
    // instead of one per statement. Does nothing when a transaction is open.
    void BeginRead();
    void EndRead();
    // Takes the write lock at once, without waiting for another writer, or does nothing:
    // true when taken. While it is held no other connection can commit; Rollback() ends it.
    bool TryBeginImmediate();

    qint64 LastInsertRowId() const;
    int Changes() const;

    [[noreturn]] void Fail(const QString &what) const;

private:
    friend class Statement;
    friend class CachedStatement;
    // The statement's result code; the message with it when it failed.
    int ExecCode(const QString &sql, QString *message);
    void ExecTakingLock(const QString &sql);
    void SwitchToWriteAheadLog();
    // Changes whenever another connection has committed.
    qint64 DataVersion();
    // Aborts, naming the file, when the calling thread is not the one that opened the connection.
    void CheckThread() const;
    bool ReadOnlySnapshotPossible(const QByteArray &path) const;
    // Reopens the file read-only without locks or shared memory.
    void OpenImmutable(const QByteArray &path);
    sqlite3 *m_db = nullptr;
    QString m_fileName;
    Qt::HANDLE m_thread = nullptr; // the thread that opened it
    bool m_batch = false;
    int m_savepoints = 0; // open inner transactions of the batch
    bool m_reading = false;
    // Statements run once per listed row, prepared once per connection.
    QHash<QString, std::shared_ptr<Statement>> m_cache;
};

// A prepared statement; Step() walks the rows.
class Statement
{
public:
    Statement(Statement &&other) noexcept;
    Statement &operator=(Statement &&other) noexcept;
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;
    ~Statement();

    void Bind(int index, const QString &value);
    void Bind(int index, qint64 value);
    void Bind(int index, const QByteArray &blob);
    // Named apart: a Bind(double) would make every Bind of an int ambiguous.
    void BindReal(int index, double value);
    void BindNull(int index);

    // True while there is a row to read.
    bool Step();
    void Reset();

    int ColumnCount() const;
    bool IsNull(int column) const;
    QString Text(int column) const;
    // Text(column) into a string that is reused row after row, so that a long read
    // allocates no new text for each row (unless the string is shared).
    void ReadText(int column, QString &into) const;
    // The column's text as SQLite holds it, valid until the next Step or Reset.
    QByteArrayView Utf8(int column) const;
    qint64 Int(int column) const;
    double Real(int column) const;
    QByteArray Blob(int column) const;
    QVariant Value(int column) const;

private:
    friend class Connection;
    Statement(Connection *conn, sqlite3_stmt *stmt) : m_conn(conn), m_stmt(stmt) {}
    Connection *m_conn = nullptr;
    sqlite3_stmt *m_stmt = nullptr;
};

// A statement of the connection's cache, for lookups made once per row of a
// long list; reset (and its bindings cleared) when this object goes.
class CachedStatement
{
public:
    CachedStatement(Connection &conn, const QString &sql);
    ~CachedStatement();
    CachedStatement(const CachedStatement &) = delete;
    CachedStatement &operator=(const CachedStatement &) = delete;
    Statement *operator->() { return m_statement.get(); }
    Statement &operator*() { return *m_statement; }

private:
    std::shared_ptr<Statement> m_statement;
};

// Begins a transaction and rolls it back unless Commit() was called, so an
// early return or an exception never leaves half a write.
class Transaction
{
public:
    explicit Transaction(Connection &conn);
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;
    void Commit();

private:
    Connection &m_conn;
    bool m_done = false;
};

// Begins a read transaction (Connection::BeginRead) and ends it when left: End()
// reports an error of ending it; leaving through an exception keeps that one.
class ReadTransaction
{
public:
    explicit ReadTransaction(Connection &conn);
    ~ReadTransaction();
    ReadTransaction(const ReadTransaction &) = delete;
    ReadTransaction &operator=(const ReadTransaction &) = delete;
    void End();

private:
    Connection &m_conn;
    bool m_done = false;
};

} // namespace Sqlite
