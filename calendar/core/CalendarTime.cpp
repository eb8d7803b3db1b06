// Civil calendar arithmetic on day numbers (proleptic Gregorian).
#include "CalendarTime.h"

namespace cal {

// 1900 is not a leap year, 2000 is.
bool is_leap_year(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int days_in_month(int year, int month)
{
    static constexpr int lengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month == 2 && is_leap_year(year))
        return 29;
    return lengths[(month - 1) % 12];
}

Day day_from_date(int y, int m, int d)
{
    // Years are counted from March so that the leap day ends the year; an era is a 400-year cycle
    // of 146097 days, and 719468 is the count from 0000-03-01 to 1970-01-01. For 1970-01-01: y
    // 1969, era 4, yoe 369, doy 306, doe 135080, which gives 0.
    y -= m <= 2;
    const Day era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<Day>(doe) - 719468;
}

Date date_from_day(Day z)
{
    // The inverse of day_from_date: day 0 gives doe 135080, yoe 369, doy 306, mp 10, so month 1,
    // day 1, year 1969 + 1.
    z += 719468;
    const Day era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const Day y = static_cast<Day>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    return Date{static_cast<int>(y + (m <= 2)), static_cast<int>(m), static_cast<int>(d)};
}

int weekday(Day day)
{
    // 1970-01-01 was a Thursday.
    return static_cast<int>(((day + 4) % 7 + 7) % 7);
}

}  // namespace cal
