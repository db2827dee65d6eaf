/*
 * Draws an Android app icon that is kept as compiled XML into a square QImage. DrawXmlIcon makes
 * one Drawer per call; its DrawIcon picks the best configuration of the file, reads its tree and
 * hands the root to DrawAdaptive, DrawVector or DrawElement, which recurse through DrawLayer and
 * DrawValue down to colours, raster images and vectors. Attribute values pass through Resolve, on
 * which Number and Color are built. A vector is rewritten as SVG text and rendered by
 * QSvgRenderer, except that sweep gradients are painted by hand through a mask. Counters in the
 * Drawer limit the work: once m_stopped is set the icon is discarded, while m_unsupported only
 * records the first thing left out.
 */
#include "icon_drawing.h"

#include "image_codecs.h"

#include <QElapsedTimer>
#include <QPainter>
#include <QPainterPath>
#include <QSvgRenderer>

#include <bit>
#include <cmath>

namespace {

// Bounds for what a print may make us build or draw: real icons stay far below.
constexpr int MaxTreeDepth = MaxXmlTreeDepth;
constexpr int MaxTreeNodes = MaxXmlTreeNodes;
// Also what ends a cycle of references: after eight hops Resolve gives up and returns an empty
// value.
constexpr int MaxReferenceHops = 8;
// Limits the nesting of drawables and, in Color, of colour state lists that name other lists.
constexpr int MaxDrawableDepth = 8;
// The icon's own file is the first of these, and a file opened twice counts twice.
constexpr int MaxXmlFiles = 16;
// An adaptive icon's layers are 108 units wide, of which the middle 72 are shown.
constexpr double AdaptiveLayerUnits = 108.0;
// The ratio of the two is 1.5, so a layer is drawn half as large again as the icon and its rim
// falls outside the image.
constexpr double AdaptiveShownUnits = 72.0;


// A complex value (dimension or fraction) as a number of its unit.
double ComplexValue(quint32 data)
{
    // The upper 24 bits are a signed mantissa, left in place, so each scale already includes the
    // division by 256. Bits 4 and 5 choose the scale. 0x00003001 gives 12288 / 256 = 48, and
    // 0x20000030 gives 536870912 / 2147483648 = 0.25. The unit in the low four bits is ignored, so
    // lengths in different units come out as plain numbers.
    static constexpr double RadixScale[4] = {1.0 / (1 << 8), 1.0 / (1 << 15), 1.0 / (1 << 23), 1.0 / 2147483648.0};
    // The cast to a signed type keeps negative lengths: 0xFFFFF801 has the mantissa -2048 and
    // gives -8.
    const qint32 mantissa = std::bit_cast<qint32>(data & 0xFFFFFF00u);
    return mantissa * RadixScale[(data >> 4) & 3];
}

// Nine significant digits, with a dot for the decimal point whatever the user's locale, as SVG
// needs it.
QString Num(double v)
{
    return QString::number(v, 'g', 9);
}

// How well a configuration suits a current device with a dense screen; the larger rank wins.
struct ConfigRank
{
    int Plain = 0;     // only density and version qualifiers
    int Density = 0;
    int Version = 0;
    bool operator<(const ConfigRank &o) const
    {
        // Compared in this order: a plain configuration beats one with other qualifiers whatever
        // its density, and the version only decides between equal densities.
        return std::tie(Plain, Density, Version) < std::tie(o.Plain, o.Density, o.Version);
    }
};

ConfigRank RankConfig(const QString &config)
{
    ConfigRank rank;
    rank.Plain = 1;
    // The two special codes are mapped to places in the order: anydpi goes above every real
    // density, and nodpi to 159, just below the 160 of mdpi.
    const int density = ConfigDensity(config);
    // Scalable drawables (anydpi) are drawn sharp at any size; nodpi ones are not scaled.
    rank.Density = density == 0xFFFE ? 100000 : density == 0xFFFF ? 159 : density;
    // Must return before the loop, where this text would fail the test for "dpi" and lose its
    // Plain mark.
    if (config == QLatin1String("(default)"))
        return rank;
    for (const QString &token : config.split(QLatin1Char('-'))) {
        // "anydpi-v26" stays plain with density 100000 and version 26, while "night-xxhdpi" has a
        // token that is neither version nor density and so drops to Plain 0.
        if (token.size() > 1 && token.startsWith(QLatin1Char('v')) && token.mid(1).toInt() > 0)
            rank.Version = token.mid(1).toInt();
        else if (!token.endsWith(QLatin1String("dpi")))
            rank.Plain = 0;
    }
    return rank;
}

// Alpha is dropped here, because SVG takes it apart from the colour; callers write it as an
// opacity attribute.
QString ColorText(QRgb argb)
{
    return QStringLiteral("#%1").arg(argb & 0xFFFFFF, 6, 16, QLatin1Char('0'));
}

// Draws drawables of one package; every file it opens counts against a budget.
class Drawer
{
public:
    // The source and the cancel check are held by reference and must outlive the Drawer; the
    // budget is copied.
    Drawer(DrawableSource &source, const CancelCheck &cancel, const IconDrawBudget &budget)
        : m_source(source), m_cancel(cancel), m_budget(budget)
    {
        // The time budget runs from construction, not from the first drawing step.
        m_clock.start();
    }

