// The calendar control's input: mouse and keys, in-place editing, dragging and deleting.
#include "CalendarInput.h"

#include "CalendarControl.h"
#include "Prompt.h"
#include "Recurrence.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollBar>
#include <QTimer>
#include <QToolTip>

#include <algorithm>

namespace calui {

using namespace cal;

namespace {

// The in-place editor: Enter keeps the text, Escape drops it, leaving the editor keeps it.
class InPlaceEditor : public QLineEdit {
public:
    // The control is the parent, so the editor's geometry is in the control's coordinates and it
    // is drawn over the view.
    InPlaceEditor(QWidget* control, CalendarInput* input) : QLineEdit(control), m_input(input)
    {
        setObjectName(QStringLiteral("InPlaceEditor"));
        setFrame(false);
    }

protected:
    void keyPressEvent(QKeyEvent* e) override
    {
        if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
            m_input->commitInPlaceEdit();
            return;
        }
        if (e->key() == Qt::Key_Escape) {
            m_input->cancelInPlaceEdit();
            return;
        }
        QLineEdit::keyPressEvent(e);
    }
    void focusOutEvent(QFocusEvent* e) override
    {
        QLineEdit::focusOutEvent(e);
        // Hiding the editor also takes its focus, and the visibility check keeps that from
        // committing a second time. The commit is queued with the input as context, so it runs
        // after the focus change and is dropped if the input is gone.
        if (isVisible())
            QTimer::singleShot(0, m_input, [i = m_input] { i->commitInPlaceEdit(); });
    }

private:
    CalendarInput* m_input;
};

// The day and time under a point, clamped to the shown days.
Minutes point_time(const ViewContent& c, const ViewGeometry& g, const QPoint& pos)
{
    if (g.days.empty())
        return 0;
    const DayBox* best = &g.days.front();
    // The last box holding the point wins; in day views a box whose column spans the x also
    // counts, so a point above or below the body still finds its day. With no match the first box
    // is used.
    for (const DayBox& d : g.days)
        if (d.rect.contains(pos) || (is_day_view(c.type) && pos.x() >= d.rect.left() && pos.x() <= d.rect.right()))
            best = &d;
    // Non-day views, and the all-day strip above the body, give only the start of the day.
    if (!is_day_view(c.type) || pos.y() < g.body.top())
        return start_of(best->day);
    const int scale = std::max(1, c.scaleMinutes);
    // Pixels below the body top plus the scroll offset become minutes: with a 30-minute scale,
    // 20-pixel rows, y 50 below the top and 100 scrolled, 150 × 30 / 20 = 225, so 03:45.
    const Minutes m = static_cast<Minutes>(pos.y() - g.body.top() + c.scrollPixels) * scale / std::max(1, c.rowHeight);
    return start_of(best->day) + std::clamp<Minutes>(m, 0, MinutesPerDay - 1);
}

bool contains_key(const std::vector<EventKey>& keys, const EventKey& key)
{
    return std::find(keys.begin(), keys.end(), key) != keys.end();
}

}  // namespace

CalendarInput::CalendarInput(CalendarControl* control)
    : QObject(control), m_control(control), m_editor(new InPlaceEditor(control, this))
{
    // Hidden until editing starts; isEditingSubject reads this visibility.
    m_editor->hide();
}

// The editor goes first, so nothing it does on the way reaches an input that is gone.
CalendarInput::~CalendarInput() { delete m_editor; }

bool CalendarInput::isEditingSubject() const { return m_editor->isVisible(); }

