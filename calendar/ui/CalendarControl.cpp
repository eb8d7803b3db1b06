// The calendar control: view state, mouse and keys, in-place editing, dragging and deleting.
#include "CalendarControl.h"

#include "Prompt.h"
#include "Recurrence.h"
#include "ScaleTimeZone.h"

#include <QApplication>
#include <QDateTime>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>
#include <QToolTip>

#include <algorithm>

namespace calui {

using namespace cal;

namespace {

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
    const int local = QDateTime(QDate(d.year, d.month, d.day), QTime(12, 0)).offsetFromUtc() / 60;
    return utc_offset_on(*zone, day) - local;
}

// The in-place editor: Enter keeps the text, Escape drops it, leaving the editor keeps it.
class InPlaceEditor : public QLineEdit {
public:
    InPlaceEditor(CalendarControl* control) : QLineEdit(control), m_control(control)
    {
        setObjectName(QStringLiteral("InPlaceEditor"));
        setFrame(false);
    }

protected:
    void keyPressEvent(QKeyEvent* e) override
    {
        if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
            m_control->commitInPlaceEdit();
            return;
        }
        if (e->key() == Qt::Key_Escape) {
            m_control->cancelInPlaceEdit();
            return;
        }
        QLineEdit::keyPressEvent(e);
    }
    void focusOutEvent(QFocusEvent* e) override
    {
        QLineEdit::focusOutEvent(e);
        if (isVisible())
            QTimer::singleShot(0, m_control, [c = m_control] { c->commitInPlaceEdit(); });
    }

private:
    CalendarControl* m_control;
};

}  // namespace

CalendarControl::CalendarControl(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("CalendarControl"));
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_content.type = ViewType::Day;
    m_anchor = day_of(now());
    m_editor = new InPlaceEditor(this);
    m_editor->hide();
    auto* minuteTimer = new QTimer(this);
    connect(minuteTimer, &QTimer::timeout, this, [this] {
        m_content.now = now();
        requestRepaint();
    });
    minuteTimer->start(60 * 1000);
    populate();
}

CalendarControl::~CalendarControl() = default;

Minutes CalendarControl::now() const { return m_nowOverride ? *m_nowOverride : minutes_of(QDateTime::currentDateTime()); }

void CalendarControl::setDataProvider(std::unique_ptr<CalendarStore> store)
{
    m_store = std::move(store);
    m_content.scaleMinutes = usable_scale_interval(options().dayViewScaleInterval);
    populate();
}

const CalendarOptions& CalendarControl::options() const { return m_store ? m_store->options() : m_defaultOptions; }

void CalendarControl::setOptions(const CalendarOptions& o)
{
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
    cancelInPlaceEdit();
    const bool wasDayView = is_day_view(m_content.type);
    m_content.type = type;
    if (is_day_view(type) && !wasDayView)
        m_content.scaleMinutes = usable_scale_interval(options().dayViewScaleInterval);
    populate();
    if (is_day_view(type) && !wasDayView)
        scrollToWorkDayBegin();
    emit activeViewChanged();
    if (m_sink.shownDaysChanged)
        m_sink.shownDaysChanged();
}

void CalendarControl::setScaleInterval(int minutes)
{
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
    m_content.scrollPixels = options().workDayStart * m_content.rowHeight / std::max(1, m_content.scaleMinutes);
    relayout();
    requestRepaint();
}

void CalendarControl::showDay(Day day, bool select)
{
    m_anchor = day;
    m_content.selectedEvents.clear();
    if (m_content.type != ViewType::Day)
        m_content.type = ViewType::Day;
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
    const int max = dayView ? std::max(0, m_geometry.contentHeight - m_geometry.body.height()) : 0;
    if (m_content.scrollPixels > max) {
        m_content.scrollPixels = max;
        m_geometry = layout_view(m_content, rect(), font());
    }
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
    connect(bar, &QScrollBar::valueChanged, this, [this](int v) {
        m_content.scrollPixels = v;
        m_geometry = layout_view(m_content, rect(), font());
        requestRepaint();
    });
    updateScrollRange();
}

void CalendarControl::requestRepaint()
{
    if (m_lock > 0) {
        m_dirtyWhileLocked = true;
        return;
    }
    ++m_repaints;
    update();
}

