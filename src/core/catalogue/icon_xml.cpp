/*
 * Reads the text that aapt prints for compiled XML and for resource tables into structures that
 * can be searched without going back to the text. An XML print becomes a tree: indentation decides
 * the nesting, and each attribute's text goes through ParseXmlValue. A table print is read in one
 * forward pass that carries the current config, id and entry from line to line, because a string's
 * text comes on the line after its entry. Lines that do not fit the expected shape are skipped
 * without an error, so a result may be partial.
 */
#include "catalogue/icon_xml.h"

namespace {

// Bounds for what a print may make us build: real icons stay far below.
constexpr int MaxTreeDepth = MaxXmlTreeDepth;
// Elements and attributes count against this together.
constexpr int MaxTreeNodes = MaxXmlTreeNodes;

// Takes one to eight digits, with or without 0x, so the number fits 32 bits. A text of the wrong
// length leaves value as it was.
bool ParseHex(QStringView text, quint32 &value)
{
    if (text.startsWith(u"0x"))
        text = text.mid(2);
    if (text.isEmpty() || text.size() > 8)
        return false;
    bool ok = false;
    value = text.toUInt(&ok, 16);
    return ok;
}

} // namespace

// The first characters decide the kind: "@0x7f020000" becomes a Reference with that number as
// Data. When the digits after a marker do not parse, Kind keeps its default, which callers must
// expect.
XmlValue ParseXmlValue(const QString &printed)
{
    XmlValue v;
    if (printed.startsWith(QLatin1Char('@')) || printed.startsWith(QLatin1Char('?'))) {
        if (ParseHex(QStringView(printed).mid(1), v.Data))
            v.Kind = printed.startsWith(QLatin1Char('@')) ? XmlValue::Reference : XmlValue::Theme;
        return v;
    }
    if (printed.startsWith(QLatin1String("(type "))) {
        // "(type " is six characters, so in "(type 0x1c)0xff00ff00" the bracket is at 10, the type
        // is the four characters from 6 and the data is the rest.
        const qsizetype close = printed.indexOf(QLatin1Char(')'));
        if (close > 6 && ParseHex(QStringView(printed).sliced(6, close - 6), v.Type)
            && ParseHex(QStringView(printed).mid(close + 1), v.Data))
            v.Kind = XmlValue::Typed;
        return v;
    }
    v.Kind = XmlValue::String;
    v.Type = ResTypeString;
    if (printed.startsWith(QLatin1Char('"'))) {
        // "value" (Raw: "value")
        qsizetype end = printed.lastIndexOf(QLatin1String("\" (Raw: \""));
        // Without a Raw part the last quote closes the value. If that is also the opening quote,
        // the rest of the text is taken.
        if (end < 1)
            end = printed.lastIndexOf(QLatin1Char('"'));
        v.Text = end >= 1 ? printed.mid(1, end - 1) : printed.mid(1);
    } else {
        v.Text = printed;
    }
    return v;
}

// The first match wins. The pointer leads into this node's own list, so it must not be kept across
// a change to Attributes.
const XmlValue *XmlNode::Attribute(const QString &name) const
{
    for (const auto &attribute : Attributes)
        if (attribute.first == name)
            return &attribute.second;
    return nullptr;
}

QString ElementNameOfPrint(QStringView printed)
{
    const qsizetype paren = printed.indexOf(u" (line=");
    if (paren >= 0)
        printed = printed.left(paren);
    return printed.mid(printed.lastIndexOf(QLatin1Char(':')) + 1).toString();
}

// The namespace is dropped, so attributes of two namespaces with the same local name can no longer
// be told apart.
QString AttributeNameOfPrint(QStringView printed)
{
    const qsizetype paren = printed.indexOf(QLatin1Char('('));
    if (paren >= 0)
        printed = printed.left(paren);
    return printed.mid(printed.lastIndexOf(QLatin1Char(':')) + 1).toString();
}

// Empty when no element was read. A second root or a passed limit ends the reading, and the tree
// built so far is returned.
std::optional<XmlNode> ParseXmlTree(const QString &text)
{
    std::optional<XmlNode> root;
    // The open elements with the indentation of their lines.
    QList<QPair<qsizetype, XmlNode *>> open;
    int nodes = 0;
    for (QStringView line : QStringView(text).split(QLatin1Char('\n'))) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        qsizetype indent = 0;
        while (indent < line.size() && line.at(indent) == QLatin1Char(' '))
            ++indent;
        const QStringView body = line.mid(indent);
        if (body.startsWith(u"E: ")) {
            // An element at the same or a deeper indentation cannot be the parent, so it is closed
            // first; what remains last is the parent.
            while (!open.isEmpty() && open.last().first >= indent)
                open.removeLast();
            if (++nodes > MaxTreeNodes || open.size() >= MaxTreeDepth)
                break;
            XmlNode *node = nullptr;
            if (open.isEmpty()) {
                if (root)
                    break; // one root only
                root.emplace();
                node = &*root;
            } else {
                // Growing this list may move earlier siblings, but those have just been taken off
                // open, so the pointers held there stay good.
                node = &open.last().second->Children.emplace_back();
            }
            node->Name = ElementNameOfPrint(body.mid(3));
            open.append({indent, node});
        } else if (body.startsWith(u"A: ")) {
            if (open.isEmpty() || open.last().first >= indent)
                continue;
            const QStringView attribute = body.mid(3);
            // android:fillColor(0x01010404)=(type 0x1c)0xff00ff00
            const qsizetype eq = attribute.indexOf(QLatin1Char('='));
            // Splitting at the first equals sign keeps any later ones in the value.
            if (eq <= 0)
                continue;
            if (++nodes > MaxTreeNodes)
                break;
            open.last().second->Attributes.append(
                {AttributeNameOfPrint(attribute.left(eq)), ParseXmlValue(attribute.mid(eq + 1).toString())});
        }
    }
    return root;
}

