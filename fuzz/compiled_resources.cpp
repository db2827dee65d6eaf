// A package's compiled XML files and resources.arsc read from their bytes. The input is
// either; a tree or table that is read is drawn from, with every file the drawing opens
// read from the same bytes, so references nest as deep as they can.
#include "fuzz_app.h"

#include "catalogue/compiled_table.h"
#include "catalogue/compiled_xml.h"
#include "icon_drawing.h"

#include <QImage>

#include <cstdio>
#include <cstdlib>

namespace {

class FuzzSource : public DrawableSource
{
public:
    FuzzSource(const QByteArray &bytes, const ResourceTable &table) : m_bytes(bytes), m_table(table) {}

    QByteArray Entry(const QString &) override { return m_bytes; }
    QString XmlTree(const QString &) override { return {}; }
    std::optional<XmlNode> Tree(const QString &) override { return ReadCompiledXml(m_bytes).Root; }
    const ResourceTable &Resources() override { return m_table; }

private:
    QByteArray m_bytes;
    const ResourceTable &m_table;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    EnsureFuzzApplication();
    const QByteArray bytes = FuzzBytes(data, size);
    const CompiledXml xml = ReadCompiledXml(bytes);
    const std::optional<ResourceTable> table = ReadCompiledTable(bytes);
    if (xml.Understood && table) {
        std::fprintf(stderr, "the same bytes read as an XML file and as a resource table\n");
        std::abort();
    }
    if (!xml.Understood || !xml.Root)
        return 0;
    const ResourceTable none;
    FuzzSource source(bytes, none);
    const QImage icon = DrawXmlIcon(QStringLiteral("res/drawable/icon.xml"), source, 48);
    if (!icon.isNull() && icon.size() != QSize(48, 48)) {
        std::fprintf(stderr, "an icon drawn at 48 pixels came out %dx%d\n", icon.width(), icon.height());
        std::abort();
    }
    return 0;
}
