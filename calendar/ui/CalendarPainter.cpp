// The one layout and painting of the calendar views, used on screen, for hit-testing and in print.
#include "CalendarPainter.h"

#include "Recurrence.h"

#include <QDate>
#include <QFontMetrics>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace calui {

using namespace cal;

namespace {

// Colours of one look. look_for fills them by position, so both braced lists below must keep
// exactly this member order.
struct Look {
    QColor background, workHours, nonWork, grid, hourLine, header, headerText, todayHeader,
        otherMonth, selection, eventBorder, nowMark, timeColumn;
};

// Chooses between two fixed palettes by the content's themed flag. Each list gives the thirteen
// members in declaration order.
Look look_for(bool themed)
{
    if (themed)
        return {QColor(255, 255, 255), QColor(255, 255, 255), QColor(230, 237, 247), QColor(213, 225, 244),
                QColor(141, 174, 217), QColor(191, 219, 255), QColor(21, 66, 139), QColor(247, 208, 112),
                QColor(165, 191, 225), QColor(41, 76, 122), QColor(93, 140, 201), QColor(235, 137, 0),
                QColor(227, 239, 255)};
    return {QColor(255, 255, 255), QColor(255, 255, 213), QColor(255, 244, 188), QColor(243, 228, 177),
            QColor(234, 208, 152), QColor(212, 208, 200), QColor(0, 0, 0), QColor(255, 236, 170),
            QColor(240, 240, 240), QColor(10, 36, 106), QColor(0, 0, 0), QColor(255, 0, 0),
            QColor(212, 208, 200)};
}

// Without a device the metrics are those of the default device. With one, such as a printer, they
// follow that device's resolution, so the layout matches the device it is painted on.
QFontMetrics metrics(const QFont& font, QPaintDevice* device)
{
    return device ? QFontMetrics(font, device) : QFontMetrics(font);
}

// An event spans days when it is all-day, lasts at least a whole day, or crosses midnight. Taking
// end - 1 keeps an event that ends exactly at midnight on its start day, so 22:00 to 24:00 stays
// in that day's time rows.
bool spans_days(const CalendarEvent& e)
{
    return e.allDay || e.end - e.start >= MinutesPerDay ||
           (e.end > e.start && day_of(e.start) != day_of(e.end - 1));
}

// Compares the event with the span from the start of d to the start of the next day.
bool on_day(const CalendarEvent& e, Day d) { return overlaps(e.start, e.end, start_of(d), start_of(d + 1)); }

// Events of one day for a cell list: long ones first, then by start.
std::vector<int> events_of_day(const ViewContent& c, Day d)
{
    // Indices into c.events, not copies, so boxes can refer back to the event list.
    std::vector<int> out;
    for (int i = 0; i < static_cast<int>(c.events.size()); ++i)
        if (on_day(c.events[i], d))
            out.push_back(i);
    // The stable sort keeps the list's own order among events with equal keys. When only one of
    // two events spans days, that one sorts first.
    std::stable_sort(out.begin(), out.end(), [&](int a, int b) {
        const bool la = spans_days(c.events[a]), lb = spans_days(c.events[b]);
        if (la != lb)
            return la;
        return c.events[a].start < c.events[b].start;
    });
    return out;
}

// Matches by key_of, so one occurrence of a series can be selected without the others.
bool is_selected(const ViewContent& c, const CalendarEvent& e)
{
    return std::find(c.selectedEvents.begin(), c.selectedEvents.end(), key_of(e)) != c.selectedEvents.end();
}

// Lays out the event lines of one week or month cell into g.boxes. box.area must already be set,
// and box.hidden and box.more are filled in here.
void cell_list(const ViewContent& c, ViewGeometry& g, DayBox& box, int lineH)
{
    const std::vector<int> list = events_of_day(c, box.day);
    // The number of whole lines that fit the cell's event area; zero when it is shorter than one
    // line.
    const int fit = std::max(0, box.area.height() / lineH);
    int shown = static_cast<int>(list.size());
    // When the events overflow, one line is given up for the more mark. With room for 4 lines and
    // 6 events, 3 are shown and hidden becomes 3. The mark is a 12 by 8 box near the cell's lower
    // right corner.
    if (shown > fit) {
        shown = std::max(0, fit - 1);
        box.hidden = static_cast<int>(list.size()) - shown;
        box.more = QRect(box.rect.right() - 14, box.rect.bottom() - 10, 12, 8);
    }
    // Each line is inset 2 px on both sides and leaves a 2 px gap below. The last field marks the
    // box as horizontal, one line of text.
    for (int i = 0; i < shown; ++i)
        g.boxes.push_back({QRect(box.area.left() + 2, box.area.top() + i * lineH, box.area.width() - 4, lineH - 2),
                           list[i], box.day, true});
}

// Draws glyphs from the right end of text towards the left and narrows text by each one, so the
// caller's label is drawn only in what is left.
void paint_glyphs(QPainter& p, const CalendarEvent& e, QRect& text)
{
    // Drawn from the right end of the event's box: recurrence, then the custom icons.
    const int size = std::min(10, text.height() - 2);
    // Boxes too low for a glyph of at least 4 px get none, and text stays as it was.
    if (size <= 3)
        return;
    // Each call takes the next square at the current right edge and then moves the edge left by
    // its size plus a 2 px gap.
    auto next = [&] {
        QRect r(text.right() - size, text.top() + (text.height() - size) / 2, size, size);
        text.setRight(text.right() - size - 2);
        return r;
    };
    // The caller's antialiasing setting is saved here and put back at the end.
    const bool antialiased = p.testRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::Antialiasing);
    if (e.state == RecurrenceState::Occurrence || e.state == RecurrenceState::Exception) {
        const QRect r = next();
        p.setPen(QPen(QColor(40, 40, 40), 1.2));
        // Qt arc angles are in sixteenths of a degree: the arc starts at 30 degrees and runs 300,
        // leaving a gap. An exception also gets a diagonal stroke across it.
        p.drawArc(r.adjusted(1, 1, -1, -1), 30 * 16, 300 * 16);
        if (e.state == RecurrenceState::Exception)
            p.drawLine(r.topLeft(), r.bottomRight());
    }
    // Icons are drawn in list order. An id other than the three known glyphs is skipped and takes
    // no room.
    for (int id : e.customIcons) {
        if (id != ReminderGlyph && id != MeetingGlyph && id != PrivateGlyph)
            continue;
        const QRect r = next();
        p.setPen(QPen(QColor(40, 40, 40), 1));
        if (id == ReminderGlyph) {   // a bell
            QPainterPath bell;
            bell.moveTo(r.left() + 1, r.bottom() - 2);
            bell.quadTo(r.left() + 2, r.top(), r.center().x(), r.top());
            bell.quadTo(r.right() - 2, r.top(), r.right() - 1, r.bottom() - 2);
            bell.closeSubpath();
            p.setBrush(QColor(255, 214, 0));
            p.drawPath(bell);
            p.drawEllipse(QPoint(r.center().x(), r.bottom() - 1), 1, 1);
        } else if (id == MeetingGlyph) {   // two people
            p.setBrush(QColor(120, 160, 220));
            p.drawEllipse(QRect(r.left(), r.top() + 1, size / 2, size / 2));
            p.drawEllipse(QRect(r.left() + size / 2, r.top() + 1, size / 2, size / 2));
            p.drawRect(QRect(r.left(), r.top() + size / 2 + 1, size - 1, size / 2 - 1));
        } else {   // a key
            p.setBrush(QColor(200, 200, 200));
            p.drawEllipse(QRect(r.left(), r.top(), size / 2, size / 2));
            p.drawLine(r.left() + size / 2, r.top() + size / 4, r.right(), r.bottom());
        }
    }
    // Also clears the brush, so whatever the caller draws next is not filled with a glyph's
    // colour.
    p.setRenderHint(QPainter::Antialiasing, antialiased);
    p.setBrush(Qt::NoBrush);
}

