#include "common/natural_compare.h"

#include <QByteArray>

int CompareNatural(const QString &a, const QString &b)
{
    const auto lower = [](const QString &text) {
        QByteArray bytes = text.toUtf8();
        for (char &c : bytes)
            if (c >= 'A' && c <= 'Z')
                c = char(c - 'A' + 'a');
        return bytes;
    };
    const QByteArray x = lower(a);
    const QByteArray y = lower(b);
    if (x == y)
        return 0;
    if (x.isEmpty() || y.isEmpty())
        return x.size() < y.size() ? -1 : 1;
    const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    // A run that does not fit in 64 bits counts as 0.
    const auto number = [&](const QByteArray &s, qsizetype &i) {
        const qsizetype start = i;
        while (i < s.size() && isDigit(s.at(i)))
            ++i;
        bool ok = false;
        const qint64 value = s.mid(start, i - start).toLongLong(&ok);
        return ok ? value : 0;
    };
    qsizetype i = 0, j = 0;
    while (i < x.size() && j < y.size()) {
        if (isDigit(x.at(i)) && isDigit(y.at(j))) {
            const qint64 m = number(x, i);
            const qint64 n = number(y, j);
            if (m != n)
                return m < n ? -1 : 1;
            continue;
        }
        const auto c = static_cast<unsigned char>(x.at(i));
        const auto d = static_cast<unsigned char>(y.at(j));
        if (c != d)
            return c < d ? -1 : 1;
        ++i;
        ++j;
    }
    if (i < x.size())
        return 1;
    if (j < y.size())
        return -1;
    return 0;
}
