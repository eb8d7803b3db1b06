// Naive local wall-clock times as whole minutes since 1970-01-01 00:00, and civil-date arithmetic.
#pragma once
#include <cstdint>

namespace cal {

using Minutes = std::int64_t;   // a point in time or a span, in minutes
using Day = std::int64_t;       // days since 1970-01-01

constexpr Minutes MinutesPerDay = 1440;

struct Date {
    int year = 1970;
    int month = 1;   // 1..12
    int day = 1;     // 1..31
    bool operator==(const Date&) const = default;
};

// A time to the second, for the times an event keeps of itself (when it was made and last
// changed): the views reckon in whole minutes, but the seconds a store holds are written back as
// they were read. A time set from a minute has no seconds.
struct Timestamp {
    Minutes minute = 0;
    int second = 0;   // 0..59
    Timestamp() = default;
    Timestamp(Minutes m, int s = 0) : minute(m), second(s) {}
    bool operator==(const Timestamp&) const = default;
};

bool is_leap_year(int year);
int days_in_month(int year, int month);
Day day_from_date(int year, int month, int day);
Date date_from_day(Day day);
// 0 Sunday .. 6 Saturday.
int weekday(Day day);

inline Day day_of(Minutes t) { return t >= 0 ? t / MinutesPerDay : -((-t + MinutesPerDay - 1) / MinutesPerDay); }
inline int minute_of_day(Minutes t) { return static_cast<int>(t - day_of(t) * MinutesPerDay); }
inline Minutes start_of(Day d) { return d * MinutesPerDay; }
inline Minutes at(int year, int month, int day, int hour = 0, int minute = 0)
{
    return start_of(day_from_date(year, month, day)) + hour * 60 + minute;
}
// Months since year 0, for stepping by months.
inline int month_index(int year, int month) { return year * 12 + (month - 1); }

}  // namespace cal
