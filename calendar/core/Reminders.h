// Which reminders are due, and dismissing or snoozing one, on any calendar store.
#pragma once
#include "CalendarStore.h"

#include <string>
#include <vector>

namespace cal {

constexpr const char* SnoozedProperty = "*xtp*NextReminderTime_Snoozed";

// Times as the calendar files write them: year, day, month order ("%Y-%d-%mT%H:%M:%S").
std::string format_stored_time(Minutes t);
// Reads "Y-D-M[TH:M[:S]]" or "H:M[:S]"; false for anything else.
bool parse_stored_time(const std::string& text, Minutes& out);

// When the event's reminder falls due: its snooze time when snoozed, else its start less the lead.
Minutes reminder_due_time(const CalendarEvent& event);

// Events with a reminder that is due at `now` and not yet dismissed, looking two weeks around now.
std::vector<CalendarEvent> due_reminders(const CalendarStore& store, Minutes now);

StoreResult dismiss_reminder(CalendarStore& store, CalendarEvent event);
StoreResult snooze_reminder(CalendarStore& store, CalendarEvent event, Minutes until);

}  // namespace cal
