#pragma once

// Icons held as compiled XML (adaptive icons and vector drawables), drawn from
// the trees and values of the package's compiled files: read from their bytes, or
// from what "aapt dump xmltree" and "aapt dump --values resources" print of them.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>

#include <optional>

// One attribute value as aapt prints it.
struct XmlValue
{
    bool operator==(const XmlValue &) const = default;

    enum ValueKind {
        None,        // missing or not understood
        String,      // a string (Text)
        Reference,   // @0x7f020000: a resource
        Theme,       // ?0x7f010000: a theme attribute, which a package alone cannot resolve
        Typed,       // (type 0x1c)0xff00ff00: a typed value
    };
    ValueKind Kind = None;
    QString Text;
    quint32 Type = 0;   // with Typed; with Text from the resource table 0x03
    quint32 Data = 0;   // with Typed and Reference
};

// Resource value types of the compiled format.
enum : quint32 {
    ResTypeReference = 0x01,
    ResTypeString = 0x03,
    ResTypeFloat = 0x04,
    ResTypeDimension = 0x05,
    ResTypeFraction = 0x06,
    ResTypeIntDec = 0x10,
    ResTypeIntHex = 0x11,
    ResTypeBool = 0x12,
    ResTypeFirstColor = 0x1c,
    ResTypeLastColor = 0x1f,
};

XmlValue ParseXmlValue(const QString &printed);

// One element of the tree; attribute names without their namespace prefix.
struct XmlNode
{
    QString Name;
    QList<QPair<QString, XmlValue>> Attributes;
    QList<XmlNode> Children;

    bool operator==(const XmlNode &) const = default;

    const XmlValue *Attribute(const QString &name) const;
};

// The root element of an "aapt dump xmltree" print; none when there is no element.
std::optional<XmlNode> ParseXmlTree(const QString &text);

// Bounds on the tree that a print or a compiled file may make: real icons stay far below.
inline constexpr int MaxXmlTreeDepth = 64;
inline constexpr int MaxXmlTreeNodes = 20000; // elements and attributes

// The names that a tree keeps from aapt's print of an element ("android:vector (line=2)")
// and of an attribute ("android:fillColor(0x01010404)"): without namespace prefix, line and id.
QString ElementNameOfPrint(QStringView printed);
QString AttributeNameOfPrint(QStringView printed);

// The values of a package's resources by id, each with the configuration it is for.
class ResourceTable
{
public:
    struct ResourceEntry
    {
        QString Config;   // "(default)", "xxhdpi", "anydpi-v26", ...
        XmlValue Value;  // Typed, or Text for a file path (type 0x03)
        bool operator==(const ResourceEntry &) const = default;
    };
    // From "aapt dump --values resources".
    static ResourceTable Parse(const QString &text);
    // One more value of id, after those added before.
    void Add(quint32 id, const ResourceEntry &entry);
    QList<ResourceEntry> Entries(quint32 id) const { return m_entries.value(id); }
    // The resource whose value in some configuration is the file.
    std::optional<quint32> FileId(const QString &path) const;
    bool IsEmpty() const { return m_entries.isEmpty(); }
    QList<quint32> Ids() const { return m_entries.keys(); }
    bool operator==(const ResourceTable &) const = default;

private:
    QHash<quint32, QList<ResourceEntry>> m_entries;
    QHash<QString, quint32> m_files;
};

// The screen density a configuration is for: 120 to 640 or a number given with
// "dpi"; 0xFFFE for "anydpi", 0xFFFF for "nodpi", 160 when none is named.
int ConfigDensity(const QString &config);

// What the drawing reads from the package.
class DrawableSource
{
public:
    virtual ~DrawableSource() = default;
    // The bytes of an entry; empty when it is missing or too large.
    virtual QByteArray Entry(const QString &path) = 0;
    // aapt's print of a compiled XML entry; empty when it gave none.
    virtual QString XmlTree(const QString &path) = 0;
    // The root element of a compiled XML entry; none when there is none.
    virtual std::optional<XmlNode> Tree(const QString &path) { return ParseXmlTree(XmlTree(path)); }
    virtual const ResourceTable &Resources() = 0;
    // The platform's own resources, which ids 0x01nnnnnn name; empty when unknown.
    virtual const ResourceTable &FrameworkResources()
    {
        static const ResourceTable none;
        return none;
    }
};

// Whether the bytes are compiled (binary) XML, as a package holds its XML files.
bool IsCompiledXml(const QByteArray &bytes);

// What one icon's drawing may cost. A package can name one huge picture in thousands of
// layers; real icons stay far below every bound.
struct IconDrawBudget
{
    int MaxDrawables = 256;                       // layers, items and pictures drawn
    qint64 MaxDecodedPixels = 64LL * 1024 * 1024; // over every picture decoded
    int MaxMilliseconds = 5000;
};
