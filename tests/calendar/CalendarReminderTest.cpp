// Reminders of occurrences: their state in the pattern's properties, one reminder per series,
// and what dismissing and snoozing store; Dismiss All in the XML file.
#include "CalendarStoreFactory.h"
#include "CalendarXml.h"
#include "DueRemindersCalendar.h"
#include "MemoryProvider.h"
#include "Reminders.h"
#include "TempDir.h"
#include "XmlCalendarStore.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace cal;

namespace {

// A daily series at 10:00 from Monday 4 March 2024 with a 15-minute reminder.
StoredEvent daily_series(MemoryProvider& store)
{
    StoredEvent s;
    s.event.subject = "stand-up";
    s.event.start = at(2024, 3, 4, 10);
    s.event.end = at(2024, 3, 4, 10, 15);
    s.event.reminder = true;
    s.event.reminderMinutes = 15;
    s.pattern = RecurrencePattern::daily(1).startingOn(day_of(at(2024, 3, 4)));
    s.pattern->startTime = 10 * 60;
    s.pattern->durationMinutes = 15;
    EXPECT_TRUE(store.addEvent(s).ok);
    return s;
}

std::vector<Minutes> starts(const std::vector<CalendarEvent>& events)
{
    std::vector<Minutes> out;
    for (const CalendarEvent& e : events)
        out.push_back(e.start);
    return out;
}

}  // namespace

TEST(OccurrenceReminders, OnlyTheLatestDueOccurrenceOfASeriesReminds)
{
    MemoryProvider store;
    daily_series(store);
    EXPECT_TRUE(due_reminders(store, at(2024, 3, 4, 9, 44)).empty());
    EXPECT_EQ(starts(due_reminders(store, at(2024, 3, 4, 9, 45))), std::vector<Minutes>{at(2024, 3, 4, 10)});
    // Three days later the earlier days are over: only Thursday's reminds.
    EXPECT_EQ(starts(due_reminders(store, at(2024, 3, 7, 9, 50))), std::vector<Minutes>{at(2024, 3, 7, 10)});
    EXPECT_EQ(next_reminder_time(store, at(2024, 3, 7, 9, 50)), at(2024, 3, 8, 9, 45));
}

TEST(OccurrenceReminders, DismissAndSnoozeAreKeptInThePattern)
{
    MemoryProvider store;
    const StoredEvent series = daily_series(store);
    auto due = due_reminders(store, at(2024, 3, 5, 9, 50));
    ASSERT_EQ(due.size(), 1u);
    ASSERT_EQ(due[0].state, RecurrenceState::Occurrence);
    ASSERT_TRUE(snooze_reminder(store, due[0], at(2024, 3, 5, 10, 5)).ok);

    // No exception was made: the state sits in the pattern's properties, by name.
    std::optional<StoredEvent> stored = store.storedEvent(series.event.id);
    ASSERT_TRUE(stored && stored->pattern);
    EXPECT_TRUE(stored->pattern->exceptions.empty());
    const std::vector<CustomProperty> expected = {
        {"*xtp*OccRMD_Count", "1", 3},
        {"*xtp*OccRMD_Start[0]", "2024-05-03T10:00:00", 7},
        {"*xtp*OccRMD_End[0]", "2024-05-03T10:15:00", 7},
        {"*xtp*OccRMD_IsReminder[0]", "1", 11},
        {"*xtp*OccRMD_NextReminderTime_Snoozed[0]", "2024-05-03T10:05:00", 7},
    };
    EXPECT_EQ(stored->pattern->properties, expected);
    EXPECT_TRUE(due_reminders(store, at(2024, 3, 5, 10, 4)).empty());
    EXPECT_EQ(next_reminder_time(store, at(2024, 3, 5, 10, 4)), at(2024, 3, 5, 10, 5));
    due = due_reminders(store, at(2024, 3, 5, 10, 5));
    ASSERT_EQ(due.size(), 1u);

    ASSERT_TRUE(dismiss_reminder(store, due[0]).ok);
    EXPECT_TRUE(due_reminders(store, at(2024, 3, 5, 10, 30)).empty());
    // The next day reminds again, and the state read back from the file is the same.
    EXPECT_EQ(starts(due_reminders(store, at(2024, 3, 6, 9, 45))), std::vector<Minutes>{at(2024, 3, 6, 10)});
    stored = store.storedEvent(series.event.id);
    const std::vector<OccurrenceReminder> entries = read_occurrence_reminders(stored->pattern->properties);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_FALSE(entries[0].isReminder);
    EXPECT_FALSE(entries[0].snoozedUntil);
    CalendarDocument doc;
    doc.events.push_back(*stored);
    CalendarDocument back;
    ASSERT_TRUE(decode_calendar_xml(encode_calendar_xml(doc), back).ok);
    EXPECT_EQ(read_occurrence_reminders(back.events[0].pattern->properties), entries);
}

