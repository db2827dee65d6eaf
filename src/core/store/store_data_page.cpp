/*
 * Turns the lines of a store page into a StoreInfo and a list of screenshot links.
 * ReadStoreDataPage joins the lines and looks up two sources: the details array, reached by taking
 * keys from the request list and then the callback block with such a key, and a JSON-LD object
 * that fills some of the gaps. The scanners work on the raw bytes and pass only the extent of one
 * bracketed value to the JSON parser. Array fields are read by fixed index paths. The link
 * functions take redirect links out of the description and also work alone.
 */
#include "store/store_data_page.h"

#include "store/store_page.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QRegularExpression>
#include <QUrl>

#include <cmath>
#include <initializer_list>

namespace {

constexpr QByteArrayView DataCallbackMarker("AF_initDataCallback(");
constexpr QByteArrayView RequestListMarker("AF_dataServiceRequests");
constexpr QByteArrayView JsonLdMarker("application/ld+json");
constexpr QByteArrayView ScriptEnd("</script>");
constexpr QByteArrayView DetailsRequestId("Ws7gDc");
// Bounds the loop in UnwrapStoreLink: a link wrapped 17 times comes back with one wrapper left.
constexpr int MaxUnwrapDepth = 16;
// A real page names the details request twice; a page that names it without end is read no further.
constexpr qsizetype MaxDetailsKeys = 8;

// The extent of the JSON array or object that starts at the first non-blank byte from "from";
// empty when none starts there or it does not end, and then unended is set.
QByteArrayView JsonValueAt(QByteArrayView text, qsizetype from, bool *unended = nullptr)
{
    // The cast matters where char is signed: a UTF-8 byte above 127 would be negative there and
    // pass as blank.
    while (from < text.size() && quint8(text.at(from)) <= 32)
        ++from;
    // A value that does not start here leaves unended alone, so callers can tell "try the next
    // marker" from "stop".
    if (from >= text.size() || (text.at(from) != '[' && text.at(from) != '{'))
        return {};
    // One counter serves both kinds of bracket, so this finds an extent and does not check syntax.
    // In [1,{"a":"]"}] the depth runs 1, 2, 1, 0, and the quoted bracket is not counted.
    qsizetype depth = 0;
    bool inString = false;
    for (qsizetype i = from; i < text.size(); ++i) {
        const char c = text.at(i);
        if (inString) {
            // Skipping the escaped byte keeps \" from ending the string. A backslash as the last
            // byte moves i past the end, and the value counts as unended.
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            ++depth;
        } else if (c == ']' || c == '}') {
            if (--depth == 0)
                return text.sliced(from, i - from + 1);
        }
    }
    if (unended)
        *unended = true;
    return {};
}

// A syntax error gives a document that is neither array nor object, so bad and empty text both
// come out as a null value.
QJsonValue ParseJson(QByteArrayView text)
{
    if (text.isEmpty())
        return {};
    const QJsonDocument doc = QJsonDocument::fromJson(text.toByteArray());
    if (doc.isArray())
        return doc.array();
    if (doc.isObject())
        return doc.object();
    return {};
}

// The keys ("ds:5") that the request list gives the details request id, in page order.
QList<QByteArray> DetailsKeys(QByteArrayView page)
{
    QList<QByteArray> keys;
    const qsizetype start = page.indexOf(RequestListMarker);
    if (start < 0)
        return keys;
    // Only the script that holds the request list is converted and matched, not the whole page;
    // without an end tag the list runs to the end of the page.
    qsizetype end = page.indexOf(ScriptEnd, start);
    if (end < 0)
        end = page.size();
    // From 'ds:5' : {id:'Ws7gDc' the captures are ds:5 and Ws7gDc.
    static const QRegularExpression entry(QStringLiteral("'(ds:\\d+)'\\s*:\\s*\\{\\s*id\\s*:\\s*'([^']*)'"));
    const QString list = QString::fromUtf8(page.sliced(start, end - start));
    for (auto it = entry.globalMatch(list); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        // A repeated key is dropped because each key costs DetailsArray another pass over the
        // page.
        if (m.captured(2) == QLatin1StringView(DetailsRequestId) && !keys.contains(m.captured(1).toUtf8()))
            keys << m.captured(1).toUtf8();
        if (keys.size() == MaxDetailsKeys)
            break;
    }
    return keys;
}

// The data of the callback block with the key.
QJsonValue CallbackData(QByteArrayView page, const QByteArray &key)
{
    // The quotes belong to the search text, so that 'ds:5' does not match 'ds:55'.
    const QByteArray quoted = '\'' + key + '\'';
    qsizetype from = 0;
    while ((from = page.indexOf(DataCallbackMarker, from)) >= 0) {
        // Moving past the marker first makes every round advance, also those that end in continue.
        from += DataCallbackMarker.size();
        bool unended = false;
        const QByteArrayView block = JsonValueAt(page, from, &unended);
        // The rest of the page lies inside a block that never ends: looking on would read it again for each marker.
        if (unended)
            break;
        if (block.isEmpty())
            continue;
        // The block is a script object, not JSON: its key comes first, its data after "data:".
        const qsizetype keyAt = block.indexOf("key:");
        const qsizetype dataAt = block.indexOf("data:");
        // For {key: 'ds:5', hash: '1', data:[...]} the trimmed text between "key:" and "data:"
        // starts with 'ds:5', so the block matches. The test against keyAt + 4 also rejects a
        // missing "data:" and keeps the slice length from going negative.
        if (keyAt < 0 || dataAt < keyAt + 4 || block.sliced(keyAt + 4, dataAt - keyAt - 4).trimmed().indexOf(quoted) != 0)
            continue;
        // The first block with the key decides: if its data does not parse, the result is null and
        // no later block is tried.
        return ParseJson(JsonValueAt(block, dataAt + 5));
    }
    return {};
}

// Follows the indexes down nested arrays: {1, 2} picks the third element of the second element. A
// step that is no array or is too short gives Undefined, which the callers' type tests then
// reject.
QJsonValue At(QJsonValue value, std::initializer_list<int> path)
{
    for (const int index : path) {
        if (!value.isArray())
            return QJsonValue(QJsonValue::Undefined);
        const QJsonArray array = value.toArray();
        if (index >= array.size())
            return QJsonValue(QJsonValue::Undefined);
        value = array.at(index);
    }
    return value;
}

// A number is not turned into text here, unlike in LdText; anything but a string gives an empty
// result.
QString TextAt(const QJsonValue &value, std::initializer_list<int> path)
{
    const QJsonValue v = At(value, path);
    return v.isString() ? v.toString() : QString();
}

// On failure number keeps its old value. ReadStoreDataPage uses one variable for several fields,
// so the result must be tested before number is used.
bool NumberAt(const QJsonValue &value, std::initializer_list<int> path, double &number)
{
    const QJsonValue v = At(value, path);
    if (!v.isDouble() || !std::isfinite(v.toDouble()))
        return false;
    number = v.toDouble();
    return true;
}

// The details array of the first details block that has one with a title, else of the first that has one.
QJsonValue DetailsArray(QByteArrayView page)
{
    QJsonValue fallback;
    for (const QByteArray &key : DetailsKeys(page)) {
        const QJsonValue details = At(CallbackData(page, key), {1, 2});
        if (!details.isArray())
            continue;
        // This is the path from which ReadStoreDataPage takes the label, so an array that passes
        // here also supplies the title.
        if (!TextAt(details, {0, 0}).isEmpty())
            return details;
        // Null means nothing has been kept yet; a kept value is an array, so a later untitled one
        // does not replace it.
        if (fallback.isUndefined() || fallback.isNull())
            fallback = details;
    }
    return fallback;
}

QJsonObject SoftwareApplication(QByteArrayView page)
{
    qsizetype from = 0;
    while ((from = page.indexOf(JsonLdMarker, from)) >= 0) {
        from += JsonLdMarker.size();
        // The search for '>' passes over further attributes of the script tag, so the JSON is
        // expected right after the tag.
        const qsizetype open = page.indexOf('>', from);
        if (open < 0)
            break;
        bool unended = false;
        const QJsonValue value = ParseJson(JsonValueAt(page, open + 1, &unended));
        if (unended)
            break;
        // A top-level array is passed over, and so is an object whose @type is not a plain string,
        // since toString then gives an empty text.
        if (value.isObject() && value.toObject().value(QLatin1String("@type")).toString()
                                    == QLatin1String("SoftwareApplication"))
            return value.toObject();
    }
    return {};
}

QString LdText(const QJsonObject &object, const QString &key)
{
    const QJsonValue v = object.value(key);
    if (v.isString())
        return v.toString();
    // Fifteen significant digits print 4.3 as "4.3"; seventeen would show the binary remainder.
    if (v.isDouble() && std::isfinite(v.toDouble()))
        return QString::number(v.toDouble(), 'g', 15);
    return QString();
}

QString CountText(double number)
{
    // The limit keeps the cast within qint64 and the text within the 18 digits that
    // BindRatingCount accepts. Fractions are cut off: 12.9 gives "12".
    return number >= 0 && number < 1e18 ? QString::number(qint64(number)) : QString();
}

QString LdPrice(const QJsonObject &app)
{
    QJsonValue offers = app.value(QLatin1String("offers"));
    // Of several offers only the first is read; an empty array gives Undefined and so no price.
    if (offers.isArray())
        offers = At(offers, {0});
    if (!offers.isObject())
        return QString();
    const QString price = LdText(offers.toObject(), QStringLiteral("price"));
    bool ok = false;
    const double amount = price.toDouble(&ok);
    // The upper limit keeps amount * 1e6 at or below 1e18, which fits a qint64.
    if (!ok || !std::isfinite(amount) || amount < 0 || amount > 1e12)
        return QString();
    // Rounding is needed because 6.99 has no exact binary form: a plain cast could land one micro
    // too low.
    return FormatStorePrice(qint64(std::llround(amount * 1e6)),
                            LdText(offers.toObject(), QStringLiteral("priceCurrency")));
}

bool IsRedirect(const QString &link)
{
    static const QRegularExpression redirect(QStringLiteral("^https?://(www\\.)?google\\.com/url\\?"),
                                             QRegularExpression::CaseInsensitiveOption);
    return redirect.match(link).hasMatch();
}

QString WithoutTrackingParameters(const QString &link)
{
    // Takes out only the tracking parameters and keeps the order of the rest:
    // "p?id=1&utm_source=x&gclid=2#top" becomes "p?id=1#top".
    const qsizetype query = link.indexOf(QLatin1Char('?'));
    if (query < 0)
        return link;
    const qsizetype fragment = link.indexOf(QLatin1Char('#'), query);
    const QString tail = fragment >= 0 ? link.mid(fragment) : QString();
    const QStringList parameters = link.mid(query + 1, fragment >= 0 ? fragment - query - 1 : -1).split(QLatin1Char('&'));
    QStringList kept;
    for (const QString &parameter : parameters) {
        // The name is lowered for the comparison only; a kept parameter goes back in its own
        // spelling.
        const QString name = parameter.section(QLatin1Char('='), 0, 0).toLower();
        if (!name.startsWith(QLatin1String("utm_")) && name != QLatin1String("gclid")
            && name != QLatin1String("fbclid"))
            kept << parameter;
    }
    // When no parameter is left the question mark goes too.
    return link.left(query) + (kept.isEmpty() ? QString() : QLatin1Char('?') + kept.join(QLatin1Char('&'))) + tail;
}

} // namespace

