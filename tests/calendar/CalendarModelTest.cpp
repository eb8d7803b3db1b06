// The calendar model: recurrence of every kind and end, exceptions, the memory store, layout and rules.
#include "EventLayout.h"
#include "MemoryProvider.h"
#include "Recurrence.h"
#include "Reminders.h"
#include "ScaleTimeZone.h"
#include "ViewRules.h"

#include <gtest/gtest.h>

using namespace cal;

namespace {

// Shorthand from a civil date to the library's Day count, where 1 January 1970 is day 0 and
// earlier dates are negative.
Day D(int y, int m, int d) { return day_from_date(y, m, d); }

// Turns day numbers back into Date triples, so expectations read as calendar dates and a mismatch
// prints through the operator<< below.
std::vector<Date> dates(const std::vector<Day>& days)
{
    std::vector<Date> out;
    for (Day d : days)
        out.push_back(date_from_day(d));
    return out;
}

// One row of the recurrence table: the pattern, an inclusive query range from..to, and the dates
// expected in order.
struct RecurrenceCase {
    const char* name;
    RecurrencePattern pattern;
    Day from;
    Day to;
    std::vector<Date> expected;
};

}  // namespace

namespace cal {
// It is declared inside namespace cal so googletest finds it by argument-dependent lookup when it
// prints Date values from a failed EXPECT_EQ.
std::ostream& operator<<(std::ostream& os, const Date& d) { return os << d.year << '-' << d.month << '-' << d.day; }
}  // namespace cal

TEST(CalendarTime, CivilArithmeticAndWeekdays)
{
    EXPECT_EQ(D(1970, 1, 1), 0);
    EXPECT_EQ(weekday(D(1970, 1, 1)), 4);       // Thursday
    EXPECT_EQ(weekday(D(2024, 2, 29)), 4);      // Thursday
    // 1969-12-28 is day -4, and the expected 0 shows that weekday counts back from the epoch's
    // Thursday (4) without giving a negative result.
    EXPECT_EQ(weekday(D(1969, 12, 28)), 0);     // Sunday, before the epoch
    EXPECT_EQ(date_from_day(D(2024, 2, 29) + 1), (Date{2024, 3, 1}));
    EXPECT_EQ(date_from_day(D(2023, 12, 31) + 1), (Date{2024, 1, 1}));
    // 2100 is divisible by 100 but not by 400, so February has 28 days; 2000 is divisible by 400
    // and keeps 29.
    EXPECT_EQ(days_in_month(2100, 2), 28);
    EXPECT_EQ(days_in_month(2000, 2), 29);
    // at(1969, 12, 31, 23, 59) is minute -1. day_of must floor it to day -1, where truncation
    // toward zero would give the epoch day.
    EXPECT_EQ(day_of(at(1969, 12, 31, 23, 59)), D(1969, 12, 31));
}

