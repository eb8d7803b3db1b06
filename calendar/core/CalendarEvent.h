// An event of the calendar, its recurrence pattern, and the options a calendar keeps with its events.
#pragma once
#include "CalendarTime.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace cal {

using EventId = std::uint32_t;

enum class RecurrenceState { Normal = 0, Master = 1, Occurrence = 2, Exception = 3 };
enum class RecurrenceType { None = 0, Daily = 1, Weekly = 2, Monthly = 3, MonthNth = 4, Yearly = 5, YearNth = 6 };
enum class EndKind { ByDate = 0, AfterCount = 1, None = 2 };

// Day masks: bit 0 Sunday .. bit 6 Saturday.
constexpr int SundayBit = 1;
constexpr int WeekdaysMask = 62;
constexpr int AllDaysMask = 127;
// Which matching day of a month a n-th weekday pattern takes.
constexpr int LastOccurrence = 5;

// Glyph ids kept in an event's custom icon list.
constexpr int ReminderGlyph = -1;
constexpr int MeetingGlyph = -4;
constexpr int PrivateGlyph = -5;

struct CustomProperty {
    std::string name;
    std::string value;
    int variantType = 8;   // 3 integer, 7 date, 8 text, 11 boolean
    bool operator==(const CustomProperty&) const = default;
};

struct CalendarEvent {
    EventId id = 0;
    std::uint32_t scheduleId = 0;
    Minutes start = 0;
    Minutes end = 0;
    std::string subject;
    std::string location;
    std::string body;
    bool allDay = false;
    int label = 0;
    int busyStatus = 0;
    int importance = 1;
    bool reminder = false;
    int reminderMinutes = 15;
    std::string reminderSound;
    Timestamp created;
    Timestamp modified;
    bool meeting = false;
    bool isPrivate = false;
    RecurrenceState state = RecurrenceState::Normal;
    std::uint32_t patternId = 0;
    // Exceptions: whether the occurrence is removed, and the occurrence it replaces.
    // Occurrences carry their own unchanged times here too, which is how they are found again.
    bool exceptionDeleted = false;
    Minutes originalStart = 0;
    Minutes originalEnd = 0;
    std::vector<CustomProperty> properties;
    std::vector<int> customIcons;
    // The versions a calendar file gives the event and its two lists, written back as read. An
    // event of version 1 keeps its body in "Description".
    int version = 2;
    int propertiesVersion = 1;
    int iconsVersion = 1;

    Minutes duration() const { return end - start; }
    bool isRecurring() const { return state != RecurrenceState::Normal; }
    bool operator==(const CalendarEvent&) const = default;
};

struct RecurrencePattern {
    std::uint32_t id = 0;
    int startTime = 0;         // minute of the day at which each occurrence starts
    int durationMinutes = 0;
    RecurrenceType type = RecurrenceType::Daily;
    // The type's three option numbers, in stored order (see the named makers below).
    int data1 = 0;
    int data2 = 0;
    int data3 = 0;
    Day patternStart = 0;
    EndKind endKind = EndKind::None;
    Day patternEnd = 0;        // last day, for EndKind::ByDate
    int occurrences = 1;       // for EndKind::AfterCount
    EventId masterId = 0;
    std::vector<CustomProperty> properties;
    std::vector<CalendarEvent> exceptions;   // state Exception, stored with their master
    // The versions a calendar file gives the pattern and its property list, written back as read.
    int version = 1;
    int propertiesVersion = 1;

    static RecurrencePattern daily(int everyDays);
    static RecurrencePattern everyWeekday();
    static RecurrencePattern weekly(int everyWeeks, int dayMask);
    static RecurrencePattern monthly(int everyMonths, int dayOfMonth);
    static RecurrencePattern monthNth(int everyMonths, int which, int dayMask);
    static RecurrencePattern yearly(int month, int dayOfMonth);
    static RecurrencePattern yearNth(int which, int dayMask, int month);

    // The same pattern with an end.
    RecurrencePattern& endingOn(Day last) { endKind = EndKind::ByDate; patternEnd = last; return *this; }
    RecurrencePattern& endingAfter(int count) { endKind = EndKind::AfterCount; occurrences = count; return *this; }
    RecurrencePattern& startingOn(Day first) { patternStart = first; return *this; }

    bool operator==(const RecurrencePattern&) const = default;
};

// A stored event: a single event, or a series' master with its pattern.
struct StoredEvent {
    CalendarEvent event;
    std::optional<RecurrencePattern> pattern;
    bool operator==(const StoredEvent&) const = default;
};

struct Schedule {
    std::uint32_t id = 0;
    std::string name;
    bool operator==(const Schedule&) const = default;
};

struct CalendarOptions {
    int version = 3;                  // as the file gives it, written back as read
    int workWeekMask = 62;
    int firstDayOfWeek = 2;           // 1 Sunday .. 7 Saturday
    int workDayStart = 8 * 60;        // minute of the day
    int workDayEnd = 17 * 60;
    bool inPlaceEditByF2 = true;
    bool inPlaceEditByMouseClick = true;
    bool inPlaceEditByTab = true;
    bool inPlaceEditAfterResize = true;
    bool inPlaceCreateEvent = true;
    bool useOutlookFontGlyphs = false;
    bool dayViewAutoResetBusyFlag = true;
    int dayViewScaleInterval = 30;    // minutes
    std::string dayViewScaleLabel;
    std::string dayViewScale2Label;
    bool dayViewScale2Visible = false;
    bool dayViewCurrentTimeMarkVisible = true;
    bool dayViewTimeScaleShowMinutes = false;
    std::vector<unsigned char> dayViewScale2TimeZone;
    bool monthViewCompressWeekendDays = true;
    bool monthViewShowEndDate = false;
    bool monthViewShowTimeAsClocks = false;
    bool weekViewShowEndDate = false;
    bool weekViewShowTimeAsClocks = false;
    bool operator==(const CalendarOptions&) const = default;
};

// The scale interval a day view uses for a stored value: one that cannot be a scale (zero,
// negative, or longer than a day) is read as 30 minutes.
int usable_scale_interval(int storedMinutes);

struct Label {
    const char* name;
    unsigned rgb;   // 0xRRGGBB
};
// The eleven labels of the calendar, by label id; ids outside the table have none.
const std::vector<Label>& calendar_labels();

}  // namespace cal
