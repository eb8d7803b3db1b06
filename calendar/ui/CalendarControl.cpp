// The calendar control: what is shown (view, days, selection, scrolling, look) and its painting.
#include "CalendarControl.h"

#include "Recurrence.h"
#include "ScaleTimeZone.h"

#include <QDateTime>
#include <QHelpEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>

namespace calui {

using namespace cal;

namespace {

// Dropping seconds, the date-time becomes the calendar's minute count through at().
Minutes minutes_of(const QDateTime& t)
{
    const QDate d = t.date();
    return at(d.year(), d.month(), d.day(), t.time().hour(), t.time().minute());
}

// How far the second time scale's clock is ahead of the local one on `day`: its zone's distance
// from UTC less the local one; none without a readable zone.
int scale2_offset(const CalendarOptions& o, Day day)
{
    const auto zone = read_scale_time_zone(o.dayViewScale2TimeZone);
    if (!zone)
        return 0;
    const Date d = date_from_day(day);
    // The local offset is read at noon of that day, in minutes, so a clock change in the small
    // hours does not shift it. For example, a zone at +60 on a day when local is +120 gives -60.
    const int local = QDateTime(QDate(d.year, d.month, d.day), QTime(12, 0)).offsetFromUtc() / 60;
    return utc_offset_on(*zone, day) - local;
}

}  // namespace

CalendarControl::CalendarControl(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("CalendarControl"));
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_content.type = ViewType::Day;
    // Starts on the day view of today; the timer then moves the now marker once a minute.
    m_anchor = day_of(now());
    m_input = new CalendarInput(this);
    auto* minuteTimer = new QTimer(this);
    connect(minuteTimer, &QTimer::timeout, this, [this] {
        m_content.now = now();
        requestRepaint();
    });
    minuteTimer->start(60 * 1000);
    // With no store yet, this lays out empty days using the default options.
    populate();
}

CalendarControl::~CalendarControl() = default;

// A set override fixes the clock; otherwise the wall clock is used, to the minute.
Minutes CalendarControl::now() const { return m_nowOverride ? *m_nowOverride : minutes_of(QDateTime::currentDateTime()); }

void CalendarControl::setDataProvider(std::unique_ptr<CalendarStore> store)
{
    m_store = std::move(store);
    // A new store brings its own options, so the scale interval is read from them again before
    // populating.
    m_content.scaleMinutes = usable_scale_interval(options().dayViewScaleInterval);
    populate();
}

const CalendarOptions& CalendarControl::options() const { return m_store ? m_store->options() : m_defaultOptions; }

void CalendarControl::setOptions(const CalendarOptions& o)
{
    // Options live in the store when there is one, and in m_defaultOptions otherwise. Nothing is
    // redrawn until optionsChanged is called.
    if (m_store)
        m_store->setOptions(o);
    else
        m_defaultOptions = o;
}

void CalendarControl::optionsChanged()
{
    populate();
    if (m_sink.shownDaysChanged)
        m_sink.shownDaysChanged();
}

void CalendarControl::switchActiveView(ViewType type)
{
    if (type == m_content.type)
        return;
    // An open in-place edit is cancelled before the days under it change.
    m_input->cancelInPlaceEdit();
    const bool wasDayView = is_day_view(m_content.type);
    m_content.type = type;
    // Only a move from a type that is_day_view rejects to one it accepts resets the scale from the
    // options. Moves among accepted types keep the current scale.
    if (is_day_view(type) && !wasDayView)
        m_content.scaleMinutes = usable_scale_interval(options().dayViewScaleInterval);
    populate();
    // Scrolling comes after populate, so it works on the new layout.
    if (is_day_view(type) && !wasDayView)
        scrollToWorkDayBegin();
    emit activeViewChanged();
    if (m_sink.shownDaysChanged)
        m_sink.shownDaysChanged();
}

void CalendarControl::setScaleInterval(int minutes)
{
    // Keeps the same minute at the top. With 20-pixel rows at 30 minutes, 200 scrolled pixels is
    // minute 300; at 15 minutes that minute sits 400 pixels down. A zero scale or row height is
    // treated as 1.
    const int old = std::max(1, m_content.scaleMinutes);
    const Minutes topMinute = static_cast<Minutes>(m_content.scrollPixels) * old / std::max(1, m_content.rowHeight);
    m_content.scaleMinutes = std::max(1, minutes);
    m_content.scrollPixels = static_cast<int>(topMinute * m_content.rowHeight / m_content.scaleMinutes);
    relayout();
    requestRepaint();
}

