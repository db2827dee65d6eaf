/*
 * Declares the helpers that write values into SQL text.
 */
#pragma once

#include <QString>
#include <QVariant>

QString QuoteSql(const QString &text);
QString EscapeSql(const QString &text);
QString SqlLiteral(const QVariant &value);
