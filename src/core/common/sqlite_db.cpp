#include "common/sqlite_db.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>
#include <QUrl>
#include <sqlite3.h>

#include <fcntl.h>
#include <unistd.h>

// Debug builds check every use of a connection; a build may ask for the check
// without the rest of the debug code (the test of the check does).
#if !defined(QT_NO_DEBUG) && !defined(QUILLBOX_CHECK_CONNECTION_THREAD)
#define QUILLBOX_CHECK_CONNECTION_THREAD
#endif

namespace Sqlite {

namespace {

// How long one wait for another program's lock may last.
const int BusyTimeoutMs = 5000;
// Waits in short steps: another writer releases the lock only for a moment
// between two of its batches, and a long sleep would miss that moment.
const int BusyStepMs = 2;

int WaitWhileBusy(void *, int count)
{
    if (count * BusyStepMs >= BusyTimeoutMs)
        return 0;
    QThread::msleep(BusyStepMs);
    return 1;
}

bool IsBusy(int rc)
{
    return (rc & 0xff) == SQLITE_BUSY;
}

} // namespace

bool SqliteError::IsFileFault() const
{
    switch (m_code & 0xff) {
    case SQLITE_ERROR:
    case SQLITE_CONSTRAINT:
    case SQLITE_TOOBIG:
    case SQLITE_MISMATCH:
    case SQLITE_RANGE:
        return false;
    default:
        return true;
    }
}

void Connection::CheckThread() const
{
#ifdef QUILLBOX_CHECK_CONNECTION_THREAD
    // A connection opened with SQLITE_OPEN_NOMUTEX has no lock of its own: a
    // use from two threads corrupts its state without any error.
    if (m_db && m_thread != QThread::currentThreadId())
        qFatal("sqlite_db.cpp: the database %s is used on a thread other than the one that opened it",
               qUtf8Printable(m_fileName));
#endif
}

Connection::~Connection()
{
    Close();
}

void Connection::Open(const QString &fileName)
{
    // Connections on several threads would otherwise meet on the one lock that counts
    // SQLite's memory, at every allocation; nothing here reads that count.
    static const bool configured = [] { return sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0) == SQLITE_OK; }();
    Q_UNUSED(configured);
    Close();
    m_fileName = fileName;
    m_thread = QThread::currentThreadId();
    const QByteArray path = QFileInfo(fileName).absoluteFilePath().toUtf8();
    sqlite3 *db = nullptr;
    const int rc = sqlite3_open_v2(path.constData(), &db,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        const QString msg = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_close(db);
        throw SqliteError(QStringLiteral("Cannot open the database %1: %2").arg(fileName, msg), rc);
    }
    m_db = db;
    sqlite3_extended_result_codes(m_db, 1);
    // Another process (a second program, a backup tool) may hold a lock briefly.
    sqlite3_busy_handler(m_db, WaitWhileBusy, nullptr);
    // Reading the schema fails at once on a file that is not a database,
    // before any statement could write to it.
    try {
        try {
            Exec(QStringLiteral("SELECT COUNT(1) FROM sqlite_master"));
        } catch (const SqliteError &) {
            if (!ReadOnlySnapshotPossible(path))
                throw;
            OpenImmutable(path);
            return;
        }
        if (sqlite3_db_readonly(m_db, "main") == 1)
            return;
        // A write-ahead log with normal syncing: a crash or power loss can
        // lose at most the last commits, never the file, and a scan does not
        // wait for several disk syncs per file.
        SwitchToWriteAheadLog();
        Exec(QStringLiteral("PRAGMA synchronous=NORMAL"));
    } catch (...) {
        Close();
        throw;
    }
}

void Connection::SwitchToWriteAheadLog()
{
    // The switch takes the file alone for a moment and SQLite does not wait
    // for that: programs opening a new catalogue together meet it busy.
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        QString msg;
        const int rc = ExecCode(QStringLiteral("PRAGMA journal_mode=WAL"), &msg);
        if (rc == SQLITE_OK)
            return;
        if (!IsBusy(rc) || waited.elapsed() >= BusyTimeoutMs)
            throw SqliteError(QStringLiteral("Database %1: %2").arg(m_fileName, msg), rc);
        QThread::msleep(BusyStepMs);
    }
}

