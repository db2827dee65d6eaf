// A small program that uses one database connection the way the test names, so
// that the test can watch it end: a use from a thread other than the opening
// one must abort the program, naming the database file.
//
//   connection_thread_probe CASE DATABASE
//
// Exit codes: 0 the case ran to its end, 2 usage, 3 the check is not compiled in.

#include "common/sqlite_db.h"

#include <QCoreApplication>
#include <QString>

#include <cstdio>
#include <cstring>
#include <thread>

#include <sys/resource.h>

namespace {

void OnOtherThread(const std::function<void()> &work)
{
    std::thread thread(work);
    thread.join();
}

} // namespace

int main(int argc, char **argv)
{
#ifndef QUILLBOX_CHECK_CONNECTION_THREAD
    std::fputs("the connection thread check is not compiled in\n", stderr);
    return 3;
#endif
    if (argc != 3)
        return 2;
    // The abort the test waits for leaves no core file behind.
    const rlimit noCore = {0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
    QCoreApplication app(argc, argv);
    const QString file = QString::fromLocal8Bit(argv[2]);
    const char *which = argv[1];
    try {
        Sqlite::Connection conn;
        if (!std::strcmp(which, "same-thread")) {
            conn.Open(file);
            conn.Exec(QStringLiteral("CREATE TABLE IF NOT EXISTS T(V INTEGER)"));
            Sqlite::Transaction tx(conn);
            Sqlite::Statement insert = conn.Prepare(QStringLiteral("INSERT INTO T(V) VALUES (?)"));
            insert.Bind(1, qint64(1));
            insert.Step();
            tx.Commit();
            return conn.QueryValue(QStringLiteral("SELECT COUNT(1) FROM T")).toLongLong() > 0 ? 0 : 1;
        }
        if (!std::strcmp(which, "exec-on-other-thread")) {
            conn.Open(file);
            OnOtherThread([&] { conn.Exec(QStringLiteral("CREATE TABLE IF NOT EXISTS T(V INTEGER)")); });
            return 0;
        }
        if (!std::strcmp(which, "step-on-other-thread")) {
            conn.Open(file);
            Sqlite::Statement query = conn.Prepare(QStringLiteral("SELECT COUNT(1) FROM sqlite_master"));
            OnOtherThread([&] { query.Step(); });
            return 0;
        }
        if (!std::strcmp(which, "transaction-on-other-thread")) {
            conn.Open(file);
            OnOtherThread([&] { Sqlite::Transaction tx(conn); });
            return 0;
        }
        if (!std::strcmp(which, "reopened-on-other-thread")) {
            // A connection closed by one thread and opened again by another belongs to the second.
            conn.Open(file);
            conn.Close();
            OnOtherThread([&] {
                conn.Open(file);
                conn.Exec(QStringLiteral("CREATE TABLE IF NOT EXISTS T(V INTEGER)"));
                conn.Close();
            });
            return 0;
        }
        if (!std::strcmp(which, "closed-on-other-thread")) {
            conn.Open(file);
            OnOtherThread([&] { conn.Close(); });
            return 0;
        }
    } catch (const Sqlite::SqliteError &e) {
        std::fprintf(stderr, "%s\n", qUtf8Printable(e.message()));
        return 1;
    }
    return 2;
}