ResourceTable ResourceTable::Parse(const QString &text)
{
    ResourceTable table;
    QString config;
    ResourceEntry *last = nullptr;
    quint32 id = 0;
    for (QStringView line : QStringView(text).split(QLatin1Char('\n'))) {
        line = line.trimmed();
        if (line.startsWith(u"config ") && line.endsWith(QLatin1Char(':'))) {
            config = line.sliced(7, line.size() - 8).toString();
            last = nullptr;
        } else if (line.startsWith(u"resource 0x")) {
            // Cleared before parsing, so that a resource line that fails cannot pass its text line
            // to the entry before it.
            last = nullptr;
            // resource 0x7f020000 com.example:drawable/fg: t=0x03 d=0x00000000 (s=0x0008 r=0x00)
            quint32 type = 0, data = 0;
            const qsizetype t = line.indexOf(u": t=0x");
            const qsizetype d = line.indexOf(u" d=0x", t);
            // A line holding both marks is long enough for the fixed slice, which takes the ten
            // characters of the id after "resource ".
            if (t < 0 || d < 0 || !ParseHex(line.sliced(9, 10), id))
                continue;
            const qsizetype dEnd = line.indexOf(QLatin1Char(' '), d + 5);
            if (!ParseHex(line.sliced(t + 6, d - t - 6), type)
                || !ParseHex(line.sliced(d + 5, (dEnd < 0 ? line.size() : dEnd) - d - 5), data))
                continue;
            ResourceEntry entry;
            entry.Config = config;
            entry.Value.Kind = XmlValue::Typed;
            entry.Value.Type = type;
            entry.Value.Data = data;
            // One id gathers an entry for each config it is printed under, in print order.
            QList<ResourceEntry> &entries = table.m_entries[id];
            entries.append(entry);
            // Its text follows on the next line.
            last = &entries.last();
        } else if (last && last->Value.Type == ResTypeString
                   && (line.startsWith(u"(string8) \"") || line.startsWith(u"(string16) \"")) && line.endsWith(u'"')) {
            const qsizetype open = line.indexOf(QLatin1Char('"'));
            if (line.size() - open < 2)
                continue; // the opening quote is the last one
            // A string entry stays Typed until its text is found, so Kind String means that Text
            // is filled.
            last->Value.Kind = XmlValue::String;
            last->Value.Text = line.sliced(open + 1, line.size() - open - 2).toString();
            table.m_files.insert(last->Value.Text, id);
            last = nullptr;
        }
    }
    return table;
}

// Keeps the text index in step with the entries, as Parse does, so FileId also finds entries added
// by hand.
void ResourceTable::Add(quint32 id, const ResourceEntry &entry)
{
    m_entries[id].append(entry);
    if (entry.Value.Kind == XmlValue::String)
        m_files.insert(entry.Value.Text, id);
}

std::optional<quint32> ResourceTable::FileId(const QString &path) const
{
    const auto it = m_files.constFind(path);
    return it == m_files.cend() ? std::nullopt : std::optional<quint32>(*it);
}

// The first token that names a density wins: "sw600dp-xxhdpi-v4" gives 480 and "560dpi" gives 560.
// A config without one counts as 160, the same as mdpi.
int ConfigDensity(const QString &config)
{
    static const QHash<QString, int> named{
        {QStringLiteral("ldpi"), 120},   {QStringLiteral("mdpi"), 160},    {QStringLiteral("tvdpi"), 213},
        {QStringLiteral("hdpi"), 240},   {QStringLiteral("xhdpi"), 320},   {QStringLiteral("xxhdpi"), 480},
        {QStringLiteral("xxxhdpi"), 640}, {QStringLiteral("anydpi"), 0xFFFE}, {QStringLiteral("nodpi"), 0xFFFF},
    };
    for (const QString &token : config.split(QLatin1Char('-'))) {
        if (const auto it = named.constFind(token); it != named.cend())
            return *it;
        if (token.endsWith(QLatin1String("dpi"))) {
            bool ok = false;
            const int n = token.chopped(3).toInt(&ok);
            // Numbers from 0xFFFE up are kept for anydpi and nodpi, which therefore compare higher
            // than any numeric density.
            if (ok && n > 0 && n < 0xFFFE)
                return n;
        }
    }
    return 160;
}

// Looks at the first four bytes only. Their count is given explicitly because the literal holds
// zero bytes, which would otherwise end it early.
bool IsCompiledXml(const QByteArray &bytes)
{
    // The chunk header of an XML document: type 0x0003, header size 8.
    return bytes.startsWith(QByteArrayView("\x03\x00\x08\x00", 4));
}