QRect CalendarInput::editorRect() const
{
    const ViewContent& c = m_control->content();
    const ViewGeometry& g = m_control->geometry();
    // An edited event's box gets an inset of 6 on the left and 1 on top, no taller than the box or
    // the editor's preferred height.
    if (m_editing)
        for (const EventBox& b : g.boxes)
            if (key_of(c.events[b.index]) == *m_editing)
                return QRect(b.rect.left() + 6, b.rect.top() + 1, b.rect.width() - 8,
                             std::min(b.rect.height() - 2, m_editor->sizeHint().height()));
    // Otherwise the editor goes on the first shown day the selected time overlaps; with neither,
    // an empty rect is returned.
    if (c.selectedTime)
        for (const DayBox& d : g.days)
            if (overlaps(start_of(d.day), start_of(d.day + 1), c.selectedTime->start, c.selectedTime->end)) {
                QRect r = d.area;
                if (is_day_view(c.type)) {
                    if (c.selectedTimeAllDay)
                        r = d.allDay;
                    else {
                        const int scale = std::max(1, c.scaleMinutes);
                        // The row of the selected start: 09:00 with 20-pixel rows and a 30-minute
                        // scale lies 540 × 20 / 30 = 360 pixels below the body top, less the
                        // scroll.
                        const int y = g.body.top() - c.scrollPixels +
                                      static_cast<int>((c.selectedTime->start - start_of(d.day)) * c.rowHeight / scale);
                        r = QRect(d.area.left(), y, d.area.width(), c.rowHeight);
                    }
                }
                return QRect(r.left() + 4, r.top() + 2, r.width() - 8, m_editor->sizeHint().height());
            }
    return {};
}

void CalendarInput::placeEditor()
{
    if (m_editor->isVisible())
        m_editor->setGeometry(editorRect());
}

bool CalendarInput::editSubject()
{
    const auto selected = m_control->selectedEvents();
    if (selected.empty() || !m_control->dataProvider())
        return false;
    // Only the first selected event is edited. Its subject as shown is kept, so a commit that
    // changes nothing stores nothing.
    m_editing = key_of(selected.front());
    m_creating = false;
    m_editor->setText(QString::fromStdString(selected.front().subject));
    m_shownSubject = m_editor->text();
    m_editor->setGeometry(editorRect());
    m_editor->show();
    m_editor->setFocus();
    m_editor->selectAll();
    return true;
}

bool CalendarInput::createInPlace(const QString& text)
{
    // Creating in place needs a selected time, a store and the inPlaceCreateEvent option on.
    if (!m_control->selectedTime() || !m_control->dataProvider() || !m_control->options().inPlaceCreateEvent)
        return false;
    m_editing.reset();
    m_creating = true;
    m_editor->setText(text);
    m_editor->setGeometry(editorRect());
    m_editor->show();
    m_editor->setFocus();
    // The typed character stays as the start of the text, unselected with the cursor at its end,
    // so the next keys append.
    m_editor->deselect();
    m_editor->end(false);
    return true;
}

void CalendarInput::commitInPlaceEdit()
{
    if (!m_editor->isVisible())
        return;
    // The text is read before hiding; hiding before the control takes focus means the editor's
    // focus-out finds it hidden and does not commit again.
    const QString text = m_editor->text();
    m_editor->hide();
    m_control->setFocus();
    if (m_creating && m_control->selectedTime() && m_control->dataProvider()) {
        m_creating = false;
        // Blank or whitespace-only text creates nothing.
        if (!text.trimmed().isEmpty())
            addInPlace(text);
        return;
    }
    if (m_editing) {
        const EventKey key = *m_editing;
        m_editing.reset();
        // Each event is a copy, so the changed subject goes to the store and not into the shown
        // content.
        for (CalendarEvent e : m_control->content().events)
            if (key_of(e) == key) {
                if (text != m_shownSubject) {
                    e.subject = text.toStdString();
                    storeChange(e);
                }
                break;
            }
    }
}

// A new event in the selected time, with the editor's text as its subject, becomes the selection.
bool CalendarInput::addInPlace(const QString& subject)
{
    StoredEvent s;
    s.event.subject = subject.toStdString();
    s.event.start = m_control->selectedTime()->start;
    s.event.end = m_control->selectedTime()->end;
    s.event.allDay = m_control->selectedTimeAllDay();
    s.event.created = s.event.modified = m_control->now();
    const auto result = m_control->dataProvider()->addEvent(s);
    // A failed add is reported, yet the view is still filled again and eventsChanged still fires.
    if (!result)
        Prompt::error(m_control, QString::fromStdString(result.error));
    m_control->populate();
    // After filling again, the shown event with s.event.id becomes the selection.
    for (const CalendarEvent& e : m_control->content().events)
        if (e.id == s.event.id)
            m_control->selectEvent(e);
    if (m_control->notifications().eventsChanged)
        m_control->notifications().eventsChanged();
    return result.ok;
}

