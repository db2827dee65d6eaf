#pragma once

#include "catalogue/apk_facts.h"
#include "catalogue/apk_signature.h"
#include "catalogue/app_row.h"
#include "catalogue/badging.h"
#include "catalogue/journal.h"
#include "catalogue/unreadable_files.h"
#include "common/cancel_check.h"
#include "common/errors.h"
#include "common/file_utils.h"
#include "common/sqlite_db.h"
#include "common/store_seams.h"

#include <QFileInfo>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

// The catalogue, FileInfo.db3: one row per catalogued file; a path names at
// most one present row.
class IconStore;

// The file changed between the tool's run and storing; read it again.
class FileChangedError : public FileError
{
public:
    using FileError::FileError;
};

// One file as a scan reads it away from the catalogue's thread: the tool's
// output, and the file's hash, date and size taken after the tool ran.
class ExtractedBase;
struct PreparedIcon;
struct ListRun;

struct BadgingRead
{
    QStringList Lines;
    // A bundle's base that the lines were read from, and the icon is taken from.
    std::shared_ptr<const ExtractedBase> Base;
    FileStamp Stamp; // the file's stamp before the tool ran
    QString Hash;
    QString Date;     // FileDateText, or the current time when the file has none
    qint64 Size = 0;
    // What the lines and the signature say; a bundle's are its base's, with the
    // ABIs of its splits.
    ApkFacts Facts;
    ApkSignature Signature;

    // Takes hash, date and size of the file now, and reads its signature (a
    // bundle's from its base); throws FileError when it cannot be read. Reads
    // the file: made on the thread that ran the tool, not the storing one.
    // Without readSignature the signature stays empty (only to measure its cost).
    static BadgingRead Of(const QString &filePath, const QStringList &lines, const FileStamp &stamp,
                          std::shared_ptr<const ExtractedBase> base = {}, bool readSignature = true);

    // The icon that storing would take from the package, chosen here, beside
    // the tool: storing then only writes it. Only when the lines name both the
    // package and its icon (else the row's own may count). Touches no connection.
    void PrepareIcon(IconStore &icons, const QString &filePath, const AaptTool &tool);
    std::shared_ptr<const PreparedIcon> Icon;
    QString IconPackage; // what the icon was chosen for
    QString IconLocation;
};

// A file of a folder's listing, with its size and FileDateText as the listing's stat() found them.
struct ListedFile
{
    QString Path;
    qint64 Size = 0;
    QString Date;
    qint64 ModifiedMs = 0; // the last write, in milliseconds since the epoch
};

// The size and last write (in milliseconds since the epoch) of every file a listing found, by path.
using SeenFiles = QHash<QString, std::pair<qint64, qint64>>;

// The part of the collection a call covers: a folder, with or without its subfolders.
struct FolderOptions
{
    QString Folder;
    bool IncludeSubfolders = false;
};

class Catalogue
{
public:
    static constexpr int DbVersion = 47;

    // Opens or creates FileInfo.db3 in the folder (the current directory by
    // default), brings its schema up to date, fills ProgramVersion and marks
    // every catalogued file present or not (unless presence is AsStored: a
    // scan, which refreshes it at its end; or Listed: a command that only reads,
    // whose app lists tell the presence of their own rows from their files as
    // they read them, writing nothing). Throws with a message naming the
    // file when it cannot be opened; a file that is not a database is left as it is.
    enum class Presence { Refresh, AsStored, Listed };
    explicit Catalogue(const QString &folder = QString(), Presence presence = Presence::Refresh);

    QString DatabaseFile() const { return m_conn.FileName(); }
    // The folder of FileInfo.db3 and of the journal beside it.
    const QString &WorkDir() const { return m_workDir; }
    Sqlite::Connection &connection() { return m_conn; }

    // The icon store that StoreBadging fills; none by default.
    void SetIconStore(IconStore *icons) { m_icons = icons; }
    // The store details that GetAppList copies into each row; none by default.
    void SetPlayStore(StoreFieldsSource *play) { m_play = play; }
    // The files that could not be read, kept beside the rows.
    UnreadableFiles Unreadable() { return UnreadableFiles(m_conn); }

    void ExecSql(const QString &sql);

