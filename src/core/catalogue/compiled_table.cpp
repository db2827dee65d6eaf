/*
 * Decodes a compiled resource table into a ResourceTable, and spells the fields of a configuration
 * as the qualifiers aapt prints. A first pass over the table's chunks finds the value strings and
 * the package; a second walks the package, whose entry counts must come before the entries they
 * bound. Entries are gathered by type and reach the result once the whole package has been read,
 * so a failure midway gives none rather than part of a table.
 */
#include "catalogue/compiled_table.h"

#include "catalogue/compiled_chunks.h"

#include <QMap>
#include <QStringList>

#include <array>
#include <cstring>

using namespace compiled;

namespace {

enum : quint16 {
    TableChunk = 0x0002,
    PackageChunk = 0x0200,
    TypeChunk = 0x0201,
    TypeEntriesChunk = 0x0202,
};

// Stands in a type chunk's offset table for an index that has no entry in that configuration.
constexpr quint32 NoEntry = 0xFFFFFFFFu;
constexpr quint16 EntryComplex = 0x0001;
constexpr quint16 EntryCompact = 0x0008;
// The configuration as this version of aapt knows it; longer ones end in fields it ignores.
constexpr qsizetype ConfigBytes = 64;

// Letters and digits of a locale part, up to its first NUL; none for anything else.
std::optional<QString> LocalePart(const char *bytes, qsizetype size, bool full)
{
    QString part;
    for (qsizetype i = 0; i < size; ++i) {
        const char c = bytes[i];
        // With full set a NUL does not end the part but fails the letter check below, so all size
        // bytes must be given. Without it the field may be shorter than its room, or empty.
        if (c == 0 && !full)
            break;
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
            return std::nullopt;
        part += QLatin1Char(c);
    }
    return part;
}

// A language or region: two letters, or three packed into two bytes with the high bit set.
std::optional<QString> Unpack(const char in[2], char base)
{
    // Three five-bit values lie across the two bytes, the first in the low bits of the second
    // byte. With base 'a', 0xAD 0x05 gives 5, 8 and 11, so "fil"; with base '0', 0xA4 0x24 gives
    // "419". Values that land outside letters and digits are refused by LocalePart.
    if (quint8(in[0]) & 0x80) {
        const quint8 a = quint8(in[0]), b = quint8(in[1]);
        const char out[3] = {char((b & 0x1f) + base), char(((b & 0xe0) >> 5) + ((a & 0x03) << 3) + base),
                             char(((a & 0x7c) >> 2) + base)};
        return LocalePart(out, 3, true);
    }
    // A part that is not set is an empty string, which callers must keep apart from none, a
    // malformed one.
    if (!in[0])
        return QString();
    return LocalePart(in, 2, true);
}

} // namespace