void CalendarControl::beginUpdate() { ++m_lock; }

void CalendarControl::endUpdate()
{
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
    m_content.selectedTime = TimeSpan{std::min(start, end), std::max(start, end)};
    m_content.selectedTimeAllDay = allDay;
    requestRepaint();
}

bool CalendarControl::isEditingSubject() const { return m_editor->isVisible(); }

QRect CalendarControl::editorRect() const
{
    if (m_editing)
        for (const EventBox& b : m_geometry.boxes)
            if (key_of(m_content.events[b.index]) == *m_editing)
                return QRect(b.rect.left() + 6, b.rect.top() + 1, b.rect.width() - 8,
                             std::min(b.rect.height() - 2, m_editor->sizeHint().height()));
    if (m_content.selectedTime)
        for (const DayBox& d : m_geometry.days)
            if (overlaps(start_of(d.day), start_of(d.day + 1), m_content.selectedTime->start, m_content.selectedTime->end)) {
                QRect r = is_day_view(m_content.type) && !m_content.selectedTimeAllDay ? d.area : d.area;
                if (is_day_view(m_content.type)) {
                    if (m_content.selectedTimeAllDay)
                        r = d.allDay;
                    else {
                        const int scale = std::max(1, m_content.scaleMinutes);
                        const int y = m_geometry.body.top() - m_content.scrollPixels +
                                      static_cast<int>((m_content.selectedTime->start - start_of(d.day)) * m_content.rowHeight / scale);
                        r = QRect(d.area.left(), y, d.area.width(), m_content.rowHeight);
                    }
                }
                return QRect(r.left() + 4, r.top() + 2, r.width() - 8, m_editor->sizeHint().height());
            }
    return {};
}

bool CalendarControl::editSubject()
{
    const auto selected = selectedEvents();
    if (selected.empty() || !m_store)
        return false;
    m_editing = key_of(selected.front());
    m_creating = false;
    m_editor->setText(QString::fromStdString(selected.front().subject));
    m_editor->setGeometry(editorRect());
    m_editor->show();
    m_editor->setFocus();
    m_editor->selectAll();
    return true;
}

bool CalendarControl::createInPlace(const QString& text)
{
    if (!m_content.selectedTime || !m_store || !options().inPlaceCreateEvent)
        return false;
    m_editing.reset();
    m_creating = true;
    m_editor->setText(text);
    m_editor->setGeometry(editorRect());
    m_editor->show();
    m_editor->setFocus();
    m_editor->deselect();
    m_editor->end(false);
    return true;
}

void CalendarControl::commitInPlaceEdit()
{
    if (!m_editor->isVisible())
        return;
    const QString text = m_editor->text();
    m_editor->hide();
    setFocus();
    if (m_creating && m_content.selectedTime && m_store) {
        m_creating = false;
        if (text.trimmed().isEmpty())
            return;
        StoredEvent s;
        s.event.subject = text.toStdString();
        s.event.start = m_content.selectedTime->start;
        s.event.end = m_content.selectedTime->end;
        s.event.allDay = m_content.selectedTimeAllDay;
        s.event.created = s.event.modified = now();
        const auto result = m_store->addEvent(s);
        if (!result)
            Prompt::error(this, QString::fromStdString(result.error));
        populate();
        for (const CalendarEvent& e : m_content.events)
            if (e.id == s.event.id)
                selectEvent(e);
        if (m_sink.eventsChanged)
            m_sink.eventsChanged();
        return;
    }
    if (m_editing) {
        const EventKey key = *m_editing;
        m_editing.reset();
        for (CalendarEvent e : m_content.events)
            if (key_of(e) == key) {
                if (QString::fromStdString(e.subject) != text) {
                    e.subject = text.toStdString();
                    storeChange(e);
                }
                break;
            }
    }
}

void CalendarControl::cancelInPlaceEdit()
{
    m_editing.reset();
    m_creating = false;
    if (m_editor->isVisible()) {
        m_editor->hide();
        setFocus();
    }
}

