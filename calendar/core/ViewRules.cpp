// The calendar view's rules.
#include "ViewRules.h"

#include <algorithm>

namespace cal {

int interval_minutes(double days)
{
    // Half a second as a fraction of a day. Without it, 1/48 day times 1440 can come out as
    // 29.999... and truncate to 29; with it, the product is about 30.008 and truncates to 30.
    const double halfSecond = 0.5 / 86400.0;
    return static_cast<int>((days + (days < 0 ? -halfSecond : halfSecond)) * 1440.0);
}

int popup_checked_scale(int m)
{
    if (m >= 60) return 60;
    if (m >= 30) return 30;
    if (m >= 15) return 15;
    if (m >= 10) return 10;
    if (m >= 6) return 6;
    // Only an interval of exactly 5 checks the 5 item; 7 to 9 check 6, and 45 checks 30.
    if (m == 5) return 5;
    return 0;
}

ItemState scale_item_state(bool hasActiveView, ViewType active, int intervalMinutes, int itemMinutes)
{
    if (!hasActiveView || !is_day_view(active))
        return {};
    // The item's minutes are compared with the interval after the same days-to-minutes rounding
    // that a day-valued interval gets; outside day views both flags stay false.
    return {true, interval_minutes(intervalMinutes / 1440.0) == itemMinutes};
}

ItemState view_item_state(bool hasActiveView, ViewType active, ViewType item)
{
    // View items are always enabled; with no active view, none is checked.
    return {true, hasActiveView && active == item};
}

namespace {
void set_glyph(std::vector<int>& icons, int id, bool present)
{
    auto it = std::find(icons.begin(), icons.end(), id);
    // The id is added only when it is missing; with `present` false, every copy is removed.
    if (present && it == icons.end())
        icons.push_back(id);
    else if (!present)
        icons.erase(std::remove(icons.begin(), icons.end(), id), icons.end());
}
}  // namespace

void apply_glyph_rule(CalendarEvent& event)
{
    set_glyph(event.customIcons, ReminderGlyph, event.reminder);
    set_glyph(event.customIcons, MeetingGlyph, event.meeting);
    set_glyph(event.customIcons, PrivateGlyph, false);
}

bool struck_out_subject(const std::string& subject) { return !subject.empty() && subject[0] == '*'; }

bool is_tuesday(Day day) { return weekday(day) == 2; }

Day week_start(Day day, int firstDayOfWeek)
{
    // Days 1 to 7 (1 Sunday) become 0 to 6, and out-of-range values are clamped. For a Wednesday
    // (3) with a Monday start (1), (3 - 1 + 7) % 7 = 2 steps back to Monday.
    const int first = std::clamp(firstDayOfWeek, 1, 7) - 1;   // 0 Sunday
    return day - ((weekday(day) - first + 7) % 7);
}

int month_first_day_of_week(const CalendarOptions& options)
{
    const int first = std::clamp(options.firstDayOfWeek, 1, 7);
    return options.monthViewCompressWeekendDays && first == 1 ? 2 : first;
}

CellTimes cell_times(const CalendarEvent& e, Day day, ViewType type, const CalendarOptions& o)
{
    CellTimes t;
    if (type != ViewType::Week && type != ViewType::Month)
        return t;
    const bool month = type == ViewType::Month;
    const bool showEnd = month ? o.monthViewShowEndDate : o.weekViewShowEndDate;
    t.clocks = month ? o.monthViewShowTimeAsClocks : o.weekViewShowTimeAsClocks;
    // The day of the last minute is used, so an event ending at midnight ends on the day before; a
    // zero-length event counts on its start day.
    const Day lastDay = day_of(std::max(e.start, e.end - 1));
    if (e.allDay) {
        if (showEnd && lastDay > day)
            t.endDay = lastDay;
        return t;
    }
    if (day_of(e.start) == day)
        t.start = e.start;
    if (!showEnd)
        return t;
    if (lastDay <= day)
        t.end = e.end;
    else {
        t.endDay = lastDay;
        // An event that ends at midnight shows only its last day, without an end time.
        if (minute_of_day(e.end) != 0)
            t.end = e.end;
    }
    return t;
}

DayRange shown_days(ViewType type, Day anchor, const CalendarOptions& options)
{
    switch (type) {
    case ViewType::Day:
        return {anchor, 1};
    case ViewType::WorkWeek: {
        const Day start = week_start(anchor, options.firstDayOfWeek);
        Day first = -1;
        int count = 0;
        // The range runs from the first to the last work day of the week, with the non-work days
        // between them included: a mask of Monday and Wednesday gives three days.
        for (int i = 0; i < 7; ++i)
            if ((options.workWeekMask >> weekday(start + i)) & 1) {
                if (count == 0)
                    first = start + i;
                count = static_cast<int>(start + i - first) + 1;
            }
        // With no work day in the mask, the anchor is shown alone.
        if (count == 0)
            return {anchor, 1};
        return {first, count};
    }
    case ViewType::Week:
        return {week_start(anchor, options.firstDayOfWeek), 7};
    case ViewType::Month: {
        const Date d = date_from_day(anchor);
        const Day first = day_from_date(d.year, d.month, 1);
        const Day last = first + days_in_month(d.year, d.month) - 1;
        const Day start = week_start(first, month_first_day_of_week(options));
        // The range ends one week past the start of the week that holds the month's last day. A
        // 30-day month starting on a Saturday, with Sunday-first weeks, runs from 6 days before
        // the 1st to the week after the 30th: 42 days.
        const Day end = week_start(last, month_first_day_of_week(options)) + 7;
        return {start, static_cast<int>(end - start)};
    }
    }
    return {anchor, 1};
}

}  // namespace cal