TEST(Recurrence, EveryTypeWithEveryEndKindAcrossBoundaries)
{
    // Weekday masks set one bit per weekday from Sunday = 1, so 4 | 16 is Tuesday and Thursday and
    // 32 is Friday. Traced: every 2 weeks from Thursday 25 January gives only that Thursday in the
    // first week, then 6, 8 and 20 February reach the count of 4. The 31st clamps to 29 February
    // and to 30 April. The second weekday falls on 2 November 2023 after a Wednesday 1st, and on
    // Monday 4 March 2024 after a Friday 1st and a weekend.
    const std::vector<RecurrenceCase> cases = {
        {"daily every 2 days across the year end, no end", RecurrencePattern::daily(2).startingOn(D(2023, 12, 28)),
         D(2023, 12, 30), D(2024, 1, 4), {{2023, 12, 30}, {2024, 1, 1}, {2024, 1, 3}}},
        {"daily through 29 February, ending by date", RecurrencePattern::daily(1).startingOn(D(2024, 2, 27)).endingOn(D(2024, 3, 1)),
         D(2024, 1, 1), D(2024, 12, 31), {{2024, 2, 27}, {2024, 2, 28}, {2024, 2, 29}, {2024, 3, 1}}},
        {"every weekday after a count, over a weekend and month end", RecurrencePattern::everyWeekday().startingOn(D(2024, 5, 30)).endingAfter(4),
         D(2024, 1, 1), D(2024, 12, 31), {{2024, 5, 30}, {2024, 5, 31}, {2024, 6, 3}, {2024, 6, 4}}},
        {"weekly on Tuesday and Thursday every 2 weeks, count", RecurrencePattern::weekly(2, 4 | 16).startingOn(D(2024, 1, 25)).endingAfter(4),
         D(2024, 1, 1), D(2024, 12, 31), {{2024, 1, 25}, {2024, 2, 6}, {2024, 2, 8}, {2024, 2, 20}}},
        {"weekly Thursday by date, 29 February included", RecurrencePattern::weekly(1, 16).startingOn(D(2024, 2, 20)).endingOn(D(2024, 3, 7)),
         D(2024, 1, 1), D(2024, 12, 31), {{2024, 2, 22}, {2024, 2, 29}, {2024, 3, 7}}},
        {"monthly on the 31st clamps to short months", RecurrencePattern::monthly(1, 31).startingOn(D(2024, 1, 31)).endingAfter(4),
         D(2024, 1, 1), D(2024, 12, 31), {{2024, 1, 31}, {2024, 2, 29}, {2024, 3, 31}, {2024, 4, 30}}},
        {"monthly every 5 months across years, by date", RecurrencePattern::monthly(5, 15).startingOn(D(2023, 10, 1)).endingOn(D(2024, 9, 1)),
         D(2023, 1, 1), D(2025, 12, 31), {{2023, 10, 15}, {2024, 3, 15}, {2024, 8, 15}}},
        {"monthly, no end, range far ahead", RecurrencePattern::monthly(1, 29).startingOn(D(2000, 1, 1)),
         D(2100, 1, 1), D(2100, 3, 31), {{2100, 1, 29}, {2100, 2, 28}, {2100, 3, 29}}},
        {"last Friday of the month, count", RecurrencePattern::monthNth(1, LastOccurrence, 32).startingOn(D(2024, 1, 1)).endingAfter(3),
         D(2024, 1, 1), D(2024, 12, 31), {{2024, 1, 26}, {2024, 2, 23}, {2024, 3, 29}}},
        {"second weekday of every 2 months, by date", RecurrencePattern::monthNth(2, 2, WeekdaysMask).startingOn(D(2023, 11, 1)).endingOn(D(2024, 3, 31)),
         D(2023, 1, 1), D(2024, 12, 31), {{2023, 11, 2}, {2024, 1, 2}, {2024, 3, 4}}},
        {"yearly on 29 February keeps the end of February", RecurrencePattern::yearly(2, 29).startingOn(D(2024, 2, 29)).endingAfter(5),
         D(2020, 1, 1), D(2030, 12, 31), {{2024, 2, 29}, {2025, 2, 28}, {2026, 2, 28}, {2027, 2, 28}, {2028, 2, 29}}},
        {"yearly before its start month starts next year", RecurrencePattern::yearly(3, 1).startingOn(D(2024, 6, 1)).endingOn(D(2026, 12, 31)),
         D(2020, 1, 1), D(2030, 12, 31), {{2025, 3, 1}, {2026, 3, 1}}},
        {"fourth Thursday of November, no end", RecurrencePattern::yearNth(4, 16, 11).startingOn(D(2023, 1, 1)),
         D(2023, 1, 1), D(2025, 12, 31), {{2023, 11, 23}, {2024, 11, 28}, {2025, 11, 27}}},
        {"last day of February, by date", RecurrencePattern::yearNth(LastOccurrence, AllDaysMask, 2).startingOn(D(2023, 1, 1)).endingOn(D(2025, 1, 1)),
         D(2020, 1, 1), D(2030, 12, 31), {{2023, 2, 28}, {2024, 2, 29}}},
    };
    // Each row's name goes into its failure message, and EXPECT_EQ carries on, so one failing row
    // does not hide the others.
    for (const auto& c : cases)
        EXPECT_EQ(dates(occurrence_days(c.pattern, c.from, c.to)), c.expected) << c.name;
}

