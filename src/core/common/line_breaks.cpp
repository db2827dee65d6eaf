/*
 * Joins message lines with CR LF and turns such text back into forms for widgets and single-line
 * output. The functions share no state, and each returns a new string.
 */
#include "common/line_breaks.h"

namespace {

// A local literal, not a global: constant texts of other files are joined during static initialisation.
constexpr QStringView CrLf = u"\r\n";

} // namespace

QString JoinLines(std::initializer_list<QStringView> lines)
{
    QString text;
    bool first = true;
    for (const QStringView line : lines) {
        // A flag rather than a test for empty text, so an empty first line still gets its break.
        if (!first)
            text += CrLf;
        text += line;
        first = false;
    }
    return text;
}

QString JoinLines(const QStringList &lines)
{
    return lines.join(CrLf.toString());
}

QString ShownLines(QString text)
{
    return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

QString OneLine(const QString &text)
{
    QString line;
    line.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != u'\r' && c != u'\n') {
            line += c;
            continue;
        }
        if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n')
            ++i;
        // A run of breaks gives one space: "a\r\n\r\nb" becomes "a b".
        if (!line.endsWith(u' '))
            line += u' ';
    }
    return line;
}