void CalendarInput::cancelInPlaceEdit()
{
    m_editing.reset();
    m_creating = false;
    if (m_editor->isVisible()) {
        m_editor->hide();
        m_control->setFocus();
    }
}

bool CalendarInput::storeChange(const CalendarEvent& changed)
{
    CalendarEvent e = changed;
    // The modified stamp comes from now(), so an override set on the control applies here too.
    e.modified = m_control->now();
    const auto result = m_control->dataProvider()->changeEvent(e);
    if (!result)
        Prompt::error(m_control, QString::fromStdString(result.error));
    // Filling again drops any drag preview from showEventAt, whether or not the store accepted the
    // change.
    m_control->populate();
    if (m_control->notifications().eventsChanged)
        m_control->notifications().eventsChanged();
    return result.ok;
}

int CalendarInput::deleteSelectedEvents()
{
    CalendarStore* store = m_control->dataProvider();
    if (!store)
        return 0;
    const CalendarNotifications& sink = m_control->notifications();
    int deleted = 0;
    // selectedEvents returns a vector, so deleting from the store does not disturb the loop.
    for (const CalendarEvent& e : m_control->selectedEvents()) {
        bool handled = false;
        if (sink.beforeEditOperation)
            sink.beforeEditOperation(EditDeleteEvent, {e}, handled);
        if (handled)
            continue;
        CalendarEvent target = e;
        // For a recurring occurrence or exception, Yes deletes the stored event with the same id,
        // No deletes this occurrence as it is, and Cancel skips it.
        if (e.state == RecurrenceState::Occurrence || e.state == RecurrenceState::Exception) {
            const auto answer = Prompt::current().message(
                m_control, QApplication::applicationDisplayName(),
                QStringLiteral("\"%1\" is a recurring event.\n\nYes deletes every occurrence of the series; "
                               "No deletes only this occurrence.")
                    .arg(QString::fromStdString(e.subject)),
                Prompt::Icon::Question, Prompt::Buttons::YesNoCancel);
            if (answer == Prompt::Answer::Cancel)
                continue;
            if (answer == Prompt::Answer::Yes) {
                auto master = store->storedEvent(e.id);
                if (!master)
                    continue;
                target = master->event;
            }
        }
        const auto result = store->deleteEvent(target);
        if (!result)
            Prompt::error(m_control, QString::fromStdString(result.error));
        else
            ++deleted;
    }
    // The selection is cleared after the loop, skipped events included; eventsChanged fires only
    // when at least one deletion succeeded.
    m_control->clearSelectedEvents();
    m_control->populate();
    if (deleted > 0 && sink.eventsChanged)
        sink.eventsChanged();
    return deleted;
}

void CalendarInput::hideToolTip() { QToolTip::hideText(); }

Minutes CalendarInput::snap(Minutes t) const
{
    const int scale = std::max(1, m_control->content().scaleMinutes);
    // Rounds down to the scale, measured from the start of t's day: with a 15-minute scale, 547
    // minutes into the day becomes 36 × 15 = 540.
    const Minutes d = start_of(day_of(t));
    return d + (t - d) / scale * scale;
}

Minutes CalendarInput::selectTimeAt(const HitInfo& hit)
{
    // Time cells in day views select one snapped slot; the all-day strip and other views select
    // the whole day as all-day. The start returned becomes the drag anchor.
    const bool timeCells = (hit.code & HitDayArea) && is_day_view(m_control->activeViewType());
    const Minutes s = timeCells ? snap(hit.time) : start_of(hit.day);
    m_control->selectTime(s, timeCells ? s + m_control->scaleInterval() : s + MinutesPerDay, !timeCells);
    return s;
}