bool HasStoreDataBlocks(const QList<QByteArray> &lines)
{
    // Each line is searched by itself, so a marker must stand whole within one line.
    for (const QByteArray &line : lines)
        if (line.contains(DataCallbackMarker) || line.contains(JsonLdMarker))
            return true;
    return false;
}

QString FormatStorePrice(qint64 micros, const QString &currency)
{
    // Zero and negative amounts carry no currency. A tiny positive price is not free: 4000 micros
    // in EUR give "0.00 EUR".
    if (micros <= 0)
        return QStringLiteral("0");
    const QString amount = QString::number(double(micros) / 1e6, 'f', 2);
    if (currency == QLatin1String("USD"))
        return QLatin1Char('$') + amount;
    return currency.isEmpty() ? amount : amount + QLatin1Char(' ') + currency;
}

QString UnwrapStoreLink(const QString &link)
{
    QString target = link;
    bool unwrapped = false;
    for (int depth = 0; depth < MaxUnwrapDepth && IsRedirect(target); ++depth) {
        // IsRedirect has matched a '?', so the index is valid here.
        QString query = target.mid(target.indexOf(QLatin1Char('?')) + 1);
        // A link cut out of HTML separates its parameters with "&amp;"; unconverted, the split
        // below would leave "amp;" before each name.
        query.replace(QLatin1String("&amp;"), QLatin1String("&"));
        // A wrapper that an old page left inside another keeps its own query encoded
        // ("url?q%3Dhttp...%26sa%3DD"): that first parameter is the whole inner query.
        if (query.startsWith(QLatin1String("q%3D"), Qt::CaseInsensitive))
            query = QUrl::fromPercentEncoding(query.section(QLatin1Char('&'), 0, 0).toUtf8());
        QString next;
        bool found = false;
        // The redirect's own parameters (sa, usg, ust, source) are its tracking; only q leads on.
        for (const QString &parameter : query.split(QLatin1Char('&'))) {
            if (parameter.startsWith(QLatin1String("q="), Qt::CaseInsensitive)) {
                // Each round decodes one level only, so the query of an inner wrapper stays whole
                // until its own round.
                next = QUrl::fromPercentEncoding(parameter.mid(2).toUtf8());
                found = true;
                break;
            }
        }
        // Without a usable q the loop keeps what it has: the input itself in the first round, the
        // last good target later.
        if (!found || next.isEmpty())
            break;
        target = next;
        unwrapped = true;
    }
    return unwrapped ? WithoutTrackingParameters(target) : link;
}

