/*
 * Checks the readers of compiled Android XML and resource tables in two ways: against what aapt
 * prints for the same packages, and against damaged bytes they must refuse. The first part of the
 * code makes the input, either as source resources that BuildApk turns into a package or as binary
 * chunks assembled by hand from U16 and U32 upwards. initTestCase has to build m_built first,
 * because the data functions name it as a row and take the resource table out of it. The damaged
 * rows overwrite single fields of a good file at computed offsets, so they depend on the exact
 * sizes the chunk helpers write.
 */
#include "catalogue/compiled_table.h"
#include "catalogue/compiled_xml.h"

#include "fixtures/apk_builder.h"
#include "fixtures/compiled_check.h"
#include "fixtures/shared_data.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

namespace {

using ResFiles = QList<QPair<QString, QByteArray>>;

QByteArray Xml(const char *body)
{
    return QByteArray("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n") + body;
}

// Drawables of every kind an icon is drawn from, and values in many configurations.
ResFiles ManyKinds()
{
    // Replaces %1 in the root element of each drawable below; texts.xml and colors.xml use no
    // android: attributes and go straight to Xml.
    const char *ns = "xmlns:android=\"http://schemas.android.com/apk/res/android\"";
    // The temporary UTF-8 array lives until the end of the full expression, and Xml returns an
    // array of its own, so no pointer into it is left over.
    const auto xml = [&](const char *format) { return Xml(QString::fromLatin1(format).arg(QLatin1String(ns)).toUtf8().constData()); };
    // The entries refer to one another by name: ic_launcher draws drawable/fg, whose path is
    // filled with drawable/grad, which ends in color/bg, while its second path takes its data from
    // string/path. Removing or renaming one entry leaves the others with references that cannot be
    // resolved.
    ResFiles files = {
        {QStringLiteral("mipmap-anydpi-v26/ic_launcher.xml"),
         xml("<adaptive-icon %1>\n  <background android:drawable=\"@color/bg\"/>\n"
             "  <foreground android:drawable=\"@drawable/fg\"/>\n  <monochrome android:drawable=\"@drawable/fg\"/>\n"
             "</adaptive-icon>\n")},
        {QStringLiteral("drawable/fg.xml"),
         xml("<vector %1 android:width=\"108dp\" android:height=\"108dp\" android:viewportWidth=\"108\" "
             "android:viewportHeight=\"108\" android:tint=\"?android:attr/colorAccent\" android:alpha=\"0.5\">\n"
             "  <group android:rotation=\"45\" android:pivotX=\"54\" android:pivotY=\"54\">\n"
             "    <clip-path android:pathData=\"M0,0h108v108h-108z\"/>\n"
             "    <path android:fillColor=\"@drawable/grad\" android:strokeWidth=\"1.5\" android:fillType=\"evenOdd\" "
             "android:pathData=\"M27,27 L81,27 L81,81 Z\"/>\n"
             "  </group>\n"
             "  <path android:fillColor=\"#8000ff00\" android:pathData=\"@string/path\"/>\n"
             "</vector>\n")},
        {QStringLiteral("drawable/grad.xml"),
         xml("<gradient %1 android:type=\"sweep\" android:centerX=\"54\" android:centerY=\"54\">\n"
             "  <item android:offset=\"0\" android:color=\"#FFFF0000\"/>\n  <item android:offset=\"1\" android:color=\"@color/bg\"/>\n"
             "</gradient>\n")},
        {QStringLiteral("drawable/layers.xml"),
         xml("<layer-list %1>\n  <item android:left=\"-2dp\" android:top=\"10dp\">\n"
             "    <shape android:shape=\"oval\"><solid android:color=\"@color/state\"/>"
             "<stroke android:width=\"2dp\" android:color=\"#f00\"/><corners android:radius=\"4dp\"/></shape>\n  </item>\n"
             "  <item><inset android:insetLeft=\"25%\" android:drawable=\"@drawable/bitmap\"/></item>\n"
             "  <item android:drawable=\"@null\"/>\n</layer-list>\n")},
        {QStringLiteral("drawable/bitmap.xml"), xml("<bitmap %1 android:src=\"@drawable/dot\" android:tileMode=\"repeat\"/>\n")},
        {QStringLiteral("drawable-xxhdpi/dot.png"), ImageBytes(QSize(4, 4), Qt::red, "PNG")},
        {QStringLiteral("drawable-nodpi/dot.png"), ImageBytes(QSize(4, 4), Qt::blue, "PNG")},
        {QStringLiteral("color/state.xml"),
         xml("<selector %1>\n  <item android:state_pressed=\"true\" android:color=\"#ff0000ff\"/>\n"
             "  <item android:color=\"#ff00ff00\" android:alpha=\"0.5\"/>\n</selector>\n")},
        // Text with what aapt escapes when it prints, and what it does not.
        {QStringLiteral("values/texts.xml"),
         Xml("<resources>\n  <string name=\"path\">M0,0h10v10h-10z</string>\n"
             "  <string name=\"quoted\">\"a \\\"quote\\\", a \\\\ backslash,\\na newline and \\u00e9\\u4e2d\\ud83d\\ude00\"</string>\n"
             "  <string name=\"styled\">a <b>bold</b> word</string>\n"
             "  <string-array name=\"list\"><item>one</item><item>two</item></string-array>\n"
             "  <plurals name=\"count\"><item quantity=\"one\">one</item><item quantity=\"other\">many</item></plurals>\n"
             "  <style name=\"Theme\" parent=\"@android:style/Theme\"><item name=\"android:colorAccent\">#ff00ff</item></style>\n"
             "  <dimen name=\"size\">12.5dp</dimen>\n  <fraction name=\"part\">25%p</fraction>\n"
             "  <integer name=\"count\">-7</integer>\n  <bool name=\"flag\">true</bool>\n"
             "  <item name=\"alias\" type=\"drawable\">@drawable/fg</item>\n"
             "</resources>\n")},
        {QStringLiteral("values/colors.xml"), Xml("<resources><color name=\"bg\">#FF0000FF</color></resources>\n")},
    };
    // One colour in many configurations: the configuration names aapt prints.
    const QStringList configs = {
        QStringLiteral("fr"), QStringLiteral("fr-rCA"), QStringLiteral("b+sr+Latn"), QStringLiteral("b+es+419"),
        QStringLiteral("mcc310-mnc004"), QStringLiteral("ldrtl"), QStringLiteral("sw600dp"), QStringLiteral("w820dp"),
        QStringLiteral("h720dp"), QStringLiteral("xlarge"), QStringLiteral("long"), QStringLiteral("round"),
        QStringLiteral("land"), QStringLiteral("car"), QStringLiteral("television"), QStringLiteral("watch"),
        QStringLiteral("night"), QStringLiteral("xxhdpi"), QStringLiteral("420dpi"), QStringLiteral("nodpi"),
        QStringLiteral("anydpi-v26"), QStringLiteral("finger"), QStringLiteral("keyshidden"), QStringLiteral("qwerty"),
        QStringLiteral("navhidden"), QStringLiteral("dpad"), QStringLiteral("v21"), QStringLiteral("port-night-xhdpi-v17"),
    };
    // These define the same name as values/colors.xml, so bg ends up as one resource with a
    // default value and 28 further configurations, not as 28 separate colours.
    for (const QString &config : configs)
        files.append({QStringLiteral("values-%1/colors.xml").arg(config),
                      Xml("<resources><color name=\"bg\">#FF00FF00</color></resources>\n")});
    return files;
}

// Little-endian pieces of a compiled XML file, put together by hand.
QByteArray U16(quint16 v)
{
    QByteArray b(2, '\0');
    qToLittleEndian(v, b.data());
    return b;
}
QByteArray U32(quint32 v)
{
    QByteArray b(4, '\0');
    qToLittleEndian(v, b.data());
    return b;
}
// Writes the eight bytes common to all chunks (type, header size, total size), then the rest
// padded with zeros to a multiple of four. The total counts the padding. headerSize is only
// recorded, so rest must begin with whatever header fields lie beyond the first eight bytes: for a
// header of 16, its first eight bytes are header.
QByteArray Chunk(quint16 type, quint16 headerSize, const QByteArray &rest)
{
    QByteArray body = rest;
    while (body.size() % 4)
        body += '\0';
    return U16(type) + U16(headerSize) + U32(quint32(8 + body.size())) + body;
}
// Builds a string pool: a 28-byte header, one offset per string, then the string data. Offsets
// count from the start of the data, which itself begins at 28 plus four bytes per string; the ten
// strings of SampleStrings put it at 68. The flag 0x100 tells a reader that the data is UTF-8.
QByteArray Pool(const QStringList &strings, bool utf8)
{
    QByteArray offsets, data;
    for (const QString &s : strings) {
        offsets += U32(quint32(data.size()));
        if (utf8) {
            const QByteArray u = s.toUtf8();
            // Two lengths go before the text, first in UTF-16 units and then in bytes. String 7 of
            // SampleStrings has 8 units but 9 bytes, since its last letter takes two. Each length
            // is written as one byte, so strings must stay below 128 in both counts; the format
            // reads a set high bit as a two-byte length.
            data += char(s.size()) + QByteArray(1, char(u.size())) + u + '\0';
        } else {
            // The UTF-16 form has a single length, in 16-bit units, that does not count the
            // closing zero.
            data += U16(quint16(s.size()));
            for (const QChar c : s)
                data += U16(c.unicode());
            data += U16(0);
        }
    }
    while (data.size() % 4)
        data += '\0';
    return Chunk(0x0001, 28, U32(quint32(strings.size())) + U32(0) + U32(utf8 ? 0x100 : 0)
                                 + U32(quint32(28 + offsets.size())) + U32(0) + offsets + data);
}
// The header of 16 is the eight common bytes, a line number that is 1 for every node here, and a
// comment index that says there is none. The fields particular to the node therefore start at byte
// 16, which the offsets of the damaged rows count on.
QByteArray Node(quint16 type, const QByteArray &ext)
{
    return Chunk(type, 16, U32(1) + U32(0xFFFFFFFF) + ext);
}
// Ns, Name and Raw are indices into the string pool, with None where there is no string. Type and
// Data are the typed value, which is stored apart from the raw text, so an attribute may carry
// either or both.
struct Attr
{
    quint32 Ns, Name, Raw;
    quint8 Type;
    quint32 Data;
};
// Writes the start of an element. Its own fields take 20 bytes, and so does each attribute
// (4+4+4+2+1+1+4), hence the two values of 20: where the attributes begin and how far apart they
// are. A count of 0xFFFF means the length of attrs, so that number cannot be asked for through
// this parameter; the row for a huge attribute count patches the bytes instead.
QByteArray Element(quint32 ns, quint32 name, const QList<Attr> &attrs, quint16 count = 0xFFFF)
{
    QByteArray a;
    for (const Attr &at : attrs)
        a += U32(at.Ns) + U32(at.Name) + U32(at.Raw) + U16(8) + '\0' + char(at.Type) + U32(at.Data);
    return Node(0x0102, U32(ns) + U32(name) + U16(20) + U16(20) + U16(count == 0xFFFF ? quint16(attrs.size()) : count)
                            + U16(0) + U16(0) + U16(0) + a);
}
QByteArray Document(const QByteArray &chunks)
{
    return U16(0x0003) + U16(8) + U32(quint32(8 + chunks.size())) + chunks;
}

// The index that stands for no string: an element without a namespace, an attribute without raw
// text.
constexpr quint32 None = 0xFFFFFFFF;
// Strings: 0 android, 1 its uri, 2 vector, 3 path, 4 fillColor, 5 "", 6 a:b, 7 "M0 0\"q\"", 8 other, 9 group
const QStringList SampleStrings = {QStringLiteral("android"),   QStringLiteral("http://schemas.android.com/apk/res/android"),
                                   QStringLiteral("vector"),    QStringLiteral("path"),
                                   QStringLiteral("fillColor"), QString(),
                                   QStringLiteral("a:b"),       QStringLiteral("M0 0\"q\\\u00e9"),
                                   QStringLiteral("other"),     QStringLiteral("group")};

// A vector whose second path declares a namespace of its own: aapt prints it one step deeper.
QByteArray SampleDocument(bool utf8)
{
    // Opens the android namespace, prefix 0 and URI 1. This node is 24 bytes long, so the root
    // element starts 24 bytes after it; the damaged rows find their fields that way.
    QByteArray nodes = Node(0x0100, U32(0) + U32(1));
    // The order of the first two attributes matters to hostileXmlNotUnderstood_data: it breaks the
    // name index of the first and removes the raw text of the second, which has to be a string
    // value for that row to mean anything.
    nodes += Element(1, 2, {{1, 4, None, 0x1c, 0xff00ff00}, {None, 6, 7, 0x03, 7}, {1, 5, None, 0x10, 3},
                            {None, 8, 7, 0x10, 5}, {None, 8, None, 0x00, 0}, {1, 4, None, 0x01, 0x7f010000},
                            {1, 4, None, 0x02, 0x01010000}, {None, 9, 7, 0x01, 0x7f010001}});
    nodes += Element(None, 3, {{1, 4, None, 0x1d, 0xffff0000}}) + Node(0x0103, U32(None) + U32(3));
    // String 8 serves as both prefix and URI. The namespace opens after the first path has closed
    // and ends before the root does, so it covers the second path alone.
    nodes += Node(0x0100, U32(8) + U32(8));
    nodes += Element(None, 3, {{8, 4, None, 0x1d, 0xff0000ff}}) + Node(0x0103, U32(None) + U32(3));
    nodes += Node(0x0101, U32(8) + U32(8));
    nodes += Node(0x0104, U32(7) + U32(8) + U32(0));
    // The root closes before the namespace that was opened ahead of it, keeping the nesting
    // balanced.
    nodes += Node(0x0103, U32(1) + U32(2)) + Node(0x0101, U32(0) + U32(1));
    // The chunk between pool and nodes maps strings to resource IDs by position: entries 4 and 5
    // carry an ID, the four before them are zero. It takes 8 + 24 bytes, a size that
    // hostileXmlNotUnderstood_data repeats to find the first node; adding an entry here means
    // changing it there.
    return Document(Pool(SampleStrings, utf8) + Chunk(0x0180, 8, U32(0) + U32(0) + U32(0) + U32(0) + U32(0x01010404)
                                                                     + U32(0x01010405))
                    + nodes);
}

// A failed QVERIFY returns from this helper only; the calling function carries on with the test
// already marked as failed.
void WriteStoredZip(const QString &path, const QList<QPair<QString, QByteArray>> &entries)
{
    int error = 0;
    zip_t *za = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    QVERIFY(za);
    for (const auto &[name, bytes] : entries) {
        // The last argument leaves ownership of the buffer with the caller, and libzip reads it
        // when the archive is closed. The entries must stay alive until zip_close, so the loop
        // binds references to them and makes no copies.
        zip_source_t *src = zip_source_buffer(za, bytes.constData(), zip_uint64_t(bytes.size()), 0);
        QVERIFY(src && zip_file_add(za, name.toUtf8().constData(), src, ZIP_FL_OVERWRITE) >= 0);
    }
    QVERIFY(zip_close(za) == 0);
}

// Returns the uncompressed bytes of one entry, or an empty array if the package cannot be opened
// or has no such entry.
QByteArray EntryOf(const QString &apk, const QString &name)
{
    int error = 0;
    zip_t *za = zip_open(QFile::encodeName(apk).constData(), ZIP_RDONLY, &error);
    zip_stat_t st;
    QByteArray bytes;
    if (za && zip_stat(za, name.toUtf8().constData(), 0, &st) == 0) {
        if (zip_file_t *f = zip_fopen(za, name.toUtf8().constData(), 0)) {
            bytes.resize(qsizetype(st.size));
            zip_fread(f, bytes.data(), st.size);
            zip_fclose(f);
        }
    }
    // Nothing was changed, so the archive is dropped without the writing that zip_close is for.
    if (za)
        zip_discard(za);
    return bytes;
}

// Leaves the bytes as they are when four of them do not fit at the offset. A row that missed its
// field this way would hold the good file and fail, since the readers understand that one.
void Put32(QByteArray &bytes, qsizetype at, quint32 v)
{
    if (at + 4 <= bytes.size())
        qToLittleEndian(v, bytes.data() + at);
}

} // namespace