// A small clock face showing a time of day.
void paint_clock(QPainter& p, const QRect& r, Minutes t)
{
    // The clock shows the time of day only, taken from minute_of_day.
    const int m = minute_of_day(t);
    const QPointF centre = QRectF(r).center();
    const double radius = r.width() / 2.0 - 0.5;
    const bool antialiased = p.testRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(40, 40, 40), 1));
    p.setBrush(Qt::white);
    p.drawEllipse(centre, radius, radius);
    // Degrees run clockwise from twelve o'clock. Subtracting 90 turns that into Qt's angle, where
    // 0 points right and y grows downwards, so 0 degrees points straight up.
    const auto hand = [&](double degrees, double length) {
        const double a = (degrees - 90.0) * M_PI / 180.0;
        p.drawLine(centre, centre + QPointF(std::cos(a) * length, std::sin(a) * length));
    };
    p.setPen(QPen(Qt::black, 1.2));
    // The hour hand moves 30 degrees per hour plus half a degree per minute. At 14:30 the hour is
    // 2, so the hand is at 60 + 15 = 75 degrees.
    hand((m / 60 % 12) * 30.0 + (m % 60) * 0.5, radius * 0.55);
    // The minute hand moves 6 degrees per minute, so :15 points at 90 degrees, the three o'clock
    // position.
    hand((m % 60) * 6.0, radius * 0.85);
    p.setBrush(Qt::NoBrush);
    p.setRenderHint(QPainter::Antialiasing, antialiased);
}

}  // namespace

// Ordinary events and series masters are keyed by id with 0. Occurrences and exceptions also carry
// their original start, so each occurrence of a series has a key of its own.
EventKey key_of(const CalendarEvent& e)
{
    return {e.id, e.state == RecurrenceState::Normal || e.state == RecurrenceState::Master ? 0 : e.originalStart};
}

// The hour is unpadded and the minutes always have two digits: minute 545 of the day gives "9:05".
QString time_text(Minutes t)
{
    const int m = minute_of_day(t);
    return QStringLiteral("%1:%2").arg(m / 60).arg(m % 60, 2, 10, QLatin1Char('0'));
}

// The subject, with the location in parentheses when there is one. Times from cell_times go in
// front unless they are drawn as clocks.
QString cell_label(const ViewContent& c, const CalendarEvent& e, Day day)
{
    QString label = QString::fromStdString(e.subject);
    if (!e.location.empty())
        label += QStringLiteral(" (%1)").arg(QString::fromStdString(e.location));
    const CellTimes t = cell_times(e, day, c.type, c.options);
    if (t.clocks)
        return label;
    // The end goes in first and the start then goes before it, so the text reads start, end,
    // subject, for example "9:00 10:30 Meeting (Room)". An end on a later day is left out here,
    // because paintCellTimes draws it at the right.
    if (t.end && !t.endDay)
        label = time_text(*t.end) + QLatin1Char(' ') + label;
    if (t.start)
        label = time_text(*t.start) + QLatin1Char(' ') + label;
    return label;
}

// QLocale::c() keeps day and month names the same whatever the system locale. format is a Qt date
// format string.
QString date_text(Day day, const char* format)
{
    const Date d = date_from_day(day);
    return QLocale::c().toString(QDate(d.year, d.month, d.day), QString::fromLatin1(format));
}

// Adds an "s" for every count but 1: (1, "day") gives "1 day", (0, "day") gives "0 days".
QString count_text(int count, const char* unit)
{
    return QStringLiteral("%1 %2%3").arg(count).arg(QString::fromLatin1(unit)).arg(count == 1 ? QString() : QStringLiteral("s"));
}

// A negative index or one past the label list gives white.
QColor label_colour(int label)
{
    const auto& labels = calendar_labels();
    if (label < 0 || label >= static_cast<int>(labels.size()))
        return QColor(255, 255, 255);
    return QColor::fromRgb(labels[label].rgb);
}

