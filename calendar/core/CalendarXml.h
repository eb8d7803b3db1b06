// The calendar XML document: what the XML store keeps in its file, and the XML texts the
// database store keeps in its columns. Written and read with the shared XML writer and reader.
#pragma once
#include "CalendarEvent.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cal {

// What a calendar file says of itself beside its options, events and schedules, written back as
// it was read.
struct CalendarFileForm {
    int version = 1;                     // of `Calendar`
    int locale = -1;                     // "Locale": the date locale; -1 (none) is not written
    std::optional<int> eventsVersion;    // "Version" of the event list, which has no default
    int schedulesVersion = 2;            // of `EventsSchedules`
    bool operator==(const CalendarFileForm&) const = default;
};

struct CalendarDocument {
    CalendarFileForm form;
    CalendarOptions options;
    std::vector<StoredEvent> events;   // in file order
    std::vector<Schedule> schedules;
    bool operator==(const CalendarDocument&) const = default;
};

struct DecodeResult {
    bool ok = false;
    std::string error;                 // why the whole text was refused
    std::vector<std::string> refused;  // one line per event, value or part not understood left out, with the rest kept
};

// The whole file: declaration, `Calendar` with `Options`, `Events` and `EventsSchedules`.
std::string encode_calendar_xml(const CalendarDocument& doc);
// The same from the parts, the events in the given order (a store writes its own without a copy).
std::string encode_calendar_xml(const CalendarFileForm& form, const CalendarOptions& options,
                                const std::vector<const StoredEvent*>& events, const std::vector<Schedule>& schedules);
// The same written into `out` piece by piece: whenever a piece has gathered, and at the end, `out`
// is handed to `drain` and then emptied (a store writes its file so without holding it whole).
// Without a drain the whole text stays in `out`.
using TextDrain = std::function<void(const std::string& text)>;
void encode_calendar_xml(const CalendarFileForm& form, const CalendarOptions& options,
                         const std::vector<const StoredEvent*>& events, const std::vector<Schedule>& schedules,
                         std::string& out, const TextDrain& drain);
// Reads a file in the form above, in the older "Count" list form, and with CompactMode 0
// (values in child elements). A text that is not such a document is refused whole; an
// event with a value out of range is left out and named in `refused`, and so is every element
// and attribute the reader does not know (a save would write the file without them), and every
// element of which only the first is read that comes again.
DecodeResult decode_calendar_xml(std::string_view text, CalendarDocument& doc);
// The same with each event handed to `take` as it is read rather than kept in `doc.events` (a
// store puts them straight into its own memory); on a refusal the events handed over are void.
using EventSink = std::function<void(StoredEvent&&)>;
DecodeResult decode_calendar_xml(std::string_view text, CalendarDocument& doc, const EventSink& take);
// The same from a text read piece by piece: each call of `source` puts up to `room` bytes at
// `into` and says how many, 0 at the end. A source that fails ends early, and says why itself.
using TextSource = std::function<std::size_t(char* into, std::size_t room)>;
DecodeResult decode_calendar_xml(const TextSource& source, CalendarDocument& doc, const EventSink& take);

// The XML texts of the database store's columns: a `Calendar` root holding `CustomProperties`
// (respectively `Options`).
std::string encode_custom_properties_xml(const std::vector<CustomProperty>& properties);
DecodeResult decode_custom_properties_xml(std::string_view text, std::vector<CustomProperty>& properties);
std::string encode_options_xml(const CalendarOptions& options);
DecodeResult decode_options_xml(std::string_view text, CalendarOptions& options);

}  // namespace cal