class TestCompiledResources : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void readersMatchAapt_data();
    void readersMatchAapt();
    void hostileXmlNotUnderstood_data();
    void hostileXmlNotUnderstood();
    void hostileTableNotUnderstood_data();
    void hostileTableNotUnderstood();

private:
    // Holds the built and hand-made packages for the whole run and deletes them with the test
    // object.
    QTemporaryDir m_dir;
    QString m_built;
};

void TestCompiledResources::initTestCase()
{
    // Failing here makes Qt Test skip the remaining test functions, none of which can do without
    // the package built below.
    if (AaptPath().isEmpty() || !QFile::exists(FrameworkRes()))
        QFAIL("aapt and android-framework-res are needed (scripts/packages.txt installs them)");
    ApkRecipe recipe;
    recipe.icon = ApkRecipe::NoIcon;
    // Points at the adaptive icon among the files of ManyKinds, so the package needs no icon from
    // the recipe.
    recipe.iconRef = QStringLiteral("@mipmap/ic_launcher");
    recipe.resFiles = ManyKinds();
    m_built = m_dir.filePath(QStringLiteral("kinds.apk"));
    BuildApk(m_built, recipe);
}

void TestCompiledResources::readersMatchAapt_data()
{
    QTest::addColumn<QString>("apk");
    QTest::addColumn<int>("stride");        // every how many XML files is compared
    QTest::addColumn<bool>("allUnderstood"); // built by the tools the readers are written for

    // Hand-made files of what aapt prints in ways of its own: names without a string, names
    // with a colon, a null value, raw text beside typed values, a namespace on a sibling.
    for (const bool utf8 : {true, false}) {
        // The same document is written with both string encodings, because the pool is read
        // differently for each.
        const QString apk = m_dir.filePath(utf8 ? QStringLiteral("hand8.apk") : QStringLiteral("hand16.apk"));
        WriteStoredZip(apk, {{QStringLiteral("res/drawable/v.xml"), SampleDocument(utf8)}});
        QTest::newRow(utf8 ? "hand-made, UTF-8 strings" : "hand-made, UTF-16 strings") << apk << 1 << true;
    }
    QTest::newRow("built package of many kinds") << m_built << 1 << true;
    // The platform's own package holds configurations of every kind.
    QTest::newRow("framework resources") << FrameworkRes() << 8 << false;
    // Without the shared folder the rows above are still run; it only adds real packages to
    // compare.
    const QString shared = SharedDataFolder(QStringLiteral("apks"));
    if (shared.isEmpty())
        return;
    for (const QString &name : QDir(shared).entryList({QStringLiteral("*.apk")}, QDir::Files, QDir::Name))
        QTest::newRow(qPrintable(name)) << QDir(shared).filePath(name) << 1 << false;
}