    // Returns a null image when the file has no tree, its root is of an unknown kind, a part fails
    // to draw, or the budget runs out.
    QImage DrawIcon(const QString &path, int size)
    {
        // The badging names the file of the default configuration, which older
        // build tools strip of the attributes that newer versions of the
        // platform know; the file a current device reads has them all.
        QString chosen = path;
        // Going from the path back to its resource id lets Resolve choose among all configurations
        // of the same icon.
        if (const std::optional<quint32> id = m_source.Resources().FileId(path)) {
            XmlValue reference;
            reference.Kind = XmlValue::Reference;
            reference.Data = *id;
            const XmlValue best = Resolve(reference);
            // The best match may be a raster file, which has no tree to draw; then the path that
            // was asked for is kept.
            if (best.Kind == XmlValue::String && IsCompiledXml(m_source.Entry(best.Text)))
                chosen = best.Text;
        }
        const std::optional<XmlNode> tree = Tree(chosen);
        if (!tree)
            return {};
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        // The inner block ends the painter before the image is converted and returned.
        bool drawn = false;
        {
            QPainter painter(&image);
            painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
            if (tree->Name == QLatin1String("adaptive-icon")) {
                // Pixels per dp when only 72 of the layer's 108 units are shown: a 144 pixel icon
                // gets 2.
                m_dpUnit = size / AdaptiveShownUnits;
                drawn = DrawAdaptive(*tree, painter, size);
            } else if (tree->Name == QLatin1String("vector")) {
                // Only a vector that is the icon itself keeps its proportions; one met inside a
                // layer is stretched to the layer's rectangle.
                drawn = DrawVector(*tree, painter, FitVector(*tree, QRectF(0, 0, size, size)));
            } else if (tree->Name == QLatin1String("layer-list") || tree->Name == QLatin1String("shape")
                       || tree->Name == QLatin1String("inset")) {
                // A launcher icon is 48 dp wide.
                m_dpUnit = size / 48.0;
                drawn = DrawElement(*tree, painter, QRectF(0, 0, size, size), 0);
            }
        }
        // Tested even after a successful draw, since the budget may have run out at a part whose
        // failure did not reach this far.
        if (!drawn || m_stopped)
            return {};
        return image.convertToFormat(QImage::Format_ARGB32);
    }

    // The first thing the drawing had to leave out; empty when it is whole.
    const QString &Unsupported() const { return m_unsupported; }

private:
    void LeftOut(const QString &what)
    {
        // The first omission is kept and later ones are dropped, so the text names what was met
        // first.
        if (m_unsupported.isEmpty())
            m_unsupported = what;
    }

    // Whether the drawing may take one more step; once it may not, nothing more is drawn.
    bool Step()
    {
        // The flag stays set once raised, so every later Step fails at once and the recursion
        // unwinds. The drawable count goes up with each call that gets here; pixels are added by
        // DrawValue beforehand. With MaxDrawables at 100, the 101st step is refused.
        if (!m_stopped)
            m_stopped = ++m_drawables > m_budget.MaxDrawables || m_pixels > m_budget.MaxDecodedPixels
                        || m_clock.elapsed() - m_notCounted > m_budget.MaxMilliseconds || IsCancelled(m_cancel);
        return !m_stopped;
    }

    // The platform's table is read once for many icons: that reading is no cost of this drawing.
    const ResourceTable &Framework()
    {
        QElapsedTimer reading;
        reading.start();
        const ResourceTable &table = m_source.FrameworkResources();
        // Step subtracts this total from the elapsed time.
        m_notCounted += reading.elapsed();
        return table;
    }

    // Refuses the file after the sixteenth without raising m_stopped: the caller just goes without
    // that tree, and whether the icon fails is decided there.
    std::optional<XmlNode> Tree(const QString &path)
    {
        if (m_stopped || ++m_files > MaxXmlFiles)
            return std::nullopt;
        return m_source.Tree(path);
    }

    // A reference followed to its value, in the configuration a current device
    // with the densest screen would use.
    XmlValue Resolve(XmlValue value)
    {
        // Both spellings of a reference are brought to one kind, or the loop below would not
        // follow it.
        if (value.Kind == XmlValue::Typed && value.Type == ResTypeReference)
            value.Kind = XmlValue::Reference;
        bool framework = false;
        // Each hop looks up the id in the table it belongs to, so an app's resource may lead into
        // the platform's and the flag always describes the last table used.
        for (int hop = 0; value.Kind == XmlValue::Reference && hop < MaxReferenceHops; ++hop) {
            // The platform's resources have package id 0x01; an app's never do.
            framework = (value.Data >> 24) == 0x01;
            const QList<ResourceTable::ResourceEntry> entries =
                framework ? Framework().Entries(value.Data) : m_source.Resources().Entries(value.Data);
            // An id without entries is noted as left out and gives an empty value, which Number
            // and Color read as absent.
            if (entries.isEmpty()) {
                LeftOut(QStringLiteral("resource 0x%1 not found").arg(value.Data, 8, 16, QLatin1Char('0')));
                return {};
            }
            const ResourceTable::ResourceEntry *best = &entries.first();
            ConfigRank bestRank = RankConfig(best->Config);
            for (const ResourceTable::ResourceEntry &entry : entries) {
                const ConfigRank rank = RankConfig(entry.Config);
                // Strictly less, so of equally ranked entries the first one listed wins.
                if (bestRank < rank) {
                    best = &entry;
                    bestRank = rank;
                }
            }
            // Done inside the loop, since best points into the entry list that ends with this hop.
            value = best->Value;
            // The table prints a reference to another resource as a typed value.
            if (value.Kind == XmlValue::Typed && value.Type == ResTypeReference)
                value.Kind = XmlValue::Reference;
        }
        // A theme attribute is only noted: there is no theme to look it up in, and the value goes
        // back as it is, neither typed nor a string, so callers find nothing usable in it.
        if (value.Kind == XmlValue::Theme)
            LeftOut(QStringLiteral("a theme attribute"));
        // A file of the platform is not in the package.
        if (framework && value.Kind == XmlValue::String && value.Text.startsWith(QLatin1String("res/"))) {
            LeftOut(QStringLiteral("a file of the platform (%1)").arg(value.Text));
            return {};
        }
        // Still a reference here means the hops ran out.
        return value.Kind == XmlValue::Reference ? XmlValue() : value;
    }