namespace {

// What every view kind's layout starts from.
struct LayoutFrame {
    // A reference to the content, so a frame must not outlive the ViewContent it is built from.
    const ViewContent& c;
    QRect area;
    // The metrics of the target device, so line heights and header sizes follow the printer or the
    // screen.
    QFontMetrics fm;
    int lineH;   // a line of an event list: the text and a little air, whatever the device's resolution
    // layout_view clamps this to at least 1, so the divisions by it never divide by zero.
    int count;   // days shown
};

// Rows of the all-day strip: long events become bars across their days, each in the first row
// free from its first day on. Returns each bar's row and the number of rows.
int bar_rows(const LayoutFrame& f, const std::vector<int>& bars, std::vector<int>& barRow)
{
    // Greedy placement in the order the bars are given. rowEnds holds the last day of the latest
    // bar in each row. A row is free for a bar when that day is before the bar's first day.
    const ViewContent& c = f.c;
    std::vector<Day> rowEnds;
    barRow.assign(bars.size(), 0);
    for (std::size_t b = 0; b < bars.size(); ++b) {
        const CalendarEvent& e = c.events[bars[b]];
        const Day first = std::max(day_of(e.start), c.days.first);
        // Both ends are clipped to the shown days. Using max(start, end - 1) keeps a zero-length
        // event on its start day. For example, bars Mon to Wed, Tue, and Thu get rows 0, 1 and 0,
        // and the function returns 2.
        const Day last = std::min(day_of(std::max(e.start, e.end - 1)), c.days.first + f.count - 1);
        // Takes the lowest free row, so bars stack as near the top of the strip as they can.
        auto free = std::find_if(rowEnds.begin(), rowEnds.end(), [&](Day end) { return end < first; });
        if (free == rowEnds.end()) {
            barRow[b] = static_cast<int>(rowEnds.size());
            rowEnds.push_back(last);
        } else {
            barRow[b] = static_cast<int>(free - rowEnds.begin());
            *free = last;
        }
    }
    return static_cast<int>(rowEnds.size());
}

// The bars of the all-day strips, across the days each event covers.
void layout_day_bars(const LayoutFrame& f, ViewGeometry& g, const std::vector<int>& bars, const std::vector<int>& barRow)
{
    // Must use the same clipping as bar_rows, so that each bar's row index matches the days it is
    // drawn over.
    const ViewContent& c = f.c;
    for (std::size_t b = 0; b < bars.size(); ++b) {
        const CalendarEvent& e = c.events[bars[b]];
        const Day first = std::max(day_of(e.start), c.days.first);
        const Day last = std::min(day_of(std::max(e.start, e.end - 1)), c.days.first + f.count - 1);
        // An event lying wholly outside the shown days gets no bar.
        if (last < first)
            continue;
        // The bar runs from the left of its first day's strip to the right of its last day's,
        // inset 2 px, and sits lineH below the bar in the row above it.
        const QRect& a = g.days[first - c.days.first].allDay;
        const QRect& z = g.days[last - c.days.first].allDay;
        g.boxes.push_back({QRect(a.left() + 2, a.top() + 2 + barRow[b] * f.lineH, z.right() - a.left() - 4, f.lineH - 2),
                           bars[b], first, true});
    }
}

// The timed events of one day column, side by side where they overlap.
void layout_timed_events(const ViewContent& c, ViewGeometry& g, const DayBox& d)
{
    // Clamped to 1 so a zero scale cannot divide by zero. yOf in the painter uses the same
    // mapping.
    const int scale = std::max(1, c.scaleMinutes);
    const auto y_of = [&](Minutes minutesIntoDay) {
        // Pixels = minutes * rowHeight / scale, less the scroll. With rowHeight 20 and a 30-minute
        // scale, 9:00 (540 minutes) is 360 px below the body's top.
        return g.body.top() + static_cast<int>(minutesIntoDay * c.rowHeight / scale) - c.scrollPixels;
    };
    std::vector<int> timed;
    std::vector<TimeSpan> spans;
    for (int i = 0; i < static_cast<int>(c.events.size()); ++i) {
        const CalendarEvent& e = c.events[i];
        // Events spanning days are drawn as bars in the all-day strip, not here.
        if (spans_days(e) || !on_day(e, d.day))
            continue;
        timed.push_back(i);
        // Each span is clipped to this day, so an event running past midnight is laid out in each
        // day column it touches.
        spans.push_back({std::max(e.start, start_of(d.day)), std::min(e.end, start_of(d.day + 1))});
    }
    // Gives each span a column and the number of columns in its group, which decide the box's
    // horizontal share.
    const auto places = layout_side_by_side(spans);
    // Leaves about 8 px on the right of the column free, so a click there reaches the time cell.
    const int usable = std::max(8, d.area.width() - 10);
    for (std::size_t k = 0; k < timed.size(); ++k) {
        const Minutes s = spans[k].start - start_of(d.day);
        const Minutes e = spans[k].end - start_of(d.day);
        const int y1 = y_of(s);
        // Boxes are at least max(6, rowHeight / 2) px tall, so a zero-length event still shows and
        // can be hit.
        const int y2 = std::max(y1 + std::max(6, c.rowHeight / 2), y_of(e));
        // Column k of n takes k/n to (k+1)/n of the usable width. With usable 200 and 2 columns,
        // column 1 runs from left + 102 to left + 202, and its box is 98 px wide.
        const int x1 = d.area.left() + 2 + usable * places[k].column / places[k].columns;
        const int x2 = d.area.left() + 2 + usable * (places[k].column + 1) / places[k].columns;
        g.boxes.push_back({QRect(x1, y1, std::max(4, x2 - x1 - 2), y2 - y1 - 1), timed[k], d.day, false});
    }
}

// Day and work week: day headers, the all-day strip, then the time rows beside one or two time scales.
void layout_day_view(const LayoutFrame& f, ViewGeometry& g)
{
    const ViewContent& c = f.c;
    const QRect& area = f.area;
    // The header is one and a half lines of the font, and each time scale is one and a half times
    // as wide as "00:00".
    const int headerH = f.fm.height() * 3 / 2;
    const int timeW = f.fm.horizontalAdvance(QStringLiteral("00:00")) * 3 / 2;
    std::vector<int> bars;
    for (int i = 0; i < static_cast<int>(c.events.size()); ++i)
        if (spans_days(c.events[i]))
            bars.push_back(i);
    std::vector<int> barRow;
    const int barRowCount = bar_rows(f, bars, barRow);
    // Room for at least one bar row, plus a quarter line of margin.
    const int allDayH = f.lineH / 4 + f.lineH * std::max<int>(1, barRowCount);
    const int top = area.top() + headerH + allDayH;
    const int height = std::max(0, area.bottom() - top + 1);
    const bool scale2 = c.options.dayViewScale2Visible;
    // With the second scale shown, it takes the outer left column and the first scale sits between
    // it and the days.
    const int scalesW = scale2 ? 2 * timeW : timeW;
    g.timeColumn = QRect(area.left() + scalesW - timeW, top, timeW, height);
    if (scale2)
        g.timeColumn2 = QRect(area.left(), top, timeW, height);
    g.body = QRect(area.left() + scalesW, top, std::max(0, area.width() - scalesW), height);
    const int scale = std::max(1, c.scaleMinutes);
    // Rows are rounded up to cover the whole day: a 25-minute scale gives 58 rows. contentHeight
    // is the whole day's height, which scrollPixels moves through.
    const int rows = (1440 + scale - 1) / scale;
    g.contentHeight = rows * c.rowHeight;
    // Every column is colW wide but the last, which also takes the pixels left over from the
    // division.
    const int colW = g.body.width() / f.count;
    for (int i = 0; i < f.count; ++i) {
        DayBox d;
        d.day = c.days.first + i;
        const int left = g.body.left() + i * colW;
        const int width = i == f.count - 1 ? g.body.right() - left + 1 : colW;
        d.header = QRect(left, area.top(), width, headerH);
        d.allDay = QRect(left, area.top() + headerH, width, allDayH);
        d.area = QRect(left, top, width, g.body.height());
        // rect spans the whole height from header to bottom, which hit_test checks before the
        // parts inside it.
        d.rect = QRect(left, area.top(), width, area.height());
        g.days.push_back(d);
    }
    // Bars are appended to g.boxes before timed boxes. hit_test walks the boxes from the end, so
    // it tries timed boxes first.
    layout_day_bars(f, g, bars, barRow);
    for (const DayBox& d : g.days)
        layout_timed_events(c, g, d);
}

// A cell of a week or month view from its rectangle: a header line above its list of events.
void add_cell(const LayoutFrame& f, ViewGeometry& g, DayBox& d, int headerH)
{
    // The header must be set before cell_list, which fills the area below it. The day box is
    // stored only after its event boxes, with hidden and more filled in.
    d.header = QRect(d.rect.left(), d.rect.top(), d.rect.width(), headerH);
    d.area = QRect(d.rect.left(), d.header.bottom() + 1, d.rect.width(), d.rect.bottom() - d.header.bottom());
    cell_list(f.c, g, d, f.lineH);
    g.days.push_back(d);
}

// Part of a week (a printed page): the days one below another.
void layout_part_week(const LayoutFrame& f, ViewGeometry& g)
{
    const QRect& area = f.area;
    // The last row takes the rounding remainder: a height of 100 split over 3 days gives 33, 33
    // and 34.
    const int rowH = area.height() / f.count;
    for (int i = 0; i < f.count; ++i) {
        DayBox d;
        d.day = f.c.days.first + i;
        d.rect = QRect(area.left(), area.top() + i * rowH, area.width(),
                       i == f.count - 1 ? area.height() - (f.count - 1) * rowH : rowH);
        add_cell(f, g, d, f.fm.height() + 4);
    }
}

// Week: six slots, three to a column. Saturday and Sunday share one slot, Saturday above, where
// Saturday falls in the week; the other days take a slot each in their order. So a week starting
// on Sunday still pairs the weekend rather than Friday and Saturday.
void layout_week(const LayoutFrame& f, ViewGeometry& g)
{
    const ViewContent& c = f.c;
    const QRect& area = f.area;
    const int colW = area.width() / 2;
    const int rowH = area.height() / 3;
    // Slot k is column k / 3 and row k % 3, so slots 0 to 2 fill the left column and 3 to 5 the
    // right. The last column and row take the rounding remainder.
    const auto slot_rect = [&](int k) {
        const int col = k / 3, row = k % 3;
        return QRect(col == 0 ? area.left() : area.left() + colW, area.top() + row * rowH,
                     col == 0 ? colW : area.width() - colW, row == 2 ? area.height() - 2 * rowH : rowH);
    };
    // The six days other than Sunday get slots 0 to 5 in the order they fall in the week.
    int slotOf[7], next = 0;
    for (int i = 0; i < 7; ++i)
        if (weekday(c.days.first + i) != 0)
            slotOf[i] = next++;
    // (i + 6) % 7 is the day before in the week's cycle. In a week starting on Sunday, Monday to
    // Saturday take slots 0 to 5, and Sunday at i = 0 takes Saturday's slot 5.
    for (int i = 0; i < 7; ++i)
        if (weekday(c.days.first + i) == 0)
            slotOf[i] = slotOf[(i + 6) % 7];   // Saturday's, the day before in the week's cycle
    for (int i = 0; i < 7; ++i) {
        DayBox d;
        d.day = c.days.first + i;
        QRect r = slot_rect(slotOf[i]);
        const int wd = weekday(d.day);
        // Saturday keeps the upper half of the shared slot (half 1) and Sunday the lower (half 2).
        // paintMonthHeader relies on these half values.
        if (wd == 6 || wd == 0) {
            const int upper = r.height() / 2;
            d.half = wd == 6 ? 1 : 2;
            if (wd == 6)
                r.setHeight(upper);
            else
                r.setTop(r.top() + upper);
        }
        d.rect = r;
        add_cell(f, g, d, f.fm.height() + 4);
    }
}

// Month: a row of weekday names, then one row per week. A compressed weekend puts Saturday and
// Sunday into one cell, Saturday above.
void layout_month(const LayoutFrame& f, ViewGeometry& g)
{
    const ViewContent& c = f.c;
    const QRect& area = f.area;
    const int headH = f.fm.height() + 6;
    // Cells are laid out for whole weeks only, at least one.
    const int weeks = std::max(1, f.count / 7);
    int columnOf[7], halfOf[7] = {0, 0, 0, 0, 0, 0, 0};
    int columns = 0;
    // A Sunday shares the column before it only when that column holds Saturday in the same week
    // row. A row starting on Sunday leaves that Sunday in a column of its own.
    for (int i = 0; i < 7; ++i) {
        if (c.options.monthViewCompressWeekendDays && i > 0 && weekday(c.days.first + i) == 0 &&
            weekday(c.days.first + i - 1) == 6) {
            columnOf[i] = columnOf[i - 1];
            halfOf[i - 1] = 1;
            halfOf[i] = 2;
        } else {
            columnOf[i] = columns++;
        }
    }
    // The number of columns is 6 with the weekend compressed and 7 without. The last column and
    // the last row take the rounding remainder.
    const int colW = area.width() / columns;
    const int rowH = (area.height() - headH) / weeks;
    for (int i = 0; i < weeks * 7; ++i) {
        DayBox d;
        d.day = c.days.first + i;
        const int col = columnOf[i % 7], row = i / 7;
        const int w = col == columns - 1 ? area.width() - (columns - 1) * colW : colW;
        const int h = row == weeks - 1 ? area.height() - headH - (weeks - 1) * rowH : rowH;
        d.rect = QRect(area.left() + col * colW, area.top() + headH + row * rowH, w, h);
        d.half = halfOf[i % 7];
        // Half 1 (Saturday) keeps the top of the cell and half 2 (Sunday) the bottom.
        if (d.half == 1)
            d.rect.setHeight(h / 2);
        else if (d.half == 2)
            d.rect.setTop(d.rect.top() + h / 2);
        add_cell(f, g, d, f.fm.height() + 2);
    }
}

// Paints one view: what every view kind shares (the look, the fonts, an event's box), and one
// painter per view kind.
class ViewPainter {
public:
    // Works out the look and the font metrics once per paint. The metrics come from the painter's
    // device, matching what layout_view takes from its device argument.
    ViewPainter(QPainter& p, const ViewContent& c, const ViewGeometry& g, const QFont& font, const DrawHook& hook)
        : p(p), c(c), g(g), font(font), hook(hook), look(look_for(c.themed)), fm(font, p.device())
    {
    }

