#include "capture/LocalClock.h"

#include <algorithm>
#include <ctime>

namespace LocalClock {

Reading now()
{
    thread_local time_t cachedSecond = -1;
    thread_local Reading cachedStart;

    timespec clock {};
    // The coarse clock is read without a system call; its few milliseconds of
    // resolution are plenty for a packet's time stamp.
    clock_gettime(CLOCK_REALTIME_COARSE, &clock);
    if (clock.tv_sec != cachedSecond) {
        tm local {};
        localtime_r(&clock.tv_sec, &local);
        cachedStart.date = QDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
        // A leap second (tm_sec 60) is shown as the last ordinary second.
        cachedStart.time = QTime(local.tm_hour, local.tm_min, std::min(local.tm_sec, 59));
        cachedSecond = clock.tv_sec;
    }
    return {cachedStart.date, cachedStart.time.addMSecs(int(clock.tv_nsec / 1000000))};
}

} // namespace LocalClock
