#pragma once

#include <QString>

// The natural text order of every sortable list: -1, 0 or 1. Runs of digits
// compare as numbers ("file9" before "file10"), ASCII letters without case.
int CompareNatural(const QString &a, const QString &b);
