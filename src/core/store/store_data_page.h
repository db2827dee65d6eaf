#pragma once

#include "store/store_info.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// Today's store details page carries its data as JSON in script blocks: the details block that the page's
// request list names with the details request id, and a JSON-LD SoftwareApplication block that stands in
// for a few fields the details block lacks. Every element is read defensively: a missing or mistyped one
// leaves its field empty.

// True when the page holds either kind of data block, so that it is read by this reader.
bool HasStoreDataBlocks(const QList<QByteArray> &lines);

// The store details and screenshot links of the page; false (info and links unspecified) when neither
// block gives a title: the page is not recognised.
bool ReadStoreDataPage(const QString &packageName, const QList<QByteArray> &lines,
                       const std::function<qint32(const QString &value)> &categoryIdByValue, StoreInfo &info,
                       QStringList &screenshotLinks);

// The price as the old pages showed it: "0" when free, "$6.99" in US dollars, otherwise the amount and
// the currency code ("6.99 EUR").
QString FormatStorePrice(qint64 micros, const QString &currency);

// The target of a link that goes through the store's redirect address, however often it is wrapped,
// percent-decoded and without tracking parameters; any other link as it is.
QString UnwrapStoreLink(const QString &link);
// The HTML with each redirect link in it replaced by its target.
QString UnwrapStoreLinks(const QString &html);