    void paintDayView();
    void paintWeekView() { paintDayCells(false); }
    void paintMonthView();

private:
    // The hook is optional and may restyle the DrawObject before it is used.
    void callHook(DrawObject& o) const
    {
        if (hook)
            hook(o);
    }
    // The same minute-to-pixel mapping as layout_timed_events, so painted marks line up with the
    // laid-out boxes.
    int yOf(Minutes m) const
    {
        return g.body.top() + static_cast<int>(m * c.rowHeight / std::max(1, c.scaleMinutes)) - c.scrollPixels;
    }
    void paintCellTimes(const CalendarEvent& e, Day day, QRect& text);
    void paintEventBox(const EventBox& box, int kind);
    void paintTimeCells();
    void paintTimeScales();
    void paintDayHeaders();
    void paintScaleCaptions();
    void paintDayEvents();
    void paintMonthHeader();
    void paintDayCells(bool month);

    // References only: a ViewPainter must not outlive the paint_view call that makes it.
    QPainter& p;
    const ViewContent& c;
    const ViewGeometry& g;
    const QFont& font;
    const DrawHook& hook;
    const Look look;
    const QFontMetrics fm;
};

// The times a week or month cell draws itself: the end of an event that goes on after this day
// at the right, and the times as clocks when the options ask for them.
void ViewPainter::paintCellTimes(const CalendarEvent& e, Day day, QRect& text)
{
    // Narrows text by what it draws, so the label that follows never overlaps the times.
    const CellTimes t = cell_times(e, day, c.type, c.options);
    // The clock is as tall as the text line or the font, whichever is smaller, less 1 px, and
    // never under 6 px.
    const int clock = std::max(6, std::min(text.height(), fm.height()) - 1);
    const auto clock_at = [&](int x, Minutes m) {
        paint_clock(p, QRect(x, text.top() + (text.height() - clock) / 2, clock, clock), m);
    };
    // An event going on past this day shows its end date, with the end time as text, or as a clock
    // when clocks are asked for.
    if (t.endDay) {
        QString end = date_text(*t.endDay, "d MMM");
        if (t.end && !t.clocks)
            end += QLatin1Char(' ') + time_text(*t.end);
        const int w = fm.horizontalAdvance(end) + (t.end && t.clocks ? clock + 3 : 0);
        // The end is drawn only if it needs at most half the text width. Otherwise it is left out
        // and text keeps its full width.
        if (w <= text.width() / 2) {
            const QRect r(text.right() - w + 1, text.top(), w, text.height());
            p.setPen(Qt::black);
            p.drawText(r, Qt::AlignLeft | Qt::AlignVCenter, end);
            if (t.end && t.clocks)
                clock_at(r.right() - clock + 1, *t.end);
            text.setRight(r.left() - 4);
        }
    }
    if (!t.clocks)
        return;
    // Start first, then end. The end is skipped when it was already drawn at the right. Each clock
    // goes at the left edge, but only while the text is still wider than two clocks.
    for (const std::optional<Minutes>& m : {t.start, t.endDay ? std::optional<Minutes>() : t.end})
        if (m && text.width() > 2 * clock) {
            clock_at(text.left(), *m);
            text.setLeft(text.left() + clock + 2);
        }
}

void ViewPainter::paintEventBox(const EventBox& box, int kind)
{
    const CalendarEvent& e = c.events[box.index];
    const bool selected = is_selected(c, e);
    // Both subject fonts start as the view font, and the other style colours start empty. The kind
    // tells the hook which view draws the event.
    DrawObject o{kind, &e, box.day, selected, {font, font, {}, {}, {}}};
    callHook(o);
    QColor fill = label_colour(e.label);
    p.setBrush(fill);
    // A selected event gets a 2 px border in the selection colour.
    p.setPen(QPen(selected ? look.selection : look.eventBorder, selected ? 2 : 1));
    p.drawRect(box.rect);
    // Busy status strip on the left of day-view events.
    if (!box.horizontal) {
        // busyStatus is clamped to 0..3, so values outside that range take the first or last
        // colour.
        static const QColor busy[] = {QColor(255, 255, 255), QColor(130, 180, 255), QColor(0, 80, 200), QColor(120, 0, 120)};
        p.fillRect(QRect(box.rect.left() + 1, box.rect.top() + 1, 4, box.rect.height() - 1),
                   busy[std::clamp(e.busyStatus, 0, 3)]);
    }
    // Boxes in the time rows leave 7 px on the left to clear the 4 px status strip.
    QRect text = box.rect.adjusted(box.horizontal ? 3 : 7, 1, -3, -1);
    paint_glyphs(p, e, text);
    p.setPen(Qt::black);
    QString label = QString::fromStdString(e.subject);
    if (!e.location.empty())
        label += QStringLiteral(" (%1)").arg(QString::fromStdString(e.location));
    // In week and month cells the label is rebuilt by cell_label, which may put times in front,
    // and paintCellTimes narrows text first.
    if (!is_day_view(c.type)) {
        label = cell_label(c, e, box.day);
        paintCellTimes(e, box.day, text);
    }
    const QFont& subjectFont = selected ? o.style.selectedSubjectFont : o.style.subjectFont;
    p.setFont(subjectFont);
    // Bars and short boxes take one line, cut with an ellipsis; taller boxes wrap.
    const bool plainFont = subjectFont == font;
    const QFontMetrics subjectMetrics = plainFont ? fm : QFontMetrics(subjectFont, p.device());
    // Bars, and boxes too low for two lines, get one line cut with an ellipsis. Taller boxes wrap
    // from the top.
    if (box.horizontal || text.height() < 2 * subjectMetrics.height())
        p.drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
                   subjectMetrics.elidedText(label, Qt::ElideRight, std::max(0, text.width())));
    else
        p.drawText(text, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, label);
    if (!plainFont)
        p.setFont(font);
}

