#include "details/description_markup.h"

#include <QList>
#include <QStringView>

#include <algorithm>

namespace {

// A tag name read as Qt's HTML reader reads it: up to a blank, '<', '>', '=', or a '/' before '>'.
qsizetype NameEnd(QStringView markup, qsizetype from)
{
    qsizetype i = from;
    while (i < markup.size()) {
        const QChar c = markup.at(i);
        if (c == u'>' || c == u'<' || c == u'=' || c.isSpace()
            || (c == u'/' && i + 1 < markup.size() && markup.at(i + 1) == u'>'))
            break;
        ++i;
    }
    return i;
}

bool IsWithinBounds(QStringView markup)
{
    if (markup.size() > MaxDescriptionChars)
        return false;
    // The open elements, as the reader nests them. Where this count and the reader could
    // differ, it errs towards more nesting: a tag it is unsure of counts as a table.
    QList<QString> open;
    int tables = 0;
    int elements = 0;
    const auto pop = [&] {
        if (open.takeLast() == u"table")
            --tables;
    };
    const QString table = QStringLiteral("table");
    for (qsizetype i = markup.indexOf(u'<'); i >= 0; i = markup.indexOf(u'<', i + 1)) {
        if (i + 1 < markup.size() && markup.at(i + 1) == u'/') {
            // A closing tag closes up to the nearest open element of its name; one of no
            // open element, or of a name spelt unclearly, closes nothing.
            const qsizetype end = NameEnd(markup, i + 2);
            const QString name = markup.sliced(i + 2, end - i - 2).toString().toLower();
            if (name.isEmpty() || name.contains(u'&') || name.startsWith(u'"'))
                continue;
            const qsizetype at = open.lastIndexOf(name);
            while (at >= 0 && open.size() > at)
                pop();
            continue;
        }
        qsizetype start = i + 1;
        while (start < markup.size() && markup.at(start).isSpace())
            ++start;
        // Declarations and comments make no element; what looks like a tag inside one still counts.
        if (start < markup.size() && (markup.at(start) == u'!' || markup.at(start) == u'/'))
            continue;
        if (++elements > MaxDescriptionElements)
            return false;
        QString name = markup.sliced(start, NameEnd(markup, start) - start).toString().toLower();
        if (name.contains(u'&') || name.startsWith(u'"'))
            name = table;
        if (name == u"br" || name == u"img" || name == u"hr" || name == u"meta")
            continue;
        // A paragraph or list item ends the one it follows.
        if ((name == u"p" || name == u"li") && !open.isEmpty() && open.last() == name)
            pop();
        open.append(name);
        if (name == table && ++tables > MaxDescriptionTableDepth)
            return false;
        if (open.size() > MaxDescriptionDepth)
            return false;
    }
    return true;
}

bool IsBlockName(QStringView name)
{
    static const QStringList blocks{
        QStringLiteral("br"), QStringLiteral("p"), QStringLiteral("div"), QStringLiteral("li"),
        QStringLiteral("ul"), QStringLiteral("ol"), QStringLiteral("tr"), QStringLiteral("table"),
        QStringLiteral("h1"), QStringLiteral("h2"), QStringLiteral("h3"), QStringLiteral("h4"),
        QStringLiteral("h5"), QStringLiteral("h6"), QStringLiteral("blockquote"), QStringLiteral("pre"),
        QStringLiteral("dt"), QStringLiteral("dd"), QStringLiteral("hr")};
    return blocks.contains(name.toString().toLower());
}

// A character reference at i ("&amp;", "&#39;", "&#x27;"); the character and the reference's
// length, or a null character when there is none.
QPair<QString, qsizetype> CharacterReference(QStringView text, qsizetype i)
{
    const qsizetype semicolon = text.indexOf(u';', i + 1);
    if (semicolon < 0 || semicolon - i > 10)
        return {};
    const QStringView body = text.sliced(i + 1, semicolon - i - 1);
    const qsizetype length = semicolon - i + 1;
    if (body.startsWith(u'#')) {
        bool ok = false;
        const uint code = body.startsWith(u"#x", Qt::CaseInsensitive) ? body.mid(2).toUInt(&ok, 16)
                                                                       : body.mid(1).toUInt(&ok, 10);
        if (!ok || code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return {};
        const char32_t c = code;
        return {QString::fromUcs4(&c, 1), length};
    }
    static const QList<QPair<QString, QString>> named{
        {QStringLiteral("amp"), QStringLiteral("&")},   {QStringLiteral("lt"), QStringLiteral("<")},
        {QStringLiteral("gt"), QStringLiteral(">")},    {QStringLiteral("quot"), QStringLiteral("\"")},
        {QStringLiteral("apos"), QStringLiteral("'")},  {QStringLiteral("nbsp"), QString(QChar(0xA0))}};
    for (const auto &[name, character] : named)
        if (body == name)
            return {character, length};
    return {};
}

} // namespace

DescriptionContent BoundedDescription(const QString &markup)
{
    if (IsWithinBounds(markup))
        return {markup, true};
    return {DescriptionPlainText(markup), false};
}

QString DescriptionPlainText(const QString &markup)
{
    const QStringView in(markup);
    QString out;
    out.reserve(std::min(in.size(), MaxDescriptionChars));
    bool blank = false;  // a blank is due before the next character
    int breaks = 2;      // line breaks at the end of out; none at the start
    const auto lineBreak = [&] {
        blank = false;
        if (breaks < 2) {
            out += u'\n';
            ++breaks;
        }
    };
    for (qsizetype i = 0; i < in.size() && out.size() < MaxDescriptionChars; ++i) {
        const QChar c = in.at(i);
        if (c == u'<') {
            const qsizetype close = in.indexOf(u'>', i + 1);
            const qsizetype end = close < 0 ? in.size() : close;
            qsizetype start = i + 1;
            if (start < end && in.at(start) == u'/')
                ++start;
            if (IsBlockName(in.sliced(start, NameEnd(in.first(end), start) - start)))
                lineBreak();
            i = end;
            continue;
        }
        if (c.isSpace()) {
            blank = breaks == 0;
            continue;
        }
        if (blank)
            out += u' ';
        blank = false;
        breaks = 0;
        if (c == u'&') {
            const auto [character, length] = CharacterReference(in, i);
            if (length > 0) {
                out += character;
                i += length - 1;
                continue;
            }
        }
        out += c;
    }
    while (out.endsWith(u'\n'))
        out.chop(1);
    return out.left(MaxDescriptionChars);
}
