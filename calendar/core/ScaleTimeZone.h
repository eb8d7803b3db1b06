// The zone of the day view's second time scale: the stored zone block, and its clock's distance from UTC on a day.
#pragma once
#include "CalendarTime.h"

#include <optional>
#include <vector>

namespace cal {

// When a zone changes between standard and daylight time: in a year-less rule the week-th (1-4,
// or 5 for the last) weekday of the month; otherwise that date of the month.
struct ZoneChange {
    int year = 0;
    int month = 0;      // 0: the zone keeps standard time all year
    int weekday = 0;    // 0 Sunday .. 6 Saturday
    int day = 0;        // the week (year-less rule) or the day of the month
    int hour = 0;
    int minute = 0;
    bool operator==(const ZoneChange&) const = default;
};

// The zone as the block keeps it: UTC is local time plus the bias (minutes), plus the standard
// or the daylight bias.
struct ScaleTimeZone {
    int bias = 0;
    int standardBias = 0;
    int daylightBias = 0;
    ZoneChange standardDate;   // the change to standard time
    ZoneChange daylightDate;   // the change to daylight time
    bool operator==(const ScaleTimeZone&) const = default;
};

// Size of the stored block: bias, standard name, standard change, standard bias, daylight name,
// daylight change, daylight bias, little-endian.
constexpr std::size_t ScaleTimeZoneBlockSize = 172;

// Reads the stored block; nothing when it is too short or holds values no zone can have.
std::optional<ScaleTimeZone> read_scale_time_zone(const std::vector<unsigned char>& block);
std::vector<unsigned char> write_scale_time_zone(const ScaleTimeZone& zone);

// Whether the zone keeps daylight time at `t` (its own wall-clock time).
bool in_daylight_time(const ScaleTimeZone& zone, Minutes t);
// The zone's distance from UTC at noon of `day`, in minutes (positive east of Greenwich).
int utc_offset_on(const ScaleTimeZone& zone, Day day);

}  // namespace cal
