// Reminder due times kept in the event's snooze property; dismissal clears the event's reminder.
#include "Reminders.h"

#include <algorithm>

namespace cal {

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
