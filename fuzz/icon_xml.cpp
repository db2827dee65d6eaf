// What aapt prints about an icon held as compiled XML: the element tree, the resource
// table, and the drawing of adaptive, vector, layer-list and shape icons from them. The input is a tree
// print, optionally followed by a line "====" and a resource table print; every XML
// file the drawing opens gets the same tree, so references nest as deep as they can.
#include "fuzz_app.h"

#include "catalogue/icon_xml.h"
#include "icon_drawing.h"

#include <QBuffer>
#include <QImage>

#include <cstdio>
#include <cstdlib>

namespace {

class FuzzSource : public DrawableSource
{
public:
    FuzzSource(const QString &tree, const QString &resources) : m_tree(tree), m_resources(ResourceTable::Parse(resources)) {}

    QByteArray Entry(const QString &path) override
    {
        if (path.endsWith(QLatin1String(".png"))) {
            static const QByteArray png = [] {
                QImage image(4, 4, QImage::Format_ARGB32);
                image.fill(Qt::red);
                QByteArray bytes;
                QBuffer buffer(&bytes);
                buffer.open(QIODevice::WriteOnly);
                image.save(&buffer, "PNG");
                return bytes;
            }();
            return png;
        }
        return QByteArray("\x03\x00\x08\x00", 4);
    }
    QString XmlTree(const QString &) override { return m_tree; }
    const ResourceTable &Resources() override { return m_resources; }
    // The same table answers for the platform's ids, so that they are followed too.
    const ResourceTable &FrameworkResources() override { return m_resources; }

private:
    QString m_tree;
    ResourceTable m_resources;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    EnsureFuzzApplication();
    const QString input = QString::fromUtf8(FuzzBytes(data, size));
    const qsizetype split = input.indexOf(QLatin1String("\n====\n"));
    const QString tree = split < 0 ? input : input.left(split);
    const QString resources = split < 0 ? QString() : input.mid(split + 6);

    (void)ParseXmlTree(tree);
    FuzzSource source(tree, resources);
    QString leftOut;
    const QImage icon = DrawXmlIcon(QStringLiteral("res/mipmap-anydpi-v26/ic_launcher.xml"), source, 48, {}, {}, &leftOut);
    if (!icon.isNull() && icon.size() != QSize(48, 48)) {
        std::fprintf(stderr, "an icon drawn at 48 pixels came out %dx%d\n", icon.width(), icon.height());
        std::abort();
    }
    return 0;
}