bool CalendarControl::storeChange(const CalendarEvent& changed)
{
    CalendarEvent e = changed;
    e.modified = now();
    const auto result = m_store->changeEvent(e);
    if (!result)
        Prompt::error(this, QString::fromStdString(result.error));
    populate();
    if (m_sink.eventsChanged)
        m_sink.eventsChanged();
    return result.ok;
}

int CalendarControl::deleteSelectedEvents()
{
    if (!m_store)
        return 0;
    int deleted = 0;
    for (const CalendarEvent& e : selectedEvents()) {
        bool handled = false;
        if (m_sink.beforeEditOperation)
            m_sink.beforeEditOperation(EditDeleteEvent, {e}, handled);
        if (handled)
            continue;
        CalendarEvent target = e;
        if (e.state == RecurrenceState::Occurrence || e.state == RecurrenceState::Exception) {
            const auto answer = Prompt::current().message(
                this, QApplication::applicationDisplayName(),
                QStringLiteral("\"%1\" is a recurring event.\n\nYes deletes every occurrence of the series; "
                               "No deletes only this occurrence.")
                    .arg(QString::fromStdString(e.subject)),
                Prompt::Icon::Question, Prompt::Buttons::YesNoCancel);
            if (answer == Prompt::Answer::Cancel)
                continue;
            if (answer == Prompt::Answer::Yes) {
                auto master = m_store->storedEvent(e.id);
                if (!master)
                    continue;
                target = master->event;
            }
        }
        const auto result = m_store->deleteEvent(target);
        if (!result)
            Prompt::error(this, QString::fromStdString(result.error));
        else
            ++deleted;
    }
    m_content.selectedEvents.clear();
    populate();
    if (deleted > 0 && m_sink.eventsChanged)
        m_sink.eventsChanged();
    return deleted;
}

void CalendarControl::hideToolTip() { QToolTip::hideText(); }

// ---- painting and input ----

void CalendarControl::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    paint_view(p, m_content, m_geometry, font(), drawHook());
}

void CalendarControl::resizeEvent(QResizeEvent*)
{
    relayout();
    if (m_editor->isVisible())
        m_editor->setGeometry(editorRect());
}

Minutes CalendarControl::snap(Minutes t) const
{
    const int scale = std::max(1, m_content.scaleMinutes);
    const Minutes d = start_of(day_of(t));
    return d + (t - d) / scale * scale;
}

namespace {
// The day and time under a point, clamped to the shown days.
Minutes point_time(const ViewContent& c, const ViewGeometry& g, const QPoint& pos)
{
    if (g.days.empty())
        return 0;
    const DayBox* best = &g.days.front();
    for (const DayBox& d : g.days)
        if (d.rect.contains(pos) || (is_day_view(c.type) && pos.x() >= d.rect.left() && pos.x() <= d.rect.right()))
            best = &d;
    if (!is_day_view(c.type) || pos.y() < g.body.top())
        return start_of(best->day);
    const int scale = std::max(1, c.scaleMinutes);
    const Minutes m = static_cast<Minutes>(pos.y() - g.body.top() + c.scrollPixels) * scale / std::max(1, c.rowHeight);
    return start_of(best->day) + std::clamp<Minutes>(m, 0, MinutesPerDay - 1);
}
}  // namespace

void CalendarControl::mousePressEvent(QMouseEvent* e)
{
    setFocus();
    if (m_editor->isVisible())
        commitInPlaceEdit();
    if (e->button() != Qt::LeftButton)
        return;
    const HitInfo hit = hitTest(e->pos());
    m_pressed = true;
    m_pressPos = e->pos();
    m_pressHit = hit;
    m_drag = DragMode::None;
    m_clickOnSelected = false;
    if (const CalendarEvent* ev = eventAt(hit.eventIndex)) {
        const bool wasOnlySelection = m_content.selectedEvents.size() == 1 && m_content.selectedEvents[0] == key_of(*ev);
        selectEvent(*ev, e->modifiers() & Qt::ControlModifier);
        m_dragEvent = *ev;
        m_dragAnchorTime = point_time(m_content, m_geometry, e->pos());
        m_clickOnSelected = wasOnlySelection;   // a click on the selected event edits it
        return;
    }
    if (hit.code & (HitDayArea | HitAllDayArea)) {
        const bool timeCells = (hit.code & HitDayArea) && is_day_view(m_content.type);
        const Minutes s = timeCells ? snap(hit.time) : start_of(hit.day);
        selectTime(s, timeCells ? s + m_content.scaleMinutes : s + MinutesPerDay, !timeCells);
        m_dragAnchorTime = s;
    }
}