void CalendarControl::scrollToWorkDayBegin()
{
    if (!is_day_view(m_content.type))
        return;
    // workDayStart counts minutes from midnight. For example, 480 with 20-pixel rows at 30 minutes
    // scrolls to 320 pixels; updateScrollRange clamps this when the content is shorter.
    m_content.scrollPixels = options().workDayStart * m_content.rowHeight / std::max(1, m_content.scaleMinutes);
    relayout();
    requestRepaint();
}

void CalendarControl::showDay(Day day, bool select)
{
    m_anchor = day;
    m_content.selectedEvents.clear();
    // The type is set directly, so unlike switchActiveView no activeViewChanged is emitted and no
    // in-place edit is cancelled.
    if (m_content.type != ViewType::Day)
        m_content.type = ViewType::Day;
    // The selection covers one scale slot at the start of the work day.
    if (select)
        selectTime(start_of(day) + options().workDayStart,
                   start_of(day) + options().workDayStart + m_content.scaleMinutes, false);
    populate();
    scrollToWorkDayBegin();
    if (m_sink.shownDaysChanged)
        m_sink.shownDaysChanged();
}

void CalendarControl::showDays(Day anchor)
{
    // The same anchor returns early, with no populating and no shownDaysChanged.
    if (anchor == m_anchor)
        return;
    m_anchor = anchor;
    populate();
    if (m_sink.shownDaysChanged)
        m_sink.shownDaysChanged();
}

void CalendarControl::populate()
{
    m_content.options = options();
    m_content.days = shown_days(m_content.type, m_anchor, options());
    m_content.month = date_from_day(m_anchor);
    m_content.themed = themed();
    m_content.now = now();
    m_content.scale2Offset = scale2_offset(options(), m_content.days.first);
    m_content.events.clear();
    if (m_store)
        m_content.events = m_store->events(start_of(m_content.days.first),
                                           start_of(m_content.days.first + m_content.days.count));
    // Each day's overlapping events are copied, handed to the hook and written back by position.
    // An event spanning several days is offered once per day, and only edits in place take effect:
    // events the hook adds are dropped, and events it removes stay shown unchanged.
    if (m_sink.prePopulate) {
        for (Day d = m_content.days.first; d < m_content.days.first + m_content.days.count; ++d) {
            std::vector<int> indices;
            std::vector<CalendarEvent> ofDay;
            for (int i = 0; i < static_cast<int>(m_content.events.size()); ++i) {
                const CalendarEvent& e = m_content.events[i];
                if (overlaps(e.start, e.end, start_of(d), start_of(d + 1))) {
                    indices.push_back(i);
                    ofDay.push_back(e);
                }
            }
            m_sink.prePopulate(d, ofDay);
            for (std::size_t k = 0; k < indices.size() && k < ofDay.size(); ++k)
                m_content.events[indices[k]] = ofDay[k];
        }
    }
    // Selected events that are no longer shown are no longer selected.
    std::erase_if(m_content.selectedEvents, [this](const EventKey& k) {
        return std::none_of(m_content.events.begin(), m_content.events.end(),
                            [&](const CalendarEvent& e) { return key_of(e) == k; });
    });
    relayout();
    requestRepaint();
}

void CalendarControl::relayout()
{
    // Geometry depends on the content and the widget rect, so it is redone whenever either
    // changes; the scroll bar is then refitted.
    m_geometry = layout_view(m_content, rect(), font());
    updateScrollRange();
}

ViewGeometry CalendarControl::geometryFor(const QRect& area) const { return layout_view(m_content, area, font()); }

DrawHook CalendarControl::drawHook() const
{
    return [this](DrawObject& o) {
        if (m_sink.beforeDrawThemeObject)
            m_sink.beforeDrawThemeObject(o);
    };
}

void CalendarControl::updateScrollRange()
{
    if (!m_scroll)
        return;
    const bool dayView = is_day_view(m_content.type);
    // Only day views scroll. The range is how much the content exceeds the body: 960 pixels of
    // content in a 400-pixel body gives 0 to 560.
    const int max = dayView ? std::max(0, m_geometry.contentHeight - m_geometry.body.height()) : 0;
    if (m_content.scrollPixels > max) {
        m_content.scrollPixels = max;
        // A scroll past the new end is clamped and laid out again, so the geometry matches the
        // clamped value.
        m_geometry = layout_view(m_content, rect(), font());
    }
    // Blocking signals stops setValue from running the valueChanged handler back into the content.
    const QSignalBlocker block(m_scroll);
    m_scroll->setRange(0, max);
    m_scroll->setPageStep(std::max(1, m_geometry.body.height()));
    m_scroll->setSingleStep(m_content.rowHeight);
    m_scroll->setValue(m_content.scrollPixels);
    m_scroll->setEnabled(dayView);
}