// The time cells of each day, shaded outside the working hours and on days off, with the
// selected time.
void ViewPainter::paintTimeCells()
{
    for (const DayBox& d : g.days) {
        // workWeekMask holds one bit per weekday, bit n for weekday n.
        const bool workDay = (c.options.workWeekMask >> weekday(d.day)) & 1;
        // The whole column is shaded as non-working first, and working hours are painted over it
        // on working days. workDayStart and workDayEnd are minutes into the day.
        p.fillRect(d.area, look.nonWork);
        if (workDay) {
            const int y1 = yOf(c.options.workDayStart), y2 = yOf(c.options.workDayEnd);
            p.fillRect(QRect(d.area.left(), y1, d.area.width(), y2 - y1), look.workHours);
        }
        // A timed selection is clipped to each day it crosses and drawn translucent (alpha 90), so
        // the rows and lines still show through it.
        if (c.selectedTime && !c.selectedTimeAllDay) {
            const Minutes s = std::max(c.selectedTime->start, start_of(d.day));
            const Minutes e = std::min(c.selectedTime->end, start_of(d.day + 1));
            if (s < e)
                p.fillRect(QRect(d.area.left(), yOf(s - start_of(d.day)), d.area.width(),
                                 yOf(e - start_of(d.day)) - yOf(s - start_of(d.day))),
                           QColor(look.selection.red(), look.selection.green(), look.selection.blue(), 90));
        }
    }
}