void Connection::ExecTakingLock(const QString &sql)
{
    // The busy handler waits for one holder of the write lock. Other writers
    // in turn can hold it longer (each scan holds it for a batch at a time and
    // frees it only for a moment in between), so the wait goes on as long as
    // they commit, and fails only after a whole time-out without a commit.
    qint64 seen = DataVersion();
    for (;;) {
        QString msg;
        const int rc = ExecCode(sql, &msg);
        if (rc == SQLITE_OK)
            return;
        const qint64 now = IsBusy(rc) ? DataVersion() : seen;
        if (now == seen)
            throw SqliteError(QStringLiteral("Database %1: %2").arg(m_fileName, msg), rc);
        seen = now;
    }
}

qint64 Connection::DataVersion()
{
    return QueryValue(QStringLiteral("PRAGMA data_version")).toLongLong();
}

bool Connection::ReadOnlySnapshotPossible(const QByteArray &path) const
{
    // A database in write-ahead-log mode needs its shared-memory file, which a
    // folder that we may not write (or a file system mounted read-only) cannot
    // take. Without a log file beside it the database file holds every commit,
    // so it can be read as it is.
    const int rc = sqlite3_extended_errcode(m_db) & 0xff;
    if (rc != SQLITE_READONLY && rc != SQLITE_CANTOPEN)
        return false;
    const QString file = QString::fromUtf8(path);
    const QByteArray folder = QFile::encodeName(QFileInfo(file).absolutePath());
    // Asked of the system, for the program's own user: a read-only mount answers
    // no even to root, which the permission bits alone would not tell.
    const bool folderWritable = ::faccessat(AT_FDCWD, folder.constData(), W_OK, AT_EACCESS) == 0;
    return QFileInfo(file).isFile() && !folderWritable && !QFileInfo::exists(file + QStringLiteral("-wal"));
}

void Connection::OpenImmutable(const QByteArray &path)
{
    sqlite3_close_v2(m_db);
    m_db = nullptr;
    const QByteArray uri = QUrl::fromLocalFile(QString::fromUtf8(path)).toEncoded() + "?mode=ro&immutable=1";
    sqlite3 *db = nullptr;
    const int rc = sqlite3_open_v2(uri.constData(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX,
                                   nullptr);
    if (rc != SQLITE_OK) {
        const QString msg = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_close(db);
        throw SqliteError(QStringLiteral("Cannot open the database %1: %2").arg(m_fileName, msg), rc);
    }
    m_db = db;
    sqlite3_extended_result_codes(m_db, 1);
    Exec(QStringLiteral("SELECT COUNT(1) FROM sqlite_master"));
}

void Connection::Close()
{
    CheckThread();
    m_cache.clear();
    if (m_db) {
        sqlite3_close_v2(m_db);
        m_db = nullptr;
    }
}

void Connection::Fail(const QString &what) const
{
    const QString msg = m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QStringLiteral("not open");
    throw SqliteError(QStringLiteral("Database %1: %2 (%3)").arg(m_fileName, msg, what),
                      m_db ? sqlite3_extended_errcode(m_db) : 0);
}

void Connection::Exec(const QString &sql)
{
    QString msg;
    const int rc = ExecCode(sql, &msg);
    if (rc != SQLITE_OK)
        throw SqliteError(QStringLiteral("Database %1: %2").arg(m_fileName, msg), rc);
}

int Connection::ExecCode(const QString &sql, QString *message)
{
    CheckThread();
    if (!m_db)
        Fail(QStringLiteral("exec"));
    char *err = nullptr;
    const int rc = sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, &err);
    if (rc != SQLITE_OK)
        *message = err ? QString::fromUtf8(err) : QString::fromUtf8(sqlite3_errstr(rc));
    sqlite3_free(err);
    return rc;
}

Statement Connection::Prepare(const QString &sql)
{
    CheckThread();
    if (!m_db)
        Fail(QStringLiteral("prepare"));
    sqlite3_stmt *stmt = nullptr;
    const QByteArray text = sql.toUtf8();
    if (sqlite3_prepare_v2(m_db, text.constData(), int(text.size()), &stmt, nullptr) != SQLITE_OK)
        Fail(sql.left(80));
    return Statement(this, stmt);
}

QVariant Connection::QueryValue(const QString &sql)
{
    Statement st = Prepare(sql);
    if (!st.Step())
        return {};
    return st.Value(0);
}

bool Connection::InTransaction() const
{
    return m_db && sqlite3_get_autocommit(m_db) == 0;
}

