#include "catalogue/compiled_xml.h"

#include "catalogue/compiled_chunks.h"

#include <QList>
#include <QPair>

using namespace compiled;

namespace {

enum : quint16 {
    XmlChunk = 0x0003,
    ResourceMapChunk = 0x0180,
    StartNamespace = 0x0100,
    EndNamespace = 0x0101,
    StartElement = 0x0102,
    EndElement = 0x0103,
    TextNode = 0x0104,
};

// A node chunk: header, line number, comment; then what the node is.
constexpr quint16 NodeHeader = 16;
constexpr qint64 AttributeSize = 20;

struct Namespace
{
    quint32 Prefix, Uri;
    QString PrefixText, UriText;
};

// Walks the nodes as aapt does and builds what ParseXmlTree would build from
// the lines it prints: elements nest by the indentation of their lines, and the
// same bounds end the tree. Whatever aapt would print in a way that the parse of
// its lines reads otherwise, or would not print at all, is "not understood".
class Reader
{
public:
    explicit Reader(const StringPool &pool, Bytes resourceIds) : m_pool(pool), m_resourceIds(resourceIds) {}

    bool Node(const Chunk &node)
    {
        const Bytes ext = node.Body.Sub(node.HeaderSize, node.Size - node.HeaderSize);
        switch (node.Type) {
        case StartNamespace:
        case EndNamespace: return NamespaceNode(node.Type == StartNamespace, ext);
        case StartElement: return ElementStart(node, ext);
        case EndElement: return ElementEnd(ext);
        case TextNode: return ext.Has(0, 12) && m_pool.At(*ext.U32(0), true).has_value();
        default: return false;
        }
    }

    bool Closed() const { return m_elements.isEmpty() && m_namespaces.isEmpty(); }
    std::optional<XmlNode> Root() { return std::move(m_root); }

private:
    std::optional<QString> String(quint32 index) const { return m_pool.At(index, true); }

    bool NamespaceNode(bool start, const Bytes &ext)
    {
        if (!ext.Has(0, 8))
            return false;
        const quint32 prefix = *ext.U32(0), uri = *ext.U32(4);
        if (!start) {
            if (m_namespaces.isEmpty() || m_namespaces.last().Prefix != prefix || m_namespaces.last().Uri != uri)
                return false;
            m_namespaces.removeLast();
            --m_depth;
            return true;
        }
        const std::optional<QString> prefixText = prefix == NoIndex ? QStringLiteral("<DEF>") : String(prefix);
        const std::optional<QString> uriText = String(uri);
        // Both are printed as they are on a line of their own.
        if (!prefixText || !uriText || prefixText->contains(QLatin1Char('\n')) || uriText->contains(QLatin1Char('\n')))
            return false;
        m_namespaces.append({prefix, uri, *prefixText, *uriText});
        ++m_depth;
        return true;
    }

    // A namespace as aapt puts it before a name: its prefix when declared, else itself; with a colon.
    std::optional<QString> NamespaceText(quint32 index) const
    {
        if (index == NoIndex)
            return QString();
        const std::optional<QString> uri = String(index);
        if (!uri || uri->contains(QLatin1Char('\n')))
            return std::nullopt;
        for (const Namespace &ns : m_namespaces)
            if (ns.UriText == *uri)
                return ns.PrefixText + QLatin1Char(':');
        return *uri + QLatin1Char(':');
    }

    bool ElementStart(const Chunk &node, const Bytes &ext)
    {
        if (!ext.Has(0, 20))
            return false;
        const quint32 nsIndex = *ext.U32(0), nameIndex = *ext.U32(4);
        const quint16 start = *ext.U16(8), stride = *ext.U16(10), count = *ext.U16(12);
        if (stride < AttributeSize || !ext.Has(start, qint64(stride) * count))
            return false;
        const std::optional<QString> ns = NamespaceText(nsIndex);
        const std::optional<QString> name = String(nameIndex);
        if (!ns || !name)
            return false;
        // A comment is printed as it is, on a line of its own.
        if (const quint32 comment = *node.Body.U32(12); comment != NoIndex) {
            const std::optional<QString> text = String(comment);
            if (!text || text->contains(QLatin1Char('\n')))
                return false;
        }
        m_elements.append({nsIndex, nameIndex});
        const int indent = 2 * m_depth++;
        XmlNode *element = nullptr;
        if (m_building) {
            while (!m_open.isEmpty() && m_open.last().first >= indent)
                m_open.removeLast();
            if (++m_nodes > MaxXmlTreeNodes || m_open.size() >= MaxXmlTreeDepth || (m_open.isEmpty() && m_root)) {
                m_building = false;
            } else {
                element = m_open.isEmpty() ? &m_root.emplace() : &m_open.last().second->Children.emplace_back();
                element->Name = ElementNameOfPrint(
                    QString(*ns + compiled::PrintedText(*name) + QStringLiteral(" (line=%1)").arg(qint32(*node.Body.U32(8)))));
                m_open.append({indent, element});
            }
        }
        for (quint16 i = 0; i < count; ++i) {
            const Bytes attribute = ext.Sub(start + qint64(i) * stride, AttributeSize);
            std::optional<QPair<QString, XmlValue>> parsed;
            if (!Attribute(attribute, parsed))
                return false;
            if (!parsed || !m_building || !element)
                continue;
            if (++m_nodes > MaxXmlTreeNodes)
                m_building = false;
            else
                element->Attributes.append(*parsed);
        }
        return true;
    }