TEST(Recurrence, CountIsFromTheSeriesStartNotTheRange)
{
    // A count of 10 from 1 January ends the series on 10 January, so a range from 8 January yields
    // three dates, not ten.
    auto p = RecurrencePattern::daily(1).startingOn(D(2024, 1, 1)).endingAfter(10);
    EXPECT_EQ(dates(occurrence_days(p, D(2024, 1, 8), D(2024, 2, 1))),
              (std::vector<Date>{{2024, 1, 8}, {2024, 1, 9}, {2024, 1, 10}}));
    // A weekly Monday series of three runs on 1, 8 and 15 January, so February has none.
    auto w = RecurrencePattern::weekly(1, 2).startingOn(D(2024, 1, 1)).endingAfter(3);
    EXPECT_TRUE(occurrence_days(w, D(2024, 2, 1), D(2024, 3, 1)).empty());
}

TEST(Recurrence, ExpansionIsBoundedForRunawayPatterns)
{
    auto everyDay = RecurrencePattern::daily(1).startingOn(D(1900, 1, 1));
    // The fourth argument caps the results: an endless daily series over eight millennia stops at
    // 500.
    EXPECT_EQ(occurrence_days(everyDay, D(1900, 1, 1), D(9999, 12, 31), 500).size(), 500u);
    // Patterns that never produce a day end when the range ends.
    auto noDays = RecurrencePattern::weekly(1, 0).startingOn(D(2000, 1, 1));
    EXPECT_TRUE(occurrence_days(noDays, D(2000, 1, 1), D(9999, 12, 31)).empty());
    auto zeroInterval = RecurrencePattern::daily(0).startingOn(D(2024, 1, 1));
    // An interval of 0 is expected to behave as 1, returning all three days of the inclusive
    // range.
    EXPECT_EQ(occurrence_days(zeroInterval, D(2024, 1, 1), D(2024, 1, 3)).size(), 3u);
    auto negativeCount = RecurrencePattern::daily(1).startingOn(D(2024, 1, 1)).endingAfter(-3);
    // A negative count gives no occurrences rather than an unbounded series.
    EXPECT_TRUE(occurrence_days(negativeCount, D(2024, 1, 1), D(2024, 1, 3)).empty());
    auto endBeforeStart = RecurrencePattern::daily(1).startingOn(D(2024, 1, 5)).endingOn(D(2024, 1, 1));
    EXPECT_TRUE(occurrence_days(endBeforeStart, D(2024, 1, 1), D(2024, 1, 31)).empty());
}

namespace {
// Adds a standup series on Mondays and Wednesdays (mask 2 | 8), six times from 26 February 2024:
// 26 and 28 February, then 4, 6, 11 and 13 March. Callers look the series up by the id in the
// returned copy.
StoredEvent weekly_meeting(MemoryProvider& store)
{
    StoredEvent s;
    s.event.subject = "standup";
    s.event.start = at(2024, 2, 26, 9, 0);
    s.event.end = at(2024, 2, 26, 9, 30);
    RecurrencePattern p = RecurrencePattern::weekly(1, 2 | 8).startingOn(D(2024, 2, 26)).endingAfter(6);
    // startTime counts minutes after midnight (9 * 60 = 540 is 9:00) and, with durationMinutes,
    // matches the master's 9:00-9:30.
    p.startTime = 9 * 60;
    p.durationMinutes = 30;
    s.pattern = p;
    EXPECT_TRUE(store.addEvent(s).ok);
    return s;
}
}  // namespace

