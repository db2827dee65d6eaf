#pragma once

// The pieces that compiled XML files and resource tables share: chunks of
// little-endian fields and string pools. Every read is checked against the
// bytes given; a reader that meets something it cannot be sure of says so
// rather than guess, so that its caller can ask aapt instead.

#include <QByteArrayView>
#include <QString>

#include <optional>

namespace compiled {

inline constexpr quint32 NoIndex = 0xFFFFFFFFu;

// The chunk type of a string pool, in compiled XML files and resource tables alike.
inline constexpr quint16 StringPoolChunk = 0x0001;

// A span of the bytes; reads past its end give nothing.
class Bytes
{
public:
    Bytes() = default;
    explicit Bytes(QByteArrayView bytes) : m_bytes(bytes) {}

    qsizetype Size() const { return m_bytes.size(); }
    bool Has(qint64 at, qint64 length) const { return at >= 0 && length >= 0 && at <= m_bytes.size() - length; }
    std::optional<quint8> U8(qint64 at) const;
    std::optional<quint16> U16(qint64 at) const;
    std::optional<quint32> U32(qint64 at) const;
    // length bytes from at; an empty span when they are not all there.
    Bytes Sub(qint64 at, qint64 length) const;
    QByteArrayView View() const { return m_bytes; }

private:
    QByteArrayView m_bytes;
};

// The header of a chunk at the start of bytes, checked as the platform checks
// it: header and size 4-aligned, the header within the chunk, the chunk within
// the bytes, the header at least minHeader long.
struct Chunk
{
    quint16 Type = 0;
    quint16 HeaderSize = 0;
    quint32 Size = 0;
    Bytes Body;   // the whole chunk, header included
};
std::optional<Chunk> ReadChunk(const Bytes &bytes, qint64 at, quint16 minHeader);

// A string pool chunk, UTF-8 or UTF-16.
class StringPool
{
public:
    // None when the pool breaks a rule the platform's reader checks.
    static std::optional<StringPool> Read(const Chunk &chunk);

    quint32 Count() const { return m_count; }
    bool IsUtf8() const { return m_utf8; }
    // The string as the platform's reader hands it out, up to its first NUL;
    // none when index is out of range or the string is not well formed (its
    // lengths, its terminator, its encoding). With utf16Length the length a
    // UTF-8 string gives for its UTF-16 form is checked too, as a reader that
    // turns it into UTF-16 does.
    std::optional<QString> At(quint32 index, bool utf16Length) const;

private:
    Bytes m_chunk;
    quint32 m_count = 0;
    quint32 m_entries = 0;  // where the strings' offsets start
    quint32 m_stringsStart = 0;
    qint64 m_poolUnits = 0; // in characters of the encoding
    bool m_utf8 = false;
};

// Text as aapt prints a string value: backslashes, newlines and quotes escaped.
QString PrintedText(const QString &text);

} // namespace compiled
