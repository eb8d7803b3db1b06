// The calendar that every store test writes and reads back.
#include "FullCalendar.h"

using namespace cal;

// Every event built here gets the same fixed created and modified time, so two separate builds
// compare equal.
CalendarEvent event_at(Minutes start, Minutes end, std::string subject)
{
    CalendarEvent e;
    e.start = start;
    e.end = end;
    e.subject = std::move(subject);
    e.created = e.modified = at(2024, 1, 2, 3, 4);
    return e;
}

CalendarDocument full_calendar()
{
    CalendarDocument doc;
    CalendarOptions& o = doc.options;
    o.workWeekMask = 126;
    o.firstDayOfWeek = 1;
    o.workDayStart = 7 * 60 + 30;
    o.workDayEnd = 18 * 60 + 15;
    o.inPlaceEditByF2 = o.inPlaceEditByMouseClick = o.inPlaceEditByTab = o.inPlaceEditAfterResize = false;
    o.inPlaceCreateEvent = false;
    o.useOutlookFontGlyphs = true;
    o.dayViewAutoResetBusyFlag = false;
    o.dayViewScaleInterval = 45;
    o.dayViewScaleLabel = "Here";
    // This label and the second schedule name contain characters that are special to XML, so they
    // read back unchanged only if they are escaped and unescaped.
    o.dayViewScale2Label = "There <&>";
    o.dayViewScale2Visible = true;
    o.dayViewCurrentTimeMarkVisible = false;
    o.dayViewTimeScaleShowMinutes = true;
    o.dayViewScale2TimeZone = {0x00, 0x12, 0xAB, 0xFF, 0x7F};
    o.monthViewCompressWeekendDays = false;
    o.monthViewShowEndDate = o.monthViewShowTimeAsClocks = true;
    o.weekViewShowEndDate = o.weekViewShowTimeAsClocks = true;
    // Schedule 7 is the one the single event refers to.
    doc.schedules = {{1, "Home"}, {7, "Büro \"2\""}};

    StoredEvent single;
    // The subject holds a tab, an ampersand, angle brackets and both kinds of quote.
    single.event = event_at(at(2024, 2, 29, 9, 15), at(2024, 2, 29, 10, 45), "Tab\there & <there> \"quoted\" 'single'");
    CalendarEvent& e = single.event;
    e.id = 1;
    e.scheduleId = 7;
    e.location = "Zimmer – 3";
    // The body mixes line endings and ends in a space, and all of these must survive the round
    // trip.
    e.body = "line one\nline two\r\nline three\tend ";
    e.allDay = true;
    e.label = 10;
    e.busyStatus = 2;
    e.importance = 0;
    e.reminder = true;
    // The reminder is on with a zero-minute lead.
    e.reminderMinutes = 0;
    e.reminderSound = "/home/user/sounds/ding dong.wav";
    e.created = at(2023, 12, 31, 23, 59);
    e.modified = at(2024, 1, 1, 0, 1);
    e.meeting = true;
    e.isPrivate = true;
    // Stored times put the day before the month: 2024-29-02T09:10:00 is 29 February at 09:10, the
    // event's own day.
    e.properties = {{"*xtp*NextReminderTime_Snoozed", "2024-29-02T09:10:00", 7}, {"count", "3", 3}, {"flag", "1", 11}};
    e.customIcons = {-1, -4, 12};
    doc.events.push_back(single);

    struct Kind {
        RecurrencePattern pattern;
        Minutes start;
    };
    // There is one series per pattern factory, ending on a date, after a count, or never; the
    // yearly series starts on a leap day.
    const std::vector<Kind> kinds = {
        {RecurrencePattern::daily(3).startingOn(day_of(at(2024, 1, 30))).endingOn(day_of(at(2024, 3, 2))), at(2024, 1, 30, 8)},
        {RecurrencePattern::everyWeekday().startingOn(day_of(at(2024, 1, 1))).endingAfter(10), at(2024, 1, 1, 7, 5)},
        {RecurrencePattern::weekly(2, 2 | 8 | 32).startingOn(day_of(at(2024, 1, 1))), at(2024, 1, 1, 12)},
        {RecurrencePattern::monthly(1, 31).startingOn(day_of(at(2024, 1, 31))).endingAfter(1), at(2024, 1, 31, 0, 0)},
        {RecurrencePattern::monthNth(2, LastOccurrence, 62).startingOn(day_of(at(2024, 1, 1))).endingOn(day_of(at(2025, 1, 1))), at(2024, 1, 31, 16)},
        {RecurrencePattern::yearly(2, 29).startingOn(day_of(at(2024, 2, 29))).endingAfter(3), at(2024, 2, 29, 6)},
        {RecurrencePattern::yearNth(1, 2, 9).startingOn(day_of(at(2024, 9, 2))), at(2024, 9, 2, 18, 30)},
    };
    // Master ids start at 10 and pattern ids at 1, and they rise together, so the third series is
    // event 12 with pattern 3.
    EventId id = 10;
    std::uint32_t pid = 1;
    for (const Kind& k : kinds) {
        StoredEvent s;
        s.event = event_at(k.start, k.start + 45, "series " + std::to_string(pid));
        s.event.id = id;
        s.event.state = RecurrenceState::Master;
        s.event.patternId = pid;
        // Only the even pattern ids, 2, 4 and 6, get a reminder.
        s.event.reminder = pid % 2 == 0;
        s.pattern = k.pattern;
        s.pattern->id = pid;
        s.pattern->masterId = id;
        // The pattern repeats the event's time of day and its 45-minute length.
        s.pattern->startTime = minute_of_day(k.start);
        s.pattern->durationMinutes = 45;
        if (pid == 3) {
            // Reminder state for one occurrence, at index 0, dated 2024-15-01T12:00:00; that is
            // the 15 January slot which moved replaces.
            s.pattern->properties = {{"*xtp*OccRMD_Count", "1", 3},
                                     {"*xtp*OccRMD_Start[0]", "2024-15-01T12:00:00", 7},
                                     {"*xtp*OccRMD_End[0]", "2024-15-01T12:45:00", 7},
                                     {"*xtp*OccRMD_IsReminder[0]", "1", 11},
                                     {"*xtp*OccRMD_NextReminderTime_Snoozed[0]", "2024-15-01T11:55:00", 7}};
            // Moves the 15 January 12:00 occurrence to 16 January, 13:00 to 14:00, with its own
            // subject, property and icon.
            CalendarEvent moved = s.event;
            moved.state = RecurrenceState::Exception;
            moved.originalStart = at(2024, 1, 15, 12);
            moved.originalEnd = at(2024, 1, 15, 12, 45);
            moved.start = at(2024, 1, 16, 13);
            moved.end = at(2024, 1, 16, 14);
            moved.subject = "moved";
            moved.properties = {{"note", "x", 8}};
            moved.customIcons = {-5};
            // The deleted occurrence keeps its start and end equal to its original slot, 29
            // January 12:00 to 12:45.
            CalendarEvent removed = s.event;
            removed.state = RecurrenceState::Exception;
            removed.exceptionDeleted = true;
            removed.originalStart = removed.start = at(2024, 1, 29, 12);
            removed.originalEnd = removed.end = at(2024, 1, 29, 12, 45);
            s.pattern->exceptions = {moved, removed};
        }
        doc.events.push_back(s);
        ++id;
        ++pid;
    }
    return doc;
}