void Connection::Begin()
{
    CheckThread();
    if (m_reading && InTransaction()) {
        m_reading = false;
        Exec(QStringLiteral("COMMIT"));
    }
    if (m_batch) {
        if (!InTransaction())
            ExecTakingLock(QStringLiteral("BEGIN IMMEDIATE"));
        Exec(QStringLiteral("SAVEPOINT quillbox_step"));
        ++m_savepoints;
        return;
    }
    // Every transaction here writes. A deferred one takes its read snapshot
    // first and then cannot wait for the write lock (SQLite answers "database
    // is locked" at once); an immediate one takes the lock at the start, where
    // the busy time-out applies.
    ExecTakingLock(QStringLiteral("BEGIN IMMEDIATE"));
}

void Connection::Commit()
{
    CheckThread();
    if (m_savepoints > 0) {
        Exec(QStringLiteral("RELEASE quillbox_step"));
        --m_savepoints;
        return;
    }
    Exec(QStringLiteral("COMMIT"));
}

void Connection::Rollback()
{
    CheckThread();
    if (m_savepoints > 0) {
        --m_savepoints;
        // Undoes this step alone; what the batch stored before stays.
        Exec(QStringLiteral("ROLLBACK TO quillbox_step"));
        Exec(QStringLiteral("RELEASE quillbox_step"));
        return;
    }
    if (InTransaction())
        Exec(QStringLiteral("ROLLBACK"));
}

void Connection::CommitIfActive()
{
    if (!m_batch && InTransaction())
        Commit();
}

void Connection::BeginBatch()
{
    CheckThread();
    CommitIfActive();
    m_batch = true;
    m_savepoints = 0;
}

void Connection::CommitBatch()
{
    CheckThread();
    if (m_batch && m_savepoints == 0 && InTransaction())
        Exec(QStringLiteral("COMMIT"));
}

void Connection::EndBatch()
{
    CheckThread();
    if (!m_batch)
        return;
    m_batch = false;
    if (m_savepoints > 0) {
        // An inner transaction left open is not finished: it does not count.
        m_savepoints = 0;
        Exec(QStringLiteral("ROLLBACK TO quillbox_step"));
        Exec(QStringLiteral("RELEASE quillbox_step"));
    }
    if (InTransaction())
        Exec(QStringLiteral("COMMIT"));
}

void Connection::BeginRead()
{
    CheckThread();
    if (!m_db || InTransaction())
        return;
    Exec(QStringLiteral("BEGIN"));
    m_reading = true;
}

bool Connection::TryBeginImmediate()
{
    CheckThread();
    if (!m_db || InTransaction())
        return false;
    sqlite3_busy_handler(m_db, nullptr, nullptr);
    QString msg;
    const int rc = ExecCode(QStringLiteral("BEGIN IMMEDIATE"), &msg);
    sqlite3_busy_handler(m_db, WaitWhileBusy, nullptr);
    if (rc == SQLITE_OK)
        return true;
    if (InTransaction())
        Exec(QStringLiteral("ROLLBACK"));
    return false;
}

void Connection::EndRead()
{
    CheckThread();
    if (!m_reading)
        return;
    m_reading = false;
    // A write made meanwhile may have committed the read transaction already.
    if (InTransaction())
        Exec(QStringLiteral("COMMIT"));
}

qint64 Connection::LastInsertRowId() const
{
    CheckThread();
    return m_db ? sqlite3_last_insert_rowid(m_db) : 0;
}

int Connection::Changes() const
{
    CheckThread();
    return m_db ? sqlite3_changes(m_db) : 0;
}

Statement::Statement(Statement &&other) noexcept
    : m_conn(other.m_conn), m_stmt(other.m_stmt)
{
    other.m_stmt = nullptr;
}

Statement &Statement::operator=(Statement &&other) noexcept
{
    if (this != &other) {
        sqlite3_finalize(m_stmt);
        m_conn = other.m_conn;
        m_stmt = other.m_stmt;
        other.m_stmt = nullptr;
    }
    return *this;
}

Statement::~Statement()
{
    sqlite3_finalize(m_stmt);
}

void Statement::Bind(int index, const QString &value)
{
    m_conn->CheckThread();
    const QByteArray text = value.toUtf8();
    if (sqlite3_bind_text(m_stmt, index, text.constData(), int(text.size()), SQLITE_TRANSIENT) != SQLITE_OK)
        m_conn->Fail(QStringLiteral("bind"));
}