TEST(MemoryProvider, ExceptionsAndDeletedOccurrences)
{
    MemoryProvider store;
    ASSERT_TRUE(store.create().ok);
    const StoredEvent series = weekly_meeting(store);   // Mon/Wed from 26 Feb 2024, 6 times
    auto shown = store.events(start_of(D(2024, 2, 1)), start_of(D(2024, 4, 1)));
    ASSERT_EQ(shown.size(), 6u);
    EXPECT_EQ(shown[1].start, at(2024, 2, 28, 9, 0));
    EXPECT_EQ(shown[1].state, RecurrenceState::Occurrence);

    // Move the second occurrence into 29 February and rename it; remove the third.
    CalendarEvent moved = shown[1];
    moved.start = at(2024, 2, 29, 14, 0);
    moved.end = at(2024, 2, 29, 15, 0);
    moved.subject = "standup (moved)";
    // Changing an occurrence stores it as an exception of the series, and deleting shown[2]
    // removes 4 March, so the next query returns five events.
    ASSERT_TRUE(store.changeEvent(moved).ok);
    ASSERT_TRUE(store.deleteEvent(shown[2]).ok);

    shown = store.events(start_of(D(2024, 2, 1)), start_of(D(2024, 4, 1)));
    ASSERT_EQ(shown.size(), 5u);
    EXPECT_EQ(shown[1].subject, "standup (moved)");
    EXPECT_EQ(shown[1].state, RecurrenceState::Exception);
    EXPECT_EQ(shown[1].start, at(2024, 2, 29, 14, 0));
    EXPECT_EQ(shown[2].start, at(2024, 3, 6, 9, 0));   // 4 March is gone
    // The exception is found again when changed a second time, not duplicated.
    CalendarEvent again = shown[1];
    again.subject = "standup (moved twice)";
    // The pattern is expected to end with two exceptions after one move, one deletion and a second
    // change to the moved occurrence.
    ASSERT_TRUE(store.changeEvent(again).ok);
    auto stored = store.storedEvent(series.event.id);
    ASSERT_TRUE(stored && stored->pattern);
    EXPECT_EQ(stored->pattern->exceptions.size(), 2u);
    // A moved exception shows in the range of its new day only.
    EXPECT_TRUE(store.events(start_of(D(2024, 2, 28)), start_of(D(2024, 2, 29))).empty());

    // Deleting the master removes the whole series.
    ASSERT_TRUE(store.deleteEvent(stored->event).ok);
    EXPECT_TRUE(store.events(start_of(D(2024, 1, 1)), start_of(D(2025, 1, 1))).empty());
    // A second delete of the same master fails because its id is no longer stored.
    EXPECT_FALSE(store.deleteEvent(stored->event).ok);
}

TEST(MemoryProvider, NumbersEventsAndRefusesBadTimes)
{
    MemoryProvider store;
    StoredEvent a;
    a.event.start = at(2024, 1, 1, 10);
    a.event.end = at(2024, 1, 1, 11);
    StoredEvent b = a;
    ASSERT_TRUE(store.addEvent(a).ok);
    ASSERT_TRUE(store.addEvent(b).ok);
    // Adding two identical events gives them different ids, written back into the objects passed
    // in.
    EXPECT_NE(a.event.id, b.event.id);
    StoredEvent bad = a;
    bad.event.end = bad.event.start - 1;
    const auto r = store.addEvent(bad);
    // An end before its start is refused with a message and is not stored, so two events remain.
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.error.empty());
    EXPECT_EQ(store.storedEvents().size(), 2u);
    EXPECT_STREQ(store_kind_name(store.kind()), "Memory Data Provider");
    // A kind with no known name falls back to the generic text.
    EXPECT_STREQ(store_kind_name(9), "Data Provider");
}

TEST(EventLayout, OneTwoAndFiveOverlappingEvents)
{
    // Each Placement is a column index and the column count of its overlapping group, so a lone
    // event fills the width and two overlapping events split it in halves.
    EXPECT_EQ(layout_side_by_side({{60, 120}}), (std::vector<Placement>{{0, 1}}));
    EXPECT_EQ(layout_side_by_side({{60, 120}, {90, 150}}), (std::vector<Placement>{{0, 2}, {1, 2}}));
    // Five: three at once, a fourth reusing the first free column, and a separate one later.
    const auto five = layout_side_by_side({{0, 60}, {0, 30}, {10, 40}, {35, 50}, {200, 230}});
    // Traced: 0-60 takes column 0, 0-30 takes column 1 and 10-40 takes column 2. 35-50 starts
    // after 0-30 ended, so column 1 is free again. 200-230 overlaps nothing and gets the whole
    // width.
    EXPECT_EQ(five, (std::vector<Placement>{{0, 3}, {1, 3}, {2, 3}, {1, 3}, {0, 1}}));
    // Touching events do not overlap; zero-length ones take a minute.
    EXPECT_EQ(layout_side_by_side({{0, 30}, {30, 60}, {60, 60}}), (std::vector<Placement>{{0, 1}, {0, 1}, {0, 1}}));
}