    // The value of an attribute as a finite number, or nothing when it is missing or of another
    // kind. Only dimensions are multiplied by layerScale: with a scale of 2, a length of 18dp
    // gives 36, but a plain 18 stays 18.
    std::optional<double> Number(const XmlValue *attribute, double layerScale = 1.0)
    {
        if (!attribute)
            return std::nullopt;
        const XmlValue v = Resolve(*attribute);
        if (v.Kind == XmlValue::String) {
            bool ok = false;
            const double d = v.Text.toDouble(&ok);
            // Text such as "nan" or "inf" does parse as a double, so finiteness is tested apart.
            return ok && std::isfinite(d) ? std::optional<double>(d) : std::nullopt;
        }
        if (v.Kind != XmlValue::Typed)
            return std::nullopt;
        double d = 0;
        switch (v.Type) {
        case ResTypeFloat: d = std::bit_cast<float>(v.Data); break;
        case ResTypeIntDec:
        // Both integer forms are read as signed, so 0xFFFFFFFF is -1.
        case ResTypeIntHex: d = std::bit_cast<qint32>(v.Data); break;
        case ResTypeBool: d = v.Data ? 1 : 0; break;
        case ResTypeDimension: d = ComplexValue(v.Data) * layerScale; break;
        // A share, where 0.25 means a quarter; the caller must multiply it by the extent it refers
        // to.
        case ResTypeFraction: d = ComplexValue(v.Data); break;
        default: return std::nullopt;
        }
        return std::isfinite(d) ? std::optional<double>(d) : std::nullopt;
    }

    // A colour given as a value, as text or as a state list file. Nothing is returned for other
    // kinds, a gradient file among them, which lets AppendPath try Gradient next.
    std::optional<QRgb> Color(const XmlValue *attribute, int depth = 0)
    {
        if (!attribute || depth > MaxDrawableDepth)
            return std::nullopt;
        const XmlValue v = Resolve(*attribute);
        // The data of a colour value is already in the ARGB layout of QRgb.
        if (v.Kind == XmlValue::Typed && v.Type >= ResTypeFirstColor && v.Type <= ResTypeLastColor)
            return v.Data;
        if (v.Kind != XmlValue::String)
            return std::nullopt;
        if (v.Text.startsWith(QLatin1Char('#'))) {
            // #RGB, #RRGGBB or #AARRGGBB
            const QColor c = QColor::fromString(v.Text);
            return c.isValid() ? std::optional<QRgb>(c.rgba()) : std::nullopt;
        }
        // A colour state list: the colour of its item without states, else its last item.
        if (!v.Text.endsWith(QLatin1String(".xml")))
            return std::nullopt;
        const std::optional<XmlNode> tree = Tree(v.Text);
        if (!tree || tree->Name != QLatin1String("selector") || tree->Children.isEmpty())
            return std::nullopt;
        const XmlNode *chosen = &tree->Children.last();
        for (const XmlNode &item : tree->Children) {
            // Having the colour as its single attribute shows that an item names no state, so it
            // is the one for the normal look.
            if (item.Attributes.size() == 1 && item.Attribute(QStringLiteral("color"))) {
                chosen = &item;
                break;
            }
        }
        std::optional<QRgb> color = Color(chosen->Attribute(QStringLiteral("color")), depth + 1);
        if (color) {
            // The item's alpha multiplies the colour's own and is then clamped to a byte:
            // 0x80FF0000 with alpha 0.5 becomes 128 * 0.5 = 64, so 0x40FF0000.
            if (const std::optional<double> alpha = Number(chosen->Attribute(QStringLiteral("alpha"))))
                color = (*color & 0xFFFFFF) | (quint32(qBound(0.0, qAlpha(*color) * *alpha, 255.0)) << 24);
        }
        return color;
    }

