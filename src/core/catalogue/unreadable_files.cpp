#include "catalogue/unreadable_files.h"

#include <QFileInfo>
#include <QSet>

#include <algorithm>

namespace {

const char *const CreateTable =
    "CREATE TABLE IF NOT EXISTS UnreadableFiles( Path TEXT PRIMARY KEY, FileSize INTEGER, FileModifiedNs INTEGER, "
    "Reason TEXT, DateFailed DATETIME DEFAULT CURRENT_TIMESTAMP);";

bool IsAsKept(const QString &filePath, qint64 size, qint64 modifiedNs)
{
    const FileStamp now = FileStamp::Of(filePath);
    return now.Valid && now.Size == size && now.ModifiedNs == modifiedNs;
}

} // namespace

QString UnreadableFiles::CreateTableStatement(Table table)
{
    QString statement = QString::fromLatin1(CreateTable);
    if (table == Table::OfThisConnection)
        statement.replace(QLatin1String("CREATE TABLE"), QLatin1String("CREATE TEMP TABLE"));
    return statement;
}

bool UnreadableFiles::IsKnown(const QString &filePath)
{
    Sqlite::CachedStatement st(m_conn,
                               QStringLiteral("SELECT FileSize, FileModifiedNs FROM UnreadableFiles WHERE Path = ?"));
    st->Bind(1, filePath);
    return st->Step() && IsAsKept(filePath, st->Int(0), st->Int(1));
}

void UnreadableFiles::Remember(const QString &filePath, const FileStamp &stamp, const QString &reason)
{
    if (!stamp.Valid)
        return;
    Sqlite::CachedStatement st(m_conn, QStringLiteral(
        "INSERT OR REPLACE INTO UnreadableFiles(Path, FileSize, FileModifiedNs, Reason) VALUES (?, ?, ?, ?)"));
    st->Bind(1, filePath);
    st->Bind(2, stamp.Size);
    st->Bind(3, stamp.ModifiedNs);
    st->Bind(4, reason);
    st->Step();
}

void UnreadableFiles::Forget(const QString &filePath)
{
    Sqlite::CachedStatement st(m_conn, QStringLiteral("DELETE FROM UnreadableFiles WHERE Path = ?"));
    st->Bind(1, filePath);
    st->Step();
}

QList<UnreadableFiles::Entry> UnreadableFiles::Known(const QStringList &listed)
{
    // The kept files are few; the listing may be long.
    QList<Entry> entries;
    const QSet<QString> present(listed.cbegin(), listed.cend());
    Sqlite::Statement st = m_conn.Prepare(QStringLiteral("SELECT Path, FileSize, FileModifiedNs, Reason FROM UnreadableFiles"));
    while (st.Step()) {
        const QString path = st.Text(0);
        if (present.contains(path) && IsAsKept(path, st.Int(1), st.Int(2)))
            entries.append({path, st.Text(3)});
    }
    std::sort(entries.begin(), entries.end(), [](const Entry &a, const Entry &b) { return a.Path < b.Path; });
    return entries;
}

void UnreadableFiles::ForgetGone()
{
    QStringList gone;
    {
        Sqlite::Statement st = m_conn.Prepare(QStringLiteral("SELECT Path FROM UnreadableFiles"));
        while (st.Step()) {
            if (!QFileInfo(st.Text(0)).isFile())
                gone << st.Text(0);
        }
    }
    for (const QString &path : std::as_const(gone))
        Forget(path);
}

QStringList UnreadableFiles::Lines(const QList<Entry> &entries)
{
    QStringList lines;
    for (const Entry &e : entries)
        lines << (e.Reason.isEmpty() ? e.Path : e.Path + QStringLiteral(": ") + e.Reason);
    return lines;
}