QString UnwrapStoreLinks(const QString &html)
{
    // The match stops at a quote, an angle bracket or white space, so it stays inside the
    // attribute or text it was found in.
    static const QRegularExpression redirect(QStringLiteral("https?://(www\\.)?google\\.com/url\\?[^\"'<>\\s]*"),
                                             QRegularExpression::CaseInsensitiveOption);
    QString out;
    qsizetype copied = 0;
    for (auto it = redirect.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        // Copies the text between the previous match and this one; copied marks the end of what is
        // already in out.
        out += QStringView(html).sliced(copied, m.capturedStart() - copied);
        QString target = UnwrapStoreLink(m.captured());
        // A decoded target must not end the attribute or the tag it stands in.
        target.replace(QLatin1Char('"'), QLatin1String("%22"));
        target.replace(QLatin1Char('\''), QLatin1String("%27"));
        target.replace(QLatin1Char('<'), QLatin1String("%3C"));
        target.replace(QLatin1Char('>'), QLatin1String("%3E"));
        target.replace(QLatin1Char(' '), QLatin1String("%20"));
        out += target;
        copied = m.capturedEnd();
    }
    // Adds the text after the last match, which is the whole input when there was none.
    out += QStringView(html).sliced(copied);
    return out;
}

bool ReadStoreDataPage(const QString &packageName, const QList<QByteArray> &lines,
                       const std::function<qint32(const QString &value)> &categoryIdByValue, StoreInfo &info,
                       QStringList &screenshotLinks)
{
    // JSON strings hold no raw line break, so the lines join back into the page's scripts.
    const QByteArray page = lines.join('\n');
    const QJsonValue d = DetailsArray(page);
    const QJsonObject app = SoftwareApplication(page);

    // A reused record is reset first, so fields not set below, such as Size and OriginalHTML, hold
    // their defaults.
    info = StoreInfo();
    info.PackageName = packageName;
    info.Label = TextAt(d, {0, 0});
    if (info.Label.isEmpty())
        info.Label = LdText(app, QStringLiteral("name"));
    if (info.Label.isEmpty())
        return false;

    // The array's text is taken as HTML as it stands, the JSON-LD text as plain text. The latter
    // is escaped before its line breaks become tags; in the other order the tags would be escaped
    // too.
    info.Description = TextAt(d, {72, 0, 1});
    if (info.Description.isEmpty())
        info.Description = LdText(app, QStringLiteral("description")).toHtmlEscaped().replace(QLatin1Char('\n'), QLatin1String("<br>"));
    info.Description = UnwrapStoreLinks(info.Description);
    info.Installs = TextAt(d, {13, 0});

    double number = 0;
    // Without aggregateRating, toObject gives an empty object and the rating ends up empty.
    if (NumberAt(d, {51, 0, 1}, number))
        info.RatingValue = QString::number(number, 'g', 15);
    else
        info.RatingValue = LdText(app.value(QLatin1String("aggregateRating")).toObject(), QStringLiteral("ratingValue"));
    // A number that is present but out of range gives an empty count; the JSON-LD block is asked
    // only when there is no number.
    if (NumberAt(d, {51, 2, 1}, number))
        info.RatingCount = CountText(number);
    else
        info.RatingCount = LdText(app.value(QLatin1String("aggregateRating")).toObject(), QStringLiteral("ratingCount"));

    const QJsonValue offer = At(d, {57, 0, 0, 0, 0, 1, 0});
    // The amount is in micros: 6990000 with "USD" gives "$6.99". Zero is a valid price here and
    // gives "0".
    if (NumberAt(offer, {0}, number) && number >= 0 && number < 1e18)
        info.Price = FormatStorePrice(qint64(number), TextAt(offer, {1}));
    else
        info.Price = LdPrice(app);

    QString genre = TextAt(d, {79, 0, 0, 2});
    if (genre.isEmpty())
        genre = LdText(app, QStringLiteral("applicationCategory"));
    // Without a genre or a lookup function the category keeps its default.
    if (!genre.isEmpty() && categoryIdByValue)
        info.Category = categoryIdByValue(genre);

    QString icon = TextAt(d, {95, 0, 3, 2});
    if (icon.isEmpty())
        icon = LdText(app, QStringLiteral("image"));
    info.LargeIcon = StripSizeSuffix(icon);

    info.CurrentVersion = TextAt(d, {140, 0, 0, 0});
    if (info.CurrentVersion.isEmpty())
        info.CurrentVersion = QStringLiteral("Varies with device");
    info.Developer = TextAt(d, {68, 0});
    // A value outside this range leaves the default, and SaveStoreInfo writes a value that is not
    // positive as NULL.
    if (NumberAt(d, {145, 0, 1, 0}, number) && number > 0 && number < 1e12)
        info.Updated = qint64(number);
    info.ContentRating = TextAt(d, {9, 0});
    // Makes SaveStoreInfo delete the package's stored rows before it inserts this one.
    info.ReplaceExisting = true;

    screenshotLinks.clear();
    const QJsonValue shots = At(d, {78, 0});
    if (shots.isArray()) {
        const QJsonArray array = shots.toArray();
        // An entry without a text link is skipped; repeated links stay in the list, and
        // SaveScreenshotLinks drops them.
        for (qsizetype i = 0; i < array.size(); ++i) {
            const QString link = TextAt(array.at(i), {3, 2});
            if (!link.isEmpty())
                screenshotLinks << StripSizeSuffix(link);
        }
    }
    return true;
}