std::optional<QString> ConfigText(QByteArrayView config)
{
    // Zeros fill whatever a short configuration leaves out, and zero means "not set" in the fields
    // below, so missing fields print nothing. Bytes past the 64 are cut off.
    std::array<char, ConfigBytes> c{};
    std::memcpy(c.data(), config.data(), size_t(std::min(config.size(), ConfigBytes)));
    const auto u8 = [&](int at) { return quint8(c[at]); };
    // Put together byte by byte, so neither the host's byte order nor alignment matters.
    const auto u16 = [&](int at) { return quint16(u8(at) | u8(at + 1) << 8); };
    QStringList parts;
    // Appends exactly one part, the matching name or "other=value". The unknown UI mode and
    // density cases below rely on this when they rewrite parts.last().
    const auto named = [&](int value, std::initializer_list<std::pair<int, const char *>> names, const char *other) {
        for (const auto &[v, name] : names) {
            if (v == value) {
                parts << QLatin1String(name);
                return;
            }
        }
        parts << QStringLiteral("%1=%2").arg(QLatin1String(other)).arg(value);
    };
    if (u16(4))
        parts << QStringLiteral("mcc%1").arg(u16(4));
    if (u16(6))
        parts << QStringLiteral("mnc%1").arg(u16(6));
    // Without a language the whole locale is left out, even when a region is set.
    if (c[8]) {
        const std::optional<QString> language = Unpack(&c[8], 'a');
        const std::optional<QString> region = Unpack(&c[10], '0');
        // The script counts only while byte 52 is zero. It is parsed below in either case, but a
        // malformed or absent one matters only when it counts.
        const bool scriptGiven = c[36] && !c[52];
        const std::optional<QString> script = LocalePart(&c[36], 4, true);
        const std::optional<QString> variant = LocalePart(&c[40], 8, false);
        const std::optional<QString> numbers = LocalePart(&c[53], 8, false);
        if (!language || !region || (scriptGiven && !script) || !variant || !numbers)
            return std::nullopt;
        // Language and region alone take the short form, as in "fr-rCA"; a script, variant or
        // numbering system needs the "b+" form, as in "b+sr+Latn".
        if (!scriptGiven && variant->isEmpty() && numbers->isEmpty()) {
            parts << (region->isEmpty() ? *language : QString(*language + QStringLiteral("-r") + *region));
        } else {
            QString tag = QStringLiteral("b+") + *language;
            if (scriptGiven)
                tag += QLatin1Char('+') + *script;
            if (c[10])
                tag += QLatin1Char('+') + *region;
            if (!variant->isEmpty())
                tag += QLatin1Char('+') + *variant;
            if (!numbers->isEmpty())
                tag += QStringLiteral("-u-nu-") + *numbers;
            parts << tag;
        }
    }
    const quint8 screenLayout = u8(28), uiMode = u8(29), screenLayout2 = u8(48), colorMode = u8(49);
    const quint8 inputFlags = u8(18);
    // Masked bits are compared in place, not shifted down. A screenLayout of 0x42 gives "ldltr"
    // here and "normal" further down, with the dp sizes between them: the order of these steps is
    // the order of the printed text.
    if (screenLayout & 0xC0)
        named(screenLayout & 0xC0, {{0x40, "ldltr"}, {0x80, "ldrtl"}}, "layoutDir");
    if (u16(30))
        parts << QStringLiteral("sw%1dp").arg(u16(30));
    if (u16(32))
        parts << QStringLiteral("w%1dp").arg(u16(32));
    if (u16(34))
        parts << QStringLiteral("h%1dp").arg(u16(34));
    if (screenLayout & 0x0F)
        named(screenLayout & 0x0F, {{1, "small"}, {2, "normal"}, {3, "large"}, {4, "xlarge"}}, "screenLayoutSize");
    if (screenLayout & 0x30)
        named(screenLayout & 0x30, {{0x10, "notlong"}, {0x20, "long"}}, "screenLayoutLong");
    if (screenLayout2 & 0x03)
        named(screenLayout2 & 0x03, {{1, "notround"}, {2, "round"}}, "screenRound");
    if (colorMode & 0x03)
        named(colorMode & 0x03, {{1, "nowidecg"}, {2, "widecg"}}, "wideColorGamut");
    if (colorMode & 0x0C)
        named(colorMode & 0x0C, {{0x4, "lowdr"}, {0x8, "highdr"}}, "hdr");
    if (u8(12))
        named(u8(12), {{1, "port"}, {2, "land"}, {3, "square"}}, "orientation");
    if (uiMode & 0x0F) {
        // aapt names an unknown type by the screen layout's bits, not the mode's.
        named(uiMode & 0x0F, {{2, "desk"}, {3, "car"}, {4, "television"}, {5, "appliance"}, {6, "watch"}, {7, "vrheadset"}},
              "uiModeType");
        // Only the fallback text is replaced. A mode type of 9 with a screenLayout of 0x02 first
        // becomes "uiModeType=9", then "uiModeType=2".
        if (parts.last().startsWith(QLatin1String("uiModeType=")))
            parts.last() = QStringLiteral("uiModeType=%1").arg(screenLayout & 0x0F);
    }
    if (uiMode & 0x30)
        named(uiMode & 0x30, {{0x10, "notnight"}, {0x20, "night"}}, "uiModeNight");
    if (const quint16 density = u16(14)) {
        named(density, {{120, "ldpi"}, {160, "mdpi"}, {213, "tvdpi"}, {240, "hdpi"}, {320, "xhdpi"}, {480, "xxhdpi"},
                        {640, "xxxhdpi"}, {0xFFFF, "nodpi"}, {0xFFFE, "anydpi"}}, "");
        // The empty fallback name leaves a leading '=' that marks a density without a name: 420 is
        // appended as "=420" and rewritten to "420dpi".
        if (parts.last().startsWith(QLatin1Char('=')))
            parts.last() = QStringLiteral("%1dpi").arg(density);
    }
    if (u8(13))
        named(u8(13), {{1, "notouch"}, {3, "finger"}, {2, "stylus"}}, "touchscreen");
    switch (inputFlags & 0x03) {
    case 1: parts << QStringLiteral("keysexposed"); break;
    case 2: parts << QStringLiteral("keyshidden"); break;
    case 3: parts << QStringLiteral("keyssoft"); break;
    default: break;
    }
    if (u8(16))
        named(u8(16), {{1, "nokeys"}, {2, "qwerty"}, {3, "12key"}}, "keyboard");
    if (inputFlags & 0x0C)
        named(inputFlags & 0x0C, {{0x4, "navexposed"}, {0x8, "navhidden"}}, "inputFlagsNavHidden");
    if (u8(17))
        named(u8(17), {{1, "nonav"}, {2, "dpad"}, {3, "trackball"}, {4, "wheel"}}, "navigation");
    // One dimension is enough for both to be printed, the other as 0.
    if (u16(20) || u16(22))
        parts << QStringLiteral("%1x%2").arg(u16(20)).arg(u16(22));
    if (u16(24) || u16(26)) {
        parts << QStringLiteral("v%1").arg(u16(24));
        // The minor version shows only when it is not zero: 21 and 0 give "v21", 21 and 1 give
        // "v21.1".
        if (u16(26))
            parts.last() += QStringLiteral(".%1").arg(u16(26));
    }
    return parts.isEmpty() ? QStringLiteral("(default)") : parts.join(QLatin1Char('-'));
}

