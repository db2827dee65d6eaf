/*
 * Builds SQL text from values by plain string replacement, with one function that doubles quotes
 * and one that writes backslash escapes.
 */
#include "common/sql_quoting.h"

QString QuoteSql(const QString &text)
{
    // Inner quotes are doubled before the outer pair is added, which must stay single: it's
    // becomes 'it''s'.
    QString quoted = text;
    quoted.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

QString EscapeSql(const QString &text)
{
    QString s = text;
    // The backslash first, so that the backslashes added below are not doubled.
    s.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    s.replace(QLatin1Char('\''), QLatin1String("\\'"));
    s.replace(QLatin1Char('"'), QLatin1String("\\\""));
    s.replace(QChar(0), QLatin1String("\\0"));
    s.replace(QLatin1Char('\n'), QLatin1String("\\n"));
    s.replace(QLatin1Char('\r'), QLatin1String("\\r"));
    s.replace(QChar(26), QLatin1String("\\Z"));
    return s;
}

QString SqlLiteral(const QVariant &value)
{
    return QuoteSql(EscapeSql(value.toString()));
}
