#include "store/store_page.h"

namespace {

constexpr QByteArrayView ItempropMarker("itemprop=\"");
constexpr QByteArrayView TitleMarker("<div class=\"document-title\" itemprop=\"name\">");
constexpr QByteArrayView CategoryMarker(
    "<a class=\"document-subtitle category\" href=\"/store/apps/category/");
constexpr QByteArrayView DescriptionMarker("app-orig-desc");
constexpr QByteArrayView DivEnd("</div>");
constexpr QByteArrayView ErrorMarker("error-section");
constexpr QByteArrayView ScreenshotMarker("itemprop=\"screenshot\"");
constexpr QByteArrayView UsgParam("&amp;usg=");

// Links in descriptions go through this address, with the real target in "q"; real pages use
// the https form, older ones the http form.
constexpr QByteArrayView RedirectPrefix("http://www.google.com/url?q=");
constexpr QByteArrayView SecureRedirectPrefix("https://www.google.com/url?q=");

// The first line that holds the marker, with the marker's position; -1 when no line does.
qsizetype FindFirstLine(const QList<QByteArray> &lines, QByteArrayView marker, qsizetype &pos)
{
    for (qsizetype i = 0; i < lines.size(); ++i) {
        pos = lines.at(i).indexOf(marker);
        if (pos >= 0)
            return i;
    }
    pos = -1;
    return -1;
}

// The text between the quote found from "from" and the next quote; empty when either is missing.
QByteArrayView QuotedValue(QByteArrayView text, qsizetype from)
{
    const qsizetype open = text.indexOf('"', from);
    if (open < 0)
        return {};
    const qsizetype close = text.indexOf('"', open + 1);
    if (close < 0)
        return {};
    return text.sliced(open + 1, close - open - 1);
}

// The tag around the marker at pos: from the nearest "<" at or before pos, but not before floor,
// to the first ">" from markerEnd on, both included; the text's edges stand in for missing ones.
QByteArrayView TagAround(QByteArrayView text, qsizetype floor, qsizetype pos, qsizetype markerEnd)
{
    const qsizetype back = text.sliced(floor, pos - floor + 1).lastIndexOf('<');
    const qsizetype start = back >= 0 ? floor + back : floor;
    const qsizetype close = text.indexOf('>', markerEnd);
    const qsizetype end = close >= 0 ? close : text.size() - 1;
    return text.sliced(start, end - start + 1);
}

// The value of the attribute; a tag without it gives its first quoted value instead.
QByteArrayView AttributeValue(QByteArrayView tag, QByteArrayView attribute)
{
    const qsizetype at = tag.indexOf(attribute);
    return QuotedValue(tag, at >= 0 ? at : 0);
}

QByteArrayView TrimControlBytes(QByteArrayView text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && quint8(text.at(start)) <= 32)
        ++start;
    while (end > start && quint8(text.at(end - 1)) <= 32)
        --end;
    return text.sliced(start, end - start);
}

// The line after the end of the element that follows the marker, cut at the first "</div>".
// The ">" looked for lies after the marker, so the marker's own ">" never counts.
QByteArray ElementTextAfter(const QList<QByteArray> &lines, QByteArrayView marker)
{
    qsizetype pos;
    const qsizetype i = FindFirstLine(lines, marker, pos);
    if (i < 0)
        return QByteArray();
    const QByteArrayView line(lines.at(i));
    const qsizetype close = line.indexOf('>', pos + marker.size());
    if (close < 0)
        return QByteArray();
    const QByteArrayView rest = line.sliced(close + 1);
    const qsizetype divEnd = rest.indexOf(DivEnd);
    return (divEnd >= 0 ? rest.first(divEnd) : rest).toByteArray();
}