TEST(ViewRules, ScaleConversionsAndChecks)
{
    // Intervals arrive as fractions of a day: 30/1440 converts to 30 minutes, and the sign is
    // kept.
    EXPECT_EQ(interval_minutes(30 / 1440.0), 30);
    EXPECT_EQ(interval_minutes(-30 / 1440.0), -30);
    struct Row { int interval; int popup; int exactItem; };
    // Each row gives an interval, the popup scale expected to be checked, and the menu item
    // expected to be checked. The popup takes the largest item not above the interval (45 → 30, 7
    // → 6, 29 → 15), and none for 3. A menu item is checked only on an exact match.
    const Row rows[] = {{45, 30, 0}, {3, 0, 0}, {60, 60, 60}, {90, 60, 0}, {5, 5, 5}, {7, 6, 0}, {14, 10, 0}, {29, 15, 0}};
    for (const Row& r : rows) {
        EXPECT_EQ(popup_checked_scale(r.interval), r.popup) << r.interval;
        for (int item : ScaleItemMinutes) {
            // Only the Day view enables scale items; the Month and Week views give the default
            // state for every item.
            EXPECT_EQ(scale_item_state(true, ViewType::Day, r.interval, item), (ItemState{true, item == r.exactItem}));
            EXPECT_EQ(scale_item_state(true, ViewType::Month, r.interval, item), (ItemState{}));
            EXPECT_EQ(scale_item_state(true, ViewType::Week, r.interval, item), (ItemState{}));
        }
    }
    EXPECT_EQ(scale_item_state(false, ViewType::Day, 30, 30), (ItemState{}));
    // Stored intervals outside 1..1440 fall back to 30 minutes; the bounds themselves are kept.
    for (int stored : {0, -5, 1441})
        EXPECT_EQ(usable_scale_interval(stored), 30) << stored;
    for (int stored : {1, 4, 45, 1440})
        EXPECT_EQ(usable_scale_interval(stored), stored);
}

TEST(ViewRules, GlyphsStrikeOutAndTuesdays)
{
    CalendarEvent e;
    e.reminder = true;
    e.customIcons = {PrivateGlyph, ReminderGlyph, MeetingGlyph, 7};
    // PrivateGlyph and MeetingGlyph are dropped because their flags are off, ReminderGlyph stays
    // because reminder is set, and the unknown 7 keeps its place.
    apply_glyph_rule(e);
    EXPECT_EQ(e.customIcons, (std::vector<int>{ReminderGlyph, 7}));
    e.meeting = true;
    apply_glyph_rule(e);
    // The second call must not append MeetingGlyph again.
    apply_glyph_rule(e);
    EXPECT_EQ(e.customIcons, (std::vector<int>{ReminderGlyph, 7, MeetingGlyph}));
    e.reminder = false;
    apply_glyph_rule(e);
    EXPECT_EQ(e.customIcons, (std::vector<int>{7, MeetingGlyph}));

    EXPECT_TRUE(struck_out_subject("*x"));
    EXPECT_FALSE(struck_out_subject("x*"));
    // Only a leading '*' strikes a subject out, and an empty subject gives false.
    EXPECT_FALSE(struck_out_subject(""));
    EXPECT_TRUE(is_tuesday(D(2024, 2, 27)));
    EXPECT_FALSE(is_tuesday(D(2024, 2, 28)));
}

TEST(ViewRules, ShownDays)
{
    CalendarOptions o;   // Monday first, Monday to Friday
    const Day wed = D(2024, 2, 28);
    EXPECT_EQ(shown_days(ViewType::Day, wed, o).first, wed);
    auto ww = shown_days(ViewType::WorkWeek, wed, o);
    // The work week starts on the Monday of the given week and spans five days.
    EXPECT_EQ(ww.first, D(2024, 2, 26));
    EXPECT_EQ(ww.count, 5);
    EXPECT_EQ(shown_days(ViewType::Week, wed, o).first, D(2024, 2, 26));
    auto m = shown_days(ViewType::Month, wed, o);
    // The month grid starts on the Monday of the week holding 1 February and runs 35 days, five
    // whole weeks, to 3 March.
    EXPECT_EQ(m.first, D(2024, 1, 29));
    EXPECT_EQ(m.count, 35);
    o.firstDayOfWeek = 1;
    // firstDayOfWeek = 1 moves the week start back to Sunday 25 February.
    EXPECT_EQ(shown_days(ViewType::Week, wed, o).first, D(2024, 2, 25));
    // A Sunday start gives way to Monday in a month whose weekend shares one cell, not otherwise.
    EXPECT_EQ(shown_days(ViewType::Month, wed, o).first, D(2024, 1, 29));
    o.monthViewCompressWeekendDays = false;
    EXPECT_EQ(shown_days(ViewType::Month, wed, o).first, D(2024, 1, 28));
    o.firstDayOfWeek = 7;
    o.monthViewCompressWeekendDays = true;
    // The value 7 comes back unchanged even with compression on; the replacement seen above
    // applies to 1.
    EXPECT_EQ(month_first_day_of_week(o), 7);
}

