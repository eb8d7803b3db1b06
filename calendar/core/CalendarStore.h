// The one interface through which the calendar opens, reads, changes and saves its events.
#pragma once
#include "CalendarEvent.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace cal {

// Why opening or creating a store failed, where the caller acts on the difference.
enum class StoreFailure {
    Other,
    NotFound,    // open: there is no file
    NotAStore,   // open: the file is there but holds no calendar of this kind
    Exists,      // create: a file is already there, and is never overwritten
};

struct StoreResult {
    bool ok = true;
    std::string error;   // names the cause when !ok
    StoreFailure failure = StoreFailure::Other;
    // Set on success when something was left out on the way; the user is told.
    std::string note;
    static StoreResult fail(std::string why, StoreFailure kind = StoreFailure::Other)
    {
        StoreResult r;
        r.ok = false;
        r.error = std::move(why);
        r.failure = kind;
        return r;
    }
    explicit operator bool() const { return ok; }
};

// Kinds of store, and the name a failure message gives each.
constexpr int MemoryStoreKind = 1;
constexpr int DatabaseStoreKind = 2;
constexpr int MapiStoreKind = 3;
const char* store_kind_name(int kind);

class CalendarStore {
public:
    virtual ~CalendarStore() = default;

    virtual int kind() const = 0;
    virtual std::string connectionString() const = 0;
    // Reads an existing store; a missing or unreadable one is a failure that names the cause.
    virtual StoreResult open() = 0;
    // Makes a new, empty store and opens it.
    virtual StoreResult create() = 0;
    // Writes the whole state: the file of a file store, a new options row of a database.
    virtual StoreResult save() = 0;
    // Writes what changed since the last write; a store that writes each change at once only
    // writes what is left.
    virtual StoreResult flush() { return save(); }
    virtual void close() = 0;
    virtual bool isOpen() const = 0;

    virtual const CalendarOptions& options() const = 0;
    virtual void setOptions(const CalendarOptions& options) = 0;
    virtual std::vector<Schedule> schedules() const = 0;
    virtual void setSchedules(std::vector<Schedule> schedules) = 0;

    // Single events and series masters (with their patterns and exceptions), in store order.
    virtual std::vector<StoredEvent> storedEvents() const = 0;
    virtual std::optional<StoredEvent> storedEvent(EventId id) const = 0;
    // What the views show in [from, to): single events, occurrences and changed exceptions.
    virtual std::vector<CalendarEvent> events(Minutes from, Minutes to) const = 0;

    // Adds a single event or a series; the store numbers the event (and its pattern) and
    // writes the numbers back into `stored`.
    virtual StoreResult addEvent(StoredEvent& stored) = 0;
    // Changes what the event shows: a single event or master in place; an occurrence or an
    // exception becomes (or stays) an exception of its series.
    virtual StoreResult changeEvent(const CalendarEvent& event) = 0;
    // Replaces a whole stored event: a series' new pattern, or a series made single.
    virtual StoreResult changeSeries(const StoredEvent& stored) = 0;
    // Replaces several stored events, each as changeSeries does, as one change: all of them or
    // none are taken, the listener is told once, and a store that writes each change at once
    // writes them together. An event named twice ends as its last entry says.
    virtual StoreResult changeStoredEvents(const std::vector<StoredEvent>& stored) = 0;
    // Removes a single event or a whole series; an occurrence or exception is removed from
    // its series only.
    virtual StoreResult deleteEvent(const CalendarEvent& event) = 0;

    // Hands an open store over to another thread: releaseThread() lets go, in the thread that
    // opened it, of what ties the store to that thread; adoptThread() takes it up again in the
    // thread that uses the store from then on. A store with no such ties does nothing.
    virtual void releaseThread() {}
    virtual StoreResult adoptThread() { return {}; }

    // Called after every change of events, options or schedules that the store took.
    void setChangeListener(std::function<void()> listener) { m_changeListener = std::move(listener); }

protected:
    void announceChange() const
    {
        if (m_changeListener)
            m_changeListener();
    }

private:
    std::function<void()> m_changeListener;
};

}  // namespace cal