void CalendarInput::mousePress(QMouseEvent* e)
{
    m_control->setFocus();
    // An open edit is committed first, for any mouse button, so a click elsewhere keeps the typed
    // text.
    if (m_editor->isVisible())
        commitInPlaceEdit();
    if (e->button() != Qt::LeftButton)
        return;
    const HitInfo hit = m_control->hitTest(e->pos());
    m_pressed = true;
    m_pressPos = e->pos();
    m_pressHit = hit;
    m_drag = DragMode::None;
    m_clickOnSelected = false;
    if (const CalendarEvent* ev = m_control->eventAt(hit.eventIndex)) {
        const std::vector<EventKey>& selected = m_control->content().selectedEvents;
        // Whether this event was the only selection is read before selecting, so only a press on
        // an already selected event can edit it on release.
        const bool wasOnlySelection = selected.size() == 1 && selected[0] == key_of(*ev);
        // Ctrl adds the event to the selection instead of replacing it.
        m_control->selectEvent(*ev, e->modifiers() & Qt::ControlModifier);
        m_dragEvent = *ev;
        m_dragAnchorTime = point_time(m_control->content(), m_control->geometry(), e->pos());
        m_clickOnSelected = wasOnlySelection;   // a click on the selected event edits it
        return;
    }
    // A press on an empty day or all-day area selects time; a press on an event returned above.
    if (hit.code & (HitDayArea | HitAllDayArea))
        m_dragAnchorTime = selectTimeAt(hit);
}

CalendarEvent CalendarInput::draggedEvent(const QPoint& pos) const
{
    CalendarEvent e = m_dragEvent;
    const Minutes t = point_time(m_control->content(), m_control->geometry(), pos);
    // timed depends on where the press landed, so a drag started outside the time cells moves by
    // whole days even over them.
    const bool timed = is_day_view(m_control->activeViewType()) && (m_pressHit.code & HitDayArea);
    const int scale = std::max(1, m_control->scaleInterval());
    switch (m_drag) {
    case DragMode::Move: {
        // A move shifts by the snapped difference: anchor 10:07 and pointer 11:20 with a 30-minute
        // scale give 11:00 - 10:00 = 60 minutes. Untimed moves go by whole days.
        const Minutes delta = timed ? snap(t) - snap(m_dragAnchorTime)
                                    : (day_of(t) - day_of(m_dragAnchorTime)) * MinutesPerDay;
        e.start += delta;
        e.end += delta;
        break;
    }
    case DragMode::ResizeBegin:
        // The start never comes closer to the end than one slot, or one day when untimed.
        e.start = timed ? std::min(snap(t), e.end - scale) : std::min(start_of(day_of(t)), e.end - MinutesPerDay);
        break;
    case DragMode::ResizeEnd:
        // The end covers the slot under the pointer and stays at least one slot, or one day, after
        // the start.
        e.end = timed ? std::max(snap(t) + scale, e.start + scale) : std::max(start_of(day_of(t) + 1), e.start + MinutesPerDay);
        break;
    default:
        break;
    }
    return e;
}