    // A gradient file given as a path's colour, added to the vector's definitions; its id, or empty.
    QString Gradient(const XmlValue *attribute)
    {
        if (!attribute)
            return {};
        const XmlValue v = Resolve(*attribute);
        if (v.Kind != XmlValue::String || !v.Text.endsWith(QLatin1String(".xml")))
            return {};
        // Color has already opened this file in search of a state list, so a gradient takes two of
        // the allowed files.
        const std::optional<XmlNode> tree = Tree(v.Text);
        if (!tree || tree->Name != QLatin1String("gradient"))
            return {};
        const auto n = [&](const char *name, double fallback) {
            return Number(tree->Attribute(QLatin1String(name))).value_or(fallback);
        };
        // The stops: its items, else its start, centre and end colours.
        QList<QPair<double, QRgb>> stops;
        for (const XmlNode &item : tree->Children) {
            if (item.Name != QLatin1String("item"))
                continue;
            const std::optional<QRgb> c = Color(item.Attribute(QStringLiteral("color")));
            // An offset outside 0 to 1 is clamped and a missing one counts as 0; an item without a
            // readable colour is skipped.
            if (c)
                stops.append({qBound(0.0, Number(item.Attribute(QStringLiteral("offset"))).value_or(0), 1.0), *c});
        }
        // Used only when no item gave a stop. Without a centre colour the blend runs straight from
        // start to end.
        if (stops.isEmpty()) {
            const std::optional<QRgb> start = Color(tree->Attribute(QStringLiteral("startColor")));
            const std::optional<QRgb> center = Color(tree->Attribute(QStringLiteral("centerColor")));
            const std::optional<QRgb> end = Color(tree->Attribute(QStringLiteral("endColor")));
            if (start)
                stops.append({0.0, *start});
            if (center)
                stops.append({0.5, *center});
            if (end)
                stops.append({1.0, *end});
        }
        if (stops.isEmpty())
            return {};
        QString stopText;
        for (const auto &[offset, color] : stops)
            stopText += QStringLiteral("<stop offset=\"%1\" stop-color=\"%2\" stop-opacity=\"%3\"/>")
                            .arg(Num(offset), ColorText(color), Num(qAlpha(color) / 255.0));
        static const char *const spreads[] = {"pad", "repeat", "reflect"};
        // Clamped because the number comes from the file and indexes a table of three.
        const QLatin1String spread(spreads[qBound(0, int(n("tileMode", 0)), 2)]);
        // The counter runs on over all vectors of the icon, so an id is not used twice even though
        // m_defs starts anew for each vector.
        const QString id = QStringLiteral("g%1").arg(++m_gradients);
        const int type = int(n("type", 0));
        if (type == 0) {
            // With userSpaceOnUse the coordinates are in the same units as the path data, not
            // shares of the path's box.
            m_defs += QStringLiteral("<linearGradient id=\"%1\" gradientUnits=\"userSpaceOnUse\" x1=\"%2\" y1=\"%3\" "
                                     "x2=\"%4\" y2=\"%5\" spreadMethod=\"%6\">%7</linearGradient>")
                          .arg(id, Num(n("startX", 0)), Num(n("startY", 0)), Num(n("endX", 0)), Num(n("endY", 0)),
                               spread, stopText);
        } else if (type == 1) {
            m_defs += QStringLiteral("<radialGradient id=\"%1\" gradientUnits=\"userSpaceOnUse\" cx=\"%2\" cy=\"%3\" "
                                     "r=\"%4\" spreadMethod=\"%5\">%6</radialGradient>")
                          .arg(id, Num(n("centerX", 0)), Num(n("centerY", 0)), Num(n("gradientRadius", 0)), spread,
                               stopText);
        } else {
            // Drawn outside the SVG: the path is filled white here, as a mask.
            m_sweep = stops;
            // Left in members for AppendPath, which moves both into a layer of their own right
            // after this call and then clears m_sweep.
            m_sweepCenter = QPointF(n("centerX", 0), n("centerY", 0));
            // Opaque white, so the mask's alpha comes from the path's coverage and its
            // fill-opacity alone.
            m_defs += QStringLiteral("<linearGradient id=\"%1\"><stop offset=\"0\" stop-color=\"#ffffff\"/></linearGradient>")
                          .arg(id);
        }
        return id;
    }

    bool DrawAdaptive(const XmlNode &icon, QPainter &painter, int size)
    {
        // For a size of 144 the layer is 216 wide and starts at -36, so 36 pixels are cut off on
        // every side.
        const double layer = size * AdaptiveLayerUnits / AdaptiveShownUnits;
        const double offset = (size - layer) / 2;
        const QRectF rect(offset, offset, layer, layer);
        const XmlNode *background = nullptr, *foreground = nullptr;
        for (const XmlNode &child : icon.Children) {
            if (child.Name == QLatin1String("background"))
                background = &child;
            else if (child.Name == QLatin1String("foreground"))
                foreground = &child;
        }
        if (!background && !foreground)
            return false;
        // The background lies under the foreground wherever each is written.
        for (const XmlNode *layerNode : {background, foreground}) {
            // One layer may be missing, but a layer that is there and cannot be drawn fails the
            // whole icon, so no half icon is returned.
            if (layerNode && !DrawLayer(*layerNode, painter, rect, 0))
                return false;
        }
        return true;
    }

    // A layer, item or wrapper: its drawable attribute, else its first element.
    bool DrawLayer(const XmlNode &node, QPainter &painter, const QRectF &rect, int depth)
    {
        // The attribute wins over child elements, and of several children only the first is drawn.
        // Going through here costs a level of its own: nested inline insets sit at depths 1, 3, 5
        // and 7 under an adaptive layer, and an element at 9 is refused.
        if (const XmlValue *drawable = node.Attribute(QStringLiteral("drawable")))
            return DrawValue(*drawable, painter, rect, depth + 1);
        if (!node.Children.isEmpty())
            return DrawElement(node.Children.first(), painter, rect, depth + 1);
        return false;
    }

    // Draws what an attribute points to: a colour fills the rectangle, an XML file goes on to
    // DrawElement, and other files are decoded as images and stretched to fit.
    bool DrawValue(const XmlValue &attribute, QPainter &painter, const QRectF &rect, int depth)
    {
        if (depth > MaxDrawableDepth || !Step())
            return false;
        const XmlValue v = Resolve(attribute);
        if (v.Kind == XmlValue::Typed && v.Type >= ResTypeFirstColor && v.Type <= ResTypeLastColor) {
            painter.fillRect(rect, QColor::fromRgba(v.Data));
            return true;
        }
        if (v.Kind != XmlValue::String || v.Text.isEmpty())
            return false;
        if (v.Text.startsWith(QLatin1Char('#'))) {
            const std::optional<QRgb> color = Color(&v);
            if (color)
                painter.fillRect(rect, QColor::fromRgba(*color));
            return color.has_value();
        }
        const QByteArray bytes = m_source.Entry(v.Text);
        // The content decides between XML and image, not the name's ending.
        if (IsCompiledXml(bytes)) {
            const std::optional<XmlNode> tree = Tree(v.Text);
            return tree && DrawElement(*tree, painter, rect, depth + 1);
        }
        const QImage image = DecodeImage(bytes);
        if (image.isNull())
            return false;
        // The size is known only after decoding, so the pixels are added now and a second Step
        // keeps an image that breaks the budget from being drawn. Widening to 64 bits first keeps
        // the product from overflowing.
        m_pixels += qint64(image.width()) * image.height();
        if (!Step())
            return false;
        painter.drawImage(rect, image);
        return true;
    }