CalendarEvent CalendarControl::draggedEvent(const QPoint& pos) const
{
    CalendarEvent e = m_dragEvent;
    const Minutes t = point_time(m_content, m_geometry, pos);
    const bool timed = is_day_view(m_content.type) && (m_pressHit.code & HitDayArea);
    const int scale = std::max(1, m_content.scaleMinutes);
    switch (m_drag) {
    case DragMode::Move: {
        const Minutes delta = timed ? snap(t) - snap(m_dragAnchorTime)
                                    : (day_of(t) - day_of(m_dragAnchorTime)) * MinutesPerDay;
        e.start += delta;
        e.end += delta;
        break;
    }
    case DragMode::ResizeBegin:
        e.start = timed ? std::min(snap(t), e.end - scale) : std::min(start_of(day_of(t)), e.end - MinutesPerDay);
        break;
    case DragMode::ResizeEnd:
        e.end = timed ? std::max(snap(t) + scale, e.start + scale) : std::max(start_of(day_of(t) + 1), e.start + MinutesPerDay);
        break;
    default:
        break;
    }
    return e;
}

void CalendarControl::mouseMoveEvent(QMouseEvent* e)
{
    if (!m_pressed) {
        const HitInfo hit = hitTest(e->pos());
        if (hit.code & (HitEventResizeBegin | HitEventResizeEnd))
            setCursor(m_content.type == ViewType::Day || m_content.type == ViewType::WorkWeek
                          ? ((hit.code & HitAllDayArea) ? Qt::SizeHorCursor : Qt::SizeVerCursor)
                          : Qt::SizeHorCursor);
        else
            unsetCursor();
        return;
    }
    if (m_drag == DragMode::None && (e->pos() - m_pressPos).manhattanLength() < QApplication::startDragDistance())
        return;
    if (m_drag == DragMode::None) {
        if (m_pressHit.code & HitEvent)
            m_drag = (m_pressHit.code & HitEventResizeBegin) ? DragMode::ResizeBegin
                   : (m_pressHit.code & HitEventResizeEnd) ? DragMode::ResizeEnd
                                                           : DragMode::Move;
        else if (m_content.selectedTime)
            m_drag = DragMode::SelectTime;
        else
            return;
    }
    if (m_drag == DragMode::SelectTime) {
        const bool timeCells = (m_pressHit.code & HitDayArea) && is_day_view(m_content.type);
        const Minutes t = point_time(m_content, m_geometry, e->pos());
        const Minutes a = m_dragAnchorTime;
        if (timeCells) {
            const Minutes s = snap(t);
            selectTime(std::min(a, s), std::max(a, s) + m_content.scaleMinutes, false);
        } else {
            const Day d1 = day_of(a), d2 = day_of(t);
            selectTime(start_of(std::min(d1, d2)), start_of(std::max(d1, d2) + 1), true);
        }
        return;
    }
    // Show the event where it would go.
    const CalendarEvent moved = draggedEvent(e->pos());
    for (CalendarEvent& shown : m_content.events)
        if (key_of(shown) == key_of(m_dragEvent)) {
            shown.start = moved.start;
            shown.end = moved.end;
        }
    relayout();
    requestRepaint();
}

void CalendarControl::mouseReleaseEvent(QMouseEvent* e)
{
    if (!m_pressed)
        return;
    m_pressed = false;
    if (m_drag == DragMode::Move || m_drag == DragMode::ResizeBegin || m_drag == DragMode::ResizeEnd) {
        finishDrag(e->pos());
        return;
    }
    m_drag = DragMode::None;
    if (m_clickOnSelected && !(m_pressHit.code & (HitEventResizeBegin | HitEventResizeEnd)) &&
        options().inPlaceEditByMouseClick)
        editSubject();
    m_clickOnSelected = false;
}

