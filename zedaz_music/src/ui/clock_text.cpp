#include "clock_text.h"

namespace zedaz {

QString clockText(qint64 ms)
{
    // Truncation towards zero, like whole minutes and seconds of a duration; a negative
    // duration keeps its sign on the minutes while the seconds stay within 0..59.
    const qint64 minutes = ms / 60000;
    qint64 seconds = (ms / 1000) % 60;
    if (seconds < 0)
        seconds += 60;
    return QString::number(minutes) + u':' + QString::number(seconds).rightJustified(2, u'0');
}

} // namespace zedaz