    // Draws one element into the rectangle by its name; an unknown name counts as a failure, which
    // callers pass up.
    bool DrawElement(const XmlNode &node, QPainter &painter, const QRectF &rect, int depth)
    {
        if (depth > MaxDrawableDepth || !Step())
            return false;
        if (node.Name == QLatin1String("vector"))
            return DrawVector(node, painter, rect);
        if (node.Name == QLatin1String("bitmap") || node.Name == QLatin1String("nine-patch")) {
            const XmlValue *src = node.Attribute(QStringLiteral("src"));
            // A wrapper around another drawable; a nine-patch is stretched as an ordinary image.
            return src && DrawValue(*src, painter, rect, depth + 1);
        }
        if (node.Name == QLatin1String("color")) {
            const std::optional<QRgb> color = Color(node.Attribute(QStringLiteral("color")));
            if (color)
                painter.fillRect(rect, QColor::fromRgba(*color));
            return color.has_value();
        }
        if (node.Name == QLatin1String("inset")) {
            // Insets are fractions of the bounds or lengths in dp of a 108 dp layer.
            const double unit = rect.width() / AdaptiveLayerUnits;
            const auto inset = [&](const char *side, double extent) {
                const XmlValue *v = node.Attribute(QLatin1String(side));
                if (!v)
                    v = node.Attribute(QStringLiteral("inset"));
                // Number returns a bare number, so the value is resolved here as well to learn
                // whether it was a fraction or a length.
                const XmlValue r = v ? Resolve(*v) : XmlValue();
                const std::optional<double> n = Number(v, unit);
                if (!n)
                    return 0.0;
                // In a rectangle 216 wide, a fraction of 0.25 gives 54 pixels, and a length of
                // 18dp gives 18 * 2 = 36 pixels.
                return r.Kind == XmlValue::Typed && r.Type == ResTypeFraction ? *n * extent : *n;
            };
            // QRectF::adjusted adds to each edge, so the right and bottom insets are negated to
            // move inwards.
            const QRectF inner = rect.adjusted(inset("insetLeft", rect.width()), inset("insetTop", rect.height()),
                                               -inset("insetRight", rect.width()),
                                               -inset("insetBottom", rect.height()));
            // Insets that use up the whole width or height fail the drawing, unlike list items,
            // which are passed over.
            if (!inner.isValid())
                return false;
            return DrawLayer(node, painter, inner, depth + 1);
        }
        if (node.Name == QLatin1String("shape"))
            return DrawShape(node, painter, rect);
        if (node.Name == QLatin1String("layer-list")) {
            bool any = false;
            for (const XmlNode &item : node.Children) {
                if (item.Name != QLatin1String("item"))
                    continue;
                // An item's insets are lengths in dp, negative ones reaching past the list's bounds.
                const auto side = [&](const char *name) {
                    // The scale is m_dpUnit, set by DrawIcon from the root: a layer list drawn at
                    // 192 pixels has 4 pixels per dp.
                    return Number(item.Attribute(QLatin1String(name)), m_dpUnit).value_or(0);
                };
                const QRectF bounds = rect.adjusted(side("left"), side("top"), -side("right"), -side("bottom"));
                // Set before the bounds are tested, so a list whose items all lie outside still
                // counts as drawn, while one without items fails.
                any = true;
                // One pushed wholly out of the bounds shows nothing.
                if (!bounds.isValid())
                    continue;
                if (!DrawLayer(item, painter, bounds, depth + 1))
                    return false;
            }
            return any;
        }
        return false;
    }

    // A rectangle or oval, its corners rounded, filled with its solid colour and outlined with its stroke.
    bool DrawShape(const XmlNode &shape, QPainter &painter, const QRectF &rect)
    {
        // A missing kind is 0, a rectangle. 1 is an oval, 2 a line and 3 a ring; other numbers are
        // drawn as rectangles.
        const int kind = int(Number(shape.Attribute(QStringLiteral("shape"))).value_or(0));
        if (kind == 3) {
            LeftOut(QStringLiteral("a ring shape"));
            return false;
        }
        std::optional<QRgb> fill, stroke;
        double strokeWidth = 0, radius = 0;
        for (const XmlNode &child : shape.Children) {
            if (child.Name == QLatin1String("solid")) {
                fill = Color(child.Attribute(QStringLiteral("color")));
            } else if (child.Name == QLatin1String("stroke")) {
                stroke = Color(child.Attribute(QStringLiteral("color")));
                strokeWidth = Number(child.Attribute(QStringLiteral("width")), m_dpUnit).value_or(0);
            } else if (child.Name == QLatin1String("corners")) {
                radius = Number(child.Attribute(QStringLiteral("radius")), m_dpUnit).value_or(0);
                // One radius for all corners: the largest of those given.
                for (const char *corner : {"topLeftRadius", "topRightRadius", "bottomLeftRadius", "bottomRightRadius"})
                    radius = std::max(radius, Number(child.Attribute(QLatin1String(corner)), m_dpUnit).value_or(0));
            } else if (child.Name == QLatin1String("gradient")) {
                // Drawing goes on after this note, so a shape that also has a solid colour or a
                // stroke still shows, and one with nothing but a gradient fails below.
                LeftOut(QStringLiteral("a shape's gradient"));
            }
        }
        if (kind == 2) {
            // A line: its stroke across the middle of the bounds.
            if (!stroke || !(strokeWidth > 0))
                return false;
            painter.save();
            // The flat cap keeps the ends of the line from reaching past the bounds.
            painter.setPen(QPen(QColor::fromRgba(*stroke), strokeWidth, Qt::SolidLine, Qt::FlatCap));
            painter.drawLine(QPointF(rect.left(), rect.center().y()), QPointF(rect.right(), rect.center().y()));
            painter.restore();
            return true;
        }
        if (!fill && !stroke)
            return false;
        // A stroke without width, or one whose two sides would meet across the shape, is dropped
        // and only the fill is drawn.
        if (!(strokeWidth > 0 && strokeWidth < rect.width() / 2))
            stroke.reset();
        // The stroke lies inside the bounds.
        const double half = stroke ? strokeWidth / 2 : 0;
        const QRectF inner = rect.adjusted(half, half, -half, -half);
        QPainterPath outline;
        // The corner radius shrinks by the same half, so the outer edge keeps the radius asked
        // for: 12 with a stroke of 4 gives an outline of radius 10, whose outer edge is at 12.
        if (kind == 1)
            outline.addEllipse(inner);
        else
            outline.addRoundedRect(inner, std::max(0.0, radius - half), std::max(0.0, radius - half));
        painter.save();
        painter.setPen(stroke ? QPen(QColor::fromRgba(*stroke), strokeWidth) : QPen(Qt::NoPen));
        painter.setBrush(fill ? QBrush(QColor::fromRgba(*fill)) : QBrush(Qt::NoBrush));
        painter.drawPath(outline);
        painter.restore();
        return true;
    }

