// The calendar of due reminders, and Dismiss All next to one dismissal at a time.
#include "DueRemindersCalendar.h"

#include "CalendarValues.h"
#include "Reminders.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace cal;

namespace {

// Makes a one-off event with its reminder on and a 15-minute lead, so it is due once now reaches
// start minus 15: the 10:00 bank call is due from 09:45, while the 15:00 event is due only from
// 14:45 and is not listed.
StoredEvent single(const std::string& subject, Minutes start, Minutes length)
{
    StoredEvent s;
    s.event.subject = subject;
    s.event.start = start;
    s.event.end = start + length;
    s.event.reminder = true;
    s.event.reminderMinutes = 15;
    return s;
}

// Takes the event and its reminder from single, then adds a pattern that starts on the day of
// first and repeats first's time of day and length.
StoredEvent series(const std::string& subject, Minutes first, Minutes length, RecurrencePattern pattern)
{
    StoredEvent s = single(subject, first, length);
    s.pattern = pattern.startingOn(day_of(first));
    s.pattern->startTime = minute_of_day(first);
    s.pattern->durationMinutes = static_cast<int>(length);
    return s;
}

// Matches subject and start together, because every occurrence of a series shares a subject; the
// pointer points into due and is null when nothing matches.
const CalendarEvent* listed(const std::vector<CalendarEvent>& due, const std::string& subject, Minutes start)
{
    auto it = std::find_if(due.begin(), due.end(), [&](const CalendarEvent& e) { return e.subject == subject && e.start == start; });
    return it == due.end() ? nullptr : &*it;
}

}  // namespace

DueRemindersCalendar::DueRemindersCalendar() : now(at(2024, 3, 5, 9, 50)) {}

std::vector<CalendarEvent> DueRemindersCalendar::fill(CalendarStore& store) const
{
    std::vector<StoredEvent> events;
    StoredEvent bank = single("call the bank", at(2024, 3, 5, 10), 30);
    bank.event.properties.push_back({"Owner", "kept as it is", 8});
    events.push_back(bank);
    StoredEvent snoozed = single("snoozed call", at(2024, 3, 5, 11), 30);
    // The snooze time, 09:40, is already past, so the call is listed although its lead alone would
    // make it due only at 10:45.
    snoozed.event.properties.push_back({SnoozedProperty, format_stored_time(at(2024, 3, 5, 9, 40)), 7});
    events.push_back(snoozed);
    // 10:05 minus the 15-minute lead is exactly 09:50, which is now, and the fill expects this
    // event to be listed.
    events.push_back(single("dismissed meanwhile", at(2024, 3, 5, 10, 5), 30));

    // Monday's stand-up was snoozed until before now, and an entry of February is long over.
    StoredEvent standUp = series("stand-up", at(2024, 3, 4, 10), 15, RecurrencePattern::daily(1));
    // Monday's entry is snoozed to 09:30, so that occurrence is listed beside today's, which is
    // due from 09:45; the February entry has its reminder off.
    write_occurrence_reminders(standUp.pattern->properties,
                               {{at(2024, 2, 1, 10), at(2024, 2, 1, 10, 15), false, std::nullopt},
                                {at(2024, 3, 4, 10), at(2024, 3, 4, 10, 15), true, at(2024, 3, 5, 9, 30)}});
    events.push_back(standUp);

    // Tuesday's review was moved to 10:00; last Tuesday's occurrence is the latest due by its lead.
    StoredEvent review = series("review", at(2024, 2, 27, 8), 60, RecurrencePattern::weekly(1, 1 << 2));
    // The exception replaces today's 08:00 occurrence with one at 10:00, due from 09:45, under its
    // own subject.
    CalendarEvent moved = review.event;
    moved.state = RecurrenceState::Exception;
    moved.originalStart = at(2024, 3, 5, 8);
    moved.originalEnd = at(2024, 3, 5, 9);
    moved.start = at(2024, 3, 5, 10);
    moved.end = at(2024, 3, 5, 11);
    moved.subject = "review, moved";
    review.pattern->exceptions.push_back(moved);
    events.push_back(review);

    // Of this daily series, only today's 09:55 occurrence is listed, not the occurrences of
    // earlier days.
    events.push_back(series("coffee", at(2024, 3, 1, 9, 55), 5, RecurrencePattern::daily(1)));
    events.push_back(single("later today", at(2024, 3, 5, 15), 30));
    for (StoredEvent& e : events)
        EXPECT_TRUE(store.addEvent(e).ok) << e.event.subject;

    const std::vector<CalendarEvent> due = due_reminders(store, now);
    // Dismissed after the list was taken, which still holds them.
    for (const CalendarEvent* gone : {listed(due, "dismissed meanwhile", at(2024, 3, 5, 10, 5)), listed(due, "coffee", at(2024, 3, 5, 9, 55))}) {
        EXPECT_NE(gone, nullptr);
        if (gone) {
            EXPECT_TRUE(dismiss_reminder(store, *gone).ok);
        }
    }
    return due;
}

void dismiss_both_ways(const StoreMaker& make, const std::string& oneByOne, const std::string& together)
{
    const DueRemindersCalendar calendar;
    std::vector<StoredEvent> each, all;
    {
        std::unique_ptr<CalendarStore> first = make(oneByOne), second = make(together);
        ASSERT_TRUE(first->create().ok);
        ASSERT_TRUE(second->create().ok);
        const std::vector<CalendarEvent> due = calendar.fill(*first);
        // The second fill must give the same list, so one list drives both stores.
        ASSERT_EQ(calendar.fill(*second), due);
        // Both singles, both stand-ups, the moved review and last week's, and the two dismissed meanwhile.
        ASSERT_EQ(due.size(), 8u);
        ASSERT_TRUE(listed(due, "stand-up", at(2024, 3, 4, 10)) && listed(due, "stand-up", at(2024, 3, 5, 10)));
        ASSERT_TRUE(listed(due, "review", at(2024, 2, 27, 8)) && listed(due, "review, moved", at(2024, 3, 5, 10)));
        // Kept to show that Dismiss All actually changed the second store.
        const std::vector<StoredEvent> before = second->storedEvents();

        // This includes the two reminders already dismissed during fill, and dismissing them again
        // must still succeed.
        for (const CalendarEvent& e : due)
            ASSERT_TRUE(dismiss_reminder(*first, e).ok) << e.subject;
        int told = 0;
        // The whole batch must send one notice; the listener is cleared afterwards so later calls
        // do not count against told.
        second->setChangeListener([&] { ++told; });
        const StoreResult r = dismiss_reminders(*second, due);
        ASSERT_TRUE(r.ok) << r.error;
        EXPECT_EQ(told, 1);
        second->setChangeListener({});

        each = first->storedEvents();
        all = second->storedEvents();
        EXPECT_NE(all, before);
        EXPECT_EQ(all, each);
        EXPECT_TRUE(due_reminders(*second, calendar.now).empty());
        EXPECT_TRUE(first->flush().ok);
        EXPECT_TRUE(second->flush().ok);
    }
    // Opened, not created, so the test reads back what flush wrote before the first pair closed.
    std::unique_ptr<CalendarStore> first = make(oneByOne), second = make(together);
    ASSERT_TRUE(first->open().ok);
    ASSERT_TRUE(second->open().ok);
    EXPECT_EQ(first->storedEvents(), each);
    EXPECT_EQ(second->storedEvents(), all);
}
