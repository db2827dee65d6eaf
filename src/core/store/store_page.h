#pragma once

#include "store/store_info.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// The store details page comes as lines of raw bytes, without line breaks. Each value is cut out
// at a fixed marker in the first line that holds it; a missing marker gives an empty text, or -1
// for the category. No routine fails or reports anything.

// False when the store answered with its error page.
bool IsValidStorePage(const QList<QByteArray> &lines);
// True when the page carries the title marker: a details page in the layout the routines know.
bool IsRecognisedStorePage(const QList<QByteArray> &lines);

// The quoted value of "content" (of "src" for "image") in the tag that carries itemprop="name...".
// The name is a prefix: "price" also finds "priceCurrency" when that comes first.
QByteArray GetItempropContent(const QList<QByteArray> &lines, const QByteArray &name);
// The text between the end of that tag and the next "<", without bytes 0 to 32 at either end.
QByteArray GetItempropText(const QList<QByteArray> &lines, const QByteArray &name);

// The app's name, still entity-encoded.
QByteArray GetStoreTitle(const QList<QByteArray> &lines);
// The description HTML up to its first "</div>"; it must stand on one line.
QByteArray GetStoreDescription(const QList<QByteArray> &lines);

// The category value of the page, such as "GAME_ACTION"; null when the page names none.
QByteArray GetStoreCategoryValue(const QList<QByteArray> &lines);
// The category's Id as the lookup gives it for the value; -1 when the page names no category,
// in which case the lookup is not called.
qint32 GetStoreCategoryId(const QList<QByteArray> &lines,
                          const std::function<qint32(const QString &value)> &categoryIdByValue);

// Appends every screenshot link in page order, also empty and repeated ones, without size suffix.
void ParseScreenshotLinks(const QList<QByteArray> &lines, QStringList &links);

// The link before its first "=": the image server then sends its default size.
QByteArray StripSizeSuffix(const QByteArray &link);
QString StripSizeSuffix(const QString &link);

// The description with the store's redirect links pointing at their targets again.
QByteArray UnwrapRedirectLinks(const QByteArray &description);

// Decodes &lt; &gt; &quot; &#39; &apos; and, last, &amp;, so that an escaped entity stays one.
QString DecodeHtmlEntities(const QString &text);

// The store details of one package from its page; the package name is the one asked for.
StoreInfo StorePageToInfo(const QString &packageName, const QList<QByteArray> &lines,
                                const std::function<qint32(const QString &value)> &categoryIdByValue);
