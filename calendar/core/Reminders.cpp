// Reminder due times kept in the event's snooze property; dismissal clears the event's reminder.
#include "Reminders.h"

#include <algorithm>
#include <cstdio>

namespace cal {

std::string format_stored_time(Minutes t)
{
    const Date d = date_from_day(day_of(t));
    const int m = minute_of_day(t);
    char buf[40];
    std::snprintf(buf, sizeof buf, "%d-%d-%dT%d:%d:%d", d.year, d.day, d.month, m / 60, m % 60, 0);
    return buf;
}

bool parse_stored_time(const std::string& text, Minutes& out)
{
    unsigned short v[6] = {0, 0, 0, 0, 0, 0};
    const int n = std::sscanf(text.c_str(), "%hu-%hu-%huT%hu:%hu:%hu", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5]);
    if (n == 3 || n == 5 || n == 6) {
        if (v[2] < 1 || v[2] > 12 || v[1] < 1 || v[1] > days_in_month(v[0], v[2]) || v[3] > 23 || v[4] > 59)
            return false;
        out = at(v[0], v[2], v[1], v[3], v[4]);
        return true;
    }
    const int t = std::sscanf(text.c_str(), "%hu:%hu:%hu", &v[0], &v[1], &v[2]);
    if (t >= 2 && v[0] <= 23 && v[1] <= 59) {
        out = v[0] * 60 + v[1];
        return true;
    }
    return false;
}

Minutes reminder_due_time(const CalendarEvent& event)
{
    for (const CustomProperty& p : event.properties)
        if (p.name == SnoozedProperty) {
            Minutes t = 0;
            if (parse_stored_time(p.value, t))
                return t;
        }
    return event.start - event.reminderMinutes;
}

std::vector<CalendarEvent> due_reminders(const CalendarStore& store, Minutes now)
{
    constexpr Minutes Window = 14 * MinutesPerDay;
    std::vector<CalendarEvent> out;
    for (CalendarEvent& e : store.events(now - Window, now + Window))
        if (e.reminder && reminder_due_time(e) <= now)
            out.push_back(std::move(e));
    return out;
}

StoreResult dismiss_reminder(CalendarStore& store, CalendarEvent event)
{
    event.reminder = false;
    std::erase_if(event.properties, [](const CustomProperty& p) { return p.name == SnoozedProperty; });
    return store.changeEvent(event);
}

StoreResult snooze_reminder(CalendarStore& store, CalendarEvent event, Minutes until)
{
    std::erase_if(event.properties, [](const CustomProperty& p) { return p.name == SnoozedProperty; });
    event.properties.push_back({SnoozedProperty, format_stored_time(until), 7});
    return store.changeEvent(event);
}

}  // namespace cal