void CalendarControl::finishDrag(const QPoint& pos)
{
    const CalendarEvent moved = draggedEvent(pos);
    const bool resized = m_drag != DragMode::Move;
    m_drag = DragMode::None;
    if (moved.start == m_dragEvent.start && moved.end == m_dragEvent.end) {
        populate();
        return;
    }
    storeChange(moved);
    for (const CalendarEvent& shown : m_content.events)
        if (shown.id == moved.id && shown.start == moved.start)
            selectEvent(shown);
    if (resized && options().inPlaceEditAfterResize && !selectedEvents().empty())
        editSubject();
}

void CalendarControl::mouseDoubleClickEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton)
        return;
    m_pressed = false;
    m_drag = DragMode::None;
    cancelInPlaceEdit();
    if (m_sink.doubleClick)
        m_sink.doubleClick(e->pos());
}

void CalendarControl::contextMenuEvent(QContextMenuEvent* e)
{
    cancelInPlaceEdit();
    // The clicked event becomes the selection first, so the menu acts on what was clicked.
    const HitInfo hit = hitTest(e->pos());
    if (const CalendarEvent* ev = eventAt(hit.eventIndex)) {
        if (std::find(m_content.selectedEvents.begin(), m_content.selectedEvents.end(), key_of(*ev)) ==
            m_content.selectedEvents.end())
            selectEvent(*ev);
    } else if (hit.code & (HitDayArea | HitAllDayArea)) {
        if (!m_content.selectedTime || !overlaps(hit.time, hit.time + 1, m_content.selectedTime->start, m_content.selectedTime->end)) {
            const bool timeCells = (hit.code & HitDayArea) && is_day_view(m_content.type);
            const Minutes s = timeCells ? snap(hit.time) : start_of(hit.day);
            selectTime(s, timeCells ? s + m_content.scaleMinutes : s + MinutesPerDay, !timeCells);
        }
    }
    if (m_sink.contextMenu)
        m_sink.contextMenu(e->pos());
}

void CalendarControl::keyPressEvent(QKeyEvent* e)
{
    if (m_sink.keyDown)
        m_sink.keyDown(e->key());
    if (isEditingSubject())
        return;
    const int step = m_content.type == ViewType::Month || m_content.type == ViewType::Week ? 7 : 1;
    switch (e->key()) {
    case Qt::Key_Delete:
        deleteSelectedEvents();
        return;
    case Qt::Key_F2:
        if (options().inPlaceEditByF2)
            editSubject();
        return;
    case Qt::Key_Escape:
        clearSelection();
        return;
    case Qt::Key_Left:
    case Qt::Key_Right:
        showDays(m_anchor + (e->key() == Qt::Key_Left ? -1 : 1) * (is_day_view(m_content.type) ? m_content.days.count : 1));
        return;
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        showDays(m_anchor + (e->key() == Qt::Key_PageUp ? -step : step) * (m_content.type == ViewType::Month ? 4 : 1));
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return;   // the owner decides what Enter does
    default:
        break;
    }
    const QString text = e->text();
    if (!text.isEmpty() && text.at(0).isPrint() && !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
        createInPlace(text);
}

void CalendarControl::wheelEvent(QWheelEvent* e)
{
    const int notches = e->angleDelta().y() / 120;
    if (notches == 0)
        return;
    if (is_day_view(m_content.type) && m_scroll)
        m_scroll->setValue(m_scroll->value() - notches * 3 * m_content.rowHeight);
    else if (!is_day_view(m_content.type))
        showDays(m_anchor - notches * 7);
}

bool CalendarControl::event(QEvent* e)
{
    if (e->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(e);
        const CalendarEvent* ev = m_toolTips ? eventAt(hitTest(help->pos()).eventIndex) : nullptr;
        if (!ev) {
            QToolTip::hideText();
            e->ignore();
            return true;
        }
        QString tip = ev->allDay ? QString() : time_text(ev->start) + QStringLiteral("-") + time_text(ev->end) + QLatin1Char(' ');
        tip += QString::fromStdString(ev->subject);
        if (!ev->location.empty())
            tip += QStringLiteral("\n") + QString::fromStdString(ev->location);
        QToolTip::showText(help->globalPos(), tip, this);
        return true;
    }
    return QWidget::event(e);
}

}  // namespace calui