TEST(ViewRules, CellTimesFollowTheEndAndClockOptions)
{
    CalendarEvent meeting;   // 9:00-10:30 on Tuesday 27 February 2024
    meeting.start = at(2024, 2, 27, 9);
    meeting.end = at(2024, 2, 27, 10, 30);
    CalendarEvent trip;      // Thursday 10:00 to Saturday 16:00
    trip.start = at(2024, 2, 29, 10);
    trip.end = at(2024, 3, 2, 16);
    CalendarEvent toMidnight = trip;
    toMidnight.end = at(2024, 3, 2);
    CalendarEvent holiday;   // all day, Thursday and Friday
    holiday.allDay = true;
    holiday.start = at(2024, 2, 29);
    holiday.end = at(2024, 3, 2);
    CalendarOptions plain, ends, clocks;
    ends.monthViewShowEndDate = ends.weekViewShowEndDate = true;
    clocks.monthViewShowTimeAsClocks = true;
    clocks.monthViewShowEndDate = true;
    // Row holds references to the events and options above, which outlive the loop.
    struct Row {
        const char* what;
        const CalendarEvent& e;
        Day day;
        ViewType type;
        const CalendarOptions& o;
        CellTimes expected;
    };
    // Expected CellTimes hold a start time, an end time, an end day and a clocks flag. Traced: the
    // trip ending 00:00 on 2 March counts as ending on 1 March with no end time. The all-day
    // holiday ending 2 March shows end day 1 March on its first day and nothing on its last.
    const Row rows[] = {
        {"start only", meeting, D(2024, 2, 27), ViewType::Month, plain, {meeting.start, {}, {}, false}},
        {"end the same day", meeting, D(2024, 2, 27), ViewType::Week, ends, {meeting.start, meeting.end, {}, false}},
        {"first day of a long event", trip, D(2024, 2, 29), ViewType::Month, ends, {trip.start, trip.end, D(2024, 3, 2), false}},
        {"a middle day", trip, D(2024, 3, 1), ViewType::Week, ends, {{}, trip.end, D(2024, 3, 2), false}},
        {"the last day", trip, D(2024, 3, 2), ViewType::Month, ends, {{}, trip.end, {}, false}},
        {"long event without ends", trip, D(2024, 3, 1), ViewType::Month, plain, {}},
        {"ending at midnight", toMidnight, D(2024, 2, 29), ViewType::Month, ends, {toMidnight.start, {}, D(2024, 3, 1), false}},
        {"all day, first day", holiday, D(2024, 2, 29), ViewType::Month, ends, {{}, {}, D(2024, 3, 1), false}},
        {"all day, last day", holiday, D(2024, 3, 1), ViewType::Month, ends, {}},
        {"clocks in the month", meeting, D(2024, 2, 27), ViewType::Month, clocks, {meeting.start, meeting.end, {}, true}},
        {"month options leave the week", meeting, D(2024, 2, 27), ViewType::Week, clocks, {meeting.start, {}, {}, false}},
        {"day views show none", meeting, D(2024, 2, 27), ViewType::Day, ends, {}},
    };
    for (const Row& r : rows)
        EXPECT_EQ(cell_times(r.e, r.day, r.type, r.o), r.expected) << r.what;
}

