// The calendar view's rules as pure functions: time-scale checks, glyphs, struck-out subjects, Tuesdays.
#pragma once
#include "CalendarEvent.h"

#include <optional>
#include <string>

namespace cal {

// Active view types.
enum class ViewType { Day = 0, WorkWeek = 1, Week = 2, Month = 3 };
inline bool is_day_view(ViewType t) { return t == ViewType::Day || t == ViewType::WorkWeek; }

// A scale interval given in days, as whole minutes: half a second is added (taken away for a
// negative interval) before the day is multiplied by 1440 and truncated.
int interval_minutes(double days);

// The scale items, by their minutes, in menu order.
constexpr int ScaleItemMinutes[6] = {60, 30, 15, 10, 6, 5};

// The item of the day view's popup menu that carries the check for a scale interval: 60 for 60
// or more, 30 for 30-59, 15, 10, 6, and 5 for exactly 5; 0 (no item) below 5.
int popup_checked_scale(int intervalMinutes);

struct ItemState {
    bool enabled = false;
    bool checked = false;
    bool operator==(const ItemState&) const = default;
};
// The main menu's time-scale items: enabled in day views, checked on an exact match only.
ItemState scale_item_state(bool hasActiveView, ViewType active, int intervalMinutes, int itemMinutes);
// The four view items: checked when the active view has the item's type.
ItemState view_item_state(bool hasActiveView, ViewType active, ViewType item);

// Glyphs of an event under the themed look: the reminder glyph exactly when the event has a
// reminder, the meeting glyph exactly for meetings, never the private glyph; no id twice.
void apply_glyph_rule(CalendarEvent& event);

// A subject beginning with "*" is drawn struck out (bold).
bool struck_out_subject(const std::string& subject);

// Tuesday cells of the month view get their own colours under the themed look.
bool is_tuesday(Day day);
constexpr unsigned TuesdayLight = 0xE68080;      // RGB(230, 128, 128)
constexpr unsigned TuesdayDark = 0xC48080;       // RGB(196, 128, 128)
constexpr unsigned TuesdaySelected = 0x80E4E4;   // RGB(128, 228, 228)

// Themes: 6 is the themed look; anything else the default look.
constexpr int ThemedLook = 6;

// What a week or month cell shows of an event's times on one of its days: the start on the day
// it starts; with the end shown, the end time on the day it ends, or its last day (and the end
// time unless it ends at midnight) on the days before; and whether times are drawn as clocks.
struct CellTimes {
    std::optional<Minutes> start;
    std::optional<Minutes> end;
    std::optional<Day> endDay;
    bool clocks = false;
    bool operator==(const CellTimes&) const = default;
};
CellTimes cell_times(const CalendarEvent& event, Day day, ViewType type, const CalendarOptions& options);

// The month view's weeks start on the options' first day of the week, except that with the
// weekend compressed into one cell a Sunday start becomes Monday, so Saturday and Sunday meet.
int month_first_day_of_week(const CalendarOptions& options);

// The days a view shows around `anchor`: one day, the work week of the anchor's week, seven
// days from the options' first day of the week, or whole weeks covering the anchor's month.
struct DayRange {
    Day first = 0;
    int count = 1;
    bool operator==(const DayRange&) const = default;
};
DayRange shown_days(ViewType type, Day anchor, const CalendarOptions& options);
// The first day of the week that holds `day`, by the options' first day of the week.
Day week_start(Day day, int firstDayOfWeek);

}  // namespace cal