// What the readers make of every compiled file is what the parse of aapt's print makes of it.
void TestCompiledResources::readersMatchAapt()
{
    QFETCH(QString, apk);
    QFETCH(int, stride);
    QFETCH(bool, allUnderstood);
    const CompiledComparison result = CompareWithAapt(apk, stride);
    // A difference fails every row. A file the readers decline is another matter: it fails only
    // the packages marked allUnderstood and is merely reported for the others.
    QVERIFY2(result.Differences.isEmpty(), qPrintable(result.Differences.join(QLatin1Char('\n'))));
    if (allUnderstood)
        QVERIFY2(result.NotUnderstood.isEmpty(), qPrintable(result.NotUnderstood.join(QLatin1Char(' '))));
    else if (!result.NotUnderstood.isEmpty())
        qInfo("left to aapt: %s", qPrintable(result.NotUnderstood.join(QLatin1Char(' '))));
}

void TestCompiledResources::hostileXmlNotUnderstood_data()
{
    QTest::addColumn<QByteArray>("bytes");
    const QByteArray good = SampleDocument(true);
    // The pool starts at 8; its string count at 16; the first node follows pool and map.
    const qsizetype pool = 8, nodes = 8 + qFromLittleEndian<quint32>(good.constData() + 12) + 8 + 24;
    const auto with = [&](qsizetype at, quint32 v) {
        QByteArray b = good;
        Put32(b, at, v);
        return b;
    };
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("header alone") << good.left(8);
    QTest::newRow("document size beyond the end") << with(4, quint32(good.size() + 4));
    QTest::newRow("document size below its header") << with(4, 4);
    QTest::newRow("pool size beyond the document") << with(pool + 4, 0x7FFFFFF0);
    // Each string has a four-byte offset, and 0x40000000 times four is 2^32, which becomes 0 in
    // 32-bit arithmetic. A bounds check on such a product would let the count pass.
    QTest::newRow("huge string count") << with(pool + 8, 0x40000000);
    QTest::newRow("strings start beyond the pool") << with(pool + 20, 0xFFFF);
    QTest::newRow("string offset beyond the pool") << with(pool + 28, 0x7FFF);
    QTest::newRow("node size beyond the end") << with(nodes + 4, 0x10000);
    QTest::newRow("node size not a multiple of four") << with(nodes + 4, 22);
    QTest::newRow("namespace uri out of range") << with(nodes + 20, 99);
    // The root element is at nodes + 24. Past its 16-byte header come the namespace index at 16
    // and the name index at 20; its attributes start at 16 + 20 = 36 and are 20 bytes apart.
    QTest::newRow("element name out of range") << with(nodes + 24 + 20, 1000);
    {
        // The attribute count as large as it goes, beyond what the node holds.
        QByteArray b = good;
        // The count is 16 bits wide, so Put32 would also overwrite the field after it.
        qToLittleEndian<quint16>(0xFFFF, b.data() + nodes + 24 + 16 + 12);
        QTest::newRow("huge attribute count") << b;
    }
    QTest::newRow("attribute name out of range") << with(nodes + 24 + 36 + 4, 0x7FFFFFFF);
    QTest::newRow("string value without its text") << with(nodes + 24 + 36 + 20 + 8, None);
    // The low half is the type and the high half the header size. The header stays at its usual
    // 16, so only the type is wrong.
    QTest::newRow("unknown node") << with(nodes, 0x00100777);
    QTest::newRow("end without start") << Document(Pool(SampleStrings, true) + Node(0x0103, U32(None) + U32(3))
                                                   + Node(0x0103, U32(None) + U32(3)));
    QTest::newRow("element left open") << Document(Pool(SampleStrings, true) + Element(None, 3, {})
                                                   + Element(None, 3, {}));
}