std::optional<ResourceTable> ReadCompiledTable(QByteArrayView bytes)
{
    const Bytes all(bytes);
    const std::optional<Chunk> table = ReadChunk(all, 0, 12);
    // The 12 header bytes asked for above cover the package count at 8, so it can be dereferenced
    // unchecked. The fixed header fields further down depend on their minimum sizes in the same
    // way.
    if (!table || table->Type != TableChunk || *table->Body.U32(8) != 1)
        return std::nullopt;
    // One string pool of values and one package, nothing else.
    std::optional<StringPool> values;
    std::optional<Chunk> package;
    // Pool and package may come in either order. A second one of either kind falls through to the
    // last branch and is refused, like an unknown chunk.
    for (qint64 at = table->HeaderSize; at < table->Size;) {
        const std::optional<Chunk> chunk = ReadChunk(table->Body, at, 8);
        if (!chunk)
            return std::nullopt;
        if (chunk->Type == StringPoolChunk && !values) {
            values = StringPool::Read(*chunk);
            if (!values)
                return std::nullopt;
        } else if (chunk->Type == PackageChunk && !package) {
            package = chunk;
        } else {
            return std::nullopt;
        }
        at += chunk->Size;
    }
    // The package: id, name, where its type and key names are.
    constexpr quint16 PackageHeader = 284;
    if (!values || !package || package->HeaderSize < PackageHeader)
        return std::nullopt;
    const Bytes &pkg = package->Body;
    const quint32 packageId = *pkg.U32(8);
    const quint32 typeStrings = *pkg.U32(268), keyStrings = *pkg.U32(276);
    // The package id must fit the top byte of a resource id. The field at 284 exists only in
    // headers of 288 bytes or more, hence the size test before the read.
    if (packageId == 0 || packageId > 0xFF || (package->HeaderSize >= 288 && *pkg.U32(284) != 0))
        return std::nullopt;
    QString packageName;
    for (int i = 0; i < 127; ++i) {
        const QChar c(*pkg.U16(12 + 2 * i));
        if (c.isNull())
            break;
        packageName += c;
    }
    // Offsets of the name pools count from the start of the package chunk, not from the table.
    const auto readPool = [&](quint32 at) -> std::optional<StringPool> {
        if (at >= package->Size || (at & 3))
            return std::nullopt;
        const std::optional<Chunk> chunk = ReadChunk(pkg, at, 28);
        return chunk ? StringPool::Read(*chunk) : std::nullopt;
    };
    const std::optional<StringPool> types = readPool(typeStrings), keys = readPool(keyStrings);
    if (!types || !keys || packageName.contains(QLatin1Char('\n')))
        return std::nullopt;
    for (const QChar c : std::as_const(packageName))
        if (c.isSurrogate())
            return std::nullopt;

    struct Entry
    {
        quint32 Id;
        ResourceTable::ResourceEntry Value;
    };
    QMap<quint8, quint32> typeEntries;    // entries of each type
    // Keyed by type id, so types come out in ascending order even when their chunks are
    // interleaved; within a type, entries keep chunk order, then index order.
    QMap<quint8, QList<Entry>> byType;   // in the order aapt prints them
    for (qint64 at = package->HeaderSize; at < package->Size;) {
        const std::optional<Chunk> chunk = ReadChunk(pkg, at, 8);
        if (!chunk)
            return std::nullopt;
        // Moves on before the chunk is looked at, so that each continue below goes to the next
        // chunk.
        at += chunk->Size;
        const Bytes &b = chunk->Body;
        if (chunk->Type == StringPoolChunk)
            continue; // the type and key names, read above
        if (chunk->Type == TypeEntriesChunk) {
            if (chunk->HeaderSize < 16)
                return std::nullopt;
            const quint8 id = *b.U8(8);
            const quint32 count = *b.U32(12);
            // Widened to 64 bits because 4 * count can wrap in 32: a count of 0x40000000 would
            // come to 0 and pass. Each counted entry needs its four bytes after the header.
            if (id == 0 || qint64(chunk->HeaderSize) + 4 * qint64(count) > chunk->Size || typeEntries.contains(id))
                return std::nullopt;
            // A type with no entries is not recorded, so a later type chunk that holds entries for
            // it is refused.
            if (count > 0)
                typeEntries.insert(id, count);
            continue;
        }
        if (chunk->Type != TypeChunk || chunk->HeaderSize < 24)
            return std::nullopt;
        const quint8 id = *b.U8(8), flags = *b.U8(9);
        const quint32 count = *b.U32(12), entriesStart = *b.U32(16), configSize = *b.U32(20);
        if (id == 0 || qint64(chunk->HeaderSize) + 4 * qint64(count) > chunk->Size)
            return std::nullopt;
        // Comes before the checks below, so an empty chunk is passed over whatever its flags or
        // configuration.
        if (count == 0)
            continue; // aapt skips it
        // Sparse and compact encodings are newer than what aapt reads.
        if (flags != 0 || !typeEntries.contains(id) || count > typeEntries.value(id) || count > 0x10000
            || entriesStart > chunk->Size - 8 || (entriesStart & 3) || configSize < 4
            || 20 + qint64(configSize) > chunk->HeaderSize)
            return std::nullopt;
        // The configuration begins with its own size field, so the slice starts at 20, where
        // configSize was read, and includes it. The check above keeps the slice within the header.
        const std::optional<QString> config = ConfigText(b.View().sliced(20, configSize));
        // Type ids count from 1 and pool strings from 0: type 1 is named by string 0.
        const std::optional<QString> typeName = types->At(id - 1, false);
        if (!config || !typeName)
            return std::nullopt;
        QList<Entry> &entries = byType[id];
        for (quint32 i = 0; i < count; ++i) {
            const quint32 offset = *b.U32(chunk->HeaderSize + 4 * qint64(i));
            if (offset == NoEntry)
                continue;
            // Offsets count from entriesStart. The eight bytes checked next hold the entry's size,
            // flags and key index.
            const qint64 entry = qint64(entriesStart) + offset;
            if ((offset & 3) || !b.Has(entry, 8))
                return std::nullopt;
            const quint16 size = *b.U16(entry), entryFlags = *b.U16(entry + 2);
            const std::optional<QString> key = keys->At(*b.U32(entry + 4), false);
            if (!key || (size & 3) || size < 8 || !b.Has(entry, size) || (entryFlags & EntryCompact))
                return std::nullopt;
            // The name is printed as it is: it must end where the parse of the line looks for the value.
            const QString name = packageName + QLatin1Char(':') + *typeName + QLatin1Char('/') + *key;
            // Searching the name with the marker appended must find the marker at the name's end;
            // a key such as "a: t=0xb" would match earlier and cut the name short.
            if (name.contains(QLatin1Char('\n')) || QString(name + QStringLiteral(": t=0x")).indexOf(u": t=0x") != name.size())
                return std::nullopt;
            if (entryFlags & EntryComplex) {
                // A bag: its items are printed on lines that the parse leaves alone, as aapt walks them.
                if (size < 16)
                    return std::nullopt;
                const quint32 items = *b.U32(entry + 12);
                // Items follow the entry's own header. Each is a four-byte name and a value that
                // states its size, so a value size of 8 moves on by 12. Nothing is stored for a
                // bag; the walk only checks that its items can be read.
                qint64 mapOffset = size;
                for (quint32 item = 0; item < items && mapOffset < qint64(chunk->Size) - 12; ++item) {
                    if (!b.Has(entry + mapOffset, 12))
                        return std::nullopt;
                    mapOffset += *b.U16(entry + mapOffset + 4) + 4;
                }
                continue;
            }
            if (!b.Has(entry + size, 8))
                return std::nullopt;
            ResourceTable::ResourceEntry value;
            value.Config = *config;
            value.Value.Kind = XmlValue::Typed;
            // The value starts right after the entry's size bytes, with its type at 3 and its data
            // at 4.
            value.Value.Type = *b.U8(entry + size + 3);
            value.Value.Data = *b.U32(entry + size + 4);
            if (value.Value.Type == ResTypeString) {
                // A string value's data is an index into the table's value pool, not into the
                // package's type or key names.
                const std::optional<QString> text = values->At(value.Value.Data, false);
                if (!text)
                    return std::nullopt;
                value.Value.Kind = XmlValue::String;
                value.Value.Text = PrintedText(*text);
            }
            // Package, type and index make up the id: 0x7f, 2 and 5 give 0x7f020005. The limit of
            // 0x10000 entries keeps i within the low 16 bits.
            entries.append({packageId << 24 | quint32(id) << 16 | i, value});
        }
    }
    ResourceTable result;
    for (const QList<Entry> &entries : std::as_const(byType))
        for (const Entry &e : entries)
            result.Add(e.Id, e.Value);
    return result;
}
