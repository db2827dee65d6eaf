// The store details page: every routine of the page parser, the whole-page conversion and the
// request helpers, and the reader of today's script blocks, over lines cut as the HTTP client cuts them.
#include "fuzz_app.h"

#include "common/text.h"
#include "store/http_client.h"
#include "store/store_data_page.h"
#include "store/store_page.h"

#include <QHash>
#include <QString>
#include <QStringList>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = FuzzBytes(data, size);
    const QList<QByteArray> lines = SplitByteLines(bytes);

    // A lookup that knows a few values and is never asked without a category on the page.
    const auto lookup = [](const QString &value) -> qint32 {
        if (value == QLatin1String("GAME_ACTION"))
            return 2;
        if (value == QLatin1String("TOOLS"))
            return 32;
        return value.isEmpty() ? -1 : qint32(qHash(value) % 64);
    };

    (void)IsValidStorePage(lines);
    const QByteArray names[] = {"name", "price", "priceCurrency", "ratingValue", "ratingCount", "image",
                                "softwareVersion", "numDownloads", "fileSize", "genre", ""};
    for (const QByteArray &name : names) {
        (void)GetItempropContent(lines, name);
        (void)GetItempropText(lines, name);
    }
    (void)DecodeHtmlEntities(QString::fromUtf8(GetStoreTitle(lines)));
    const QByteArray description = GetStoreDescription(lines);
    (void)UnwrapRedirectLinks(description);
    (void)UnwrapRedirectLinks(bytes);
    (void)GetStoreCategoryValue(lines);
    (void)GetStoreCategoryId(lines, lookup);
    (void)GetStoreCategoryId(lines, {});

    QStringList links;
    ParseScreenshotLinks(lines, links);
    for (const QString &link : links)
        (void)StripSizeSuffix(link);
    (void)StripSizeSuffix(bytes);

    (void)StorePageToInfo(QStringLiteral("com.example.fuzz"), lines, lookup);

    // Today's layout: JSON in script text, read whatever the blocks hold.
    (void)HasStoreDataBlocks(lines);
    StoreInfo info;
    QStringList shots;
    if (ReadStoreDataPage(QStringLiteral("com.example.fuzz"), lines, lookup, info, shots)) {
        for (const QString &link : shots)
            (void)UnwrapStoreLink(link);
    }

    const QString text = QString::fromUtf8(bytes);
    (void)UnwrapStoreLink(text);
    (void)UnwrapStoreLinks(text);
    (void)DecodeHtmlEntities(text);
    (void)PercentEncode(text);
    return 0;
}