TEST(ScaleTimeZone, BlockRoundTripAndDaylightRules)
{
    // A zone one hour east of UTC keeping daylight time from the last Sunday of March at 2:00
    // to the last Sunday of October at 3:00.
    ScaleTimeZone europe;
    // The expected offsets are negated sums: -(-60) = 60 in standard time and -(-60 + -60) = 120
    // in daylight time.
    europe.bias = -60;
    europe.daylightBias = -60;
    europe.daylightDate = {0, 3, 0, 5, 2, 0};
    europe.standardDate = {0, 10, 0, 5, 3, 0};
    const auto block = write_scale_time_zone(europe);
    // The block must be exactly ScaleTimeZoneBlockSize bytes long and read back equal to the zone.
    ASSERT_EQ(block.size(), ScaleTimeZoneBlockSize);
    EXPECT_EQ(read_scale_time_zone(block), europe);
    EXPECT_EQ(utc_offset_on(europe, D(2024, 1, 15)), 60);
    EXPECT_EQ(utc_offset_on(europe, D(2024, 3, 30)), 60);    // the day before the change
    // The change day itself, Sunday 31 March, already has daylight time, and Sunday 27 October has
    // standard time again.
    EXPECT_EQ(utc_offset_on(europe, D(2024, 3, 31)), 120);
    EXPECT_EQ(utc_offset_on(europe, D(2024, 10, 26)), 120);
    EXPECT_EQ(utc_offset_on(europe, D(2024, 10, 27)), 60);
    // A southern zone: daylight time across the new year.
    ScaleTimeZone south;
    south.bias = -600;
    south.daylightBias = -60;
    south.daylightDate = {0, 10, 0, 1, 2, 0};
    south.standardDate = {0, 4, 0, 1, 3, 0};
    // Daylight time spans the new year, so January gets -(-600 - 60) = 660 and July gets 600.
    EXPECT_EQ(utc_offset_on(south, D(2024, 1, 10)), 660);
    EXPECT_EQ(utc_offset_on(south, D(2024, 7, 10)), 600);
    // A zone without daylight time, and blocks that cannot be a zone.
    ScaleTimeZone tokyo;
    tokyo.bias = -540;
    EXPECT_EQ(utc_offset_on(*read_scale_time_zone(write_scale_time_zone(tokyo)), D(2024, 7, 1)), 540);
    EXPECT_FALSE(read_scale_time_zone({}).has_value());
    EXPECT_FALSE(read_scale_time_zone(std::vector<unsigned char>(ScaleTimeZoneBlockSize - 1)).has_value());
    // The corrupted blocks keep the right length, so these refusals come from checking the decoded
    // values.
    auto bad = block;
    bad[68 + 2] = 13;   // the standard change in a thirteenth month
    EXPECT_FALSE(read_scale_time_zone(bad).has_value());
    bad = write_scale_time_zone(tokyo);
    bad[3] = 0x40;      // a bias of years
    EXPECT_FALSE(read_scale_time_zone(bad).has_value());
}

TEST(Reminders, DueDismissAndSnooze)
{
    MemoryProvider store;
    StoredEvent e;
    e.event.start = at(2024, 3, 1, 10);
    e.event.end = at(2024, 3, 1, 11);
    e.event.reminder = true;
    e.event.reminderMinutes = 15;
    ASSERT_TRUE(store.addEvent(e).ok);
    // The reminder falls due reminderMinutes before the start: 10:00 - 15 = 9:45.
    EXPECT_TRUE(due_reminders(store, at(2024, 3, 1, 9, 44)).empty());
    auto due = due_reminders(store, at(2024, 3, 1, 9, 45));
    ASSERT_EQ(due.size(), 1u);
    // Snoozing to 9:50 hides the reminder until then, even at 9:46, after its first due time.
    ASSERT_TRUE(snooze_reminder(store, due[0], at(2024, 3, 1, 9, 50)).ok);
    EXPECT_TRUE(due_reminders(store, at(2024, 3, 1, 9, 46)).empty());
    due = due_reminders(store, at(2024, 3, 1, 9, 50));
    ASSERT_EQ(due.size(), 1u);
    ASSERT_TRUE(dismiss_reminder(store, due[0]).ok);
    EXPECT_TRUE(due_reminders(store, at(2024, 3, 1, 9, 55)).empty());

    Minutes t = 0;
    // Stored times put the day before the month.
    EXPECT_EQ(format_stored_time(at(2024, 2, 29, 13, 5)), "2024-29-02T13:05:00");
    ASSERT_TRUE(parse_stored_time("2024-29-02T13:05:00", t));
    EXPECT_EQ(t, at(2024, 2, 29, 13, 5));
    // A date without its time part and text that is no date are both refused.
    EXPECT_FALSE(parse_stored_time("2023-29-02", t));
    EXPECT_FALSE(parse_stored_time("garbage", t));
}