bool FindCategoryValue(const QList<QByteArray> &lines, QByteArray &value)
{
    qsizetype pos;
    const qsizetype i = FindFirstLine(lines, CategoryMarker, pos);
    if (i < 0)
        return false;
    const QByteArrayView line(lines.at(i));
    const qsizetype start = pos + CategoryMarker.size();
    const qsizetype close = line.indexOf('"', start);
    // A value without its closing quote is cut off; an empty one matches no category.
    value = close >= 0 ? line.sliced(start, close - start).toByteArray() : QByteArray("");
    return true;
}

bool StartsWithCaseless(QByteArrayView text, qsizetype at, QByteArrayView prefix)
{
    // The first byte is checked alone, as almost every position fails there.
    return text.size() - at >= prefix.size()
        && (text.at(at) | 0x20) == (prefix.at(0) | 0x20)
        && text.sliced(at, prefix.size()).compare(prefix, Qt::CaseInsensitive) == 0;
}

} // namespace

bool IsValidStorePage(const QList<QByteArray> &lines)
{
    qsizetype pos;
    return FindFirstLine(lines, ErrorMarker, pos) < 0;
}

bool IsRecognisedStorePage(const QList<QByteArray> &lines)
{
    qsizetype pos;
    return FindFirstLine(lines, TitleMarker, pos) >= 0;
}

QByteArray GetItempropContent(const QList<QByteArray> &lines, const QByteArray &name)
{
    const QByteArray marker = ItempropMarker.toByteArray() + name;
    qsizetype pos;
    const qsizetype i = FindFirstLine(lines, marker, pos);
    if (i < 0)
        return QByteArray();
    const QByteArrayView tag = TagAround(lines.at(i), 0, pos, pos + marker.size());
    const QByteArrayView attribute = name == "image" ? QByteArrayView("src") : QByteArrayView("content");
    return AttributeValue(tag, attribute).toByteArray();
}

QByteArray GetItempropText(const QList<QByteArray> &lines, const QByteArray &name)
{
    const QByteArray marker = ItempropMarker.toByteArray() + name;
    qsizetype pos;
    const qsizetype i = FindFirstLine(lines, marker, pos);
    if (i < 0)
        return QByteArray();
    const QByteArrayView line(lines.at(i));
    const qsizetype close = line.indexOf('>', pos + marker.size());
    if (close < 0)
        return QByteArray();
    const qsizetype open = line.indexOf('<', close + 1);
    const qsizetype end = open >= 0 ? open : line.size();
    return TrimControlBytes(line.sliced(close + 1, end - close - 1)).toByteArray();
}

QByteArray GetStoreTitle(const QList<QByteArray> &lines)
{
    return ElementTextAfter(lines, TitleMarker);
}

QByteArray GetStoreDescription(const QList<QByteArray> &lines)
{
    return ElementTextAfter(lines, DescriptionMarker);
}

QByteArray GetStoreCategoryValue(const QList<QByteArray> &lines)
{
    QByteArray value;
    FindCategoryValue(lines, value);
    return value;
}

qint32 GetStoreCategoryId(const QList<QByteArray> &lines,
                          const std::function<qint32(const QString &value)> &categoryIdByValue)
{
    QByteArray value;
    if (!FindCategoryValue(lines, value) || !categoryIdByValue)
        return -1;
    return categoryIdByValue(QString::fromUtf8(value));
}

void ParseScreenshotLinks(const QList<QByteArray> &lines, QStringList &links)
{
    // Tags may span lines; one space stands for each line break.
    QByteArray text;
    qsizetype total = 0;
    for (const QByteArray &line : lines)
        total += line.size() + 1;
    text.reserve(total);
    for (const QByteArray &line : lines) {
        text += line;
        text += ' ';
    }

    // Each search goes on after the previous tag, so a tag's "<" is never looked for before it.
    qsizetype from = 0;
    while (from < text.size()) {
        const qsizetype pos = text.indexOf(ScreenshotMarker, from);
        if (pos < 0)
            break;
        const QByteArrayView tag = TagAround(text, from, pos, pos);
        links += QString::fromUtf8(StripSizeSuffix(AttributeValue(tag, "src").toByteArray()));
        from = tag.data() - text.constData() + tag.size();
    }
}