void Statement::Bind(int index, qint64 value)
{
    m_conn->CheckThread();
    if (sqlite3_bind_int64(m_stmt, index, value) != SQLITE_OK)
        m_conn->Fail(QStringLiteral("bind"));
}

void Statement::Bind(int index, const QByteArray &blob)
{
    m_conn->CheckThread();
    if (sqlite3_bind_blob64(m_stmt, index, blob.constData(), sqlite3_uint64(blob.size()), SQLITE_TRANSIENT) != SQLITE_OK)
        m_conn->Fail(QStringLiteral("bind"));
}

void Statement::BindReal(int index, double value)
{
    m_conn->CheckThread();
    if (sqlite3_bind_double(m_stmt, index, value) != SQLITE_OK)
        m_conn->Fail(QStringLiteral("bind"));
}

void Statement::BindNull(int index)
{
    m_conn->CheckThread();
    if (sqlite3_bind_null(m_stmt, index) != SQLITE_OK)
        m_conn->Fail(QStringLiteral("bind"));
}

bool Statement::Step()
{
    m_conn->CheckThread();
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    m_conn->Fail(QString::fromUtf8(sqlite3_sql(m_stmt)).left(80));
}

void Statement::Reset()
{
    m_conn->CheckThread();
    sqlite3_reset(m_stmt);
    sqlite3_clear_bindings(m_stmt);
}

int Statement::ColumnCount() const
{
    return sqlite3_column_count(m_stmt);
}

bool Statement::IsNull(int column) const
{
    return sqlite3_column_type(m_stmt, column) == SQLITE_NULL;
}

QString Statement::Text(int column) const
{
    const auto *p = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, column));
    return p ? QString::fromUtf8(p, sqlite3_column_bytes(m_stmt, column)) : QString();
}

void Statement::ReadText(int column, QString &into) const
{
    const QByteArrayView bytes = Utf8(column);
    if (bytes.isNull()) {
        into = QString();
        return;
    }
    for (const char c : bytes) {
        if (uchar(c) >= 0x80) {
            into = QString::fromUtf8(bytes);
            return;
        }
    }
    into.resize(bytes.size());
    char16_t *out = reinterpret_cast<char16_t *>(into.data());
    for (const char c : bytes)
        *out++ = char16_t(uchar(c));
}

QByteArrayView Statement::Utf8(int column) const
{
    const auto *p = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, column));
    return p ? QByteArrayView(p, sqlite3_column_bytes(m_stmt, column)) : QByteArrayView();
}

qint64 Statement::Int(int column) const
{
    return sqlite3_column_int64(m_stmt, column);
}

double Statement::Real(int column) const
{
    return sqlite3_column_double(m_stmt, column);
}

QByteArray Statement::Blob(int column) const
{
    const void *p = sqlite3_column_blob(m_stmt, column);
    const int n = sqlite3_column_bytes(m_stmt, column);
    return p ? QByteArray(static_cast<const char *>(p), n) : QByteArray();
}

QVariant Statement::Value(int column) const
{
    switch (sqlite3_column_type(m_stmt, column)) {
    case SQLITE_INTEGER: return Int(column);
    case SQLITE_FLOAT: return Real(column);
    case SQLITE_TEXT: return Text(column);
    case SQLITE_BLOB: return Blob(column);
    default: return {};
    }
}

CachedStatement::CachedStatement(Connection &conn, const QString &sql)
{
    conn.CheckThread();
    auto it = conn.m_cache.find(sql);
    if (it == conn.m_cache.end())
        it = conn.m_cache.insert(sql, std::make_shared<Statement>(conn.Prepare(sql)));
    m_statement = it.value();
}

CachedStatement::~CachedStatement()
{
    m_statement->Reset();
}

Transaction::Transaction(Connection &conn) : m_conn(conn)
{
    m_conn.Begin();
}

Transaction::~Transaction()
{
    if (!m_done) {
        try {
            m_conn.Rollback();
        } catch (...) {
            // A destructor must not throw; the connection reports the next error.
        }
    }
}

void Transaction::Commit()
{
    m_conn.Commit();
    m_done = true;
}

ReadTransaction::ReadTransaction(Connection &conn) : m_conn(conn)
{
    m_conn.BeginRead();
}

ReadTransaction::~ReadTransaction()
{
    if (!m_done) {
        try {
            m_conn.EndRead();
        } catch (...) {
            // The error that left the read is the one to report.
        }
    }
}

void ReadTransaction::End()
{
    m_done = true;
    m_conn.EndRead();
}

} // namespace Sqlite
