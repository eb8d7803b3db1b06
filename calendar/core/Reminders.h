// Which reminders are due, and dismissing or snoozing one, on any calendar store.
#pragma once
#include "CalendarStore.h"
#include "CalendarValues.h"

#include <string>
#include <vector>

namespace cal {

constexpr const char* SnoozedProperty = "*xtp*NextReminderTime_Snoozed";

// When the event's reminder falls due: its snooze time when snoozed, else its start less the lead.
Minutes reminder_due_time(const CalendarEvent& event);

// Events with a reminder that is due at `now` and not yet dismissed, looking two weeks around now.
std::vector<CalendarEvent> due_reminders(const CalendarStore& store, Minutes now);

StoreResult dismiss_reminder(CalendarStore& store, CalendarEvent event);
StoreResult snooze_reminder(CalendarStore& store, CalendarEvent event, Minutes until);

}  // namespace cal