QByteArray StripSizeSuffix(const QByteArray &link)
{
    const qsizetype equals = link.indexOf('=');
    return equals >= 0 ? link.left(equals) : link;
}

QString StripSizeSuffix(const QString &link)
{
    const qsizetype equals = link.indexOf(QLatin1Char('='));
    return equals >= 0 ? link.left(equals) : link;
}

QByteArray UnwrapRedirectLinks(const QByteArray &description)
{
    const QByteArrayView text(description);
    QByteArray plain;
    plain.reserve(text.size());
    // One pass over the text; a removal never makes a new prefix count.
    qsizetype copied = 0;
    qsizetype at = 0;
    while (at < text.size()) {
        const qsizetype prefix = StartsWithCaseless(text, at, RedirectPrefix)         ? RedirectPrefix.size()
                                 : StartsWithCaseless(text, at, SecureRedirectPrefix) ? SecureRedirectPrefix.size()
                                                                                      : 0;
        if (prefix > 0) {
            plain += text.sliced(copied, at - copied);
            at += prefix;
            copied = at;
        } else {
            ++at;
        }
    }
    plain += text.sliced(copied);

    // Drop the "usg" parameter up to the end of its attribute value. What is left in front of
    // one cannot join the following quote into a new one, so the search goes on from there.
    QByteArray unwrapped;
    unwrapped.reserve(plain.size());
    qsizetype from = 0;
    while (true) {
        const qsizetype usg = plain.indexOf(UsgParam, from);
        if (usg < 0) {
            unwrapped += QByteArrayView(plain).sliced(from);
            break;
        }
        unwrapped += QByteArrayView(plain).sliced(from, usg - from);
        const qsizetype quote = plain.indexOf('"', usg + UsgParam.size());
        // Without a closing quote the rest is the parameter's own.
        if (quote < 0)
            break;
        from = quote;
    }
    return unwrapped;
}

QString DecodeHtmlEntities(const QString &text)
{
    QString decoded = text;
    decoded.replace(QLatin1String("&lt;"), QLatin1String("<"));
    decoded.replace(QLatin1String("&gt;"), QLatin1String(">"));
    decoded.replace(QLatin1String("&quot;"), QLatin1String("\""));
    decoded.replace(QLatin1String("&#39;"), QLatin1String("'"));
    decoded.replace(QLatin1String("&apos;"), QLatin1String("'"));
    // Last, so that an escaped entity such as "&amp;lt;" is decoded only once.
    decoded.replace(QLatin1String("&amp;"), QLatin1String("&"));
    return decoded;
}

StoreInfo StorePageToInfo(const QString &packageName, const QList<QByteArray> &lines,
                                const std::function<qint32(const QString &value)> &categoryIdByValue)
{
    StoreInfo info;
    info.PackageName = packageName;
    info.Label = DecodeHtmlEntities(QString::fromUtf8(GetStoreTitle(lines)));
    info.RatingValue = QString::fromUtf8(GetItempropContent(lines, "ratingValue"));
    info.RatingCount = QString::fromUtf8(GetItempropContent(lines, "ratingCount"));
    info.Price = QString::fromUtf8(GetItempropContent(lines, "price"));
    info.LargeIcon = QString::fromUtf8(StripSizeSuffix(GetItempropContent(lines, "image")));
    info.CurrentVersion = QString::fromUtf8(GetItempropText(lines, "softwareVersion"));
    info.Installs = QString::fromUtf8(GetItempropText(lines, "numDownloads"));
    info.Size = QString::fromUtf8(GetItempropText(lines, "fileSize"));
    info.Description = QString::fromUtf8(UnwrapRedirectLinks(GetStoreDescription(lines)));
    info.OriginalHTML.clear();
    info.Category = GetStoreCategoryId(lines, categoryIdByValue);
    info.ReplaceExisting = true;
    return info;
}
