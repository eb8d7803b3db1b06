// Which reminders are due, and dismissing or snoozing one, on any calendar store. Times are
// local wall-clock minutes; turning them into a wait is the caller's business.
#pragma once
#include "CalendarStore.h"
#include "CalendarValues.h"

#include <optional>
#include <string>
#include <vector>

namespace cal {

constexpr const char* SnoozedProperty = "*xtp*NextReminderTime_Snoozed";

// How far back and ahead of now reminders are looked for.
constexpr Minutes ReminderWindow = 14 * MinutesPerDay;

// The reminder state of one occurrence of a series, kept in its pattern's properties.
struct OccurrenceReminder {
    Minutes start = 0;   // the occurrence, by its own unchanged times
    Minutes end = 0;
    bool isReminder = true;
    std::optional<Minutes> snoozedUntil;
    bool operator==(const OccurrenceReminder&) const = default;
};
// Reads "*xtp*OccRMD_Count" and its indexed entries; entries that cannot be read are skipped.
std::vector<OccurrenceReminder> read_occurrence_reminders(const std::vector<CustomProperty>& properties);
// Replaces the occurrence entries among `properties` with `reminders`.
void write_occurrence_reminders(std::vector<CustomProperty>& properties, const std::vector<OccurrenceReminder>& reminders);

// When the event's reminder falls due: its snooze time when snoozed, else its start less the lead.
Minutes reminder_due_time(const CalendarEvent& event);

// Reminders due at `now` and not dismissed: single events and exceptions by their own state,
// occurrences by their pattern's entries. Of a series only its latest due occurrence reminds
// (older ones are over), besides occurrences snoozed until now or earlier.
std::vector<CalendarEvent> due_reminders(const CalendarStore& store, Minutes now);
// The earliest time after `now` at which a reminder falls due, within the window.
std::optional<Minutes> next_reminder_time(const CalendarStore& store, Minutes now);

StoreResult dismiss_reminder(CalendarStore& store, CalendarEvent event);
// Dismisses every reminder of `events` as one change of the store, which is told of it, and
// writes it, once: the events and fields changed are those that dismissing each in turn
// changes. None is dismissed when one cannot be; the result names why.
StoreResult dismiss_reminders(CalendarStore& store, const std::vector<CalendarEvent>& events);
StoreResult snooze_reminder(CalendarStore& store, CalendarEvent event, Minutes until);

}  // namespace cal
