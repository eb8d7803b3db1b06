// The in-memory store: events by number, series expanded on demand.
#include "MemoryProvider.h"

#include "Recurrence.h"

#include <algorithm>

namespace cal {

const char* store_kind_name(int kind)
{
    switch (kind) {
    case MemoryStoreKind: return "Memory Data Provider";
    case DatabaseStoreKind: return "Database Data Provider";
    case MapiStoreKind: return "MAPI Data Provider";
    default: return "Data Provider";
    }
}

MemoryProvider::MemoryProvider(std::string connection) : m_connection(std::move(connection)) {}

StoreResult MemoryProvider::open()
{
    m_open = true;
    return {};
}

StoreResult MemoryProvider::create()
{
    clearEvents();
    m_open = true;
    return {};
}

StoreResult MemoryProvider::save()
{
    if (!m_open)
        return StoreResult::fail("the calendar store is not open");
    return {};
}

void MemoryProvider::close() { m_open = false; }

void MemoryProvider::setOptions(const CalendarOptions& options)
{
    if (options == m_options)
        return;
    m_options = options;
    changed();
}

void MemoryProvider::setSchedules(std::vector<Schedule> schedules)
{
    if (schedules == m_schedules)
        return;
    m_schedules = std::move(schedules);
    changed();
}

void MemoryProvider::changed()
{
    m_dirty = true;
    announceChange();
}

void MemoryProvider::clearEvents()
{
    m_events.clear();
    m_nextEventId = 1;
    m_nextPatternId = 1;
}

void MemoryProvider::restore(StoredEvent stored)
{
    const EventId id = stored.event.id;
    m_nextEventId = std::max(m_nextEventId, id + 1);
    if (stored.pattern)
        m_nextPatternId = std::max(m_nextPatternId, stored.pattern->id + 1);
    m_events[id] = std::move(stored);
}

std::vector<StoredEvent> MemoryProvider::storedEvents() const
{
    std::vector<StoredEvent> out;
    out.reserve(m_events.size());
    for (const auto& [id, stored] : m_events)
        out.push_back(stored);
    return out;
}

std::optional<StoredEvent> MemoryProvider::storedEvent(EventId id) const
{
    auto it = m_events.find(id);
    if (it == m_events.end())
        return std::nullopt;
    return it->second;
}

std::vector<CalendarEvent> MemoryProvider::events(Minutes from, Minutes to) const
{
    std::vector<CalendarEvent> out;
    for (const auto& [id, stored] : m_events) {
        if (!stored.pattern) {
            if (overlaps(stored.event.start, stored.event.end, from, to))
                out.push_back(stored.event);
            continue;
        }
        auto shown = expand(stored, from, to);
        out.insert(out.end(), std::make_move_iterator(shown.begin()), std::make_move_iterator(shown.end()));
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const CalendarEvent& a, const CalendarEvent& b) { return a.start < b.start; });
    return out;
}

StoreResult MemoryProvider::addEvent(StoredEvent& stored)
{
    if (stored.event.end < stored.event.start)
        return StoreResult::fail("the event ends before it starts");
    stored.event.id = m_nextEventId++;
    if (stored.pattern) {
        stored.event.state = RecurrenceState::Master;
        stored.pattern->id = m_nextPatternId++;
        stored.pattern->masterId = stored.event.id;
        stored.event.patternId = stored.pattern->id;
        for (CalendarEvent& ex : stored.pattern->exceptions) {
            ex.state = RecurrenceState::Exception;
            ex.patternId = stored.pattern->id;
        }
    } else {
        stored.event.state = RecurrenceState::Normal;
        stored.event.patternId = 0;
    }
    m_events[stored.event.id] = stored;
    changed();
    return {};
}

StoredEvent* MemoryProvider::master_of(const CalendarEvent& event)
{
    auto it = m_events.find(event.id);
    if (it != m_events.end() && it->second.pattern && it->second.pattern->id == event.patternId)
        return &it->second;
    for (auto& [id, stored] : m_events)
        if (stored.pattern && stored.pattern->id == event.patternId)
            return &stored;
    return nullptr;
}

StoreResult MemoryProvider::changeEvent(const CalendarEvent& event)
{
    if (event.end < event.start)
        return StoreResult::fail("the event ends before it starts");
    if (event.state == RecurrenceState::Normal || event.state == RecurrenceState::Master) {
        auto it = m_events.find(event.id);
        if (it == m_events.end())
            return StoreResult::fail("the event is no longer in the calendar");
        CalendarEvent kept = event;
        kept.state = it->second.event.state;
        kept.patternId = it->second.event.patternId;
        it->second.event = kept;
        changed();
        return {};
    }
    StoredEvent* master = master_of(event);
    if (!master)
        return StoreResult::fail("the event's series is no longer in the calendar");
    auto& exceptions = master->pattern->exceptions;
    CalendarEvent ex = event;
    ex.state = RecurrenceState::Exception;
    ex.patternId = master->pattern->id;
    ex.id = master->event.id;
    auto it = std::find_if(exceptions.begin(), exceptions.end(),
                           [&](const CalendarEvent& e) { return e.originalStart == event.originalStart; });
    if (it == exceptions.end())
        exceptions.push_back(ex);
    else
        *it = ex;
    changed();
    return {};
}

StoreResult MemoryProvider::changeSeries(const StoredEvent& stored)
{
    auto it = m_events.find(stored.event.id);
    if (it == m_events.end())
        return StoreResult::fail("the event is no longer in the calendar");
    StoredEvent next = stored;
    if (next.pattern) {
        if (!it->second.pattern)
            next.pattern->id = m_nextPatternId++;
        next.pattern->masterId = next.event.id;
        next.event.state = RecurrenceState::Master;
        next.event.patternId = next.pattern->id;
    } else {
        next.event.state = RecurrenceState::Normal;
        next.event.patternId = 0;
    }
    it->second = std::move(next);
    changed();
    return {};
}

StoreResult MemoryProvider::deleteEvent(const CalendarEvent& event)
{
    if (event.state == RecurrenceState::Normal || event.state == RecurrenceState::Master) {
        if (m_events.erase(event.id) == 0)
            return StoreResult::fail("the event is no longer in the calendar");
        changed();
        return {};
    }
    CalendarEvent removed = event;
    removed.exceptionDeleted = true;
    return changeEvent(removed);
}

}  // namespace cal