    // The vector's own width to height, centred in the box.
    QRectF FitVector(const XmlNode &vector, const QRectF &box)
    {
        // Read without a scale, since only the ratio of the two matters here.
        double w = Number(vector.Attribute(QStringLiteral("width"))).value_or(0);
        double h = Number(vector.Attribute(QStringLiteral("height"))).value_or(0);
        if (!(w > 0 && h > 0)) {
            w = Number(vector.Attribute(QStringLiteral("viewportWidth"))).value_or(1);
            h = Number(vector.Attribute(QStringLiteral("viewportHeight"))).value_or(1);
        }
        if (!(w > 0 && h > 0))
            return box;
        // The smaller scale fits both sides. A 24 by 12 vector in a 48 by 48 box gets min(2, 4) =
        // 2 and is drawn 48 by 24, starting at y = 12.
        const double scale = std::min(box.width() / w, box.height() / h);
        const QSizeF size(w * scale, h * scale);
        return QRectF(box.center() - QPointF(size.width() / 2, size.height() / 2), size);
    }

    // Collects the paths as SVG text, renders that text part by part onto a clear image, tints the
    // result and then lays it over what is already drawn.
    bool DrawVector(const XmlNode &vector, QPainter &painter, const QRectF &rect)
    {
        const double vw = Number(vector.Attribute(QStringLiteral("viewportWidth"))).value_or(0);
        const double vh = Number(vector.Attribute(QStringLiteral("viewportHeight"))).value_or(0);
        // The viewport is a divisor further down, so a missing or zero one cannot be drawn.
        if (!(vw > 0 && vh > 0 && vw < 1e6 && vh < 1e6))
            return false;
        int paths = 0;
        // This state belongs to one vector and must be reset before the children are read. Body
        // and the transform stack both use last(), so each needs its first entry here: an empty
        // layer and the identity.
        m_defs.clear();
        m_layers = {VectorLayer{}};
        m_groupTags.clear();
        m_groupTransforms = {QTransform()};
        AppendVectorChildren(vector, paths, 0);
        if (paths == 0)
            return false;
        const double alpha = qBound(0.0, Number(vector.Attribute(QStringLiteral("alpha"))).value_or(1.0), 1.0);
        // Viewport units to the painter's pixels.
        const QTransform toRect = QTransform::fromTranslate(rect.left(), rect.top()).scale(rect.width() / vw, rect.height() / vh);
        // As large as the target, so the same rectangle fits both. The separate image keeps tint
        // and alpha off whatever was drawn before.
        QImage layer(painter.device()->width(), painter.device()->height(), QImage::Format_ARGB32_Premultiplied);
        layer.fill(Qt::transparent);
        {
            QPainter lp(&layer);
            lp.setRenderHints(painter.renderHints());
            for (const VectorLayer &part : std::as_const(m_layers)) {
                // The four texts go in with a single arg call, which does not search inserted
                // text, so a percent sign in path data is not taken for a place marker. Each part
                // carries all the gradients, so an id is found whichever layer its path is in.
                const QString svg = QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.2\" baseProfile=\"tiny\" "
                                                   "viewBox=\"0 0 %1 %2\" width=\"%1\" height=\"%2\"><defs>%3</defs>%4</svg>")
                                        .arg(Num(vw), Num(vh), m_defs, part.Body);
                QSvgRenderer renderer(svg.toUtf8());
                if (!renderer.isValid())
                    return false;
                if (part.Sweep.isEmpty()) {
                    renderer.render(&lp, rect);
                    continue;
                }
                // SVG has no sweep gradient: the path is drawn as a mask that the gradient fills.
                QImage mask(layer.size(), QImage::Format_ARGB32_Premultiplied);
                mask.fill(Qt::transparent);
                QPainter mp(&mask);
                mp.setRenderHints(painter.renderHints());
                renderer.render(&mp, rect);
                // The platform sweeps clockwise from three o'clock; Qt's conical gradient the other way.
                QConicalGradient sweep(part.SweepCenter, 0);
                // Turning the offset round reverses the direction: 0.25 clockwise is six o'clock,
                // which Qt, counting the other way, has at 0.75.
                for (const auto &[offset, color] : std::as_const(part.Sweep))
                    sweep.setColorAt(1.0 - offset, QColor::fromRgba(color));
                QBrush brush(sweep);
                // Applied from left to right: first from the path's groups to the viewport, then
                // from the viewport to pixels, so the gradient follows its path.
                brush.setTransform(part.SweepTransform * toRect);
                // Keeps the gradient only where the mask has coverage, scaled by the mask's alpha.
                mp.setCompositionMode(QPainter::CompositionMode_SourceIn);
                mp.fillRect(mask.rect(), brush);
                // Painting must end before the mask is itself drawn as an image.
                mp.end();
                lp.drawImage(QPointF(0, 0), mask);
            }
            const std::optional<QRgb> tint = Color(vector.Attribute(QStringLiteral("tint")));
            if (tint) {
                // The tint is laid over the vector's own pixels only, as its mode says (source-in unless told).
                const QImage untinted = layer.copy();
                const QPainter::CompositionMode mode =
                    TintMode(int(Number(vector.Attribute(QStringLiteral("tintMode"))).value_or(5)));
                lp.setCompositionMode(mode);
                lp.fillRect(rect, QColor::fromRgba(*tint));
                // What lay outside the vector stays clear.
                if (mode != QPainter::CompositionMode_SourceIn && mode != QPainter::CompositionMode_SourceAtop) {
                    // Modes such as source-over or plus also colour clear pixels of the rectangle,
                    // so the result is cut back to the alpha saved before tinting. The two modes
                    // excluded above leave clear pixels clear by themselves.
                    lp.setCompositionMode(QPainter::CompositionMode_DestinationIn);
                    lp.drawImage(QPointF(0, 0), untinted);
                }
            }
        }
        painter.save();
        // The vector's alpha is applied once to the finished image, so overlapping paths do not
        // show through one another.
        painter.setOpacity(painter.opacity() * alpha);
        painter.drawImage(QPointF(0, 0), layer);
        painter.restore();
        return true;
    }

