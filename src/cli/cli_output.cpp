#include "cli_output.h"

#include "cli_command.h"
#include "common/text.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>

QString TsvField(QString text)
{
    // One row per line and one field per tab, whatever a label contains; no
    // other control character reaches the terminal raw.
    if (!text.contains(QLatin1Char('\t')) && !text.contains(QLatin1Char('\r')) && !text.contains(QLatin1Char('\n')))
        return EscapeControlText(text);
    text.replace(QLatin1Char('\t'), QLatin1Char(' '));
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return EscapeControlText(text);
}

QString JsonString(const QString &text)
{
    // A one-element array serialises the string with JSON's escapes; strip the brackets.
    const QByteArray doc = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    const QString json = QString::fromUtf8(doc.mid(1, doc.size() - 2));
    // JSON escapes C0 itself; DEL and C1 get \u escapes too, which read back the same.
    QString out;
    out.reserve(json.size());
    for (const QChar c : json) {
        if (c.unicode() >= 0x7F && c.unicode() <= 0x9F)
            out += QStringLiteral("\\u00") + QString::number(c.unicode(), 16);
        else
            out += c;
    }
    return out;
}

int WorkerExitCode(const WorkerEnd &end, const char *what, QTextStream &err)
{
    if (!end.error.isEmpty()) {
        WriteError(err, end.error);
        return CliFailed;
    }
    if (end.interrupted) {
        err << "quillbox-cli: " << what << " cancelled\n";
        return CliCancelled;
    }
    return CliOk;
}
