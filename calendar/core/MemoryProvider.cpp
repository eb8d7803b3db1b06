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

// The connection text is only kept here; open and create do not use it.
MemoryProvider::MemoryProvider(std::string connection) : m_connection(std::move(connection)) {}

StoreResult MemoryProvider::open()
{
    m_open = true;
    return {};
}

// Creating drops every event and restarts both id counters at 1, but options and schedules stay as
// they were.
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
    // An unchanged value neither marks the store dirty nor announces a change.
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
    m_singlesByStart.clear();
    m_series.clear();
    m_longestSingle = 0;
    m_nextEventId = 1;
    m_nextPatternId = 1;
}

void MemoryProvider::restore(StoredEvent stored)
{
    const EventId id = stored.event.id;
    // Restoring with a given id moves the counters past it, so later added events and series do
    // not reuse the id.
    m_nextEventId = std::max(m_nextEventId, id + 1);
    if (stored.pattern)
        m_nextPatternId = std::max(m_nextPatternId, stored.pattern->id + 1);
    put(std::move(stored));
}

StoredEvent& MemoryProvider::putLoaded(EventId id)
{
    // The hint at the end makes each insert constant time when ids arrive in ascending order.
    // indexLoaded must run after the last putLoaded, because these events are not indexed here.
    return m_events.emplace_hint(m_events.end(), id, StoredEvent{})->second;
}

void MemoryProvider::indexLoaded()
{
    m_singlesByStart.clear();
    m_series.clear();
    m_longestSingle = 0;
    std::vector<std::pair<Minutes, EventId>> singles;
    singles.reserve(m_events.size());
    for (const auto& [id, stored] : m_events) {
        m_nextEventId = std::max(m_nextEventId, id + 1);
        if (stored.pattern) {
            m_nextPatternId = std::max(m_nextPatternId, stored.pattern->id + 1);
            // The map is walked in id order, so each series id goes in at the end.
            m_series.emplace_hint(m_series.end(), id);
            continue;
        }
        singles.emplace_back(stored.event.start, id);
        // The longest single event bounds how far back events() must look for events that meet a
        // range.
        m_longestSingle = std::max(m_longestSingle, stored.event.end - stored.event.start);
    }
    // In order, each goes in next to the last: no search per event.
    std::sort(singles.begin(), singles.end());
    m_singlesByStart.insert(singles.begin(), singles.end());
}

void MemoryProvider::index(const StoredEvent& stored)
{
    if (stored.pattern) {
        m_series.insert(stored.event.id);
        return;
    }
    // Singles are keyed by (start, id), so equal starts stay apart and are ordered by id.
    m_singlesByStart.emplace(stored.event.start, stored.event.id);
    m_longestSingle = std::max(m_longestSingle, stored.event.end - stored.event.start);
}

void MemoryProvider::unindex(const StoredEvent& stored)
{
    if (stored.pattern)
        m_series.erase(stored.event.id);
    else
        m_singlesByStart.erase({stored.event.start, stored.event.id});
}

void MemoryProvider::put(StoredEvent stored)
{
    const EventId id = stored.event.id;
    auto it = m_events.find(id);
    if (it != m_events.end()) {
        // The old entry is unindexed before it is overwritten, because its index key uses the old
        // start.
        unindex(it->second);
        it->second = std::move(stored);
    } else {
        it = m_events.emplace(id, std::move(stored)).first;
    }
    index(it->second);
}

void MemoryProvider::erase(EventId id)
{
    auto it = m_events.find(id);
    if (it == m_events.end())
        return;
    unindex(it->second);
    m_events.erase(it);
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
    // A single event that meets the range starts before its end, and no earlier than the
    // longest one before its start.
    for (auto it = m_singlesByStart.lower_bound({from - m_longestSingle, 0}); it != m_singlesByStart.end() && it->first < to; ++it) {
        const CalendarEvent& e = m_events.find(it->second)->second.event;
        if (overlaps(e.start, e.end, from, to))
            out.push_back(e);
    }
    for (EventId id : m_series) {
        // Series are not indexed by time; each is expanded for the range.
        auto shown = expand(m_events.find(id)->second, from, to);
        out.insert(out.end(), std::make_move_iterator(shown.begin()), std::make_move_iterator(shown.end()));
    }
    // By start, and in store order among equal starts.
    std::stable_sort(out.begin(), out.end(), [](const CalendarEvent& a, const CalendarEvent& b) {
        return a.start != b.start ? a.start < b.start : a.id < b.id;
    });
    return out;
}

StoreResult MemoryProvider::addEvent(StoredEvent& stored)
{
    if (stored.event.end < stored.event.start)
        return StoreResult::fail("the event ends before it starts");
    // The caller's `stored` receives the new id, pattern id and states; put stores a copy.
    stored.event.id = m_nextEventId++;
    if (stored.pattern) {
        stored.event.state = RecurrenceState::Master;
        stored.pattern->id = m_nextPatternId++;
        stored.pattern->masterId = stored.event.id;
        stored.event.patternId = stored.pattern->id;
        // Exceptions given with a new series are marked as exceptions of its new pattern.
        for (CalendarEvent& ex : stored.pattern->exceptions) {
            ex.state = RecurrenceState::Exception;
            ex.patternId = stored.pattern->id;
        }
    } else {
        stored.event.state = RecurrenceState::Normal;
        stored.event.patternId = 0;
    }
    put(stored);
    changed();
    return {};
}