// The row lines across the days and the time scales beside them. Hours are labelled; with
// minutes shown, every row that has room for its text.
void ViewPainter::paintTimeScales()
{
    const int scale = std::max(1, c.scaleMinutes);
    const int rows = (1440 + scale - 1) / scale;
    // Starts one row above the first visible one, so a row cut off at the top still gets its line
    // and label.
    int firstRow = std::max(0, c.scrollPixels / std::max(1, c.rowHeight) - 1);
    p.fillRect(g.timeColumn, look.timeColumn);
    if (!g.timeColumn2.isEmpty())
        p.fillRect(g.timeColumn2, look.timeColumn);
    // Labels every row only when minutes are asked for and a row is at least one text line tall.
    const bool everyRow = c.options.dayViewTimeScaleShowMinutes && c.rowHeight >= fm.height();
    // Goes up to and including rows, so the closing line at 24:00 is drawn too. The loop stops at
    // the first line below the body.
    for (int r = firstRow; r <= rows; ++r) {
        const int y = g.body.top() + r * c.rowHeight - c.scrollPixels;
        if (y > g.body.bottom())
            break;
        const int minute = r * scale;
        const bool hour = minute % 60 == 0;
        p.setPen(hour ? look.hourLine : look.grid);
        p.drawLine(g.body.left(), y, g.body.right(), y);
        // A 60-minute or coarser scale labels every row, since each row starts on an hour or past
        // one.
        if (hour || scale >= 60 || everyRow) {
            p.setPen(look.headerText);
            const auto label = [&](const QRect& column, int offset) {
                if (hour)
                    p.drawLine(column.left() + 4, y, column.right() - 4, y);
                // The offset is wrapped into 0..1439, so negative offsets work: minute 60 with an
                // offset of -120 shows "23:00".
                const Minutes shown = ((minute + offset) % 1440 + 1440) % 1440;
                p.drawText(QRect(column.left(), y + 1, column.width() - 6, std::max(c.rowHeight, fm.height())),
                           Qt::AlignRight | Qt::AlignTop, time_text(shown));
            };
            label(g.timeColumn, 0);
            if (!g.timeColumn2.isEmpty())
                label(g.timeColumn2, c.scale2Offset);
        }
    }
    // Draws a separating line between the two scales.
    if (!g.timeColumn2.isEmpty()) {
        p.setPen(look.hourLine);
        p.drawLine(g.timeColumn.left(), g.body.top(), g.timeColumn.left(), g.body.bottom());
    }
    for (const DayBox& d : g.days) {
        p.setPen(look.hourLine);
        p.drawLine(d.area.left(), g.body.top(), d.area.left(), g.body.bottom());
    }
}

