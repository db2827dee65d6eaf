/*
 * Turns raw bytes into lines and UTF-16 text into escaped text or UTF-8 output. The three
 * appenders share one loop: AppendPlain copies a run of characters that need no care, then the
 * loop body deals with the single character that stopped it, escaping it or passing it to
 * AppendCharacter. They differ in what counts as plain and what is escaped. They only add to the
 * caller's buffer, so a row can be built from several calls without temporary strings.
 */
#include "common/text.h"

#include <algorithm>

QList<QByteArray> SplitByteLines(const QByteArray &bytes)
{
    QList<QByteArray> lines;
    qsizetype start = 0;
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char c = bytes.at(i);
        if (c != '\r' && c != '\n')
            continue;
        // Two breaks in a row give an empty line here: "a\n\nb" becomes "a", "", "b".
        lines << bytes.mid(start, i - start);
        // CR LF counts as one break; without this skip its LF would end another, empty line.
        if (c == '\r' && i + 1 < n && bytes.at(i + 1) == '\n')
            ++i;
        start = i + 1;
    }
    // After a final break start equals n, as it does for empty input, so nothing is added.
    if (start < n)
        lines << bytes.mid(start);
    return lines;
}

QStringList SplitTextLines(const QByteArray &bytes)
{
    QStringList lines;
    // Splitting before decoding cuts no character: the bytes of CR and LF never occur inside a
    // multi-byte UTF-8 sequence.
    for (const QByteArray &line : SplitByteLines(bytes))
        lines << QString::fromUtf8(line);
    return lines;
}

QString EscapeControlText(const QString &text)
{
    const auto isControl = [](QChar c) {
        const char16_t u = c.unicode();
        return u < 0x20 || (u >= 0x7F && u <= 0x9F);
    };
    // Most texts have nothing to escape: they are handed back as they are, without a copy.
    if (std::none_of(text.cbegin(), text.cend(), isControl))
        return text;
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // C0, DEL and C1: a terminal acts on them (ESC starts a command, 0x9B too).
        if (u < 0x20 || (u >= 0x7F && u <= 0x9F))
            out += QStringLiteral("\\x") + QString::number(uint(u), 16).toUpper().rightJustified(2, QLatin1Char('0'));
        else
            out += c;
    }
    return out;
}

namespace {

bool IsControl(char16_t u)
{
    return u < 0x20 || (u >= 0x7F && u <= 0x9F);
}

// The value must be 0 to 15; callers shift or mask it to four bits first.
char HexDigit(uint value, bool upper)
{
    return char(value < 10 ? '0' + value : (upper ? 'A' : 'a') + value - 10);
}

// One character (the code unit at i, with the next one for a surrogate pair) as UTF-8;
// moves i past it.
void AppendCharacter(QByteArray &out, QStringView text, qsizetype &i)
{
    const char16_t u = text[i].unicode();
    ++i;
    if (u < 0x80) {
        out += char(u);
    } else if (u < 0x800) {
        out += char(0xC0 | (u >> 6));
        out += char(0x80 | (u & 0x3F));
    } else if (QChar::isHighSurrogate(u) && i < text.size() && text[i].isLowSurrogate()) {
        // i is already at the low half here. D83D DE00 gives U+1F600, written as F0 9F 98 80.
        const char32_t c = QChar::surrogateToUcs4(u, text[i].unicode());
        ++i;
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        const char16_t v = QChar::isSurrogate(u) ? char16_t(QChar::ReplacementCharacter) : u;
        out += char(0xE0 | (v >> 12));
        out += char(0x80 | ((v >> 6) & 0x3F));
        out += char(0x80 | (v & 0x3F));
    }
}

} // namespace

namespace {

// Appends the leading characters of text that need no care (printable ASCII, by plain),
// all at once, and tells how many there were: a list writes mostly such text.
template <typename Plain>
qsizetype AppendPlain(QByteArray &out, QStringView text, Plain plain)
{
    // Grows out for the whole rest, one byte per unit, and trims it afterwards. So plain may
    // accept only units below 0x80; a larger one would be cut to its low byte.
    const qsizetype start = out.size();
    out.resize(start + text.size());
    char *to = out.data() + start;
    qsizetype i = 0;
    for (; i < text.size(); ++i) {
        const char16_t u = text[i].unicode();
        if (!plain(u))
            break;
        to[i] = char(u);
    }
    // Drops the unwritten bytes behind the run, so the next append follows it directly.
    if (i < text.size())
        out.resize(start + i);
    return i;
}

bool IsPrintableAscii(char16_t u)
{
    return u >= 0x20 && u < 0x7F;
}

} // namespace

void AppendUtf8(QByteArray &out, QStringView text)
{
    const auto plain = [](char16_t u) { return u < 0x80; };
    // The condition itself moves i past the plain run; the body must consume at least one unit or
    // the loop never ends.
    for (qsizetype i = 0; (i += AppendPlain(out, text.sliced(i), plain)) < text.size();)
        AppendCharacter(out, text, i);
}

void AppendTsvField(QByteArray &out, QStringView text)
{
    for (qsizetype i = 0; (i += AppendPlain(out, text.sliced(i), IsPrintableAscii)) < text.size();) {
        const char16_t u = text[i].unicode();
        if (u == u'\t' || u == u'\r' || u == u'\n') {
            // One space per unit, so CR LF becomes two.
            out += ' ';
            ++i;
        } else if (IsControl(u)) {
            out += "\\x";
            // Control characters end at 0x9F, so two digits suffice: 0x9B gives 9 and B.
            out += HexDigit(u >> 4, true);
            out += HexDigit(u & 0xF, true);
            ++i;
        } else {
            AppendCharacter(out, text, i);
        }
    }
}

void AppendJsonString(QByteArray &out, QStringView text)
{
    out += '"';
    const auto plain = [](char16_t u) { return IsPrintableAscii(u) && u != u'"' && u != u'\\'; };
    for (qsizetype i = 0; (i += AppendPlain(out, text.sliced(i), plain)) < text.size();) {
        const char16_t u = text[i].unicode();
        const char *escape = nullptr;
        switch (u) {
        case u'"': escape = "\\\""; break;
        case u'\\': escape = "\\\\"; break;
        case u'\b': escape = "\\b"; break;
        case u'\f': escape = "\\f"; break;
        case u'\n': escape = "\\n"; break;
        case u'\r': escape = "\\r"; break;
        case u'\t': escape = "\\t"; break;
        default: break;
        }
        // Tested before AppendCharacter, which would replace the lone half with U+FFFD and lose
        // its value. A low half met here is unpaired, since a pair is consumed whole.
        const bool lone = QChar::isSurrogate(u)
            && !(QChar::isHighSurrogate(u) && i + 1 < text.size() && text[i + 1].isLowSurrogate());
        // Comes before the control test, because \n and its like are control characters too and
        // would otherwise get the long form.
        if (escape) {
            out += escape;
            ++i;
        } else if (IsControl(u) || lone) {
            out += "\\u";
            for (int shift = 12; shift >= 0; shift -= 4)
                out += HexDigit((u >> shift) & 0xF, false);
            ++i;
        } else {
            AppendCharacter(out, text, i);
        }
    }
    out += '"';
}