    // The composition of a tint mode as the platform numbers them.
    static QPainter::CompositionMode TintMode(int mode)
    {
        switch (mode) {
        case 3: return QPainter::CompositionMode_SourceOver;
        case 9: return QPainter::CompositionMode_SourceAtop;
        case 14: return QPainter::CompositionMode_Multiply;
        case 15: return QPainter::CompositionMode_Screen;
        case 16: return QPainter::CompositionMode_Plus;
        // Takes 5, the value assumed when no mode is given, and any number not listed.
        default: return QPainter::CompositionMode_SourceIn;
        }
    }

    // Fetched anew for every addition: AppendPath may append layers, after which an older
    // reference could dangle and the text belongs in a newer layer.
    QString &Body() { return m_layers.last().Body; }

    // Writes groups and paths in document order into the current layer and counts the paths that
    // were added.
    void AppendVectorChildren(const XmlNode &parent, int &paths, int depth)
    {
        if (depth > MaxTreeDepth)
            return;
        for (const XmlNode &child : parent.Children) {
            if (child.Name == QLatin1String("group")) {
                const auto n = [&](const char *name, double fallback) {
                    return Number(child.Attribute(QLatin1String(name))).value_or(fallback);
                };
                // For example, with pivotX 12 and scaleX 2, x = 18 goes to 6, then 12, then back
                // to 24, while x = 12 stays where it is.
                const double px = n("pivotX", 0), py = n("pivotY", 0);
                // As a group's matrix is made: pivot to the origin, scale, rotate, then translate back and on.
                const QString tag =
                    QStringLiteral("<g transform=\"translate(%1,%2) rotate(%3) scale(%4,%5) translate(%6,%7)\">")
                        .arg(Num(n("translateX", 0) + px), Num(n("translateY", 0) + py), Num(n("rotation", 0)),
                             Num(n("scaleX", 1)), Num(n("scaleY", 1)), Num(-px), Num(-py));
                // The same matrix for what is drawn outside the SVG (QTransform applies the first call last).
                QTransform local;
                local.translate(n("translateX", 0) + px, n("translateY", 0) + py);
                local.rotate(n("rotation", 0));
                local.scale(n("scaleX", 1), n("scaleY", 1));
                local.translate(-px, -py);
                m_groupTags.append(tag);
                // The group's own matrix comes first and its parents' after it, since QTransform
                // products apply from left to right.
                m_groupTransforms.append(local * m_groupTransforms.last());
                Body() += tag;
                AppendVectorChildren(child, paths, depth + 1);
                // This may close a group that was opened again in a later layer, if a path inside
                // it had a sweep gradient. The tag and transform lists must be popped together to
                // stay in step.
                Body() += QStringLiteral("</g>");
                m_groupTags.removeLast();
                m_groupTransforms.removeLast();
            } else if (child.Name == QLatin1String("path")) {
                AppendPath(child, paths);
            } else if (child.Name == QLatin1String("clip-path")) {
                // The SVG renderer of this Qt draws no clip paths: what they hide would show.
                LeftOut(QStringLiteral("a clip-path"));
            }
        }
    }