    // An attribute; parsed stays empty for one that the parse of the print skips.
    bool Attribute(const Bytes &attribute, std::optional<QPair<QString, XmlValue>> &parsed) const
    {
        const quint32 nsIndex = *attribute.U32(0), nameIndex = *attribute.U32(4), raw = *attribute.U32(8);
        const quint8 type = *attribute.U8(15);
        const quint32 data = *attribute.U32(16);
        const std::optional<QString> ns = NamespaceText(nsIndex);
        const std::optional<QString> name = String(nameIndex);
        if (!ns || !name)
            return false;
        // The name is printed as it is, and the print's first '=' ends it.
        QString printedName = *ns + *name;
        if (printedName.contains(QLatin1Char('\n')) || printedName.contains(QLatin1Char('=')))
            return false;
        if (const std::optional<quint32> id = m_resourceIds.U32(qint64(nameIndex) * 4); id && *id != 0)
            printedName += QStringLiteral("(0x%1)").arg(*id, 8, 16, QLatin1Char('0'));
        std::optional<QString> rawText;
        if (raw != NoIndex) {
            rawText = String(raw);
            if (!rawText)
                return false;
        }
        QString printed;
        switch (type) {
        case 0x00: printed = QStringLiteral("(null)"); break;
        case 0x01:
        case 0x02:
            // A reference without a package would be given the package's own id by aapt.
            if ((data >> 24) == 0 && data != 0)
                return false;
            printed = QLatin1Char(type == 0x01 ? '@' : '?') + QStringLiteral("0x") + QString::number(data, 16);
            break;
        case 0x03:
            // aapt prints a string value from its raw text, which must be there.
            if (!rawText)
                return false;
            printed = QLatin1Char('"') + compiled::PrintedText(*rawText) + QLatin1Char('"');
            break;
        case 0x07:
        case 0x08: return false; // references of a shared library, resolved at run time
        default:
            printed = QStringLiteral("(type 0x%1)0x%2").arg(QString::number(type, 16), QString::number(data, 16));
            break;
        }
        if (rawText)
            printed += QStringLiteral(" (Raw: \"%1\")").arg(compiled::PrintedText(*rawText));
        if (!printedName.isEmpty())
            parsed = {AttributeNameOfPrint(printedName), ParseXmlValue(printed)};
        return true;
    }

    bool ElementEnd(const Bytes &ext)
    {
        if (!ext.Has(0, 8) || m_elements.isEmpty() || m_elements.last() != QPair<quint32, quint32>(*ext.U32(0), *ext.U32(4)))
            return false;
        m_elements.removeLast();
        --m_depth;
        return true;
    }

    const StringPool &m_pool;
    const Bytes m_resourceIds;
    QList<Namespace> m_namespaces;
    QList<QPair<quint32, quint32>> m_elements; // namespace and name of the open elements
    int m_depth = 0;                             // as aapt indents
    // The tree as the parse of the print builds it: open elements with their indentation.
    std::optional<XmlNode> m_root;
    QList<QPair<int, XmlNode *>> m_open;
    int m_nodes = 0;
    bool m_building = true;
};

} // namespace

CompiledXml ReadCompiledXml(QByteArrayView bytes)
{
    CompiledXml result;
    const Bytes all(bytes);
    const std::optional<Chunk> document = ReadChunk(all, 0, 8);
    if (!document || document->Type != XmlChunk || document->HeaderSize != 8)
        return result;
    const Bytes &doc = document->Body;
    qint64 at = document->HeaderSize;
    // The string pool first, then the ids of the attribute names, then the nodes.
    const std::optional<Chunk> poolChunk = ReadChunk(doc, at, 28);
    const std::optional<StringPool> pool =
        poolChunk && poolChunk->Type == StringPoolChunk ? StringPool::Read(*poolChunk) : std::nullopt;
    if (!pool)
        return result;
    at += poolChunk->Size;
    Bytes resourceIds;
    if (const std::optional<Chunk> map = ReadChunk(doc, at, 8); map && map->Type == ResourceMapChunk) {
        resourceIds = map->Body.Sub(map->HeaderSize, (map->Size - map->HeaderSize) / 4 * 4);
        at += map->Size;
    }
    // aapt looks for the first node only among chunks that end before the file does.
    if (at >= doc.Size())
        return result;
    if (const std::optional<Chunk> first = ReadChunk(doc, at, NodeHeader); !first || at + first->Size >= doc.Size())
        return result;
    Reader reader(*pool, resourceIds);
    while (at < doc.Size()) {
        const std::optional<Chunk> node = ReadChunk(doc, at, NodeHeader);
        if (!node || !reader.Node(*node))
            return result;
        at += node->Size;
    }
    if (!reader.Closed())
        return result;
    result.Understood = true;
    result.Root = reader.Root();
    return result;
}