void CalendarInput::mouseMove(QMouseEvent* e)
{
    const ViewType type = m_control->activeViewType();
    if (!m_pressed) {
        const HitInfo hit = m_control->hitTest(e->pos());
        // Without a press only the cursor changes: vertical over timed resize handles in day and
        // work-week views, horizontal in the all-day strip and in other views.
        if (hit.code & (HitEventResizeBegin | HitEventResizeEnd))
            m_control->setCursor(type == ViewType::Day || type == ViewType::WorkWeek
                                     ? ((hit.code & HitAllDayArea) ? Qt::SizeHorCursor : Qt::SizeVerCursor)
                                     : Qt::SizeHorCursor);
        else
            m_control->unsetCursor();
        return;
    }
    // Movement under the platform's drag distance still counts as a click.
    if (m_drag == DragMode::None && (e->pos() - m_pressPos).manhattanLength() < QApplication::startDragDistance())
        return;
    // The mode is chosen once, on the first move past the threshold: a press on an event moves or
    // resizes it, a press that left a selected time drags that selection, anything else drags
    // nothing.
    if (m_drag == DragMode::None) {
        if (m_pressHit.code & HitEvent)
            m_drag = (m_pressHit.code & HitEventResizeBegin) ? DragMode::ResizeBegin
                   : (m_pressHit.code & HitEventResizeEnd) ? DragMode::ResizeEnd
                                                           : DragMode::Move;
        else if (m_control->selectedTime())
            m_drag = DragMode::SelectTime;
        else
            return;
    }
    if (m_drag == DragMode::SelectTime) {
        const bool timeCells = (m_pressHit.code & HitDayArea) && is_day_view(type);
        const Minutes t = point_time(m_control->content(), m_control->geometry(), e->pos());
        const Minutes a = m_dragAnchorTime;
        if (timeCells) {
            const Minutes s = snap(t);
            // The range runs from the earlier to the later slot plus one scale, covering both
            // ends: anchor 09:00 and pointer 08:40 with a 30-minute scale give 08:30 to 09:30.
            m_control->selectTime(std::min(a, s), std::max(a, s) + m_control->scaleInterval(), false);
        } else {
            const Day d1 = day_of(a), d2 = day_of(t);
            // Untimed ranges cover whole days, both ends inclusive.
            m_control->selectTime(start_of(std::min(d1, d2)), start_of(std::max(d1, d2) + 1), true);
        }
        return;
    }
    // Show the event where it would go.
    const CalendarEvent moved = draggedEvent(e->pos());
    // Only the shown copy moves; the store changes on release.
    m_control->showEventAt(key_of(m_dragEvent), moved.start, moved.end);
}

void CalendarInput::mouseRelease(QMouseEvent* e)
{
    if (!m_pressed)
        return;
    m_pressed = false;
    // An event drag ends in finishDrag; a time selection needs nothing more, as it was set while
    // moving.
    if (m_drag == DragMode::Move || m_drag == DragMode::ResizeBegin || m_drag == DragMode::ResizeEnd) {
        finishDrag(e->pos());
        return;
    }
    m_drag = DragMode::None;
    // A click on the event that was already the only selection opens the editor, unless it landed
    // on a resize handle or the option is off.
    if (m_clickOnSelected && !(m_pressHit.code & (HitEventResizeBegin | HitEventResizeEnd)) &&
        m_control->options().inPlaceEditByMouseClick)
        editSubject();
    m_clickOnSelected = false;
}

void CalendarInput::finishDrag(const QPoint& pos)
{
    const CalendarEvent moved = draggedEvent(pos);
    const bool resized = m_drag != DragMode::Move;
    m_drag = DragMode::None;
    // An unchanged drag stores nothing, but filling the view again drops the preview.
    if (moved.start == m_dragEvent.start && moved.end == m_dragEvent.end) {
        m_control->populate();
        return;
    }
    storeChange(moved);
    // The stored event is found again by id and new start and selected.
    for (const CalendarEvent& shown : m_control->content().events)
        if (shown.id == moved.id && shown.start == moved.start)
            m_control->selectEvent(shown);
    // Only resizes open the editor, not moves, and only with the option on.
    if (resized && m_control->options().inPlaceEditAfterResize && !m_control->selectedEvents().empty())
        editSubject();
}

void CalendarInput::mouseDoubleClick(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton)
        return;
    // Press and drag state are reset, so the release after a double click neither finishes a drag
    // nor opens the editor.
    m_pressed = false;
    m_drag = DragMode::None;
    cancelInPlaceEdit();
    if (m_control->notifications().doubleClick)
        m_control->notifications().doubleClick(e->pos());
}