StoredEvent* MemoryProvider::master_of(const CalendarEvent& event)
{
    auto it = m_events.find(event.id);
    // An exception carries its master's id, which apply_event_change sets, so the master is
    // usually found directly. Otherwise every event is searched for the pattern id.
    if (it != m_events.end() && it->second.pattern && it->second.pattern->id == event.patternId)
        return &it->second;
    for (auto& [id, stored] : m_events)
        if (stored.pattern && stored.pattern->id == event.patternId)
            return &stored;
    return nullptr;
}

StoreResult apply_event_change(StoredEvent& stored, const CalendarEvent& event)
{
    if (event.end < event.start)
        return StoreResult::fail("the event ends before it starts");
    if (event.state == RecurrenceState::Normal || event.state == RecurrenceState::Master) {
        // A plain edit keeps the stored state and pattern id, so the caller cannot turn an event
        // into a series or detach it.
        const RecurrenceState state = stored.event.state;
        const std::uint32_t patternId = stored.event.patternId;
        stored.event = event;
        stored.event.state = state;
        stored.event.patternId = patternId;
        return {};
    }
    if (!stored.pattern)
        return StoreResult::fail("the event's series is no longer in the calendar");
    auto& exceptions = stored.pattern->exceptions;
    CalendarEvent ex = event;
    ex.state = RecurrenceState::Exception;
    ex.patternId = stored.pattern->id;
    ex.id = stored.event.id;
    // An occurrence is matched by its original start: an existing exception is replaced, otherwise
    // one is added.
    auto it = std::find_if(exceptions.begin(), exceptions.end(),
                           [&](const CalendarEvent& e) { return e.originalStart == event.originalStart; });
    if (it == exceptions.end())
        exceptions.push_back(std::move(ex));
    else
        *it = std::move(ex);
    return {};
}

StoreResult MemoryProvider::changeEvent(const CalendarEvent& event)
{
    if (event.end < event.start)
        return StoreResult::fail("the event ends before it starts");
    if (event.state == RecurrenceState::Normal || event.state == RecurrenceState::Master) {
        auto it = m_events.find(event.id);
        if (it == m_events.end())
            return StoreResult::fail("the event is no longer in the calendar");
        // The change is applied to a copy, so a refused change leaves the stored event untouched.
        StoredEvent kept = it->second;
        if (StoreResult r = apply_event_change(kept, event); !r)
            return r;
        put(std::move(kept));
        changed();
        return {};
    }
    StoredEvent* master = master_of(event);
    if (!master)
        return StoreResult::fail("the event's series is no longer in the calendar");
    // The master is changed in place without reindexing: series are indexed by id alone, and an
    // exception does not change the id.
    if (StoreResult r = apply_event_change(*master, event); !r)
        return r;
    changed();
    return {};
}

StoredEvent MemoryProvider::asSeriesChange(const StoredEvent& stored, const StoredEvent& current)
{
    StoredEvent next = stored;
    if (next.pattern) {
        // A series keeps the pattern id it is given. An event becoming a series gets a fresh one.
        if (!current.pattern)
            next.pattern->id = m_nextPatternId++;
        next.pattern->masterId = next.event.id;
        next.event.state = RecurrenceState::Master;
        next.event.patternId = next.pattern->id;
    } else {
        next.event.state = RecurrenceState::Normal;
        next.event.patternId = 0;
    }
    return next;
}

StoreResult MemoryProvider::changeSeries(const StoredEvent& stored)
{
    auto it = m_events.find(stored.event.id);
    if (it == m_events.end())
        return StoreResult::fail("the event is no longer in the calendar");
    put(asSeriesChange(stored, it->second));
    changed();
    return {};
}

StoreResult MemoryProvider::changeStoredEvents(const std::vector<StoredEvent>& stored)
{
    // All or none: every event is looked for before any is changed.
    for (const StoredEvent& s : stored)
        if (m_events.count(s.event.id) == 0)
            return StoreResult::fail("the event is no longer in the calendar");
    // An empty list changes nothing and announces nothing.
    if (stored.empty())
        return {};
    for (const StoredEvent& s : stored)
        put(asSeriesChange(s, m_events.find(s.event.id)->second));
    changed();
    return {};
}

StoreResult MemoryProvider::deleteEvent(const CalendarEvent& event)
{
    if (event.state == RecurrenceState::Normal || event.state == RecurrenceState::Master) {
        if (m_events.count(event.id) == 0)
            return StoreResult::fail("the event is no longer in the calendar");
        erase(event.id);
        changed();
        return {};
    }
    // Deleting one occurrence is stored as a deleted exception on its series, not as a removal.
    CalendarEvent removed = event;
    removed.exceptionDeleted = true;
    return changeEvent(removed);
}

}  // namespace cal
