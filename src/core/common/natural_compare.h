#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// The natural text order of every sortable list: -1, 0 or 1. Runs of digits
// compare as numbers ("file9" before "file10"), ASCII letters without case.
int CompareNatural(const QString &a, const QString &b);

// The bytes that CompareNatural compares: two texts are in natural order exactly when
// their keys are in byte order (memcmp, the shorter first on a tie), so that a sort
// outside C++ (an SQL ORDER BY) orders as the lists on screen do. Each ASCII letter is
// lowered; a run of digits becomes '0' and its value in 8 big-endian bytes ('0' sorts
// between the bytes before and after the digits, as the run's first digit would).
QByteArray NaturalSortKey(const QString &text);
// The key of QString::fromUtf8(utf8), without the text when it is all ASCII.
QByteArray NaturalSortKeyOfUtf8(QByteArrayView utf8);