void CalendarInput::contextMenu(QContextMenuEvent* e)
{
    cancelInPlaceEdit();
    // The clicked event becomes the selection first, so the menu acts on what was clicked.
    const HitInfo hit = m_control->hitTest(e->pos());
    const std::optional<TimeSpan> selectedTime = m_control->selectedTime();
    if (const CalendarEvent* ev = m_control->eventAt(hit.eventIndex)) {
        // An event already in a multiple selection keeps that selection; any other becomes the
        // only one.
        if (!contains_key(m_control->content().selectedEvents, key_of(*ev)))
            m_control->selectEvent(*ev);
    } else if (hit.code & (HitDayArea | HitAllDayArea)) {
        // A right click inside the selected time keeps it; elsewhere the slot or day under the
        // pointer is selected.
        if (!selectedTime || !overlaps(hit.time, hit.time + 1, selectedTime->start, selectedTime->end))
            selectTimeAt(hit);
    }
    if (m_control->notifications().contextMenu)
        m_control->notifications().contextMenu(e->pos());
}

void CalendarInput::keyPress(QKeyEvent* e)
{
    // The owner hears every key, even while the editor is open.
    if (m_control->notifications().keyDown)
        m_control->notifications().keyDown(e->key());
    if (isEditingSubject())
        return;
    const ViewType type = m_control->activeViewType();
    const Day anchor = m_control->anchorDay();
    const int step = type == ViewType::Month || type == ViewType::Week ? 7 : 1;
    switch (e->key()) {
    case Qt::Key_Delete:
        deleteSelectedEvents();
        return;
    case Qt::Key_F2:
        if (m_control->options().inPlaceEditByF2)
            editSubject();
        return;
    case Qt::Key_Escape:
        m_control->clearSelection();
        return;
    case Qt::Key_Left:
    case Qt::Key_Right:
        // Day views move by the number of shown days (five for a five-day range), other views by
        // one day.
        m_control->showDays(anchor + (e->key() == Qt::Key_Left ? -1 : 1) * (is_day_view(type) ? m_control->shownDays().count : 1));
        return;
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        // Page keys move one day in day and work-week views, a week in the week view and four
        // weeks (28 days) in the month view.
        m_control->showDays(anchor + (e->key() == Qt::Key_PageUp ? -step : step) * (type == ViewType::Month ? 4 : 1));
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return;   // the owner decides what Enter does
    default:
        break;
    }
    const QString text = e->text();
    // A printable key without Ctrl or Alt starts creating an event in place, with that character
    // as its first text.
    if (!text.isEmpty() && text.at(0).isPrint() && !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
        createInPlace(text);
}

void CalendarInput::wheel(QWheelEvent* e)
{
    // The wheel angle counts 120 to a notch; deltas under a full notch are ignored.
    const int notches = e->angleDelta().y() / 120;
    if (notches == 0)
        return;
    const bool dayView = is_day_view(m_control->activeViewType());
    QScrollBar* bar = m_control->scrollBar();
    // Day views scroll three rows per notch, upward for a wheel turned away; other views move a
    // week per notch. A day view without a scroll bar does nothing.
    if (dayView && bar)
        bar->setValue(bar->value() - notches * 3 * m_control->content().rowHeight);
    else if (!dayView)
        m_control->showDays(m_control->anchorDay() - notches * 7);
}

void CalendarInput::toolTip(QHelpEvent* e)
{
    // With tooltips off or no event under the pointer, any tip is hidden and the event is ignored.
    const CalendarEvent* ev = m_toolTips ? m_control->eventAt(m_control->hitTest(e->pos()).eventIndex) : nullptr;
    if (!ev) {
        QToolTip::hideText();
        e->ignore();
        return;
    }
    // Timed events lead with their start and end times; all-day events show only the subject.
    QString tip = ev->allDay ? QString() : time_text(ev->start) + QStringLiteral("-") + time_text(ev->end) + QLatin1Char(' ');
    tip += QString::fromStdString(ev->subject);
    if (!ev->location.empty())
        tip += QStringLiteral("\n") + QString::fromStdString(ev->location);
    // Subjects and locations may come from a file or a shared database: plain text, never markup,
    // and kept on their lines as a plain tip is.
    QToolTip::showText(e->globalPos(), QStringLiteral("<p style='white-space:pre'>") + tip.toHtmlEscaped() + QStringLiteral("</p>"),
                       m_control);
}

}  // namespace calui
