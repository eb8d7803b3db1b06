// Lays out and paints one calendar view (day, work week, week, month) into a rectangle; the
// control, hit-testing and printing all use this one layout.
#pragma once
#include "CalendarEvent.h"
#include "EventLayout.h"
#include "ViewRules.h"

#include <QColor>
#include <QFont>
#include <QRect>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

class QPaintDevice;
class QPainter;

namespace calui {

// Kinds of drawn object handed to the before-draw hook.
enum DrawKind {
    DrawDayViewEvent = 128,    // an event in a day or work-week view
    DrawWeekViewEvent = 256,
    DrawMonthViewEvent = 512,
    DrawMonthViewDay = 4096,   // a day cell of the month view
};

// What a before-draw hook may change for one object; the painter starts from the look's
// defaults for every object, so a change holds for that object only.
struct DrawStyle {
    QFont subjectFont;         // normal look
    QFont selectedSubjectFont; // selected look
    QColor lightBackground;    // month day cells: the cell
    QColor darkBackground;     // the cell's header
    QColor selectedBackground;
};
struct DrawObject {
    int kind = 0;
    const cal::CalendarEvent* event = nullptr;
    cal::Day day = 0;
    bool selected = false;
    DrawStyle style;
};
using DrawHook = std::function<void(DrawObject&)>;

// Hit codes: bit 0 the time cells of a day, bit 1 a day's all-day strip or a week or month
// day cell, then the parts that are not a day's area.
enum HitCode {
    HitDayArea = 0x0001,
    HitAllDayArea = 0x0002,
    HitDayHeader = 0x0004,
    HitEvent = 0x0010,
    HitEventResizeBegin = 0x0020,
    HitEventResizeEnd = 0x0040,
    HitTimeScale = 0x0100,
    HitMoreMark = 0x0200,
    HitTimeScale2 = 0x0400,   // the second time scale of a day view
};

// An event of the view, identified across repopulations by its number and the start of the
// occurrence it shows.
struct EventKey {
    cal::EventId id = 0;
    cal::Minutes occurrence = 0;
    bool operator==(const EventKey&) const = default;
};
EventKey key_of(const cal::CalendarEvent& e);

struct ViewContent {
    cal::ViewType type = cal::ViewType::WorkWeek;
    cal::DayRange days;
    cal::Date month;                        // the month a month view shows
    cal::CalendarOptions options;
    int scaleMinutes = 30;
    int rowHeight = 20;
    int scrollPixels = 0;                   // day views: how far the time rows are scrolled
    bool themed = true;
    std::vector<cal::CalendarEvent> events; // what the shown days hold
    std::vector<EventKey> selectedEvents;
    std::optional<cal::TimeSpan> selectedTime;
    bool selectedTimeAllDay = false;
    std::optional<cal::Minutes> now;        // the current-time mark
    int scale2Offset = 0;                   // minutes the second time scale's clock is ahead
};

struct EventBox {
    QRect rect;
    int index = 0;   // into ViewContent::events
    cal::Day day = 0;
    bool horizontal = false;   // a bar in an all-day strip, week or month cell
};
struct DayBox {
    cal::Day day = 0;
    QRect rect;      // the whole day
    QRect header;
    QRect area;      // time cells, or the cell's list of events
    QRect allDay;    // day views only
    int hidden = 0;  // events that did not fit (week and month)
    QRect more;
    int half = 0;    // a shared weekend slot: 1 the upper half (Saturday), 2 the lower (Sunday)
};
struct ViewGeometry {
    QRect bounds;
    QRect timeColumn;
    QRect timeColumn2;   // the second time scale, left of the first; empty when hidden
    QRect body;      // the visible part of the time rows
    int contentHeight = 0;   // all time rows
    std::vector<DayBox> days;
    std::vector<EventBox> boxes;
};

// `device` is what the view is painted on (text sizes follow its resolution); null for the screen.
ViewGeometry layout_view(const ViewContent& content, const QRect& area, const QFont& font,
                         QPaintDevice* device = nullptr);
void paint_view(QPainter& painter, const ViewContent& content, const ViewGeometry& geometry,
                const QFont& font, const DrawHook& hook);

struct HitInfo {
    int code = 0;
    cal::Day day = 0;
    cal::Minutes time = 0;       // the time under the point (day start outside time rows)
    int eventIndex = -1;         // into ViewContent::events
    bool ok() const { return code != 0; }
};
HitInfo hit_test(const ViewContent& content, const ViewGeometry& geometry, const QPoint& point);

// Texts shown on the views.
QString time_text(cal::Minutes t);
// The text a week or month cell shows for an event on one of its days, times included when
// they are not drawn as clocks.
QString cell_label(const ViewContent& content, const cal::CalendarEvent& event, cal::Day day);
QString date_text(cal::Day day, const char* format);
// "1 minute", "2 minutes": a count with its unit, singular for one.
QString count_text(int count, const char* unit);
QColor label_colour(int label);

}  // namespace calui
