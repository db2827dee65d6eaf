#pragma once

#include <QString>

#include <optional>

// The "hh:mm:ss" text of a duration: hours, minutes and seconds, two digits
// each, the hours counted within a day (a longer duration wraps).
QString ClockText(qint64 milliseconds);

// The time left when position of total items took elapsed milliseconds and
// every item takes as long as the average so far; none before the first
// item has been done.
std::optional<qint64> EstimateTimeLeft(qint64 elapsedMilliseconds, int position, int total);
