// The calendar the calendar benchmarks measure: the same events for the views and the stores.
#include "CalendarBenchEvents.h"

#include <chrono>
#include <random>

namespace cal {

// The time is taken on the steady clock, so a change to the wall clock during `work` cannot shift
// the figure.
double seconds_of(const std::function<void()>& work)
{
    const auto begin = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
}

std::vector<StoredEvent> bench_calendar_events(int singles, int recurring)
{
    std::vector<StoredEvent> out;
    // The seed is fixed, so the same draws give the same days, hours, lengths and labels on every
    // run, and every benchmark measures the same calendar.
    std::mt19937 rng(7);
    const Day first = day_from_date(2024, 1, 1);
    // dayOf picks one of 731 days from `first`, hourOf a start hour from 7 to 19, lengthOf a
    // length in half hours from 1 to 6, and labelOf a label from 0 to 10.
    std::uniform_int_distribution<int> dayOf(0, 730), hourOf(7, 19), lengthOf(1, 6), labelOf(0, 10);
    for (int i = 0; i < singles; ++i) {
        StoredEvent s;
        s.event.subject = "Event " + std::to_string(i);
        s.event.location = "Room " + std::to_string(i % 40);
        s.event.body = "Notes for event " + std::to_string(i) + "\nsecond line";
        // Times are in minutes: day 10 at hour 9 gives start_of(first + 10) + 540.
        s.event.start = start_of(first + dayOf(rng)) + hourOf(rng) * 60;
        s.event.end = s.event.start + lengthOf(rng) * 30;
        // Created and modified a week before the event starts.
        s.event.created = s.event.modified = s.event.start - 7 * MinutesPerDay;
        s.event.label = labelOf(rng);
        // Every third single (i = 0, 3, 6, ...) has a reminder and carries the reminder glyph.
        s.event.reminder = i % 3 == 0;
        if (s.event.reminder)
            s.event.customIcons = {ReminderGlyph};
        out.push_back(s);
    }
    const RecurrencePattern kinds[] = {
        RecurrencePattern::daily(3), RecurrencePattern::everyWeekday(), RecurrencePattern::weekly(1, 2 | 8 | 32),
        RecurrencePattern::monthly(1, 15), RecurrencePattern::monthNth(1, LastOccurrence, 32),
        RecurrencePattern::yearly(3, 1), RecurrencePattern::yearNth(2, 2, 6),
    };
    for (int i = 0; i < recurring; ++i) {
        StoredEvent s;
        s.event.subject = "Series " + std::to_string(i);
        // Halving dayOf twice keeps each series start within the first 183 days (0 to 182).
        s.event.start = start_of(first + dayOf(rng) / 4) + hourOf(rng) * 60;
        s.event.end = s.event.start + 60;
        // The series cycle through the seven patterns, so each kind gets about one seventh of
        // them.
        s.pattern = kinds[i % 7];
        s.pattern->patternStart = day_of(s.event.start);
        s.pattern->startTime = minute_of_day(s.event.start);
        s.pattern->durationMinutes = 60;
        // Odd-numbered series end after 20 to 49 occurrences (20 + i % 30), so i = 5 ends after
        // 25; even-numbered ones get no ending here.
        if (i % 2)
            s.pattern->endingAfter(20 + i % 30);
        // The exception is a copy of the first occurrence moved 30 minutes later, with its
        // original start and end kept.
        CalendarEvent ex = s.event;
        ex.state = RecurrenceState::Exception;
        ex.originalStart = ex.start;
        ex.originalEnd = ex.end;
        ex.start += 30;
        ex.end += 30;
        s.pattern->exceptions = {ex};
        out.push_back(s);
    }
    return out;
}

}  // namespace cal