// Damaged files are left to aapt, whichever bytes they stop at.
void TestCompiledResources::hostileXmlNotUnderstood()
{
    QFETCH(QByteArray, bytes);
    QVERIFY(!ReadCompiledXml(bytes).Understood);
    // Cut short anywhere, it is no file either.
    for (qsizetype cut = 0; cut < bytes.size(); cut += 3)
        QVERIFY(!ReadCompiledXml(bytes.left(cut)).Understood);
}

void TestCompiledResources::hostileTableNotUnderstood_data()
{
    QTest::addColumn<QByteArray>("bytes");
    const QByteArray good = EntryOf(m_built, QStringLiteral("resources.arsc"));
    // The offsets below are read without checking the length, so an empty array from EntryOf has
    // to stop here.
    QVERIFY(ReadCompiledTable(good).has_value());
    // After the table header: the string pool, then the package.
    const qsizetype pool = 12, package = pool + qFromLittleEndian<quint32>(good.constData() + pool + 4);
    // The offset of the type names, counted from the start of the package. It follows 8 bytes of
    // chunk header, 4 of package ID and 256 of package name, which makes 268.
    const quint32 typeStrings = qFromLittleEndian<quint32>(good.constData() + package + 268);
    // The first chunk that says how many entries a type has, past the type and key names.
    qsizetype entries = package + qFromLittleEndian<quint16>(good.constData() + package + 2);
    // Starts behind the package header, whose length is read from its own field, and steps over
    // whole chunks by their sizes, so the name pools may be of any length.
    while (entries + 8 <= good.size() && qFromLittleEndian<quint16>(good.constData() + entries) != 0x0202)
        entries += qFromLittleEndian<quint32>(good.constData() + entries + 4);
    const auto with = [&](qsizetype at, quint32 v) {
        QByteArray b = good;
        Put32(b, at, v);
        return b;
    };
    QTest::newRow("cut in its first half") << good.left(good.size() / 2);
    QTest::newRow("table size beyond the end") << with(4, quint32(good.size() + 8));
    QTest::newRow("two packages said") << with(8, 2);
    // Four bytes for each of these strings makes 0xFFFFFFFC, which still fits 32 bits; adding the
    // 28 bytes of the pool header is what wraps it, to 24.
    QTest::newRow("huge string count") << with(pool + 8, 0x3FFFFFFF);
    QTest::newRow("package size beyond the end") << with(package + 4, 0x7FFFFFF0);
    QTest::newRow("type names beyond the package") << with(package + 268, 0x7FFFFFF0);
    QTest::newRow("type names' size beyond the package") << with(package + typeStrings + 4, 0x7FFFFFF0);
    QTest::newRow("package id 0") << with(package + 8, 0);
    QTest::newRow("huge entry count of the first type") << with(entries + 12, 0x40000000);
    QTest::newRow("unknown chunk in the package") << with(entries, 0x00100777);
}

void TestCompiledResources::hostileTableNotUnderstood()
{
    QFETCH(QByteArray, bytes);
    QVERIFY(!ReadCompiledTable(bytes).has_value());
    // The odd step again varies the alignment of the cuts, while keeping their number low for a
    // whole table.
    for (qsizetype cut = 0; cut < bytes.size(); cut += 97)
        QVERIFY(!ReadCompiledTable(bytes.left(cut)).has_value());
}

QTEST_GUILESS_MAIN(TestCompiledResources)
#include "tst_compiled_resources.moc"
