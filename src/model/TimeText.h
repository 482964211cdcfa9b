#pragma once
// Times as the program writes them into records and files.
#include <cstdint>
#include <string>

namespace vantel {

// ms since the epoch as ISO 8601 local time with milliseconds and the offset
// from UTC ("2026-12-13T14:05:01.234+01:00"), so records from different
// machines or either side of a change of daylight saving time still order.
std::string IsoLocalTime(std::int64_t msSinceEpoch);

}  // namespace vantel