    // True when a present row of the file's own path has its size and date
    // (and, with useMD5, its hash) and the facts of its file (a row catalogued
    // before they were kept has none: its file is read once more).
    bool IsFileUnchanged(const QString &filePath, bool useMD5);
    // IsFileUnchanged for each file of the folder's listing, by the size and date the
    // listing found: the folder's rows are read once.
    // With useMD5 each file whose stamp fits is hashed; once cancel answers true the rest
    // count as changed (the scan is ending and reads none of them).
    QList<bool> UnchangedFiles(const FolderOptions &options, const QList<ListedFile> &files, bool useMD5,
                               const CancelCheck &cancel = {});
    // The present rows of the files in scope but those below a surplus_files folder inside
    // it, their statuses decided (DecideStatuses), in list order (ListsBefore), with their
    // store fields.
    AppRows GetAppList(const FolderOptions &options);
    // The rows of GetAppList one at a time, in list order on the calling thread, each handed
    // to visit and not kept, so that memory does not grow with the rows: a light first pass
    // over the rows in scope decides presence (Presence::Listed) and statuses while their
    // ids are sorted by their labels' keys and version codes, then a few readers of the same
    // snapshot read the rows in runs. visit must not use the catalogue.
    void ForEachListedApp(const FolderOptions &options, const std::function<void(const AppRow &)> &visit);
    // The rows of ForEachListedApp printed: print appends a row to bytes on any of a few
    // threads at once (the rows of one run of the list in order, to the run's bytes), and
    // write takes the bytes of the runs in the list's order, on the calling thread. print
    // must not use the catalogue.
    using ListPrint = std::function<void(const AppRow &, QByteArray &)>;
    void PrintListedApps(const FolderOptions &options, const ListPrint &print,
                         const std::function<void(QByteArray &)> &write);
    // True when every listed file has exactly one present row, of its size and
    // date and with its file's facts, or none and is a known unreadable file
    // (UnreadableFiles::IsKnown), and no present row in the folder names a
    // file that is not listed (rows below a surplus_files folder inside it do not count).
    bool IsFolderUnchanged(const FolderOptions &options);
    // The same against the files of the folder as a listing by the caller (who counts them
    // too) saw them a moment ago: no file is looked at again.
    bool IsFolderUnchanged(const FolderOptions &options, const SeenFiles &files);
    // Never replaces a file: a taken name gives way to the first free of "_1",
    // "_2", ... before the extension (FirstFreeName). The file's own path counts as free, so a file reached before any
    // free name stays where it is (true, newPath its own path). False for a target
    // without a file name. newPath, when given, receives the path the file went to.
    // The move is written to the journal before the file moves: as part of the open
    // operation (BeginOperation), else as an operation of its own. Throws JournalBusyError,
    // moving nothing, while another program moves files of the work folder.
    bool RenameAppFile(qint64 id, const QString &currentPath, const QString &wantedPath, QString *newPath = nullptr);
    // The journal of the work folder, opened at its first use.
    Journal &journal();
    // From BeginOperation to EndOperation (JournalScope) the files that renames move are one
    // operation of the journal, which undo puts back as a whole. Nested calls join the outer
    // operation. Holds the journal's lock meanwhile; throws JournalBusyError when another
    // program holds it.
    void BeginOperation(JournalKind kind);
    void EndOperation();
    // Points row id at the file at to when the row names from (the update a rename makes);
    // true when the row names to now.
    bool MoveRowPath(qint64 id, const QString &from, const QString &to);
    // Moves the file of row id to the desktop's trash (ToTrash) or removes it for good
    // (ForGood), and then drops the row. False, with the row kept, when there is no such
    // row or the file was neither trashed nor removed: gone already, no trash for it
    // (QFile::moveToTrash failed), or write-protected.
    enum class Removal { ToTrash, ForGood };
    bool DeleteAppFile(qint64 id, Removal how = Removal::ToTrash);
    // A row is present when its file is at its path with the recorded size and
    // date, and no other row fits that file too. Writes only what changes.
    void RefreshFileExists();
    // Stores one file's badging output (non-empty) in its row and hands its
    // icon to the icon store; every other row of the same path is marked not
    // present. The row is the file's own (same path and bytes), else one of the
    // same bytes whose file has left its place (a moved file), else a new one.
    // One transaction. With readStamp, the stamp the file had when the tool
    // read it: a file changed since then throws FileChangedError, storing nothing.
    // The tool, when set, helps draw icons that the package holds as compiled XML.
    void StoreBadging(const QString &filePath, const QStringList &lines,
                      const std::optional<FileStamp> &readStamp = std::nullopt, const AaptTool &tool = {});
    // The same for a file read ahead; throws FileChangedError, storing
    // nothing, when the file's stamp is no longer read.Stamp.
    void StoreBadging(const QString &filePath, const BadgingRead &read, const AaptTool &tool = {});

    // While a store batch is open, the stores of a scan share transactions on
    // the catalogue and the icon store: each file is still all or nothing (a
    // savepoint), and CommitStoreBatch makes what is stored durable. A crash
    // loses at most the files stored since the last commit.
    void BeginStoreBatch();
    void CommitStoreBatch();
    void EndStoreBatch();

