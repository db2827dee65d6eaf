/*
 * Reads the chunks and string pools of Android's compiled resources, where numbers are
 * little-endian and offsets come from the data itself. ReadChunk checks a chunk's header and cuts
 * out its body, StringPool::Read checks the pool's layout once and keeps where its parts start,
 * and StringPool::At then decodes single strings on demand. Data that does not fit gives nullopt
 * at each of these steps. PrintedText stands apart and escapes text for output.
 */
#include "catalogue/compiled_chunks.h"

#include <QStringDecoder>
#include <QtEndian>

namespace compiled {

std::optional<quint8> Bytes::U8(qint64 at) const
{
    if (!Has(at, 1))
        return std::nullopt;
    return quint8(m_bytes[at]);
}

std::optional<quint16> Bytes::U16(qint64 at) const
{
    if (!Has(at, 2))
        return std::nullopt;
    return qFromLittleEndian<quint16>(m_bytes.data() + at);
}

std::optional<quint32> Bytes::U32(qint64 at) const
{
    if (!Has(at, 4))
        return std::nullopt;
    return qFromLittleEndian<quint32>(m_bytes.data() + at);
}

// A range that does not fit gives a default Bytes, not an error, so a caller that must tell the
// two apart asks Has first, as ReadChunk does.
Bytes Bytes::Sub(qint64 at, qint64 length) const
{
    if (!Has(at, length))
        return Bytes();
    return Bytes(m_bytes.sliced(at, length));
}

std::optional<Chunk> ReadChunk(const Bytes &bytes, qint64 at, quint16 minHeader)
{
    const auto type = bytes.U16(at), headerSize = bytes.U16(at + 2);
    const auto size = bytes.U32(at + 4);
    // The header is at least 8 bytes, the three fields just read, and minHeader lets a caller ask
    // for more. Or-ing the sizes tests both for a multiple of 4 at once: 28 and 30 give 30, whose
    // low bits are 2, so the chunk is refused.
    if (!type || !headerSize || !size || *headerSize < minHeader || *headerSize < 8 || *headerSize > *size
        || ((*headerSize | *size) & 3) != 0 || !bytes.Has(at, *size))
        return std::nullopt;
    return Chunk{*type, *headerSize, *size, bytes.Sub(at, *size)};
}

std::optional<StringPool> StringPool::Read(const Chunk &chunk)
{
    // Header: chunk header, string and style counts, flags, where strings and styles start.
    constexpr quint16 HeaderSize = 28;
    constexpr quint32 Utf8Flag = 0x100;
    const Bytes &b = chunk.Body;
    // The fixed fields end at byte 28, so this check is what allows the unchecked dereferences of
    // U32 below.
    if (chunk.Type != 0x0001 || chunk.HeaderSize < HeaderSize)
        return std::nullopt;
    StringPool pool;
    pool.m_chunk = b;
    // The offsets follow the header's stated size, not HeaderSize, so a longer header is skipped
    // correctly.
    pool.m_entries = chunk.HeaderSize;
    pool.m_count = *b.U32(8);
    const quint32 styles = *b.U32(12);
    pool.m_utf8 = (*b.U32(16) & Utf8Flag) != 0;
    pool.m_stringsStart = *b.U32(20);
    const quint32 stylesStart = *b.U32(24);
    const qint64 size = chunk.Size;
    const qint64 charSize = pool.m_utf8 ? 1 : 2;
    // Each string and each style has a 4-byte offset. The sum is made in 64 bits: a count of
    // 0x40000000 times 4 would wrap to 0 in 32 bits and pass.
    if (qint64(chunk.HeaderSize) + 4 * (qint64(pool.m_count) + styles) > size)
        return std::nullopt;
    if (pool.m_count > 0) {
        if (qint64(pool.m_stringsStart) >= size - 2)
            return std::nullopt;
        qint64 end = size;
        if (styles > 0) {
            if (qint64(stylesStart) >= size - 2 || stylesStart <= pool.m_stringsStart)
                return std::nullopt;
            end = stylesStart;
        }
        // Counted in whole characters, a spare odd byte dropped. A UTF-16 pool from 36 to 48 has 6
        // units, and its last one, at 46, must be zero.
        pool.m_poolUnits = (end - pool.m_stringsStart) / charSize;
        if (pool.m_poolUnits == 0)
            return std::nullopt;
        // The last string ends the pool with its terminator.
        const qint64 last = pool.m_stringsStart + (pool.m_poolUnits - 1) * charSize;
        if ((pool.m_utf8 ? quint32(*b.U8(last)) : quint32(*b.U16(last))) != 0)
            return std::nullopt;
    }
    if (styles > 0) {
        // The styles end with three 0xFFFFFFFF words.
        if (qint64(stylesStart) >= size || (size - stylesStart) / 4 < 3)
            return std::nullopt;
        // Counts back from the last whole word: 22 bytes of styles hold 5 words, so the three
        // checked start at offsets 8, 12 and 16.
        const qint64 endSpan = stylesStart + ((size - stylesStart) / 4 - 3) * 4;
        for (int i = 0; i < 3; ++i)
            if (*b.U32(endSpan + 4 * i) != NoIndex)
                return std::nullopt;
    }
    return pool;
}

// The text ends at its first null character, even when the stored length goes on. utf16Length
// matters only for UTF-8 pools, where it also demands that the stored count of UTF-16 units is
// right.
std::optional<QString> StringPool::At(quint32 index, bool utf16Length) const
{
    if (index >= m_count)
        return std::nullopt;
    const std::optional<quint32> offset = m_chunk.U32(m_entries + qint64(index) * 4);
    if (!offset)
        return std::nullopt;
    // Cut to the strings' own part, so that no string can run on into the styles.
    const Bytes strings = m_chunk.Sub(m_stringsStart, m_poolUnits * (m_utf8 ? 1 : 2));
    if (m_utf8) {
        qint64 at = *offset;
        if (at >= m_poolUnits - 1)
            return std::nullopt;
        // Two lengths, each of one byte, or of two with the high bit set: UTF-16 units, then bytes.
        const auto length = [&]() -> std::optional<quint32> {
            const auto first = strings.U8(at++);
            if (!first)
                return std::nullopt;
            if (!(*first & 0x80))
                return *first;
            const auto second = strings.U8(at++);
            if (!second)
                return std::nullopt;
            // The bytes 0x81 0x05 give 1 * 256 + 5 = 261.
            return quint32(*first & 0x7F) << 8 | *second;
        };
        const auto units = length();
        const auto bytes = length();
        // Lengths beyond 0x7FFF are cut short by some build tools; their strings are not read here.
        if (!units || !bytes || *units > 0x7FFF || *bytes > 0x7FFF || strings.U8(at + *bytes) != quint8(0))
            return std::nullopt;
        const QByteArrayView raw = strings.View().sliced(at, *bytes);
        // The flag keeps a leading byte order mark as a character; dropping it would make the text
        // one unit shorter than its stored length.
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
        QString text = decoder(raw);
        // Compared before the cut at a null character, since the stored length covers the whole
        // string.
        if (decoder.hasError() || (utf16Length && text.size() != qsizetype(*units)))
            return std::nullopt;
        if (const qsizetype nul = text.indexOf(QChar(0)); nul >= 0)
            text.truncate(nul);
        return text;
    }
    // Offsets are in bytes but the rest counts in 2-byte units, so an odd one cannot be a string's
    // start.
    if (*offset & 1)
        return std::nullopt;
    qint64 at = *offset / 2;
    if (at >= m_poolUnits - 1)
        return std::nullopt;
    const auto first = strings.U16(2 * at++);
    if (!first)
        return std::nullopt;
    quint32 units = *first;
    if (units & 0x8000) {
        const auto second = strings.U16(2 * at++);
        if (!second)
            return std::nullopt;
        // The first unit holds the high 15 bits: 0x8001 and 0x0002 give 65538.
        units = (units & 0x7FFF) << 16 | *second;
    }
    if (qint64(at) + units >= m_poolUnits || strings.U16(2 * (at + units)) != quint16(0))
        return std::nullopt;
    QString text;
    for (quint32 i = 0; i < units; ++i) {
        const char16_t c = *strings.U16(2 * (at + i));
        if (c == 0)
            break;
        text.append(QChar(c));
    }
    // A surrogate without its partner has no UTF-8 form that reads back the same.
    for (qsizetype i = 0; i < text.size(); ++i) {
        // Steps over the low half of a pair, which would otherwise be taken for a lone surrogate.
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
        else if (text.at(i).isSurrogate())
            return std::nullopt;
    }
    return text;
}

// Doubling the backslash keeps the output unambiguous: a line break prints as \n, a backslash
// followed by the letter n as \\n. One pass over the source means that added backslashes are not
// escaped again.
QString PrintedText(const QString &text)
{
    QString printed;
    printed.reserve(text.size());
    for (const QChar c : text) {
        if (c == QLatin1Char('\\'))
            printed += QLatin1String("\\\\");
        else if (c == QLatin1Char('\n'))
            printed += QLatin1String("\\n");
        else if (c == QLatin1Char('"'))
            printed += QLatin1String("\\\"");
        else
            printed += c;
    }
    return printed;
}

} // namespace compiled
