// Fuzz target of the calendar XML reader: the fuzzed bytes are a calendar file, then the XML
// text of a database column. Whatever is read must write out and read back to the same
// calendar, read the same when fed in uneven pieces, and every series must expand over a year
// without running away.
#include "CalendarValues.h"
#include "CalendarXml.h"
#include "FuzzSupport.h"
#include "Recurrence.h"

#include <algorithm>
#include <cstring>

namespace {

void checkRoundTrip(const cal::CalendarDocument& doc)
{
    const std::string text = cal::encode_calendar_xml(doc);
    cal::CalendarDocument back;
    const cal::DecodeResult again = cal::decode_calendar_xml(text, back);
    FUZZ_CHECK(again.ok, "what was read does not read back: " + again.error);
    FUZZ_CHECK(again.refused.empty(), "what was read is refused when read back: " + again.refused.front());
    FUZZ_CHECK(back == doc, "what was read reads back different");
    FUZZ_CHECK(cal::encode_calendar_xml(back) == text, "writing what was read back gives other bytes");
}

// The same bytes fed piece by piece, in pieces of 1 to 13 bytes, read as they read whole.
void checkPieces(std::string_view bytes, const cal::DecodeResult& whole, const cal::CalendarDocument& doc)
{
    std::size_t at = 0;
    std::size_t next = 1;
    cal::CalendarDocument pieced;
    std::vector<cal::StoredEvent> events;
    const cal::DecodeResult r = cal::decode_calendar_xml(
        [&](char* into, std::size_t room) {
            const std::size_t n = std::min({room, next, bytes.size() - at});
            std::memcpy(into, bytes.data() + at, n);
            at += n;
            next = next % 13 + 1;
            return n;
        },
        pieced, [&](cal::StoredEvent&& e) { events.push_back(std::move(e)); });
    FUZZ_CHECK(r.ok == whole.ok, "read in pieces, the text is judged otherwise than whole");
    if (!r.ok)
        return;
    pieced.events = std::move(events);
    FUZZ_CHECK(pieced == doc, "read in pieces, the calendar is another");
    FUZZ_CHECK(r.refused == whole.refused, "read in pieces, other parts are left out");
}

}  // namespace

void fuzz::writeSeeds(const SeedSink& add)
{
    using namespace cal;
    CalendarDocument doc;
    doc.options.dayViewScale2TimeZone = {1, 2, 0xFF};
    doc.options.workDayStart = 7 * 60;
    doc.schedules = {{1, "Home"}};
    StoredEvent single;
    single.event.id = 1;
    single.event.start = at(2009, 3, 5, 9);
    single.event.end = at(2009, 3, 5, 10);
    single.event.subject = "a & <b> \"c\"\nd";
    single.event.reminder = true;
    single.event.properties = {{"*xtp*NextReminderTime_Snoozed", "2009-05-03T08:50:00", 7}};
    single.event.customIcons = {-1, -4};
    doc.events.push_back(single);
    StoredEvent series = single;
    series.event.id = 2;
    series.event.state = RecurrenceState::Master;
    series.event.patternId = 1;
    series.pattern = RecurrencePattern::monthNth(1, LastOccurrence, 2).startingOn(day_of(at(2009, 3, 1))).endingAfter(5);
    series.pattern->id = 1;
    series.pattern->masterId = 2;
    CalendarEvent ex = series.event;
    ex.state = RecurrenceState::Exception;
    ex.originalStart = at(2009, 3, 30, 9);
    ex.originalEnd = at(2009, 3, 30, 10);
    ex.exceptionDeleted = true;
    series.pattern->exceptions = {ex};
    doc.events.push_back(series);
    const std::string text = encode_calendar_xml(doc);
    add(text);
    // What the reader does not understand, which it names: an attribute of an event, an element
    // of the calendar, and a part given twice.
    std::string unknown = text;
    unknown.insert(unknown.find(" StartTime="), " ColorX=\"red\"");
    unknown.insert(unknown.rfind("</Calendar>"), "<Tasks><Task Subject=\"x\"/></Tasks><Options/>");
    add(unknown);
    // The file's own versions and date locale, an event of version 1, and times with seconds.
    CalendarDocument versions = doc;
    versions.form = {2, 1033, 1, 3};
    versions.options.version = 4;
    CalendarEvent& old = versions.events[0].event;
    old.version = 1;
    old.reminder = false;
    old.body = "old body";
    old.created = Timestamp(at(2009, 1, 3, 8, 15), 42);
    old.modified = Timestamp(start_of(time_only_day()) + 8 * 60, 7);
    old.propertiesVersion = 2;
    old.iconsVersion = 3;
    versions.events[1].event.created = Timestamp(at(2009, 1, 3), 59);
    versions.events[1].pattern->version = 2;
    versions.events[1].pattern->propertiesVersion = 2;
    add(encode_calendar_xml(versions));
    add(encode_options_xml(doc.options));
    add(encode_custom_properties_xml(single.event.properties));
    add(R"(<Calendar CompactMode="0"><Events Count="1"><Event0><EventID>3</EventID><StartTime>2009-05-03</StartTime>)"
        R"(<EndTime>2009-05-03</EndTime><Version>1</Version><Description>x</Description></Event0></Events></Calendar>)");
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    cal::CalendarDocument doc;
    const cal::DecodeResult r = cal::decode_calendar_xml(bytes, doc);
    FUZZ_CHECK(r.ok != !r.error.empty(), "a result without its reason, or a reason without a failure");
    checkPieces(bytes, r, doc);
    if (r.ok) {
        checkRoundTrip(doc);
        for (const cal::StoredEvent& e : doc.events) {
            const auto shown = cal::expand(e, cal::at(2009, 1, 1), cal::at(2010, 1, 1), 5000);
            FUZZ_CHECK(shown.size() <= 5000 + (e.pattern ? e.pattern->exceptions.size() : 1), "an expansion past its limit");
        }
    }

    std::vector<cal::CustomProperty> properties;
    const cal::DecodeResult p = cal::decode_custom_properties_xml(bytes, properties);
    if (p.ok) {
        std::vector<cal::CustomProperty> back;
        FUZZ_CHECK(cal::decode_custom_properties_xml(cal::encode_custom_properties_xml(properties), back).ok && back == properties,
                   "custom properties read back different");
    }
    cal::CalendarOptions options;
    if (cal::decode_options_xml(bytes, options).ok) {
        cal::CalendarOptions back;
        FUZZ_CHECK(cal::decode_options_xml(cal::encode_options_xml(options), back).ok && back == options,
                   "options read back different");
    }
    return 0;
}