    // Every regular *.apk file and split-APK bundle (*.apks, *.xapk, *.apkm;
    // any letter case; a link counts by its target) of
    // the folder, the folder's own files first, then each subfolder in turn when
    // subfolders are included. Linked subfolders are followed, each real folder
    // once. Files below a surplus_files folder inside the folder are not part
    // of the collection and are left out. Names that are not valid UTF-8 are left out; skipped, when given,
    // receives one line for each, the name escaped, with the reason.
    static QStringList ListApkFiles(const FolderOptions &options, QStringList *skipped = nullptr);
    // The same files, each with the size and date of its listing.
    static QList<ListedFile> ListApkFileStamps(const FolderOptions &options, QStringList *skipped = nullptr);
    // The same files by path, each with its size and last write.
    static SeenFiles SeeApkFiles(const FolderOptions &options);
    static int CountApkFiles(const FolderOptions &options);
    // Last-write time in local time, seconds rounded down to even, 19 characters;
    // empty when the file has no time.
    static QString FileDateText(const QString &filePath);
    static QString FileDateText(const QFileInfo &file);
    // The absolute folder text ending with the separator.
    static QString FolderText(const QString &folder);
    // The columns and rows that GetAppList reads for a folder, in no order, as a statement
    // that any SQLite runs (the list itself orders them, outside SQL); its
    // parameters ?1 and, with subfolders, ?2 take the values of AppListParameters.
    static QString AppListQuery(const FolderOptions &options);
    static QStringList AppListParameters(const FolderOptions &options);
    // False for a path below a surplus_files folder inside the folder (the FolderText).
    static bool IsInCollection(const QString &folderText, const QString &filePath);

private:
    struct PresenceChange
    {
        qint64 Id;
        bool Exists;
    };
    // The rows whose presence flag no longer matches the file system.
    QVector<PresenceChange> PresenceChanges();
    // The row StoreBadging writes for a file, or -1 for a new one.
    qint64 FindRowForFile(const QString &folderText, const QString &fileName, const QString &hash);
    // Points row id at a path, which now holds its file; one transaction.
    void StoreRowPath(qint64 id, const QString &folderText, const QString &fileName);
    // Marks every present row of the path but row id not present.
    void RetireOtherRows(const QString &folderText, const QString &fileName, qint64 id);
    void CheckSchema();
    void CreateSchema();
    // The columns that a catalogue of an earlier layout lacks, and adding them; its rows stay.
    QStringList MissingColumns();
    void AddMissingColumns();
    void StoreRead(const QString &filePath, const BadgingRead &read, const AaptTool &tool);
    // The SQL condition that limits FilePath to the folder, and its subfolders
    // when they are included, through the parameters ?1 and ?2 that
    // BindFolderScope binds. column is the column to test ("FilePath" or
    // "+FilePath", the latter keeps the planner off the path index).
    static QString FolderScope(const QString &column, bool includeSubfolders);
    static void BindFolderScope(Sqlite::Statement &st, const FolderOptions &options);
    // The first pass of a list: the statuses of the rows in scope and, with Presence::Listed,
    // the rows whose presence differs from their stored flag.
    struct ListPresence
    {
        QSet<qint64> Gone;        // stored present, not present now
        QList<qint64> Back;       // stored not present, present now
    };
    // The first pass over the rows of a range of paths alone (FilePath, FileName): from Low
    // on and before High, each when given.
    struct PathRange
    {
        std::optional<std::pair<QString, QString>> Low;
        std::optional<std::pair<QString, QString>> High;
        int Shares = 1; // of the whole pass, which all hold rows at once
    };
    ListPresence DecideListStatuses(Sqlite::Connection &conn, const FolderOptions &options, StatusBook &book,
                                    const PathRange &range) const;
    // Ranges of the paths of the folder's rows, one after the other and about alike in rows,
    // for the first pass on several threads; one range of every path when they cannot be told.
    static QList<PathRange> SharesOfPaths(Sqlite::Connection &conn, const FolderOptions &options, int shares);
    // ForEachListedApp and PrintListedApps: each run of the rows, read, to handOn in order.
    void ListApps(const FolderOptions &options, const ListPrint &print,
                  const std::function<void(ListRun &)> &handOn);
    // GetAppList through ForEachListedApp, for the presence told file by file.
    AppRows CollectListedApps(const FolderOptions &options);

    QString m_workDir;
    Sqlite::Connection m_conn;
    std::unique_ptr<Journal> m_journal;
    // While an operation is open: its journal entry and the lock that keeps other programs' moves out.
    std::unique_ptr<JournalLock> m_operationLock;
    qint64 m_operation = 0;
    int m_operationDepth = 0;
    Presence m_presence = Presence::Refresh;
    IconStore *m_icons = nullptr;
    StoreFieldsSource *m_play = nullptr;
    // The folders that files were renamed into, cleared of partial copies once.
    QSet<QString> m_sweptFolders;
};

// Makes the renames while it lives one operation of the journal (Catalogue::BeginOperation).
class JournalScope
{
public:
    JournalScope(Catalogue &catalogue, JournalKind kind) : m_catalogue(catalogue) { catalogue.BeginOperation(kind); }
    // An operation that cannot be marked done stays Running: the next start puts it back.
    ~JournalScope();
    JournalScope(const JournalScope &) = delete;
    JournalScope &operator=(const JournalScope &) = delete;

private:
    Catalogue &m_catalogue;
};