    void AppendPath(const XmlNode &path, int &paths)
    {
        const XmlValue *data = path.Attribute(QStringLiteral("pathData"));
        const XmlValue d = data ? Resolve(*data) : XmlValue();
        if (d.Kind != XmlValue::String || d.Text.isEmpty())
            return;
        const auto n = [&](const char *name, double fallback) {
            return Number(path.Attribute(QLatin1String(name))).value_or(fallback);
        };
        // Escaped so that a quote or angle bracket in the data cannot end the attribute and break
        // the SVG.
        QString attrs = QStringLiteral(" d=\"%1\"").arg(d.Text.toHtmlEscaped());
        const std::optional<QRgb> fill = Color(path.Attribute(QStringLiteral("fillColor")));
        // A gradient is looked for only when the attribute gave no plain colour.
        const QString gradient = fill ? QString() : Gradient(path.Attribute(QStringLiteral("fillColor")));
        if (!gradient.isEmpty()) {
            attrs += QStringLiteral(" fill=\"url(#%1)\" fill-opacity=\"%2\"").arg(gradient, Num(qBound(0.0, n("fillAlpha", 1), 1.0)));
            if (n("fillType", 0) == 1)
                attrs += QStringLiteral(" fill-rule=\"evenodd\"");
        } else if (fill && qAlpha(*fill) > 0) {
            // The colour's alpha and fillAlpha multiply: alpha 128 with fillAlpha 0.5 gives 0.502
            // * 0.5, about 0.251.
            const double opacity = qAlpha(*fill) / 255.0 * qBound(0.0, n("fillAlpha", 1), 1.0);
            attrs += QStringLiteral(" fill=\"%1\" fill-opacity=\"%2\"").arg(ColorText(*fill), Num(opacity));
            if (n("fillType", 0) == 1)
                attrs += QStringLiteral(" fill-rule=\"evenodd\"");
        } else {
            // Has to be written out, since SVG fills a path with black when no fill is given.
            attrs += QStringLiteral(" fill=\"none\"");
        }
        const std::optional<QRgb> stroke = Color(path.Attribute(QStringLiteral("strokeColor")));
        const double strokeWidth = n("strokeWidth", 0);
        if (stroke && qAlpha(*stroke) > 0 && strokeWidth > 0) {
            static const char *const caps[] = {"butt", "round", "square"};
            static const char *const joins[] = {"miter", "round", "bevel"};
            const double opacity = qAlpha(*stroke) / 255.0 * qBound(0.0, n("strokeAlpha", 1), 1.0);
            // Cap and join numbers are clamped because they index tables of three, and the miter
            // limit is held at 1 or more, the least SVG allows.
            attrs += QStringLiteral(" stroke=\"%1\" stroke-opacity=\"%2\" stroke-width=\"%3\" stroke-linecap=\"%4\" "
                                    "stroke-linejoin=\"%5\" stroke-miterlimit=\"%6\"")
                         .arg(ColorText(*stroke), Num(opacity), Num(strokeWidth),
                              QLatin1String(caps[qBound(0, int(n("strokeLineCap", 0)), 2)]),
                              QLatin1String(joins[qBound(0, int(n("strokeLineJoin", 0)), 2)]),
                              Num(qMax(1.0, n("strokeMiterLimit", 4))));
        }
        // Filled only if the Gradient call for this same path met a sweep.
        if (m_sweep.isEmpty()) {
            Body() += QStringLiteral("<path") + attrs + QStringLiteral("/>");
        } else {
            // A layer of its own between what lies under and over it, in the groups it is in.
            const QString open = m_groupTags.join(QString());
            const QString close = QStringLiteral("</g>").repeated(m_groupTags.size());
            // Inside two groups, the current layer gets two closing tags, the sweep's layer opens
            // and closes both around its path, and the layer after it begins with both open.
            // AppendVectorChildren closes those as it returns, so each part is well-formed SVG.
            Body() += close;
            VectorLayer sweep;
            sweep.Body = open + QStringLiteral("<path") + attrs + QStringLiteral("/>") + close;
            sweep.Sweep = m_sweep;
            sweep.SweepCenter = m_sweepCenter;
            sweep.SweepTransform = m_groupTransforms.last();
            m_layers.append(sweep);
            m_layers.append(VectorLayer{open, {}, {}, {}});
            // Without this the next path would be taken for a sweep as well.
            m_sweep.clear();
        }
        ++paths;
    }

    DrawableSource &m_source;
    const CancelCheck &m_cancel;
    const IconDrawBudget m_budget;
    QElapsedTimer m_clock;
    // Time spent fetching the platform's table, taken off the clock in Step.
    qint64 m_notCounted = 0; // milliseconds
    QString m_unsupported;
    // DrawIcon sets it for adaptive icons, layer lists, shapes and insets; a vector icon does not
    // use it.
    double m_dpUnit = 4; // pixels of one dp
    QString m_defs;     // the gradients of the vector in hand
    // The vector in hand in layers, a path filled with a sweep gradient in one of its own.
    struct VectorLayer
    {
        QString Body;
        QList<QPair<double, QRgb>> Sweep;
        QPointF SweepCenter;
        QTransform SweepTransform;
    };
    // Drawn in list order; each sweep adds two, its own layer and one for what follows, so two
    // sweeps make five.
    QList<VectorLayer> m_layers;
    QStringList m_groupTags;
    // One entry longer than m_groupTags, because the identity lies at the bottom.
    QList<QTransform> m_groupTransforms;
    QList<QPair<double, QRgb>> m_sweep; // of the path in hand
    QPointF m_sweepCenter;
    int m_gradients = 0;
    int m_files = 0;
    int m_drawables = 0;
    // Pixels of the raster images decoded so far; the vector's own working images are not counted.
    qint64 m_pixels = 0;
    bool m_stopped = false;
};

} // namespace

// Draws the icon at the given size in pixels, or returns a null image. Every call has its own
// Drawer, so counts and clock start afresh.
QImage DrawXmlIcon(const QString &path, DrawableSource &source, int size, const CancelCheck &cancel,
                   const IconDrawBudget &budget, QString *unsupported)
{
    // For a size outside 1 to 4096 nothing is read, and the caller's unsupported text is left as
    // it was.
    if (size <= 0 || size > 4096)
        return {};
    Drawer drawer(source, cancel, budget);
    QImage image = drawer.DrawIcon(path, size);
    // Read after drawing, which fills it. It may be set beside a valid image, as when a clip-path
    // was passed over, so a caller who needs a whole icon must look at both.
    if (unsupported)
        *unsupported = drawer.Unsupported();
    return image;
}
