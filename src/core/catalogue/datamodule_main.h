#pragma once

#include "common/sqlite_db.h"
#include "common/unit_globals.h"

#include <QFileInfo>
#include <QString>
#include <QStringList>

// The catalogue, FileInfo.db3: one row per distinct APK file content.
class TDataModuleIcons;
class TDataModulePlay;

class TDataModuleMain
{
public:
    static constexpr int DbVersion = 47;

    // Opens or creates FileInfo.db3 in the folder (the current directory by
    // default), brings its schema up to date, fills ProgramVersion and marks
    // every catalogued file present or not. Throws with a message naming the
    // file when it cannot be opened; a file that is not a database is left as it is.
    explicit TDataModuleMain(const QString &folder = QString());

    QString DatabaseFile() const { return m_conn.FileName(); }
    Sqlite::TConnection &Connection() { return m_conn; }

    // The icon store that GetAppList reads and StoreBadging fills; none by default.
    void SetIconStore(TDataModuleIcons *icons) { m_icons = icons; }
    // The store details that GetAppList copies into each row; none by default.
    void SetPlayStore(TDataModulePlay *play) { m_play = play; }

    void ExecSql(const QString &sql);

    bool IsFileUnchanged(const QString &filePath, bool useMD5);
    TMainAppViewArr GetAppList(const QString &folder, bool includeSubfolders, bool gridSizeSmall);
    bool IsFolderUnchanged(const QString &folder, bool includeSubfolders);
    // Never replaces a file: a taken name gets "_1", "_1_2", ... before the
    // extension. The file's own path counts as free, so a file reached before any
    // free name stays where it is (true, newPath its own path). False for a target
    // without a file name. newPath, when given, receives the path the file went to.
    bool RenameAppFile(qint64 id, const QString &currentPath, const QString &wantedPath, QString *newPath = nullptr);
    bool DeleteAppFile(qint64 id);
    void RefreshFileExists();
    // Stores one file's badging output (non-empty) in its row, found by the
    // file's hash, and hands its icon to the icon store. One transaction.
    void StoreBadging(const QString &filePath, const QStringList &lines);

    // Every *.apk file (any letter case) of the folder, the folder's own files
    // first, then each subfolder in turn when subfolders are included.
    static QStringList ListApkFiles(const QString &folder, bool includeSubfolders);
    static int CountApkFiles(const QString &folder, bool includeSubfolders);
    // Last-write time in local time, seconds rounded down to even, 19 characters;
    // empty when the file has no time.
    static QString FileDateText(const QString &filePath);
    static QString FileDateText(const QFileInfo &file);
    // The absolute folder text ending with the separator.
    static QString FolderText(const QString &folder);
    // The statement that GetAppList runs for a folder.
    static QString AppListQuery(const QString &folder, bool includeSubfolders);

private:
    void CheckSchema();
    void CreateSchema();
    // The SQL condition that limits FilePath to the folder, and its subfolders
    // when they are included. column is the column to test ("FilePath" or
    // "+FilePath", the latter keeps the planner off the path index).
    static QString FolderScope(const QString &column, const QString &folderText, bool includeSubfolders);
    // Seams for the store details and the icon of a listed package.
    void FillStoreFields(TMainAppView &app);
    void FillIcon(TMainAppView &app, bool gridSizeSmall);

    Sqlite::TConnection m_conn;
    TDataModuleIcons *m_icons = nullptr;
    TDataModulePlay *m_play = nullptr;
};
