/*
 * Turns text into byte keys whose plain byte order is the natural order, and compares two texts by
 * building both keys. Both public key functions end in the same byte loop, so a key made from
 * UTF-8 matches one made from text.
 */
#include "common/natural_compare.h"

#include <algorithm>
#include <cstring>

namespace {

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

QByteArray KeyOfBytes(QByteArrayView bytes)
{
    QByteArray key;
    key.reserve(bytes.size() + 8);
    qsizetype i = 0;
    while (i < bytes.size()) {
        const char c = bytes.at(i);
        if (!IsDigit(c)) {
            key += c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
            ++i;
            continue;
        }
        const qsizetype start = i;
        while (i < bytes.size() && IsDigit(bytes.at(i)))
            ++i;
        // A run that does not fit in 64 bits counts as 0.
        bool ok = false;
        const qint64 value = bytes.sliced(start, i - start).toLongLong(&ok);
        const quint64 number = ok ? quint64(value) : 0;
        // Fixed width with the highest byte first lets memcmp order numbers by value: 9 ends in 00
        // 09 and 10 in 00 0A. Leading zeros are lost, so "007" and "7" give equal keys.
        key += '0';
        for (int shift = 56; shift >= 0; shift -= 8)
            key += char((number >> shift) & 0xff);
    }
    return key;
}

} // namespace

QByteArray NaturalSortKey(const QString &text)
{
    return KeyOfBytes(text.toUtf8());
}

QByteArray NaturalSortKeyOfUtf8(QByteArrayView utf8)
{
    // Other bytes go through the text: reading drops a byte-order mark and replaces what is not UTF-8.
    if (std::any_of(utf8.begin(), utf8.end(), [](char c) { return uchar(c) >= 0x80; }))
        return NaturalSortKey(QString::fromUtf8(utf8));
    return KeyOfBytes(utf8);
}

int CompareNatural(const QString &a, const QString &b)
{
    const QByteArray x = NaturalSortKey(a);
    const QByteArray y = NaturalSortKey(b);
    // memcmp compares bytes as unsigned, so non-ASCII bytes sort after ASCII ones.
    const int order = std::memcmp(x.constData(), y.constData(), size_t(std::min(x.size(), y.size())));
    if (order != 0)
        return order < 0 ? -1 : 1;
    return x.size() == y.size() ? 0 : (x.size() < y.size() ? -1 : 1);
}
