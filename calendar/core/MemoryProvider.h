// A calendar store that keeps every event in memory; file stores build on it.
#pragma once
#include "CalendarStore.h"

#include <map>
#include <set>
#include <utility>

namespace cal {

// What a change of `event` makes of `stored`, the stored event it belongs to (itself, or the
// master of its series), as changeEvent takes it: a single event or master in place, an
// occurrence or exception as an exception of the series. Fails, naming why, where the change
// cannot be taken; `stored` is then as it was.
StoreResult apply_event_change(StoredEvent& stored, const CalendarEvent& event);

class MemoryProvider : public CalendarStore {
public:
    explicit MemoryProvider(std::string connection = "Provider=Memory;");

    int kind() const override { return MemoryStoreKind; }
    std::string connectionString() const override { return m_connection; }
    StoreResult open() override;
    StoreResult create() override;
    StoreResult save() override;
    void close() override;
    bool isOpen() const override { return m_open; }

    const CalendarOptions& options() const override { return m_options; }
    void setOptions(const CalendarOptions& options) override;
    std::vector<Schedule> schedules() const override { return m_schedules; }
    void setSchedules(std::vector<Schedule> schedules) override;

    std::vector<StoredEvent> storedEvents() const override;
    std::optional<StoredEvent> storedEvent(EventId id) const override;
    std::vector<CalendarEvent> events(Minutes from, Minutes to) const override;

    StoreResult addEvent(StoredEvent& stored) override;
    StoreResult changeEvent(const CalendarEvent& event) override;
    StoreResult changeSeries(const StoredEvent& stored) override;
    StoreResult changeStoredEvents(const std::vector<StoredEvent>& stored) override;
    StoreResult deleteEvent(const CalendarEvent& event) override;

protected:
    // Puts a read event back under its own numbers (for stores that load a file).
    void restore(StoredEvent stored);
    // A load that reads events by rising number puts each in with putLoaded (its slot, made
    // empty at the end of the map) and indexes them all once with indexLoaded.
    StoredEvent& putLoaded(EventId id);
    void indexLoaded();
    void clearEvents();
    // Every change of m_events goes through these two, which keep the index of what a range
    // shows in step.
    void put(StoredEvent stored);
    void erase(EventId id);
    // Marks the store changed since its last write and tells the listener.
    void changed();

    std::string m_connection;
    bool m_open = false;
    CalendarOptions m_options;
    std::vector<Schedule> m_schedules;
    std::map<EventId, StoredEvent> m_events;
    EventId m_nextEventId = 1;
    std::uint32_t m_nextPatternId = 1;
    bool m_dirty = false;   // changed since the last write

    // The series an occurrence or exception belongs to.
    StoredEvent* master_of(const CalendarEvent& event);
    // `stored` as changeSeries puts it over `current`, the event it replaces: a series keeps
    // its pattern's number, a single event made a series gets a new one.
    StoredEvent asSeriesChange(const StoredEvent& stored, const StoredEvent& current);

private:
    void index(const StoredEvent& stored);
    void unindex(const StoredEvent& stored);

    // What a range shows, found without looking at every event: single events by start, and
    // the series (each expanded over the range).
    std::set<std::pair<Minutes, EventId>> m_singlesByStart;
    std::set<EventId> m_series;
    Minutes m_longestSingle = 0;   // no single event is longer (an upper bound)
};

}  // namespace cal
