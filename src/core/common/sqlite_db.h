#pragma once

#include "common/errors.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QVariant>

#include <memory>

struct sqlite3;
struct sqlite3_stmt;

namespace Sqlite {

// A failure of SQLite; the message names the database file.
class TSqliteError : public TQuillboxError
{
public:
    using TQuillboxError::TQuillboxError;
};

class TStatement;

// One open database file. Not shared between threads at the same time.
class TConnection
{
public:
    TConnection() = default;
    ~TConnection();
    TConnection(const TConnection &) = delete;
    TConnection &operator=(const TConnection &) = delete;

    // Opens (and creates when missing) the file; the file is checked to be a
    // database before anything is written to it. A database in a folder that
    // may only be read is opened read-only as it is, when no write-ahead log
    // beside it holds commits; every write then fails with its message.
    void Open(const QString &fileName);
    void Close();
    bool IsOpen() const { return m_db != nullptr; }
    const QString &FileName() const { return m_fileName; }

    void Exec(const QString &sql);
    TStatement Prepare(const QString &sql);

    // The first column of the first row, or a null QVariant without a row.
    QVariant QueryValue(const QString &sql);

    bool InTransaction() const;
    // A write transaction: it takes the write lock at once, waiting up to the
    // busy time-out for another program's.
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

    qint64 LastInsertRowId() const;
    int Changes() const;

    [[noreturn]] void Fail(const QString &what) const;

private:
    friend class TStatement;
    friend class TCachedStatement;
    bool ReadOnlySnapshotPossible(const QByteArray &path) const;
    // Reopens the file read-only without locks or shared memory.
    void OpenImmutable(const QByteArray &path);
    sqlite3 *m_db = nullptr;
    QString m_fileName;
    bool m_batch = false;
    int m_savepoints = 0; // open inner transactions of the batch
    bool m_reading = false;
    // Statements run once per listed row, prepared once per connection.
    QHash<QString, std::shared_ptr<TStatement>> m_cache;
};

// A prepared statement; Step() walks the rows.
class TStatement
{
public:
    TStatement(TStatement &&other) noexcept;
    TStatement &operator=(TStatement &&other) noexcept;
    TStatement(const TStatement &) = delete;
    TStatement &operator=(const TStatement &) = delete;
    ~TStatement();

    void Bind(int index, const QString &value);
    void Bind(int index, qint64 value);
    void Bind(int index, const QByteArray &blob);
    void BindNull(int index);

    // True while there is a row to read.
    bool Step();
    void Reset();

    int ColumnCount() const;
    bool IsNull(int column) const;
    QString Text(int column) const;
    qint64 Int(int column) const;
    double Real(int column) const;
    QByteArray Blob(int column) const;
    QVariant Value(int column) const;

private:
    friend class TConnection;
    TStatement(TConnection *conn, sqlite3_stmt *stmt) : m_conn(conn), m_stmt(stmt) {}
    TConnection *m_conn = nullptr;
    sqlite3_stmt *m_stmt = nullptr;
};

// A statement of the connection's cache, for lookups made once per row of a
// long list; reset (and its bindings cleared) when this object goes.
class TCachedStatement
{
public:
    TCachedStatement(TConnection &conn, const QString &sql);
    ~TCachedStatement();
    TCachedStatement(const TCachedStatement &) = delete;
    TCachedStatement &operator=(const TCachedStatement &) = delete;
    TStatement *operator->() { return m_statement.get(); }
    TStatement &operator*() { return *m_statement; }

private:
    std::shared_ptr<TStatement> m_statement;
};

// Begins a transaction and rolls it back unless Commit() was called, so an
// early return or an exception never leaves half a write.
class TTransaction
{
public:
    explicit TTransaction(TConnection &conn);
    ~TTransaction();
    TTransaction(const TTransaction &) = delete;
    TTransaction &operator=(const TTransaction &) = delete;
    void Commit();

private:
    TConnection &m_conn;
    bool m_done = false;
};

} // namespace Sqlite
