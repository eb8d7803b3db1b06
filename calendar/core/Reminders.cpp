// Reminder due times: a single event or exception keeps its snooze time in its own property
// and is dismissed by clearing its reminder; an occurrence keeps both in its pattern.
#include "Reminders.h"

#include "MemoryProvider.h"

#include <algorithm>
#include <map>
#include <set>

namespace cal {

namespace {

constexpr const char* OccurrencePrefix = "*xtp*OccRMD_";
constexpr const char* OccurrenceCount = "*xtp*OccRMD_Count";

// indexed("*xtp*OccRMD_Start", 2) gives "*xtp*OccRMD_Start[2]".
std::string indexed(const char* name, std::size_t i) { return std::string(name) + "[" + std::to_string(i) + "]"; }

// Returns the first property with that name, or null if none has it.
const CustomProperty* find(const std::vector<CustomProperty>& properties, const std::string& name)
{
    for (const CustomProperty& p : properties)
        if (p.name == name)
            return &p;
    return nullptr;
}

// Empty, "0", "False" and "false" are false; any other value, such as "1", is true.
bool truth(const std::string& v) { return !(v.empty() || v == "0" || v == "False" || v == "false"); }

// The pattern of the series an occurrence belongs to, with its master.
std::optional<StoredEvent> series_of(const CalendarStore& store, const CalendarEvent& occurrence)
{
    // Looks first under the occurrence's own number, checking that the pattern there is the same
    // one, then searches every stored event for that pattern number. It returns a copy, or nothing
    // once the series is gone.
    std::optional<StoredEvent> stored = store.storedEvent(occurrence.id);
    if (stored && stored->pattern && stored->pattern->id == occurrence.patternId)
        return stored;
    for (StoredEvent& s : store.storedEvents())
        if (s.pattern && s.pattern->id == occurrence.patternId)
            return std::move(s);
    return std::nullopt;
}

// Entries are matched by the occurrence's original start and end, its place in the series.
const OccurrenceReminder* entry_for(const std::vector<OccurrenceReminder>& entries, const CalendarEvent& occurrence)
{
    for (const OccurrenceReminder& r : entries)
        if (r.start == occurrence.originalStart && r.end == occurrence.originalEnd)
            return &r;
    return nullptr;
}

// Sets the occurrence's entry among its pattern's properties, dropping entries of occurrences long over.
void set_occurrence_entry(std::vector<CustomProperty>& properties, const CalendarEvent& occurrence, bool isReminder,
                          std::optional<Minutes> snoozedUntil)
{
    std::vector<OccurrenceReminder> entries = read_occurrence_reminders(properties);
    // Drops entries that ended more than ReminderWindow before this occurrence's original start,
    // along with this occurrence's earlier entry, so the occurrence is left with only the entry
    // appended below.
    std::erase_if(entries, [&](const OccurrenceReminder& r) {
        return r.end < occurrence.originalStart - ReminderWindow ||
               (r.start == occurrence.originalStart && r.end == occurrence.originalEnd);
    });
    entries.push_back({occurrence.originalStart, occurrence.originalEnd, isReminder, snoozedUntil});
    write_occurrence_reminders(properties, entries);
}

StoreResult change_occurrence(CalendarStore& store, const CalendarEvent& occurrence, bool isReminder,
                              std::optional<Minutes> snoozedUntil)
{
    std::optional<StoredEvent> series = series_of(store, occurrence);
    if (!series)
        return StoreResult::fail("the event's series is no longer in the calendar");
    // series_of returns only events that have a pattern, so the dereference holds. The whole
    // series, with its rewritten properties, then replaces the stored one.
    set_occurrence_entry(series->pattern->properties, occurrence, isReminder, snoozedUntil);
    return store.changeSeries(*series);
}

// A single event or exception with its reminder off and no snooze time left.
CalendarEvent dismissed(CalendarEvent event)
{
    event.reminder = false;
    std::erase_if(event.properties, [](const CustomProperty& p) { return p.name == SnoozedProperty; });
    return event;
}

}  // namespace

std::vector<OccurrenceReminder> read_occurrence_reminders(const std::vector<CustomProperty>& properties)
{
    std::vector<OccurrenceReminder> out;
    const CustomProperty* count = find(properties, OccurrenceCount);
    int n = 0;
    // A count that is missing, unreadable or not positive means there are no entries.
    if (!count || !parse_stored_int(count->value, n) || n <= 0)
        return out;
    // The count is capped at the number of properties, so an oversized count cannot drive long
    // loops.
    n = std::min<int>(n, static_cast<int>(properties.size()));
    for (int i = 0; i < n; ++i) {
        const std::size_t k = static_cast<std::size_t>(i);
        const CustomProperty* start = find(properties, indexed("*xtp*OccRMD_Start", k));
        const CustomProperty* end = find(properties, indexed("*xtp*OccRMD_End", k));
        const CustomProperty* on = find(properties, indexed("*xtp*OccRMD_IsReminder", k));
        const CustomProperty* snoozed = find(properties, indexed("*xtp*OccRMD_NextReminderTime_Snoozed", k));
        OccurrenceReminder r;
        // An entry without a readable start and end is skipped; later indices are still read.
        if (!start || !end || !parse_stored_time(start->value, r.start) || !parse_stored_time(end->value, r.end))
            continue;
        // An entry with no IsReminder property counts as on.
        r.isReminder = !on || truth(on->value);
        Minutes t = 0;
        if (snoozed && parse_stored_time(snoozed->value, t))
            r.snoozedUntil = t;
        out.push_back(r);
    }
    return out;
}

void write_occurrence_reminders(std::vector<CustomProperty>& properties, const std::vector<OccurrenceReminder>& reminders)
{
    // This removes every property with the prefix, the count included, so no entries from an
    // earlier write are left behind. An empty list leaves no count, and read then finds nothing.
    std::erase_if(properties, [](const CustomProperty& p) { return p.name.rfind(OccurrencePrefix, 0) == 0; });
    if (reminders.empty())
        return;
    properties.push_back({OccurrenceCount, std::to_string(reminders.size()), 3});
    for (std::size_t i = 0; i < reminders.size(); ++i) {
        const OccurrenceReminder& r = reminders[i];
        properties.push_back({indexed("*xtp*OccRMD_Start", i), format_stored_time(r.start), 7});
        properties.push_back({indexed("*xtp*OccRMD_End", i), format_stored_time(r.end), 7});
        properties.push_back({indexed("*xtp*OccRMD_IsReminder", i), r.isReminder ? "1" : "0", 11});
        properties.push_back({indexed("*xtp*OccRMD_NextReminderTime_Snoozed", i),
                              r.snoozedUntil ? format_stored_time(*r.snoozedUntil) : std::string(), r.snoozedUntil ? 7 : 0});
    }
}

// The first snooze property with a readable time wins; otherwise the reminder is due its lead
// before the start (start 600 with lead 15 gives 585).
Minutes reminder_due_time(const CalendarEvent& event)
{
    for (const CustomProperty& p : event.properties)
        if (p.name == SnoozedProperty) {
            Minutes t = 0;
            if (parse_stored_time(p.value, t))
                return t;
        }
    return event.start - event.reminderMinutes;
}

namespace {

// Every reminder around now with its due time; occurrences dismissed are left out.
struct Candidate {
    CalendarEvent event;
    Minutes due;
    bool snoozed;
};

// Looks only at events shown within ReminderWindow on either side of now.
std::vector<Candidate> candidates(const CalendarStore& store, Minutes now)
{
    std::vector<Candidate> out;
    std::map<std::uint32_t, std::vector<OccurrenceReminder>> entries;   // by pattern
    for (CalendarEvent& e : store.events(now - ReminderWindow, now + ReminderWindow)) {
        if (!e.reminder)
            continue;
        if (e.state != RecurrenceState::Occurrence) {
            // Presence of the snooze property alone marks the event snoozed, even if its time does
            // not parse.
            const bool snoozed = find(e.properties, SnoozedProperty) != nullptr;
            const Minutes due = reminder_due_time(e);
            out.push_back({std::move(e), due, snoozed});
            continue;
        }
        // Each pattern's entries are read once per call. A series that is no longer found gives an
        // empty list, so its occurrences fall back to start minus lead.
        auto it = entries.find(e.patternId);
        if (it == entries.end()) {
            const std::optional<StoredEvent> series = series_of(store, e);
            it = entries.emplace(e.patternId, series ? read_occurrence_reminders(series->pattern->properties)
                                                     : std::vector<OccurrenceReminder>{}).first;
        }
        const OccurrenceReminder* entry = entry_for(it->second, e);
        // An occurrence whose entry has its reminder off has been dismissed and is left out.
        if (entry && !entry->isReminder)
            continue;
        const bool snoozed = entry && entry->snoozedUntil;
        const Minutes due = snoozed ? *entry->snoozedUntil : e.start - e.reminderMinutes;
        out.push_back({std::move(e), due, snoozed});
    }
    return out;
}

}  // namespace

std::vector<CalendarEvent> due_reminders(const CalendarStore& store, Minutes now)
{
    std::vector<Candidate> all = candidates(store, now);
    // Of each series, the latest occurrence due by its lead alone; its dismissal silences the older ones.
    std::map<std::uint32_t, Minutes> latest;
    for (const CalendarEvent& e : store.events(now - ReminderWindow, now + ReminderWindow))
        if (e.reminder && e.state == RecurrenceState::Occurrence && e.start - e.reminderMinutes <= now) {
            Minutes& l = latest.try_emplace(e.patternId, e.originalStart).first->second;
            l = std::max(l, e.originalStart);
        }
    std::vector<CalendarEvent> out;
    for (Candidate& c : all) {
        if (c.due > now)
            continue;
        // Of the due occurrences of a series that are not snoozed, only the latest is kept: for a
        // daily series whose 9:00 occurrences of yesterday and today are both past their lead,
        // only today's is returned.
        if (c.event.state == RecurrenceState::Occurrence && !c.snoozed && c.event.originalStart != latest[c.event.patternId])
            continue;
        out.push_back(std::move(c.event));
    }
    return out;
}

// Returns the earliest due time strictly after now, or nothing; only reminders within
// ReminderWindow of now are considered.
std::optional<Minutes> next_reminder_time(const CalendarStore& store, Minutes now)
{
    std::optional<Minutes> next;
    for (const Candidate& c : candidates(store, now))
        if (c.due > now && (!next || c.due < *next))
            next = c.due;
    return next;
}

StoreResult dismiss_reminder(CalendarStore& store, CalendarEvent event)
{
    // An occurrence is dismissed through an entry in its pattern, with its reminder off and no
    // snooze time; anything else goes through changeEvent.
    if (event.state == RecurrenceState::Occurrence)
        return change_occurrence(store, event, false, std::nullopt);
    return store.changeEvent(dismissed(std::move(event)));
}

StoreResult dismiss_reminders(CalendarStore& store, const std::vector<CalendarEvent>& events)
{
    // Each dismissal is made, in turn, on a copy of the stored event it changes, as the store
    // makes it; the copies then go to the store together.
    std::map<EventId, std::optional<StoredEvent>> copies;   // by number; empty where none is stored
    std::set<EventId> changed;
    std::map<std::uint32_t, EventId> seriesByPattern;   // filled once, when a series is not under its own number
    // Each stored event is fetched once and cached, misses included. Pointers into the map stay
    // valid as it grows, so several dismissals in one series build up on the same copy.
    const auto copyOf = [&](EventId id) -> StoredEvent* {
        auto it = copies.find(id);
        if (it == copies.end())
            it = copies.emplace(id, store.storedEvent(id)).first;
        return it->second ? &*it->second : nullptr;
    };
    const auto seriesOf = [&](const CalendarEvent& e) -> StoredEvent* {
        if (StoredEvent* s = copyOf(e.id); s && s->pattern && s->pattern->id == e.patternId)
            return s;
        // The pattern index is built on the first fallback only; try_emplace keeps the first event
        // found for each pattern number.
        if (seriesByPattern.empty())
            for (const StoredEvent& s : store.storedEvents())
                if (s.pattern)
                    seriesByPattern.try_emplace(s.pattern->id, s.event.id);
        auto it = seriesByPattern.find(e.patternId);
        return it == seriesByPattern.end() ? nullptr : copyOf(it->second);
    };
    for (const CalendarEvent& e : events) {
        const bool single = e.state == RecurrenceState::Normal || e.state == RecurrenceState::Master;
        StoredEvent* stored = single ? copyOf(e.id) : seriesOf(e);
        // Any event that cannot be found fails the whole call before anything reaches the store.
        if (!stored)
            return StoreResult::fail(single ? "the event is no longer in the calendar"
                                            : "the event's series is no longer in the calendar");
        if (e.state == RecurrenceState::Occurrence)
            set_occurrence_entry(stored->pattern->properties, e, false, std::nullopt);
        else if (StoreResult r = apply_event_change(*stored, dismissed(e)); !r)
            return r;
        // The set removes duplicates, so a copy changed several times goes into the batch once;
        // the batch goes out in rising event number.
        changed.insert(stored->event.id);
    }
    std::vector<StoredEvent> batch;
    batch.reserve(changed.size());
    for (EventId id : changed)
        batch.push_back(std::move(*copies.at(id)));
    return store.changeStoredEvents(batch);
}

StoreResult snooze_reminder(CalendarStore& store, CalendarEvent event, Minutes until)
{
    if (event.state == RecurrenceState::Occurrence)
        return change_occurrence(store, event, true, until);
    // Any earlier snooze time is replaced; the reminder flag is left as it is.
    std::erase_if(event.properties, [](const CustomProperty& p) { return p.name == SnoozedProperty; });
    event.properties.push_back({SnoozedProperty, format_stored_time(until), 7});
    return store.changeEvent(event);
}

}  // namespace cal
