// Makers of the recurrence patterns and the calendar's fixed tables.
#include "CalendarEvent.h"

namespace cal {

namespace {
// Sets only the type and the three option numbers; id, times, start, end and exceptions keep
// RecurrencePattern's defaults until the caller sets them, for example with endingOn.
RecurrencePattern make(RecurrenceType type, int d1, int d2, int d3)
{
    RecurrencePattern p;
    p.type = type;
    p.data1 = d1;
    p.data2 = d2;
    p.data3 = d3;
    return p;
}
}  // namespace

// daily(n) stores 0 in data1 and n in data2, while everyWeekday stores 1 in both, so the two Daily
// forms differ only in data1.
RecurrencePattern RecurrencePattern::daily(int everyDays) { return make(RecurrenceType::Daily, 0, everyDays, 0); }
RecurrencePattern RecurrencePattern::everyWeekday() { return make(RecurrenceType::Daily, 1, 1, 0); }
RecurrencePattern RecurrencePattern::weekly(int everyWeeks, int dayMask) { return make(RecurrenceType::Weekly, everyWeeks, dayMask, 0); }
RecurrencePattern RecurrencePattern::monthly(int everyMonths, int dayOfMonth) { return make(RecurrenceType::Monthly, everyMonths, dayOfMonth, 0); }
// monthNth stores the interval first and the day mask last, while yearNth stores `which` first and
// the month last: monthNth(1, LastOccurrence, SundayBit) gives data1 1, data2 5, data3 1.
RecurrencePattern RecurrencePattern::monthNth(int everyMonths, int which, int dayMask) { return make(RecurrenceType::MonthNth, everyMonths, which, dayMask); }
RecurrencePattern RecurrencePattern::yearly(int month, int dayOfMonth) { return make(RecurrenceType::Yearly, month, dayOfMonth, 0); }
RecurrencePattern RecurrencePattern::yearNth(int which, int dayMask, int month) { return make(RecurrenceType::YearNth, which, dayMask, month); }

int usable_scale_interval(int storedMinutes)
{
    // Only 1..1440 pass through: 0, -5 and 1441 all give 30, while 1440 stays 1440.
    return storedMinutes <= 0 || storedMinutes > 1440 ? 30 : storedMinutes;
}

const std::vector<Label>& calendar_labels()
{
    // A function-local static is built once, on the first call, so every caller gets a reference
    // to the same table for the rest of the program.
    static const std::vector<Label> labels = {
        {"None", 0xFFFFFF},          {"Important", 0xFF9484},       {"Business", 0x849CE7},
        {"Personal", 0xA5DE63},      {"Vacation", 0xE7E7D6},        {"Must Attend", 0xFFB573},
        {"Travel Required", 0x84EFF7}, {"Needs Preparation", 0xD6CE84}, {"Birthday", 0xC6A5F7},
        {"Anniversary", 0xA5CEC6},   {"Phone Call", 0xFFE773},
    };
    return labels;
}

}  // namespace cal