TEST(OccurrenceReminders, AMovedOccurrenceRemindsByItsOwnState)
{
    MemoryProvider store;
    daily_series(store);
    auto shown = store.events(at(2024, 3, 6), at(2024, 3, 7));
    ASSERT_EQ(shown.size(), 1u);
    CalendarEvent moved = shown[0];
    moved.start = at(2024, 3, 6, 14);
    moved.end = at(2024, 3, 6, 14, 15);
    ASSERT_TRUE(store.changeEvent(moved).ok);
    const auto exceptions = [&](Minutes now) {
        std::vector<CalendarEvent> out;
        for (const CalendarEvent& e : due_reminders(store, now))
            if (e.state == RecurrenceState::Exception)
                out.push_back(e);
        return out;
    };
    EXPECT_TRUE(exceptions(at(2024, 3, 6, 13, 44)).empty());
    auto due = exceptions(at(2024, 3, 6, 13, 45));
    ASSERT_EQ(due.size(), 1u);
    EXPECT_EQ(due[0].start, at(2024, 3, 6, 14));
    ASSERT_TRUE(dismiss_reminder(store, due[0]).ok);
    EXPECT_TRUE(exceptions(at(2024, 3, 6, 13, 50)).empty());
}

// Dismiss All changes the same events and fields as dismissing each listed reminder in turn,
// down to the bytes of the file.
TEST(DismissAll, TheCalendarFileEndsAsWhenEachIsDismissedInTurn)
{
    TempDir oneByOne, together;
    dismiss_both_ways([](const std::string& folder) { return std::make_unique<XmlCalendarStore>(xml_store_connection(folder)); },
                      oneByOne.path(), together.path());
    const std::string file = "tesmar.xtp_cal";
    ASSERT_TRUE(fileExists(oneByOne.file(file)));
    EXPECT_EQ(readFileBytes(together.file(file)), readFileBytes(oneByOne.file(file)));
}

// Nothing is dismissed when one listed reminder's event is gone, and the store is not told of a change.
TEST(DismissAll, AReminderWhoseEventIsGoneDismissesNone)
{
    MemoryProvider store;
    ASSERT_TRUE(store.create().ok);
    const DueRemindersCalendar calendar;
    std::vector<CalendarEvent> due = calendar.fill(store);
    const std::vector<StoredEvent> before = store.storedEvents();
    auto bank = std::find_if(due.begin(), due.end(), [](const CalendarEvent& e) { return e.subject == "call the bank"; });
    ASSERT_NE(bank, due.end());
    CalendarEvent gone = *bank;
    gone.id = 999;
    due.push_back(gone);
    int told = 0;
    store.setChangeListener([&] { ++told; });
    const StoreResult r = dismiss_reminders(store, due);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, "the event is no longer in the calendar");
    EXPECT_EQ(told, 0);
    EXPECT_EQ(store.storedEvents(), before);
}
