#pragma once

#include "common/cancel_check.h"
#include "common/sqlite_db.h"
#include "store/http_client.h"

#include <QByteArray>
#include <QString>

class StoreDetails;

// The screenshot store, Screenshots.db3: the store screenshots the user has viewed, each with
// a thumbnail that fits 90 x 90 pixels. The links come from the store database.
//
// Database and file errors throw QuillboxError (Sqlite::SqliteError for the database). Image
// trouble never throws: a screenshot that cannot be decoded, or a rotation that jpegtran could
// not do, leaves the row as it was and the operation returns false.
class ScreenshotStore
{
public:
    static constexpr int DbVersion = 47;
    static constexpr int ThumbSize = 90;
    // A jpegtran that does not end in this time counts as failed.
    static constexpr int JpegtranTimeoutMs = 60000;

    // Shown by the desktop program before it imports the old folder.
    static QString MigrationNoticeText();

    // Opens or creates Screenshots.db3 in the folder (the current directory by default). The old
    // Screenshots folder beside it is never touched here: importing it is the caller's choice.
    // caFile: a CA bundle to trust instead of the system's (links are full addresses, so no host
    // is needed).
    explicit ScreenshotStore(StoreDetails &play, const QString &folder = QString(),
                                    const QString &caFile = QString());

    QString DatabaseFile() const { return m_conn.FileName(); }
    Sqlite::Connection &connection() { return m_conn; }

    bool ScreenshotExists(const QString &fileName);
    // Fetches the one stored link that ends with the file name (up to three tries), stores the
    // image and makes its thumbnail. False when nothing was stored: no such link, no answer,
    // bytes that are no complete image, or cancel answered true (the transfer is ended then).
    bool DownloadScreenshot(const QString &fileName, const CancelCheck &cancel = {});
    // True when the row exists and holds a recognised image; out then holds its bytes. Without
    // a row out is untouched; with a NULL value it is emptied.
    bool LoadScreenshot(const QString &fileName, QByteArray &out);
    bool LoadScreenshotThumb(const QString &fileName, QByteArray &out);
    // Remakes the row's JPEG thumbnail; false (thumbnail unchanged) without a row or a decodable image.
    bool MakeThumbnail(const QString &fileName);
    // Turns the image by 90 degrees and remakes the thumbnail. A JPEG is turned losslessly by
    // jpegtran from the PATH; other kinds are stored as PNG with their ImageType kept. False,
    // with the row unchanged, when there is no single row, the image does not decode, or
    // jpegtran is missing, fails, gives no complete JPEG or is ended by cancel.
    bool RotateScreenshot(const QString &fileName, bool clockwise, const CancelCheck &cancel = {});
    // True when a real folder Screenshots (not a link) lies beside the database.
    bool HasOldScreenshotFolder() const;
    struct MigrationResult
    {
        int Imported = 0;  // images stored from the folder
        int Kept = 0;      // files left in place: their bytes are not what the database holds
        bool FolderRemoved = false;
    };
    // Imports the old folder of screenshot files: one row per image name not stored yet, with its
    // _90x90 thumbnail beside it. Symbolic links, of the folder or of anything in it, are never
    // followed. A file is removed only once the database holds its very bytes under its name, and
    // a folder only when it is empty then; everything else stays. On an error the rows read so
    // far are committed, nothing is removed, and the error is thrown.
    MigrationResult MigrateScreenshotFolder();

private:
    void OpenScreenshotDatabase(const QString &fileName);
    bool IsCurrent();
    void CreateSchema();
    // One image column of a row, in its own transaction; column is a fixed name.
    void WriteBlob(const QString &column, qint64 id, const QByteArray &bytes);
    bool LoadBlob(const QString &column, const QString &fileName, QByteArray &out);

    StoreDetails &m_play;
    HttpClient m_http;
    QString m_basePath;
    Sqlite::Connection m_conn;
};

// The field's bytes into the stream; false, with the stream untouched, when the field is NULL.
bool BlobFieldToStream(const Sqlite::Statement &statement, int column, QByteArray &stream);
// Binds the whole stream as the parameter's value.
bool StreamToBlobField(Sqlite::Statement &statement, int index, const QByteArray &stream);
// Replaces the image by a BMP fitted into width x height (small ones are enlarged); leaves the
// bytes as they were when the box is empty or the image does not decode.
void ResizeImageStream(QByteArray &bytes, int width, int height);

// The key of a screenshot in the store: the link without its first 10 characters and then
// without everything up to and including the next "/". Empty for a link of 10 characters or fewer.
QString ScreenshotFileName(const QString &link);
