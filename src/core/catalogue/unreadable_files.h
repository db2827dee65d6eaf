#pragma once

#include "common/file_utils.h"
#include "common/sqlite_db.h"

#include <QList>
#include <QString>
#include <QStringList>

// The files that a scan could not read, kept in the catalogue's table
// UnreadableFiles by their path (as the listing gives it) with the size and
// last-write time each had when it was read and why it failed. While a file
// keeps them it is not read again (unless a scan retries), and it counts as
// catalogued for the folder check: a package that aapt cannot read would
// otherwise cost a run of the tool, a failure report and a stale count at
// every start.
class UnreadableFiles
{
public:
    struct Entry
    {
        QString Path;
        QString Reason;
    };

    // The catalogue's connection; the table is part of its schema.
    explicit UnreadableFiles(Sqlite::Connection &conn) : m_conn(conn) {}

    // The statement that makes the table; kept rows stay. A table of this connection alone
    // stands in for the table of a catalogue that may only be read and lacks it.
    enum class Table { InCatalogue, OfThisConnection };
    static QString CreateTableStatement(Table table = Table::InCatalogue);

    // True when the file is kept with the size and time it has now.
    bool IsKnown(const QString &filePath);
    // Keeps the file with the stamp it had before it was read, so that a file
    // changed while it was read is read again. A stamp that is not valid keeps nothing.
    void Remember(const QString &filePath, const FileStamp &stamp, const QString &reason);
    void Forget(const QString &filePath);
    // The listed files that are kept and still as kept, sorted by path.
    QList<Entry> Known(const QStringList &listed);
    // Forgets the kept files that are no longer there: a file is kept only while it is.
    void ForgetGone();

    // "path: reason" for each entry.
    static QStringList Lines(const QList<Entry> &entries);

private:
    Sqlite::Connection &m_conn;
};
