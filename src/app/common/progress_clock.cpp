/*
 * Formats durations as clock text and estimates the time left from the average so far.
 */
#include "common/progress_clock.h"

QString ClockText(qint64 milliseconds)
{
    const qint64 seconds = (milliseconds < 0 ? 0 : milliseconds / 1000) % (24 * 60 * 60);
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
        .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

std::optional<qint64> EstimateTimeLeft(qint64 elapsedMilliseconds, int position, int total)
{
    if (position <= 0 || total <= 0)
        return std::nullopt;
    // Multiplying before dividing keeps precision: 3 of 4 in 1000 ms leaves 333 ms.
    return elapsedMilliseconds * (total - position) / position;
}
