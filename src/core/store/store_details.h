#pragma once

#include "catalogue/app_row.h"
#include "common/sqlite_db.h"
#include "common/store_seams.h"
#include "store/store_info.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

// The store details, screenshot links and store categories, GooglePlayInfo.db3.
class StoreDetails : public StoreFieldsSource
{
public:
    static constexpr int DbVersion = 48;

    // Opens or creates GooglePlayInfo.db3 in the folder (the current directory by default).
    explicit StoreDetails(const QString &folder = QString());

    QString DatabaseFile() const { return m_conn.FileName(); }
    Sqlite::Connection &connection() { return m_conn; }

    qint32 GetCategoryIdByValue(const QString &value);
    QString GetMainCategoryDescription(qint32 id);
    QString GetCategoryDescription(qint32 id);
    bool HasStoreInfo(const QString &packageName);
    bool HasScreenshotLinks(const QString &packageName);
    QString GetStoreInfoDescription(const QString &packageName);
    // Who makes the app, when the store last updated it (Unix time, 0: not known), its content rating
    // and when its details were fetched (UTC; invalid without store details).
    struct StoreMaker
    {
        QString Developer;
        qint64 Updated = 0;
        QString ContentRating;
        QDateTime Retrieved;
    };
    StoreMaker GetStoreMaker(const QString &packageName);
    // Replaces the package's earlier row in the same transaction when asked,
    // so a failure keeps the old details.
    void SaveStoreInfo(const StoreInfo &info);
    // Adds the links not stored yet, each once; leaves in the caller's list only those added.
    void SaveScreenshotLinks(const QString &packageName, QStringList &links);
    QStringList LoadScreenshotLinks(const QString &packageName);
    // Set the output only when exactly one distinct stored link (one package) ends with the
    // file name; a link stored for several packages counts once, with no single package.
    bool FindScreenshotLink(const QString &fileName, QString &link);
    bool FindScreenshotPackage(const QString &fileName, QString &packageName);
    // Copies the package's store details into the view; leaves it as it was without any.
    void FillStoreFields(const QString &packageName, AppRow &view) override;
    void BeginListRead() override { m_conn.BeginRead(); }
    void EndListRead() override { m_conn.EndRead(); }
    std::unique_ptr<StoreFieldsSource> OpenAnother() const override;

private:
    void OpenStoreDatabase(const QString &fileName);
    void CreateSchema();
    bool FindUniqueByLinkEnd(const QString &column, const QString &fileName, QString &out);

    Sqlite::Connection m_conn;
};
