/*
 * Formats milliseconds since the epoch as local ISO 8601 time with milliseconds and a UTC offset.
 */
#include "model/TimeText.h"

#include <cstdio>
#include <ctime>

namespace vantel {

std::string IsoLocalTime(std::int64_t msSinceEpoch) {
    std::int64_t secs = msSinceEpoch / 1000, ms = msSinceEpoch % 1000;
    // Division truncates toward zero, so -1 ms gives secs 0, ms -1. This step turns it into secs
    // -1, ms 999.
    if (ms < 0) {
        ms += 1000;
        --secs;
    }
    const auto t = static_cast<std::time_t>(secs);
    std::tm tm{};
    localtime_r(&t, &tm);
    // The offset is in seconds east of UTC, e.g. 19800 prints "+05:30".
    const long offset = tm.tm_gmtoff;
    const long off = offset < 0 ? -offset : offset;
    char b[64];
    std::snprintf(b, sizeof b, "%04d-%02d-%02dT%02d:%02d:%02d.%03d%c%02ld:%02ld", tm.tm_year + 1900, tm.tm_mon + 1,
                  tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>(ms), offset < 0 ? '-' : '+',
                  off / 3600, off / 60 % 60);
    return b;
}

}  // namespace vantel