// Day headers and all-day strips.
void ViewPainter::paintDayHeaders()
{
    for (const DayBox& d : g.days) {
        const bool today = c.now && day_of(*c.now) == d.day;
        p.fillRect(d.header, today ? look.todayHeader : look.header);
        p.setPen(look.hourLine);
        p.drawRect(d.header.adjusted(0, 0, -1, -1));
        p.setPen(look.headerText);
        // Short names such as "Mon 5" when more than 3 days are shown. Otherwise the day and the
        // full month name.
        p.drawText(d.header, Qt::AlignCenter, date_text(d.day, c.days.count > 3 ? "ddd d" : "d MMMM"));
        // The all-day strip is highlighted only for an all-day selection that covers this day.
        p.fillRect(d.allDay, c.selectedTime && c.selectedTimeAllDay &&
                                     overlaps(start_of(d.day), start_of(d.day + 1), c.selectedTime->start, c.selectedTime->end)
                                 ? look.selection.lighter(250)
                                 : look.timeColumn);
        p.setPen(look.hourLine);
        p.drawRect(d.allDay.adjusted(0, 0, -1, -1));
    }
}

// Above the time scales: their captions.
void ViewPainter::paintScaleCaptions()
{
    // Fills the band above the scales, from the outermost scale to the body's left edge, and draws
    // each caption at the band's bottom, cut to fit.
    const int scalesLeft = g.timeColumn2.isEmpty() ? g.timeColumn.left() : g.timeColumn2.left();
    p.fillRect(QRect(scalesLeft, g.bounds.top(), g.body.left() - scalesLeft, g.body.top() - g.bounds.top()), look.header);
    p.setPen(look.headerText);
    const auto caption = [&](const QRect& column, const std::string& text) {
        // A scale that is not shown, or has no caption text, gets none.
        if (column.isEmpty() || text.empty())
            return;
        const QRect r(column.left() + 2, g.bounds.top(), column.width() - 4, g.body.top() - g.bounds.top() - 2);
        p.drawText(r, Qt::AlignHCenter | Qt::AlignBottom, fm.elidedText(QString::fromStdString(text), Qt::ElideRight, r.width()));
    };
    caption(g.timeColumn, c.options.dayViewScaleLabel);
    caption(g.timeColumn2, c.options.dayViewScale2Label);
}

// The bars of the all-day strips, then the timed events and the current-time mark inside the time rows.
void ViewPainter::paintDayEvents()
{
    // Bars are drawn before the clip is set, because the all-day strip lies above the body.
    for (const EventBox& box : g.boxes)
        if (box.horizontal)
            paintEventBox(box, DrawDayViewEvent);
    p.save();
    // Timed boxes are clipped to the body, so boxes scrolled out of view do not paint over the
    // headers or strips.
    p.setClipRect(g.body);
    for (const EventBox& box : g.boxes)
        if (!box.horizontal)
            paintEventBox(box, DrawDayViewEvent);
    // The current-time mark is a 2 px line, drawn only in today's column and only when the option
    // is on.
    if (c.now && c.options.dayViewCurrentTimeMarkVisible)
        for (const DayBox& d : g.days)
            if (day_of(*c.now) == d.day) {
                const int y = yOf(minute_of_day(*c.now));
                p.setPen(QPen(look.nowMark, 2));
                p.drawLine(d.area.left(), y, d.area.right(), y);
            }
    p.restore();
}

void ViewPainter::paintDayView()
{
    p.save();
    // Clips the cells and scales to the body and the time columns. A second scale that is not
    // shown adds nothing to the union.
    p.setClipRect(g.body.united(g.timeColumn).united(g.timeColumn2));
    paintTimeCells();
    paintTimeScales();
    p.restore();
    // Headers, captions and events come after the clip is restored, because they lie partly
    // outside the body.
    paintDayHeaders();
    paintScaleCaptions();
    paintDayEvents();
}

// The row of weekday names above the month's cells.
void ViewPainter::paintMonthHeader()
{
    // The header height is the gap between the view's top and the first cell, which layout_month
    // left for the weekday names.
    const int headH = g.days.empty() ? 0 : g.days.front().rect.top() - g.bounds.top();
    for (int i = 0; i < 7 && i < static_cast<int>(g.days.size()); ++i) {
        const DayBox& d = g.days[i];
        // Sunday in a compressed weekend gets no name of its own: Saturday's header shows both
        // names, as in "Sat/Sun".
        if (d.half == 2)
            continue;
        const QRect r(d.rect.left(), g.bounds.top(), d.rect.width(), headH);
        p.fillRect(r, look.header);
        p.setPen(look.headerText);
        const QString name = d.half == 1 ? date_text(d.day, "ddd") + QLatin1Char('/') + date_text(d.day + 1, "ddd")
                                         : date_text(d.day, "dddd");
        p.drawText(r, Qt::AlignCenter, fm.elidedText(name, Qt::ElideRight, r.width()));
    }
}

void ViewPainter::paintMonthView()
{
    paintMonthHeader();
    paintDayCells(true);
}

// The day cells of a week or month view with their events; month cells go through the hook.
void ViewPainter::paintDayCells(bool month)
{
    for (const DayBox& d : g.days) {
        const Date date = date_from_day(d.day);
        // Week cells always count as in the month. Month cells outside c.month get the other-month
        // colour.
        const bool inMonth = !month || (date.month == c.month.month && date.year == c.month.year);
        const bool selected = c.selectedTime &&
                              overlaps(start_of(d.day), start_of(d.day + 1), c.selectedTime->start, c.selectedTime->end);
        // The style gives the hook the light, dark and selected backgrounds that the cell then
        // uses. Week cells use these defaults without a hook call.
        DrawObject o{month ? DrawMonthViewDay : 0, nullptr, d.day, selected,
                     {font, font, inMonth ? look.workHours : look.otherMonth, look.header, look.selection.lighter(300)}};
        if (month)
            callHook(o);
        p.fillRect(d.rect, selected ? o.style.selectedBackground : o.style.lightBackground);
        const bool today = c.now && day_of(*c.now) == d.day;
        p.fillRect(d.header, today ? look.todayHeader : o.style.darkBackground);
        p.setPen(look.headerText);
        QFont headerFont = font;
        // Week headers are always bold, month headers only on the first of a month, which also
        // shows the month's short name.
        headerFont.setBold(date.day == 1 || !month);
        p.setFont(headerFont);
        p.drawText(d.header.adjusted(4, 0, -4, 0), Qt::AlignRight | Qt::AlignVCenter,
                   date_text(d.day, month ? (date.day == 1 ? "d MMM" : "d") : "dddd, MMMM d"));
        p.setFont(font);
        p.setPen(look.hourLine);
        p.drawRect(d.rect.adjusted(0, 0, -1, -1));
        // Cells with hidden events get a downward triangle in their more box.
        if (d.hidden > 0) {
            QPolygon arrow;
            arrow << d.more.topLeft() << d.more.topRight() << QPoint(d.more.center().x(), d.more.bottom());
            p.setBrush(look.headerText);
            p.setPen(Qt::NoPen);
            p.drawPolygon(arrow);
            p.setBrush(Qt::NoBrush);
        }
    }
    // Event boxes are painted after every cell, so no cell background covers them.
    for (const EventBox& box : g.boxes)
        paintEventBox(box, month ? DrawMonthViewEvent : DrawWeekViewEvent);
}

}  // namespace