void CalendarControl::setScrollBar(QScrollBar* bar)
{
    m_scroll = bar;
    if (!bar)
        return;
    // User scrolling redoes only the geometry; the events are unchanged, so no populate is needed.
    connect(bar, &QScrollBar::valueChanged, this, [this](int v) {
        m_content.scrollPixels = v;
        m_geometry = layout_view(m_content, rect(), font());
        requestRepaint();
    });
    updateScrollRange();
}

void CalendarControl::requestRepaint()
{
    // Between beginUpdate and endUpdate, repaints are only noted; the matching last endUpdate
    // issues one. Nested calls count up and down.
    if (m_lock > 0) {
        m_dirtyWhileLocked = true;
        return;
    }
    // m_repaints counts only the requests that reach update().
    ++m_repaints;
    update();
}

void CalendarControl::beginUpdate() { ++m_lock; }

void CalendarControl::endUpdate()
{
    // An endUpdate with no matching begin does nothing, since the count never goes below zero.
    if (m_lock > 0 && --m_lock == 0 && m_dirtyWhileLocked) {
        m_dirtyWhileLocked = false;
        requestRepaint();
    }
}

void CalendarControl::setTheme(int theme)
{
    m_theme = theme;
    m_content.themed = themed();
    populate();
}

HitInfo CalendarControl::hitTest(const QPoint& point) const { return hit_test(m_content, m_geometry, point); }

const CalendarEvent* CalendarControl::eventAt(int index) const
{
    if (index < 0 || index >= static_cast<int>(m_content.events.size()))
        return nullptr;
    return &m_content.events[index];
}

std::vector<CalendarEvent> CalendarControl::selectedEvents() const
{
    std::vector<CalendarEvent> out;
    for (const EventKey& k : m_content.selectedEvents)
        for (const CalendarEvent& e : m_content.events)
            if (key_of(e) == k) {
                out.push_back(e);
                break;
            }
    return out;
}

void CalendarControl::selectEvent(const CalendarEvent& event, bool add)
{
    if (!add)
        m_content.selectedEvents.clear();
    // A key already selected is not added twice, and selecting an event drops any selected time
    // span.
    if (std::find(m_content.selectedEvents.begin(), m_content.selectedEvents.end(), key_of(event)) ==
        m_content.selectedEvents.end())
        m_content.selectedEvents.push_back(key_of(event));
    m_content.selectedTime.reset();
    requestRepaint();
}

void CalendarControl::clearSelection()
{
    m_content.selectedEvents.clear();
    m_content.selectedTime.reset();
    requestRepaint();
}

void CalendarControl::selectTime(Minutes start, Minutes end, bool allDay)
{
    m_content.selectedEvents.clear();
    // The ends are ordered, so a drag backwards gives the same span.
    m_content.selectedTime = TimeSpan{std::min(start, end), std::max(start, end)};
    m_content.selectedTimeAllDay = allDay;
    requestRepaint();
}

void CalendarControl::showEventAt(const EventKey& key, Minutes start, Minutes end)
{
    // Moves only the shown copies; the next populate reads the stored times again.
    for (CalendarEvent& shown : m_content.events)
        if (key_of(shown) == key) {
            shown.start = start;
            shown.end = end;
        }
    relayout();
    requestRepaint();
}

// ---- painting, and input handed on ----

void CalendarControl::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // drawHook passes each object paint_view hands it to the sink's beforeDrawThemeObject, when
    // one is set.
    paint_view(p, m_content, m_geometry, font(), drawHook());
}

void CalendarControl::resizeEvent(QResizeEvent*)
{
    relayout();
    // The in-place editor is placed after relayout, so it follows the new geometry.
    m_input->placeEditor();
}

void CalendarControl::mousePressEvent(QMouseEvent* e) { m_input->mousePress(e); }
void CalendarControl::mouseMoveEvent(QMouseEvent* e) { m_input->mouseMove(e); }
void CalendarControl::mouseReleaseEvent(QMouseEvent* e) { m_input->mouseRelease(e); }
void CalendarControl::mouseDoubleClickEvent(QMouseEvent* e) { m_input->mouseDoubleClick(e); }
void CalendarControl::contextMenuEvent(QContextMenuEvent* e) { m_input->contextMenu(e); }
void CalendarControl::keyPressEvent(QKeyEvent* e) { m_input->keyPress(e); }
void CalendarControl::wheelEvent(QWheelEvent* e) { m_input->wheel(e); }

bool CalendarControl::event(QEvent* e)
{
    // Tooltips go to the input object and are accepted, so QWidget's own tooltip handling does not
    // run.
    if (e->type() == QEvent::ToolTip) {
        m_input->toolTip(static_cast<QHelpEvent*>(e));
        return true;
    }
    return QWidget::event(e);
}

}  // namespace calui