ViewGeometry layout_view(const ViewContent& c, const QRect& area, const QFont& font, QPaintDevice* device)
{
    // Each line of an event list is one and a quarter times the font height on this device.
    const QFontMetrics fm = metrics(font, device);
    const LayoutFrame f{c, area, fm, fm.height() * 5 / 4, std::max(1, c.days.count)};
    ViewGeometry g;
    g.bounds = area;
    // A week of exactly 7 days uses the two-column layout, a shorter week lists days in rows, and
    // every other type is laid out as a month.
    if (is_day_view(c.type))
        layout_day_view(f, g);
    else if (c.type == ViewType::Week && f.count == 7)
        layout_week(f, g);
    else if (c.type == ViewType::Week)
        layout_part_week(f, g);
    else
        layout_month(f, g);
    return g;
}

// Expects a geometry from layout_view for the same content. Clipping is intersected with the
// view's bounds, and the painter's state is restored at the end.
void paint_view(QPainter& p, const ViewContent& c, const ViewGeometry& g, const QFont& font, const DrawHook& hook)
{
    p.save();
    p.setClipRect(g.bounds, Qt::IntersectClip);
    p.setFont(font);
    ViewPainter painter(p, c, g, font, hook);
    p.fillRect(g.bounds, look_for(c.themed).background);
    if (is_day_view(c.type))
        painter.paintDayView();
    else if (c.type == ViewType::Month)
        painter.paintMonthView();
    else
        painter.paintWeekView();
    p.restore();
}

HitInfo hit_test(const ViewContent& c, const ViewGeometry& g, const QPoint& pt)
{
    HitInfo h;
    if (!g.bounds.contains(pt))
        return h;
    // Boxes are searched from last to first, so a box painted later, on top, wins.
    for (auto it = g.boxes.rbegin(); it != g.boxes.rend(); ++it) {
        // Timed boxes only count inside the body, since they can be scrolled outside it.
        if (!it->rect.contains(pt) || (!it->horizontal && !g.body.contains(pt)))
            continue;
        h.eventIndex = it->index;
        h.day = it->day;
        h.code = HitEvent;
        const CalendarEvent& e = c.events[it->index];
        if (!it->horizontal) {
            // The 3 px bands at the top and bottom edges resize only when the event starts or ends
            // within this day. A box cut off at midnight has no handle at that edge.
            if (pt.y() <= it->rect.top() + 3 && e.start >= start_of(it->day))
                h.code |= HitEventResizeBegin;
            else if (pt.y() >= it->rect.bottom() - 3 && e.end <= start_of(it->day + 1))
                h.code |= HitEventResizeEnd;
        } else if (is_day_view(c.type)) {
            // Bars resize from their left and right 3 px only in the day view. Week and month
            // lines cannot be resized.
            if (pt.x() <= it->rect.left() + 3)
                h.code |= HitEventResizeBegin;
            else if (pt.x() >= it->rect.right() - 3)
                h.code |= HitEventResizeEnd;
        }
        h.code |= is_day_view(c.type) && !it->horizontal ? HitDayArea : HitAllDayArea;
        // For an event hit, time is the event's start, not the time under the point.
        h.time = e.start;
        return h;
    }
    for (const DayBox& d : g.days) {
        if (!d.rect.contains(pt))
            continue;
        h.day = d.day;
        h.time = start_of(d.day);
        // The more mark takes precedence over the rest of its cell and gets 2 px of slack around
        // it.
        if (d.hidden > 0 && d.more.adjusted(-2, -2, 2, 2).contains(pt))
            h.code = HitMoreMark | HitAllDayArea;
        else if (d.header.contains(pt))
            h.code = HitDayHeader;
        else if (is_day_view(c.type) && d.allDay.contains(pt))
            h.code = HitAllDayArea;
        else if (is_day_view(c.type) && d.area.contains(pt)) {
            const int scale = std::max(1, c.scaleMinutes);
            // The row under the point, counting the scroll. Its time is clamped to the day, so a
            // point above the first row gives minute 0 and one past the end gives 23:59.
            const int row = (pt.y() - g.body.top() + c.scrollPixels) / std::max(1, c.rowHeight);
            h.time = start_of(d.day) + std::clamp(row * scale, 0, 1440 - 1);
            h.code = HitDayArea;
        } else
            h.code = HitAllDayArea;
        return h;
    }
    // A hit on a time scale gives a time on the first shown day.
    const bool onScale = g.timeColumn.contains(pt), onScale2 = g.timeColumn2.contains(pt);
    if ((onScale || onScale2) && !g.days.empty()) {
        const int scale = std::max(1, c.scaleMinutes);
        const int row = (pt.y() - g.body.top() + c.scrollPixels) / std::max(1, c.rowHeight);
        h.day = g.days.front().day;
        h.time = start_of(h.day) + std::clamp(row * scale, 0, 1440 - 1);
        h.code = onScale ? HitTimeScale : HitTimeScale2;
    }
    return h;
}

}  // namespace calui
